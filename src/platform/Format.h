// Locale-free number formatting into byte strings: "%d", "%2d" (blank-padded
// to a width), "%.4d" (zero-padded to a digit count) and "%.*d".
#pragma once

#include <cstdint>
#include <string>

#include "platform/AnsiString.h"

// "%d"
AnsiString FormatInt(int32_t value);
// "%<width>d": right-aligned, padded with blanks to at least `width` bytes.
AnsiString FormatWidth(int32_t value, int width);
// "%.<digits>d" and "%.*d": at least `digits` digits, zero-padded after the sign.
AnsiString FormatDigits(int32_t value, int digits);
