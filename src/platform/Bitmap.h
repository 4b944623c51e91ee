// The decoded picture every image reader fills and every sheet loads from,
// and the reader of Windows bitmaps (the format a game's pictures come in
// besides PNG and XYZ).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Streams.h"

// Limits on any image a reader accepts. Game pictures are a few hundred
// pixels wide; the bounds only keep a hostile header from demanding an
// absurd allocation.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImageBytes = int64_t{64} << 20;  // the pixel block

struct TBitmapPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
};

struct TBitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    // 8: one palette index a pixel. 24: blue, green, red bytes a pixel.
    // Any other depth (a Windows bitmap of 1, 4, 16 or 32 bits) is reported
    // with its size only and no pixels: nothing in the player draws it, and
    // a sheet refuses everything but 8 bits.
    int32_t BitsPerPixel = 8;
    std::array<TBitmapPaletteEntry, 256> Palette{};
    // The entries the image really has; the ones from here on are absent
    // (zero here), and a sheet loading the bitmap keeps its own bytes there.
    int32_t PaletteCount = 0;
    // Rows from the top, RowBytes() each, no padding.
    std::vector<uint8_t> Pixels;

    int64_t RowBytes() const;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t* ScanLine(int32_t row) { return Pixels.data() + row * RowBytes(); }
    const uint8_t* ScanLine(int32_t row) const { return Pixels.data() + row * RowBytes(); }
    void Clear() { *this = TBitmap(); }
};

// Reads a Windows bitmap from the stream's position: 8 bits a pixel,
// uncompressed or RLE8, or 24 bits uncompressed, stored bottom-up or
// top-down. A bitmap of another depth gets its size and depth only. A zero width or height gives an
// empty bitmap. A malformed header raises EInvalidGraphic "Bitmap image is not valid"; data ending
// early raises EReadError.
void ReadBitmap(TBitmap& bitmap, TStream& stream);
void LoadBitmapFile(TBitmap& bitmap, const AnsiString& fileName);

struct TBitmapWriteOptions {
    bool Rle8 = false;
    bool TopDown = false;
};

// Writes an 8-bit bitmap (its PaletteCount entries, or 256 when that is
// 0) or a 24-bit one. Used to make test pictures.
void WriteBitmap(const TBitmap& bitmap, TStream& stream, TBitmapWriteOptions options = {});
