#include "engine/GR_ChipSet.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

#include "GraphicFixtures.h"
#include "data/QD_ChipSet.h"
#include "engine/GlimraPixelRows.h"
#include "engine/RuntimeData.h"
#include "support/TempFolderFixture.h"

namespace {

using namespace gfxfix;

using TCell = std::pair<int, int>;
using TQuarterCells = std::array<TCell, 4>;

constexpr int32_t kAt = 8;  // where the tiles are drawn on the board

// Two tile sets over the same record: one whose pixels tell their column,
// one whose pixels tell their row. Drawing a tile with both and reading the
// board back gives the sheet position every board pixel came from (to 2
// pixels, the fixture's resolution).
class GR_ChipSet : public ::testing::Test {
  protected:
    void SetUp() override {
        SetGameFolder(FFolder.Path());
        WritePicture(FFolder.Path(), "ChipSet", "Columns.png", ColumnPicture(480, 256));
        WritePicture(FFolder.Path(), "ChipSet", "Rows.png", RowPicture(480, 256));
        FColumns.SetChipSet(&FRecord);
        FColumns.LoadGraphic("Columns");
        FRows.SetChipSet(&FRecord);
        FRows.LoadGraphic("Rows");
        FBoard.SetSize(48, 48);
    }

    // Sheet position of each board pixel; {-1, -1} where nothing was drawn.
    struct TTrace {
        std::vector<TPoint> Src;
        TPoint At(int32_t x, int32_t y) const { return Src[y * 48 + x]; }
    };

    TTrace Trace(int32_t chipId, int32_t counter, int32_t size = 16) {
        TTrace t;
        t.Src.assign(48 * 48, TPoint{-1, -1});
        TIndexReader read(FColumns.Sheet);
        FillUndrawn(FBoard);
        FColumns.DrawChip(FBoard, kAt, kAt, size, chipId, counter);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                if (int i = read(FBoard, x, y); i > 0) t.Src[y * 48 + x].X = (i - 1) * 2;
        FillUndrawn(FBoard);
        FRows.DrawChip(FBoard, kAt, kAt, size, chipId, counter);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                if (int i = read(FBoard, x, y); i > 0) t.Src[y * 48 + x].Y = (i - 1) * 2;
        return t;
    }

    // The source origin when the tile is a 1:1 copy of one 16 x 16 block of
    // the sheet and nothing lies outside it; nothing otherwise.
    std::optional<TPoint> TileSource(int32_t chipId, int32_t counter = 0) {
        const TTrace t = Trace(chipId, counter);
        const TPoint o = t.At(kAt, kAt);
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 48; ++x) {
                const TPoint s = t.At(x, y);
                const bool inside = x >= kAt && x < kAt + 16 && y >= kAt && y < kAt + 16;
                const TPoint want = inside ? TPoint{o.X + ((x - kAt) & ~1), o.Y + ((y - kAt) & ~1)}
                                           : TPoint{-1, -1};
                if (!(s == want)) return std::nullopt;
            }
        }
        return o;
    }

    // The 8-pixel cell each quarter was copied from, 1:1; {-1, -1} for a
    // quarter that is not a whole copy of one cell.
    TQuarterCells QuarterCells(int32_t chipId, int32_t counter = 0, int32_t size = 16) {
        const TTrace t = Trace(chipId, counter, size);
        const int32_t h = size / 2, scale = h / 8;
        TQuarterCells cells;
        for (int i = 0; i < 4; ++i) {
            const int32_t qx = kAt + (i & 1) * h, qy = kAt + (i >> 1) * h;
            const TPoint o = t.At(qx, qy);
            bool whole = o.X >= 0 && o.Y >= 0 && o.X % 8 == 0 && o.Y % 8 == 0;
            for (int32_t y = 0; y < h && whole; ++y)
                for (int32_t x = 0; x < h && whole; ++x)
                    whole = t.At(qx + x, qy + y) ==
                            TPoint{o.X + ((x / scale) & ~1), o.Y + ((y / scale) & ~1)};
            cells[i] = whole ? TCell{o.X / 8, o.Y / 8} : TCell{-1, -1};
        }
        return cells;
    }

    TTempFolder FFolder;
    // Names not found in the game folder are looked up through the registry
    // key of the run-time package, which must not land in the real home.
    TTempFolder FConfig;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    TQorChipSetItem FRecord{1};
    TQorChipSetGraphic FColumns, FRows;
    TGlimraBoard FBoard;
};

TEST_F(GR_ChipSet, PlainAndUpperTilesComeFromTheirPlaceInTheColumns) {
    struct TCase {
        int32_t Id;
        int32_t X, Y;
    };
    const TCase cases[] = {
        {5000, 192, 0},
        {5001, 208, 0},
        {5006, 192, 16},
        {5095, 272, 240},
        {5096, 288, 0},
        {5143, 368, 112},
        {10000, 288, 128},
        {10001, 304, 128},
        {10047, 368, 240},
        {10048, 384, 0},
        {10143, 464, 240},
        // Upper ids past the last tile draw the last tile.
        {10144, 464, 240},
        {19999, 464, 240},
    };
    for (const TCase& c : cases) {
        const auto o = TileSource(c.Id);
        ASSERT_TRUE(o.has_value()) << c.Id;
        EXPECT_EQ(*o, (TPoint{c.X, c.Y})) << c.Id;
    }
    EXPECT_EQ(FColumns.LowerTiles[18].Cell, 192 / 8);
    EXPECT_EQ(FColumns.LowerTiles[18 + 143].Cell, (368 / 8) | ((112 / 8) << 8));
    EXPECT_EQ(FColumns.UpperTiles[0].Cell, (288 / 8) | ((128 / 8) << 8));
}

TEST_F(GR_ChipSet, IdsWithoutATileDrawNothing) {
    // Past the plain lower tiles, animated and terrain slots that do not
    // exist, the empty range, and no tile at all.
    for (int32_t id : {5144, 9999, 3150, 3999, 4600, 4999, 20000, 65535, -1, INT32_MIN}) {
        FillUndrawn(FBoard);
        EXPECT_NO_THROW(FColumns.DrawChip(FBoard, kAt, kAt, 16, id, 0)) << id;
        EXPECT_TRUE(BoardUntouched(FBoard)) << id;
    }
}

TEST_F(GR_ChipSet, EveryStoredTileIdStaysInsideTheSheet) {
    // Map layers hold any 16-bit value; each one, at sizes and places that
    // clip, reads only the sheet (the sanitizer build checks the reads).
    FRecord.WaterAnimationSpeed = 1;
    struct TPlace {
        int32_t X, Y, Size, Counter;
    };
    const TPlace places[] = {
        {0, 0, 16, 0}, {-7, 40, 16, 71}, {40, -3, 9, 1000}, {20, 20, 1, -5}, {-100, -100, 300, 12}};
    for (int32_t id = 0; id <= 65535; ++id)
        for (const TPlace& p : places) FColumns.DrawChip(FBoard, p.X, p.Y, p.Size, id, p.Counter);
    for (int32_t id = 0; id < 200000; id += 7) EXPECT_NO_THROW(FColumns.IsLowerChipSolid(id));
}

TEST_F(GR_ChipSet, WaterQuartersByKindPatternAndEdgeBits) {
    struct TCase {
        const char* What;
        int32_t Id;
        TQuarterCells Cells;
    };
    const TCase cases[] = {
        {"kind 0 centre", 0, {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}}},
        {"kind 0 inner corner top-left", 1, {{{0, 6}, {1, 8}, {0, 9}, {1, 9}}}},
        {"kind 0 inner corner bottom-right", 4, {{{0, 8}, {1, 8}, {0, 9}, {1, 7}}}},
        {"kind 0 outer corners", 46, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
        {"kind 0 pattern 49", 49, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
        {"kind 0 mixed", 34, {{{0, 0}, {1, 4}, {0, 3}, {1, 9}}}},
        {"kind 1 edges move right, centre stays", 1016, {{{6, 2}, {1, 8}, {6, 3}, {1, 9}}}},
        {"kind 1 horizontal edges", 1033, {{{6, 4}, {7, 4}, {6, 5}, {7, 5}}}},
        {"kind 2 centre moves down", 2000, {{{0, 14}, {1, 14}, {0, 15}, {1, 15}}}},
        {"kind 2 vertical edges", 2032, {{{0, 2}, {1, 2}, {0, 3}, {1, 3}}}},
        {"kind 2 pattern 49", 2049, {{{0, 12}, {1, 12}, {0, 13}, {1, 13}}}},
        {"edge bit 1", 50, {{{0, 10}, {1, 8}, {0, 9}, {1, 9}}}},
        {"all edge bits", 15 * 50 + 46, {{{0, 10}, {1, 10}, {0, 11}, {1, 11}}}},
        {"kind 1 edge bit 8", 1000 + 8 * 50 + 34, {{{6, 0}, {7, 4}, {6, 3}, {1, 11}}}},
        {"kind 2 edge bits 2 and 4", 2000 + 6 * 50, {{{0, 14}, {1, 12}, {0, 13}, {1, 15}}}},
        {"edge value 16 has no bit of a quarter", 16 * 50, {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}}},
    };
    for (const TCase& c : cases) EXPECT_EQ(QuarterCells(c.Id), c.Cells) << c.What;
}

TEST_F(GR_ChipSet, WaterFramesFollowTheChipSetsAnimation) {
    struct TCase {
        int32_t Type, Speed, Counter, Frame;
    };
    const TCase cases[] = {
        // Four steps 0, 1, 2, 1, every 24 frames.
        {0, 0, 0, 0},
        {0, 0, 23, 0},
        {0, 0, 24, 1},
        {0, 0, 48, 2},
        {0, 0, 72, 1},
        {0, 0, 96, 0},
        // Every 12 frames.
        {0, 1, 12, 1},
        {0, 1, 24, 2},
        {0, 1, 36, 1},
        {0, 7, 48, 0},
        // Three steps 0, 1, 2.
        {1, 0, 48, 2},
        {1, 0, 72, 0},
        {2, 1, 36, 0},
        {2, 1, 24, 2},
        // A counter that wrapped below zero still picks a frame of the set.
        {0, 0, -24, 1},
        {1, 0, -24, 2},
    };
    for (const TCase& c : cases) {
        FRecord.WaterAnimationType = c.Type;
        FRecord.WaterAnimationSpeed = c.Speed;
        const int32_t s = 2 * c.Frame;
        // Each frame is 16 pixels (two cells) to the right, edges included.
        EXPECT_EQ(QuarterCells(1 + 50 * 8, c.Counter),
                  (TQuarterCells{{{0 + s, 6}, {1 + s, 8}, {0 + s, 9}, {1 + s, 11}}}))
            << "type " << c.Type << " speed " << c.Speed << " counter " << c.Counter;
    }
}

TEST_F(GR_ChipSet, AnimatedTilesStepDownTheirColumnEverySixFrames) {
    struct TCase {
        int32_t Id, Counter, X, Y;
    };
    const TCase cases[] = {
        {3000, 0, 48, 64},   {3049, 5, 48, 64},  {3000, 6, 48, 80},   {3050, 12, 64, 96},
        {3100, 23, 80, 112}, {3100, 24, 80, 64}, {3050, -6, 64, 112},
    };
    for (const TCase& c : cases) {
        const auto o = TileSource(c.Id, c.Counter);
        ASSERT_TRUE(o.has_value()) << c.Id << " at " << c.Counter;
        EXPECT_EQ(*o, (TPoint{c.X, c.Y})) << c.Id << " at " << c.Counter;
    }
}

TEST_F(GR_ChipSet, TerrainAutotilesTakeTheirQuartersFromTheirBlock) {
    struct TCase {
        const char* What;
        int32_t Id;
        TQuarterCells Cells;
    };
    const TCase cases[] = {
        {"block 0 centre", 4000, {{{2, 20}, {3, 20}, {2, 21}, {3, 21}}}},
        {"block 4 inner corner top-left", 4201, {{{16, 0}, {15, 4}, {14, 5}, {15, 5}}}},
        {"block 1 pattern 25", 4075, {{{10, 20}, {11, 20}, {10, 17}, {11, 21}}}},
        {"block 7 all edges", 4396, {{{18, 10}, {23, 10}, {18, 15}, {23, 15}}}},
        {"block 11 pattern 49", 4599, {{{18, 24}, {19, 24}, {18, 25}, {19, 25}}}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(QuarterCells(c.Id), c.Cells) << c.What;
        // Terrain does not animate.
        EXPECT_EQ(QuarterCells(c.Id, 1000), c.Cells) << c.What;
    }
    EXPECT_EQ(FColumns.LowerTiles[6 + 9].Cell, 18 | (16 << 8));
}

TEST_F(GR_ChipSet, QuartersScaleWithTheTileSize) {
    // Size 32: every quarter becomes 16 x 16, each source pixel 2 x 2.
    EXPECT_EQ(QuarterCells(34, 0, 32), (TQuarterCells{{{0, 0}, {1, 4}, {0, 3}, {1, 9}}}));
    EXPECT_EQ(QuarterCells(4000, 0, 32), (TQuarterCells{{{2, 20}, {3, 20}, {2, 21}, {3, 21}}}));
}

// A tile set whose picture leaves some areas at index 0.
class GR_ChipSetHoles : public ::testing::Test {
  protected:
    void SetUp() override {
        SetGameFolder(FFolder.Path());
        FBoard.SetSize(32, 32);
        FRecord.WaterAnimationType = 1;
    }

    void Load(const std::function<bool(int32_t, int32_t)>& hole) {
        WritePicture(FFolder.Path(), "ChipSet", "Holes.png",
                     MakePicture(480, 256, [&](int32_t x, int32_t y) {
                         return hole(x, y) ? uint8_t{0} : static_cast<uint8_t>(1 + x / 2);
                     }));
        FGraphic.SetChipSet(&FRecord);
    }

    static bool In(int32_t x, int32_t y, TPoint o, int32_t w, int32_t h) {
        return x >= o.X && x < o.X + w && y >= o.Y && y < o.Y + h;
    }

    TTempFolder FFolder;
    // Names not found in the game folder are looked up through the registry
    // key of the run-time package, which must not land in the real home.
    TTempFolder FConfig;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    TQorChipSetItem FRecord{1};
    TQorChipSetGraphic FGraphic;
    TGlimraBoard FBoard;
};

TEST_F(GR_ChipSetHoles, AnalysisFindsClearAndSolidAreas) {
    FRecord.GraphicName = "Holes";
    const TPoint lower6 = LowerTileOrigin(6), lower7 = LowerTileOrigin(7);
    const TPoint upper2 = UpperTileOrigin(2), upper3 = UpperTileOrigin(3);
    Load([&](int32_t x, int32_t y) {
        return (x == 40 && y == 100) ||                  // one pixel of the water area
               (x == 79 && y == 127) ||                  // the last pixel of animated tile 1
               (x == 90 && y == 130) ||                  // terrain block 1 (px 48..95, 128..191)
               In(x, y, lower6, 16, 16) ||               // plain tile 6 empty
               (x == lower7.X + 15 && y == lower7.Y) ||  // plain tile 7 one hole
               In(x, y, upper2, 16, 16) ||               // upper tile 2 empty
               (x == upper3.X && y == upper3.Y + 15);    // upper tile 3 one hole
    });
    for (int k = 0; k < 3; ++k) EXPECT_EQ(FGraphic.LowerTiles[k].Solid, 0) << "water " << k;
    EXPECT_EQ(FGraphic.LowerTiles[3].Solid, 1);
    EXPECT_EQ(FGraphic.LowerTiles[4].Solid, 0);
    EXPECT_EQ(FGraphic.LowerTiles[6].Solid, 1);
    EXPECT_EQ(FGraphic.LowerTiles[7].Solid, 0);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 6].Clear, 1);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 6].Solid, 0);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 7].Clear, 0);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 7].Solid, 0);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 8].Clear, 0);
    EXPECT_EQ(FGraphic.LowerTiles[18 + 8].Solid, 1);
    EXPECT_EQ(FGraphic.UpperTiles[2].Clear, 1);
    EXPECT_EQ(FGraphic.UpperTiles[3].Clear, 0);
    EXPECT_EQ(FGraphic.UpperTiles[4].Clear, 0);

    struct TCase {
        int32_t Id;
        bool Solid;
    };
    const TCase cases[] = {
        {0, false},
        {1500, false},
        {2999, false},
        {3000, true},
        {3050, false},
        {4000, true},
        {4050, false},
        {4100, true},
        {5006, false},
        {5007, false},
        {5008, true},
        {5143, true},
        // Past the tables, out of range, no tile: never solid.
        {5144, false},
        {99999, false},
        {100000, false},
        {-1, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(FGraphic.IsLowerChipSolid(c.Id), c.Solid) << c.Id;
}

TEST_F(GR_ChipSetHoles, ClearTilesAreSkippedOnATransparentSheet) {
    FRecord.GraphicName = "Holes";
    const TPoint lower6 = LowerTileOrigin(6), lower7 = LowerTileOrigin(7);
    const TPoint upper2 = UpperTileOrigin(2);
    Load([&](int32_t x, int32_t y) {
        return In(x, y, lower6, 16, 16) || (x == lower7.X && y == lower7.Y) ||
               In(x, y, upper2, 16, 16) || In(x, y, {48, 64}, 8, 16) ||  // animated frame 0
               In(x, y, {0, 64}, 8, 8);                                  // water centre TL
    });
    TIndexReader read(FGraphic.Sheet);
    auto draw = [&](int32_t id) {
        FillUndrawn(FBoard);
        FGraphic.DrawChip(FBoard, 0, 0, 16, id, 0);
    };
    // Opaque, index 0 is drawn like any colour.
    FGraphic.SetTransparent(false);
    for (int32_t id : {5006, 10002}) {
        draw(id);
        EXPECT_EQ(read(FBoard, 0, 0), 0) << id;
        EXPECT_EQ(read(FBoard, 15, 15), 0) << id;
    }
    // Transparent: the empty tiles are skipped, the others lose only their
    // index-0 pixels, and animated and water tiles are drawn all the same.
    FGraphic.SetTransparent(true);
    for (int32_t id : {5006, 10002}) {
        draw(id);
        EXPECT_TRUE(BoardUntouched(FBoard)) << id;
    }
    draw(5007);
    EXPECT_EQ(read(FBoard, 0, 0), -1);
    EXPECT_EQ(read(FBoard, 1, 0), 1 + (lower7.X + 1) / 2);
    draw(3000);
    EXPECT_EQ(read(FBoard, 7, 0), -1);
    EXPECT_EQ(read(FBoard, 8, 0), 1 + 56 / 2);
    draw(0);
    EXPECT_EQ(read(FBoard, 7, 7), -1);
    EXPECT_EQ(read(FBoard, 8, 0), 1 + 8 / 2);
}

TEST_F(GR_ChipSetHoles, TransparencyLevelsKeepTheOpacityInRange) {
    struct TCase {
        int32_t Level, Opacity;
    };
    const TCase cases[] = {{0, 255}, {1, 225},  {7, 45},        {8, 15},         {9, 0},
                           {100, 0}, {-2, 255}, {INT32_MAX, 0}, {INT32_MIN, 255}};
    for (const TCase& c : cases) {
        FGraphic.SetTransparency(c.Level);
        EXPECT_EQ(FGraphic.Sheet.Opacity, c.Opacity) << c.Level;
    }
}

TEST_F(GR_ChipSetHoles, LoadingByNameAndItsFailures) {
    Load([](int32_t, int32_t) { return false; });  // empty name: nothing loaded
    EXPECT_EQ(FGraphic.FileName, "");
    EXPECT_FALSE(FGraphic.IsLowerChipSolid(5000));

    FGraphic.LoadGraphic("Holes");
    EXPECT_TRUE(FGraphic.IsLowerChipSolid(5000));
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[10], 1 + 10 / 2);
    // The same name again is not reloaded; another letter case is another name.
    FGraphic.Sheet.ScanLine(0)[10] = 99;
    FGraphic.LoadGraphic("Holes");
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[10], 99);
    FGraphic.LoadGraphic("HOLES");
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[10], 1 + 10 / 2);

    // A missing file fails as opening it would, and leaves a clear sheet
    // that the records describe.
    try {
        FGraphic.LoadGraphic("Missing");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Missing");
    }
    EXPECT_EQ(FGraphic.FileName, "Missing");
    EXPECT_FALSE(FGraphic.IsLowerChipSolid(5000));
    EXPECT_EQ(FGraphic.LowerTiles[18].Clear, 1);

    FFolder.Write("ChipSet/Broken.xyz", "XYZ1\x10");
    FGraphic.LoadGraphic("Holes");
    EXPECT_THROW(FGraphic.LoadGraphic("Broken"), Exception);
    EXPECT_FALSE(FGraphic.IsLowerChipSolid(5000));

    // No chip set: the sheet is cleared, and drawing is a caller's error.
    FGraphic.LoadGraphic("Holes");
    FGraphic.SetChipSet(nullptr);
    EXPECT_EQ(FGraphic.FileName, "");
    EXPECT_FALSE(FGraphic.IsLowerChipSolid(5000));
    try {
        FGraphic.DrawChip(FBoard, 0, 0, 16, 5000, 0);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure (GR_ChipSet, line 489)");
    }
}

// A map frame as the field draws it: every kind of tile (water kinds with
// edge bits, animated tiles, terrain autotiles, plain lower and upper tiles,
// ids without a tile), lower then upper layer, scrolled so that the tiles on
// the edges are clipped; over several frames with the brightness, the tone,
// the flash, the saturation and the transparency changed between them. Each
// kernel must draw the portable kernel's pixels, and every frame must be
// what a tile set that never drew before draws in the same state, so a
// display colour kept from an earlier frame would show.
class GR_ChipSetFrame : public ::testing::Test {
  protected:
    static constexpr int32_t kColumns = 21, kRows = 16;

    struct TState {
        int32_t Counter, Brightness, Red, Saturation, FlashLevel, Transparency;
    };

    void SetUp() override {
        SetGameFolder(FFolder.Path());
        WritePicture(
            FFolder.Path(), "ChipSet", "Mixed.png", MakePicture(480, 256, [](int32_t x, int32_t y) {
                return (x * 3 + y * 5) % 7 == 0 ? uint8_t{0}
                                                : static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
            }));
        FRecord.GraphicName = "Mixed";
        FRecord.WaterAnimationType = 1;
        std::vector<int32_t> ids;
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t edges : {0, 5, 15})
                for (int32_t pattern : {0, 1, 17, 33, 46, 49})
                    ids.push_back(kind * 1000 + edges * 50 + pattern);
        for (int32_t k = 0; k < 4; ++k) ids.push_back(3000 + 50 * k);
        for (int32_t k = 0; k < 12; ++k)
            for (int32_t pattern : {0, 5, 20, 34, 46, 49}) ids.push_back(4000 + 50 * k + pattern);
        for (int32_t n = 0; n < 150; ++n) ids.push_back(5000 + n);
        ids.push_back(-1);
        for (size_t i = 0; i < kColumns * kRows; ++i) {
            FLower[i] = ids[(i * 7) % ids.size()];
            FUpper[i] = i % 3 == 0 ? 20000 : 10000 + static_cast<int32_t>((i * 5) % 150);
        }
        FBoard.SetSize(320, 240);
    }

    static void Apply(TQorChipSetGraphic& tiles, TGlimraBoard& board, const TState& s) {
        board.Brightness = s.Brightness;
        tiles.SetTransparent(true);
        tiles.SetTransparency(s.Transparency);
        tiles.Sheet.Tone2.SetAll(s.Red, 100, 100, s.Saturation, 31, 0, 16, s.FlashLevel, true);
    }

    void DrawFrame(TQorChipSetGraphic& tiles, TGlimraBoard& board, int32_t counter) const {
        board.FillRect(TRect{0, 0, 320, 240}, 0x203040);
        for (int32_t layer = 0; layer < 2; ++layer)
            for (int32_t i = 0; i < kRows; ++i)
                for (int32_t j = 0; j < kColumns; ++j) {
                    const size_t cell = static_cast<size_t>(i * kColumns + j);
                    tiles.DrawChip(board, 16 * j - 7, 16 * i - 5, 16,
                                   layer == 0 ? FLower[cell] : FUpper[cell], counter);
                }
    }

    static std::vector<uint16_t> Pixels(const TGlimraBoard& board) {
        return std::vector<uint16_t>(board.Bits(), board.Bits() + board.RowStride / 2 * 240);
    }

    TTempFolder FFolder;
    TTempFolder FConfig;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    TQorChipSetItem FRecord{1};
    std::array<int32_t, kColumns * kRows> FLower{}, FUpper{};
    TGlimraBoard FBoard;
};

TEST_F(GR_ChipSetFrame, EveryKernelDrawsTheFramesOfAFreshTileSet) {
    const TState states[] = {
        {0, 100, 100, 100, 0, 0},  {13, 60, 100, 100, 0, 0},  {37, 60, 150, 40, 0, 0},
        {61, 130, 70, 160, 12, 0}, {62, 100, 100, 100, 0, 3}, {90, 100, 100, 100, 0, 0},
    };
    const TPixelKernel before = PixelKernel();
    std::vector<std::vector<uint16_t>> fresh;
    ASSERT_TRUE(SetPixelKernel(TPixelKernel::Portable));
    for (const TState& s : states) {
        TQorChipSetGraphic tiles;
        tiles.SetChipSet(&FRecord);
        Apply(tiles, FBoard, s);
        DrawFrame(tiles, FBoard, s.Counter);
        fresh.push_back(Pixels(FBoard));
    }
    for (size_t f = 1; f < fresh.size(); ++f) EXPECT_NE(fresh[f], fresh[f - 1]) << "frame " << f;

    for (TPixelKernel kernel : kPixelKernels) {
        if (!SetPixelKernel(kernel)) continue;
        TQorChipSetGraphic tiles;
        tiles.SetChipSet(&FRecord);
        for (size_t f = 0; f < std::size(states); ++f) {
            Apply(tiles, FBoard, states[f]);
            DrawFrame(tiles, FBoard, states[f].Counter);
            EXPECT_EQ(Pixels(FBoard), fresh[f])
                << "kernel " << static_cast<int>(kernel) << " frame " << f;
        }
    }
    SetPixelKernel(before);
}

}  // namespace
