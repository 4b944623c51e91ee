// Made-up pictures for the tile-set and character-sheet tests: sheets whose
// pixels tell where on the sheet they came from, written as PNG or XYZ
// files into a game folder, and a reader that turns a board's pixels back
// into the palette indices that were drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/GlimraBoard.h"
#include "engine/GlimraPng.h"
#include "engine/GlimraSheet.h"
#include "engine/GlimraXyz.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

namespace gfxfix {

// A colour the fixture palette never has: what the board shows where
// nothing was drawn.
constexpr uint32_t kUndrawnColor = 0xFFFFFF;
constexpr uint16_t kUndrawn565 = 0xFFFF;

// Every index gets a colour of its own in 5-6-5 (five bits from the low
// part of the index, three from the high part).
inline void FixturePalette(TBitmap& b) {
    for (int i = 0; i < 256; ++i) {
        b.Palette[i].Red = static_cast<uint8_t>((i & 31) << 3);
        b.Palette[i].Green = static_cast<uint8_t>((i >> 5) << 5);
        b.Palette[i].Blue = 0x40;
    }
    b.PaletteCount = 256;
}

inline TBitmap MakePicture(int32_t width, int32_t height,
                           const std::function<uint8_t(int32_t, int32_t)>& index) {
    TBitmap b;
    b.Width = width;
    b.Height = height;
    b.BitsPerPixel = 8;
    FixturePalette(b);
    b.Pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.Pixels[static_cast<size_t>(y) * width + x] = index(x, y);
    return b;
}

// Index 1 + x div 2 (so 1..240 across 480 pixels), or 1 + y div 2.
inline TBitmap ColumnPicture(int32_t width, int32_t height) {
    return MakePicture(width, height,
                       [](int32_t x, int32_t) { return static_cast<uint8_t>(1 + x / 2); });
}
inline TBitmap RowPicture(int32_t width, int32_t height) {
    return MakePicture(width, height,
                       [](int32_t, int32_t y) { return static_cast<uint8_t>(1 + y / 2); });
}

// Writes the picture as `folder`/`sub`/`name` (its extension picks PNG or
// XYZ) and returns the path.
inline std::string WritePicture(const std::string& folder, const std::string& sub,
                                const std::string& name, const TBitmap& b) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(folder) / sub);
    const std::string path = (fs::path(folder) / sub / name).string();
    TMemoryStream m;
    if (fs::path(name).extension() == ".xyz")
        WriteXyz(b, m);
    else
        WritePng(b, m);
    m.SaveToFile(path);
    return path;
}

// The palette index whose display colour the board shows at (x, y): -1
// where nothing was drawn, -2 for a colour that no index of the sheet has.
class TIndexReader {
  public:
    explicit TIndexReader(const TGlimraSheet& sheet) {
        for (int i = 0; i < 256; ++i) {
            const uint16_t c = sheet.DisplayPalette[i];
            EXPECT_EQ(FByColor.count(c), 0u) << "palette colours are not all different";
            FByColor[c] = i;
        }
        EXPECT_EQ(FByColor.count(kUndrawn565), 0u);
    }
    int operator()(const TGlimraBoard& board, int32_t x, int32_t y) const {
        const uint16_t c = board.ScanLine(y)[x];
        if (c == kUndrawn565) return -1;
        auto it = FByColor.find(c);
        return it == FByColor.end() ? -2 : it->second;
    }

  private:
    std::map<uint16_t, int> FByColor;
};

inline void FillUndrawn(TGlimraBoard& board) {
    board.FillRect(TRect{0, 0, board.Width(), board.Height()}, kUndrawnColor);
}

inline bool BoardUntouched(const TGlimraBoard& board) {
    for (int32_t y = 0; y < board.Height(); ++y)
        for (int32_t x = 0; x < board.Width(); ++x)
            if (board.ScanLine(y)[x] != kUndrawn565) return false;
    return true;
}

}  // namespace gfxfix
