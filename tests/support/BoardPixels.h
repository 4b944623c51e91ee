// Board pixels in a form tests compare in one go: a 5-6-5 colour from its
// channel fields and a whole board as one grid, so a failure shows where.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/GlimraBoard.h"

// The 5-6-5 pixel of red and blue fields 0 to 31 and a green field 0 to 63.
constexpr uint16_t C565(int r, int g, int b) {
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// The whole board, row after row.
inline std::vector<uint16_t> Pixels(const TGlimraBoard& board) {
    std::vector<uint16_t> v;
    for (int32_t y = 0; y < board.Height(); ++y)
        v.insert(v.end(), board.ScanLine(y), board.ScanLine(y) + board.Width());
    return v;
}
