#include "world/QGD_Party.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "data/QD_MonGroup.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "support/ChunkBytes.h"
#include "support/FieldWorld.h"
#include "world/EventWorld.h"
#include "world/WorldFixtures.h"

namespace {

using eventfix::EventWorld;
using eventfix::kWallTile;

class HeroTest : public ::testing::Test {
  protected:
    HeroTest() : platform(UseHeadlessPlatform()) {
        input = std::make_unique<TMultiInput>();
        MainInput = input.get();
    }
    ~HeroTest() override {
        MainInput = nullptr;
        input.reset();
        SetPlatform(nullptr);
    }

    TQorChipSetItem& Chips() { return *DbChipSets->ItemById(1); }
    TQorgParty& Hero() { return *GameParty; }
    // One field frame with the direction and the buttons newly pressed.
    void Frame(int32_t direction = 0, TInputButtons pressed = 0) {
        input->Direction = direction;
        input->Pressed = pressed;
        world.Frame();
        input->Pressed = 0;
    }
    void Frames(int n, int32_t direction = 0) {
        for (int i = 0; i < n; ++i) Frame(direction);
    }
    void SetUpper(int32_t x, int32_t y, int32_t tile) {
        CurrentMap->UpperLayer.Tiles[static_cast<size_t>(x + y * CurrentMap->Width)] =
            static_cast<uint16_t>(tile);
    }
    void SetLower(int32_t x, int32_t y, int32_t tile) {
        CurrentMap->LowerLayer.Tiles[static_cast<size_t>(x + y * CurrentMap->Width)] =
            static_cast<uint16_t>(tile);
    }

    THeadlessPlatform& platform;
    std::unique_ptr<TMultiInput> input;
    EventWorld world;
};

// Walking: one step a press of a direction, counted for the party; a wall
// turns the hero without a step.
TEST_F(HeroTest, WalksUnderInput) {
    world.Map(1);
    world.Enter(1, 5, 5);
    Frame(6);
    EXPECT_EQ(Hero().X, 6);
    EXPECT_EQ(GamePartyInfo->Steps, 1);
    Frames(7);
    EXPECT_EQ(Hero().StepRemaining, 0) << "speed 4: 8 frames a step";
    SetUpper(7, 5, kWallTile);
    Frame(6);
    EXPECT_EQ(Hero().StepRemaining, 0);
    Frame(2);
    EXPECT_EQ(Hero().Y, 6);
    EXPECT_EQ(Hero().Facing, drDown);
}

// Events started by the hero: bumping into a same-level touch event, the
// decision key on the tile ahead (and across counters), stepping onto an
// event-touch event below the hero.
TEST_F(HeroTest, StartsEvents) {
    TQorMap& m = world.Map(1);
    auto add = [&](int32_t id, int32_t x, int32_t y, uint8_t trigger, uint8_t layer) {
        TQorEventPageItem& page = world.AddEvent(m, id, x, y);
        page.Trigger = trigger;
        page.Layer = layer;
        EventWorld::GiveScript(page, 1);
    };
    add(1, 6, 5, etHeroTouch, elSame);    // right of the hero
    add(2, 5, 3, etActionKey, elSame);    // two up, across a counter
    add(3, 5, 8, etEventTouch, elBelow);  // three down
    add(4, 2, 1, etActionKey, elSame);    // four left, across three counters
    add(5, 8, 5, etHeroTouch, elSame);    // behind event 1
    world.Enter(1, 5, 5);
    Chips().UpperFlags[3] = pfCounter;  // a counter: closed on every side
    SetUpper(5, 4, 10003);

    Frame(6);
    EXPECT_TRUE(world.Event(1).StartRequested) << "bumped into";
    EXPECT_FALSE(world.Event(1).StartedByDecision);
    world.Event(1).StartRequested = false;

    Frame(8);  // turn up: the counter is ahead
    Frame(0, InputBit(ibDecision));
    EXPECT_TRUE(world.Event(2).StartRequested);
    EXPECT_TRUE(world.Event(2).StartedByDecision);
    world.Event(2).StartRequested = false;

    for (int i = 0; i < 3; ++i) {
        Frame(2);
        Frames(7);
    }
    EXPECT_EQ(Hero().Y, 8);
    EXPECT_TRUE(world.Event(3).StartRequested) << "stepped onto";
    world.Event(3).StartRequested = false;

    // Four tiles away across three counters.
    Hero().SetPosition(1, 6, 1);
    for (int32_t x = 3; x <= 5; ++x) SetUpper(x, 1, 10003);
    Frame(4);
    Frame(0, InputBit(ibDecision));
    EXPECT_TRUE(world.Event(4).StartRequested);
    EXPECT_FALSE(world.Event(5).StartRequested);
}

// With encounter steps 25 and a terrain rate of 100 the first step has a
// chance of 100 * (1/25/2) / 100 = 2 %: one Random(1000) below 20. From
// 500 accumulated points on it is 1/25/1.5, about 2.67 %.
TEST_F(HeroTest, EncounterChance) {
    world.Map(1);
    world.Tree.ItemById(1)->EncounterSteps = 25;
    world.Enter(1, 5, 5);
    DbTerrains->ItemById(1)->EncounterRate = 100;
    int pending = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        RandSeed = seed;
        const bool want = Random(1000) < 20;
        RandSeed = seed;
        Hero().EncounterProgress = 0;
        Hero().EncounterPending = false;
        Hero().CheckEncounter();
        EXPECT_EQ(Hero().EncounterPending, want) << seed;
        EXPECT_EQ(Hero().EncounterProgress, want ? 0 : 100);
        pending += want;
    }
    EXPECT_GT(pending, 0);
    for (uint32_t seed = 1; seed < 400; ++seed) {
        RandSeed = seed;
        const int32_t r = Random(1000);
        RandSeed = seed;
        Hero().EncounterProgress = 400;  // 500 after this step
        Hero().EncounterPending = false;
        Hero().CheckEncounter();
        EXPECT_EQ(Hero().EncounterPending, r < 26.67) << seed;
    }
    GameMap->SetEncounterSteps(0);
    const uint32_t seed = RandSeed;
    Hero().CheckEncounter();
    EXPECT_EQ(RandSeed, seed) << "no draw without encounters";
}

// Candidates: the map's own list and areas around the hero, filtered by the
// terrain flags, repeats kept; one draw picks, a second decides first strike.
TEST_F(HeroTest, EncounterCandidates) {
    world.Map(1);
    TQorMapTreeItem& node = *world.Tree.ItemById(1);
    auto addTroop = [&](TQorMapTreeItem& n, int32_t troop) {
        n.Encounters.AddItem()->TroopId = troop;
    };
    for (int32_t id = 1; id <= 4; ++id) DbTroops->GetOrCreateItem(id);
    DbTroops->ItemById(3)->TerrainFlags.Resize(1, 0);  // not on terrain 1
    addTroop(node, 1);
    addTroop(node, 3);
    TQorMapTreeItem& area = *world.Tree.GetOrCreateItem(7);
    area.NodeType = ntArea;
    area.ParentId = 1;
    area.AreaRect[0] = 4;
    area.AreaRect[1] = 4;
    area.AreaRect[2] = 6;
    area.AreaRect[3] = 6;
    addTroop(area, 2);
    addTroop(area, 2);
    TQorMapTreeItem& far = *world.Tree.GetOrCreateItem(8);
    far.NodeType = ntArea;
    far.ParentId = 1;
    addTroop(far, 4);  // its rectangle is empty
    world.Enter(1, 5, 5);
    DbTerrains->ItemById(1)->Backdrop = "Field";

    // No field scene here: the battle scene takes troop, backdrop and escape.
    worldfix::TScopedObject<TQorBattleScene> battle(BattleScene);
    for (uint32_t seed : {1u, 2u, 3u, 77u, 12345u}) {
        SCOPED_TRACE(seed);
        RandSeed = seed;
        const int32_t pick = Random(3);
        Random(32);  // first strike
        const uint32_t after = RandSeed;
        RandSeed = seed;
        battle->TroopId = 0;
        battle->CanEscape = false;
        GameSystem->Scene = scField;
        Hero().EncounterPending = true;
        Hero().StartEncounter();
        EXPECT_EQ(GameSystem->Scene, scBattle);
        EXPECT_EQ(battle->TroopId, (std::vector<int32_t>{1, 2, 2})[pick]);
        EXPECT_EQ(RandSeed, after) << "two draws: the troop, then first strike";
        EXPECT_EQ(battle->BackdropName, "Field");
        EXPECT_TRUE(battle->CanEscape);
        EXPECT_FALSE(Hero().EncounterPending);
    }
    GameSystem->MapBattleBackground = "Cave";
    Hero().StartEncounter();
    EXPECT_EQ(battle->BackdropName, "Cave");

    Hero().SetPosition(1, 0, 0);  // outside the area: troop 1 only
    battle->TroopId = 0;
    Hero().StartEncounter();
    EXPECT_EQ(battle->TroopId, 1);
}

// In a running game the field scene starts the battle: every option the
// encounter decides reaches the battle scene, and the scene is the battle.
TEST(HeroEncounterTest, FieldSceneStartsTheBattle) {
    fieldfix::TFieldWorld world;
    for (int32_t id = 1; id <= 2; ++id) DbTroops->GetOrCreateItem(id);
    MapTree->ItemById(1)->Encounters.AddItem()->TroopId = 2;
    GameSystem->MapBattleBackground = "Cave";
    for (uint32_t seed : {1u, 2u, 3u, 77u, 12345u}) {
        SCOPED_TRACE(seed);
        RandSeed = seed;
        Random(1);
        const bool first = Random(32) == 0;
        RandSeed = seed;
        BattleScene->FirstStrike = !first;
        BattleScene->ContinueOnDefeat = true;
        BattleScene->CanEscape = false;
        GameSystem->Scene = scField;
        GameParty->EncounterPending = true;
        GameParty->StartEncounter();
        EXPECT_EQ(GameSystem->Scene, scBattle);
        EXPECT_EQ(BattleScene->TroopId, 2);
        EXPECT_EQ(BattleScene->BackdropName, "Cave");
        EXPECT_TRUE(BattleScene->CanEscape);
        EXPECT_FALSE(BattleScene->ContinueOnDefeat);
        EXPECT_EQ(BattleScene->FirstStrike, first);
    }
}

// Boat: boarding is a step onto its tile; aboard, the boat's terrain rule
// decides; leaving steps off onto land.
TEST_F(HeroTest, BoatBoardingAndLeaving) {
    world.Map(1);
    world.Enter(1, 5, 5);
    TQorGroundItem& sea = *DbTerrains->GetOrCreateItem(2);
    sea.BoatPassable = true;
    Chips().Terrains[TileIndex(5010)] = 2;
    for (int32_t x = 6; x < 20; ++x) SetLower(x, 5, 5010);
    Chips().UpperFlags[0] = pfAllSides | pfStar;
    GameBoat->SetPosition(1, 6, 5);

    Frame(6);
    EXPECT_EQ(Hero().X, 5) << "the boat is on a tile the hero may not enter";
    EXPECT_EQ(Hero().Direction, drRight);
    Frame(0, InputBit(ibDecision));
    EXPECT_TRUE(Hero().Boarding);
    EXPECT_EQ(Hero().VehicleKind, vkBoat);
    EXPECT_EQ(Hero().X, 6);
    Frames(8);
    EXPECT_FALSE(Hero().Boarding);
    EXPECT_TRUE(Hero().Aboard);
    EXPECT_EQ(Hero().Speed, GameBoat->Speed);

    Frame(6);
    Frames(8);
    EXPECT_EQ(Hero().X, 7);
    EXPECT_EQ(GameBoat->X, 7) << "the boat follows";
    Frame(8);
    EXPECT_EQ(Hero().Y, 5) << "no water up there";
    // Leaving toward land.
    Frame(0, InputBit(ibDecision));
    EXPECT_FALSE(Hero().Aboard);
    EXPECT_TRUE(Hero().Alighting);
    EXPECT_EQ(Hero().Y, 4);
    Frames(8);
    EXPECT_FALSE(Hero().Alighting);
    EXPECT_EQ(Hero().VehicleKind, vkNone);
    EXPECT_EQ(GameBoat->X, 7);
    EXPECT_EQ(GameBoat->Facing, drLeft);
}

// The airship climbs 32 frames, flies over anything, and lands only where
// the ground lets it; a refused landing climbs back.
TEST_F(HeroTest, AirshipClimbAndLanding) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 8, 5).Layer = elAbove;
    world.Enter(1, 5, 5);
    DbTerrains->ItemById(1)->AirshipPassable = true;
    DbTerrains->ItemById(1)->AirshipLanding = true;
    GameAirship->SetPosition(1, 5, 5);
    SetUpper(6, 5, kWallTile);

    Frame(0, InputBit(ibDecision));
    EXPECT_TRUE(Hero().Aboard);
    EXPECT_TRUE(Hero().Flying);
    EXPECT_EQ(HeroScreenPosition().X, Hero().GetScreenX());
    int climb = 0;
    while (GameAirship->Ascent > 0 && climb < 100) {
        Frame(6);
        ++climb;
    }
    EXPECT_EQ(climb, 32);
    EXPECT_EQ(Hero().X, 5) << "no step during the climb";
    for (int i = 0; i < 3; ++i) {
        Frame(6);
        Frames(4);
    }
    EXPECT_EQ(Hero().X, 8) << "over the wall";
    Frame(0, InputBit(ibDecision));
    EXPECT_EQ(GameAirship->Descent, 256);
    Frames(32);
    EXPECT_TRUE(Hero().Flying) << "an event stands there";
    EXPECT_EQ(GameAirship->Ascent, 256);
    Frames(32);
    Frame(4);
    Frames(4);
    Frame(0, InputBit(ibDecision));
    Frames(32);
    EXPECT_FALSE(Hero().Flying);
    EXPECT_FALSE(Hero().Aboard);
    EXPECT_EQ(Hero().Facing, drDown);
    EXPECT_EQ(Hero().Speed, 4) << "the walking speed comes back";
}

// A pan toward the edge of a non-looping map stops where the view stops,
// the target stays, and the frames left never reach 0.
TEST_F(HeroTest, CameraPan) {
    world.Map(1, 60, 40);
    world.Enter(1, 30, 20);
    Hero().PanScreen(drRight, 3, 4);
    EXPECT_EQ(Hero().GetPanFramesLeft(), 3 * 256 / 32);
    Frames(24);
    EXPECT_EQ(Hero().PanX, kDefaultPanX - 768);
    EXPECT_EQ(GameMap->ScrollX, 30 * 256 - kDefaultPanX + 768);
    EXPECT_EQ(Hero().GetPanFramesLeft(), 0);

    Hero().ResetPan(6);
    Hero().PanScreen(drLeft, 40, 6);
    Frames(200);
    EXPECT_EQ(GameMap->ScrollX, 0);
    EXPECT_GT(Hero().GetPanFramesLeft(), 0);
    Hero().PanSpeed = 0;  // from a damaged save
    EXPECT_EQ(Hero().GetPanFramesLeft(), std::max(std::abs(Hero().PanTargetX - Hero().PanX),
                                                  std::abs(Hero().PanTargetY - Hero().PanY)));
    EXPECT_EQ(PanSpeedTable(0), 4);
    EXPECT_EQ(PanSpeedTable(9), 128);
}

// Arriving on another map reads the tree upward: the first node that says
// something decides music, each permission and the battle background.
TEST_F(HeroTest, MapTreeSettings) {
    world.Map(1);
    world.Map(2);
    world.Map(3);
    TQorMapTreeItem& top = *world.Tree.ItemById(1);
    TQorMapTreeItem& mid = *world.Tree.ItemById(2);
    TQorMapTreeItem& leaf = *world.Tree.ItemById(3);
    mid.ParentId = 1;
    leaf.ParentId = 2;
    top.MusicMode = mmPlay;
    top.Music.FileName = "Theme";
    top.TeleportMode = mpForbidden;
    top.EscapeMode = mpAllowed;
    mid.EscapeMode = mpForbidden;
    leaf.BattleBackgroundMode = bmOwn;
    leaf.BattleBackground = "Woods";
    world.Enter(1, 0, 0);
    GameSystem->TeleportAllowed = true;
    GameSystem->EscapeAllowed = true;
    Hero().SetPosition(3, 2, 2);
    EXPECT_EQ(GameSystem->CurrentMusic.FileName, "Theme");
    EXPECT_FALSE(GameSystem->TeleportAllowed);
    EXPECT_FALSE(GameSystem->EscapeAllowed);
    EXPECT_TRUE(GameSystem->SaveAllowed);
    EXPECT_EQ(GameSystem->MapBattleBackground, "Woods");

    // A damaged tree whose parents form a cycle still ends.
    top.ParentId = 3;
    GameSystem->MapBattleBackground.clear();
    leaf.BattleBackgroundMode = bmParent;
    Hero().SetPosition(2, 1, 1);
    EXPECT_EQ(Hero().MapId, 2);
    EXPECT_TRUE(GameSystem->MapBattleBackground.empty());

    // The same map keeps the view on the hero and loads nothing.
    TQorgEventItem* before = GameMap->Events->Count() > 0 ? GameMap->Events->Items(0) : nullptr;
    Hero().SetPosition(2, 15, 10);
    EXPECT_EQ(GameMap->ScrollX, 0);
    EXPECT_EQ(GameMap->Events->Count() > 0 ? GameMap->Events->Items(0) : nullptr, before);
}

TEST_F(HeroTest, RecordRoundTrip) {
    TQorMap& m = world.Map(1);
    m.SaveCounter = 4;
    world.Enter(1, 3, 4);
    Hero().PanScreen(drDown, 2, 5);
    Hero().EncounterProgress = 77;
    Hero().VehicleKind = vkShip;
    const TByteVec saved = SavedBytes(Hero());
    EXPECT_EQ(Hero().MapSaveCount, 4) << "stamped by the save";
    GameParty->Clear();
    GameParty->MapId = 1;
    LoadBytes(Hero(), saved);
    EXPECT_EQ(Hero().X, 3);
    EXPECT_EQ(Hero().PanTargetY, kDefaultPanY) << "a load resets the camera";
    EXPECT_EQ(Hero().EncounterProgress, 77);
    EXPECT_EQ(CurrentMap->Id, 1);
    Hero().PanTargetY = kDefaultPanY - 512;
    Hero().PanSpeed = PanSpeedTable(5);
    EXPECT_EQ(SavedBytes(Hero()), saved);
}

// A saved vehicle kind outside 1..3 names no vehicle: nothing is
// delegated, and a graphic change goes to the hero.
TEST_F(HeroTest, UnknownVehicleKind) {
    world.Map(1);
    world.Enter(1, 5, 5);
    Hero().VehicleKind = 9;
    Hero().Aboard = true;
    Hero().Boarding = true;
    Hero().SetGraphic("", 3);
    EXPECT_EQ(Hero().GraphicIndex, 3);
    for (int i = 0; i < 300; ++i) ASSERT_NO_THROW(Frame(i % 3 == 0 ? 6 : 2, InputBit(ibDecision)));
    EXPECT_EQ(Hero().GetVehicle(), nullptr);
}

}  // namespace

namespace {

// A step onto an event-touch event while the hero runs a forced route does
// not start it; the same step on foot does.
TEST_F(HeroTest, ForcedRouteStepsStartNothing) {
    TQorMap& m = world.Map(1);
    TQorEventPageItem& page = world.AddEvent(m, 1, 6, 5);
    page.Trigger = etEventTouch;
    EventWorld::GiveScript(page, 1);
    world.Enter(1, 5, 5);
    TQorMoveRoute route;
    route.AddCommand(drRight);
    route.AddCommand(drLeft);
    route.Encode();
    Hero().ForceMoveRoute(route.Encoded.data(), route.EncodedSize, 8, true, false);
    bool crossed = false;
    for (int i = 0; i < 40; ++i) {
        Frame();
        crossed = crossed || (Hero().X == 6 && Hero().StepRemaining == 0);
    }
    EXPECT_TRUE(crossed);
    EXPECT_FALSE(world.Event(1).StartRequested);
    Hero().EndMoveRoute();
    Frames(8);
    if (Hero().X == 6) Frame(4), Frames(8);
    Frame(6);
    Frames(8);
    EXPECT_TRUE(world.Event(1).StartRequested);
}

// Leaving the boat toward a tile a same-level event stands on fails.
TEST_F(HeroTest, LeavingTheBoatNeedsAFreeTile) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 5, 4).Layer = elSame;
    world.Enter(1, 5, 5);
    GameBoat->SetPosition(1, 5, 5);
    Hero().VehicleKind = vkBoat;
    Hero().Aboard = true;
    Hero().Direction = drUp;
    EXPECT_FALSE(Hero().BoardOrLeaveVehicle());
    EXPECT_TRUE(Hero().Aboard);
    Hero().Direction = drDownLeft;  // a diagonal takes the facing
    Hero().Facing = drLeft;
    EXPECT_TRUE(Hero().BoardOrLeaveVehicle());
    EXPECT_EQ(Hero().Direction, drLeft);
    EXPECT_EQ(Hero().X, 4);
}

// A saved facing outside the four sides names no side to board or leave
// through: the key does nothing, on foot next to a boat on the diagonal and
// aboard alike.
TEST_F(HeroTest, VehicleKeyWithADamagedFacing) {
    world.Map(1);
    world.Enter(1, 5, 5);
    GameBoat->SetPosition(1, 6, 6);
    for (const uint8_t facing : {uint8_t{drDownRight}, uint8_t{7}, uint8_t{200}}) {
        SCOPED_TRACE(static_cast<int>(facing));
        Hero().Direction = drDownRight;
        Hero().Facing = facing;
        EXPECT_FALSE(Hero().BoardOrLeaveVehicle());
        EXPECT_FALSE(Hero().Boarding);
        EXPECT_EQ(Hero().VehicleKind, vkNone);
        EXPECT_EQ(Hero().X, 5);
    }
    GameBoat->SetPosition(1, 5, 5);
    Hero().VehicleKind = vkBoat;
    Hero().Aboard = true;
    Hero().Direction = drDownRight;
    Hero().Facing = drDownRight;
    EXPECT_FALSE(Hero().BoardOrLeaveVehicle());
    EXPECT_TRUE(Hero().Aboard);
    EXPECT_EQ(Hero().Y, 5);
}

// In test play Ctrl walks through walls and events and rolls no encounter;
// the menu key does nothing while an event runs.
TEST_F(HeroTest, TestPlayAndMenuGates) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 7, 5).Layer = elSame;
    world.Tree.ItemById(1)->EncounterSteps = 1;
    world.Enter(1, 5, 5);
    DbTerrains->ItemById(1)->EncounterRate = 100000;
    SetUpper(6, 5, kWallTile);
    TestPlayMode = true;
    input->Held = InputBit(ibControl);
    for (int i = 0; i < 2; ++i) {
        Frame(6);
        Frames(7);
    }
    EXPECT_EQ(Hero().X, 7);
    EXPECT_FALSE(Hero().EncounterPending);
    EXPECT_FALSE(Hero().Through) << "only while walking";
    input->Held = 0;
    TestPlayMode = false;
    Frame(6);
    Frames(7);
    EXPECT_TRUE(Hero().EncounterPending);

    worldfix::TScopedFieldScripter script;
    Frame(0, InputBit(ibCancel));
    EXPECT_FALSE(Hero().MenuRequested);
    script.Stop();
    Frame(0, InputBit(ibCancel));
    EXPECT_TRUE(Hero().MenuRequested);
}

// Same game, inputs and seed: the same save bytes.
TEST_F(HeroTest, HeadlessRunsRepeat) {
    auto run = [this] {
        TQorMap& m = world.Map(1, 30, 20);
        m.Events.Clear();
        for (int32_t id = 1; id <= 12; ++id) {
            TQorEventPageItem& page = world.AddEvent(m, id, id * 2, id % 7 + 3);
            page.MoveType = static_cast<uint8_t>(1 + id % 5);
            page.Layer = elSame;
            page.MoveFrequency = 7;
        }
        world.Tree.ItemById(1)->EncounterSteps = 3;
        RandSeed = 99;
        world.Enter(1, 15, 10);
        GameParty->Clear();
        GameParty->SetPosition(1, 15, 10);
        for (int i = 0; i < 300; ++i) Frame(i % 40 < 20 ? 6 : 4);
        return std::make_pair(SavedBytes(*GameMap), SavedBytes(Hero()));
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
}

}  // namespace
