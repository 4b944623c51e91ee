// The text type of the game data and of every name the engine hands around:
// bytes in code page 949, never re-encoded on the way through. Only the edges
// that meet the machine (file names, the window title, fonts) convert.
#pragma once

#include <string>

using AnsiString = std::string;
