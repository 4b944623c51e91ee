// The game folder and the lookup of the game's own files in it (database,
// map tree, map files). It sits at the bottom of the program because the
// data records open their files through it; the resource search through the
// run-time package, which needs the registry, stays above it.
#pragma once

#include <optional>
#include <string>

#include "platform/AnsiString.h"

// `path` unchanged when it already ends in "/", else `path` + "/"; an empty
// `path` gives "/".
AnsiString AddPathDelimiter(const AnsiString& path);

// The folder of the game with a trailing "/"; every resource, database, map
// and save path starts with it. Empty until start-up sets it.
extern AnsiString GameFolder;
// Sets GameFolder (a trailing "/" is added when missing).
void SetGameFolder(const AnsiString& folder);

// A file of the game folder itself ("Tessark.qdb", "Map0001.qmu", ...),
// whatever the letter case; nothing when missing or while GameFolder is
// empty.
std::optional<std::string> LocateGameFile(const AnsiString& name);
// Its path when found, else GameFolder + name, so that opening it fails
// naming the file that was expected.
std::string GameFilePath(const AnsiString& name);
