/*
 * Exercises an indexed-colour sheet from its palette arithmetic up to loading pictures from files
 * and built-in resources. The palette tests set entries, tone controls and brightness, trigger a
 * recomputation of DisplayPalette, and compare it with 5-6-5 values worked out by hand. The pixel
 * tests fill small sheets with position-dependent indices, so a wrong row, column or clip shows up
 * as a wrong number, and the clip helpers are tested on bare numbers. The loading tests draw on
 * PatternBitmap, whose bytes and colours follow simple formulas. The SheetFiles fixture encodes
 * such bitmaps into a temporary directory that exists for one test.
 */
#include "engine/GlimraSheet.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/GlimraPng.h"
#include "engine/GlimraXyz.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "support/BoardPixels.h"

namespace {

// The defaults are the neutral setting, 100 for the tone values and level 0 for the flash. An
// empty {} in a table row therefore means a control that changes nothing.
struct TControlValues {
    int Red = 100, Green = 100, Blue = 100, Saturation = 100;
    int FlashRed = 0, FlashGreen = 0, FlashBlue = 0, FlashLevel = 0;
};

// The final false stores the values without recomputing DisplayPalette, so a test can set both
// controls and the brightness before one UpdatePalette call.
void Apply(TGlimraColorControl& c, const TControlValues& v) {
    c.SetAll(v.Red, v.Green, v.Blue, v.Saturation, v.FlashRed, v.FlashGreen, v.FlashBlue,
             v.FlashLevel, false);
}

// Flash level 0 leaves the flash without effect, so a row built with this shows the tone
// arithmetic alone.
TControlValues Tone(int r, int g, int b, int s) {
    return {r, g, b, s, 0, 0, 0, 0};
}
// The tone part stays neutral. The colour is given on a 0..31 scale for all three channels, and
// green is doubled to fit its six bits: 20 becomes 40 in the "flash level 32" row.
TControlValues Flash(int r, int g, int b, int level) {
    return {100, 100, 100, 100, r, g, b, level};
}

// Colour (200, 100, 50) starts as 5-6-5 fields (25, 25, 6); white as (31, 63, 31).
struct TPaletteCase {
    const char* Name;
    uint8_t R, G, B;
    // The two tones are merged into one before use, each value being the sum minus 100. The
    // flashes are not merged: that of Tone1 is blended first and that of Tone2 over the result, so
    // swapping them changes the outcome.
    TControlValues Tone1, Tone2;
    int Brightness;
    uint16_t Expected;
};

// "div" drops the fraction, so intermediate results must not be rounded. Summed tone values are
// limited to 0..200: 150 + 150 - 100 = 200 takes red 25 to 31, while 30 + 40 - 100 = -30 counts as
// 0. Above saturation 100 the blend runs from the colour towards 3 * colour - 2 * gray. For
// "saturation summed" at 140 this gives R (60*25 + 40*45) div 100 = 33 -> 31, G (60*25 + 40*15)
// div 100 = 21, and B (60*6 - 40*12) div 100, which is negative and becomes 0.
const TPaletteCase kPaletteCases[] = {
    {"neutral", 200, 100, 50, {}, {}, 100, C565(25, 25, 6)},
    {"neutral white", 255, 255, 255, {}, {}, 100, 0xFFFF},
    // gray = (93 + 189 + 31) div 10 = 31, green on the doubled scale
    {"saturation 0 white", 255, 255, 255, Tone(100, 100, 100, 0), {}, 100, C565(31, 62, 31)},
    // gray = (75 + 75 + 6) div 10 = 15
    {"saturation 0", 200, 100, 50, Tone(100, 100, 100, 0), {}, 100, C565(15, 30, 15)},
    // R (50*15 + 25*50) div 100 = 20, G (50*30 + 25*50) div 100 = 27, B (750 + 300) div 100 = 10
    {"saturation 50", 200, 100, 50, Tone(100, 100, 100, 50), {}, 100, C565(20, 27, 10)},
    // R (1250 + 50*45) div 100 = 35 -> 31; G (1250 + 50*15) div 100 = 20; B (300 - 600) div 100 ->
    // 0
    {"saturation 150 clamped", 200, 100, 50, Tone(100, 100, 100, 150), {}, 100, C565(31, 20, 0)},
    // saturation 120 + 120 - 100 = 140 in the combined tone
    {"saturation summed", 200, 100, 50, Tone(100, 100, 100, 120), Tone(100, 100, 100, 120), 100,
     C565(31, 21, 0)},
    // R 25 + 6*50 div 100 = 28; G 25*50 div 100 = 12
    {"tone 150/50", 200, 100, 50, Tone(150, 50, 100, 100), {}, 100, C565(28, 12, 6)},
    {"tones summed to 200", 200, 100, 50, Tone(150, 100, 100, 100), Tone(150, 100, 100, 100), 100,
     C565(31, 25, 6)},
    {"tones summed below 0", 200, 100, 50, Tone(30, 100, 100, 100), Tone(40, 100, 100, 100), 100,
     C565(0, 25, 6)},
    {"tones summed above 200", 200, 100, 50, Tone(100, 100, 100, 100), Tone(100, 100, 250, 100),
     100, C565(25, 25, 31)},
    {"flash level 32", 200, 100, 50, Flash(10, 20, 5, 32), {}, 100, C565(10, 40, 5)},
    // R (16*31 + 16*25) div 32 = 28, G (16*62 + 16*25) div 32 = 43, B (496 + 96) div 32 = 18
    {"flash level 16", 200, 100, 50, Flash(31, 31, 31, 16), {}, 100, C565(28, 43, 18)},
    // then (16*28) div 32 = 14, 43*16 div 32 = 21, 18*16 div 32 = 9
    {"white flash then black", 200, 100, 50, Flash(31, 31, 31, 16), Flash(0, 0, 0, 16), 100,
     C565(14, 21, 9)},
    // (12, 12, 3) first, then (688, 1184, 544) div 32
    {"black flash then white", 200, 100, 50, Flash(0, 0, 0, 16), Flash(31, 31, 31, 16), 100,
     C565(21, 37, 17)},
    {"flash level out of range", 200, 100, 50, Flash(40, -3, 0, 40), {}, 100, C565(31, 0, 0)},
    {"negative flash level", 200, 100, 50, Flash(31, 31, 31, -8), {}, 100, C565(25, 25, 6)},
    {"brightness 0", 255, 255, 255, {}, {}, 0, 0},
    {"brightness 50", 200, 100, 50, {}, {}, 50, C565(12, 12, 3)},
    // R 25 + 6*50 div 100 = 28, G 25 + 38*50 div 100 = 44, B 6 + 25*50 div 100 = 18
    {"brightness 150", 200, 100, 50, {}, {}, 150, C565(28, 44, 18)},
    {"brightness 200", 0, 0, 0, {}, {}, 200, 0xFFFF},
    {"brightness above 200", 0, 0, 0, {}, {}, 350, 0xFFFF},
    {"brightness below 0", 200, 100, 50, {}, {}, -40, 0},
    // tone (28, 12, 6), then white flash level 8: (8*31 + 24*28) div 32 = 28, (8*62 + 288) div 32
    // = 24, (248 + 144) div 32 = 12, then brightness 50
    {"all steps in order", 200, 100, 50, Tone(150, 50, 100, 100), Flash(31, 31, 31, 8), 50,
     C565(14, 12, 6)},
};

TEST(SheetPalette, UpdatePaletteTable) {
    for (const TPaletteCase& c : kPaletteCases) {
        SCOPED_TRACE(c.Name);
        // A new sheet for each row keeps controls and brightness from carrying over into the next
        // one.
        TGlimraSheet sheet;
        // Entry 0 is computed like every other entry.
        for (int index : {0, 77, 255}) sheet.SetPaletteEntry(index, c.R, c.G, c.B);
        Apply(sheet.Tone1, c.Tone1);
        Apply(sheet.Tone2, c.Tone2);
        sheet.Brightness = c.Brightness;
        // Nothing before this call recomputes DisplayPalette, so the values compared below come
        // from one pass over the complete set of inputs.
        sheet.UpdatePalette();
        EXPECT_EQ(sheet.DisplayPalette[0], c.Expected);
        EXPECT_EQ(sheet.DisplayPalette[77], c.Expected);
        EXPECT_EQ(sheet.DisplayPalette[255], c.Expected);
    }
}

// DisplayPalette acts as a cache of the computed colours. The test changes an input, then checks
// whether the cache is stale or fresh, which shows exactly which calls recompute it.
TEST(SheetPalette, ControlsUpdateOnlyWhenAskedAndOnlyOnChange) {
    TGlimraSheet sheet;
    EXPECT_EQ(sheet.DisplayPalette[5], 0) << "a new sheet draws black";
    sheet.SetPaletteEntry(5, 255, 255, 255);
    EXPECT_EQ(sheet.DisplayPalette[5], 0) << "writing the palette needs an explicit update";

    // This stores red 50 but leaves the display palette stale. The next call passes the same
    // numbers with true, finds no difference and returns without updating, so a stale palette is
    // not repaired by repeating a setting.
    sheet.Tone1.SetTone(50, 100, 100, 100, false);
    EXPECT_EQ(sheet.DisplayPalette[5], 0);
    sheet.Tone1.SetTone(50, 100, 100, 100, true);
    EXPECT_EQ(sheet.DisplayPalette[5], 0) << "same values: the call does nothing at all";
    // A changed value together with true triggers the update. Red is 31*60 div 100 = 18, and the
    // other channels keep their full 63 and 31.
    sheet.Tone1.SetTone(60, 100, 100, 100, true);
    EXPECT_EQ(sheet.DisplayPalette[5], C565(18, 63, 31));

    // Entry 5 turns black without an update, so any recomputation would show up as 0. The old
    // colour surviving the SetFlash call proves that nothing was recomputed.
    sheet.SetPaletteEntry(5, 0, 0, 0);
    sheet.Tone2.SetFlash(0, 0, 0, 0, true);
    EXPECT_EQ(sheet.DisplayPalette[5], C565(18, 63, 31)) << "neutral flash already stored";
    // Level 32 is full strength: the flash colour replaces the toned colour completely, which is
    // why black becomes pure red.
    sheet.Tone2.SetFlash(31, 0, 0, 32, true);
    EXPECT_EQ(sheet.DisplayPalette[5], C565(31, 0, 0));

    // Values are stored as given, not limited.
    sheet.Tone2.SetAll(300, -5, 100, 100, 99, 0, 0, 0, false);
    // The limits seen in the palette table are thus applied while the display palette is computed,
    // not when a control is set. Code that reads these fields back must expect values outside the
    // usual ranges.
    EXPECT_EQ(sheet.Tone2.Red, 300);
    EXPECT_EQ(sheet.Tone2.Green, -5);
    EXPECT_EQ(sheet.Tone2.FlashRed, 99);
    // Reset puts back the neutral values and, with true, updates at once. Tone1 still holds red
    // 60, but entry 5 is black, so the red left by the flash gives way to 0.
    sheet.Tone2.Reset(true);
    EXPECT_EQ(sheet.Tone2.Red, 100);
    EXPECT_EQ(sheet.Tone2.FlashLevel, 0);
    EXPECT_EQ(sheet.DisplayPalette[5], 0);
}

// The expected channels are full bytes as stored in Palette, not 5-6-5 fields, because rotation
// rewrites the palette itself.
struct THueCase {
    const char* Name;
    uint8_t R, G, B;
    int Degrees;
    uint8_t ER, EG, EB;
};

// The start hue is rounded to whole degrees before the rotation is added, and the sum is brought
// into one turn. In the notes, c is the spread between the strongest and weakest channel, x the
// middle channel before m is added, and m the amount added to all three. For "unsaturated", c + m
// = 200, x + m = 50 + 100.4 gives 150, and m alone gives 100. In "huge degrees" the blue value is
// 0.6167 * 255 = 157.25 -> 157, equal to the hue of 157 by coincidence.
const THueCase kHueCases[] = {
    {"red to green", 255, 0, 0, 120, 0, 255, 0},
    {"red to blue", 255, 0, 0, 240, 0, 0, 255},
    // negative rotation is brought into 0..359: -120 is 240
    {"negative degrees", 255, 0, 0, -120, 0, 0, 255},
    {"negative beyond a turn", 255, 0, 0, -480, 0, 0, 255},
    // hue 30.1 rounds to 30, plus 30 is sector 1 with no remainder
    {"orange to yellow", 255, 128, 0, 30, 255, 255, 0},
    // a full turn: x = round(0.5 * 255) = 128 again
    {"full turn", 255, 128, 0, 360, 255, 128, 0},
    // hue 0 + 30: c = 253, x = round(126.5) goes to the even 126
    {"tie to even", 253, 0, 0, 30, 253, 126, 0},
    // S = 100 * 255 div 200 = 127; c = 99.6, m = 100.4, x = round(49.8) = 50
    {"unsaturated", 200, 100, 100, 30, 200, 150, 100},
    // hue -30.1 + 360 = 329.9 -> 330, + 45 = 375 mod 360 = 15; x = round(0.25 * 255) = 64
    {"wrapped start hue", 255, 0, 128, 45, 255, 64, 0},
    // the sum does not overflow: 2147483647 mod 360 = 127, + 30 = 157; x = round(0.6167 * 255)
    {"huge degrees", 255, 128, 0, 2147483647, 0, 255, 157},
    {"gray stays", 128, 128, 128, 90, 128, 128, 128},
    {"black stays", 0, 0, 0, 90, 0, 0, 0},
};

TEST(SheetHue, RotateHueTable) {
    for (const THueCase& c : kHueCases) {
        SCOPED_TRACE(c.Name);
        TGlimraSheet sheet;
        sheet.SetPaletteEntry(0, c.R, c.G, c.B);
        // Entries 0 and 9 start with the same colour, so a difference afterwards comes from the
        // index alone.
        sheet.SetPaletteEntry(9, c.R, c.G, c.B);
        sheet.RotateHue(c.Degrees);
        EXPECT_EQ(sheet.Palette[9].Red, c.ER);
        EXPECT_EQ(sheet.Palette[9].Green, c.EG);
        EXPECT_EQ(sheet.Palette[9].Blue, c.EB);
        EXPECT_EQ(sheet.Palette[0].Red, c.R) << "entry 0 never changes";
        EXPECT_EQ(sheet.Palette[0].Green, c.G);
        EXPECT_EQ(sheet.Palette[0].Blue, c.B);
        // No UpdatePalette call is made here, so RotateHue must refresh the display palette
        // itself. With neutral controls, a byte becomes its field by dropping low bits: 128 >> 3 =
        // 16, 128 >> 2 = 32.
        EXPECT_EQ(sheet.DisplayPalette[9], C565(c.ER >> 3, c.EG >> 2, c.EB >> 3)) << "updated";
    }
}

TEST(SheetHue, ZeroOnlyRefreshesTheDisplayPalette) {
    TGlimraSheet sheet;
    sheet.SetPaletteEntry(3, 250, 40, 10);
    // The palette bytes must survive exactly, yet the display palette has to leave its initial
    // black: 250 >> 3 = 31, 40 >> 2 = 10, 10 >> 3 = 1.
    sheet.RotateHue(0);
    EXPECT_EQ(sheet.Palette[3].Red, 250);
    EXPECT_EQ(sheet.Palette[3].Green, 40);
    EXPECT_EQ(sheet.Palette[3].Blue, 10);
    EXPECT_EQ(sheet.DisplayPalette[3], C565(31, 10, 1));
}

TEST(SheetHue, EveryColourStaysInRangeForEveryRotation) {
    // Walks many colours through many rotations: no channel may leave its
    // byte (under the sanitizers a bad conversion would show here).
    TGlimraSheet sheet;
    // Entry 0 is left out because rotation skips it. The casts wrap on purpose to scatter the
    // colours, for example 7 * 37 = 259 becomes 3.
    for (int i = 1; i < 256; ++i)
        sheet.SetPaletteEntry(i, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91),
                              static_cast<uint8_t>(255 - i));
    // The rotations build on one another, each starting from the bytes the previous one left. The
    // values sit next to sector borders (59, 61, -60, -61) and beyond a full turn in both
    // directions (-721, 1000).
    for (int d : {-721, -359, -61, -60, -1, 1, 59, 61, 179, 359, 1000}) sheet.RotateHue(d);
    // No colour is compared; the test passes by getting through the loop without a failure.
    SUCCEED();
}

// A turn has 256 steps, so 64 is a quarter and step i stands for i * pi / 128. The quarter turns
// listed first must be exact, while the full sweep allows 1e-15.
TEST(SheetSine, TablesHoldSineAndCosineOfByteAngles) {
    EXPECT_EQ(Sin256(0), 0.0);
    EXPECT_EQ(Sin256(64), 1.0);
    EXPECT_EQ(Cos256(128), -1.0);
    EXPECT_EQ(Sin256(192), -1.0);
    EXPECT_EQ(Sin256(256 + 64), 1.0) << "only the low byte counts";
    // The low byte of -64 is 192, three quarters of a turn, so negative angles work without a
    // separate case.
    EXPECT_EQ(Sin256(-64), -1.0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(Sin256(i), std::sin(i * M_PI / 128), 1e-15);
        EXPECT_NEAR(Cos256(i), std::cos(i * M_PI / 128), 1e-15);
    }
}

TEST(SheetSize, SetSizeClearAndFree) {
    TGlimraSheet sheet;
    EXPECT_EQ(sheet.Width(), 0);
    sheet.SetSize(4, 3);
    ASSERT_EQ(sheet.Width(), 4);
    ASSERT_EQ(sheet.Height(), 3);
    // Two rows of four one-byte pixels lie 8 bytes apart. Code may therefore treat the rows as one
    // continuous block.
    EXPECT_EQ(sheet.ScanLine(2) - sheet.ScanLine(0), 8) << "no row padding";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(sheet.ScanLine(y)[x], 0);
    sheet.ScanLine(1)[2] = 7;
    sheet.SetPaletteEntry(7, 1, 2, 3);
    sheet.SetSize(4, 3);
    EXPECT_EQ(sheet.ScanLine(1)[2], 7) << "the same size keeps the pixels";
    sheet.SetSize(3, 4);
    EXPECT_EQ(sheet.ScanLine(1)[2], 0) << "another size comes back zero";
    EXPECT_EQ(sheet.Palette[7].Green, 2) << "the palette is never touched";

    sheet.ScanLine(0)[0] = 9;
    sheet.UpdatePalette();
    // Unlike SetSize, Clear also resets both palettes, but it keeps the dimensions at 3 by 4.
    sheet.Clear();
    EXPECT_EQ(sheet.Width(), 3);
    EXPECT_EQ(sheet.ScanLine(0)[0], 0);
    EXPECT_EQ(sheet.Palette[7].Green, 0);
    EXPECT_EQ(sheet.DisplayPalette[7], 0);

    // A negative width gives an empty sheet instead of an error. FreeImage then runs on a sheet
    // that is already empty, which has to work too.
    sheet.SetSize(-5, 2);
    EXPECT_EQ(sheet.Width(), 0);
    sheet.FreeImage();
    EXPECT_EQ(sheet.Width(), 0);
    EXPECT_EQ(sheet.Height(), 0);
    EXPECT_EQ(sheet.BoundsRect(), Rect(0, 0, 0, 0));
}

// A sheet whose pixel (x, y) holds base + y * width + x.
void FillPattern(TGlimraSheet& s, int w, int h, int base = 1) {
    // The pattern tells pixels apart as long as base + w * h - 1 fits in a byte; the largest value
    // used in these tests is 15.
    s.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.ScanLine(y)[x] = static_cast<uint8_t>(base + y * w + x);
}

TEST(SheetPixels, FlipHorizontalMirrorsEveryRow) {
    TGlimraSheet s;
    FillPattern(s, 5, 2);
    // The odd width matters: the middle column, 3 and 8, has no partner and must stay in place.
    s.FlipHorizontal();
    const uint8_t row0[] = {5, 4, 3, 2, 1}, row1[] = {10, 9, 8, 7, 6};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(s.ScanLine(0)[x], row0[x]);
        EXPECT_EQ(s.ScanLine(1)[x], row1[x]);
    }
}

TEST(SheetPixels, RectComparisons) {
    TGlimraSheet s;
    s.SetSize(8, 4);
    // Two equal 2x2 blocks at (0,0) and (4,2), a different one at (2,0).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{4, 2}}) {
        s.ScanLine(y)[x] = 1;
        s.ScanLine(y)[x + 1] = 2;
        s.ScanLine(y + 1)[x] = 3;
        s.ScanLine(y + 1)[x + 1] = 4;
    }
    s.ScanLine(0)[2] = 1;
    s.ScanLine(0)[3] = 2;
    s.ScanLine(1)[2] = 3;
    // The 5 differs from the 4 in the other two blocks, so the block at (2, 0) matches them in its
    // first row but not in its second.
    s.ScanLine(1)[3] = 5;

    // The right and bottom edges are exclusive, so (0, 0, 2, 2) covers four pixels. Sizes are
    // compared first, and two rectangles of equal size without any rows count as equal.
    EXPECT_TRUE(s.RectsEqual(Rect(0, 0, 2, 2), Rect(4, 2, 6, 4)));
    EXPECT_FALSE(s.RectsEqual(Rect(0, 0, 2, 2), Rect(2, 0, 4, 2)));
    EXPECT_TRUE(s.RectsEqual(Rect(0, 0, 2, 1), Rect(2, 0, 4, 1))) << "only the first rows";
    EXPECT_FALSE(s.RectsEqual(Rect(0, 0, 2, 2), Rect(4, 2, 7, 4))) << "sizes differ";
    EXPECT_TRUE(s.RectsEqual(Rect(0, 0, 2, 0), Rect(5, 1, 7, 1))) << "empty height";
    // Outside the sheet reads as index 0, never beyond the pixels.
    EXPECT_TRUE(s.RectsEqual(Rect(8, 0, 10, 2), Rect(6, 0, 8, 2)));
    // The left rectangle lies wholly off the sheet and reads as four zeros, while the right one
    // holds 1, 2, 3, 4.
    EXPECT_FALSE(s.RectsEqual(Rect(-2, 0, 0, 2), Rect(0, 0, 2, 2)));

    EXPECT_TRUE(s.IsRectClear(Rect(6, 0, 8, 2)));
    // Extending the rectangle to row 2 brings in (5, 2), which holds 2, so it is no longer clear.
    EXPECT_FALSE(s.IsRectClear(Rect(5, 0, 8, 3)));
    EXPECT_TRUE(s.IsRectClear(Rect(3, 3, 3, 3))) << "empty";
    EXPECT_TRUE(s.IsRectClear(Rect(20, 20, 30, 30)));
    // Solid means that no pixel has index 0; the indices may differ from each other. The next
    // check adds column 4, which is 0 in rows 0 and 1. An empty rectangle counts as both clear and
    // solid.
    EXPECT_TRUE(s.IsRectSolid(Rect(0, 0, 4, 2)));
    EXPECT_FALSE(s.IsRectSolid(Rect(0, 0, 5, 2)));
    EXPECT_TRUE(s.IsRectSolid(Rect(1, 1, 1, 5))) << "empty";
    EXPECT_TRUE(s.IsRectSolid(Rect(4, 2, 6, 4)));
    EXPECT_FALSE(s.IsRectSolid(Rect(4, 2, 6, 5))) << "the part outside counts as index 0";
}

TEST(SheetPixels, FillRectIsClipped) {
    TGlimraSheet s;
    s.SetSize(4, 4);
    // Clipping turns this into (0, 2, 2, 4), the lower left quarter of the sheet.
    s.FillRect(Rect(-3, 2, 2, 10), 6);
    s.FillRect(Rect(3, 0, 2, 4), 9);  // empty
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.ScanLine(y)[x], (y >= 2 && x < 2) ? 6 : 0);
}

TEST(SheetPixels, DrawCopiesIndicesClippedAndSkipsZeroWhenTransparent) {
    TGlimraSheet src, dst;
    FillPattern(src, 4, 4, 0);  // index 0 at (0, 0)
    // Giving the source a visible colour at entry 1 lets the later palette check notice if Draw
    // copied colours along with the indices.
    src.SetPaletteEntry(1, 9, 9, 9);
    dst.SetSize(5, 5);
    // The source holds indices 0..15, so 200 marks each target pixel that Draw left alone.
    dst.FillRect(dst.BoundsRect(), 200);

    dst.Draw(-1, 3, src, Rect(0, 0, 4, 4));  // only (1..3, 0..1) of the source fits
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Cutting one column off the left shifts the source by one: target (0, 3) receives
            // source (1, 0) = 1, and target (2, 4) receives source (3, 1) = 7.
            const int expected = (y >= 3 && x < 3) ? (y - 3) * 4 + (x + 1) : 200;
            EXPECT_EQ(dst.ScanLine(y)[x], expected) << x << "," << y;
        }
    EXPECT_EQ(dst.Palette[1].Red, 0) << "palettes are not touched";

    dst.FillRect(dst.BoundsRect(), 200);
    // The flag is read from the source sheet; the target keeps its own setting.
    src.Transparent = true;
    dst.Draw(0, 0, src, Rect(0, 0, 2, 1));
    EXPECT_EQ(dst.ScanLine(0)[0], 200) << "index 0 keeps the target pixel";
    EXPECT_EQ(dst.ScanLine(0)[1], 1);

    // Within one sheet, the copy reads the source as it was.
    TGlimraSheet self;
    FillPattern(self, 4, 1);
    // Source and target overlap by two pixels. A plain left-to-right copy would read pixels it had
    // just written and smear the first one into 1, 1, 1, 1.
    self.Draw(1, 0, self, Rect(0, 0, 3, 1));
    const uint8_t expected[] = {1, 1, 2, 3};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(self.ScanLine(0)[x], expected[x]);
}

// ---- Clipping --------------------------------------------------------------------

TEST(SheetClip, ClipCopyMovesThePartner) {
    // The last four arguments below are the limits: a source of 6 by 20 and a destination of 9 by
    // 9. Positions and size are changed in place, and one size serves both sides because nothing
    // is scaled.
    int sx = -2, sy = 1, dx = 5, dy = -3, w = 10, h = 10;
    ClipCopy(sx, sy, dx, dy, w, h, 6, 20, 9, 9);
    // x: source -2 cut to 0 moves the destination to 7 (w 8), the source width leaves 6, the
    // destination width 9 - 7 = 2. y: the destination -3 cut to 0 moves the source to 4 (h 7).
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(dx, 7);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(sy, 4);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(h, 7);
}

// Describes one axis of a stretched copy. Pos and Len are cut to 0..Limit, and the Other pair
// follows in proportion. The E fields hold the expected results.
struct TScaledClipCase {
    int Pos, OtherPos, Len, OtherLen, Limit;
    int EPos, EOtherPos, ELen, EOtherLen;
};

TEST(SheetClip, ScaledClipTable) {
    const TScaledClipCase cases[] = {
        {0, 0, 10, 20, 100, 0, 0, 10, 20},  // inside: unchanged
        // front cut: len 10 - 4 = 6, other 20 * 6 div 10 = 12, otherPos 3 + 4 * 12 div 6 = 11
        {-4, 3, 10, 20, 100, 0, 11, 6, 12},
        // back cut: len 100 - 95 = 5, other 20 * 5 div 10 = 10
        {95, 0, 10, 20, 100, 95, 0, 5, 10},
        // a scaled length of 0 becomes 1
        {99, 0, 10, 5, 100, 99, 0, 1, 1},
        // 10 source columns into 25, the sheet only 7 wide: 25 * 7 div 10 = 17
        {0, 0, 10, 25, 7, 0, 0, 7, 17},
        // all cut off at the front: only Len changes
        {-12, 3, 10, 20, 100, -12, 3, -2, 20},
        // a length of 0 or less changes nothing
        {-5, 3, 0, 20, 100, -5, 3, 0, 20},
        {200, 3, -4, 20, 100, 200, 3, -4, 20},
    };
    for (const auto& c : cases) {
        // ScaledClip writes through its arguments, so it works on copies and the table row stays
        // available for the failure message.
        int pos = c.Pos, otherPos = c.OtherPos, len = c.Len, otherLen = c.OtherLen;
        ScaledClip(pos, otherPos, len, otherLen, c.Limit);
        EXPECT_EQ(pos, c.EPos) << c.Pos << " " << c.Len << " " << c.Limit;
        EXPECT_EQ(otherPos, c.EOtherPos) << c.Pos << " " << c.Len << " " << c.Limit;
        EXPECT_EQ(len, c.ELen) << c.Pos << " " << c.Len << " " << c.Limit;
        EXPECT_EQ(otherLen, c.EOtherLen) << c.Pos << " " << c.Len << " " << c.Limit;
    }
}

// ---- Loading ---------------------------------------------------------------------

TBitmap PatternBitmap(int w, int h, int bits = 8) {
    // Pixel bytes are y * 16 + x and entry i has the colour (i, 255 - i, i div 2), so a test can
    // derive any expected value. Rows are filled over RowBytes rather than the width, which also
    // covers the 24-bit pictures.
    TBitmap b;
    b.Width = w;
    b.Height = h;
    b.BitsPerPixel = bits;
    b.PaletteCount = 256;
    for (int i = 0; i < 256; ++i)
        b.Palette[i] = TBitmapPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i / 2), 0};
    b.Pixels.resize(static_cast<size_t>(b.RowBytes()) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < b.RowBytes(); ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(y * 16 + x);
    return b;
}

TEST(SheetLoad, LoadFromBitmapCopiesFromTheOriginAndTheWholePalette) {
    TGlimraSheet s;
    s.SetSize(3, 3);
    // The sheet keeps its 3 by 3 size because AutoSize is not set. Its corner receives the
    // bitmap's (2, 1), which is 16 + 2 = 18, and the uncovered pixels are 0.
    s.LoadFromBitmap(PatternBitmap(4, 3), Point(2, 1));
    // w = min(4 - 2, 3) = 2, h = min(3 - 1, 3) = 2
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(s.ScanLine(y)[x], (x < 2 && y < 2) ? (y + 1) * 16 + x + 2 : 0);
    EXPECT_EQ(s.Palette[200].Red, 200);
    EXPECT_EQ(s.Palette[200].Green, 55);
    EXPECT_EQ(s.DisplayPalette[255], C565(31, 0, 15)) << "the palette was updated";

    // An origin left of and above the bitmap reads only what exists.
    TGlimraSheet t;
    t.SetSize(3, 3);
    t.LoadFromBitmap(PatternBitmap(2, 2), Point(-1, -1));
    // Sheet pixel (1, 1) is the bitmap's (0, 0), whose index happens to be 0; the 1, 16 and 17
    // around it show the shift.
    const int expected[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 16, 17}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(t.ScanLine(y)[x], expected[y][x]);
}

TEST(SheetLoad, LoadFromBitmapPaletteLacksAndAutoSize) {
    TGlimraSheet s;
    s.AutoSize = true;
    for (int i = 0; i < 256; ++i) s.SetPaletteEntry(i, 1, 2, 3);
    TBitmap b = PatternBitmap(5, 2);
    // All 256 entries of the bitmap are filled, so the count alone decides how many are taken
    // over.
    b.PaletteCount = 16;
    s.LoadFromBitmap(b, Point(0, 0));
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 2);
    EXPECT_EQ(s.ScanLine(1)[4], 20);
    EXPECT_EQ(s.Palette[15].Red, 15);
    EXPECT_EQ(s.Palette[16].Red, 1) << "entries the bitmap lacks keep their bytes";

    TGlimraSheet t;
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the message and rethrows, so that EXPECT_THROW can still
                // check the type.
                t.LoadFromBitmap(PatternBitmap(2, 2, 24), Point(0, 0));
            } catch (const EInvalidGraphic& e) {
                EXPECT_STREQ(e.what(), "Invalid pixel format");
                throw;
            }
        },
        EInvalidGraphic);
}

class SheetFiles : public ::testing::Test {
  protected:
    // The process id and the test name keep test programs running side by side out of each other's
    // files.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("sheet_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    // The writer chooses the format and the name is used as given, so a test can store a picture
    // under a misleading extension.
    template <class Writer>
    std::string Write(const std::string& name, Writer writer) {
        TMemoryStream m;
        writer(m);
        m.SaveToFile(Path(name));
        return Path(name);
    }
    // Turns the outcome into text so that tables can compare it. Exceptions not derived from
    // Exception pass through and fail the test.
    static std::string Message(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "(no error)";
    }
    std::filesystem::path dir_;
};

TEST_F(SheetFiles, FormatGoesByTheFirstBytesNotTheName) {
    const TBitmap b = PatternBitmap(6, 4);
    // Every name contradicts the content, so choosing the loader by extension would fail for each
    // of the three. The pixel read back is 3 * 16 + 5 = 53, whose green is 255 - 53 = 202.
    const std::string xyz = Write("looks.png", [&](TStream& m) { WriteXyz(b, m); });
    const std::string png = Write("looks.xyz", [&](TStream& m) { WritePng(b, m); });
    const std::string bmp = Write("looks.txt", [&](TStream& m) { WriteBitmap(b, m, {true}); });
    for (const std::string& f : {xyz, png, bmp}) {
        SCOPED_TRACE(f);
        TGlimraSheet s;
        s.AutoSize = true;
        s.LoadFromFile(f, true);
        ASSERT_EQ(s.Width(), 6);
        ASSERT_EQ(s.Height(), 4);
        EXPECT_EQ(s.ScanLine(3)[5], 53);
        EXPECT_EQ(s.Palette[53].Green, 202);
    }
}

TEST_F(SheetFiles, FailuresLeaveTheSheetClearedAndRaiseOnlyWhenAsked) {
    const std::string deep =
        Write("deep.bmp", [&](TStream& m) { WriteBitmap(PatternBitmap(3, 3, 24), m); });
    const std::string empty = Write("empty.bmp", [&](TStream& m) {
        TBitmap b;
        b.PaletteCount = 2;
        WriteBitmap(b, m);
    });
    // The two bytes start like a PNG signature and then stop, so the load fails while still
    // reading.
    const std::string shortFile =
        Write("short.png", [&](TStream& m) { m.WriteBuffer("\x89P", 2); });
    struct TCase {
        std::string File, Message;
    } cases[] = {
        {deep, "Invalid pixel format"},
        {empty, "Bitmap is empty"},
        {shortFile, "Stream read error"},
        {Path("missing.png"), "(file error)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TGlimraSheet s;
        s.SetSize(2, 2);
        // The pixel and the white entry give the failed load something to wipe; without them the
        // checks for zero would pass on an untouched sheet.
        s.ScanLine(0)[0] = 5;
        s.SetPaletteEntry(5, 255, 255, 255);
        s.UpdatePalette();
        // With false the error is swallowed, but the sheet is still cleared at its old size. A
        // caller cannot tell failure from a blank picture this way.
        s.LoadFromFile(c.File, false);
        EXPECT_EQ(s.Width(), 2);
        EXPECT_EQ(s.ScanLine(0)[0], 0);
        EXPECT_EQ(s.DisplayPalette[5], 0) << "black";

        const std::string message = Message([&] { s.LoadFromFile(c.File, true); });
        // The text for a missing file is not fixed here, so any error will do; its type is checked
        // at the end of the test.
        if (c.Message == "(file error)")
            EXPECT_NE(message, "(no error)");
        else
            EXPECT_EQ(message, c.Message);
    }
    TGlimraSheet s;
    EXPECT_EQ(Message([&] { s.LoadFromFile("", true); }), "(no error)") << "empty name";
    EXPECT_THROW(s.LoadFromFile(Path("missing.png"), true), EFOpenError);
}

TEST_F(SheetFiles, BuiltInPictures) {
    TGlimraSheet font;
    font.AutoSize = true;
    font.LoadFromBitmapResource("EXFONT", true);
    EXPECT_EQ(font.Width(), 156);
    EXPECT_EQ(font.Height(), 48);
    EXPECT_FALSE(font.IsRectClear(font.BoundsRect()));

    TGlimraSheet logo;
    logo.AutoSize = true;
    logo.LoadFromXyzResource("LOGO1", true);
    EXPECT_EQ(logo.Width(), 320);
    EXPECT_EQ(logo.Height(), 240);

    // The XYZ loader reads nothing else; an unknown name is an error too.
    EXPECT_EQ(Message([&] { logo.LoadFromXyzResource("EXFONT", true); }), "Invalid XYZ Image");
    // AutoSize is on, yet the failed load keeps the 320 by 240 of the previous picture and wipes
    // just its content.
    EXPECT_EQ(logo.Width(), 320);
    EXPECT_TRUE(logo.IsRectClear(logo.BoundsRect())) << "left cleared";
    EXPECT_EQ(Message([&] { logo.LoadFromBitmapResource("NOSUCH", true); }),
              "Resource NOSUCH not found");
    EXPECT_EQ(Message([&] { logo.LoadFromBitmapResource("NOSUCH", false); }), "(no error)");
}

}  // namespace
