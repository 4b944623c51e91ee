#include "engine/GlimraBoard.h"

#include <algorithm>
#include <cstring>

TGlimraBoard::TGlimraBoard() = default;

void TGlimraBoard::SetSize(int32_t width, int32_t height) {
    if (width == FWidth && height == FHeight) {
        Clear();
        return;
    }
    FPixels.clear();
    FPixels.shrink_to_fit();
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    // Rows padded to a multiple of 4 bytes, so an odd width gets one spare pixel.
    FRowPixels = (FWidth + 1) & ~1;
    FPixels.assign(static_cast<size_t>(FRowPixels) * static_cast<size_t>(FHeight), 0);
    RowStride = FHeight >= 2 ? FRowPixels * 2 : 0;
}

void TGlimraBoard::Clear() {
    std::fill(FPixels.begin(), FPixels.end(), uint16_t{0});
}

static int32_t AdjustChannel(int32_t c, int32_t b) {
    if (b < 100) return c * b / 100;
    if (b > 100) return c + (b - 100) * (255 - c) / 100;
    return c;
}

void TGlimraBoard::FillRect(const TRect& rect, uint32_t color) {
    int32_t b = std::clamp(Brightness, 0, 200);
    int32_t r = AdjustChannel(color & 0xFF, b);
    int32_t g = AdjustChannel((color >> 8) & 0xFF, b);
    int32_t bl = AdjustChannel((color >> 16) & 0xFF, b);
    uint16_t pixel = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3));
    int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    int32_t right = std::min(rect.Right, FWidth), bottom = std::min(rect.Bottom, FHeight);
    if (left >= right || top >= bottom) return;
    for (int32_t y = top; y < bottom; ++y) {
        uint16_t* row = FPixels.data() + static_cast<size_t>(y) * FRowPixels;
        std::fill(row + left, row + right, pixel);
    }
}
