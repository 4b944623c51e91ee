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
    if (dir.back() == kPathDelim) return dir + name;
    return dir + kPathDelim + name;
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
    size_t end = path.find_last_not_of(kPathDelim);
    if (end == std::string::npos) return false;  // only slashes: the root, which exists
    std::string trimmed = path.substr(0, end + 1);
    size_t slash = trimmed.find_last_of(kPathDelim);
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(trimmed.substr(0, slash)))
        return false;
    if (mkdir(trimmed.c_str(), 0777) == 0 || errno == EEXIST) return DirectoryExists(trimmed);
    return false;
}

namespace {
enum class TEntryKind { File, Folder };

bool IsKind(const std::string& path, TEntryKind kind) {
    return kind == TEntryKind::File ? FileExists(path) : DirectoryExists(path);
}

// Letters A to Z folded in UTF-8 text, where no byte of a multi-byte
// character is ever a letter.
std::string FoldAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

struct TCandidate {
    std::string Utf8;  // the name converted to UTF-8
    AnsiString Raw;    // the name's own bytes, when they differ from Utf8
};

std::optional<TCandidate> MakeCandidate(const AnsiString& name) {
    if (!IsPlainFileName(name)) return std::nullopt;
    TCandidate c{Cp949ToUtf8(name), AnsiString()};
    if (c.Utf8 != name) c.Raw = name;
    if (!IsPlainFileName(c.Utf8)) c.Utf8.clear();
    return c;
}

// The first of `names` that `dir` holds as `kind`, each tried as its UTF-8
// form (exactly, else without regard to case), then as its raw bytes the
// same way. The folder is listed at most once however many names there are.
std::optional<std::string> FindFirstNoCase(const std::string& dir,
                                           const std::vector<AnsiString>& names, TEntryKind kind) {
    if (dir.empty()) return std::nullopt;
    std::vector<TCandidate> candidates;
    for (const AnsiString& n : names)
        if (auto c = MakeCandidate(n)) candidates.push_back(*c);
    if (candidates.empty()) return std::nullopt;

    // The usual case, the first name exactly as stored: one look-up.
    const TCandidate& first = candidates.front();
    if (!first.Utf8.empty() && IsKind(JoinPath(dir, first.Utf8), kind))
        return JoinPath(dir, first.Utf8);

    std::vector<std::string> entries;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string entry = e->d_name;
            if (entry != "." && entry != "..") entries.push_back(std::move(entry));
        }
        closedir(d);
    } else {
        return std::nullopt;
    }
    std::vector<std::string> asciiFolded(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) asciiFolded[i] = FoldAscii(entries[i]);
    std::vector<AnsiString> cp949Folded;  // made only when a raw name needs it

    // The entry equal to `name` exactly, else the lowest one equal to it
    // after folding.
    auto match = [&](const std::string& name, bool raw) -> std::optional<std::string> {
        if (name.empty()) return std::nullopt;
        for (const std::string& e : entries)
            if (e == name && IsKind(JoinPath(dir, e), kind)) return e;
        if (raw && cp949Folded.empty()) {
            cp949Folded.resize(entries.size());
            for (size_t i = 0; i < entries.size(); ++i) cp949Folded[i] = FoldCaseCp949(entries[i]);
        }
        const std::string key = raw ? FoldCaseCp949(name) : FoldAscii(name);
        const std::vector<std::string>& folded = raw ? cp949Folded : asciiFolded;
        std::optional<std::string> best;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (folded[i] == key && (!best || entries[i] < *best) &&
                IsKind(JoinPath(dir, entries[i]), kind))
                best = entries[i];
        }
        return best;
    };
    for (const TCandidate& c : candidates) {
        if (auto e = match(c.Utf8, false)) return JoinPath(dir, *e);
        if (auto e = match(c.Raw, true)) return JoinPath(dir, *e);
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> FindFileNoCase(const std::string& dir, const AnsiString& name) {
    return FindFirstNoCase(dir, {name}, TEntryKind::File);
}

std::optional<std::string> FindFolderNoCase(const std::string& dir, const AnsiString& name) {
    return FindFirstNoCase(dir, {name}, TEntryKind::Folder);
}

std::optional<std::string> FindFirstFileNoCase(const std::string& dir,
                                               const std::vector<AnsiString>& names) {
    return FindFirstNoCase(dir, names, TEntryKind::File);
}

std::optional<std::string> FindGameFile(const std::string& dir, const AnsiString& folder,
                                        const std::vector<AnsiString>& names) {
    if (folder.empty()) return FindFirstFileNoCase(dir, names);
    std::optional<std::string> sub = FindFolderNoCase(dir, folder);
    if (!sub) return std::nullopt;
    return FindFirstFileNoCase(*sub, names);
}

std::optional<std::string> FindGameFile(const std::string& dir, const AnsiString& folder,
                                        const AnsiString& name) {
    return FindGameFile(dir, folder, std::vector<AnsiString>{name});
}
