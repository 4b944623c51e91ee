#include "engine/GR_System.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/GlimraPng.h"
#include "engine/RuntimeData.h"
#include "platform/Streams.h"
#include "support/TempFolderFixture.h"

namespace {

// Hands out one fixed mask for every character and records what was asked.
class TFakeGlyphs : public TGlyphSource {
  public:
    TGlyphMask Glyph(int32_t face, std::string_view character) override {
        Calls.emplace_back(face, std::string(character));
        return Mask;
    }
    TGlyphMask Mask;
    std::vector<std::pair<int32_t, std::string>> Calls;
};

TGlyphMask Dot() {
    TGlyphMask m;
    m.Set(0, 0);
    return m;
}
TGlyphMask Full() {
    TGlyphMask m;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) m.Set(x, y);
    return m;
}

// Every index a colour of its own that survives the 5-6-5 reduction.
void DistinctPalette(TGlimraSheet& s) {
    for (int i = 0; i < 256; ++i)
        s.SetPaletteEntry(i, static_cast<uint8_t>((i & 7) << 5),
                          static_cast<uint8_t>(((i >> 3) & 7) << 5),
                          static_cast<uint8_t>(((i >> 6) & 3) << 6));
    s.UpdatePalette();
}

void FillSkin(TGlimraSheet& skin, int x, int y, int w, int h, uint8_t index) {
    skin.FillRect(Rect(x, y, x + w, y + h), index);
}

// Window background: column in the low 5 bits, row mod 8 in the high 3.
uint8_t BackgroundIndex(int x, int y) {
    return static_cast<uint8_t>(x + 32 * (y % 8));
}
// Frame pieces, each one index: corners 101..104, top 105/106, bottom
// 107/108, left 109/110, right 111/112.
constexpr uint8_t kCornerTL = 101, kCornerTR = 102, kCornerBL = 103, kCornerBR = 104;
constexpr uint8_t kTop40 = 105, kTop48 = 106, kBottom40 = 107, kBottom48 = 108;
constexpr uint8_t kLeft8 = 109, kLeft16 = 110, kRight8 = 111, kRight16 = 112;
// Cursor cell (row r, column c) of frame f.
uint8_t CursorIndex(int f, int r, int c) {
    return static_cast<uint8_t>(150 + 16 * f + 4 * r + c);
}
// Text colour area: a pattern in which every offset shows.
uint8_t ColorAreaIndex(int x, int y) {
    return static_cast<uint8_t>((x * 7 + y * 13) % 250 + 1);
}
constexpr uint8_t kUpArrow = 90, kDownArrow = 91, kBackgroundPixel = 5;
constexpr uint8_t kShadowPiece1 = 30, kShadowPiece2 = 31, kColon = 210;

void MakeSkin(TGlimraSheet& skin, uint8_t textShadow) {
    skin.SetSize(160, 80);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) skin.ScanLine(y)[x] = BackgroundIndex(x, y);
    FillSkin(skin, 32, 0, 8, 8, kCornerTL);
    FillSkin(skin, 56, 0, 8, 8, kCornerTR);
    FillSkin(skin, 32, 24, 8, 8, kCornerBL);
    FillSkin(skin, 56, 24, 8, 8, kCornerBR);
    skin.ScanLine(0)[32] = 0;  // a clear pixel: the background shows through
    FillSkin(skin, 40, 0, 8, 8, kTop40);
    FillSkin(skin, 48, 0, 8, 8, kTop48);
    FillSkin(skin, 40, 24, 8, 8, kBottom40);
    FillSkin(skin, 48, 24, 8, 8, kBottom48);
    FillSkin(skin, 32, 8, 8, 8, kLeft8);
    FillSkin(skin, 32, 16, 8, 8, kLeft16);
    FillSkin(skin, 56, 8, 8, 8, kRight8);
    FillSkin(skin, 56, 16, 8, 8, kRight16);
    FillSkin(skin, 40, 8, 16, 8, kUpArrow);
    FillSkin(skin, 40, 16, 16, 8, kDownArrow);
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                FillSkin(skin, 64 + 32 * f + 8 * c, 8 * r, 8, 8, CursorIndex(f, r, c));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            FillSkin(skin, 128 + 8 * c, 8 * r, 8, 8, static_cast<uint8_t>(60 + 4 * r + c));
    skin.ScanLine(32)[0] = kBackgroundPixel;
    skin.ScanLine(32)[16] = textShadow;
    for (int d = 0; d < 10; ++d)
        FillSkin(skin, 32 + 8 * d, 32, 8, 16, static_cast<uint8_t>(200 + d));
    FillSkin(skin, 112, 32, 8, 16, kColon);
    FillSkin(skin, 128, 32, 16, 16, kShadowPiece1);
    FillSkin(skin, 144, 32, 16, 16, kShadowPiece2);
    skin.FillRect(Rect(144, 32, 152, 48), 0);  // piece 2 clear on its left half
    for (int y = 48; y < 80; ++y)
        for (int x = 0; x < 160; ++x) skin.ScanLine(y)[x] = ColorAreaIndex(x, y);
    DistinctPalette(skin);
}

class SystemGraphicTest : public testing::Test {
  protected:
    SystemGraphicTest() {
        FGraphic.SetGlyphSource(&FGlyphs);
        MakeSkin(FGraphic.Skin, 0);
        FGlyphs.Mask = Dot();
    }
    // The x of every lit pixel on the sheet's row y.
    std::vector<int> LitColumns(const TGlimraSheet& s, int y) const {
        std::vector<int> xs;
        for (int x = 0; x < s.Width(); ++x)
            if (s.ScanLine(y)[x] != 0) xs.push_back(x);
        return xs;
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> v;
        for (const auto& c : FGlyphs.Calls) v.push_back(c.second);
        return v;
    }
    uint8_t At(const TGlimraSheet& s, int x, int y) const { return s.ScanLine(y)[x]; }

    TFakeGlyphs FGlyphs;
    TQorSystemGraphic FGraphic;
};

// ---- Text --------------------------------------------------------------------------

TEST_F(SystemGraphicTest, PenAdvancesSixPixelsPerByte) {
    struct TCase {
        const char* Text;
        std::vector<std::string> Asked;  // characters the font was asked for
        std::vector<int> Dots;           // pens of the font-drawn characters
    };
    const std::vector<TCase> cases = {
        {"AB", {"A", "B"}, {10, 16}},
        {"A$$B", {"A", "$", "B"}, {10, 16, 22}},  // "$$" one "$", 6 px
        {"A$", {"A", "$"}, {10, 16}},             // a trailing "$" is the font's
        {"$1", {"$", "1"}, {10, 16}},             // "$" before a non-letter
        {"A\x01"
         "B",
         {"A", "B"},
         {10, 19}},  // byte 1: 3 px, nothing drawn
        {"\x01\x01"
         "A",
         {"A"},
         {16}},
        {"\xB0\xA1"
         "A",
         {"\xB0\xA1", "A"},
         {10, 22}},              // a double-byte character: 12 px
        {"A\xB0", {"A"}, {10}},  // a lead byte alone draws nothing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Text)));
        TGlimraSheet sheet;
        sheet.SetSize(200, 20);
        FGlyphs.Calls.clear();
        FGraphic.DrawText(sheet, 10, 0, c.Text, 0);
        EXPECT_EQ(Asked(), c.Asked);
        EXPECT_EQ(LitColumns(sheet, 2), c.Dots);
    }
}

TEST_F(SystemGraphicTest, DollarLetterDrawsTheSpecialGlyphTwelvePixelsWide) {
    TGlimraSheet sheet;
    sheet.SetSize(200, 20);
    FGraphic.DrawText(sheet, 10, 0, "A$Bc", 0);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"A", "c"}));
    // A at 10, the glyph of B at 16 .. 27, c at 28.
    std::vector<int> row2 = LitColumns(sheet, 2);
    EXPECT_EQ(row2.front(), 10);
    EXPECT_EQ(row2.back(), 28);

    // Each letter's glyph comes from its row and column of the glyph sheet.
    const std::vector<std::pair<char, TPoint>> letters = {
        {'A', {0, 0}},  {'M', {144, 0}},  {'N', {0, 12}}, {'Z', {144, 12}},
        {'a', {0, 24}}, {'m', {144, 24}}, {'n', {0, 36}}, {'z', {144, 36}},
    };
    for (const auto& [letter, at] : letters) {
        SCOPED_TRACE(letter);
        TGlimraSheet s;
        s.SetSize(40, 20);
        FGraphic.DrawText(s, 0, 0, std::string("$") + letter, 0);
        int lit = 0;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                const bool shape = FGraphic.GlyphSheet.ScanLine(at.Y + i)[at.X + j] != 0;
                lit += shape;
                ASSERT_EQ(At(s, j, i + 2) != 0, shape) << j << "," << i;
            }
        EXPECT_GT(lit, 0);
    }
}

TEST_F(SystemGraphicTest, ColourComesFromTheSkinCellOfTheColour) {
    FGlyphs.Mask = Full();
    for (int color : {0, 9, 13, 19, 23}) {
        SCOPED_TRACE(color);
        TGlimraSheet sheet;
        sheet.SetSize(40, 20);
        FGraphic.DrawText(sheet, 0, 0, "A", color);
        // Colour 13: the cell at (48, 64), its area from (50, 68); 23 wraps
        // back to the first row of cells.
        const int cx = 16 * (color % 10) + 2, cy = 48 + 16 * ((color / 10) % 2) + 4;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                ASSERT_EQ(At(sheet, j, i + 2), ColorAreaIndex(cx + j, cy + i)) << j << "," << i;
    }
}

TEST_F(SystemGraphicTest, ShadowFallsOneRightThreeDownAndTextCoversIt) {
    constexpr uint8_t kShadow = 77;
    MakeSkin(FGraphic.Skin, kShadow);
    // Two pixels on a diagonal: the shadow of (0, 0) lands where the text of
    // (1, 1) goes, and the later row wins.
    TGlyphMask m;
    m.Set(0, 0);
    m.Set(1, 1);
    FGlyphs.Mask = m;
    TGlimraSheet sheet;
    sheet.SetSize(40, 20);
    FGraphic.DrawText(sheet, 4, 1, "A", 0);
    const int ty = 1 + 2;  // text rows start 2 below Y
    EXPECT_EQ(At(sheet, 4, ty), ColorAreaIndex(2, 52));
    EXPECT_EQ(At(sheet, 5, ty + 1), ColorAreaIndex(3, 53));  // covers the first shadow
    EXPECT_EQ(At(sheet, 6, ty + 2), kShadow);                // shadow of (1, 1)
    int shadows = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) shadows += At(sheet, x, y) == kShadow;
    EXPECT_EQ(shadows, 1);

    // Shadow index 0: no shadow at all.
    MakeSkin(FGraphic.Skin, 0);
    TGlimraSheet plain;
    plain.SetSize(40, 20);
    FGraphic.DrawText(plain, 4, 1, "A", 0);
    EXPECT_EQ(At(plain, 6, ty + 2), 0);
}

TEST_F(SystemGraphicTest, CharactersWithinSixPixelsOfTheRightEdgeAreSkipped) {
    struct TCase {
        const char* Text;
        std::vector<int> Dots;
    };
    // A 36-px sheet: a character of b bytes at pen p is drawn when
    // p + 6 b + 6 < 36; the two full-width signs also when it equals 36.
    const std::vector<TCase> cases = {
        {"AAAAA", {0, 6, 12, 18}},         // the fifth (24 + 12 = 36) is skipped
        {"AAA\xB0\xA1", {0, 6, 12}},       // a double-byte one at 18 ends at 36
        {"AAA\xA3\xAC", {0, 6, 12, 18}},   // "，" may end right at the edge
        {"AAA\xA3\xAE", {0, 6, 12, 18}},   // "．" too
        {"AAAA\xA3\xAC", {0, 6, 12, 18}},  // but not beyond it
        {"AAAAA\x01"
         "A",
         {0, 6, 12, 18}},  // and nothing after the edge comes back
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Text)));
        TGlimraSheet sheet;
        sheet.SetSize(36, 16);
        FGraphic.DrawText(sheet, 0, 0, c.Text, 0);
        EXPECT_EQ(LitColumns(sheet, 2), c.Dots);
    }
}

TEST_F(SystemGraphicTest, TextNeverWritesOutsideTheSheet) {
    MakeSkin(FGraphic.Skin, 77);
    FGlyphs.Mask = Full();
    TGlimraSheet sheet;
    sheet.SetSize(30, 10);
    for (TPoint at : {TPoint{-7, -9}, TPoint{20, 5}, TPoint{-100, 0}, TPoint{0, 9},
                      TPoint{INT32_MAX - 3, INT32_MAX - 3}, TPoint{INT32_MIN, INT32_MIN}})
        FGraphic.DrawText(sheet, at.X, at.Y, "A\xB0\xA1$A$$", 3);
    // Pixels on the sheet's edges show the clipped parts did land.
    EXPECT_NE(At(sheet, 0, 0), 0);
}

TEST_F(SystemGraphicTest, FontFaceIsHandedToTheGlyphSource) {
    TGlimraSheet sheet;
    sheet.SetSize(100, 20);
    FGraphic.SetFontFace(1);
    FGraphic.DrawText(sheet, 0, 0, "A", 0);
    FGraphic.SetFontFace(0);
    FGraphic.DrawText(sheet, 0, 0, "A", 0);
    ASSERT_EQ(FGlyphs.Calls.size(), 2u);
    EXPECT_EQ(FGlyphs.Calls[0].first, 1);
    EXPECT_EQ(FGlyphs.Calls[1].first, 0);
}

TEST(SystemGraphicFont, WithoutAGlyphSourceTextComesFromTheSystemFont) {
    try {
        SystemFont();
    } catch (const ESystemFontError& e) {
        GTEST_SKIP() << "no Korean system font installed (run scripts/setup.sh): " << e.what();
    }
    TQorSystemGraphic graphic;
    MakeSkin(graphic.Skin, 0);
    TGlimraSheet sheet;
    sheet.SetSize(60, 16);
    graphic.DrawText(sheet, 0, 0,
                     "\xB0\xA1"
                     "A",
                     0);  // 가A
    int left = 0, right = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x) {
            if (sheet.ScanLine(y)[x] == 0) continue;
            (x < 12 ? left : right) += 1;
            EXPECT_LT(x, 24);
            EXPECT_GE(y, 2);
        }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 5);
}

// ---- Window backgrounds and frames -----------------------------------------------------

TEST_F(SystemGraphicTest, BackgroundStretchedOrTiled) {
    TGlimraSheet sheet;
    sheet.SetSize(70, 40);
    // Too small for a frame: the background alone.
    FGraphic.DrawWindowBack(sheet, 2, 1, 64, 7);
    for (int j = 0; j < 64; ++j) ASSERT_EQ(At(sheet, 2 + j, 1), BackgroundIndex(j / 2, 0)) << j;
    EXPECT_EQ(At(sheet, 2 + 63, 1 + 6), BackgroundIndex(31, 6 * 32 / 7));

    FGraphic.TileBackground = 1;
    FGraphic.DrawWindowBack(sheet, 2, 1, 64, 7);
    for (int j = 0; j < 64; ++j) ASSERT_EQ(At(sheet, 2 + j, 1), BackgroundIndex(j % 32, 0)) << j;
    EXPECT_EQ(At(sheet, 2 + 40, 1 + 6), BackgroundIndex(8, 6));

    // A stretch that is not a whole multiple; index 0 is copied as well.
    FGraphic.TileBackground = 0;
    sheet.FillRect(sheet.BoundsRect(), 99);
    FGraphic.DrawWindowBack(sheet, 0, 0, 48, 5);
    EXPECT_EQ(At(sheet, 0, 0), 0);
    EXPECT_EQ(At(sheet, 1, 0), BackgroundIndex(0, 0));
    EXPECT_EQ(At(sheet, 2, 0), BackgroundIndex(1, 0));
    EXPECT_EQ(At(sheet, 47, 0), BackgroundIndex(31, 0));
    EXPECT_EQ(At(sheet, 47, 4), BackgroundIndex(31, 4 * 32 / 5));
    EXPECT_EQ(At(sheet, 48, 0), 99);
}

// The skin piece that shows in the 8 x 8 block at (x, y): its pixel (4, 4).
uint8_t Block(const TGlimraSheet& s, int x, int y) {
    return s.ScanLine(y + 4)[x + 4];
}

TEST_F(SystemGraphicTest, FrameAlternatesEdgePiecesAndEndsWithCorners) {
    TGlimraSheet sheet;
    sheet.SetSize(60, 40);
    FGraphic.DrawWindowBack(sheet, 4, 2, 40, 32);
    // Top and bottom: steps 1..3, odd steps the second piece.
    EXPECT_EQ(Block(sheet, 4, 2), kCornerTL);
    EXPECT_EQ(Block(sheet, 12, 2), kTop48);
    EXPECT_EQ(Block(sheet, 20, 2), kTop40);
    EXPECT_EQ(Block(sheet, 28, 2), kTop48);
    EXPECT_EQ(Block(sheet, 36, 2), kCornerTR);
    EXPECT_EQ(Block(sheet, 12, 26), kBottom48);
    EXPECT_EQ(Block(sheet, 20, 26), kBottom40);
    EXPECT_EQ(Block(sheet, 36, 26), kCornerBR);
    EXPECT_EQ(Block(sheet, 4, 26), kCornerBL);
    // Sides: steps 1..2.
    EXPECT_EQ(Block(sheet, 4, 10), kLeft16);
    EXPECT_EQ(Block(sheet, 4, 18), kLeft8);
    EXPECT_EQ(Block(sheet, 36, 10), kRight16);
    EXPECT_EQ(Block(sheet, 36, 18), kRight8);
    // The inside keeps the background; a clear frame pixel lets it through.
    EXPECT_EQ(Block(sheet, 20, 10), BackgroundIndex((16 + 4) * 32 / 40, (8 + 4) * 32 / 32));
    EXPECT_EQ(At(sheet, 4, 2), BackgroundIndex(0, 0));
}

TEST_F(SystemGraphicTest, SmallAndOddSizedWindows) {
    // 16 x 16: the four corners only.
    TGlimraSheet s16;
    s16.SetSize(16, 16);
    FGraphic.DrawWindowBack(s16, 0, 0, 16, 16);
    EXPECT_EQ(Block(s16, 0, 0), kCornerTL);
    EXPECT_EQ(Block(s16, 8, 0), kCornerTR);
    EXPECT_EQ(Block(s16, 0, 8), kCornerBL);
    EXPECT_EQ(Block(s16, 8, 8), kCornerBR);

    // 20 x 20: one edge piece, which the right corner partly covers.
    TGlimraSheet s20;
    s20.SetSize(20, 20);
    FGraphic.DrawWindowBack(s20, 0, 0, 20, 20);
    EXPECT_EQ(At(s20, 11, 0), kTop48);
    EXPECT_EQ(At(s20, 12, 0), kCornerTR);
    EXPECT_EQ(At(s20, 0, 11), kLeft16);
    EXPECT_EQ(At(s20, 0, 12), kCornerBL);

    // 8 x 7: background, no frame.
    TGlimraSheet s8;
    s8.SetSize(8, 7);
    FGraphic.DrawWindowBack(s8, 0, 0, 8, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(At(s8, x, y), BackgroundIndex(x * 4, y * 32 / 7));

    // Windows far larger than the sheet or partly outside it stay cheap and
    // inside the sheet.
    TGlimraSheet small;
    small.SetSize(24, 24);
    FGraphic.DrawWindowBack(small, -4, -4, INT32_MAX, INT32_MAX);
    EXPECT_EQ(At(small, 3, 3), kCornerTL);
    EXPECT_EQ(At(small, 4, 0), kTop48);
    EXPECT_EQ(At(small, 0, 4), kLeft16);
    FGraphic.DrawWindowBack(small, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    FGraphic.DrawWindowBack(small, 20, 20, 0, 5);
}

TEST_F(SystemGraphicTest, CursorIsANineSliceOfItsFrame) {
    TGlimraSheet sheet;
    sheet.SetSize(60, 40);
    FGraphic.DrawCursor(sheet, Rect(4, 2, 44, 34), 1);  // 40 x 32
    // Rows 0..3 of blocks: the block rows 0, 2, 1, 3; columns 0, 2, 1, 2, 3.
    const int rowCell[] = {0, 2, 1, 3};
    const int colCell[] = {0, 2, 1, 2, 3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Block(sheet, 4 + 8 * c, 2 + 8 * r), CursorIndex(1, rowCell[r], colCell[c]))
                << r << "," << c;

    // Frame 0, and the corners placed from the rectangle's right and bottom.
    TGlimraSheet odd;
    odd.SetSize(30, 30);
    FGraphic.DrawCursor(odd, Rect(0, 0, 20, 12), 0);
    EXPECT_EQ(At(odd, 0, 0), CursorIndex(0, 0, 0));
    EXPECT_EQ(At(odd, 11, 0), CursorIndex(0, 0, 2));
    EXPECT_EQ(At(odd, 12, 0), CursorIndex(0, 0, 3));
    EXPECT_EQ(At(odd, 19, 11), CursorIndex(0, 3, 3));
    EXPECT_EQ(At(odd, 20, 0), 0);

    // Below 8 in either direction: nothing.
    TGlimraSheet none;
    none.SetSize(30, 30);
    FGraphic.DrawCursor(none, Rect(0, 0, 7, 20), 0);
    FGraphic.DrawCursor(none, Rect(0, 0, 20, 7), 0);
    FGraphic.DrawCursor(none, Rect(10, 10, 0, 0), 0);
    for (int y = 0; y < 30; ++y) ASSERT_EQ(LitColumns(none, y), std::vector<int>{});
}

// ---- Screen board ------------------------------------------------------------------

class SystemGraphicBoardTest : public SystemGraphicTest {
  protected:
    SystemGraphicBoardTest() { FBoard.SetSize(320, 240); }
    uint16_t Color(uint8_t index) const { return FGraphic.Skin.DisplayPalette[index]; }
    uint16_t Px(int x, int y) const { return FBoard.ScanLine(y)[x]; }
    TGlimraBoard FBoard;
};

TEST_F(SystemGraphicBoardTest, TimerShowsMinutesAndSecondsWithABlinkingColon) {
    struct TCase {
        int32_t Frames;
        const char* Digits;  // the four digit glyphs
        bool Colon;
    };
    const std::vector<TCase> cases = {
        {3630, "0100", true},  // 01:00, 3630 mod 60 = 30
        {3600, "0100", false},
        {59, "0000", true},
        {60 * 60 * 99 + 60 * 59 + 29, "9959", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Frames);
        FBoard.Clear();
        FGraphic.DrawTimer(FBoard, 10, 20, c.Frames);
        const int xs[] = {10, 18, 34, 42};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Px(xs[i] + 3, 27), Color(static_cast<uint8_t>(200 + c.Digits[i] - '0'))) << i;
        EXPECT_EQ(Px(26 + 3, 27), c.Colon ? Color(kColon) : 0);
    }
}

TEST_F(SystemGraphicBoardTest, ArrowsGlyphsAndBackgroundColour) {
    FGraphic.DrawUpArrow(FBoard, 10, 10);
    FGraphic.DrawDownArrow(FBoard, 40, 10);
    FGraphic.DrawGlyph8(FBoard, 70, 10, 2, 3);
    EXPECT_EQ(Px(10, 10), Color(kUpArrow));
    EXPECT_EQ(Px(25, 17), Color(kUpArrow));
    EXPECT_EQ(Px(26, 10), 0);
    EXPECT_EQ(Px(40, 10), Color(kDownArrow));
    EXPECT_EQ(Px(70, 10), Color(60 + 4 * 2 + 3));
    EXPECT_EQ(Px(78, 10), 0);

    FGraphic.Skin.SetPaletteEntry(kBackgroundPixel, 10, 20, 30);
    EXPECT_EQ(FGraphic.BackgroundColor(), 0x1E140Au);
}

TEST_F(SystemGraphicBoardTest, ShadowOpacityIsAQuarterOfTheValueKeptInRange) {
    FGraphic.DrawShadow(FBoard, 10, 10, 1020);    // opacity 255: solid
    EXPECT_EQ(Px(10, 10), Color(kShadowPiece1));  // piece 2 is clear here
    EXPECT_EQ(Px(20, 10), Color(kShadowPiece2));  // and drawn over piece 1 here
    EXPECT_EQ(FGraphic.Skin.Opacity, 255);

    for (int32_t value : {0, 3, -400, INT32_MIN}) {
        SCOPED_TRACE(value);
        FBoard.Clear();
        FGraphic.DrawShadow(FBoard, 10, 10, value);
        EXPECT_EQ(Px(10, 10), 0);
        EXPECT_EQ(FGraphic.Skin.Opacity, 255);
    }
    FBoard.Clear();
    FGraphic.DrawShadow(FBoard, 10, 10, INT32_MAX);
    EXPECT_EQ(Px(20, 10), Color(kShadowPiece2));

    // Half opacity: a blend, neither black nor the full colour.
    FBoard.Clear();
    FGraphic.DrawShadow(FBoard, 10, 10, 512);
    EXPECT_NE(Px(20, 10), 0);
    EXPECT_NE(Px(20, 10), Color(kShadowPiece2));
}

// ---- Loading -------------------------------------------------------------------------

class SystemGraphicLoadTest : public SystemGraphicTest {
  protected:
    SystemGraphicLoadTest() : FConfigEnv("XDG_CONFIG_HOME", FConfig.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(FGame.Path());
    }
    ~SystemGraphicLoadTest() override {
        CloseRuntimeRegistry();
        GameFolder.clear();
    }
    TTempFolder FGame, FConfig;

  private:
    TScopedEnv FConfigEnv;
};

TEST_F(SystemGraphicLoadTest, LoadsTheSkinFromTheSystemFolder) {
    TBitmap bm;
    bm.Width = 160;
    bm.Height = 80;
    bm.PaletteCount = 256;
    bm.Pixels.assign(160 * 80, 0);
    bm.Pixels[32 * 160 + 0] = 7;
    bm.Palette[7] = {1, 2, 3, 0};
    TMemoryStream png;
    WritePng(bm, png);
    FGame.Write("System/Skin1.png", png.AsString());

    FGraphic.LoadGraphic("skin1");
    EXPECT_EQ(FGraphic.Skin.Width(), 160);
    EXPECT_EQ(FGraphic.Skin.Height(), 80);
    EXPECT_EQ(FGraphic.Skin.ScanLine(32)[0], 7);
    EXPECT_EQ(FGraphic.BackgroundColor(), 0x030201u);

    FGraphic.LoadGraphic("");
    EXPECT_EQ(FGraphic.Skin.ScanLine(32)[0], 0);
}

TEST_F(SystemGraphicLoadTest, MissingOrDamagedSkinRaisesAndLeavesItClear) {
    try {
        FGraphic.LoadGraphic("Missing");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Missing");
    }
    EXPECT_EQ(FGraphic.Skin.ScanLine(0)[1], 0);

    MakeSkin(FGraphic.Skin, 0);
    FGame.Write("System/Broken.png", "\x89PNG\r\n\x1a\n-not-a-png");
    EXPECT_THROW(FGraphic.LoadGraphic("Broken"), Exception);
    EXPECT_EQ(FGraphic.Skin.ScanLine(0)[1], 0);
    EXPECT_EQ(FGraphic.Skin.Width(), 160);
}

}  // namespace
