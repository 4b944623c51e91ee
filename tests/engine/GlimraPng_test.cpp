#include "engine/GlimraPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/ImageBytes.h"
#include "support/ImageDecode.h"

namespace {

TBitmap Decode(const TImageBytes& file) {
    return DecodeWith(ReadPng, file);
}

std::string DecodeError(const TImageBytes& file) {
    return RaisedError([&] { Decode(file); });
}

// Rows of filter byte + data, filtered by the test's own encoder so that
// decoding must give back `bm`'s rows (in file byte order: RGB for 24 bits).
TImageBytes FilteredRows(const std::vector<TImageBytes>& rows, int bpp,
                         const std::vector<int>& filters) {
    TImageBytes out;
    TImageBytes prev(rows.empty() ? 0 : rows[0].size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        const TImageBytes& x = rows[r];
        const int f = filters[r % filters.size()];
        out.push_back(static_cast<uint8_t>(f));
        for (size_t i = 0; i < x.size(); ++i) {
            int a = i >= size_t(bpp) ? x[i - bpp] : 0;
            int b = prev[i];
            int c = i >= size_t(bpp) ? prev[i - bpp] : 0;
            int pred = 0;
            if (f == 1) pred = a;
            if (f == 2) pred = b;
            if (f == 3) pred = (a + b) / 2;
            if (f == 4) {
                int p = a + b - c;
                int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out.push_back(static_cast<uint8_t>(x[i] - pred));
        }
        prev = x;
    }
    return out;
}

// The rows of a bitmap as a PNG stores them (RGB order for 24 bits).
std::vector<TImageBytes> FileRows(const TBitmap& bm) {
    std::vector<TImageBytes> rows;
    for (int32_t r = 0; r < bm.Height; ++r) {
        const uint8_t* p = bm.ScanLine(r);
        TImageBytes row(p, p + bm.RowBytes());
        if (bm.BitsPerPixel == 24)
            for (size_t i = 0; i < row.size(); i += 3) std::swap(row[i], row[i + 2]);
        rows.push_back(row);
    }
    return rows;
}

// ---- Filters ----------------------------------------------------------------

struct TFilterCase {
    const char* Name;
    int ColorType;
    TImageBytes Row0;      // unfiltered first row (filter 0)
    int Filter;            // filter of the second row
    TImageBytes Row1;      // its filtered bytes
    TImageBytes Expected;  // the second row decoded, in file (RGB) order
};

TEST(PngFilters, SecondRowDecodesToHandComputedBytes) {
    const std::vector<TFilterCase> cases = {
        {"none", 3, {5, 6, 7}, 0, {1, 2, 3}, {1, 2, 3}},
        {"sub wraps within a byte", 3, {0, 0, 0}, 1, {10, 250, 20}, {10, 4, 24}},
        {"up wraps", 3, {100, 200, 255}, 2, {1, 100, 1}, {101, 44, 0}},
        {"average", 3, {200, 200, 0}, 3, {0, 0, 7}, {100, 150, 82}},
        // 127 + 255 taken in a byte would give 63 instead of 191.
        {"average sums without overflow", 3, {255, 255, 255}, 3, {0, 0, 0}, {127, 191, 223}},
        // Second byte: a = 80, b = 110, c = 100 gives pa = pc = 10: left wins.
        {"paeth tie of left and upper-left", 3, {100, 110}, 4, {236, 5}, {80, 85}},
        // Second byte: a = 110, b = 80, c = 100 gives pb = pc = 10: above wins.
        {"paeth tie of above and upper-left", 3, {100, 80}, 4, {10, 5}, {110, 85}},
        // a = 20, b = 250, c = 10: p = 260 picks b; p kept in a byte (4) would pick c.
        {"paeth predictor beyond a byte", 3, {10, 250}, 4, {10, 3}, {20, 253}},
        {"unknown type leaves the bytes", 3, {1, 1, 1}, 5, {9, 8, 7}, {9, 8, 7}},
        // RGB: the filters reach three bytes back, and rows come out blue first.
        {"rgb sub", 2, {0, 0, 0, 0, 0, 0}, 1, {1, 2, 3, 10, 20, 30}, {1, 2, 3, 11, 22, 33}},
        {"rgb average", 2, {20, 40, 60, 0, 0, 0}, 3, {0, 0, 0, 1, 1, 1}, {10, 20, 30, 6, 11, 16}},
        {"rgb paeth", 2, {10, 20, 30, 40, 50, 60}, 4, {1, 1, 1, 1, 1, 1}, {11, 21, 31, 41, 51, 61}},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int bpp = c.ColorType == 2 ? 3 : 1;
        const uint32_t w = static_cast<uint32_t>(c.Row0.size() / bpp);
        TImageBytes raw = {0};
        raw.insert(raw.end(), c.Row0.begin(), c.Row0.end());
        raw.push_back(static_cast<uint8_t>(c.Filter));
        raw.insert(raw.end(), c.Row1.begin(), c.Row1.end());
        TBitmap bm =
            Decode(PngFile({Ihdr(w, 2, 8, c.ColorType), {"IDAT", Deflate(raw)}, {"IEND", {}}}));
        ASSERT_EQ(bm.BitsPerPixel, bpp * 8);
        std::vector<TImageBytes> rows = FileRows(bm);
        EXPECT_EQ(rows[0], c.Row0);
        EXPECT_EQ(rows[1], c.Expected);
    }
}

TEST(PngFilters, EveryFilterRoundTripsOnPatternImages) {
    for (int bits : {8, 24}) {
        for (int f = 0; f <= 4; ++f) {
            SCOPED_TRACE(testing::Message() << bits << " bits, filter " << f);
            TBitmap src = PatternBitmap(17, 9, bits, static_cast<uint32_t>(f + bits));
            TImageBytes idat = Deflate(FilteredRows(FileRows(src), bits / 8, {f}));
            TBitmap bm =
                Decode(PngFile({Ihdr(17, 9, 8, bits == 8 ? 3 : 2), {"IDAT", idat}, {"IEND", {}}}));
            EXPECT_EQ(bm.Pixels, src.Pixels);
        }
        SCOPED_TRACE("filters changing from row to row");
        TBitmap src = PatternBitmap(5, 12, bits, 99);
        TImageBytes idat = Deflate(FilteredRows(FileRows(src), bits / 8, {4, 3, 0, 1, 2, 4, 1}));
        EXPECT_EQ(Decode(PngFile({Ihdr(5, 12, 8, bits == 8 ? 3 : 2), {"IDAT", idat}, {"IEND", {}}}))
                      .Pixels,
                  src.Pixels);
    }
}

// ---- Chunks -------------------------------------------------------------------

TEST(PngChunks, ImageDataSplitAtEveryByteDecodesTheSame) {
    TBitmap src = PatternBitmap(7, 5, 8);
    TImageBytes idat = Deflate(FilteredRows(FileRows(src), 1, {0, 1, 2, 3, 4}));
    for (size_t k = 0; k <= idat.size(); ++k) {
        SCOPED_TRACE(k);
        TImageBytes a(idat.begin(), idat.begin() + k), b(idat.begin() + k, idat.end());
        TBitmap bm = Decode(PngFile(
            {Ihdr(7, 5, 8, 3), {"PLTE", RampPalette()}, {"IDAT", a}, {"IDAT", b}, {"IEND", {}}}));
        ASSERT_EQ(bm.Pixels, src.Pixels);
    }
    SCOPED_TRACE("one byte a chunk, with empty chunks between");
    std::vector<TPngChunk> chunks = {Ihdr(7, 5, 8, 3)};
    for (uint8_t byte : idat) {
        chunks.push_back({"IDAT", {byte}});
        chunks.push_back({"IDAT", {}});
    }
    chunks.push_back({"IEND", {}});
    EXPECT_EQ(Decode(PngFile(chunks)).Pixels, src.Pixels);
}

TEST(PngChunks, OtherChunksBetweenImageDataOnlyAtARowEnd) {
    // Stored deflate blocks keep the row bytes in place: byte i of the rows
    // sits at offset 7 + i of the stream (2 header bytes, 5 block bytes).
    TBitmap src = PatternBitmap(4, 3, 8);
    TImageBytes idat = Deflate(FilteredRows(FileRows(src), 1, {0}), 0);
    auto split = [&](size_t k) {
        return PngFile({Ihdr(4, 3, 8, 3),
                        {"IDAT", TImageBytes(idat.begin(), idat.begin() + k)},
                        {"tEXt", {'a', 0, 'b'}},
                        {"IDAT", TImageBytes(idat.begin() + k, idat.end())},
                        {"IEND", {}}});
    };
    EXPECT_EQ(Decode(split(7 + 5)).Pixels, src.Pixels);  // after the first row
    EXPECT_EQ(DecodeError(split(7 + 7)), "graphic: Invalid PNG Image");
}

TEST(PngChunks, PaletteAncillaryChunksAndCrcs) {
    TImageBytes rows = {0, 0, 1, 15, 0, 0, 16, 255, 2, 3};
    TBitmap bm = Decode(PngFile({Ihdr(4, 2, 8, 3),
                                 {"gAMA", {0, 0, 0xB1, 0x8F}},
                                 {"PLTE", RampPalette(16), true},
                                 {"tRNS", {0, 255}},
                                 {"IDAT", Deflate(rows), true},
                                 {"tEXt", {'k', 0, 'v'}},
                                 {"IEND", {}, true}}));
    EXPECT_EQ(bm.Width, 4);
    EXPECT_EQ(bm.Height, 2);
    EXPECT_EQ(bm.BitsPerPixel, 8);
    EXPECT_EQ(bm.PaletteCount, 256);
    EXPECT_EQ(bm.Pixels, (TImageBytes{0, 1, 15, 0, 16, 255, 2, 3}));
    EXPECT_EQ(bm.Palette[15].Red, 15);
    EXPECT_EQ(bm.Palette[15].Green, 240);
    EXPECT_EQ(bm.Palette[15].Blue, 105);
    for (int i = 16; i < 256; ++i) {
        EXPECT_EQ(bm.Palette[i].Red | bm.Palette[i].Green | bm.Palette[i].Blue, 0) << i;
    }
}

TEST(PngChunks, DataAfterTheLastRowIsNotInflated) {
    TImageBytes rows = {0, 9, 0, 8};
    TBitmap bm = Decode(PngFile(
        {Ihdr(1, 2, 8, 3), {"IDAT", Deflate(rows)}, {"IDAT", {1, 2, 3, 4, 5}}, {"IEND", {}}}));
    EXPECT_EQ(bm.Pixels, (TImageBytes{9, 8}));
}

TEST(PngChunks, EmptyImagesAndMissingRows) {
    TBitmap wide0 = Decode(PngFile({Ihdr(0, 3, 8, 3), {"IDAT", Deflate({0, 0, 0})}, {"IEND", {}}}));
    EXPECT_TRUE(wide0.Empty());
    TBitmap high0 = Decode(PngFile({Ihdr(5, 0, 8, 2), {"IEND", {}}}));
    EXPECT_TRUE(high0.Empty());
    EXPECT_EQ(high0.BitsPerPixel, 24);
    // No image data at all: the picture keeps its size and stays black.
    TBitmap none = Decode(PngFile({Ihdr(2, 2, 8, 3), {"IEND", {}}}));
    EXPECT_EQ(none.Pixels, TImageBytes(4, 0));
}

// ---- The image-data reading rule, row by row ---------------------------------

// The rule for image data written out as plainly as it reads: rows are
// inflated one at a time into a one-row buffer; at every row start, data of
// the chunk that is used up stops the reading until the next IDAT chunk,
// wherever that comes; a row left unfinished needs the very next chunk to be
// IDAT. Gives "no error" with the rows (filter bytes dropped; every row uses
// filter 0), or the message our reader must give.
std::string ReadRowByRow(const std::vector<TPngChunk>& chunks, size_t width, size_t height,
                         TImageBytes& pixels) {
    z_stream z{};
    inflateInit(&z);
    struct TEnd {
        z_stream* Z;
        ~TEnd() { inflateEnd(Z); }
    } end{&z};
    pixels.assign(width * height, 0);
    TImageBytes row(width + 1);
    size_t next = 0;
    for (size_t ci = 0; ci < chunks.size(); ++ci) {
        if (chunks[ci].Type == "IEND") return "no error";
        if (chunks[ci].Type != "IDAT" || next >= height) continue;
        TImageBytes input = chunks[ci].Data;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.size());
        for (; next < height; ++next) {
            if (z.avail_in == 0) break;
            z.next_out = row.data();
            z.avail_out = static_cast<uInt>(row.size());
            inflate(&z, Z_NO_FLUSH);
            while (z.avail_out > 0) {
                if (++ci >= chunks.size()) return "read: Stream read error";
                if (chunks[ci].Type != "IDAT") return "graphic: Invalid PNG Image";
                input = chunks[ci].Data;
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(input.size());
                inflate(&z, Z_NO_FLUSH);
            }
            std::copy(row.begin() + 1, row.end(), pixels.begin() + next * width);
        }
    }
    return "read: Stream read error";
}

TEST(PngChunks, ImageDataRunningOutFollowsTheRowByRowRule) {
    // Where the data of a chunk runs out decides what may follow it: a row
    // start reached with the chunk used up lets any chunk come next, even
    // when the inflater could already give more of the image from what it
    // holds (a match reaching into the next row); a row begun with data that
    // then runs out needs more IDAT at once. Long matches across rows, short
    // ones, stored blocks, a damaged stream, and rows too wide for many to be
    // inflated at once; every cut, followed by another chunk and the rest,
    // or by the end; and for the small ones every pair of cuts.
    struct TStreamCase {
        size_t W, H;
        TImageBytes Data;
        bool Pairs;
    };
    std::vector<TStreamCase> streams;
    for (int kind = 0; kind < 5; ++kind) {
        const size_t w = kind == 4 ? 9000 : 10, h = 12;
        TImageBytes raw;
        uint32_t seed = 5;
        for (size_t y = 0; y < h; ++y) {
            raw.push_back(0);
            for (size_t x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                raw.push_back(kind == 1   ? static_cast<uint8_t>(seed >> 16 & 3)
                              : kind == 4 ? static_cast<uint8_t>((y * 5 + x) % 13 ^ x / 1000)
                                          : static_cast<uint8_t>((y * 3 + x) % 7));
            }
        }
        TImageBytes data = Deflate(raw, kind == 2 ? 0 : Z_DEFAULT_COMPRESSION);
        if (kind == 3) data[data.size() / 2] ^= 0x5A;
        streams.push_back({w, h, data, kind != 2 && kind != 4});
    }
    const TPngChunk text = {"tEXt", {'a', 0, 'b'}}, iend = {"IEND", {}};
    for (size_t s = 0; s < streams.size(); ++s) {
        const TStreamCase& c = streams[s];
        const TPngChunk ihdr = Ihdr(static_cast<uint32_t>(c.W), static_cast<uint32_t>(c.H), 8, 3);
        auto piece = [&](size_t from, size_t to) {
            return TPngChunk{"IDAT", TImageBytes(c.Data.begin() + from, c.Data.begin() + to)};
        };
        auto check = [&](const std::vector<TPngChunk>& chunks) {
            TImageBytes want;
            const std::string error = ReadRowByRow(chunks, c.W, c.H, want);
            const TImageBytes file = PngFile(chunks);
            ASSERT_EQ(DecodeError(file), error);
            if (error == "no error") {
                ASSERT_EQ(Decode(file).Pixels, want);
            }
        };
        const size_t n = c.Data.size();
        for (size_t k = 0; k <= n; ++k) {
            SCOPED_TRACE(testing::Message() << "stream " << s << ", cut at " << k);
            check({ihdr, piece(0, k), text, piece(k, n), iend});
            check({ihdr, piece(0, k), iend});
            for (size_t m = k; m <= n && c.Pairs; ++m) {
                SCOPED_TRACE(testing::Message() << "and at " << m);
                check({ihdr, piece(0, k), piece(k, m), text, piece(m, n), iend});
            }
        }
    }
}

// ---- Errors -------------------------------------------------------------------

TEST(PngErrors, RefusedFiles) {
    const TImageBytes rows = Deflate({0, 1, 2, 0, 3, 4});
    const TPngChunk ihdr = Ihdr(2, 2, 8, 3);
    const TPngChunk idat = {"IDAT", rows};
    const TPngChunk iend = {"IEND", {}};
    TImageBytes badSig = PngFile({ihdr, idat, iend});
    badSig[1] = 'p';
    TPngChunk longIhdr = ihdr;
    longIhdr.Data.push_back(0);
    TPngChunk shortIhdr = ihdr;
    shortIhdr.Data.resize(8);
    TImageBytes cut = PngFile({ihdr, idat, iend});
    cut.resize(cut.size() - 12 - 4 - 3);  // three bytes into the image data
    TImageBytes hugeLength = PngFile({ihdr, {"zzZz", {1, 2, 3}}, idat, iend});
    hugeLength[8 + 25 + 0] = 0xFF;  // the length of the chunk after IHDR
    hugeLength[8 + 25 + 1] = 0xFF;
    TImageBytes damaged = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A chunk's own length checks come before anything finds the file too
    // short for that length.
    auto hugeLengthOf = [](TImageBytes file, size_t chunkStart) {
        file[chunkStart] = 0x7F;
        return file;
    };
    const size_t afterIhdr = 8 + 25;
    const size_t afterIdat = afterIhdr + 12 + rows.size();

    struct TCase {
        const char* Name;
        TImageBytes File;
        const char* Error;
    };
    const std::vector<TCase> cases = {
        {"signature", badSig, "graphic: Invalid PNG Image"},
        {"header longer than 13", PngFile({longIhdr, idat, iend}), "graphic: Invalid PNG Image"},
        {"second header", PngFile({ihdr, Ihdr(300, 300, 8, 3), idat, iend}),
         "graphic: Invalid PNG Image"},
        {"image data before the header", PngFile({idat, ihdr, iend}), "graphic: Invalid PNG Image"},
        {"palette longer than 768", PngFile({ihdr, {"PLTE", TImageBytes(771, 1)}, idat, iend}),
         "graphic: Invalid PNG Image"},
        {"end chunk with data", PngFile({ihdr, idat, {"IEND", {0}}}), "graphic: Invalid PNG Image"},
        {"end chunk with a length past the end",
         hugeLengthOf(PngFile({ihdr, idat, iend}), afterIdat), "graphic: Invalid PNG Image"},
        {"second header with a length past the end",
         hugeLengthOf(PngFile({ihdr, ihdr, idat, iend}), afterIhdr), "graphic: Invalid PNG Image"},
        {"palette with a length past the end",
         hugeLengthOf(PngFile({ihdr, {"PLTE", RampPalette(2)}, idat, iend}), afterIhdr),
         "graphic: Invalid PNG Image"},
        {"image data before the header, its length past the end",
         hugeLengthOf(PngFile({idat, ihdr, iend}), 8), "graphic: Invalid PNG Image"},
        {"row cut off before a chunk with a length past the end",
         hugeLengthOf(PngFile({ihdr,
                               {"IDAT", TImageBytes(rows.begin(), rows.begin() + 4)},
                               {"tEXt", {1}},
                               {"IDAT", TImageBytes(rows.begin() + 4, rows.end())},
                               iend}),
                      afterIhdr + 12 + 4),
         "graphic: Invalid PNG Image"},
        {"image data with a length past the end",
         hugeLengthOf(PngFile({ihdr, idat, iend}), afterIhdr), "read: Stream read error"},
        {"row cut off before another chunk",
         PngFile({ihdr,
                  {"IDAT", TImageBytes(rows.begin(), rows.begin() + 4)},
                  {"tEXt", {1}},
                  {"IDAT", TImageBytes(rows.begin() + 4, rows.end())},
                  iend}),
         "graphic: Invalid PNG Image"},
        {"damaged stream, then the end", PngFile({ihdr, {"IDAT", damaged}, iend}),
         "graphic: Invalid PNG Image"},
        {"damaged stream at the end of the file", PngFile({ihdr, {"IDAT", damaged}}),
         "read: Stream read error"},
        {"grayscale", PngFile({Ihdr(2, 2, 8, 0), idat, iend}), "graphic: Unsupported PNG Image"},
        {"gray with alpha", PngFile({Ihdr(2, 2, 8, 4), idat, iend}),
         "graphic: Unsupported PNG Image"},
        {"rgba", PngFile({Ihdr(2, 2, 8, 6), idat, iend}), "graphic: Unsupported PNG Image"},
        {"16-bit rgb", PngFile({Ihdr(2, 2, 16, 2), idat, iend}), "graphic: Unsupported PNG Image"},
        {"4-bit palette", PngFile({Ihdr(2, 2, 4, 3), idat, iend}),
         "graphic: Unsupported PNG Image"},
        {"interlaced", PngFile({Ihdr(2, 2, 8, 3, 1), idat, iend}),
         "graphic: Unsupported PNG Image"},
        {"short header reads colour type 0", PngFile({shortIhdr, idat, iend}),
         "graphic: Unsupported PNG Image"},
        {"wider than 16384", PngFile({Ihdr(16385, 1, 8, 3), iend}),
         "graphic: Unsupported PNG Image"},
        {"width beyond 32 bits signed", PngFile({Ihdr(0x80000001u, 1, 8, 3), iend}),
         "graphic: Unsupported PNG Image"},
        {"more than 64 MiB of pixels", PngFile({Ihdr(8192, 4097, 8, 2), iend}),
         "graphic: Unsupported PNG Image"},
        {"chunk length past the end", hugeLength, "read: Stream read error"},
        {"file cut inside the data", cut, "read: Stream read error"},
        {"no end chunk", PngFile({ihdr, idat}), "read: Stream read error"},
        {"signature only", PngFile({}), "read: Stream read error"},
        {"five bytes", TImageBytes{0x89, 'P', 'N', 'G', 13}, "read: Stream read error"},
    };
    for (const TCase& c : cases) EXPECT_EQ(DecodeError(c.File), c.Error) << c.Name;
}

// ---- Writer -------------------------------------------------------------------

TEST(PngWriter, RoundTripsAndSplitsImageDataAt64KiB) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        // Patterned bytes barely compress: well over 64 KiB of image data.
        TBitmap src = PatternBitmap(320, 240, bits, 7);
        TMemoryStream out;
        WritePng(src, out);
        TBitmap bm = Decode(out.Bytes());
        EXPECT_EQ(bm.BitsPerPixel, bits);
        EXPECT_EQ(bm.Pixels, src.Pixels);
        if (bits == 8) {
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(bm.Palette[i].Red, src.Palette[i].Red);
                EXPECT_EQ(bm.Palette[i].Green, src.Palette[i].Green);
                EXPECT_EQ(bm.Palette[i].Blue, src.Palette[i].Blue);
            }
        }

        // Walk the chunks: every CRC right, every IDAT but the last exactly 64 KiB.
        const TImageBytes& f = out.Bytes();
        std::vector<uint32_t> idatSizes;
        for (size_t p = 8; p + 12 <= f.size();) {
            uint32_t len = ReadBe32(&f[p]);
            uLong crc = crc32(0, &f[p + 4], 4 + len);
            EXPECT_EQ(ReadBe32(&f[p + 8 + len]), static_cast<uint32_t>(crc));
            if (std::memcmp(&f[p + 4], "IDAT", 4) == 0) idatSizes.push_back(len);
            p += 12 + len;
        }
        ASSERT_GE(idatSizes.size(), 2u);
        for (size_t i = 0; i + 1 < idatSizes.size(); ++i) EXPECT_EQ(idatSizes[i], 65536u);
        EXPECT_LE(idatSizes.back(), 65536u);
    }
}

TEST(PngWriter, RefusesOtherDepths) {
    TBitmap bm;
    bm.BitsPerPixel = 4;
    TMemoryStream out;
    EXPECT_THROW(WritePng(bm, out), EInvalidGraphic);
}

}  // namespace
