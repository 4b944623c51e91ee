// Shared by the image fuzz targets: the fuzzer's bytes, with the magic of
// one format put in front, go through the loader that chooses the reader by
// the first four bytes. A refusal must be one of the readers' exceptions; a
// picture that loads must be consistent and survive the writers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/GlimraImage.h"
#include "engine/GlimraPng.h"
#include "engine/GlimraXyz.h"
#include "platform/Exceptions.h"

[[noreturn]] inline void ImageFuzzFail(const char* what) {
    std::fprintf(stderr, "image fuzz check failed: %s\n", what);
    std::abort();
}

// `maxSideBits` > 0 folds the 16-bit little-endian width and height that
// follow a four-byte magic into 0 .. 2^maxSideBits - 1: a huge declared size
// only spends time zero-filling (its cap is covered by the unit tests).
inline void FuzzImage(const uint8_t* data, size_t size, const char* magic, int maxSideBits = 0) {
    const size_t m = std::strlen(magic);
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < m) bytes.resize(m);
    std::memcpy(bytes.data(), magic, m);
    if (maxSideBits > 0 && bytes.size() >= 8) {
        const uint8_t highMask = static_cast<uint8_t>((1u << (maxSideBits - 8)) - 1);
        bytes[5] &= highMask;
        bytes[7] &= highMask;
    }

    TBitmap bm;
    try {
        ReadImageBytes(bm, bytes.data(), bytes.size());
    } catch (const Exception&) {
        return;  // EInvalidGraphic, EReadError or "Zlib Error"
    }
    if (bm.Width < 0 || bm.Height < 0 || bm.Width > kMaxImageSide || bm.Height > kMaxImageSide)
        ImageFuzzFail("size out of bounds");
    if (bm.PaletteCount < 0 || bm.PaletteCount > 256) ImageFuzzFail("palette count");
    if (bm.Empty()) return;
    const int64_t expected = bm.RowBytes() * bm.Height;
    if (static_cast<int64_t>(bm.Pixels.size()) != expected) ImageFuzzFail("pixel block size");
    if (bm.BitsPerPixel != 8 && bm.BitsPerPixel != 24) return;
    if (bm.Pixels.size() > (1u << 16)) return;  // round trips of small pictures suffice

    TMemoryStream png;
    WritePng(bm, png);
    TBitmap again;
    png.SetPosition(0);
    ReadPng(again, png);
    if (again.Pixels != bm.Pixels) ImageFuzzFail("PNG round trip changed the pixels");
    if (bm.BitsPerPixel == 8) {
        TMemoryStream xyz;
        WriteXyz(bm, xyz);
        xyz.SetPosition(0);
        ReadXyz(again, xyz);
        if (again.Pixels != bm.Pixels) ImageFuzzFail("XYZ round trip changed the pixels");
    }
}
