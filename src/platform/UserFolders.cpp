/*
 * Works out the user's folders from the environment, the account entry and the desktop's
 * user-dirs.dirs file, reading them afresh on each call. HomeFolder is the base: ConfigHomeFolder
 * falls back on it, XdgUserDir looks for its file in the config folder, and the documents and
 * desktop paths try XdgUserDir before a folder under home. An empty string passes "unknown"
 * upwards until those last two turn it into an EOSError.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileNames.h"

namespace {
// An unset variable and one set to nothing both come back empty, so callers need one test.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// The first character is kept, so "/" stays the root while "/home/a//" becomes "/home/a".
std::string WithoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return WithoutTrailingSlashes(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A missing entry also returns 0, but leaves result null. pw_dir points into buffer, so it
    // must be copied into a string before the buffer goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] != '\0')
        return WithoutTrailingSlashes(result->pw_dir);
    return std::string();
}

std::string ConfigHomeFolder() {
    std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return WithoutTrailingSlashes(config);
    std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, ".config");
}

std::string XdgUserDir(const std::string& kind) {
    std::string config = ConfigHomeFolder();
    if (config.empty()) return std::string();
    std::ifstream in(JoinPath(config, "user-dirs.dirs"), std::ios::binary);
    if (!in) return std::string();
    const std::string key = "XDG_" + kind + "_DIR";
    const std::string home = HomeFolder();
    std::string found;
    std::string line;
    // Lines are shell assignments such as XDG_DOCUMENTS_DIR="$HOME/Documents";
    // as in the shell, a later assignment wins.
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        // The "=" must follow at once, so a longer name that merely starts with key does not
        // match.
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        if (i >= line.size() || line[i] != '"') continue;
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        std::string path;
        // "$HOME" counts when it is the whole value or a "/" follows; "$HOMES/x" is skipped.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            path = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            path = value;
        } else {
            continue;
        }
        path = WithoutTrailingSlashes(path);
        // With home "/home/a", "$HOME/" is trimmed to "/home/a" and clears what an earlier line
        // had found.
        found = path == home ? std::string() : path;
    }
    return found;
}

std::string DocumentsFolderPath() {
    std::string dir = XdgUserDir("DOCUMENTS");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    if (!home.empty() && DirectoryExists(JoinPath(home, "Documents")))
        return JoinPath(home, "Documents");
    throw EOSError("The documents folder cannot be determined");
}

std::string DesktopFolderPath() {
    std::string dir = XdgUserDir("DESKTOP");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    if (!home.empty()) return JoinPath(home, "Desktop");
    throw EOSError("The desktop folder cannot be determined");
}

std::string TempFolderPath() {
    std::string tmp = Env("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : WithoutTrailingSlashes(tmp);
}
