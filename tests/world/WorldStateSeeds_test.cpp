// Seed files for the world-state fuzz target, written by the records
// themselves: the hero, the vehicles, the teleport list, the map state, the
// panorama and the common events as chunks (id, length, record) in the save
// file's order. With TESSARK_WRITE_FUZZ_SEEDS=1 this test (re)writes them
// into fuzz/corpus/WorldState/; it always checks that the committed seeds
// still load into a game of map 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../../fuzz/WorldChunks.h"
#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"
#include "world/EventWorld.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Teleport.h"

namespace fs = std::filesystem;

namespace {

using eventfix::EventWorld;

class WorldStateSeeds : public ::testing::Test {
  protected:
    WorldStateSeeds() {
        GameTeleports = new TQorgTeleport;
        GameCommonEvents = new TQorgCommonEvent;
    }
    ~WorldStateSeeds() override {
        delete GameCommonEvents;
        GameCommonEvents = nullptr;
        delete GameTeleports;
        GameTeleports = nullptr;
    }

    static TByteVec Save() { return worldchunks::Save(); }
    static void Load(const TByteVec& bytes) { worldchunks::Load(bytes.data(), bytes.size()); }

    EventWorld world;
};

TEST_F(WorldStateSeeds, CommittedSeedsLoad) {
    TQorMap& m = world.Map(1, 24, 16);
    for (int32_t id = 1; id <= 6; ++id) {
        TQorEventPageItem& page = world.AddEvent(m, id, id * 3, id * 2 % 16);
        page.MoveType = static_cast<uint8_t>(id);
        page.Layer = static_cast<uint8_t>(id % 3);
        page.MoveFrequency = 8;
    }
    world.Enter(1, 2, 2);
    std::map<std::string, TByteVec> seeds;
    seeds["start"] = Save();

    const TByteVec route = [] {
        TQorMoveRoute r;
        for (int32_t code : {1, 24, 2, 25, 16, 23, 3}) r.AddCommand(code);
        r.Encode();
        return TByteVec(r.Encoded.begin(), r.Encoded.begin() + r.EncodedSize);
    }();
    world.Event(2).ForceMoveRoute(route.data(), static_cast<int32_t>(route.size()), 7, true, true);
    GameParty->ForceMoveRoute(route.data(), static_cast<int32_t>(route.size()), 6, false, false);
    GameParty->PanScreen(drLeft, 3, 5);
    GameParty->SetFlash(31, 20, 10, 25, 40);
    GameAirship->SetPosition(1, 5, 5);
    GameBoat->SetPosition(1, 9, 9);
    GameMap->SubstituteTile(0, 1, 4);
    GameMap->SetEncounterSteps(7);
    GameTeleports->SetDestination(1, 3, 3, true, 4);
    for (int i = 0; i < 20; ++i) world.Frame();
    seeds["moving"] = Save();

    GameParty->Aboard = true;
    GameParty->VehicleKind = vkAirship;
    GameParty->Flying = true;
    GameAirship->Flying = true;
    GameAirship->SetPosition(1, GameParty->X, GameParty->Y);
    GameAirship->Descent = 128;
    seeds["airship"] = Save();

    const fs::path corpus = fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "WorldState";
    CheckSeedFolder(corpus, seeds, [&](const TByteVec& bytes) {
        Load(bytes);
        const TByteVec again = Save();
        Load(again);
        EXPECT_EQ(Save(), again);
    });
}

}  // namespace
