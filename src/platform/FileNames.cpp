#include "platform/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/CodePage.h"

bool IsPlainFileName(const AnsiString& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == AnsiString::npos && name.find('\0') == AnsiString::npos;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == PathDelim) return dir + name;
    return dir + PathDelim + name;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    size_t end = path.find_last_not_of(PathDelim);
    if (end == std::string::npos) return false;  // only slashes: the root, which exists
    std::string trimmed = path.substr(0, end + 1);
    size_t slash = trimmed.find_last_of(PathDelim);
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(trimmed.substr(0, slash)))
        return false;
    if (mkdir(trimmed.c_str(), 0777) == 0 || errno == EEXIST) return DirectoryExists(trimmed);
    return false;
}

namespace {
enum class Kind { File, Folder };

bool IsKind(const std::string& path, Kind kind) {
    return kind == Kind::File ? FileExists(path) : DirectoryExists(path);
}

// Letters A to Z folded in UTF-8 text, where no byte of a multi-byte
// character is ever a letter.
std::string FoldAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::optional<std::string> FindNoCase(const std::string& dir, const AnsiString& name, Kind kind) {
    if (dir.empty() || !IsPlainFileName(name)) return std::nullopt;
    const std::string utf8 = Cp949ToUtf8(name);
    const bool rawDiffers = utf8 != name;
    // The exact names first: one look-up each, no listing of the folder.
    if (IsPlainFileName(utf8) && IsKind(JoinPath(dir, utf8), kind)) return JoinPath(dir, utf8);
    if (rawDiffers && IsKind(JoinPath(dir, name), kind)) return JoinPath(dir, name);

    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return std::nullopt;
    const std::string utf8Key = FoldAscii(utf8);
    const AnsiString rawKey = FoldCaseCp949(name);
    std::vector<std::string> utf8Matches, rawMatches;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (FoldAscii(entry) == utf8Key)
            utf8Matches.push_back(entry);
        else if (rawDiffers && FoldCaseCp949(entry) == rawKey)
            rawMatches.push_back(entry);
    }
    closedir(d);
    for (auto* matches : {&utf8Matches, &rawMatches}) {
        std::optional<std::string> best;
        for (const std::string& m : *matches) {
            if ((!best || m < *best) && IsKind(JoinPath(dir, m), kind)) best = m;
        }
        if (best) return JoinPath(dir, *best);
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> FindFileNoCase(const std::string& dir, const AnsiString& name) {
    return FindNoCase(dir, name, Kind::File);
}

std::optional<std::string> FindFolderNoCase(const std::string& dir, const AnsiString& name) {
    return FindNoCase(dir, name, Kind::Folder);
}

std::optional<std::string> FindGameFile(const std::string& dir, const AnsiString& folder,
                                        const AnsiString& name) {
    if (folder.empty()) return FindFileNoCase(dir, name);
    std::optional<std::string> sub = FindFolderNoCase(dir, folder);
    if (!sub) return std::nullopt;
    return FindFileNoCase(*sub, name);
}
