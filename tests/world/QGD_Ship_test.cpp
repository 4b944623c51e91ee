#include "world/QGD_Ship.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/RecordChunks.h"
#include "world/EventWorld.h"
#include "world/ScreenFixtures.h"

namespace {

using eventfix::EventWorld;

class VehicleTest : public testing::Test {
  protected:
    VehicleTest() {
        DbSystem->BoatGraphic = "";
        DbSystem->ShipGraphic = "";
        DbSystem->AirshipGraphic = "";
        DbSystem->BoatIndex = 1;
        DbSystem->ShipIndex = 2;
        DbSystem->AirshipIndex = 3;
        TQorMapStartPosition& s = MapTree->StartPosition;
        s.BoatMapId = 1, s.BoatX = 2, s.BoatY = 3;
        s.ShipMapId = 1, s.ShipX = 4, s.ShipY = 5;
        s.AirshipMapId = 2, s.AirshipX = 6, s.AirshipY = 7;
    }
    // "<rel>.png" in the game folder, every pixel `index`.
    void WritePicture(const std::string& rel, int32_t width, int32_t height, uint8_t index) {
        w.Env.Game.Write(rel + ".png",
                         mainfix::PngBytes(mainfix::Picture(
                             width, height, [=](int32_t, int32_t) { return index; })));
    }

    // The hero on map 1, the airship there at (x, y) showing cell 0 of `sheet`.
    void PlaceAirship(const AnsiString& sheet, int32_t x, int32_t y) {
        DbSystem->AirshipGraphic = sheet;
        DbSystem->AirshipIndex = 0;
        MapTree->StartPosition.AirshipMapId = 1;
        MapTree->StartPosition.AirshipX = x;
        MapTree->StartPosition.AirshipY = y;
        w.Map(1);
        w.Enter(1, 0, 0);
        GameAirship->Clear();
    }

    EventWorld w;
};

TEST_F(VehicleTest, StartPositionsSpeedsAndGraphics) {
    struct TCase {
        int32_t Kind, MapId, X, Y, Speed, Index;
    };
    for (const TCase c : {TCase{vkBoat, 1, 2, 3, 4, 1}, TCase{vkShip, 1, 4, 5, 4, 2},
                          TCase{vkAirship, 2, 6, 7, 5, 3}, TCase{7, 0, 0, 0, 4, 0}}) {
        SCOPED_TRACE(c.Kind);
        TQorgShip v(c.Kind);
        v.Direction = drUp;
        v.Clear();
        EXPECT_EQ(v.Kind, c.Kind);
        EXPECT_EQ(v.MapId, c.MapId);
        EXPECT_EQ(v.X, c.X);
        EXPECT_EQ(v.Y, c.Y);
        EXPECT_EQ(v.Speed, c.Speed);
        EXPECT_EQ(v.Direction, drLeft);
        EXPECT_EQ(v.Facing, drLeft);
        EXPECT_EQ(v.GraphicIndex, c.Index);
    }
}

TEST_F(VehicleTest, RecordChunksAndTheOverride) {
    using R = TQorgShip;
    ExpectChunkTable<R>([] { return std::make_unique<R>(vkShip); },
                        {{106, &R::Ascent, 0, "Ascent"},
                         {107, &R::Descent, 0, "Descent"},
                         {112, &R::GraphicOverrideIndex, 0, "GraphicOverrideIndex"}},
                        {}, {});
    // A fresh ship: the always-written character chunks (at its start tile,
    // facing left, speed 4, an empty route), its cell and its kind.
    TQorgShip ship(vkShip);
    EXPECT_EQ(SavedBytes(ship),
              Bytes({11, 1, 1, 12, 1, 4, 13, 1, 5,  21, 1, 3,  22, 1, 3,   33, 1, 1,
                     35, 1, 0, 37, 1, 4, 41, 3, 12, 0,  0, 74, 1,  2, 101, 1,  2, 0}));

    TQorgShip boat(vkBoat);
    // The database's own graphic is no override: nothing of it is saved.
    boat.SetGraphicOverride("", 1);
    EXPECT_TRUE(boat.GraphicOverrideName.empty());
    std::vector<int32_t> ids = WrittenChunkIds(SavedBytes(boat));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 111), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 101), 1);  // the kind, 1

    WritePicture("CharSet/Raft", 288, 256, 0);
    boat.SetGraphicOverride("Raft", 0);
    boat.RefreshGraphic();
    EXPECT_EQ(boat.GraphicName, "Raft");
    EXPECT_EQ(boat.GetGraphicName(), "Raft");
    EXPECT_EQ(boat.GetGraphicIndex(), 0);
    boat.Ascent = 40;
    const TByteVec first = SavedBytes(boat);
    TQorgShip copy(vkBoat);
    LoadBytes(copy, first);
    EXPECT_EQ(copy.GraphicName, "Raft");
    EXPECT_EQ(copy.Ascent, 40);
    EXPECT_EQ(SavedBytes(copy), first);
}

TEST_F(VehicleTest, AnimationByKind) {
    // Standing (MoveCounter > 0) a boat changes pattern every 16 frames,
    // moving (MoveCounter 0) every 12; an airship on the ground never.
    struct TCase {
        int32_t Kind;
        bool Flying;
        int32_t MoveCounter;
        int Every;  // 0: never
    };
    for (const TCase c : {TCase{vkBoat, false, 5, 16}, TCase{vkShip, false, 0, 12},
                          TCase{vkAirship, false, 5, 0}, TCase{vkAirship, true, 0, 12}}) {
        SCOPED_TRACE(testing::Message() << c.Kind << (c.Flying ? " flying" : ""));
        TQorgShip v(c.Kind);
        v.Flying = c.Flying;
        v.AnimFrame = 1;
        std::vector<int> changes;
        for (int frame = 1; frame <= 40; ++frame) {
            const int32_t before = v.AnimFrame;
            v.MoveCounter = c.MoveCounter;
            v.UpdateAnimation();
            if (v.AnimFrame != before) changes.push_back(frame);
        }
        if (c.Every == 0) {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(v.AnimFrame, 1);
        } else {
            ASSERT_GE(changes.size(), 2u);
            EXPECT_EQ(changes[0], c.Every);
            EXPECT_EQ(changes[1] - changes[0], c.Every);
        }
    }
}

TEST_F(VehicleTest, NeverCollidesWithTheHeroAndOnlyShowsOnItsMap) {
    w.Map(1);
    w.Map(2);
    w.Enter(1, 2, 3);
    GameBoat->Clear();
    GameAirship->Clear();
    EXPECT_FALSE(GameBoat->CollidesWith(*GameParty, false));
    GameShip->Layer = GameParty->Layer;
    GameShip->X = 2;
    EXPECT_TRUE(GameBoat->CollidesWith(*GameShip, false));
    EXPECT_TRUE(GameBoat->IsOnScreen());
    EXPECT_FALSE(GameAirship->IsOnScreen());  // it stands on map 2

    GameParty->Direction = drRight;
    GameParty->Facing = drRight;
    GameParty->StepRemaining = 128;
    GameAirship->ForcedRouteActive = true;
    GameAirship->SyncWithParty(*GameParty);
    EXPECT_TRUE(GameAirship->UpdatedThisFrame);
    EXPECT_EQ(GameAirship->MapId, 1);
    EXPECT_EQ(GameAirship->X, 2);
    EXPECT_EQ(GameAirship->StepRemaining, 128);
    EXPECT_EQ(GameAirship->Facing, drRight);
    EXPECT_FALSE(GameAirship->ForcedRouteActive);
}

}  // namespace

namespace {

// The flying airship is drawn above its tile: 16 pixels up once it has
// climbed, half of that halfway through the climb, on the ground not at all.
TEST_F(VehicleTest, TheFlyingAirshipIsDrawnAboveItsTile) {
    WritePicture("CharSet/Air", 288, 256, 5);
    PlaceAirship("Air", 5, 5);
    struct TCase {
        bool Flying;
        int32_t Ascent;
        int32_t Rise;
    };
    TRect ground{};
    for (const TCase c : {TCase{false, 0, 0}, TCase{true, 0, 16}, TCase{true, 128, 8}}) {
        SCOPED_TRACE(testing::Message() << c.Flying << " " << c.Ascent);
        GameAirship->Flying = c.Flying;
        GameAirship->Ascent = c.Ascent;
        TGlimraBoard board;
        board.SetSize(320, 240);
        GameAirship->Draw(board);
        const TRect lit = screenfix::LitBounds(board);
        ASSERT_GT(lit.Right, lit.Left);
        if (!c.Flying) ground = lit;
        EXPECT_EQ(lit.Left, ground.Left);
        EXPECT_EQ(lit.Bottom, ground.Bottom - c.Rise);
    }
}

}  // namespace

namespace {

// The shadow of the flying airship covers its tile, darker as it climbs:
// invisible as the climb starts, at full strength in the air.
TEST_F(VehicleTest, TheAirshipShadowStaysOnItsTile) {
    WritePicture("System/Skin", 160, 80, 7);
    // An airship sheet of transparent pixels only: what is lit is the shadow.
    WritePicture("CharSet/Clear", 288, 256, 0);
    GameSystem->ChangeSystemGraphic("Skin", 0, 0);
    PlaceAirship("Clear", 5, 4);
    GameAirship->Flying = true;
    const int32_t x = GameAirship->GetScreenX();
    const int32_t y = GameAirship->GetScreenY();
    for (const int32_t ascent : {0, 256}) {
        SCOPED_TRACE(ascent);
        GameAirship->Ascent = ascent;
        TGlimraBoard board;
        board.SetSize(320, 240);
        GameAirship->Draw(board);
        if (ascent == 256) {
            EXPECT_EQ(screenfix::LitPixels(board), 0);
        } else {
            EXPECT_EQ(screenfix::LitBounds(board), (TRect{x - 8, y - 16, x + 8, y}));
        }
    }
}

}  // namespace

namespace {

// Climb and descent counters come from saves: any value draws without a
// fault, the height taken in 32 bits. These lift the airship far off the
// screen and leave a shadow of no strength.
TEST_F(VehicleTest, SavedClimbCountersOfAnyValueDraw) {
    WritePicture("System/Skin", 160, 80, 7);
    WritePicture("CharSet/Air", 288, 256, 5);
    GameSystem->ChangeSystemGraphic("Skin", 0, 0);
    PlaceAirship("Air", 5, 5);
    GameAirship->Flying = true;
    struct TCase {
        int32_t Ascent, Descent;
    };
    for (const TCase c :
         {TCase{INT32_MIN, 0}, TCase{INT32_MIN + 255, -1}, TCase{INT32_MAX, INT32_MIN}}) {
        SCOPED_TRACE(testing::Message() << c.Ascent << " " << c.Descent);
        GameAirship->Ascent = c.Ascent;
        GameAirship->Descent = c.Descent;
        TGlimraBoard board;
        board.SetSize(320, 240);
        GameAirship->Draw(board);
        EXPECT_EQ(screenfix::LitPixels(board), 0);
    }
}

}  // namespace

namespace {

// A vehicle's step asks the vehicle passability: the boat enters water
// (a terrain that lets boats through) and not the land around it.
TEST_F(VehicleTest, TheBoatSailsOnlyOnItsTerrain) {
    TQorGroundItem* sea = DbTerrains->GetOrCreateItem(2);
    sea->BoatPassable = true;
    DbChipSets->FindItem(1)->Terrains[TileIndex(5002)] = 2;
    TQorMap& m = w.Map(1);
    for (int32_t x = 3; x <= 6; ++x)
        m.LowerLayer.Tiles[static_cast<size_t>(x + 4 * m.Width)] = 5002;
    MapTree->StartPosition.BoatX = 4;
    MapTree->StartPosition.BoatY = 4;
    w.Enter(1, 0, 0);
    GameBoat->Clear();
    std::vector<int32_t> xs;
    for (int32_t step = 0; step < 4; ++step) {
        GameBoat->Move(drRight);
        GameBoat->StepRemaining = 0;
        xs.push_back(GameBoat->X);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{5, 6, 6, 6}));
    GameBoat->Move(drUp);
    EXPECT_EQ(GameBoat->Y, 4);
}

}  // namespace
