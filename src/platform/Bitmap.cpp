/*
 * Converts between Windows bitmap streams and TBitmap, whose rows run from the top without
 * padding, while the file pads its rows and usually stores the bottom one first. Reading checks
 * the header, then the palette, then the size of the pixel data, and allocates pixels only after
 * those checks; RLE8 data goes through a decoder that clips whatever falls outside the picture.
 * Writing builds the pixel data first, because the header in front of it records its size, and
 * hands the stream one finished block. Both directions compute the same padded row length, and a
 * failure is raised as an exception.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

const char kNotValid[] = "Bitmap image is not valid";

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutLe16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void PutLe32(std::vector<uint8_t>& v, uint32_t x) {
    PutLe16(v, x & 0xFFFF);
    PutLe16(v, x >> 16);
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiBitfields = 3;

// Row `fileRow` in the order the file stores rows, as a row from the top.
int32_t TargetRow(int64_t fileRow, int32_t height, bool topDown) {
    return topDown ? static_cast<int32_t>(fileRow) : static_cast<int32_t>(height - 1 - fileRow);
}

// Runs and literal groups that reach past the right edge or below the last
// row are cut off; a delta may jump anywhere. Pixels never reached stay 0.
void DecodeRle8(TBitmap& bm, const uint8_t* d, size_t n, bool topDown) {
    const int64_t w = bm.Width;
    const int64_t h = bm.Height;
    int64_t x = 0;
    int64_t y = 0;
    size_t i = 0;
    // Writes count pixels at (x, y), copied from src or, when src is null, filled with one value.
    // x advances by the full count even when clipped: with w 10, x 8 and count 5, two pixels are
    // written and x becomes 13, so the rest of that row is dropped until x is reset.
    auto put = [&](const uint8_t* src, uint8_t fill, int64_t count) {
        if (y >= h || x >= w) {
            x += count;
            return;
        }
        int64_t take = std::min(count, w - x);
        uint8_t* row = bm.ScanLine(TargetRow(y, bm.Height, topDown)) + x;
        if (src)
            std::memcpy(row, src, static_cast<size_t>(take));
        else
            std::memset(row, fill, static_cast<size_t>(take));
        x += count;
    };
    // Data comes in byte pairs: 03 07 is three pixels of index 7, while a first byte of 0 makes
    // the second a command: 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or
    // more gives the length of a literal group.
    while (i + 1 < n && y < h) {
        uint8_t count = d[i];
        uint8_t value = d[i + 1];
        i += 2;
        if (count > 0) {
            put(nullptr, value, count);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n) break;
            x += d[i];
            y += d[i + 1];
            i += 2;
        } else {
            // A group cut short by the end of the data still draws the bytes that are there, then
            // decoding stops without an error.
            size_t take = std::min<size_t>(value, n - i);
            put(d + i, 0, static_cast<int64_t>(take));
            if (take < value) break;
            // Literal groups are padded to an even length: 5 bytes of pixels advance i by 6.
            i += value + (value & 1);
        }
    }
}

}  // namespace

// Depths without decoded pixels give 0, so ScanLine adds no offset for them.
int64_t TBitmap::RowBytes() const {
    if (BitsPerPixel == 8) return Width;
    if (BitsPerPixel == 24) return int64_t{Width} * 3;
    return 0;
}

void ReadBitmap(TBitmap& bm, TStream& s) {
    bm.Clear();
    // File offsets count from here and not from the stream's beginning, so a bitmap embedded in a
    // longer stream reads correctly.
    const int64_t start = s.Position();
    uint8_t fh[14];
    s.ReadBuffer(fh, 2);
    if (fh[0] != 'B' || fh[1] != 'M') throw EInvalidGraphic(kNotValid);
    s.ReadBuffer(fh + 2, sizeof fh - 2);
    const uint32_t offBits = Le32(fh + 10);

    uint8_t ih[40] = {};
    s.ReadBuffer(ih, 4);
    const uint32_t headerSize = Le32(ih);
    int64_t width;
    int64_t height;
    uint32_t bits;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
        s.ReadBuffer(ih + 4, 8);
        width = Le16(ih + 4);
        height = Le16(ih + 6);
        bits = Le16(ih + 10);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        // Only the first 40 bytes of a longer header are read; the palette position below is
        // computed from headerSize, which skips the rest.
        s.ReadBuffer(ih + 4, 36);
        width = static_cast<int32_t>(Le32(ih + 4));
        height = static_cast<int32_t>(Le32(ih + 8));
        bits = Le16(ih + 14);
        compression = Le32(ih + 16);
        colorsUsed = Le32(ih + 32);
    } else {
        throw EInvalidGraphic(kNotValid);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;  // 64-bit, so the most negative height is safe
    if (width < 0 || width > kMaxImageSide || height > kMaxImageSide)
        throw EInvalidGraphic(kNotValid);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw EInvalidGraphic(kNotValid);
    if (bits == 8 && compression != kBiRgb && compression != kBiRle8)
        throw EInvalidGraphic(kNotValid);
    if (bits == 24 && compression != kBiRgb) throw EInvalidGraphic(kNotValid);

    bm.BitsPerPixel = static_cast<int32_t>(bits);
    if (width == 0 || height == 0) return;  // empty: the caller decides what that means

    const int64_t fileSize = s.Size();
    const int64_t dataStart = start + offBits;
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes for 15 bytes of pixels.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (bits != 8 && bits != 24) {
        // Not decoded, but a plain bitmap whose rows are not all there is
        // damaged whatever its depth.
        if ((compression == kBiRgb || compression == kBiBitfields) &&
            stride * height > fileSize - dataStart)
            throw EReadError();
        bm.Width = static_cast<int32_t>(width);
        bm.Height = static_cast<int32_t>(height);
        return;
    }

    if (bits == 8) {
        // This limit also keeps the read below within pal: 256 entries of 4 bytes fill it exactly.
        // A count of 0 stands for the full 256.
        if (colorsUsed > 256) throw EInvalidGraphic(kNotValid);
        const int count = colorsUsed == 0 ? 256 : static_cast<int>(colorsUsed);
        uint8_t pal[256 * 4];
        s.SetPosition(start + 14 + headerSize);
        s.ReadBuffer(pal, int64_t{count} * paletteEntrySize);
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = pal + i * paletteEntrySize;
            // The file stores blue, green, red; a fourth byte, where there is one, is ignored.
            bm.Palette[i] = {p[2], p[1], p[0], 0};
        }
        bm.PaletteCount = count;
    }

    const int64_t rowBytes = width * (bits / 8);
    // The side limits alone do not bound memory enough: 16384 by 16384 at 8 bits would be 256 MiB,
    // four times kMaxImageBytes.
    if (rowBytes * height > kMaxImageBytes) throw EInvalidGraphic(kNotValid);
    if (offBits < 14 + headerSize) throw EInvalidGraphic(kNotValid);
    if (dataStart > fileSize) throw EReadError();
    s.SetPosition(dataStart);
    const int64_t available = s.Remaining();

    if (compression == kBiRgb) {
        // Checked before the sizes are set, so a file that is too short leaves the bitmap Empty().
        if (stride * height > available) throw EReadError();
        bm.Width = static_cast<int32_t>(width);
        bm.Height = static_cast<int32_t>(height);
        bm.Pixels.assign(static_cast<size_t>(rowBytes * height), 0);
        std::vector<uint8_t> rows(static_cast<size_t>(stride * height));
        s.ReadBuffer(rows.data(), stride * height);
        for (int64_t r = 0; r < height; ++r)
            std::memcpy(bm.ScanLine(TargetRow(r, bm.Height, topDown)), rows.data() + r * stride,
                        static_cast<size_t>(rowBytes));
    } else {
        // The compressed length is not taken from the header: everything up to the stream's end is
        // read, and the decoder stops at its end mark or after the last row.
        std::vector<uint8_t> data(static_cast<size_t>(available));
        s.ReadBuffer(data.data(), available);
        bm.Width = static_cast<int32_t>(width);
        bm.Height = static_cast<int32_t>(height);
        bm.Pixels.assign(static_cast<size_t>(width * height), 0);
        DecodeRle8(bm, data.data(), data.size(), topDown);
    }
}

void LoadBitmapFile(TBitmap& bitmap, const AnsiString& fileName) {
    TFileStream f(fileName, TFileMode::fmOpenRead);
    ReadBitmap(bitmap, f);
}

namespace {

// Appends one row without an end mark. The row 5 5 5 1 2 4 3 3 becomes 03 05, then 00 03 01 02 04
// 00 (a literal group with its padding byte), then 02 03.
void EncodeRle8Row(std::vector<uint8_t>& out, const uint8_t* row, int32_t w) {
    int32_t x = 0;
    while (x < w) {
        int32_t run = 1;
        while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal group lasts until two equal neighbours begin a run.
        int32_t lit = 1;
        while (x + lit < w && lit < 255 && !(x + lit + 1 < w && row[x + lit] == row[x + lit + 1]))
            ++lit;
        // A length of 1 or 2 after the 0 would be read as end of picture or as a move, so such
        // pixels are written as runs of one.
        if (lit < 3) {  // absolute mode needs at least three bytes
            for (int32_t k = 0; k < lit; ++k) {
                out.push_back(1);
                out.push_back(row[x + k]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(lit));
            out.insert(out.end(), row + x, row + x + lit);
            if (lit & 1) out.push_back(0);
        }
        x += lit;
    }
}

}  // namespace

void WriteBitmap(const TBitmap& bm, TStream& stream, TBitmapWriteOptions options) {
    if (bm.BitsPerPixel != 8 && bm.BitsPerPixel != 24)
        throw EInvalidGraphic("Invalid pixel format");
    const bool indexed = bm.BitsPerPixel == 8;
    const bool rle = indexed && options.Rle8;
    const int32_t w = bm.Width;
    const int32_t h = bm.Height;
    const int colors =
        indexed ? (bm.PaletteCount >= 1 && bm.PaletteCount <= 256 ? bm.PaletteCount : 256) : 0;
    const int64_t stride = (int64_t{w} * bm.BitsPerPixel + 31) / 32 * 4;

    std::vector<uint8_t> data;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = bm.ScanLine(options.TopDown ? r : h - 1 - r);
        if (rle) {
            EncodeRle8Row(data, row, w);
            // The last row gets no end-of-row mark, as the end-of-picture mark follows it
            // directly.
            if (r + 1 < h) {
                data.push_back(0);
                data.push_back(0);
            }
        } else {
            size_t at = data.size();
            data.resize(at + static_cast<size_t>(stride), 0);
            if (bm.RowBytes() > 0)
                std::memcpy(data.data() + at, row, static_cast<size_t>(bm.RowBytes()));
        }
    }
    if (rle) {
        data.push_back(0);
        data.push_back(1);
    }

    // The pixel data starts after both headers and the palette: 54 + 256 * 4 = 1078 with a full
    // palette, 54 for 24 bits.
    const uint32_t offBits = 14 + 40 + colors * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, static_cast<uint32_t>(offBits + data.size()));
    PutLe32(out, 0);
    PutLe32(out, offBits);
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(w));
    PutLe32(out, static_cast<uint32_t>(options.TopDown ? -h : h));
    PutLe16(out, 1);
    PutLe16(out, static_cast<uint32_t>(bm.BitsPerPixel));
    PutLe32(out, rle ? kBiRle8 : kBiRgb);
    PutLe32(out, static_cast<uint32_t>(data.size()));
    PutLe32(out, 2835);  // 72 dots an inch
    PutLe32(out, 2835);
    PutLe32(out, static_cast<uint32_t>(colors));
    PutLe32(out, 0);
    for (int i = 0; i < colors; ++i) {
        out.push_back(bm.Palette[i].Blue);
        out.push_back(bm.Palette[i].Green);
        out.push_back(bm.Palette[i].Red);
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}
