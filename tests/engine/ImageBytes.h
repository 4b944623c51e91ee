// Building blocks for image-reader tests: PNG files assembled chunk by
// chunk from hand-made rows, deflated with zlib, and small pictures whose
// pixels follow a fixed pattern.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Streams.h"

using TImageBytes = std::vector<uint8_t>;

// Holds only what a test chooses; PngFile derives the length and the checksum when it writes the
// chunk.
struct TPngChunk {
    std::string Type;
    TImageBytes Data;
    bool BadCrc = false;
};

// Most significant byte first, as PNG stores its integers: 0x01020304 is appended as 01 02 03 04.
inline void AppendBe32(TImageBytes& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(x >> shift));
}

// The caller must have four readable bytes at p. Each byte is widened before its shift, because a
// first byte of 0x80 or more shifted by 24 would not fit a signed int.
inline uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Writes the chunks in the order given and adds none of its own, so the caller supplies IHDR and
// IEND too and can also build files with chunks missing or out of order.
inline TImageBytes PngFile(const std::vector<TPngChunk>& chunks) {
    TImageBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const TPngChunk& c : chunks) {
        AppendBe32(out, static_cast<uint32_t>(c.Data.size()));
        out.insert(out.end(), c.Type.begin(), c.Type.end());
        out.insert(out.end(), c.Data.begin(), c.Data.end());
        // The checksum takes in the type and then the data, but not the length. Type must be
        // exactly four characters: four are summed here, while the whole string was written above.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.Type.data()), 4);
        crc = crc32(crc, c.Data.data(), static_cast<uInt>(c.Data.size()));
        // BadCrc flips the lowest bit of the sum and leaves the rest of the chunk as it is.
        AppendBe32(out, static_cast<uint32_t>(crc) ^ (c.BadCrc ? 1u : 0u));
    }
    return out;
}

// Builds the 13 data bytes of a header: two 4-byte sizes and five single bytes. Nothing is
// validated, so a test can ask for sizes or depths that a reader has to refuse.
inline TPngChunk Ihdr(uint32_t width, uint32_t height, int depth, int colorType,
                      int interlace = 0) {
    TPngChunk c{"IHDR", {}};
    AppendBe32(c.Data, width);
    AppendBe32(c.Data, height);
    c.Data.push_back(static_cast<uint8_t>(depth));
    c.Data.push_back(static_cast<uint8_t>(colorType));
    // Compression method and filter method; PNG defines only 0 for both.
    c.Data.push_back(0);
    c.Data.push_back(0);
    c.Data.push_back(static_cast<uint8_t>(interlace));
    return c;
}

inline TImageBytes Deflate(const TImageBytes& raw, int level = Z_DEFAULT_COMPRESSION) {
    // compressBound gives the worst-case size, so the output has room even for data that does not
    // shrink. compress2 then sets n to the bytes really written, and the buffer is trimmed to
    // that.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    TImageBytes out(n);
    compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level);
    out.resize(n);
    return out;
}

// A palette whose entry i is (i, 255 - i, i * 7).
inline TImageBytes RampPalette(int entries = 256) {
    TImageBytes p;
    for (int i = 0; i < entries; ++i) {
        p.push_back(static_cast<uint8_t>(i));
        p.push_back(static_cast<uint8_t>(255 - i));
        // The cast keeps the low byte, so the third component wraps: entry 37 gives 259, stored as
        // 3.
        p.push_back(static_cast<uint8_t>(i * 7));
    }
    return p;
}

// A bitmap whose bytes come from a small fixed generator, different in
// every position, so any misplaced byte shows.
inline TBitmap PatternBitmap(int32_t width, int32_t height, int bits, uint32_t seed = 1) {
    TBitmap bm;
    bm.Width = width;
    bm.Height = height;
    bm.BitsPerPixel = bits;
    bm.Pixels.resize(static_cast<size_t>(bm.RowBytes() * height));
    for (uint8_t& b : bm.Pixels) {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same picture on every
        // platform. The byte comes from bits 16 to 23, since the low bits of such a generator
        // repeat quickly; seed 1 gives 198 first.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            // The sequence runs on from the pixels, so the palette depends on the picture's size
            // as well as on the seed.
            seed = seed * 1103515245u + 12345u;
            bm.Palette[i] = {static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed >> 16),
                             static_cast<uint8_t>(seed >> 24), 0};
        }
        bm.PaletteCount = 256;
    }
    return bm;
}

inline TImageBytes StreamBytes(TMemoryStream& s) {
    return s.Bytes();
}
