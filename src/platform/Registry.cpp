/*
 * Turns a key path into the path of an ini file and answers reads from it. The free function and
 * the constructor split the path with the same helper, so the file name and the section name agree
 * on the last component. An empty file name marks a key without a file, and reads then return the
 * default.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/UserFolders.h"

namespace {
// The separator added at the end flushes the last component, and empty ones are skipped:
// "Software\A\\B" gives {A, B}. One component that is no plain file name empties the whole list.
std::vector<AnsiString> KeyComponents(const AnsiString& keyPath) {
    std::vector<AnsiString> parts;
    AnsiString part;
    for (char c : keyPath + "\\") {
        if (c != '\\') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!parts.empty() && FoldCaseCp949(parts.front()) == "software") parts.erase(parts.begin());
    for (const AnsiString& p : parts)
        if (!IsPlainFileName(p)) return {};
    return parts;
}
}  // namespace

std::string RegistryKeyFileName(const AnsiString& keyPath) {
    std::vector<AnsiString> parts = KeyComponents(keyPath);
    std::string config = ConfigHomeFolder();
    if (parts.empty() || config.empty()) return std::string();
    std::string path = config;
    for (size_t i = 0; i + 1 < parts.size(); ++i) path = JoinPath(path, Cp949ToUtf8(parts[i]));
    return JoinPath(path, Cp949ToUtf8(parts.back()) + ".ini");
}

TRegistryIniFile::TRegistryIniFile(const AnsiString& keyPath)
    : FFileName(RegistryKeyFileName(keyPath)) {
    std::vector<AnsiString> parts = KeyComponents(keyPath);
    if (!parts.empty()) FKeyName = parts.back();
    if (FFileName.empty() || FileExists(FFileName)) return;
    std::string dir = FFileName.substr(0, FFileName.find_last_of(kPathDelim));
    if (!ForceDirectories(dir)) return;
    // O_EXCL leaves alone a file that another process made since the check above.
    int fd = open(FFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
}

AnsiString TRegistryIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                        const AnsiString& def) const {
    if (FFileName.empty()) return def;
    TIniFile ini(FFileName);
    return ini.ReadString(section.empty() ? FKeyName : FKeyName + "\\" + section, ident, def);
}
