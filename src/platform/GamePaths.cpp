#include "platform/GamePaths.h"

#include "platform/FileNames.h"

AnsiString AddPathDelimiter(const AnsiString& path) {
    // "/" is never the trail byte of a double-byte character in code page
    // 949, so the last byte alone decides.
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

AnsiString GameFolder;

void SetGameFolder(const AnsiString& folder) {
    GameFolder = AddPathDelimiter(folder);
}

std::optional<std::string> LocateGameFile(const AnsiString& name) {
    if (GameFolder.empty()) return std::nullopt;
    return FindFileNoCase(GameFolder, name);
}

std::string GameFilePath(const AnsiString& name) {
    if (auto found = LocateGameFile(name)) return *found;
    return GameFolder + name;
}
