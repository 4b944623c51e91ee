/*
 * Runs the picture loader on files built in memory and checks the pixels, palette entries or error
 * text that come back. Most files come from the project's own writers, so those tests are round
 * trips; the libpng test has no writer in common with the loader and skips itself where that
 * library is absent. Broken files are spelled out byte by byte and go through LoadError, which
 * turns the raised error into text to compare.
 */
#include "engine/GlimraImage.h"

#include <gtest/gtest.h>

#include "engine/GlimraPng.h"
#include "engine/GlimraXyz.h"
#include "engine/ImageBytes.h"
#include "engine/LibPng.h"
#include "support/ImageDecode.h"

namespace {

// Loads into a bitmap that is thrown away, since just the error matters. The result has the form
// "kind: message", as in "read: Stream read error", so one string comparison covers both the kind
// of the error and its wording.
std::string LoadError(const TImageBytes& file) {
    return RaisedError([&] {
        TBitmap bm;
        ReadImageBytes(bm, file.data(), file.size());
    });
}

// The writer is a callable taking the bitmap and the stream. Callers wrap the real functions in
// lambdas, which lets them pass options such as Rle8 or leave defaults out.
template <class Writer>
TImageBytes Written(const TBitmap& bm, Writer write) {
    TMemoryStream s;
    write(bm, s);
    return s.Bytes();
}

TEST(ImageLoader, ChoosesTheReaderByTheFirstFourBytes) {
    TBitmap src = PatternBitmap(6, 4, 8, 3);
    const TImageBytes png = Written(src, [](const TBitmap& b, TStream& s) { WritePng(b, s); });
    const TImageBytes xyz = Written(src, [](const TBitmap& b, TStream& s) { WriteXyz(b, s); });
    // Asking for run-length packing puts the bitmap reader's decompression under the same
    // comparison as the two zlib formats.
    const TImageBytes bmp =
        Written(src, [](const TBitmap& b, TStream& s) { WriteBitmap(b, s, {.Rle8 = true}); });
    for (const TImageBytes* file : {&png, &xyz, &bmp}) {
        // Each file behind a prefix: reading starts where the stream stands.
        TImageBytes shifted = {1, 2, 3};
        shifted.insert(shifted.end(), file->begin(), file->end());
        TBytesStream s(shifted.data(), shifted.size());
        // The three prefix bytes are skipped by hand. A reader that went back to position 0, or
        // counted offsets from there, would take 1, 2, 3 for the start of the file and fail.
        s.SetPosition(3);
        TBitmap bm;
        ReadImage(bm, s);
        EXPECT_EQ(bm.Pixels, src.Pixels);
        EXPECT_EQ(bm.Palette[77].Green, src.Palette[77].Green);
    }
    // With 24 bits there is no palette to compare, so the depth is checked instead: it has to come
    // from the file, as the target bitmap is a fresh one.
    TBitmap rgb = PatternBitmap(2, 2, 24);
    TImageBytes rgbPng = Written(rgb, [](const TBitmap& b, TStream& s) { WritePng(b, s); });
    TBitmap bm;
    ReadImageBytes(bm, rgbPng.data(), rgbPng.size());
    EXPECT_EQ(bm.BitsPerPixel, 24);
    EXPECT_EQ(bm.Pixels, rgb.Pixels);
}

// A width of 0 with a height of 3 must survive writing and loading in the three formats. A caller
// that cannot use an empty picture therefore has to test Empty() itself.
TEST(ImageLoader, EmptyPicturesAreNotAnErrorHere) {
    TBitmap empty;
    empty.Width = 0;
    empty.Height = 3;
    for (const TImageBytes& file :
         {Written(empty, [](const TBitmap&b, TStream&s) { WritePng(b, s); }),
          Written(empty, [](const TBitmap&b, TStream&s) { WriteXyz(b, s); }),
          Written(empty, [](const TBitmap&b, TStream&s) { WriteBitmap(b, s); })}) {
        TBitmap bm;
        ReadImageBytes(bm, file.data(), file.size());
        EXPECT_TRUE(bm.Empty());
    }
}

TEST(ImageLoader, ErrorsOfEachReader) {
    struct TCase {
        const char* Name;
        TImageBytes File;
        const char* Error;
    };
    // Each row gets just far enough to reach the check it names. Five bytes choose the PNG reader
    // and then run out inside its eight-byte signature, while nine bytes let the whole signature
    // be read and found wrong. The oversized XYZ has no data after its header, so its size must be
    // refused before unpacking starts.
    const std::vector<TCase> cases = {
        {"png signature cut", {0x89, 'P', 'N', 'G', 0x0D}, "read: Stream read error"},
        {"png wrong after the magic",
         {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0},
         "graphic: Invalid PNG Image"},
        {"png interlaced", PngFile({Ihdr(1, 1, 8, 3, 1)}), "graphic: Unsupported PNG Image"},
        {"xyz damaged", {'X', 'Y', 'Z', '1', 1, 0, 1, 0, 0x78, 0x9C, 0xFF}, "general: Zlib Error"},
        {"xyz too big", {'X', 'Y', 'Z', '1', 0xFF, 0xFF, 1, 0}, "graphic: Invalid XYZ Image"},
        {"anything else is a bitmap",
         {'G', 'I', 'F', '8', '9', 'a'},
         "graphic: Bitmap image is not valid"},
        {"fewer than four bytes", {'X', 'Y', 'Z'}, "read: Stream read error"},
        {"nothing", {}, "read: Stream read error"},
    };
    for (const TCase& c : cases) EXPECT_EQ(LoadError(c.File), c.Error) << c.Name;
}

// Files from an independent encoder, with each of its filter choices, several
// compression levels and its own IDAT chunk sizes: every pixel and palette
// entry must match.
TEST(ImageLoader, DecodesWhatAnIndependentEncoderWrites) {
    // A null result means the library could not be had, which skips the test and does not fail it.
    const TLibPng* lib = TLibPng::Get();
    if (!lib) GTEST_SKIP() << "libpng16 is not installed";
    struct TFilter {
        const char* Name;
        int Mask;
    };
    const TFilter filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                               {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                               {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};
    for (int bits : {8, 24}) {
        // A smooth picture with noise: the adaptive choice varies from row to
        // row, and the data spans several of the encoder's 8 KiB chunks.
        TBitmap src = PatternBitmap(181, 97, bits, 11);
        // Four bytes in five are replaced by a ramp and the rest keep the pattern as noise. The
        // cast wraps the ramp at 256: x = 542, y = 96 gives 180 + 192 = 372, stored as 116.
        for (int32_t y = 0; y < src.Height; ++y)
            for (int64_t x = 0; x < src.RowBytes(); ++x)
                if ((x + y) % 5 != 0) src.ScanLine(y)[x] = static_cast<uint8_t>(x / 3 + y * 2);
        for (const TFilter& f : filters) {
            for (int level : {1, 9}) {
                for (int colors : {256, 16}) {
                    // A reduced palette means nothing at 24 bits, so that depth runs once per
                    // filter and level: 24 files at 8 bits and 12 at 24 bits.
                    if (bits == 24 && colors != 256) continue;
                    SCOPED_TRACE(testing::Message() << bits << " bits, " << f.Name << ", level "
                                                    << level << ", " << colors << " colours");
                    // Work on a copy, because the next round needs the full range of indexes in
                    // src again. With 16 colours index 200 becomes 8, which keeps each pixel
                    // inside the shortened palette.
                    TBitmap pic = src;
                    if (colors < 256)
                        for (uint8_t& p : pic.Pixels) p %= colors;
                    std::vector<uint8_t> file;
                    ASSERT_TRUE(lib->Write(pic, f.Mask, level, colors, file));
                    TBitmap bm;
                    ReadImageBytes(bm, file.data(), file.size());
                    ASSERT_EQ(bm.Width, src.Width);
                    ASSERT_EQ(bm.Height, src.Height);
                    ASSERT_EQ(bm.BitsPerPixel, bits);
                    EXPECT_EQ(bm.Pixels, pic.Pixels);
                    if (bits == 8) {
                        for (int i = 0; i < 256; ++i) {
                            // A file with 16 colours leaves entries 16 to 255 unset, and the
                            // loader must hand those back with their default value.
                            const TBitmapPaletteEntry want =
                                i < colors ? src.Palette[i] : TBitmapPaletteEntry{};
                            EXPECT_EQ(bm.Palette[i].Red, want.Red) << i;
                            EXPECT_EQ(bm.Palette[i].Green, want.Green) << i;
                            EXPECT_EQ(bm.Palette[i].Blue, want.Blue) << i;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
