#include "data/QD_ChipSet.h"

#include <gtest/gtest.h>

#include "support/RecordChunks.h"

namespace {

TEST(QD_ChipSet, TileIndexRule) {
    struct Case {
        int32_t tile, index;
    };
    for (Case c :
         {Case{0, 0},     Case{999, 0},     Case{1000, 1},    Case{2999, 2},    Case{3000, 3},
          Case{3049, 3},  Case{3050, 4},    Case{3999, 22},   Case{4000, 6},    Case{4050, 7},
          Case{4999, 25}, Case{5000, 18},   Case{5143, 161},  Case{5144, 162},  Case{9999, 5017},
          Case{10000, 0}, Case{10143, 143}, Case{10200, 143}, Case{65535, 143}, Case{-1, -1}}) {
        EXPECT_EQ(TileIndex(c.tile), c.index) << c.tile;
    }
}

TEST(QD_ChipSet, StartValuesAndLookupsByTile) {
    TQorChipSetItem chips(1);
    TByteVec terrains(324, 0);
    terrains[0] = 0x34;  // little-endian 16-bit entries
    terrains[1] = 0x12;
    terrains[2 * 161] = 7;
    TByteVec lower(162, 3);
    lower[18] = 0x2F;
    TByteVec upper(144, 1);
    upper[143] = 0x4F;
    LoadBytes(chips, RecordBytes({RawChunk(3, terrains), RawChunk(4, lower), RawChunk(5, upper)}));
    struct Case {
        int32_t tile, terrain, lowerFlags, upperFlags;
    };
    for (Case c :
         {Case{500, 0x1234, 3, 1}, Case{5000, 0, 0x2F, 1}, Case{5143, 7, 3, 0}, Case{5200, 0, 0, 0},
          Case{10000, 0x1234, 3, 1}, Case{10200, 0, 3, 0x4F}, Case{-1, 0, 0, 0}}) {
        EXPECT_EQ(chips.TerrainOfTile(c.tile), c.terrain) << c.tile;
        EXPECT_EQ(chips.LowerFlagsOfTile(c.tile), c.lowerFlags) << c.tile;
        EXPECT_EQ(chips.UpperFlagsOfTile(c.tile), c.upperFlags) << c.tile;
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
