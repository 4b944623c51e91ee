// Path and range helpers used across the engine.
#pragma once

#include <cstdint>
#include <string>

// AddPathDelimiter lives with the game folder, below the data records that
// open their files through it.
#include "platform/GamePaths.h"

// The system's temporary folder, ending in "/".
AnsiString GetTempFolder();

// Folder identifiers of GetSpecialFolder.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;

// The special folder with that identifier, ending in "/". Raises EOSError
// when it cannot be determined or the identifier is not one of the above.
AnsiString GetSpecialFolder(int csidl);
AnsiString GetDesktopFolder();
// The documents folder, or the desktop when that raises.
AnsiString GetPersonalFolder();

// Min when Value < Min, else Max when Value > Max, else Value. Both tests
// look at Value itself, so with crossed bounds (Min > Max) a Value below Min
// gives Min and any other Value gives Max.
inline int32_t EnsureRange(int32_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
inline int64_t EnsureRange(int64_t value, int64_t min, int64_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

// "A" to "Z" or "a" to "z".
inline bool IsLatinLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
