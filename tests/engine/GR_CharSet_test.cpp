/*
 * Exercises the cache of character sheets: finding and loading them by name, cutting a frame out,
 * blending it and dropping unused entries. Drawing is checked with two sheets whose palette
 * indices encode the column and the row, so a drawn pixel can be traced back to its place in the
 * sheet. The cache keeps names, sheets and used marks in parallel lists that must stay in step.
 * Acquire sets marks, ClearUsedMarks resets them, and PurgeUnused goes by them.
 */
#include "engine/GR_CharSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GraphicFixtures.h"
#include "engine/RuntimeData.h"
#include "support/TempFolderFixture.h"

namespace {

using namespace gfxfix;

// The 24 x 32 frame covers 28 to 51 across and 28 to 59 down, which leaves a margin on all sides
// where stray pixels would show.
constexpr int32_t kBoardSize = 80;
constexpr int32_t kX = 40, kY = 60;  // the frame's bottom centre

// A cache holding two sheets whose pixels tell their column (entry 0, a
// PNG) and their row (entry 1, an XYZ file).
class GR_CharSet : public ::testing::Test {
  protected:
    void SetUp() override {
        SetGameFolder(folder.Path());
        WritePicture(folder.Path(), "CharSet", "Columns.png", ColumnPicture(288, 256));
        WritePicture(folder.Path(), "CharSet", "Rows.xyz", RowPicture(288, 256));
        // The order matters: the first name gets entry 0 and the second entry 1, and the tests
        // below use these numbers directly.
        ASSERT_EQ(cache.Acquire("Columns"), 0);
        ASSERT_EQ(cache.Acquire("Rows"), 1);
        board.SetSize(kBoardSize, kBoardSize);
    }

    // Sheet position of each board pixel; {-1, -1} where nothing was drawn.
    std::vector<TPoint> Trace(int32_t charIndex, int32_t direction, int32_t pattern) {
        // Draws the same frame from both sheets and joins the results: sheet 0 supplies X and
        // sheet 1 supplies Y. Starting from -1 means that a pixel drawn from just one of them
        // keeps a -1 and fails the comparison.
        std::vector<TPoint> src(kBoardSize * kBoardSize, TPoint{-1, -1});
        for (int32_t sheet = 0; sheet < 2; ++sheet) {
            TIndexReader read(cache.Sheets(sheet));
            FillUndrawn(board);
            cache.DrawCharacter(board, kX, kY, sheet, charIndex, direction, pattern, 0);
            for (int32_t y = 0; y < kBoardSize; ++y) {
                for (int32_t x = 0; x < kBoardSize; ++x) {
                    // The pictures store 1 + coordinate / 2, so that 288 columns fit into a byte.
                    // Going back gives the even coordinate: column 287 has index 144 and returns
                    // as 286.
                    const int i = read(board, x, y);
                    if (i <= 0) continue;
                    (sheet == 0 ? src[y * kBoardSize + x].X : src[y * kBoardSize + x].Y) =
                        (i - 1) * 2;
                }
            }
        }
        return src;
    }

    TTempFolder folder;
    // Names not found in the game folder are looked up through the registry
    // key of the run-time package, which must not land in the real home.
    TTempFolder config;
    TScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    TQorCharSetGraphic cache;
    TGlimraBoard board;
};

TEST_F(GR_CharSet, FramesComeFromTheirCharacterDirectionAndPattern) {
    struct Case {
        int32_t Char, Direction, Pattern;
        int32_t X, Y;
    };
    // A character takes 72 x 128 pixels, four to a row, with three 24-pixel columns and four
    // 32-pixel direction rows. Character 5, direction 3, pattern 3 gives 72 + 24 = 96 and 128 + 96
    // = 224, as pattern 3 repeats the column of pattern 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 1, 1, 24, 32},
        {3, 2, 2, 264, 64},
        {5, 3, 3, 96, 224},
        {7, 0, 3, 240, 128},
        {6, 2, 0, 144, 192},
        // Directions beyond the four rows show the first row.
        {1, 4, 0, 72, 0},
        {4, -1, 2, 48, 128},
        {2, 7, 1, 168, 0},
    };
    for (const Case& c : cases) {
        const auto src = Trace(c.Char, c.Direction, c.Pattern);
        // Ends both loops at the first wrong pixel, so a bad case reports once instead of
        // thousands of times.
        bool ok = true;
        for (int32_t y = 0; y < kBoardSize && ok; ++y) {
            for (int32_t x = 0; x < kBoardSize && ok; ++x) {
                // Top-left at (X - 12, Y - 32), 24 x 32.
                const int32_t fx = x - (kX - 12), fy = y - (kY - 32);
                const bool inside = fx >= 0 && fx < 24 && fy >= 0 && fy < 32;
                // The lowest bit is dropped because Trace can recover only even coordinates.
                const TPoint want =
                    inside ? TPoint{c.X + (fx & ~1), c.Y + (fy & ~1)} : TPoint{-1, -1};
                ok = src[y * kBoardSize + x] == want;
                EXPECT_TRUE(ok) << "character " << c.Char << " direction " << c.Direction
                                << " pattern " << c.Pattern << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(GR_CharSet, IndicesOutsideTheSheetDrawNothing) {
    struct Case {
        const char* What;
        int32_t Sheet, Char, Pattern, Mode;
    };
    // The valid ranges are sheets 0 to 1 in this cache, characters 0 to 7, patterns 0 to 3 and
    // modes 0 to 3. Unlike a direction out of range, these have no fallback frame.
    const Case cases[] = {
        {"sheet -1", -1, 0, 0, 0},   {"sheet past the cache", 2, 0, 0, 0},
        {"character 8", 0, 8, 0, 0}, {"character -1", 0, -1, 0, 0},
        {"pattern 4", 0, 0, 4, 0},   {"pattern -1", 0, 0, -1, 0},
        {"mode 4", 0, 0, 0, 4},      {"mode -1", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        FillUndrawn(board);
        cache.DrawCharacter(board, kX, kY, c.Sheet, c.Char, 2, c.Pattern, c.Mode);
        EXPECT_TRUE(BoardUntouched(board)) << c.What;
    }
}

TEST_F(GR_CharSet, BushModesSplitTheRowsAndHalveTheOpacity) {
    struct Case {
        int32_t Mode, Level;
        int32_t FullRows, Full, Half;
    };
    // Full opacity is 255 - 30 * level, held within 0 to 255, and the half value is that divided
    // by 2 and rounded down. Level 3 gives 165 and 82; level 9 would give -15 and becomes 0. The
    // mode sets how many upper rows stay at full opacity: 32, 21, 16 or 0.
    const Case cases[] = {
        {0, 0, 32, 255, 127},
        {0, 3, 32, 165, 82},
        {1, 0, 21, 255, 127},
        {1, 7, 21, 45, 22},
        {2, 2, 16, 195, 97},
        {3, 1, 0, 225, 112},
        // Levels from save data outside 0..7: the opacity stays within 0..255.
        {1, -3, 21, 255, 127},
        {2, 9, 16, 0, 0},
        {1, INT32_MIN, 21, 255, 127},
    };
    constexpr uint32_t kBackground = 0x305070;
    // The cache's own sheet, so the reference drawing below uses the same pixels, palette and tone
    // as DrawCharacter.
    TGlimraSheet& sheet = cache.Sheets(1);
    TGlimraBoard expected;
    expected.SetSize(kBoardSize, kBoardSize);
    for (const Case& c : cases) {
        cache.TransparencyLevel = c.Level;
        board.FillRect(TRect{0, 0, kBoardSize, kBoardSize}, kBackground);
        // Comes before the reference loop, which overwrites the sheet's opacity.
        cache.DrawCharacter(board, kX, kY, 1, 6, 3, 1, c.Mode);
        // Row by row, the frame (character 6, direction 3, pattern 1) as the
        // board blends it at the opacity that row should have.
        expected.FillRect(TRect{0, 0, kBoardSize, kBoardSize}, kBackground);
        for (int32_t r = 0; r < 32; ++r) {
            sheet.Opacity = r < c.FullRows ? c.Full : c.Half;
            // Character 6, direction 3, pattern 1 starts at 144 + 24 = 168 and 128 + 96 = 224; one
            // row is taken at a time.
            expected.Draw(kX - 12, kY - 32 + r, sheet, TRect{168, 224 + r, 192, 225 + r});
        }
        for (int32_t y = 0; y < kBoardSize; ++y)
            for (int32_t x = 0; x < kBoardSize; ++x)
                ASSERT_EQ(board.ScanLine(y)[x], expected.ScanLine(y)[x])
                    << "mode " << c.Mode << " level " << c.Level << " at " << x << "," << y;
    }
}

TEST_F(GR_CharSet, DrawingStateIsAppliedToTheSheet) {
    TGlimraSheet& sheet = cache.Sheets(0);
    cache.Transparent = true;
    cache.Greyscale = true;
    // The settings live in the cache and reach the sheet when a character is drawn, so a draw must
    // come before the checks.
    cache.DrawCharacter(board, kX, kY, 0, 0, 0, 0, 0);
    EXPECT_TRUE(sheet.Transparent);
    EXPECT_EQ(sheet.Tone1.Saturation, 0);
    EXPECT_EQ(sheet.Tone1.Red, 100);
    cache.Transparent = false;
    cache.Greyscale = false;
    cache.DrawCharacter(board, kX, kY, 0, 0, 0, 0, 0);
    EXPECT_FALSE(sheet.Transparent);
    EXPECT_EQ(sheet.Tone1.Saturation, 100);
    // A mode that draws nothing still hands the state over.
    for (int32_t mode : {4, -1}) {
        cache.Transparent = mode > 0;
        cache.Greyscale = mode > 0;
        cache.DrawCharacter(board, kX, kY, 0, 0, 0, 0, mode);
        EXPECT_EQ(sheet.Transparent, mode > 0) << mode;
        EXPECT_EQ(sheet.Tone1.Saturation, mode > 0 ? 0 : 100) << mode;
    }

    cache.TransparencyLevel = 5;
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.TransparencyLevel, 0);
}

TEST_F(GR_CharSet, AcquireFindsNamesWhateverTheirLetterCase) {
    // SetUp has already marked both entries by acquiring them.
    cache.ClearUsedMarks();
    EXPECT_EQ(cache.UsedMarks, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(cache.Acquire("ROWS"), 1);
    EXPECT_EQ(cache.UsedMarks, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(cache.IndexOf("columns"), 0);
    EXPECT_EQ(cache.IndexOf("Other"), -1);
    EXPECT_EQ(cache.Count(), 2);

    // Both formats loaded into sheets of the full size.
    EXPECT_EQ(cache.Sheets(0).Width(), 288);
    // The last column gives 1 + 143 = 144, which shows that the full width was read.
    EXPECT_EQ(cache.Sheets(0).ScanLine(5)[287], 1 + 287 / 2);
    EXPECT_EQ(cache.Sheets(1).Height(), 256);
    EXPECT_EQ(cache.Sheets(1).ScanLine(255)[3], 1 + 255 / 2);
    EXPECT_THROW(cache.Sheets(2), EListError);
    EXPECT_THROW(cache.Sheets(-1), EListError);

    // A missing sheet raises but stays cached, clear and marked.
    try {
        cache.Acquire("Missing");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Missing");
    }
    // The entry is added even though Acquire raised, so the second Acquire below returns it
    // without raising again.
    ASSERT_EQ(cache.IndexOf("missing"), 2);
    EXPECT_EQ(cache.UsedMarks[2], 1);
    EXPECT_TRUE(cache.Sheets(2).IsRectClear(cache.Sheets(2).BoundsRect()));
    EXPECT_EQ(cache.Acquire("Missing"), 2);
}

// Purges over a cache of named, empty entries with the given marks.
TEST(GR_CharSetPurge, KeepsMarkedEntriesAndNeverShrinksBelowNineteen) {
    struct Case {
        const char* What;
        int32_t Count;
        std::set<int32_t> Unmarked;
        std::vector<int32_t> Left;  // the entries that remain, by their first index
    };
    auto range = [](int32_t from, int32_t to) {
        std::vector<int32_t> v;
        for (int32_t i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    // Erases by value, which works as the index because these lists hold the original entry
    // numbers.
    auto except = [](std::vector<int32_t> v, int32_t drop) {
        std::erase(v, drop);
        return v;
    };
    const Case cases[] = {
        {"25 with entries 0-9 unmarked", 25, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, range(6, 24)},
        {"20 all unmarked",
         20,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         range(1, 19)},
        {"22 with 0 and 1 used",
         22,
         {2, 3, 4, 5, 6, 7, 8},
         except(except(except(range(0, 21), 2), 3), 4)},
        {"unmarked last entry survives", 21, {20}, range(0, 20)},
        {"unmarked middle and last", 22, {5, 21}, except(range(0, 21), 5)},
        {"fewer than 20 stop at the first unmarked", 5, {1, 3, 4}, range(0, 4)},
        {"empty", 0, {}, {}},
        {"one", 1, {0}, {0}},
    };
    for (const Case& c : cases) {
        TQorCharSetGraphic cache;
        std::vector<const TGlimraSheet*> sheets;
        // Fills the three parallel lists directly, so no picture files are needed.
        for (int32_t i = 0; i < c.Count; ++i) {
            cache.Names.push_back("Sheet" + std::to_string(i));
            cache.SheetList.push_back(std::make_unique<TGlimraSheet>());
            cache.UsedMarks.push_back(c.Unmarked.count(i) ? 0 : 1);
            // Remembers the sheet's address, so the check after the purge can tell that the same
            // objects moved along with their names and marks.
            sheets.push_back(cache.SheetList.back().get());
        }
        cache.PurgeUnused();
        std::vector<AnsiString> names;
        std::vector<const TGlimraSheet*> kept;
        for (int32_t i : c.Left) {
            names.push_back("Sheet" + std::to_string(i));
            kept.push_back(sheets[i]);
        }
        EXPECT_EQ(cache.Names, names) << c.What;
        // Asserted, since the loop below indexes the list up to the expected size.
        ASSERT_EQ(cache.SheetList.size(), kept.size()) << c.What;
        ASSERT_EQ(cache.UsedMarks.size(), kept.size()) << c.What;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(cache.SheetList[i].get(), kept[i]) << c.What << " entry " << i;
    }
}

}  // namespace
