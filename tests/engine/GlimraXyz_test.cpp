/*
 * Checks reading and writing of XYZ pictures: an eight-byte header followed by a zlib stream
 * holding a 768-byte palette and the pixels. XyzFile assembles files by hand, so the reader is
 * tested without relying on the writer, and Decode and DecodeError turn a file into a bitmap or an
 * error text. The last large test compares the reader with InflateOnce, a single zlib call over
 * the same bytes, for files cut or extended at awkward places.
 */
#include "engine/GlimraXyz.h"

#include <gtest/gtest.h>

#include "engine/ImageBytes.h"
#include "support/ImageDecode.h"

namespace {

// The sizes go into the header low byte first and are not compared with the content, which lets
// tests build files with too little or too much data.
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
    return DecodeWith(ReadXyz, file);
}

// The text starts with the kind of error, such as "graphic: " or "read: ", and is "no error" when
// decoding succeeds.
std::string DecodeError(const TImageBytes& file) {
    return RaisedError([&] { Decode(file); });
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
    // Rows of three pixels are stored without padding, so Pixels equals the six input bytes and
    // row 1 begins with 4.
    EXPECT_EQ(bm.Pixels, rows);
    EXPECT_EQ(bm.ScanLine(1)[0], 4);
    EXPECT_EQ(bm.Palette[200].Red, 200);
    EXPECT_EQ(bm.Palette[200].Green, 55);
    // 200 * 7 = 1400 does not fit in a byte and wraps to 120, hence the cast.
    EXPECT_EQ(bm.Palette[200].Blue, static_cast<uint8_t>(200 * 7));
    EXPECT_EQ(bm.Palette[200].Flags, 0);
}

TEST(Xyz, WriterRoundTripsAndStoresSizesLittleEndian) {
    // A width of 300 is 0x012C, so both size bytes are non-zero and a swapped order would be
    // noticed.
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
    // Skips the four junk bytes. The reader must take the signature from the current position, not
    // from the start of the stream.
    s.SetPosition(4);
    TBitmap bm;
    ReadXyz(bm, s);
    EXPECT_EQ(bm.Pixels, TImageBytes{42});
}

TEST(Xyz, ShortContentLeavesZerosAndEmptySizesGiveEmptyBitmaps) {
    // 100 entries fill 300 of the 768 palette bytes. The zlib stream itself is complete, so this
    // is accepted, and the rest of the palette and all 16 pixels stay 0.
    TImageBytes content = RampPalette(100);  // not even the whole palette
    TBitmap bm = Decode(XyzFile(4, 4, content));
    EXPECT_EQ(bm.Pixels, TImageBytes(16, 0));
    EXPECT_EQ(bm.Palette[99].Red, 99);
    EXPECT_EQ(bm.Palette[100].Red | bm.Palette[100].Green | bm.Palette[100].Blue, 0);

    // A zero in either dimension gives an empty bitmap rather than an error.
    EXPECT_TRUE(Decode(XyzFile(0, 5, RampPalette())).Empty());
    EXPECT_TRUE(Decode(XyzFile(5, 0, RampPalette())).Empty());
}

TEST(Xyz, RefusedFiles) {
    TImageBytes content = RampPalette();
    content.resize(768 + 4, 9);
    TImageBytes good = XyzFile(2, 2, content);
    // A zlib stream ends with a four-byte checksum, so losing three bytes leaves the compressed
    // data whole but the stream unfinished.
    TImageBytes cutStream(good.begin(), good.end() - 3);
    TImageBytes damaged = good;
    damaged[8 + 2] ^= 0xFF;  // the first deflate block header
    // One byte more than the palette and the 2 by 2 pixels can take, which is an error, unlike
    // content that is too short.
    TImageBytes tooLong = content;
    tooLong.push_back(1);
    struct TCase {
        const char* Name;
        TImageBytes File;
        const char* Error;
    };
    // The size limits apply separately: 8193 is below 16384, but 8193 * 8193 = 67125249 is just
    // over 64 MiB = 67108864.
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
    for (const TCase& c : cases) EXPECT_EQ(DecodeError(c.File), c.Error) << c.Name;
}

// The reading rule as one call: the whole rest of the file as input, room
// for the palette and the pixels, and a single inflation asked to finish;
// any negative result is the error, a stream ending early leaves zeros.
std::string InflateOnce(const TImageBytes& file, TImageBytes& content) {
    // Needs at least the eight header bytes; the shortest file passed in has exactly that many.
    // The shift binds tighter than the |, so each pair forms one 16-bit number.
    const size_t w = file[4] | file[5] << 8, h = file[6] | file[7] << 8;
    content.assign(768 + w * h, 0);
    TImageBytes input(file.begin() + 8, file.end());
    z_stream z{};
    inflateInit(&z);
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = content.data();
    z.avail_out = static_cast<uInt>(content.size());
    // With Z_FINISH, zlib returns a positive value once the stream has ended, even if output room
    // is left. Input that runs out or output that is too small gives a negative one.
    const int ret = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return ret < 0 ? "general: Zlib Error" : "no error";
}

TEST(Xyz, ReadingInPiecesEndsAsOneFinishingInflation) {
    // The reader feeds a large file in pieces; it must end as one call with
    // all the input would: for a small file cut at every byte or with bytes
    // after the stream, and for one whose stream is longer than a piece,
    // cut around the piece ends or holding more than the image.
    TImageBytes small = RampPalette();
    small.resize(768 + 6 * 5, 7);
    TBitmap big = PatternBitmap(320, 240, 8, 11);  // barely compresses: over 64 KiB
    TImageBytes bigContent = RampPalette();
    bigContent.insert(bigContent.end(), big.Pixels.begin(), big.Pixels.end());
    std::vector<TImageBytes> files;
    const TImageBytes smallFile = XyzFile(6, 5, small);
    // Starting at 8 keeps the header whole, so each cut falls in the zlib stream; the last round
    // is the complete file.
    for (size_t k = 8; k <= smallFile.size(); ++k)
        files.emplace_back(smallFile.begin(), smallFile.begin() + k);
    TImageBytes trailing = smallFile;
    trailing.insert(trailing.end(), {1, 2, 3});
    files.push_back(trailing);
    const TImageBytes bigFile = XyzFile(320, 240, bigContent);
    // Guarantees that the stream is longer than 65536 bytes. The largest cut below, 8 + 65537,
    // then still lies within the file.
    ASSERT_GT(bigFile.size(), 8u + 65536u);
    files.push_back(bigFile);
    // Three cuts lie around the 64 KiB mark. The last drops five bytes, the checksum and the final
    // byte of compressed data.
    for (size_t cut : {size_t{65535}, size_t{65536}, size_t{65537}, bigFile.size() - 8 - 5})
        files.emplace_back(bigFile.begin(), bigFile.begin() + 8 + cut);
    TImageBytes tooMuch = bigContent;
    tooMuch.push_back(0);
    files.push_back(XyzFile(320, 240, tooMuch));
    // The last 100 pixels are missing from a complete stream, so both sides must succeed and leave
    // zeros there.
    TImageBytes bigShort(bigContent.begin(), bigContent.end() - 100);
    files.push_back(XyzFile(320, 240, bigShort));

    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "file " << i << " of " << files[i].size() << " bytes");
        TImageBytes content;
        const std::string error = InflateOnce(files[i], content);
        ASSERT_EQ(DecodeError(files[i]), error);
        // Files that fail have no pixels to compare; matching error texts are enough for them.
        if (error != "no error") continue;
        TBitmap bm = Decode(files[i]);
        EXPECT_EQ(bm.Pixels, TImageBytes(content.begin() + 768, content.end()));
        for (int e = 0; e < 256; ++e) {
            ASSERT_EQ(bm.Palette[e].Red, content[3 * e]);
            ASSERT_EQ(bm.Palette[e].Green, content[3 * e + 1]);
            ASSERT_EQ(bm.Palette[e].Blue, content[3 * e + 2]);
        }
    }
}

TEST(Xyz, WriterRefusesWhatTheFormatCannotHold) {
    TMemoryStream out;
    TBitmap rgb = PatternBitmap(2, 2, 24);
    EXPECT_THROW(WriteXyz(rgb, out), EInvalidGraphic);
    TBitmap wide;
    // 65536 is the first width that does not fit in the two header bytes. With height 0 the bitmap
    // needs no pixels.
    wide.Width = 65536;
    wide.Height = 0;
    EXPECT_THROW(WriteXyz(wide, out), EInvalidGraphic);
}

}  // namespace
