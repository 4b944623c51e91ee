// Finding game files on a Linux file system. Game data names its files in
// code page 949 bytes and was made where names match without regard to
// letter case; here a name is found whatever the case of its letters, tried
// both converted to UTF-8 and as its raw bytes. A name that comes from game
// data is one plain component and can never lead out of its folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/AnsiString.h"

constexpr char kPathDelim = '/';

// Whether `name` is one plain component: not empty, not "." or "..", and
// without "/" or a NUL byte (so never absolute either).
bool IsPlainFileName(const AnsiString& name);

// dir + "/" + name with exactly one "/" between them.
std::string JoinPath(const std::string& dir, const std::string& name);

// A regular file (a link to one counts), and a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates the folder and every missing folder above it; true when it exists
// afterwards.
bool ForceDirectories(const std::string& path);

// The path of the file (or folder) called `name` inside `dir`, whatever the
// letter case of `name`'s letters A to Z; nothing when there is none, when
// `name` is not a plain component or `dir` is empty. The name converted to
// UTF-8 is tried before its raw bytes, an exact match before one that
// differs in case; among several names that differ only in case the lowest
// in byte order wins. `dir` itself is taken as it is.
std::optional<std::string> FindFileNoCase(const std::string& dir, const AnsiString& name);
std::optional<std::string> FindFolderNoCase(const std::string& dir, const AnsiString& name);

// The first of `names` (in their order) that FindFileNoCase would find in
// `dir`, listing the folder at most once.
std::optional<std::string> FindFirstFileNoCase(const std::string& dir,
                                               const std::vector<AnsiString>& names);

// The file `name` inside the subfolder `folder` of `dir` (inside `dir`
// itself when `folder` is empty), both matched as above.
std::optional<std::string> FindGameFile(const std::string& dir, const AnsiString& folder,
                                        const AnsiString& name);
// The same for the first of several names.
std::optional<std::string> FindGameFile(const std::string& dir, const AnsiString& folder,
                                        const std::vector<AnsiString>& names);
