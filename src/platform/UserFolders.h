// The user's folders, found the way the desktop on Linux records them. The
// paths come back without a trailing "/".
#pragma once

#include <string>

// $HOME, else the home folder of the user's account entry; empty when
// neither is known.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when
// there is no home folder.
std::string ConfigHomeFolder();

// The folder that user-dirs.dirs in the config folder records for
// XDG_<kind>_DIR (kind "DOCUMENTS", "DESKTOP", ...); empty when it records
// none, or records the home folder itself (which means "not set up").
std::string XdgUserDir(const std::string& kind);

// The documents folder: XDG_DOCUMENTS_DIR, else ~/Documents when that
// exists. Raises EOSError when there is neither.
std::string DocumentsFolderPath();

// The desktop: XDG_DESKTOP_DIR, else ~/Desktop. Raises EOSError when there
// is no home folder.
std::string DesktopFolderPath();

// $TMPDIR when set, else /tmp.
std::string TempFolderPath();
