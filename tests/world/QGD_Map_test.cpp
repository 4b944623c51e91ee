#include "world/QGD_Map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/GR_ChipSet.h"
#include "support/ChunkBytes.h"
#include "world/EventScripter.h"
#include "world/EventWorld.h"

namespace {

using eventfix::EventWorld;

constexpr int32_t kLower = 5001;   // chip-set index 19
constexpr int32_t kUpper = 10002;  // chip-set index 2

class MapStateTest : public ::testing::Test {
  protected:
    TQorChipSetItem& Chips() { return *DbChipSets->ItemById(1); }
    void SetTile(TQorMap& m, int32_t x, int32_t y, int32_t lower, int32_t upper) {
        m.LowerLayer.Tiles[static_cast<size_t>(x + y * m.Width)] = static_cast<uint16_t>(lower);
        m.UpperLayer.Tiles[static_cast<size_t>(x + y * m.Width)] = static_cast<uint16_t>(upper);
    }

    EventWorld world;
};

// The tile rule alone: the upper tile decides unless it is a star tile,
// which defers to the lower tile, and the wall-edge table rescues a few
// lower tiles without side bits.
TEST_F(MapStateTest, PassabilityOfTiles) {
    struct Case {
        const char* what;
        int32_t lowerTile;
        uint8_t lowerFlags;
        uint8_t upperFlags;
        int32_t bit;
        bool passes;
    };
    const Case cases[] = {
        {"star over water without sides", kLower, 0, pfStar | pfAllSides, 0, false},
        {"star over water, any side", kLower, 0, pfStar | pfAllSides, 4, false},
        {"star over the open side", kLower, pfDown, pfStar | pfAllSides, 0, true},
        {"star over another side", kLower, pfDown, pfStar | pfAllSides, 1, false},
        {"star, any side needs one lower side", kLower, pfDown, pfStar | pfAllSides, 4, true},
        {"non-star open side ignores the lower", kLower, 0, pfRight, 2, true},
        {"non-star closed side blocks", kLower, pfAllSides, pfLeft, 2, false},
        {"star with the side closed blocks", kLower, pfAllSides, pfStar | pfLeft, 2, false},
        {"no upper side, any side", kLower, pfAllSides, pfStar, 4, false},
        {"wall edge in the table (mod 50 = 20)", 4020, pfWallEdge, pfStar | pfAllSides, 3, true},
        {"wall edge outside the table (mod 50 = 24)", 4024, pfWallEdge, pfStar | pfAllSides, 3,
         false},
        {"table entry without the wall-edge flag", 4020, 0, pfStar | pfAllSides, 3, false},
        {"wall edge, any side", 4045, pfWallEdge, pfStar | pfAllSides, 4, true},
    };
    TQorMap& m = world.Map(1);
    for (const Case& c : cases) SetTile(m, 5, 5, c.lowerTile, kUpper);
    world.Enter(1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTile(*CurrentMap, 5, 5, c.lowerTile, kUpper);
        Chips().LowerFlags[TileIndex(c.lowerTile)] = c.lowerFlags;
        Chips().UpperFlags[TileIndex(kUpper)] = c.upperFlags;
        EXPECT_EQ(GameMap->IsPassable(5, 5, 0, c.bit), c.passes);
    }
}

// A below-hero event showing a non-star tile stands in for the upper tile
// for everyone but itself; a star tile, a through event or an event on
// another layer does not; an erased event that is not through still does.
TEST_F(MapStateTest, TileEventsStandInForTheUpperTile) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 4, 4).GraphicIndex = 5;   // tile 10005: a closed tile
    world.AddEvent(m, 2, 6, 4).GraphicIndex = 6;   // tile 10006: a star tile
    world.AddEvent(m, 3, 8, 4).GraphicIndex = 5;   // made through below
    world.AddEvent(m, 4, 10, 4).GraphicIndex = 5;  // same level as the hero
    world.AddEvent(m, 5, 12, 4).GraphicIndex = 5;  // erased below
    m.Events.ItemById(4)->Pages.Items(0)->Layer = elSame;
    world.Enter(1, 0, 0);
    Chips().UpperFlags[5] = 0;
    Chips().UpperFlags[6] = pfStar;
    world.Event(3).Through = true;
    world.Event(5).Active = false;

    EXPECT_FALSE(GameMap->IsPassable(4, 4, 0, 0));
    EXPECT_TRUE(GameMap->IsPassable(4, 4, 1, 0)) << "not for itself";
    EXPECT_TRUE(GameMap->IsPassable(6, 4, 0, 0));
    EXPECT_TRUE(GameMap->IsPassable(8, 4, 0, 0));
    EXPECT_TRUE(GameMap->IsPassable(10, 4, 0, 0));
    EXPECT_FALSE(GameMap->IsPassable(12, 4, 0, 0));

    EXPECT_EQ(GameMap->GetEventTileAt(4, 4, 0), 10005);
    EXPECT_EQ(GameMap->GetEventTileAt(4, 4, 1), 0);
    EXPECT_EQ(GameMap->GetEventTileAt(8, 4, 0), 0);
    // The last event of the list on a tile wins.
    world.Event(2).X = 4;
    EXPECT_EQ(GameMap->GetEventTileAt(4, 4, 0), 10006);
    EXPECT_EQ(GameMap->GetEventIdAt(4, 4), 2);
    EXPECT_EQ(GameMap->GetEventIdAt(12, 4), 5) << "erased events are found too";
    EXPECT_EQ(GameMap->GetEventIdAt(0, 0), 0);
}

// Substitution reaches the 144 plain lower and upper tiles only, whatever
// tile id a map file holds.
TEST_F(MapStateTest, TileSubstitution) {
    TQorMap& m = world.Map(1);
    SetTile(m, 0, 0, 5003, 10007);
    SetTile(m, 1, 0, 5144, 10144);
    SetTile(m, 2, 0, 65535, 65535);
    SetTile(m, 3, 0, 4003, 9999);
    world.Enter(1, 0, 0);

    GameMap->SubstituteTile(0, 3, 7);
    GameMap->SubstituteTile(0, 7, 3);
    EXPECT_EQ(GameMap->LowerSubstitution[3], 3);
    EXPECT_EQ(GameMap->LowerSubstitution[7], 3) << "both 3 and 7 turn into 3";
    GameMap->SubstituteTile(0, 3, 9);
    GameMap->SubstituteTile(1, 7, 256 + 11);  // the low byte
    GameMap->SubstituteTile(2, 0, 1);         // no such layer
    EXPECT_EQ(GameMap->GetLowerTile(0, 0), 5009);
    EXPECT_EQ(GameMap->GetUpperTile(0, 0), 10011);
    EXPECT_EQ(GameMap->GetLowerTile(1, 0), 5144);
    EXPECT_EQ(GameMap->GetUpperTile(1, 0), 10144);
    EXPECT_EQ(GameMap->GetLowerTile(2, 0), 65535);
    EXPECT_EQ(GameMap->GetUpperTile(2, 0), 65535);
    EXPECT_EQ(GameMap->GetLowerTile(3, 0), 4003);
    EXPECT_EQ(GameMap->GetUpperTile(3, 0), 9999);
    EXPECT_EQ(GameMap->GetLowerTile(-1, 0), -1);
    EXPECT_EQ(GameMap->UpperSubstitution[0], 0);
}

TEST_F(MapStateTest, ScrollLimits) {
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        uint8_t loop;
        int32_t v;
        int32_t wantX;
        int32_t wantY;
    };
    const Case cases[] = {
        {"screen-sized map", 20, 15, ltNone, 1000, 0, 0},
        {"below 0", 30, 20, ltNone, -5, 0, 0},
        {"inside", 30, 20, ltNone, 100, 100, 100},
        {"past the limit", 30, 20, ltNone, 3000, 2560, 1280},
        {"narrow map takes its negative limit", 10, 10, ltNone, 0, -2560, -1280},
        {"narrow map below 0", 10, 10, ltNone, -1, 0, 0},
        {"looping", 30, 20, ltBoth, -256, 7424, 4864},
        {"looping, more than a map to the left", 30, 20, ltBoth, -7680 - 256, 7424, 9984 - 7680},
        {"looping beyond the map", 30, 20, ltBoth, 7680 + 5, 5, 5 + 7680 - 5120},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQorMap& m = world.Map(id, c.width, c.height);
        m.SetLoopType(c.loop);
        world.Enter(id, 0, 0);
        GameMap->SetScrollX(c.v);
        GameMap->SetScrollY(c.v);
        EXPECT_EQ(GameMap->ScrollX, c.wantX);
        EXPECT_EQ(GameMap->ScrollY, c.wantY);
        ++id;
    }
}

// Scrolling reports whether the view moved; the followers always get the
// whole amount, also when the limit cut the move short.
TEST_F(MapStateTest, ScrollFollowers) {
    world.Map(1, 21, 15);
    world.Enter(1, 0, 0);
    GameMap->SetScrollX(256);
    const int32_t weather = GameScreen->WeatherScrollX;
    EXPECT_FALSE(GameMap->ScrollRight(16));
    EXPECT_EQ(GameScreen->WeatherScrollX, weather);
    GameMap->SetScrollX(200);
    EXPECT_TRUE(GameMap->ScrollRight(100));
    EXPECT_EQ(GameMap->ScrollX, 256);
    TQorgScreen reference;
    reference.WeatherScrollX = weather;
    reference.ScrollRight(100);
    EXPECT_EQ(GameScreen->WeatherScrollX, reference.WeatherScrollX);
    EXPECT_TRUE(GameMap->ScrollLeft(56));
    EXPECT_EQ(GameMap->ScrollX, 200);
    EXPECT_FALSE(GameMap->ScrollUp(1));
    EXPECT_FALSE(GameMap->ScrollDown(1));
}

// Events in list order, the hero, then the vehicles on the hero's map; the
// list ends with nullptr.
TEST_F(MapStateTest, CharacterList) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 3, 1, 1);
    world.AddEvent(m, 7, 2, 1);
    world.Enter(1, 5, 5);
    GameAirship->MapId = 1;
    GameBoat->MapId = 2;
    ASSERT_EQ(GameMap->GetCharacterCount(), 4);
    EXPECT_EQ(GameMap->GetCharacter(0)->Id, 3);
    EXPECT_EQ(GameMap->GetCharacter(1)->Id, 7);
    EXPECT_EQ(GameMap->GetCharacter(2), GameParty);
    EXPECT_EQ(GameMap->GetCharacter(3), GameAirship);
    EXPECT_EQ(GameMap->GetCharacter(4), nullptr);
    EXPECT_EQ(GameMap->GetCharacter(-1), nullptr);
    GameBoat->MapId = 1;
    GameShip->MapId = 1;
    ASSERT_EQ(GameMap->GetCharacterCount(), 6);
    EXPECT_EQ(GameMap->GetCharacter(3), GameBoat);
    EXPECT_EQ(GameMap->GetCharacter(4), GameShip);
    EXPECT_EQ(GameMap->GetCharacter(5), GameAirship);
}

TEST_F(MapStateTest, LoadingNeedsAMap) {
    GameParty->MapId = 0;
    EXPECT_THROW(GameMap->LoadMap(true), EQorNoMap);
    GameParty->MapId = 9;  // no such file
    EXPECT_THROW(GameMap->LoadMap(true), EFOpenError);
    // 2^23 tiles across would leave 32 bits in 1/256 tile (and the scroll
    // limits in them): such a file is refused whole.
    world.Map(1);
    world.Map(2, 8388608, 1);
    world.Enter(1, 0, 0);
    GameParty->MapId = 2;
    EXPECT_THROW(GameMap->LoadMap(true), EReadError);
}

// A damaged record: values no game writes still scroll and look up tiles
// without leaving 32 bits or the tables.
TEST_F(MapStateTest, DamagedRecord) {
    world.Map(1, 30, 20).SetLoopType(ltHorizontal);
    world.Enter(1, 0, 0);
    LoadBytes(*GameMap, Concat({Bytes({1, 5, 0x87, 0xFF, 0xFF, 0xFF, 0x7F}),
                                Bytes({2, 5, 0x88, 0x80, 0x80, 0x80, 0x00}),
                                Bytes({3, 5, 0x8F, 0xFF, 0xFF, 0xFF, 0x7B}), Bytes({21, 2, 7, 7}),
                                Bytes({0})}));
    EXPECT_EQ(GameMap->EncounterStepsOverride, -5);
    EXPECT_EQ(GameMap->LowerSubstitution[1], 1) << "a table of the wrong size is not read";
    for (int32_t n : {1, 256, 2147483647}) {
        GameMap->ScrollRight(n);
        GameMap->ScrollLeft(n);
        GameMap->ScrollDown(n);
        GameMap->ScrollUp(n);
        EXPECT_GE(GameMap->ScrollX, 0);
        EXPECT_LT(GameMap->ScrollX, 30 * 256);
    }
}

// A load sets the view from the hero, clears the overrides and builds one
// event per map-file event; the old events turn inert and stay alive until
// the next field frame frees them.
TEST_F(MapStateTest, LoadBuildsEventsAndDetachesOld) {
    TQorMap& one = world.Map(1, 60, 40);
    world.AddEvent(one, 2, 3, 4);
    world.AddEvent(one, 5, 6, 7);
    TQorMap& two = world.Map(2);
    world.AddEvent(two, 1, 8, 8);
    world.Enter(1, 30, 20);
    EXPECT_EQ(GameMap->ScrollX, 30 * 256 - kDefaultPanX);
    EXPECT_EQ(GameMap->ScrollY, 20 * 256 - kDefaultPanY);
    ASSERT_EQ(GameMap->Events->Count(), 2);
    TQorgEventItem* old = &world.Event(5);
    EXPECT_EQ(old->X, 6);
    EXPECT_EQ(old->Y, 7);
    EXPECT_TRUE(GameMap->IsCurrentEvent(old));

    GameMap->SetEncounterSteps(9);
    GameMap->SubstituteTile(0, 1, 2);
    GameParty->MapId = 2;
    GameMap->LoadMap(true);
    EXPECT_EQ(GameMap->EncounterStepsOverride, -1);
    EXPECT_EQ(GameMap->LowerSubstitution[1], 1);
    ASSERT_EQ(GameMap->Events->Count(), 1);
    EXPECT_EQ(GameMap->Events->Items(0)->X, 8);
    EXPECT_FALSE(GameMap->IsCurrentEvent(old));
    EXPECT_FALSE(old->Active);
    EXPECT_EQ(old->ActivePage, nullptr);
    EXPECT_EQ(old->MapEvent, nullptr);
    GameMap->FreeDetachedEvents();
}

// The chip set in use comes from the override or the map file; before any
// map was loaded there is none, and every map query reads 0.
TEST_F(MapStateTest, ChipSetInUse) {
    EXPECT_EQ(GameMap->ChipSet, nullptr);
    EXPECT_EQ(GameMap->LowerFlagsOfTile(5000), 0);
    EXPECT_EQ(GameMap->TerrainOfTile(5000), 0);
    EXPECT_FALSE(GameMap->IsPassable(0, 0, 0, 4));
    EXPECT_EQ(GameMap->GetCharacterCount(), 4) << "the hero and the vehicles, all on map 0";

    DbChipSets->GetOrCreateItem(2);
    world.Map(1);
    world.Enter(1, 0, 0);
    EXPECT_EQ(GameMap->ChipSet, DbChipSets->ItemById(1));
    GameMap->SetChipSet(2);
    EXPECT_EQ(GameMap->GetChipSetId(), 2);
    EXPECT_EQ(GameMap->ChipSet, DbChipSets->ItemById(2));
    EXPECT_EQ(CurrentMap->ChipSetGraphic.ChipSet, DbChipSets->ItemById(2));
    EXPECT_THROW(GameMap->SetChipSet(99), Exception);
}

TEST_F(MapStateTest, EncounterSteps) {
    world.Map(1);
    world.Tree.ItemById(1)->EncounterSteps = 25;
    world.Enter(1, 0, 0);
    EXPECT_EQ(GameMap->GetEncounterSteps(), 25);
    GameMap->SetEncounterSteps(0);
    EXPECT_EQ(GameMap->GetEncounterSteps(), 0);
}

// A cleared record: the empty event list and the two identity tables are
// always written; everything else is at its default.
TEST_F(MapStateTest, ClearedRecordBytes) {
    std::vector<uint8_t> identity(144);
    for (int i = 0; i < 144; ++i) identity[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const TByteVec want = Concat({Bytes({11, 1, 0}), Bytes({21, 0x81, 0x10}), identity,
                                  Bytes({22, 0x81, 0x10}), identity, Bytes({0})});
    EXPECT_EQ(SavedBytes(*GameMap), want);
}

// The saved events are read only while the map file is the one the game
// was saved with; otherwise the events the load built stay.
TEST_F(MapStateTest, SaveRoundTripAndCounters) {
    TQorMap& m = world.Map(1, 40, 30);
    m.SaveCounter = 7;
    world.AddEvent(m, 2, 3, 4);
    world.Enter(1, 30, 20);
    GameMap->SetEncounterSteps(12);
    GameMap->SubstituteTile(1, 4, 9);
    GameMap->PanoramaName = "Sky";
    GameMap->PanoramaSpeedY = -3;
    world.Event(2).X = 9;
    const TByteVec saved = SavedBytes(*GameMap);

    GameParty->MapSaveCount = 7;
    GameMap->LoadMap(true);
    LoadBytes(*GameMap, saved);
    EXPECT_EQ(GameMap->EncounterStepsOverride, 12);
    EXPECT_EQ(GameMap->UpperSubstitution[4], 9);
    EXPECT_EQ(world.Event(2).X, 9);
    EXPECT_EQ(SavedBytes(*GameMap), saved);

    GameParty->MapSaveCount = 6;
    GameMap->LoadMap(true);
    LoadBytes(*GameMap, saved);
    EXPECT_EQ(GameMap->EncounterStepsOverride, 12);
    EXPECT_EQ(world.Event(2).X, 3) << "the map file changed since the save";
}

// The vehicles' own test: terrain flags by kind, the star rule for the
// boat and the ship, characters for all but the airship.
TEST_F(MapStateTest, VehiclePassability) {
    TQorMap& m = world.Map(1);
    SetTile(m, 2, 2, 5002, 10000);
    SetTile(m, 3, 2, 5003, 10000);
    SetTile(m, 4, 2, 5002, kUpper);
    world.AddEvent(m, 1, 5, 2).Layer = elSame;
    SetTile(m, 5, 2, 5002, 10000);
    world.Enter(1, 0, 0);
    TQorGroundItem& sea = *DbTerrains->GetOrCreateItem(2);
    sea.BoatPassable = true;
    sea.AirshipPassable = true;
    Chips().Terrains[TileIndex(5002)] = 2;
    Chips().UpperFlags[TileIndex(kUpper)] = pfAllSides;  // not a star tile

    EXPECT_TRUE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, 2, 2));
    EXPECT_FALSE(GameMap->IsPassableForVehicle(*GameShip, vkShip, 2, 2)) << "terrain flag";
    EXPECT_FALSE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, 3, 2)) << "terrain 1";
    EXPECT_FALSE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, 4, 2)) << "non-star tile";
    EXPECT_TRUE(GameMap->IsPassableForVehicle(*GameAirship, vkAirship, 4, 2));
    EXPECT_FALSE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, 5, 2)) << "an event";
    EXPECT_TRUE(GameMap->IsPassableForVehicle(*GameAirship, vkAirship, 5, 2));
    EXPECT_FALSE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, -1, 2)) << "map edge";
    GameBoat->Through = true;
    EXPECT_TRUE(GameMap->IsPassableForVehicle(*GameBoat, vkBoat, 3, 2));
}

}  // namespace

namespace {

// An interpreter whose first pass moves the hero to map 2, as a parallel
// page's teleport does: the map is loaded from inside the update of one of
// its own events.
class TTeleportingScripter : public TQorgIdleScripter {
  public:
    bool IsRunning() const override { return FRunning; }
    void Start(int32_t, const TQorEventScriptList&) override { FRunning = true; }
    void Update() override {
        if (!FRunning) return;
        FRunning = false;
        GameParty->SetPosition(2, 1, 1);
    }

  private:
    bool FRunning = false;
};

// The running event outlives the load: it finishes its update inert, and
// the next frame frees it.
TEST_F(MapStateTest, LoadFromInsideAnEventUpdate) {
    EventScripterFactory = [] {
        return std::unique_ptr<TQorgEventScripter>(std::make_unique<TTeleportingScripter>());
    };
    TQorMap& one = world.Map(1);
    TQorEventPageItem& page = world.AddEvent(one, 1, 3, 3);
    page.Trigger = etParallel;
    EventWorld::GiveScript(page, 2);
    world.AddEvent(one, 2, 4, 3);
    TQorMap& two = world.Map(2);
    world.AddEvent(two, 1, 9, 9);
    world.Enter(1, 0, 0);
    TQorgEventItem* running = &world.Event(1);
    world.Frame();
    EventScripterFactory = nullptr;
    EXPECT_EQ(GameParty->MapId, 2);
    EXPECT_EQ(CurrentMap->Id, 2);
    ASSERT_EQ(GameMap->Events->Count(), 1);
    EXPECT_EQ(GameMap->Events->Items(0)->X, 9);
    EXPECT_FALSE(GameMap->IsCurrentEvent(running));
    EXPECT_FALSE(running->Active);
    EXPECT_EQ(running->ActivePage, nullptr);
    GameMap->FreeDetachedEvents();
    world.Frame();
}

}  // namespace
