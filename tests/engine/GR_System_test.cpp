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
class FakeGlyphs : public TGlyphSource {
  public:
    TGlyphMask Glyph(int32_t face, std::string_view character) override {
        calls.emplace_back(face, std::string(character));
        return mask;
    }
    TGlyphMask mask;
    std::vector<std::pair<int32_t, std::string>> calls;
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
        graphic.SetGlyphSource(&glyphs);
        MakeSkin(graphic.Skin, 0);
        glyphs.mask = Dot();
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
        for (const auto& c : glyphs.calls) v.push_back(c.second);
        return v;
    }
    uint8_t At(const TGlimraSheet& s, int x, int y) const { return s.ScanLine(y)[x]; }

    FakeGlyphs glyphs;
    TQorSystemGraphic graphic;
};

// ---- Text --------------------------------------------------------------------------

TEST_F(SystemGraphicTest, PenAdvancesSixPixelsPerByte) {
    struct Case {
        const char* text;
        std::vector<std::string> asked;  // characters the font was asked for
        std::vector<int> dots;           // pens of the font-drawn characters
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        TGlimraSheet sheet;
        sheet.SetSize(200, 20);
        glyphs.calls.clear();
        graphic.DrawText(sheet, 10, 0, c.text, 0);
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_EQ(LitColumns(sheet, 2), c.dots);
    }
}

TEST_F(SystemGraphicTest, DollarLetterDrawsTheSpecialGlyphTwelvePixelsWide) {
    TGlimraSheet sheet;
    sheet.SetSize(200, 20);
    graphic.DrawText(sheet, 10, 0, "A$Bc", 0);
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
        graphic.DrawText(s, 0, 0, std::string("$") + letter, 0);
        int lit = 0;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                const bool shape = graphic.GlyphSheet.ScanLine(at.Y + i)[at.X + j] != 0;
                lit += shape;
                ASSERT_EQ(At(s, j, i + 2) != 0, shape) << j << "," << i;
            }
        EXPECT_GT(lit, 0);
    }
}

TEST_F(SystemGraphicTest, ColourComesFromTheSkinCellOfTheColour) {
    glyphs.mask = Full();
    for (int color : {0, 9, 13, 19, 23}) {
        SCOPED_TRACE(color);
        TGlimraSheet sheet;
        sheet.SetSize(40, 20);
        graphic.DrawText(sheet, 0, 0, "A", color);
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
    MakeSkin(graphic.Skin, kShadow);
    // Two pixels on a diagonal: the shadow of (0, 0) lands where the text of
    // (1, 1) goes, and the later row wins.
    TGlyphMask m;
    m.Set(0, 0);
    m.Set(1, 1);
    glyphs.mask = m;
    TGlimraSheet sheet;
    sheet.SetSize(40, 20);
    graphic.DrawText(sheet, 4, 1, "A", 0);
    const int ty = 1 + 2;  // text rows start 2 below Y
    EXPECT_EQ(At(sheet, 4, ty), ColorAreaIndex(2, 52));
    EXPECT_EQ(At(sheet, 5, ty + 1), ColorAreaIndex(3, 53));  // covers the first shadow
    EXPECT_EQ(At(sheet, 6, ty + 2), kShadow);                // shadow of (1, 1)
    int shadows = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) shadows += At(sheet, x, y) == kShadow;
    EXPECT_EQ(shadows, 1);

    // Shadow index 0: no shadow at all.
    MakeSkin(graphic.Skin, 0);
    TGlimraSheet plain;
    plain.SetSize(40, 20);
    graphic.DrawText(plain, 4, 1, "A", 0);
    EXPECT_EQ(At(plain, 6, ty + 2), 0);
}

TEST_F(SystemGraphicTest, CharactersWithinSixPixelsOfTheRightEdgeAreSkipped) {
    struct Case {
        const char* text;
        std::vector<int> dots;
    };
    // A 36-px sheet: a character of b bytes at pen p is drawn when
    // p + 6 b + 6 < 36; the two full-width signs also when it equals 36.
    const std::vector<Case> cases = {
        {"AAAAA", {0, 6, 12, 18}},         // the fifth (24 + 12 = 36) is skipped
        {"AAA\xB0\xA1", {0, 6, 12}},       // a double-byte one at 18 ends at 36
        {"AAA\xA3\xAC", {0, 6, 12, 18}},   // "，" may end right at the edge
        {"AAA\xA3\xAE", {0, 6, 12, 18}},   // "．" too
        {"AAAA\xA3\xAC", {0, 6, 12, 18}},  // but not beyond it
        {"AAAAA\x01"
         "A",
         {0, 6, 12, 18}},  // and nothing after the edge comes back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        TGlimraSheet sheet;
        sheet.SetSize(36, 16);
        graphic.DrawText(sheet, 0, 0, c.text, 0);
        EXPECT_EQ(LitColumns(sheet, 2), c.dots);
    }
}

TEST_F(SystemGraphicTest, TextNeverWritesOutsideTheSheet) {
    MakeSkin(graphic.Skin, 77);
    glyphs.mask = Full();
    TGlimraSheet sheet;
    sheet.SetSize(30, 10);
    for (TPoint at : {TPoint{-7, -9}, TPoint{20, 5}, TPoint{-100, 0}, TPoint{0, 9},
                      TPoint{INT32_MAX - 3, INT32_MAX - 3}, TPoint{INT32_MIN, INT32_MIN}})
        graphic.DrawText(sheet, at.X, at.Y, "A\xB0\xA1$A$$", 3);
    // Pixels on the sheet's edges show the clipped parts did land.
    EXPECT_NE(At(sheet, 0, 0), 0);
}

TEST_F(SystemGraphicTest, FontFaceIsHandedToTheGlyphSource) {
    TGlimraSheet sheet;
    sheet.SetSize(100, 20);
    graphic.SetFontFace(1);
    graphic.DrawText(sheet, 0, 0, "A", 0);
    graphic.SetFontFace(0);
    graphic.DrawText(sheet, 0, 0, "A", 0);
    ASSERT_EQ(glyphs.calls.size(), 2u);
    EXPECT_EQ(glyphs.calls[0].first, 1);
    EXPECT_EQ(glyphs.calls[1].first, 0);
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
    graphic.DrawWindowBack(sheet, 2, 1, 64, 7);
    for (int j = 0; j < 64; ++j) ASSERT_EQ(At(sheet, 2 + j, 1), BackgroundIndex(j / 2, 0)) << j;
    EXPECT_EQ(At(sheet, 2 + 63, 1 + 6), BackgroundIndex(31, 6 * 32 / 7));

    graphic.TileBackground = 1;
    graphic.DrawWindowBack(sheet, 2, 1, 64, 7);
    for (int j = 0; j < 64; ++j) ASSERT_EQ(At(sheet, 2 + j, 1), BackgroundIndex(j % 32, 0)) << j;
    EXPECT_EQ(At(sheet, 2 + 40, 1 + 6), BackgroundIndex(8, 6));

    // A stretch that is not a whole multiple; index 0 is copied as well.
    graphic.TileBackground = 0;
    sheet.FillRect(sheet.BoundsRect(), 99);
    graphic.DrawWindowBack(sheet, 0, 0, 48, 5);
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
    graphic.DrawWindowBack(sheet, 4, 2, 40, 32);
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
    graphic.DrawWindowBack(s16, 0, 0, 16, 16);
    EXPECT_EQ(Block(s16, 0, 0), kCornerTL);
    EXPECT_EQ(Block(s16, 8, 0), kCornerTR);
    EXPECT_EQ(Block(s16, 0, 8), kCornerBL);
    EXPECT_EQ(Block(s16, 8, 8), kCornerBR);

    // 20 x 20: one edge piece, which the right corner partly covers.
    TGlimraSheet s20;
    s20.SetSize(20, 20);
    graphic.DrawWindowBack(s20, 0, 0, 20, 20);
    EXPECT_EQ(At(s20, 11, 0), kTop48);
    EXPECT_EQ(At(s20, 12, 0), kCornerTR);
    EXPECT_EQ(At(s20, 0, 11), kLeft16);
    EXPECT_EQ(At(s20, 0, 12), kCornerBL);

    // 8 x 7: background, no frame.
    TGlimraSheet s8;
    s8.SetSize(8, 7);
    graphic.DrawWindowBack(s8, 0, 0, 8, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(At(s8, x, y), BackgroundIndex(x * 4, y * 32 / 7));

    // Windows far larger than the sheet or partly outside it stay cheap and
    // inside the sheet.
    TGlimraSheet small;
    small.SetSize(24, 24);
    graphic.DrawWindowBack(small, -4, -4, INT32_MAX, INT32_MAX);
    EXPECT_EQ(At(small, 3, 3), kCornerTL);
    EXPECT_EQ(At(small, 4, 0), kTop48);
    EXPECT_EQ(At(small, 0, 4), kLeft16);
    graphic.DrawWindowBack(small, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    graphic.DrawWindowBack(small, 20, 20, 0, 5);
}

TEST_F(SystemGraphicTest, CursorIsANineSliceOfItsFrame) {
    TGlimraSheet sheet;
    sheet.SetSize(60, 40);
    graphic.DrawCursor(sheet, Rect(4, 2, 44, 34), 1);  // 40 x 32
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
    graphic.DrawCursor(odd, Rect(0, 0, 20, 12), 0);
    EXPECT_EQ(At(odd, 0, 0), CursorIndex(0, 0, 0));
    EXPECT_EQ(At(odd, 11, 0), CursorIndex(0, 0, 2));
    EXPECT_EQ(At(odd, 12, 0), CursorIndex(0, 0, 3));
    EXPECT_EQ(At(odd, 19, 11), CursorIndex(0, 3, 3));
    EXPECT_EQ(At(odd, 20, 0), 0);

    // Below 8 in either direction: nothing.
    TGlimraSheet none;
    none.SetSize(30, 30);
    graphic.DrawCursor(none, Rect(0, 0, 7, 20), 0);
    graphic.DrawCursor(none, Rect(0, 0, 20, 7), 0);
    graphic.DrawCursor(none, Rect(10, 10, 0, 0), 0);
    for (int y = 0; y < 30; ++y) ASSERT_EQ(LitColumns(none, y), std::vector<int>{});
}

// ---- Screen board ------------------------------------------------------------------

class SystemGraphicBoardTest : public SystemGraphicTest {
  protected:
    SystemGraphicBoardTest() { board.SetSize(320, 240); }
    uint16_t Color(uint8_t index) const { return graphic.Skin.DisplayPalette[index]; }
    uint16_t Px(int x, int y) const { return board.ScanLine(y)[x]; }
    TGlimraBoard board;
};

TEST_F(SystemGraphicBoardTest, TimerShowsMinutesAndSecondsWithABlinkingColon) {
    struct Case {
        int32_t frames;
        const char* digits;  // the four digit glyphs
        bool colon;
    };
    const std::vector<Case> cases = {
        {3630, "0100", true},  // 01:00, 3630 mod 60 = 30
        {3600, "0100", false},
        {59, "0000", true},
        {60 * 60 * 99 + 60 * 59 + 29, "9959", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        board.Clear();
        graphic.DrawTimer(board, 10, 20, c.frames);
        const int xs[] = {10, 18, 34, 42};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Px(xs[i] + 3, 27), Color(static_cast<uint8_t>(200 + c.digits[i] - '0'))) << i;
        EXPECT_EQ(Px(26 + 3, 27), c.colon ? Color(kColon) : 0);
    }
}

TEST_F(SystemGraphicBoardTest, ArrowsGlyphsAndBackgroundColour) {
    graphic.DrawUpArrow(board, 10, 10);
    graphic.DrawDownArrow(board, 40, 10);
    graphic.DrawGlyph8(board, 70, 10, 2, 3);
    EXPECT_EQ(Px(10, 10), Color(kUpArrow));
    EXPECT_EQ(Px(25, 17), Color(kUpArrow));
    EXPECT_EQ(Px(26, 10), 0);
    EXPECT_EQ(Px(40, 10), Color(kDownArrow));
    EXPECT_EQ(Px(70, 10), Color(60 + 4 * 2 + 3));
    EXPECT_EQ(Px(78, 10), 0);

    graphic.Skin.SetPaletteEntry(kBackgroundPixel, 10, 20, 30);
    EXPECT_EQ(graphic.BackgroundColor(), 0x1E140Au);
}

TEST_F(SystemGraphicBoardTest, ShadowOpacityIsAQuarterOfTheValueKeptInRange) {
    graphic.DrawShadow(board, 10, 10, 1020);      // opacity 255: solid
    EXPECT_EQ(Px(10, 10), Color(kShadowPiece1));  // piece 2 is clear here
    EXPECT_EQ(Px(20, 10), Color(kShadowPiece2));  // and drawn over piece 1 here
    EXPECT_EQ(graphic.Skin.Opacity, 255);

    for (int32_t value : {0, 3, -400, INT32_MIN}) {
        SCOPED_TRACE(value);
        board.Clear();
        graphic.DrawShadow(board, 10, 10, value);
        EXPECT_EQ(Px(10, 10), 0);
        EXPECT_EQ(graphic.Skin.Opacity, 255);
    }
    board.Clear();
    graphic.DrawShadow(board, 10, 10, INT32_MAX);
    EXPECT_EQ(Px(20, 10), Color(kShadowPiece2));

    // Half opacity: a blend, neither black nor the full colour.
    board.Clear();
    graphic.DrawShadow(board, 10, 10, 512);
    EXPECT_NE(Px(20, 10), 0);
    EXPECT_NE(Px(20, 10), Color(kShadowPiece2));
}

// ---- Loading -------------------------------------------------------------------------

class SystemGraphicLoadTest : public SystemGraphicTest {
  protected:
    SystemGraphicLoadTest() : config_("XDG_CONFIG_HOME", config.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(game.Path());
    }
    ~SystemGraphicLoadTest() override {
        CloseRuntimeRegistry();
        GameFolder.clear();
    }
    TTempFolder game, config;

  private:
    TScopedEnv config_;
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
    game.Write("System/Skin1.png", png.AsString());

    graphic.LoadGraphic("skin1");
    EXPECT_EQ(graphic.Skin.Width(), 160);
    EXPECT_EQ(graphic.Skin.Height(), 80);
    EXPECT_EQ(graphic.Skin.ScanLine(32)[0], 7);
    EXPECT_EQ(graphic.BackgroundColor(), 0x030201u);

    graphic.LoadGraphic("");
    EXPECT_EQ(graphic.Skin.ScanLine(32)[0], 0);
}

TEST_F(SystemGraphicLoadTest, MissingOrDamagedSkinRaisesAndLeavesItClear) {
    try {
        graphic.LoadGraphic("Missing");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Missing");
    }
    EXPECT_EQ(graphic.Skin.ScanLine(0)[1], 0);

    MakeSkin(graphic.Skin, 0);
    game.Write("System/Broken.png", "\x89PNG\r\n\x1a\n-not-a-png");
    EXPECT_THROW(graphic.LoadGraphic("Broken"), Exception);
    EXPECT_EQ(graphic.Skin.ScanLine(0)[1], 0);
    EXPECT_EQ(graphic.Skin.Width(), 160);
}

}  // namespace
