// Integer rectangles and points as the engine passes them around: Right and
// Bottom are exclusive, every coordinate is a signed 32-bit number.
#pragma once

#include <cstdint>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    // Differences in 32-bit wrap-around, as the callers' arithmetic expects.
    int32_t Width() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Right) - static_cast<uint32_t>(Left));
    }
    int32_t Height() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Bottom) - static_cast<uint32_t>(Top));
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}
inline TPoint Point(int32_t x, int32_t y) {
    return TPoint{x, y};
}
