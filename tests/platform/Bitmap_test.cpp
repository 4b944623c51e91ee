#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ImageDecode.h"

namespace {

using TBytes = std::vector<uint8_t>;

void Le16(TBytes& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Le32(TBytes& v, uint32_t x) {
    Le16(v, x & 0xFFFF);
    Le16(v, x >> 16);
}

// A bitmap file with a 40-byte header, `colors` palette entries (entry i is
// blue i, green 2i, red 3i) and the given pixel data.
struct THeader {
    int32_t Width = 4;
    int32_t Height = 2;
    uint16_t Bits = 8;
    uint32_t Compression = 0;
    uint32_t Colors = 4;
    int32_t OffBitsDelta = 0;  // added to the natural data offset
    uint32_t HeaderSize = 40;
};

TBytes BitmapFile(const THeader& h, const TBytes& data) {
    TBytes f = {'B', 'M'};
    const uint32_t paletteBytes = h.Bits <= 8 ? (h.Colors ? h.Colors : 1u << h.Bits) * 4 : 0;
    const uint32_t off = 14 + h.HeaderSize + paletteBytes + h.OffBitsDelta;
    Le32(f, static_cast<uint32_t>(off + data.size()));
    Le32(f, 0);
    Le32(f, off);
    Le32(f, h.HeaderSize);
    Le32(f, static_cast<uint32_t>(h.Width));
    Le32(f, static_cast<uint32_t>(h.Height));
    Le16(f, 1);
    Le16(f, h.Bits);
    Le32(f, h.Compression);
    Le32(f, static_cast<uint32_t>(data.size()));
    Le32(f, 0);
    Le32(f, 0);
    Le32(f, h.Colors);
    Le32(f, 0);
    f.resize(14 + h.HeaderSize, 0);
    for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
        f.push_back(static_cast<uint8_t>(i));
        f.push_back(static_cast<uint8_t>(2 * i));
        f.push_back(static_cast<uint8_t>(3 * i));
        f.push_back(0xAA);  // the reserved byte is not a flag
    }
    if (h.OffBitsDelta > 0) f.resize(f.size() + h.OffBitsDelta, 0);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TBitmap Decode(const TBytes& file) {
    return DecodeWith(ReadBitmap, file);
}

std::string DecodeError(const TBytes& file) {
    return RaisedError([&] { Decode(file); });
}

TBitmap Pattern(int32_t w, int32_t h, int colors) {
    TBitmap bm;
    bm.Width = w;
    bm.Height = h;
    bm.PaletteCount = colors;
    for (int i = 0; i < colors; ++i)
        bm.Palette[i] = {static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i), 0x80, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            // Runs and lone pixels mixed, so RLE8 uses both of its modes.
            bm.Pixels.push_back(static_cast<uint8_t>(x < w / 3 ? y : (x * 7 + y * 3) % colors));
    return bm;
}

TEST(Bitmap, PlainRowsBottomUpWithPaddingAndPalette) {
    // 3 x 2: rows padded to 4 bytes, stored bottom row first.
    TBytes data = {4, 5, 6, 0, 1, 2, 3, 0};
    TBitmap bm = Decode(BitmapFile({.Width = 3, .Height = 2}, data));
    EXPECT_EQ(bm.Width, 3);
    EXPECT_EQ(bm.Height, 2);
    EXPECT_EQ(bm.BitsPerPixel, 8);
    EXPECT_EQ(bm.Pixels, (TBytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(bm.PaletteCount, 4);
    EXPECT_EQ(bm.Palette[3].Red, 9);
    EXPECT_EQ(bm.Palette[3].Green, 6);
    EXPECT_EQ(bm.Palette[3].Blue, 3);
    EXPECT_EQ(bm.Palette[3].Flags, 0);
    EXPECT_EQ(bm.Palette[4].Red, 0);  // entries past the count stay absent

    TBitmap topDown = Decode(BitmapFile({.Width = 3, .Height = -2}, data));
    EXPECT_EQ(topDown.Height, 2);
    EXPECT_EQ(topDown.Pixels, (TBytes{4, 5, 6, 1, 2, 3}));

    // A gap between palette and rows: the data offset is what counts.
    TBitmap gap = Decode(BitmapFile({.Width = 3, .Height = 2, .OffBitsDelta = 6}, data));
    EXPECT_EQ(gap.Pixels, (TBytes{1, 2, 3, 4, 5, 6}));
}

TEST(Bitmap, Rle8Codes) {
    // 5 x 3, bottom-up: row 0 of the file is the picture's last row.
    TBytes data = {
        3, 7,              // run of three 7s
        0, 3, 1, 2, 9, 0,  // literal group of three, padded
        0, 0,              // end of line
        0, 2, 2, 1,        // delta: two right, one up (file row 2)
        9, 4,              // run past the right edge is cut
        0, 1,              // end of bitmap
        5, 5,              // never read
    };
    TBitmap bm = Decode(BitmapFile({.Width = 5, .Height = 3, .Compression = 1}, data));
    EXPECT_EQ(bm.Pixels, (TBytes{0, 0, 4, 4, 4,  //
                                 0, 0, 0, 0, 0,  //
                                 7, 7, 7, 1, 2}));

    // Data that ends early leaves the rest 0; a literal group cut by the end
    // keeps the bytes that are there.
    TBytes cut = {2, 8, 0, 4, 1, 2};
    TBitmap part = Decode(BitmapFile({.Width = 5, .Height = -2, .Compression = 1}, cut));
    EXPECT_EQ(part.Pixels, (TBytes{8, 8, 1, 2, 0, 0, 0, 0, 0, 0}));

    // Deltas far outside the picture and runs below the last row write nothing.
    TBytes wild = {0, 2, 255, 255, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 6};
    TBitmap safe = Decode(BitmapFile({.Width = 2, .Height = 2, .Compression = 1}, wild));
    EXPECT_EQ(safe.Pixels, TBytes(4, 0));
}

TEST(Bitmap, WriterRoundTripsInEveryLayout) {
    for (bool rle : {false, true}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rle " << rle << " top-down " << topDown);
            TBitmap src = Pattern(37, 11, 16);
            TMemoryStream out;
            WriteBitmap(src, out, {.Rle8 = rle, .TopDown = topDown});
            TBitmap bm = Decode(out.Bytes());
            EXPECT_EQ(bm.Width, 37);
            EXPECT_EQ(bm.Height, 11);
            EXPECT_EQ(bm.PaletteCount, 16);
            EXPECT_EQ(bm.Pixels, src.Pixels);
            EXPECT_EQ(bm.Palette[15].Red, 75);
            EXPECT_EQ(bm.Palette[15].Blue, 0x80);
        }
    }
}

TEST(Bitmap, RgbRowsAndOtherDepths) {
    TBitmap rgb;
    rgb.Width = 3;
    rgb.Height = 2;
    rgb.BitsPerPixel = 24;
    for (int i = 0; i < 18; ++i) rgb.Pixels.push_back(static_cast<uint8_t>(i * 11));
    for (bool topDown : {false, true}) {
        TMemoryStream out;
        WriteBitmap(rgb, out, {.TopDown = topDown});
        TBitmap bm = Decode(out.Bytes());
        EXPECT_EQ(bm.BitsPerPixel, 24);
        EXPECT_EQ(bm.Width, 3);
        EXPECT_EQ(bm.Height, 2);
        EXPECT_EQ(bm.Pixels, rgb.Pixels);
    }
    EXPECT_EQ(DecodeError(BitmapFile({.Bits = 24, .Compression = 1}, TBytes(24, 0))),
              "graphic: Bitmap image is not valid");

    // Depths that nothing draws report their depth and size only.
    for (uint16_t bits : {1, 4, 16, 32}) {
        SCOPED_TRACE(bits);
        THeader h{.Width = 8, .Height = 2, .Bits = bits, .Colors = 0};
        TBytes rows(static_cast<size_t>((8 * bits + 31) / 32 * 4 * 2), 0);
        TBitmap other = Decode(BitmapFile(h, rows));
        EXPECT_EQ(other.BitsPerPixel, bits);
        EXPECT_EQ(other.Width, 8);
        EXPECT_TRUE(other.Pixels.empty());
        // Rows that are not all there are damage at any depth.
        rows.pop_back();
        EXPECT_EQ(DecodeError(BitmapFile(h, rows)), "read: Stream read error");
    }
}

TEST(Bitmap, OldestHeaderWithThreeBytePalette) {
    const uint32_t off = 14 + 12 + 256 * 3;
    TBytes f = {'B', 'M'};
    Le32(f, off + 4);
    Le32(f, 0);
    Le32(f, off);
    Le32(f, 12);
    Le16(f, 2);  // width
    Le16(f, 1);  // height
    Le16(f, 1);
    Le16(f, 8);
    // This header has no colour count: all 256 entries are stored.
    for (int i = 0; i < 256; ++i) {
        f.push_back(static_cast<uint8_t>(i));
        f.push_back(0);
        f.push_back(static_cast<uint8_t>(255 - i));
    }
    TBytes rows = {1, 255, 0, 0};
    f.insert(f.end(), rows.begin(), rows.end());
    TBitmap bm = Decode(f);
    EXPECT_EQ(bm.Pixels, (TBytes{1, 255}));
    EXPECT_EQ(bm.PaletteCount, 256);
    EXPECT_EQ(bm.Palette[1].Red, 254);
    EXPECT_EQ(bm.Palette[1].Blue, 1);
}

TEST(Bitmap, EmptyAndRefusedFiles) {
    EXPECT_TRUE(Decode(BitmapFile({.Width = 0, .Height = 5}, {})).Empty());
    EXPECT_TRUE(Decode(BitmapFile({.Width = 5, .Height = 0}, {})).Empty());
    EXPECT_TRUE(Decode(BitmapFile({.Width = 0, .Height = 5, .Bits = 24}, {})).Empty());

    TBytes good = BitmapFile({.Width = 3, .Height = 2}, TBytes(8, 1));
    TBytes badSig = good;
    badSig[1] = 'N';
    TBytes farData = good;
    farData[13] = 0x7F;  // data offset of about 2 GiB
    struct TCase {
        const char* Name;
        TBytes File;
        const char* Error;
    };
    const char* invalid = "graphic: Bitmap image is not valid";
    const std::vector<TCase> cases = {
        {"signature", badSig, invalid},
        {"unknown header size", BitmapFile({.HeaderSize = 20}, TBytes(8, 0)), invalid},
        {"odd depth", BitmapFile({.Bits = 7}, TBytes(8, 0)), invalid},
        {"8 bits with 4-bit coding", BitmapFile({.Compression = 2}, TBytes(8, 0)), invalid},
        {"8 bits with bit fields", BitmapFile({.Compression = 3}, TBytes(8, 0)), invalid},
        {"negative width", BitmapFile({.Width = -4}, TBytes(8, 0)), invalid},
        {"wider than 16384", BitmapFile({.Width = 16385, .Height = 1}, {}), invalid},
        {"taller than 16384 top-down", BitmapFile({.Width = 1, .Height = -16385}, {}), invalid},
        {"most negative height", BitmapFile({.Width = 1, .Height = INT32_MIN}, {}), invalid},
        {"more than 64 MiB of pixels", BitmapFile({.Width = 16384, .Height = 4097}, {}), invalid},
        {"more than 256 colours", BitmapFile({.Colors = 257}, TBytes(8, 0)), invalid},
        {"data inside the header", BitmapFile({.OffBitsDelta = -60}, TBytes(8, 0)), invalid},
        {"rows cut short", BitmapFile({.Width = 3, .Height = 2}, TBytes(7, 0)),
         "read: Stream read error"},
        {"data offset past the end", farData, "read: Stream read error"},
        {"file header cut", TBytes(good.begin(), good.begin() + 10), "read: Stream read error"},
        {"palette cut", TBytes(good.begin(), good.begin() + 60), "read: Stream read error"},
    };
    for (const TCase& c : cases) EXPECT_EQ(DecodeError(c.File), c.Error) << c.Name;
}

}  // namespace
