/*
 * Checks the terrain record: its chunks and start values, a round trip of its texts and flags, and
 * the error its list raises for a missing Id.
 */
#include "data/QD_Ground.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using R = TQorGroundItem;

TEST(QD_Ground, ChunkTableAndStartValues) {
    ExpectChunkTable<R>([] { return std::make_unique<R>(1); },
                        {
                            {2, &R::Damage, 0, "Damage"},
                            {3, &R::EncounterRate, 100, "EncounterRate"},
                        },
                        {
                            {5, &R::BoatPassable, false, "BoatPassable"},
                            {6, &R::ShipPassable, false, "ShipPassable"},
                            {7, &R::AirshipPassable, true, "AirshipPassable"},
                            {9, &R::AirshipLanding, true, "AirshipLanding"},
                        },
                        {
                            {11, &R::BushDepth, 0, "BushDepth"},
                        });
}

TEST(QD_Ground, StringsAndWhatAFreshTerrainWrites) {
    R terrain(1);
    // BushDepth is written even at 0. The two airship flags start as true and are left out as long
    // as they stay so.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(terrain)), std::vector<int32_t>{11});
    LoadBytes(terrain, RecordBytes({TextChunk(1, "Grass"), TextChunk(4, "Field")}));
    EXPECT_EQ(terrain.Name, "Grass");
    EXPECT_EQ(terrain.Backdrop, "Field");
    // Departs from the start value true, so it has to be stored; the reader below begins with true
    // and would otherwise keep it.
    terrain.AirshipPassable = false;
    R back(2);
    LoadBytes(back, SavedBytes(terrain));
    EXPECT_EQ(back.Backdrop, "Field");
    EXPECT_FALSE(back.AirshipPassable);
}

TEST(QD_Ground, MissingTerrainRaises) {
    TQorGround list;
    list.GetOrCreateItem(1);
    EXPECT_EQ(list.ItemById(1)->Id, 1);
    // A missing Id raises and creates no entry, in contrast to GetOrCreateItem.
    EXPECT_THROW(list.ItemById(2), Exception);
}

}  // namespace
