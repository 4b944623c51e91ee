// A recognisable 320 by 240 picture for display tests: eight colour bars of
// full or empty channels, a one-pixel checker strip along the top (any
// scaling slip shows there), a red gradient strip along the bottom and a
// marker in each corner; plus the comparison of a captured frame with it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/GlimraBoard.h"
#include "platform/Bitmap.h"

inline uint16_t BoardPatternPixel(int32_t x, int32_t y) {
    if ((x < 4 && y < 4)) return 0xF800;                 // red, top left
    if (x >= 316 && y >= 236) return 0x001F;             // blue, bottom right
    if (x >= 316 && y < 4) return 0x07E0;                // green, top right
    if (x < 4 && y >= 236) return 0xFFFF;                // white, bottom left
    if (y < 40) return ((x + y) & 1) ? 0xFFFF : 0x0000;  // checker
    if (y >= 200) return static_cast<uint16_t>((x * 31 / 319) << 11 | 0x0410);
    const int band = x / 40;
    return static_cast<uint16_t>(((band & 1) ? 0xF800 : 0) | ((band & 2) ? 0x07E0 : 0) |
                                 ((band & 4) ? 0x001F : 0));
}

inline void FillBoardPattern(TGlimraBoard& board) {
    board.SetSize(320, 240);
    for (int32_t y = 0; y < 240; ++y) {
        uint16_t* row = board.ScanLine(y);
        for (int32_t x = 0; x < 320; ++x) row[x] = BoardPatternPixel(x, y);
    }
}

// 5-6-5 to 8-bit channels by repeating the top bits.
inline void Expand565(uint16_t p, int& r, int& g, int& b) {
    const int r5 = (p >> 11) & 31, g6 = (p >> 5) & 63, b5 = p & 31;
    r = r5 << 3 | r5 >> 2;
    g = g6 << 2 | g6 >> 4;
    b = b5 << 3 | b5 >> 2;
}

// Empty when `frame` (24-bit, blue-green-red) shows the pattern scaled by
// `scale` with its top-left at (left, top), every channel within `tolerance`
// and the rest of the frame black; else a description of the first
// mismatches.
inline std::string CompareWithPattern(const TBitmap& frame, int32_t left, int32_t top,
                                      int32_t scale, int tolerance = 8) {
    if (frame.BitsPerPixel != 24) return "not a 24-bit frame";
    std::ostringstream out;
    int bad = 0;
    for (int32_t y = 0; y < frame.Height && bad < 5; ++y) {
        const uint8_t* row = frame.ScanLine(y);
        for (int32_t x = 0; x < frame.Width && bad < 5; ++x) {
            int er = 0, eg = 0, eb = 0;
            const int32_t bx = x - left, by = y - top;
            if (bx >= 0 && by >= 0 && bx < 320 * scale && by < 240 * scale)
                Expand565(BoardPatternPixel(bx / scale, by / scale), er, eg, eb);
            const int b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            if (std::abs(r - er) > tolerance || std::abs(g - eg) > tolerance ||
                std::abs(b - eb) > tolerance) {
                out << "(" << x << "," << y << "): got " << r << "," << g << "," << b << " want "
                    << er << "," << eg << "," << eb << "; ";
                ++bad;
            }
        }
    }
    return out.str();
}
