// The blank 8-bit picture, the clipped pixel and box setters and the PNG
// writer that the tools drawing pictures in code (the built-in resources,
// the demo games, benchmark input) start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/GlimraPng.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

// width x height pixels of index 0 on a full, all-black 256-entry palette.
inline TBitmap BlankPicture(int32_t width, int32_t height) {
    TBitmap b;
    b.Width = width;
    b.Height = height;
    b.BitsPerPixel = 8;
    b.PaletteCount = 256;
    b.Pixels.assign(static_cast<size_t>(width) * height, 0);
    return b;
}

// An 8-bit picture whose index at (x, y) is index(x, y), on a palette in
// which every index has a colour of its own, so a drawn pixel tells which
// source pixel it came from.
template <class F>
TBitmap IndexPicture(int32_t width, int32_t height, F index) {
    TBitmap b = BlankPicture(width, height);
    for (int i = 0; i < 256; ++i) {
        b.Palette[i].Red = static_cast<uint8_t>(i);
        b.Palette[i].Green = static_cast<uint8_t>(255 - i);
        b.Palette[i].Blue = static_cast<uint8_t>(i * 7);
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.Pixels[static_cast<size_t>(y) * width + x] = index(x, y);
    return b;
}

// Pixels outside the picture are left out.
inline void PutPixel(TBitmap& b, int32_t x, int32_t y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < b.Width && y < b.Height)
        b.Pixels[static_cast<size_t>(y) * b.Width + x] = index;
}

// A w x h box from (x, y); a box with no width or height draws nothing.
inline void FillBox(TBitmap& b, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t index) {
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) PutPixel(b, x + i, y + j, index);
}

// Writes `b` as folder/sub/name.png, making the sub-folder when missing.
inline void WritePicture(const std::filesystem::path& folder, const std::string& sub,
                         const std::string& name, const TBitmap& b) {
    std::filesystem::create_directories(folder / sub);
    TMemoryStream m;
    WritePng(b, m);
    m.SaveToFile((folder / sub / (name + ".png")).string());
}
