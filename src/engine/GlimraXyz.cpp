/*
 * Converts between a palette bitmap and the XYZ byte layout, with zlib doing the packing. Reading
 * checks the header, inflates into two separate buffers, palette and pixel rows, and fills the
 * bitmap only once inflation has ended without an error. Writing joins palette and pixels in one
 * buffer, packs it in a single call and puts the eight-byte header in front.
 */
#include "engine/GlimraXyz.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

const char kInvalid[] = "Invalid XYZ Image";
const char kZlibError[] = "Zlib Error";

// Ties inflateEnd to the scope, so an exception thrown halfway through ReadXyz still releases
// zlib's state. The zeroed Stream selects zlib's default allocators and starts with no input.
struct TInflater {
    z_stream Stream{};
    TInflater() {
        if (inflateInit(&Stream) != Z_OK) throw Exception(kZlibError);
    }
    ~TInflater() { inflateEnd(&Stream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

}  // namespace

void ReadXyz(TBitmap& bm, TStream& s) {
    bm.Clear();
    uint8_t head[8];
    s.ReadBuffer(head, 4);
    if (std::memcmp(head, "XYZ1", 4) != 0) throw EInvalidGraphic(kInvalid);
    s.ReadBuffer(head + 4, 4);
    // Low byte first: the bytes 64 and 1 give 64 + 256 = 320.
    const int32_t width = head[4] | head[5] << 8;
    const int32_t height = head[6] | head[7] << 8;
    // Multiplied in 64 bits, because two sides near 65535 would overflow an int32_t. The limits
    // are tested before the pixel buffer is allocated.
    const int64_t pixelBytes = int64_t{width} * height;
    if (width > kMaxImageSide || height > kMaxImageSide || pixelBytes > kMaxImageBytes)
        throw EInvalidGraphic(kInvalid);

    TInflater inf;
    z_stream& z = inf.Stream;
    uint8_t palette[768] = {};
    std::vector<uint8_t> pixels(static_cast<size_t>(pixelBytes), 0);

    // One inflation to the end of the stream into palette + rows: fed in
    // pieces so a large file is never held whole, with the outcome of a
    // single finishing call: the stream's end is success, running out of
    // input or of room before it is an error, and so is damaged data.
    std::vector<uint8_t> input(static_cast<size_t>(std::min<int64_t>(s.Remaining(), 65536)));
    int64_t left = s.Remaining();
    z.next_out = palette;
    z.avail_out = sizeof palette;
    bool intoPixels = false;
    for (;;) {
        // The palette is full, so output moves on to the rows, once at most. When the rows are
        // full too, avail_out stays 0: inflate can still consume the stream's trailer, but surplus
        // data ends in Z_BUF_ERROR.
        if (z.avail_out == 0 && !intoPixels && pixelBytes > 0) {
            z.next_out = pixels.data();
            z.avail_out = static_cast<uInt>(pixelBytes);
            intoPixels = true;
        }
        if (z.avail_in == 0) {
            if (left == 0) throw Exception(kZlibError);
            const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(input.size()));
            s.ReadBuffer(input.data(), n);
            left -= n;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
        }
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END || ret == Z_NEED_DICT) break;  // NEED_DICT: not an error code
        if (ret == Z_BUF_ERROR && z.avail_in == 0) continue;   // wants more input
        if (ret < 0) throw Exception(kZlibError);
    }

    bm.BitsPerPixel = 8;
    bm.Width = width;
    bm.Height = height;
    for (int i = 0; i < 256; ++i)
        bm.Palette[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
    bm.PaletteCount = 256;
    bm.Pixels = std::move(pixels);
}

void LoadXyzFile(TBitmap& bitmap, const AnsiString& fileName) {
    TFileStream f(fileName, TFileMode::fmOpenRead);
    ReadXyz(bitmap, f);
}

void WriteXyz(const TBitmap& bm, TStream& s) {
    if (bm.BitsPerPixel != 8) throw EInvalidGraphic("Invalid pixel format");
    if (bm.Width < 0 || bm.Height < 0 || bm.Width > 65535 || bm.Height > 65535)
        throw EInvalidGraphic(kInvalid);
    const size_t pixelBytes = size_t(bm.Width) * size_t(bm.Height);
    std::vector<uint8_t> plain(768 + pixelBytes);
    for (int i = 0; i < 256; ++i) {
        plain[3 * i] = bm.Palette[i].Red;
        plain[3 * i + 1] = bm.Palette[i].Green;
        plain[3 * i + 2] = bm.Palette[i].Blue;
    }
    // Relies on Pixels holding at least Width * Height bytes.
    if (pixelBytes > 0) std::memcpy(plain.data() + 768, bm.Pixels.data(), pixelBytes);
    // compressBound gives the worst case; compress2 lowers packedSize to the bytes really used,
    // and only those are written.
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception(kZlibError);
    uint8_t head[8] = {'X',
                       'Y',
                       'Z',
                       '1',
                       static_cast<uint8_t>(bm.Width),
                       static_cast<uint8_t>(bm.Width >> 8),
                       static_cast<uint8_t>(bm.Height),
                       static_cast<uint8_t>(bm.Height >> 8)};
    s.WriteBuffer(head, 8);
    s.WriteBuffer(packed.data(), static_cast<int64_t>(packedSize));
}
