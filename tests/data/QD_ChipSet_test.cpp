/*
 * Checks the chip set record: the rule that maps a tile number to a table index, and the terrain
 * and passability tables read through that index. It also covers which table lengths are accepted
 * and when a table is written.
 */
#include "data/QD_ChipSet.h"

#include <gtest/gtest.h>

#include "support/RecordChunks.h"

namespace {

TEST(QD_ChipSet, TileIndexRule) {
    struct TCase {
        int32_t Tile, Index;
    };
    // From 3000 and from 4000 an index spans 50 tiles: 3999 gives 3 + 999 / 50 = 22. From 5000
    // each tile has its own: 5143 gives 18 + 143 = 161. From 10000 counting restarts at 0 and
    // stops at 143.
    for (TCase c : {TCase{0, 0},       TCase{999, 0},     TCase{1000, 1},    TCase{2999, 2},
                    TCase{3000, 3},    TCase{3049, 3},    TCase{3050, 4},    TCase{3999, 22},
                    TCase{4000, 6},    TCase{4050, 7},    TCase{4999, 25},   TCase{5000, 18},
                    TCase{5143, 161},  TCase{5144, 162},  TCase{9999, 5017}, TCase{10000, 0},
                    TCase{10143, 143}, TCase{10200, 143}, TCase{65535, 143}, TCase{-1, -1}}) {
        EXPECT_EQ(TileIndex(c.Tile), c.Index) << c.Tile;
    }
}

TEST(QD_ChipSet, StartValuesAndLookupsByTile) {
    TQorChipSetItem chips(1);
    TByteVec terrains(324, 0);
    terrains[0] = 0x34;  // little-endian 16-bit entries
    terrains[1] = 0x12;
    // Entry 161 is the last of 162 and starts at byte 322, as an entry takes two bytes.
    terrains[2 * 161] = 7;
    TByteVec lower(162, 3);
    lower[18] = 0x2F;
    TByteVec upper(144, 1);
    upper[143] = 0x4F;
    LoadBytes(chips, RecordBytes({RawChunk(3, terrains), RawChunk(4, lower), RawChunk(5, upper)}));
    struct TCase {
        int32_t Tile, Terrain, LowerFlags, UpperFlags;
    };
    // Tile 5143 has index 161, which the lower table holds but the 144-entry upper table does not,
    // hence 0. Tile 5200 has index 218, beyond all three tables.
    for (TCase c : {TCase{500, 0x1234, 3, 1}, TCase{5000, 0, 0x2F, 1}, TCase{5143, 7, 3, 0},
                    TCase{5200, 0, 0, 0}, TCase{10000, 0x1234, 3, 1}, TCase{10200, 0, 3, 0x4F},
                    TCase{-1, 0, 0, 0}}) {
        EXPECT_EQ(chips.TerrainOfTile(c.Tile), c.Terrain) << c.Tile;
        EXPECT_EQ(chips.LowerFlagsOfTile(c.Tile), c.LowerFlags) << c.Tile;
        EXPECT_EQ(chips.UpperFlagsOfTile(c.Tile), c.UpperFlags) << c.Tile;
    }
    EXPECT_EQ(chips.TerrainOf(162), 0);
    EXPECT_EQ(chips.UpperFlagsOf(144), 0);

    chips.Clear();
    EXPECT_EQ(chips.TerrainOf(0), 1);
    EXPECT_EQ(chips.TerrainOf(161), 1);
    EXPECT_EQ(chips.LowerFlagsOf(100), pfAllSides);
    EXPECT_EQ(chips.UpperFlagsOf(0), 31);
    EXPECT_EQ(chips.UpperFlagsOf(1), 15);
    EXPECT_EQ(chips.WaterAnimationType, 0);
    EXPECT_EQ(chips.WaterAnimationSpeed, 0);
}

TEST(QD_ChipSet, TablesOfAnotherLengthAreSkipped) {
    TQorChipSetItem chips(1);
    // Terrains need 324 bytes and lower flags 162, so neither chunk is applied and the start
    // values stay. The two numbers behind them must still be read correctly.
    LoadBytes(chips, RecordBytes({RawChunk(3, TByteVec(162, 9)), RawChunk(4, TByteVec(161, 0)),
                                  IntChunk(11, 1), IntChunk(12, 2)}));
    EXPECT_EQ(chips.TerrainOf(0), 1);
    EXPECT_EQ(chips.TerrainOf(161), 1);
    EXPECT_EQ(chips.LowerFlagsOf(0), 15);
    EXPECT_EQ(chips.WaterAnimationType, 1);
    EXPECT_EQ(chips.WaterAnimationSpeed, 2);
}

TEST(QD_ChipSet, TablesAreWrittenOnlyOnceChanged) {
    TQorChipSetItem chips(1);
    EXPECT_EQ(WrittenChunkIds(SavedBytes(chips)), std::vector<int32_t>{});
    chips.UpperFlags[0] = 15;  // even the empty upper tile's change is kept
    EXPECT_EQ(WrittenChunkIds(SavedBytes(chips)), std::vector<int32_t>{5});
    // Puts the upper table back to its start values, so chunk 5 is absent from the list written
    // below.
    chips.Clear();
    chips.Terrains[80] = 4;
    chips.LowerFlags[3] = 0;
    chips.GraphicName = "World";
    TQorChipSetItem back(1);
    LoadBytes(back, SavedBytes(chips));
    EXPECT_EQ(WrittenChunkIds(SavedBytes(chips)), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(back.GraphicName, "World");
    EXPECT_EQ(back.TerrainOf(80), 4);
    EXPECT_EQ(back.LowerFlagsOf(3), 0);
    EXPECT_EQ(back.UpperFlagsOf(0), 31);
}

}  // namespace
