#include "engine/GlimraXyz.h"

#include <gtest/gtest.h>

#include "engine/ImageBytes.h"

namespace {

TImageBytes XyzFile(int width, int height, const TImageBytes& content) {
    TImageBytes f = {'X',
                     'Y',
                     'Z',
                     '1',
                     static_cast<uint8_t>(width),
                     static_cast<uint8_t>(width >> 8),
                     static_cast<uint8_t>(height),
                     static_cast<uint8_t>(height >> 8)};
    TImageBytes packed = Deflate(content);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

TBitmap Decode(const TImageBytes& file) {
    TBitmap bm;
    TBytesStream s(file.data(), file.size());
    ReadXyz(bm, s);
    return bm;
}

std::string DecodeError(const TImageBytes& file) {
    try {
        Decode(file);
    } catch (const EInvalidGraphic& e) {
        return std::string("graphic: ") + e.what();
    } catch (const EReadError& e) {
        return std::string("read: ") + e.what();
    } catch (const Exception& e) {
        return std::string("general: ") + e.what();
    }
    return "no error";
}

TEST(Xyz, HandMadeFileGivesPaletteAndRowsFromTheTop) {
    TImageBytes content = RampPalette();
    TImageBytes rows = {1, 2, 3, 4, 5, 6};
    content.insert(content.end(), rows.begin(), rows.end());
    // Trailing bytes after the zlib stream are not looked at.
    TImageBytes file = XyzFile(3, 2, content);
    file.push_back(0xEE);
    TBitmap bm = Decode(file);
    EXPECT_EQ(bm.Width, 3);
    EXPECT_EQ(bm.Height, 2);
    EXPECT_EQ(bm.BitsPerPixel, 8);
    EXPECT_EQ(bm.PaletteCount, 256);
    EXPECT_EQ(bm.Pixels, rows);
    EXPECT_EQ(bm.ScanLine(1)[0], 4);
    EXPECT_EQ(bm.Palette[200].Red, 200);
    EXPECT_EQ(bm.Palette[200].Green, 55);
    EXPECT_EQ(bm.Palette[200].Blue, static_cast<uint8_t>(200 * 7));
    EXPECT_EQ(bm.Palette[200].Flags, 0);
}

TEST(Xyz, WriterRoundTripsAndStoresSizesLittleEndian) {
    TBitmap src = PatternBitmap(300, 2, 8, 5);
    TMemoryStream out;
    WriteXyz(src, out);
    const TImageBytes& f = out.Bytes();
    EXPECT_EQ(TImageBytes(f.begin(), f.begin() + 8),
              (TImageBytes{'X', 'Y', 'Z', '1', 0x2C, 0x01, 2, 0}));
    TBitmap bm = Decode(f);
    EXPECT_EQ(bm.Pixels, src.Pixels);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(bm.Palette[i].Red, src.Palette[i].Red);
        EXPECT_EQ(bm.Palette[i].Blue, src.Palette[i].Blue);
    }
}

TEST(Xyz, ReadsFromTheStreamPosition) {
    TImageBytes file = {'j', 'u', 'n', 'k'};
    TImageBytes content = RampPalette();
    content.push_back(42);
    TImageBytes xyz = XyzFile(1, 1, content);
    file.insert(file.end(), xyz.begin(), xyz.end());
    TBytesStream s(file.data(), file.size());
    s.SetPosition(4);
    TBitmap bm;
    ReadXyz(bm, s);
    EXPECT_EQ(bm.Pixels, TImageBytes{42});
}

TEST(Xyz, ShortContentLeavesZerosAndEmptySizesGiveEmptyBitmaps) {
    TImageBytes content = RampPalette(100);  // not even the whole palette
    TBitmap bm = Decode(XyzFile(4, 4, content));
    EXPECT_EQ(bm.Pixels, TImageBytes(16, 0));
    EXPECT_EQ(bm.Palette[99].Red, 99);
    EXPECT_EQ(bm.Palette[100].Red | bm.Palette[100].Green | bm.Palette[100].Blue, 0);

    EXPECT_TRUE(Decode(XyzFile(0, 5, RampPalette())).Empty());
    EXPECT_TRUE(Decode(XyzFile(5, 0, RampPalette())).Empty());
}

TEST(Xyz, RefusedFiles) {
    TImageBytes content = RampPalette();
    content.resize(768 + 4, 9);
    TImageBytes good = XyzFile(2, 2, content);
    TImageBytes cutStream(good.begin(), good.end() - 3);
    TImageBytes damaged = good;
    damaged[8 + 2] ^= 0xFF;  // the first deflate block header
    TImageBytes tooLong = content;
    tooLong.push_back(1);
    struct TCase {
        const char* name;
        TImageBytes file;
        const char* error;
    };
    const std::vector<TCase> cases = {
        {"signature", TImageBytes{'X', 'Y', 'Z', '2', 1, 0, 1, 0}, "graphic: Invalid XYZ Image"},
        {"three bytes", TImageBytes{'X', 'Y', 'Z'}, "read: Stream read error"},
        {"header cut in the size", TImageBytes{'X', 'Y', 'Z', '1', 1, 0},
         "read: Stream read error"},
        {"no data after the header", TImageBytes{'X', 'Y', 'Z', '1', 1, 0, 1, 0},
         "general: Zlib Error"},
        {"stream cut short", cutStream, "general: Zlib Error"},
        {"damaged stream", damaged, "general: Zlib Error"},
        {"more content than the image holds", XyzFile(2, 2, tooLong), "general: Zlib Error"},
        {"wider than 16384", XyzFile(16385, 1, content), "graphic: Invalid XYZ Image"},
        {"more than 64 MiB of pixels", XyzFile(8193, 8193, content), "graphic: Invalid XYZ Image"},
    };
    for (const TCase& c : cases) EXPECT_EQ(DecodeError(c.file), c.error) << c.name;
}

TEST(Xyz, WriterRefusesWhatTheFormatCannotHold) {
    TMemoryStream out;
    TBitmap rgb = PatternBitmap(2, 2, 24);
    EXPECT_THROW(WriteXyz(rgb, out), EInvalidGraphic);
    TBitmap wide;
    wide.Width = 65536;
    wide.Height = 0;
    EXPECT_THROW(WriteXyz(wide, out), EInvalidGraphic);
}

}  // namespace
