// The registry key of the shared run-time package and the one lookup
// through which every game resource file is found: first in the game
// folder, then in the run-time package folder. The game folder itself and
// the game's own files (GameFolder, GameFilePath) come from
// platform/GamePaths.h, which the data records use too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/GamePaths.h"

// Extensions without the dot, in search order.
using TFileExts = std::vector<AnsiString>;
// "ChipSet", "CharSet", "FaceSet", "System", "Title", "GameOver", "Backdrop",
// "Battle", "Monster", "Panorama", "Picture": "bmp", "png", "xyz".
extern const TFileExts PictureFileExts;
extern const TFileExts MusicFileExts;  // "Music": "mid", "wav"
extern const TFileExts SoundFileExts;  // "Sound": "wav"
extern const TFileExts MovieFileExts;  // "Movie": "avi", "mpg"

// The registry key "Software\Norwick\Veltrane" of the current user, opened
// and created, empty, when it does not exist. Start-up opens it first
// thing; the other functions open it when it is not open yet.
void OpenRuntimeRegistry();
void CloseRuntimeRegistry();

// The key's value "RuntimePackagePath" (default empty), read anew at every
// call, with a trailing "/" when not empty.
AnsiString GetRuntimePackagePath();

// "FullPackageFlag" of section "Tessark" in the game folder's "Tessark.ini",
// read as an integer, non-zero meaning true; anything missing or not a
// number gives false.
bool IsFullPackage();

// The path of the resource `fileName` (a name without extension, as stored
// in the game data) in `folder`, trying each extension in order, first in
// the game folder and then in the run-time package folder; letter case does
// not matter. Nothing when no candidate exists, when the name is empty, or
// when it is no plain file name (it can never lead out of its folder).
std::optional<std::string> LocateResourceFile(const AnsiString& fileName, const AnsiString& folder,
                                              const TFileExts& exts);

// LocateResourceFile's path, or empty when nothing is found or the lookup
// fails: a name from a game or save file never reaches the file system on
// its own, and an empty path opens and plays nothing. Never raises.
AnsiString ResourcePath(const AnsiString& fileName, const AnsiString& folder,
                        const TFileExts& exts);

// For a picture that must load: LocateResourceFile's path, or empty for an
// empty name (a sheet loads nothing from it). A name that is not found
// raises EFOpenError naming it as stored, the error a missing file gives.
AnsiString RequireResourceFile(const AnsiString& fileName, const AnsiString& folder,
                               const TFileExts& exts);

// Whether the file begins with the four bytes "RIFF"; any failure gives false.
bool IsRiffFile(const std::string& path);
