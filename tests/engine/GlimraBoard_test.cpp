/*
 * Draws small sheets onto boards and compares the result with images worked out in plain
 * arithmetic, or with those of a simpler drawing call. The coordinate sheet gives pixels that name
 * their origin, the reference functions redo each mapping from its definition, and ExpectBoard
 * reports where the two differ. Palette values written straight into a sheet last only while board
 * and sheet have equal brightness, so the geometry tests leave both at 100. The kernel tests go
 * below the board and put random rows and blocks directly. They switch the selected kernel, which
 * is shared state, and set the earlier one again at their end.
 */
#include "engine/GlimraBoard.h"
#include "engine/GlimraPixelRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "support/BoardPixels.h"

namespace {

// ---- Fixtures ----------------------------------------------------------------------
// A coordinate sheet: pixel (x, y) holds index y * w + x + 1 and the display
// palette maps index i to 0x8000 + i, so every board pixel a sheet pixel
// lands on tells where it came from, and an untouched board pixel stays 0.
constexpr uint16_t kMark = 0x8000;

// The index is cut to a byte, so w * h must stay at or below 255 for each pixel to have its own
// non-zero index. The largest sheets used here, 15 by 16 and 8 by 30, reach 240. Index 0 is kept
// out because transparent and blended drawing skip it.
void MakeCoordinateSheet(TGlimraSheet& s, int w, int h) {
    s.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.ScanLine(y)[x] = static_cast<uint8_t>(y * w + x + 1);
    // Written directly, without UpdatePalette. A draw from a board of another brightness would
    // recompute these entries and lose the coordinates.
    for (int i = 0; i < 256; ++i) s.DisplayPalette[i] = static_cast<uint16_t>(kMark + i);
}

// The sum is not cut to a byte as it is in the sheet, so the two agree only for indices up to 255.
// For a sheet 12 wide, source pixel (3, 2) gives 0x8000 + 2 * 12 + 3 + 1 = 0x801C.
uint16_t FromSource(int sx, int sy, int w) {
    return static_cast<uint16_t>(kMark + sy * w + sx + 1);
}

// The size assertion ends only this helper, not the calling test, but it keeps the loop from
// indexing past the shorter vector. At most eight pixels are reported, so a shifted image doesn't
// flood the log.
void ExpectBoard(const TGlimraBoard& b, const std::vector<uint16_t>& expected) {
    const std::vector<uint16_t> got = Pixels(b);
    ASSERT_EQ(got.size(), expected.size());
    int bad = 0;
    for (size_t i = 0; i < got.size() && bad < 8; ++i)
        if (got[i] != expected[i]) {
            // The coordinates go into the message before std::hex, which would otherwise turn them
            // hexadecimal as well.
            ADD_FAILURE() << "pixel (" << i % b.Width() << ", " << i / b.Width() << "): got 0x"
                          << std::hex << got[i] << ", expected 0x" << expected[i];
            ++bad;
        }
}

// ---- Size and fill -----------------------------------------------------------------

TEST(BoardSize, RowStrideBitsAndClear) {
    TGlimraBoard b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Brightness, 100);
    EXPECT_EQ(b.RowStride, 0);

    // A row takes two bytes a pixel, rounded up to a multiple of four: 13 pixels are 26 bytes and
    // give 28. With fewer than two rows there is no distance between rows, and the stride is 0, as
    // for 7 x 1.
    struct {
        int W, H, Stride;
    } sizes[] = {{12, 12, 24}, {13, 3, 28}, {320, 240, 640}, {7, 1, 0}, {0, 0, 0}};
    // One board goes through all the sizes, so growing, shrinking and emptying an already used
    // board are covered too.
    for (auto s : sizes) {
        b.SetSize(s.W, s.H);
        EXPECT_EQ(b.Width(), s.W);
        EXPECT_EQ(b.Height(), s.H);
        EXPECT_EQ(b.RowStride, s.Stride) << s.W << "x" << s.H;
        // ScanLine(1) exists only from two rows up. The byte distance from the first row also
        // shows that rows run downward in memory, with a positive stride.
        if (s.H >= 2) {
            EXPECT_EQ(
                reinterpret_cast<uint8_t*>(b.ScanLine(1)) - reinterpret_cast<uint8_t*>(b.Bits()),
                s.Stride);
        }
    }

    b.SetSize(4, 4);
    // The last pixel of the last row is marked, so a clear that stops short of the end would show.
    b.ScanLine(3)[3] = 0x1234;
    uint16_t* before = b.Bits();
    b.SetSize(4, 4);
    EXPECT_EQ(b.Bits(), before) << "the same size only clears";
    EXPECT_EQ(b.ScanLine(3)[3], 0);
}

// Up to 100 a channel is scaled by brightness / 100, so 200 at 50 becomes 100. Above 100 it moves
// towards 255 by the excess percentage, and at 200 it is white. The result is then cut to 5, 6 and
// 5 bits, so the expected values shift by 3, 2 and 3.
TEST(BoardFill, FillRectAdjustsTheColourByBrightness) {
    struct {
        int Brightness;
        uint16_t Expected;
    } cases[] = {
        {100, C565(200 >> 3, 100 >> 2, 50 >> 3)},
        {50, C565(100 >> 3, 50 >> 2, 25 >> 3)},
        // 200 + 50 * 55 div 100 = 227, 100 + 50 * 155 div 100 = 177, 50 + 50 * 205 div 100 = 152
        {150, C565(227 >> 3, 177 >> 2, 152 >> 3)},
        {200, 0xFFFF},
        {260, 0xFFFF},  // acts as 200, never spilling between channels
        {0, 0},
        {-30, 0},
    };
    for (auto c : cases) {
        TGlimraBoard b;
        b.SetSize(4, 3);
        b.Brightness = c.Brightness;
        // Right and bottom are exclusive, and the rectangle reaches over the left and bottom
        // edges. On the 4 x 3 board, columns 0 to 2 of rows 1 and 2 remain. The colour's bytes are
        // 200 for red, 0x64 = 100 for green and 0x32 = 50 for blue.
        b.FillRect(Rect(-2, 1, 3, 9), 0x326400 | 200);  // (200, 100, 50), red in the low byte
        std::vector<uint16_t> expected(12, 0);
        for (int y = 1; y < 3; ++y)
            for (int x = 0; x < 3; ++x) expected[y * 4 + x] = c.Expected;
        // ExpectBoard reports its own source line, so the trace is what tells which case failed.
        SCOPED_TRACE(c.Brightness);
        ExpectBoard(b, expected);
    }
}

TEST(BoardCopy, CopyFromIsClippedAndCopiesUnchanged) {
    TGlimraBoard src, dst;
    src.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.ScanLine(y)[x] = static_cast<uint16_t>(0x100 * y + x + 1);
    // Both boards get a brightness that would darken the pixels if the copy applied it, and the
    // expected values show that neither is used.
    src.Brightness = 0;
    dst.Brightness = 30;
    dst.SetSize(5, 3);
    // The source is 3 columns by 4 rows. Its first row falls on board row -1, and its last column
    // would land on column 5 of a board 5 wide, so both are cut.
    dst.CopyFrom(3, -1, src, Rect(1, 0, 4, 4));
    std::vector<uint16_t> expected(15, 0);
    // source (1..2, 1..3) lands on (3..4, 0..2)
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 5; ++x)
            expected[y * 5 + x] = static_cast<uint16_t>(0x100 * (y + 1) + (x - 2) + 1);
    ExpectBoard(dst, expected);

    // Overlapping copy within one board reads every source row before it changes.
    TGlimraBoard self;
    self.SetSize(2, 4);
    for (int y = 0; y < 4; ++y)
        self.ScanLine(y)[0] = self.ScanLine(y)[1] = static_cast<uint16_t>(y + 1);
    // Rows 1, 2, 3, 4 move down by one and must give 1, 1, 2, 3. Copying from the top down in
    // place would overwrite row 1 before it is read and smear the first row over all four.
    self.CopyFrom(0, 1, self, Rect(0, 0, 2, 3));
    ExpectBoard(self, {1, 1, 1, 1, 2, 2, 3, 3});
}

// ---- Pixel modes ---------------------------------------------------------------------

// Blending written out field by field: (s * w + d * (257 - w)) shr 8.
uint16_t Mix(uint16_t s, uint16_t d, int opacity) {
    // The weights add up to 257, not 256, so that equal colours survive the shift: 63 * 257 =
    // 16191, and shifted right by 8 that is 63 again. The same sum bounds the result, so no field
    // can carry into its neighbour.
    const int w = opacity + 1;
    auto f = [&](int shift, int mask) {
        return ((((s >> shift) & mask) * w + ((d >> shift) & mask) * (257 - w)) >> 8) << shift;
    };
    return static_cast<uint16_t>(f(11, 31) | f(5, 63) | f(0, 31));
}

TEST(BoardModes, OpaqueTransparentAndBlended) {
    const uint16_t under = C565(4, 40, 28);
    const uint16_t s1 = C565(31, 10, 0), s0 = C565(9, 9, 9);
    // AtZero is the pixel drawn from index 0 and AtOne the one from index 1. The blended cases
    // expect index 0 to leave the board alone even when Transparent is false, while opaque drawing
    // paints it.
    struct TCase {
        const char* Name;
        int Opacity;
        bool Transparent;
        uint16_t AtZero, AtOne;
    } cases[] = {
        {"opaque paints index 0 too", 255, false, s0, s1},
        {"transparent skips index 0", 255, true, under, s1},
        {"above 255 acts as 255", 1000, false, s0, s1},
        // weights 255 and 2: red (31*255 + 4*2) shr 8 = 30, green (2550 + 80) shr 8 = 10,
        // blue (0 + 56) shr 8 = 0
        {"254 blends 255:2", 254, false, under, C565(30, 10, 0)},
        // weights 129 and 128: red (3999 + 512) shr 8 = 17, green (1290 + 5120) shr 8 = 25,
        // blue (0 + 3584) shr 8 = 14
        {"128 blends about half", 128, true, under, C565(17, 25, 14)},
        {"0 leaves the board", 0, false, under, under},
        {"negative draws nothing", -20, false, under, under},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGlimraSheet s;
        s.SetSize(2, 1);
        // Only column 1 is written. Column 0 has to be at index 0 after SetSize for the AtZero
        // expectations to hold.
        s.ScanLine(0)[1] = 1;
        s.DisplayPalette[0] = s0;
        s.DisplayPalette[1] = s1;
        s.Opacity = c.Opacity;
        s.Transparent = c.Transparent;
        TGlimraBoard b;
        b.SetSize(2, 1);
        b.FillRect(Rect(0, 0, 2, 1), 0);
        b.ScanLine(0)[0] = b.ScanLine(0)[1] = under;
        b.Draw(0, 0, s, s.BoundsRect());
        EXPECT_EQ(b.ScanLine(0)[0], c.AtZero);
        EXPECT_EQ(b.ScanLine(0)[1], c.AtOne);
        // The hand-worked numbers are checked against Mix here, because the tests that follow use
        // Mix as their reference.
        if (c.Opacity > 0 && c.Opacity < 255) {
            EXPECT_EQ(c.AtOne, Mix(s1, under, c.Opacity));
        }
    }
}

TEST(BoardModes, BlendingNeverOverflowsAField) {
    // Every opacity over the extremes of each field.
    const uint16_t colours[] = {0x0000,         0xFFFF,         C565(31, 0, 0),
                                C565(0, 63, 0), C565(0, 0, 31), C565(16, 32, 16)};
    // Opacity 0 draws nothing and 255 is opaque, so 1 to 254 is the whole range that blends, with
    // source weights 2 to 255.
    for (int opacity = 1; opacity <= 254; ++opacity)
        for (uint16_t s : colours)
            for (uint16_t d : colours) {
                TGlimraSheet sheet;
                sheet.SetSize(1, 1);
                // Any index other than 0 would do. Index 0 is skipped by blending, and the board
                // pixel would stay as it was.
                sheet.ScanLine(0)[0] = 7;
                sheet.DisplayPalette[7] = s;
                sheet.Opacity = opacity;
                TGlimraBoard b;
                b.SetSize(1, 1);
                b.ScanLine(0)[0] = d;
                b.Draw(0, 0, sheet, sheet.BoundsRect());
                ASSERT_EQ(b.ScanLine(0)[0], Mix(s, d, opacity)) << opacity << " " << s << " " << d;
            }
}

// Half brightness turns (200, 100, 50) into (100, 50, 25), which cut to 5, 6 and 5 bits is (12,
// 12, 3). The drawing changes the sheet itself, so the new brightness stays with the sheet after
// the call.
TEST(BoardModes, BrightnessIsHandedToTheSheet) {
    TGlimraSheet s;
    s.SetSize(1, 1);
    s.ScanLine(0)[0] = 3;
    s.SetPaletteEntry(3, 200, 100, 50);
    s.UpdatePalette();
    TGlimraBoard b;
    b.SetSize(1, 1);
    b.Brightness = 50;
    b.Draw(0, 0, s, s.BoundsRect());
    EXPECT_EQ(s.Brightness, 50);
    EXPECT_EQ(b.ScanLine(0)[0], C565(12, 12, 3));

    // Equal brightness: the palette is not recomputed (a direct write survives).
    s.DisplayPalette[3] = 0x1111;
    b.Draw(0, 0, s, s.BoundsRect());
    EXPECT_EQ(b.ScanLine(0)[0], 0x1111);
}

// A drawing that paints nothing may still change the sheet. A wave with period 0 or a rotation
// wholly off the board hands the brightness over, while a stretch off the board or a rotation with
// zoom 0 doesn't. Moving a check past the handover, or before it, breaks a case here.
TEST(BoardModes, BrightnessIsHandedOverOnlyByDrawsThatGetPastTheirChecks) {
    // Where each drawing hands the board's brightness to the sheet: after
    // the clipping that can leave nothing, before the checks that follow it.
    struct {
        const char* Name;
        std::function<void(TGlimraBoard&, TGlimraSheet&)> Draw;
        bool HandedOver;
    } cases[] = {
        {"1:1 inside", [](auto& b, auto& s) { b.Draw(1, 1, s, s.BoundsRect()); }, true},
        {"1:1 off the board", [](auto& b, auto& s) { b.Draw(40, 1, s, s.BoundsRect()); }, false},
        {"stretch", [](auto& b, auto& s) { b.StretchDraw(Rect(0, 0, 8, 8), s, s.BoundsRect()); },
         true},
        {"stretch into nothing",
         [](auto& b, auto& s) { b.StretchDraw(Rect(0, 0, 0, 8), s, s.BoundsRect()); }, false},
        {"stretch off the board",
         [](auto& b, auto& s) { b.StretchDraw(Rect(-20, 0, -10, 8), s, s.BoundsRect()); }, false},
        {"rotated, zoom 0",
         [](auto& b, auto& s) { b.DrawRotated(4, 4, s, s.BoundsRect(), 2, 2, 10, 0.0); }, false},
        {"rotated off the board",
         [](auto& b, auto& s) { b.DrawRotated(-50, 4, s, s.BoundsRect(), 2, 2, 10, 1.0); }, true},
        {"waved, period 0",
         [](auto& b, auto& s) { b.DrawWaved(4, 4, s, s.BoundsRect(), 2, 2, 3, 0, 0, 1.0); }, true},
        {"waved, no source columns",
         [](auto& b, auto& s) { b.DrawWaved(4, 4, s, Rect(1, 0, 1, 4), 2, 2, 3, 32, 0, 1.0); },
         true},
        {"waved, no rows",
         [](auto& b, auto& s) { b.DrawWaved(4, 4, s, Rect(0, 0, 4, 0), 2, 2, 3, 32, 0, 1.0); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh sheet, still at brightness 100, so a handover from an earlier
        // case can't be mistaken for its own.
        TGlimraSheet s;
        s.SetSize(4, 4);
        s.SetPaletteEntry(0, 200, 100, 50);
        s.UpdatePalette();
        TGlimraBoard b;
        b.SetSize(16, 16);
        b.Brightness = 50;
        c.Draw(b, s);
        EXPECT_EQ(s.Brightness, c.HandedOver ? 50 : 100);
        // The display palette has to follow the brightness. Untouched, (200, 100, 50) is (25, 25,
        // 6) in 5, 6 and 5 bits, and at 50 it is (12, 12, 3).
        EXPECT_EQ(s.DisplayPalette[0], c.HandedOver ? C565(12, 12, 3) : C565(25, 25, 6));
    }
}

// ---- Draw and stretch ----------------------------------------------------------------

// What a 1:1 draw of the whole coordinate sheet at (x, y) leaves on a board.
std::vector<uint16_t> Drawn1to1(int bw, int bh, int sw, int sh, int x, int y, const TRect& src) {
    std::vector<uint16_t> e(static_cast<size_t>(bw) * bh, 0);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // Goes from the board pixel back to the source. Only the difference between src and
            // the position matters, so moving both by the same amount gives the same image.
            const int sx = src.Left + bx - x, sy = src.Top + by - y;
            // A source pixel counts only if it lies inside both the rectangle and the sheet.
            // Pixels outside either leave the board at 0.
            if (sx >= std::max(src.Left, 0) && sx < std::min(src.Right, sw) &&
                sy >= std::max(src.Top, 0) && sy < std::min(src.Bottom, sh))
                e[by * bw + bx] = FromSource(sx, sy, sw);
        }
    return e;
}

TEST(BoardDraw, OneToOneIsClipped) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 15, 16);
    struct {
        int X, Y;
        TRect Src;
    } cases[] = {
        {-5, -5, Rect(0, 0, 15, 16)},  // lower-right part at (0, 0)
        {10, 12, Rect(0, 0, 15, 16)}, {2, 3, Rect(3, 4, 9, 7)},
        {1, 1, Rect(-3, -2, 20, 30)},  // source rectangle beyond the sheet
        {30, 0, Rect(0, 0, 15, 16)},   // nothing on the board
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
        TGlimraBoard b;
        b.SetSize(20, 18);
        b.Draw(c.X, c.Y, s, c.Src);
        // A source rectangle reaching left of the sheet moves its visible part along.
        int x = c.X, y = c.Y;
        TRect src = c.Src;
        // The position has to move before the edge is set to 0, since it needs the old value. For
        // (1, 1) with a source from (-3, -2), x becomes 4 and y becomes 3, which is where sheet
        // pixel (0, 0) lands.
        if (src.Left < 0) x -= src.Left, src.Left = 0;
        if (src.Top < 0) y -= src.Top, src.Top = 0;
        ExpectBoard(b, Drawn1to1(20, 18, 15, 16, x, y, src));
    }
}

// A block held apart from the sheet draws as the same pixels drawn from the
// sheet: clipped on every edge and in every mode, with the sheet's colours.
TEST(BoardDraw, PixelsHeldApartDrawAsTheSameSheetPixels) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 15, 16);
    // Puts index 0 on a diagonal, at (3, 3), (6, 6), (9, 9) and (12, 12) inside the source
    // rectangle. The coordinate sheet has no index 0 of its own, so without this the transparent
    // cases would look just like the opaque ones.
    for (int y = 0; y < 16; y += 3) s.ScanLine(y)[y % 15] = 0;
    const TRect src = Rect(2, 1, 13, 15);
    // The rows are packed without gaps, 11 indices each for 14 rows, so the block's width is also
    // the distance between its rows.
    std::vector<uint8_t> block;
    for (int y = src.Top; y < src.Bottom; ++y)
        for (int x = src.Left; x < src.Right; ++x) block.push_back(s.ScanLine(y)[x]);
    // The 11 x 14 block lies fully inside at (3, 2) and is cut at the left and top, then at the
    // right and bottom. It lies just outside at x = -11 and x = 20, and shows a single row at y =
    // 17.
    const struct {
        int X, Y;
    } places[] = {{3, 2}, {-4, -6}, {13, 9}, {-11, 0}, {0, 17}, {20, 0}, {-30, -30}};
    for (bool transparent : {false, true})
        for (int opacity : {255, 100}) {
            s.Transparent = transparent;
            s.Opacity = opacity;
            for (auto p : places) {
                SCOPED_TRACE(::testing::Message() << p.X << "," << p.Y << " transparent "
                                                  << transparent << " opacity " << opacity);
                TGlimraBoard fromSheet, apart;
                fromSheet.SetSize(20, 18);
                apart.SetSize(20, 18);
                // A background other than 0 makes skipped and blended pixels differ from painted
                // ones, so the modes can be told apart.
                fromSheet.FillRect(Rect(0, 0, 20, 18), 0x406080);
                apart.FillRect(Rect(0, 0, 20, 18), 0x406080);
                fromSheet.Draw(p.X, p.Y, s, src);
                apart.DrawPixels(p.X, p.Y, s, block.data(), src.Width(), src.Height());
                ExpectBoard(apart, Pixels(fromSheet));
            }
        }
}

// The stretch's pixels straight from the rectangles: destination column c
// takes source column Left + (c - DstLeft) * sw div dw, likewise rows.
// Valid for cases where the clipped lengths lose no pixel (the rectangles'
// clipping against the sheet is covered by ScaledClip's own table).
std::vector<uint16_t> Stretched(int bw, int bh, int sheetW, int sheetH, const TRect& dst,
                                const TRect& src) {
    std::vector<uint16_t> e(static_cast<size_t>(bw) * bh, 0);
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    for (int by = std::max(dst.Top, 0); by < std::min(dst.Bottom, bh); ++by)
        for (int bx = std::max(dst.Left, 0); bx < std::min(dst.Right, bw); ++bx) {
            // Offsets count from the unclipped left edge, so clipping doesn't shift the picture.
            // With the destination at -7, 20 wide, and a source 10 wide, board column 0 takes
            // source column 7 * 10 / 20 = 3. The loop starts at or after dst.Left, so the division
            // works on values that aren't negative and rounds down.
            const int sx = src.Left + (bx - dst.Left) * sw / dw;
            const int sy = src.Top + (by - dst.Top) * sh / dh;
            if (sx >= 0 && sx < sheetW && sy >= 0 && sy < sheetH)
                e[by * bw + bx] = FromSource(sx, sy, sheetW);
        }
    return e;
}

TEST(BoardStretch, ScaleFromTheUnclippedRectangles) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 12, 10);
    struct {
        const char* Name;
        TRect Dst, Src;
    } cases[] = {
        {"double", Rect(1, 2, 9, 10), Rect(2, 3, 6, 7)},
        {"shrink", Rect(0, 0, 5, 4), Rect(0, 0, 12, 10)},
        {"uneven", Rect(3, 1, 10, 8), Rect(4, 2, 7, 5)},
        {"left of and above the board", Rect(-7, -5, 13, 11), Rect(0, 0, 10, 8)},
        {"past the right and bottom", Rect(8, 6, 28, 26), Rect(1, 1, 6, 6)},
        {"mirrored size is nothing", Rect(9, 9, 1, 1), Rect(0, 0, 4, 4)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.Name);
        TGlimraBoard b;
        b.SetSize(16, 14);
        b.StretchDraw(c.Dst, s, c.Src);
        // The mirrored case has width 1 - 9 = -8 and is expected to draw nothing, not a flipped
        // picture.
        if (c.Dst.Width() <= 0)
            ExpectBoard(b, std::vector<uint16_t>(16 * 14, 0));
        else
            ExpectBoard(b, Stretched(16, 14, 12, 10, c.Dst, c.Src));
    }
}

TEST(BoardStretch, DoubleRepeatsEveryPixelTwice) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 3, 2);
    TGlimraBoard b;
    b.SetSize(6, 4);
    b.StretchDraw(Rect(0, 0, 6, 4), s, s.BoundsRect());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.ScanLine(y)[x], FromSource(x / 2, y / 2, 3)) << x << "," << y;
}

TEST(BoardStretch, SameSizeIsADraw) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 8, 8);
    TGlimraBoard a, b;
    a.SetSize(10, 10);
    b.SetSize(10, 10);
    // The destination is 8 x 8 like the source, with two columns off the left edge, so clipping
    // has to agree between the two calls as well.
    a.StretchDraw(Rect(-2, 3, 6, 11), s, Rect(0, 0, 8, 8));
    b.Draw(-2, 3, s, Rect(0, 0, 8, 8));
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(BoardStretch, SourceBeyondTheSheetLosesItsLastColumnToTheClip) {
    // 10 source columns into 25, the sheet only 7 wide: the clip scales the
    // destination to 25 * 7 div 10 = 17 columns, so column 17 (source 6)
    // stays empty.
    TGlimraSheet s;
    MakeCoordinateSheet(s, 7, 1);
    TGlimraBoard b;
    b.SetSize(30, 1);
    b.StretchDraw(Rect(0, 0, 25, 1), s, Rect(0, 0, 10, 1));
    // The scale stays 10 to 25 although the clip shortens the row. Column 16 takes 160 / 25 = 6,
    // the last column the sheet has.
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(b.ScanLine(0)[x], x < 17 ? FromSource(x * 10 / 25, 0, 7) : 0) << x;
}

// ---- Zoom ----------------------------------------------------------------------------

TEST(BoardZoom, ZoomOneCentresAndOtherZoomsStretchIntoRoundedRectangles) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 10, 6);
    // OX and OY name the source point that lands on (X, Y). At zoom 2, with (3, 3) and origin (5,
    // 3), the left edge is 3 - 10 = -7 and the right edge -7 + 20 = 13.
    struct {
        double Zoom;
        int X, Y, OX, OY;
        TRect Expected;  // rounded by hand, ties to even
    } cases[] = {
        {1.0, 12, 9, 5, 3, Rect(7, 6, 17, 12)},
        // 12 -/+ 7.5 = 4.5 and 19.5 -> 4 and 20; 9 -/+ 4.5 -> 4 and 14 (13.5 -> 14)
        {1.5, 12, 9, 5, 3, Rect(4, 4, 20, 14)},
        // 11 -/+ 2.5 -> 8 and 14 (8.5 -> 8, 13.5 -> 14); 8 -/+ 1.5 -> 6 and 10
        {0.5, 11, 8, 5, 3, Rect(8, 6, 14, 10)},
        {2.0, 3, 3, 5, 3, Rect(-7, -3, 13, 9)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.Zoom);
        TGlimraBoard zoomed, stretched;
        zoomed.SetSize(24, 18);
        stretched.SetSize(24, 18);
        zoomed.DrawZoomed(c.X, c.Y, s, s.BoundsRect(), c.OX, c.OY, c.Zoom);
        stretched.StretchDraw(c.Expected, s, s.BoundsRect());
        ExpectBoard(zoomed, Pixels(stretched));
        // The second comparison doesn't go through StretchDraw, so an error shared by the zoom and
        // the stretch would still show.
        ExpectBoard(zoomed, Stretched(24, 18, 10, 6, c.Expected, s.BoundsRect()));
    }
}

// ---- Rotation ------------------------------------------------------------------------

// The rotation worked out from its definition for every board pixel: the
// box of the four truncated corners, a 16.16 start per row in extended
// reals, the steps du and dv added once per column.
std::vector<uint16_t> Rotated(int bw, int bh, int sheetW, int sheetH, int X, int Y, const TRect& r,
                              int OX, int OY, int angle, long double Z) {
    std::vector<uint16_t> e(static_cast<size_t>(bw) * bh, 0);
    const long double pi = 3.141592653589793238462643383279502884L;
    // A full turn has 256 steps, so angle 64 is a quarter turn. Sine and cosine are rounded to
    // double first and only then used in the wider arithmetic. Keeping more digits could move a
    // truncated value by one.
    const long double s = static_cast<double>(std::sin(angle * pi / 128));
    const long double c = static_cast<double>(std::cos(angle * pi / 128));
    const long double W = r.Width(), H = r.Height();
    // The cast cuts towards zero instead of rounding down, so -0.5 becomes 0. Negative corners and
    // source positions depend on that.
    auto T = [](long double v) { return static_cast<int64_t>(v); };
    const int64_t x0 = T(X - (OX * c - OY * s) * Z), y0 = T(Y - (OX * s + OY * c) * Z);
    // Each further corner is built on one that is already truncated: x1 and x2 on x0, then x3 on
    // x2. Working all four out from the exact origin could give a box one pixel larger or smaller.
    const int64_t x1 = T(W * c * Z + x0), y1 = T(W * s * Z + y0);
    const int64_t x2 = T(x0 - H * s * Z), y2 = T(H * c * Z + y0);
    const int64_t x3 = T(W * c * Z + x2), y3 = T(W * s * Z + y2);
    // The box is cut to the board, and its right and bottom limits are exclusive. If it lies
    // wholly outside, the minimum reaches the maximum and the loops don't run.
    const int64_t minX = std::max<int64_t>(0, std::min({x0, x1, x2, x3}));
    const int64_t minY = std::max<int64_t>(0, std::min({y0, y1, y2, y3}));
    const int64_t maxX = std::min<int64_t>(bw, std::max({x0, x1, x2, x3}));
    const int64_t maxY = std::min<int64_t>(bh, std::max({y0, y1, y2, y3}));
    // du and dv are the source steps for one board column in 16.16 form. At angle 0 and zoom 2, du
    // is 65536 / 2 = 32768, half a source pixel.
    const int32_t du = static_cast<int32_t>(T(65536 * c / Z));
    const int32_t dv = static_cast<int32_t>(T(-s * 65536 / Z));
    for (int64_t y = minY; y < maxY; ++y) {
        // The start is worked out afresh for every row, so the error gathered by adding truncated
        // steps along one row isn't carried into the next.
        const int32_t u0 =
            static_cast<int32_t>(T((((minX - X) * c + (y - Y) * s) / Z + r.Left + OX) * 65536));
        const int32_t v0 =
            static_cast<int32_t>(T(((-s * (minX - X) + (y - Y) * c) / Z + r.Top + OY) * 65536));
        for (int64_t x = minX; x < maxX; ++x) {
            const int64_t k = x - minX;
            // The steps are added as unsigned numbers, where running past 32 bits wraps in a
            // defined way. Signed addition would be undefined there.
            const uint32_t u = static_cast<uint32_t>(u0) + static_cast<uint32_t>(k * du);
            const uint32_t v = static_cast<uint32_t>(v0) + static_cast<uint32_t>(k * dv);
            // Taking the upper half as unsigned turns a position left of or above the source into
            // a large number. A u of -1 gives column 65535, which the limits below reject.
            const int col = static_cast<uint16_t>(u >> 16), row = static_cast<uint16_t>(v >> 16);
            // The sheet limits are needed besides the rectangle's, because one case has a source
            // rectangle reaching from -4 to 20 on a sheet of 12 x 9.
            if (col >= r.Left && col < r.Right && row >= r.Top && row < r.Bottom && col < sheetW &&
                row < sheetH)
                e[y * bw + x] = FromSource(col, row, sheetW);
        }
    }
    return e;
}

TEST(BoardRotate, AngleZeroZoomOneIsADrawAtTheOriginOffset) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 9, 7);
    TGlimraBoard a, b;
    a.SetSize(20, 16);
    b.SetSize(20, 16);
    // With no turn and zoom 1, source point (4, 3) lands on (10, 8), so the sheet's corner comes
    // to (6, 5). The whole sheet fits there, and no clipping is involved.
    a.DrawRotated(10, 8, s, s.BoundsRect(), 4, 3, 0, 1.0);
    b.Draw(10 - 4, 8 - 3, s, s.BoundsRect());
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(BoardRotate, QuarterTurnIsClockwise) {
    // With y growing downward, a quarter turn clockwise sends the source's
    // rows to the right (a later row lands further left) and its columns
    // downward. Positions are averaged over every board pixel showing the
    // source pixel, since rounding may show one twice.
    TGlimraSheet s;
    MakeCoordinateSheet(s, 8, 6);
    TGlimraBoard b;
    b.SetSize(24, 24);
    b.DrawRotated(12, 12, s, s.BoundsRect(), 4, 3, 64, 1.0);
    // Gives the average board position of one source pixel. Comparing averages shows the direction
    // of the turn without fixing the exact rounding.
    auto where = [&](int sx, int sy) {
        double x = 0, y = 0;
        int n = 0;
        for (int by = 0; by < 24; ++by)
            for (int bx = 0; bx < 24; ++bx)
                if (b.ScanLine(by)[bx] == FromSource(sx, sy, 8)) x += bx, y += by, ++n;
        // The lambda returns a value, so a fatal assertion can't be used in it. When nothing is
        // found the failure is recorded, and dividing by at least 1 keeps the result finite.
        EXPECT_GT(n, 0) << sx << "," << sy;
        return std::pair{x / std::max(n, 1), y / std::max(n, 1)};
    };
    const auto p = where(3, 2), nextRow = where(3, 3), nextCol = where(4, 2);
    EXPECT_LT(nextRow.first, p.first);
    EXPECT_DOUBLE_EQ(nextRow.second, p.second);
    EXPECT_GT(nextCol.second, p.second);
    EXPECT_DOUBLE_EQ(nextCol.first, p.first);
    // Around (12, 12): the source's centre (4, 3) lands next to it.
    const auto centre = where(4, 3);
    EXPECT_NEAR(centre.first, 12, 1.5);
    EXPECT_NEAR(centre.second, 12, 1.5);
}

TEST(BoardRotate, GeometryFollowsTheInverseMapping) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 12, 9);
    // The cases combine quarter turns with uneven angles, zooms below and above 1, an origin in
    // the corner and a position above the board. Every pixel must match, so a change in the order
    // of truncation can show here.
    struct {
        int X, Y;
        TRect Src;
        int OX, OY, Angle;
        double Zoom;
    } cases[] = {
        {16, 12, Rect(0, 0, 12, 9), 6, 4, 64, 1.0},    {16, 12, Rect(0, 0, 12, 9), 6, 4, 128, 1.0},
        {16, 12, Rect(0, 0, 12, 9), 6, 4, 192, 1.0},   {16, 12, Rect(0, 0, 12, 9), 6, 4, 21, 1.0},
        {16, 12, Rect(2, 1, 10, 8), 4, 3, 200, 1.7},   {3, 20, Rect(0, 0, 12, 9), 6, 4, 37, 2.5},
        {16, 12, Rect(0, 0, 12, 9), 0, 0, 90, 0.6},    {30, -2, Rect(0, 0, 12, 9), 6, 4, 10, 1.2},
        {16, 12, Rect(-4, -4, 20, 20), 6, 4, 30, 1.0},  // beyond the sheet: only its pixels
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << c.Angle << " zoom " << c.Zoom);
        TGlimraBoard b;
        b.SetSize(32, 24);
        b.DrawRotated(c.X, c.Y, s, c.Src, c.OX, c.OY, static_cast<uint8_t>(c.Angle), c.Zoom);
        ExpectBoard(b, Rotated(32, 24, 12, 9, c.X, c.Y, c.Src, c.OX, c.OY, c.Angle, c.Zoom));
    }
}

TEST(BoardRotate, ZoomZeroOrLessDrawsNothing) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 4, 4);
    // NaN compares false with everything, so a guard written as "zoom <= 0" would let it through.
    // It has to be turned away like 0 and -1.
    for (double z : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        TGlimraBoard b;
        b.SetSize(8, 8);
        b.DrawRotated(4, 4, s, s.BoundsRect(), 2, 2, 10, z);
        EXPECT_EQ(Pixels(b), std::vector<uint16_t>(64, 0)) << z;
    }
}

// ---- Wave ----------------------------------------------------------------------------

// The wave from its definition, for cases without row clipping at the top
// of the sheet: row j shows source row Top + min(sh - 1, j * sh div (DB - DT))
// shifted by trunc(sin(index) * A * Z), index = (j * 256 * sh div dh) div P + phase.
std::vector<uint16_t> Waved(int bw, int bh, int sheetW, int X, int Y, const TRect& r, int OX,
                            int OY, int A, int P, int phase, long double Z,
                            int* rowsDrawn = nullptr) {
    std::vector<uint16_t> e(static_cast<size_t>(bw) * bh, 0);
    const long double pi = 3.141592653589793238462643383279502884L;
    // The origin offsets are cut to whole pixels before the box is built, so at zoom 1.25 an
    // offset of 6 gives 7, not 7.5.
    const int hx = static_cast<int>(OX * Z), hy = static_cast<int>(OY * Z);
    // The box is twice the truncated origin offset wide and high, which fits the picture only when
    // the origin is its centre. It sets the scale, while dw and dh below set how many columns and
    // rows are drawn.
    const int DL = X - hx, DT = Y - hy, DR = hx + X, DB = hy + Y;
    const int sw = r.Width(), sh = r.Height();
    const int dw = static_cast<int>(sw * Z), dh = static_cast<int>(sh * Z);
    int drawn = 0;
    for (int j = 0; j < dh; ++j) {
        const int by = DT + j;
        if (by < 0 || by >= bh) continue;
        // The row counts from the top of the box, not from the first visible row. The limit keeps
        // the result on the last source row when truncation makes the box shorter than dh.
        const int sy = r.Top + std::min(sh - 1, j * sh / (DB - DT));
        // The order of the integer divisions matters, since each one truncates. At zoom 1 and
        // period 32 each row moves the index on by 8. With period 4 and phase 3, row 1 gives 256 /
        // 4 + 3 = 67. The mask wraps the sum into one turn of 256.
        const int index = ((j * 256 * sh / dh) / P + phase) & 0xFF;
        const long double sine = static_cast<double>(std::sin(index * pi / 128));
        // The shift is cut towards zero, so small swings to the left and to the right both end at
        // 0.
        const int shift = static_cast<int>(sine * A * Z);
        ++drawn;
        for (int i = 0; i < dw; ++i) {
            const int bx = DL + shift + i;
            if (bx < 0 || bx >= bw) continue;
            // In the zoomed wave case the box is 2 * 7 = 14 wide but dw is 12 * 1.25 = 15. Column
            // 14 would take source column 14 * 12 / 14 = 12, one past the end, and the limit holds
            // it at 11.
            const int sx = r.Left + std::min(sw - 1, i * sw / (DR - DL));
            e[by * bw + bx] = FromSource(sx, sy, sheetW);
        }
    }
    if (rowsDrawn) *rowsDrawn = drawn;
    return e;
}

TEST(BoardWave, GeometryFollowsTheDefinition) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 12, 16);
    // The case past the sides swings by 20 * 2 = 40 columns around a box starting at -10. Row 4
    // has index 64 and starts at column 30, with two columns left on the board. Row 12 has index
    // 192 and lies wholly to the left.
    struct {
        const char* Name;
        int X, Y;
        TRect Src;
        int OX, OY, A, P, Phase;
        double Zoom;
    } cases[] = {
        {"flat", 16, 12, Rect(0, 0, 12, 16), 6, 8, 0, 32, 0, 1.0},
        {"flat zoomed", 16, 12, Rect(0, 0, 12, 16), 6, 8, 0, 32, 0, 1.5},
        {"picture wave", 16, 12, Rect(0, 0, 12, 16), 6, 8, 8, 32, 40, 1.0},
        {"short period", 16, 12, Rect(0, 0, 12, 16), 6, 8, 5, 4, 3, 1.0},
        {"zoomed wave", 15, 12, Rect(0, 0, 12, 16), 6, 8, 6, 16, 200, 1.25},
        {"shrunk", 10, 10, Rect(2, 3, 10, 15), 4, 6, 12, 32, 100, 0.5},
        {"past the sides", 2, 12, Rect(0, 0, 12, 8), 6, 4, 20, 8, 0, 2.0},
        {"past the bottom", 16, 20, Rect(0, 0, 12, 16), 6, 8, 3, 32, 0, 1.0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.Name);
        TGlimraBoard b;
        b.SetSize(32, 24);
        b.DrawWaved(c.X, c.Y, s, c.Src, c.OX, c.OY, c.A, c.P, static_cast<uint8_t>(c.Phase),
                    c.Zoom);
        ExpectBoard(b, Waved(32, 24, 12, c.X, c.Y, c.Src, c.OX, c.OY, c.A, c.P, c.Phase, c.Zoom));
    }
}

TEST(BoardWave, AmplitudeZeroIsTheZoomedSheet) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 10, 8);
    TGlimraBoard a, b;
    a.SetSize(20, 16);
    b.SetSize(20, 16);
    // The phase of 77 is there to show that it has no effect when the amplitude is 0.
    a.DrawWaved(10, 8, s, s.BoundsRect(), 5, 4, 0, 32, 77, 1.0);
    b.Draw(5, 4, s, s.BoundsRect());
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(BoardWave, PhaseEightScrollsOneSourceRowWithPeriod32) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 8, 30);
    // Find each row's shift from where source column 0 of that row landed.
    auto shifts = [&](int phase) {
        TGlimraBoard b;
        b.SetSize(40, 30);
        // The box starts at column 20 - 4 = 16 and row 15 - 15 = 0, so board row y shows source
        // row y, and x - 16 below is the shift of that row. A swing of 8 keeps column 0 on the
        // board, which is 40 wide.
        b.DrawWaved(20, 15, s, s.BoundsRect(), 4, 15, 8, 32, static_cast<uint8_t>(phase), 1.0);
        std::vector<int> v;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (b.ScanLine(y)[x] == FromSource(0, y, 8)) v.push_back(x - 16);
        return v;
    };
    const std::vector<int> p0 = shifts(0), p8 = shifts(8);
    // Exactly one find per row is needed before the lists are compared, because their positions
    // stand for row numbers.
    ASSERT_EQ(p0.size(), 30u);
    ASSERT_EQ(p8.size(), 30u);
    // Row j has index j * 8 + phase, so row j - 1 at phase 8 has the same index as row j at phase
    // 0.
    for (int j = 1; j < 30; ++j) EXPECT_EQ(p8[j - 1], p0[j]) << j;
    // Without any wave all shifts would be 0 and the loop above would pass, so the two lists must
    // also differ.
    EXPECT_NE(p0, p8);
}

TEST(BoardWave, RowsClippedAtTheTopKeepTheirSourceRows) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 6, 10);
    TGlimraBoard b;
    b.SetSize(12, 12);
    // Box rows -5..4: board rows 0..4 show source rows 5..9.
    b.DrawWaved(3, 0, s, s.BoundsRect(), 3, 5, 0, 32, 0, 1.0);
    // Column 0 is enough to look at: the box starts at 3 - 3 = 0 and amplitude 0 doesn't shift it.
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(b.ScanLine(y)[0], y < 5 ? FromSource(0, y + 5, 6) : 0) << y;
}

TEST(BoardWave, PeriodZeroOrLessDrawsNothing) {
    TGlimraSheet s;
    MakeCoordinateSheet(s, 4, 4);
    // The period is a divisor in the wave's index, so 0 has to be turned away before the first row
    // is worked out. A negative period is refused as well, not run backwards.
    for (int p : {0, -32}) {
        TGlimraBoard b;
        b.SetSize(8, 8);
        b.DrawWaved(4, 4, s, s.BoundsRect(), 2, 2, 4, p, 0, 1.0);
        EXPECT_EQ(Pixels(b), std::vector<uint16_t>(64, 0)) << p;
    }
}

// ---- Outside input -------------------------------------------------------------------

TEST(BoardHostile, ExtremeArgumentsNeverReachOutsideTheBuffers) {
    // Values a damaged game or script might hand through: every call must
    // stay inside the sheet and the board (the sanitizer build checks).
    TGlimraSheet s;
    MakeCoordinateSheet(s, 5, 4);
    // An opacity below 255 selects blending, which reads the board as well as writing it, so bad
    // positions would show in both directions.
    s.Opacity = 100;
    TGlimraBoard b;
    b.SetSize(16, 12);
    const int32_t big = std::numeric_limits<int32_t>::max(),
                  small = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // The widest rectangle runs from the smallest to the largest int, and its width doesn't fit 32
    // bits. The others lie far to the right, are turned inside out, or are one column wide and
    // extremely tall.
    const TRect rects[] = {
        s.BoundsRect(),           Rect(-100, -100, 100, 100), Rect(small, small, big, big),
        Rect(big - 2, 0, big, 3), Rect(3, 3, -3, -3),         Rect(0, 0, 1, big)};
    for (const TRect& r : rects) {
        b.Draw(2, 2, s, r);
        b.Draw(small, big, s, r);
        b.StretchDraw(Rect(-5, -5, 40, 30), s, r);
        b.StretchDraw(Rect(small, small, big, big), s, r);
        b.StretchDraw(r, s, s.BoundsRect());
        // The board is copied onto itself, so the extreme rectangles meet the handling of
        // overlapping rows as well.
        b.CopyFrom(0, 0, b, r);
        b.FillRect(r, 0xFFFFFF);
        // Very small zooms make the divisions by zoom enormous, and very large ones push the
        // scaled offsets past the range of int. Infinity and NaN have no integer value at all, so
        // they have to be dealt with before any conversion.
        for (double z : {1e-9, 0.3, 3.0, 1e12, inf, nan, -2.0}) {
            b.DrawZoomed(8, 6, s, r, 2, 2, z);
            b.DrawZoomed(big, small, s, r, big, big, z);
            b.DrawRotated(8, 6, s, r, 2, 2, 77, z);
            b.DrawRotated(big, small, s, r, small, big, 200, z);
            b.DrawWaved(8, 6, s, r, 2, 2, 9, 32, 3, z);
            b.DrawWaved(8, 6, s, r, small, big, big, 1, 3, z);
            b.DrawWaved(small, big, s, r, 2, 2, small, big, 3, z);
        }
    }
    // No pixels are compared. The test passes when all the calls return without a crash or a
    // sanitizer report.
    SUCCEED();
}

}  // namespace

// ---- Row kernels ---------------------------------------------------------------------

namespace {

// Every instruction-set kernel this processor has must give the pixels the
// per-pixel rule gives, for every mode, for row lengths around the vector
// widths (the partial last steps) and rows starting anywhere.
TEST(BoardKernels, EveryKernelMatchesThePixelRule) {
    uint32_t seed = 12345;
    // The fixed seed makes a failure repeat exactly. The multiplication wraps as unsigned
    // arithmetic, and the low 8 bits are dropped because they repeat after short periods in such
    // generators.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    uint16_t palette[256];
    for (uint16_t& c : palette) c = static_cast<uint16_t>(next());
    palette[255] = 0xFFFF;
    std::vector<uint8_t> src(300);
    for (uint8_t& i : src) i = next() % 3 == 0 ? 0 : static_cast<uint8_t>(next());
    // Makes sure that the last palette entry, set to white above, is really drawn, so the largest
    // index and full fields in all three channels are covered.
    src[7] = 255;
    std::vector<uint16_t> under(300);
    for (uint16_t& c : under) c = static_cast<uint16_t>(next());

    // The selected kernel is shared by everything that draws, so the earlier choice is remembered
    // and set again after the loop.
    const TPixelKernel before = PixelKernel();
    int tried = 0;
    for (TPixelKernel kernel : kPixelKernels) {
        // A kernel that can't be selected is skipped, so the number of kernels tested depends on
        // the processor.
        if (!SetPixelKernel(kernel)) continue;
        ++tried;
        for (TPixelMode mode : {TPixelMode::Opaque, TPixelMode::Transparent, TPixelMode::Blend})
            for (int opacity : {1, 77, 128, 254})
                for (int count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257})
                    for (int start : {0, 3}) {
                        TInk ink;
                        ink.Palette = palette;
                        ink.Mode = mode;
                        ink.SrcWeight = static_cast<uint32_t>(opacity + 1);
                        // The weights follow the same rule as Mix: opacity 77 gives 78 for the
                        // source and 179 for the board. The opaque and transparent expectations
                        // ignore them.
                        ink.DstWeight = 257 - ink.SrcWeight;
                        // The whole 300 pixels are compared later, not just the row, so a write
                        // before the start or after the count would show. The longest row ends at
                        // 3 + 257 = 260.
                        std::vector<uint16_t> got = under, want = under;
                        PutPixelRow(got.data() + start, src.data() + start, count, ink);
                        for (int i = start; i < start + count; ++i) {
                            const uint8_t k = src[i];
                            if (mode == TPixelMode::Opaque)
                                want[i] = palette[k];
                            else if (k != 0)
                                want[i] = mode == TPixelMode::Transparent
                                              ? palette[k]
                                              : Mix(palette[k], under[i], opacity);
                        }
                        ASSERT_EQ(got, want) << "kernel " << static_cast<int>(kernel) << " mode "
                                             << static_cast<int>(mode) << " count " << count
                                             << " start " << start << " opacity " << opacity;
                    }
    }
    SetPixelKernel(before);
    // If no kernel could be selected, the loop would check nothing and still pass.
    EXPECT_GE(tried, 1);
}

}  // namespace

namespace {

// Every kernel against the portable one on random rows: every length up to
// 70 (all the partial vector steps) and some long ones, from odd and even
// starts, with random palettes, indices (many of them 0), board pixels and
// weights, one ink kept over the rows of a call as the drawings keep it.
// The indices are exactly as long as the row, so a kernel reading past
// them shows under the address sanitizer; the board row has pixels on both
// sides that must stay as they are.
TEST(BoardKernels, EveryKernelGivesThePortablePixelsOnRandomRows) {
    uint32_t seed = 20240607;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    const TPixelKernel before = PixelKernel();
    std::vector<int> counts;
    for (int n = 1; n <= 70; ++n) counts.push_back(n);
    for (int n : {95, 96, 97, 127, 128, 129, 255, 320, 641}) counts.push_back(n);
    // Opacities 1 to 254 give source weights 2 to 255. The list also takes 1 and 256, one step
    // beyond either end, where the kernels must still agree with each other.
    std::vector<int> weights = {1, 2, 128, 129, 255, 256};
    for (int i = 0; i < 4; ++i) weights.push_back(1 + static_cast<int>(next() % 255));

    for (int round = 0; round < 4; ++round) {
        uint16_t palette[256];
        for (uint16_t& c : palette) c = static_cast<uint16_t>(next());
        for (TPixelMode mode : {TPixelMode::Opaque, TPixelMode::Transparent, TPixelMode::Blend})
            for (int ws : mode == TPixelMode::Blend ? weights : std::vector<int>{0}) {
                for (int start : {0, 1, 3, 5}) {
                    // The rows of one call: each kernel gets the same rows.
                    std::vector<std::vector<uint8_t>> src;
                    std::vector<std::vector<uint16_t>> under;
                    for (int count : counts) {
                        std::vector<uint8_t> s(static_cast<size_t>(start + count));
                        for (uint8_t& i : s) i = next() % 4 == 0 ? 0 : static_cast<uint8_t>(next());
                        // The board row is 40 pixels longer than the indices, which gives room to
                        // notice a vector store running past the end.
                        std::vector<uint16_t> d(s.size() + 40);
                        for (uint16_t& c : d) c = static_cast<uint16_t>(next());
                        src.push_back(std::move(s));
                        under.push_back(std::move(d));
                    }
                    // Filled while the portable kernel runs and read by the others, so that kernel
                    // has to come first in kPixelKernels. In any other order portable[r] would be
                    // read before it exists.
                    std::vector<std::vector<uint16_t>> portable;
                    for (TPixelKernel kernel : kPixelKernels) {
                        if (!SetPixelKernel(kernel)) continue;
                        TInk ink;
                        ink.Palette = palette;
                        ink.Mode = mode;
                        ink.SrcWeight = static_cast<uint32_t>(ws);
                        ink.DstWeight = static_cast<uint32_t>(257 - ws);
                        for (size_t r = 0; r < counts.size(); ++r) {
                            std::vector<uint16_t> got = under[r];
                            PutPixelRow(got.data() + start, src[r].data() + start, counts[r], ink);
                            // The pixels on both sides are compared with the original row, not
                            // with the portable result. That way the portable kernel is checked as
                            // well, which has no other reference in this test.
                            for (int i = 0; i < start; ++i)
                                ASSERT_EQ(got[i], under[r][i]) << "written before the row";
                            for (size_t i = src[r].size(); i < got.size(); ++i)
                                ASSERT_EQ(got[i], under[r][i]) << "written after the row";
                            if (kernel == TPixelKernel::Portable)
                                portable.push_back(got);
                            else
                                ASSERT_EQ(got, portable[r])
                                    << "kernel " << static_cast<int>(kernel) << " mode "
                                    << static_cast<int>(mode) << " weight " << ws << " start "
                                    << start << " count " << counts[r];
                        }
                    }
                }
            }
    }
    SetPixelKernel(before);
}

// Blocks against rows: every kernel's block must be the portable kernel's
// rows put one by one (what drawing did before blocks), for narrow blocks
// (tiles, quarters, weather streaks) and wide ones, with strides that leave
// gaps on both sides. The gaps must stay as they are, and the indices end
// where the last row ends, so a read past them shows under the address
// sanitizer.
TEST(BoardKernels, BlocksArePortableRowsPutOneByOne) {
    uint32_t seed = 77031;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    const TPixelKernel before = PixelKernel();
    struct TShape {
        int Width, Height;
    };
    std::vector<TShape> shapes;
    for (int w : {1, 2, 6, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 130})
        for (int h : {1, 3, 8, 16, 24}) shapes.push_back({w, h});
    for (TPixelMode mode : {TPixelMode::Opaque, TPixelMode::Transparent, TPixelMode::Blend}) {
        for (int ws :
             mode == TPixelMode::Blend ? std::vector<int>{1, 128, 255} : std::vector<int>{0}) {
            uint16_t palette[256];
            for (uint16_t& c : palette) c = static_cast<uint16_t>(next());
            for (const TShape& shape : shapes) {
                const intptr_t srcStride = shape.Width + static_cast<intptr_t>(next() % 5);
                // The gap between board rows is 3 to 11 pixels. The block starts at column 2, so
                // at least one untouched pixel remains on its right in every row.
                const intptr_t dstStride = shape.Width + 3 + static_cast<intptr_t>(next() % 9);
                // The last row has no gap after it. A block 7 wide and 3 high with a stride of 9
                // has 2 * 9 + 7 = 25 indices.
                std::vector<uint8_t> src(
                    static_cast<size_t>((shape.Height - 1) * srcStride + shape.Width));
                for (uint8_t& i : src) i = next() % 4 == 0 ? 0 : static_cast<uint8_t>(next());
                // One row more than the block needs, so a write below the last row lands in pixels
                // that are compared.
                std::vector<uint16_t> under(static_cast<size_t>((shape.Height + 1) * dstStride));
                for (uint16_t& c : under) c = static_cast<uint16_t>(next());
                TInk ink;
                ink.Palette = palette;
                ink.Mode = mode;
                ink.SrcWeight = static_cast<uint32_t>(ws);
                ink.DstWeight = static_cast<uint32_t>(257 - ws);

                // The reference rows must come from the portable kernel, and the loop over the
                // kernels below leaves another one selected, so it is chosen again for each shape.
                ASSERT_TRUE(SetPixelKernel(TPixelKernel::Portable));
                std::vector<uint16_t> rows = under;
                for (int r = 0; r < shape.Height; ++r)
                    PutPixelRow(rows.data() + 2 + r * dstStride, src.data() + r * srcStride,
                                shape.Width, ink);
                for (TPixelKernel kernel : kPixelKernels) {
                    if (!SetPixelKernel(kernel)) continue;
                    // A new ink for each kernel keeps its run apart from the ink used for the
                    // reference rows and by the kernel before it.
                    TInk blockInk;
                    blockInk.Palette = palette;
                    blockInk.Mode = mode;
                    blockInk.SrcWeight = ink.SrcWeight;
                    blockInk.DstWeight = ink.DstWeight;
                    std::vector<uint16_t> got = under;
                    PutPixelBlock(got.data() + 2, dstStride, src.data(), srcStride, shape.Width,
                                  shape.Height, blockInk);
                    // Comparing the whole buffer covers the gaps too. The portable kernel takes
                    // part in the loop, so its own block drawing is held against its rows.
                    ASSERT_EQ(got, rows) << "kernel " << static_cast<int>(kernel) << " mode "
                                         << static_cast<int>(mode) << " weight " << ws << " "
                                         << shape.Width << " x " << shape.Height;
                }
            }
        }
    }
    SetPixelKernel(before);
}

}  // namespace
