#include "world/QGD_Character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "platform/RunTime.h"
#include "support/BoardPixels.h"
#include "support/ChunkBytes.h"
#include "world/EventWorld.h"

namespace {

using eventfix::EventWorld;
using eventfix::kWallTile;

// A character of no kind of its own: it runs its forced route and nothing
// else. It is not on the map's character list, so the others do not see it.
class TWalker : public TQorgCharacter {
  public:
    explicit TWalker(int32_t id = 0) : TQorgCharacter(id) {}
    void UpdateSelfMovement() override { RunMoveRoute(MoveRoute, RouteIndex, true); }
    // One frame of the field scene for this character.
    void Frame() {
        UpdatedThisFrame = false;
        Update();
    }
};

// The encoded bytes of a route of plain command codes (32/33 take switch 1).
std::vector<uint8_t> Route(const std::vector<int32_t>& codes) {
    TQorMoveRoute route;
    for (int32_t c : codes) {
        TQorMoveRouteItem& item = route.AddCommand(c);
        if (c == 32 || c == 33) item.SwitchId = 1;
    }
    route.Encode();
    return std::vector<uint8_t>(route.Encoded.begin(), route.Encoded.begin() + route.EncodedSize);
}

class CharacterTest : public ::testing::Test {
  public:
    // Map 1 (w x h), the hero parked at (10, 7), the walker at (x, y).
    void Enter(int32_t x = 5, int32_t y = 5, int32_t w = 20, int32_t h = 15, uint8_t loop = 0) {
        if (world.Maps.count(1) != 0 && (world.Map(1).Width != w || world.Map(1).Height != h))
            world.Maps.erase(1);
        world.Map(1, w, h).SetLoopType(loop);
        world.Enter(1, 10, 7);
        walker.SetPosition(1, x, y);
    }
    TQorChipSetItem& Chips() { return *DbChipSets->ItemById(1); }
    void Wall(int32_t x, int32_t y) {
        CurrentMap->UpperLayer.Tiles[static_cast<size_t>(x + y * CurrentMap->Width)] = kWallTile;
    }
    // Upper tile u (10000 + u) at (x, y) with the given flags.
    void UpperTile(int32_t x, int32_t y, int32_t u, uint8_t flags) {
        CurrentMap->UpperLayer.Tiles[static_cast<size_t>(x + y * CurrentMap->Width)] =
            static_cast<uint16_t>(10000 + u);
        Chips().UpperFlags[u] = flags;
    }
    int Walk(int maxFrames = 1000) {
        int frames = 0;
        while (walker.StepRemaining > 0 && frames < maxFrames) {
            walker.Frame();
            ++frames;
        }
        return frames;
    }

    EventWorld world;
    TWalker walker;
};

// A step lasts 256 units at the speed's distance a frame; a jump likewise
// with the jump distances, rounded up. Speeds outside 1..6 take the nearest.
TEST_F(CharacterTest, StepAndJumpTiming) {
    Enter();
    const struct {
        int32_t speed;
        int stepFrames;
        int jumpFrames;
    } cases[] = {{1, 64, 32}, {2, 32, 22}, {3, 16, 16},  {4, 8, 11}, {5, 4, 8},
                 {6, 2, 4},   {0, 64, 32}, {-7, 64, 32}, {99, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        walker.Speed = c.speed;
        const int32_t x = walker.X;
        walker.Move(drRight);
        EXPECT_EQ(walker.X, x + 1) << "the target is reserved at the start";
        EXPECT_EQ(Walk(), c.stepFrames);
        walker.Move(drLeft);
        Walk();
        walker.Jump(walker.X, walker.Y);
        EXPECT_TRUE(walker.Jumping);
        EXPECT_EQ(Walk(), c.jumpFrames);
        EXPECT_FALSE(walker.Jumping);
    }
    walker.Jump(walker.X, walker.Y);
    walker.StepRemaining = 128;
    EXPECT_EQ(walker.GetJumpHeight(), 16);
    walker.StepRemaining = 256;
    EXPECT_EQ(walker.GetJumpHeight(), 0);
    walker.StepRemaining = 64;
    EXPECT_EQ(walker.GetJumpHeight(), 12);
}

// Tiles: the origin's side toward the target and the target's side toward
// the origin must both be open; a diagonal needs one free L path.
TEST_F(CharacterTest, StepsThroughTileSides) {
    struct Case {
        const char* what;
        int32_t direction;
        void (*setUp)(CharacterTest&);
        bool moves;
    };
    const Case cases[] = {
        {"open", drRight, [](CharacterTest&) {}, true},
        {"origin side closed", drRight,
         [](CharacterTest& t) { t.UpperTile(5, 5, 5, pfAllSides & ~pfRight); }, false},
        {"target side toward the origin closed", drRight,
         [](CharacterTest& t) { t.UpperTile(6, 5, 5, pfAllSides & ~pfLeft); }, false},
        {"target's other sides closed", drRight,
         [](CharacterTest& t) { t.UpperTile(6, 5, 5, pfLeft); }, true},
        {"diagonal by the second path", drUpRight, [](CharacterTest& t) { t.Wall(5, 4); }, true},
        {"diagonal by the first path", drUpRight, [](CharacterTest& t) { t.Wall(6, 5); }, true},
        {"diagonal with both paths cut", drUpRight,
         [](CharacterTest& t) {
             t.Wall(5, 4);
             t.Wall(6, 5);
         },
         false},
        {"diagonal onto a wall", drUpRight, [](CharacterTest& t) { t.Wall(6, 4); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter();
        c.setUp(*this);
        walker.Move(c.direction);
        EXPECT_EQ(walker.StepRemaining > 0, c.moves);
        EXPECT_EQ(walker.Direction, c.direction) << "turns in any case";
    }
}

TEST_F(CharacterTest, MapEdgesAndWrapping) {
    Enter(0, 0);
    walker.Through = true;
    walker.Move(drLeft);
    EXPECT_EQ(walker.StepRemaining, 0) << "through ignores tiles, not the map edge";
    walker.Move(drRight);
    EXPECT_EQ(walker.X, 1);
    walker.Through = false;

    Enter(19, 14, 20, 15, ltBoth);
    walker.Move(drDownRight);
    EXPECT_EQ(walker.X, 0);
    EXPECT_EQ(walker.Y, 0);
    EXPECT_EQ(walker.GetPassBit(19, 3, 0, 3), 2) << "wrapped neighbours are adjacent";
    EXPECT_EQ(walker.GetPassBit(0, 3, 19, 3), 1);
    EXPECT_EQ(walker.GetPassBit(3, 0, 3, 14), 3);
    EXPECT_EQ(walker.GetPassBit(3, 3, 3, 3), 4);
    EXPECT_EQ(walker.GetPassBit(3, 3, 4, 4), 4);
    // A wall beyond the wrap blocks as any other.
    walker.SetPosition(1, 19, 3);
    Wall(0, 3);
    walker.Move(drRight);
    EXPECT_EQ(walker.StepRemaining, 0);
}

// Who blocks whom on the target tile.
TEST_F(CharacterTest, Collisions) {
    struct Case {
        const char* what;
        int32_t walkerId;
        uint8_t walkerLayer;
        uint8_t otherLayer;
        void (*setUp)(TWalker& walker, TQorgCharacter& other);
        bool blocked;
    };
    const auto none = [](TWalker&, TQorgCharacter&) {};
    const Case cases[] = {
        {"same layer", 0, elSame, elSame, none, true},
        {"below the hero does not block the hero", 0, elSame, elBelow, none, false},
        {"above and same level", 0, elSame, elAbove, none, false},
        {"two below", 0, elBelow, elBelow, none, true},
        {"overlap forbidden, two events", 50, elBelow, elAbove,
         [](TWalker&, TQorgCharacter& o) { o.OverlapForbidden = true; }, true},
        {"overlap forbidden, hero and event: layers decide", 0, elBelow, elAbove,
         [](TWalker&, TQorgCharacter& o) { o.OverlapForbidden = true; }, false},
        {"through mover", 0, elSame, elSame, [](TWalker& w, TQorgCharacter&) { w.Through = true; },
         false},
        {"flying mover", 0, elSame, elSame, [](TWalker& w, TQorgCharacter&) { w.Flying = true; },
         false},
        {"flying occupant", 0, elSame, elSame, [](TWalker&, TQorgCharacter& o) { o.Flying = true; },
         false},
        {"erased occupant", 0, elSame, elSame,
         [](TWalker&, TQorgCharacter& o) { o.Active = false; }, false},
        // A below-hero tile character whose own tile closes the side it
        // leaves through is blocked by a same-level one.
        {"below tile mover leaving a closed side", 0, elBelow, elSame,
         [](TWalker& w, TQorgCharacter&) {
             w.GraphicIndex = 7;
             DbChipSets->ItemById(1)->UpperFlags[7] = pfStar | (pfAllSides & ~pfRight);
         },
         true},
        {"below tile mover leaving an open side", 0, elBelow, elSame,
         [](TWalker& w, TQorgCharacter&) {
             w.GraphicIndex = 7;
             DbChipSets->ItemById(1)->UpperFlags[7] = pfStar | pfAllSides;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQorMap& m = world.Map(1);
        m.Events.Clear();
        world.AddEvent(m, 1, 6, 5).Layer = c.otherLayer;
        Enter();
        TWalker w(c.walkerId);
        w.SetPosition(1, 5, 5);
        w.Layer = c.walkerLayer;
        TQorgCharacter& other = world.Event(1);
        c.setUp(w, other);
        w.Move(drRight);
        EXPECT_EQ(w.StepRemaining == 0, c.blocked);
    }
}

// The character on the target is updated first: one that walks away in
// that update frees the tile, one that has already been updated does not.
TEST_F(CharacterTest, OccupantWalkingAway) {
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 6, 5).Layer = elSame;
    Enter();
    TQorgCharacter& other = world.Event(1);
    const auto right = Route({drRight});
    other.ForceMoveRoute(right.data(), static_cast<int32_t>(right.size()), 8, false, false);
    other.UpdatedThisFrame = true;
    walker.Move(drRight);
    EXPECT_EQ(walker.StepRemaining, 0);
    other.UpdatedThisFrame = false;
    walker.Move(drRight);
    EXPECT_GT(walker.StepRemaining, 0);
    EXPECT_EQ(other.X, 7);
}

// A long row of events all walking into the next one nests the early
// updates; past the cap the occupant is tested where it stands, and the
// row still moves on over the following frames.
TEST_F(CharacterTest, LongRowOfOccupants) {
    constexpr int32_t kRow = 10000;
    TQorMap& m = world.Map(1, kRow + 10, 3);
    for (int32_t i = 1; i <= kRow; ++i) world.AddEvent(m, i, i - 1, 1).Layer = elSame;
    world.Enter(1, 0, 0);
    const auto right = Route({drRight});
    for (int32_t i = 1; i <= kRow; ++i)
        world.Event(i).ForceMoveRoute(right.data(), static_cast<int32_t>(right.size()), 8, true,
                                      false);
    for (int frame = 0; frame < 2; ++frame) ASSERT_NO_THROW(world.Frame());
    EXPECT_EQ(world.Event(kRow).X, kRow) << "the head of the row walks on";
    EXPECT_GE(world.Event(1).X, 0);
}

TEST_F(CharacterTest, Turning) {
    Enter();
    const struct {
        uint8_t from;
        uint8_t left, right, around;
    } turns[] = {
        {drUp, drLeft, drRight, drDown},           {drRight, drUp, drDown, drLeft},
        {drDown, drRight, drLeft, drUp},           {drLeft, drDown, drUp, drRight},
        {drUpRight, drUpRight, drUpRight, drDown}, {drDownLeft, drDownLeft, drDownLeft, drDown}};
    for (const auto& t : turns) {
        SCOPED_TRACE(int(t.from));
        walker.Direction = t.from;
        walker.TurnLeft();
        EXPECT_EQ(walker.Direction, t.left);
        walker.Direction = t.from;
        walker.TurnRight();
        EXPECT_EQ(walker.Direction, t.right);
        walker.Direction = t.from;
        walker.TurnAround();
        EXPECT_EQ(walker.Direction, t.around);
    }
    // FaceRandom: 0 up, 1 right, 2 left, 3 down, one draw each.
    const uint8_t faces[4] = {drUp, drRight, drLeft, drDown};
    for (int i = 0; i < 8; ++i) {
        const uint32_t seed = RandSeed;
        const int32_t draw = Random(4);
        RandSeed = seed;
        walker.FaceRandom();
        EXPECT_EQ(walker.Direction, faces[draw]);
    }
    // FaceTowards: ties and the own tile go to the vertical axis.
    const struct {
        int32_t x, y;
        uint8_t want;
    } towards[] = {{8, 5, drRight}, {2, 5, drLeft}, {5, 1, drUp},   {7, 7, drDown},
                   {3, 3, drUp},    {5, 5, drDown}, {9, 6, drRight}};
    for (const auto& t : towards) {
        walker.FaceTowards(t.x, t.y);
        EXPECT_EQ(walker.Direction, t.want) << t.x << "," << t.y;
    }
    // Turning sets Direction only.
    walker.Facing = drLeft;
    walker.FaceTowards(9, 5);
    EXPECT_EQ(walker.Facing, drLeft);
}

TEST_F(CharacterTest, FaceTowardsAcrossTheWrap) {
    Enter(1, 1, 20, 15, ltBoth);
    walker.FaceTowards(18, 1);
    EXPECT_EQ(walker.Direction, drLeft);
    walker.FaceTowards(1, 13);
    EXPECT_EQ(walker.Direction, drUp);
}

// The displayed facing of a diagonal keeps a component it already shows
// and otherwise turns on its own axis.
TEST_F(CharacterTest, FacingOfDiagonals) {
    Enter();
    const struct {
        uint8_t direction, facing, want;
    } cases[] = {
        {drUpRight, drUp, drUp},      {drUpRight, drRight, drRight}, {drUpRight, drDown, drUp},
        {drUpRight, drLeft, drRight}, {drDownRight, drUp, drDown},   {drDownRight, drLeft, drRight},
        {drDownLeft, drUp, drDown},   {drDownLeft, drRight, drLeft}, {drUpLeft, drRight, drLeft},
        {drUpLeft, drDown, drUp},     {drLeft, drUp, drLeft},
    };
    for (const auto& c : cases) {
        walker.Direction = c.direction;
        walker.Facing = c.facing;
        walker.UpdateFacing();
        EXPECT_EQ(walker.Facing, c.want) << int(c.direction) << " from " << int(c.facing);
    }
    walker.FixedDirection = true;
    walker.Direction = drRight;
    walker.Facing = drUp;
    walker.UpdateFacing();
    EXPECT_EQ(walker.Facing, drUp);
}

// Patterns by animation type: each returns the pattern sequence of a
// character standing for `frames` frames.
TEST_F(CharacterTest, AnimationTypes) {
    Enter();
    auto standing = [&](uint8_t type, int frames) {
        walker.AnimationType = type;
        walker.AnimFrame = 1;
        walker.AnimCounter = 0;
        walker.MoveCounter = 1;
        walker.Facing = drUp;
        std::vector<int32_t> seen;
        for (int i = 0; i < frames; ++i) {
            walker.UpdateAnimation();
            seen.push_back(type == atSpinning ? walker.Facing : walker.AnimFrame);
        }
        return seen;
    };
    walker.Speed = 6;  // standing 6 frames a pattern, spinning 4 a quarter turn
    // Stepping while moving: a standing character rests on pattern 1.
    EXPECT_EQ(standing(atStepMoving, 12), std::vector<int32_t>(12, 1));
    // Stepping always.
    EXPECT_EQ(standing(atStepAlways, 12),
              (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(standing(atFixedGraphic, 12), std::vector<int32_t>(12, 1));
    EXPECT_EQ(standing(atSpinning, 9), (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(standing(77, 12), std::vector<int32_t>(12, 1)) << "unknown types animate nothing";
    walker.AnimStopped = true;
    EXPECT_EQ(standing(atStepAlways, 12), std::vector<int32_t>(12, 1));
    walker.AnimStopped = false;

    // While moving the counter waits one short of the moving threshold, so
    // the first frame of the next step changes the pattern.
    walker.AnimationType = atStepMoving;
    walker.AnimFrame = 1;
    walker.AnimCounter = 0;
    walker.MoveCounter = 5;
    for (int i = 0; i < 20; ++i) walker.UpdateAnimation();
    EXPECT_EQ(walker.AnimCounter, AnimWaitMovingTable(6) - 1);
    walker.MoveCounter = 0;
    walker.UpdateAnimation();
    EXPECT_EQ(walker.AnimFrame, 2);
}

struct RouteCase {
    const char* what;
    std::vector<int32_t> codes;
    bool repeat;
    bool skippable;
    void (*setUp)(CharacterTest&);
    int frames;
    int32_t x, y;
    int32_t routeIndex;
    bool active;  // the forced route is still running
};

class RouteTest : public CharacterTest, public ::testing::WithParamInterface<RouteCase> {};

// Each program against where it leaves the character after some frames.
TEST_P(RouteTest, Runs) {
    const RouteCase& c = GetParam();
    Enter();
    c.setUp(*this);
    const auto bytes = Route(c.codes);
    walker.ForceMoveRoute(bytes.data(), static_cast<int32_t>(bytes.size()), 8, c.repeat,
                          c.skippable);
    for (int i = 0; i < c.frames; ++i) walker.Frame();
    EXPECT_EQ(walker.X, c.x);
    EXPECT_EQ(walker.Y, c.y);
    EXPECT_EQ(walker.RouteIndex, c.routeIndex);
    EXPECT_EQ(walker.ForcedRouteActive, c.active);
}

const auto kOpen = [](CharacterTest&) {};

INSTANTIATE_TEST_SUITE_P(
    Programs, RouteTest,
    ::testing::Values(
        RouteCase{"two steps", {1, 1}, false, false, kOpen, 40, 7, 5, 0, false},
        RouteCase{"blocked step retried",
                  {1, 2},
                  false,
                  false,
                  [](CharacterTest& t) { t.Wall(6, 5); },
                  40,
                  5,
                  5,
                  0,
                  true},
        RouteCase{"blocked step skipped",
                  {1, 2},
                  false,
                  true,
                  [](CharacterTest& t) { t.Wall(6, 5); },
                  40,
                  5,
                  6,
                  0,
                  false},
        RouteCase{"forward after a diagonal", {4, 11}, false, false, kOpen, 40, 7, 3, 0, false},
        RouteCase{"jump two right", {24, 1, 1, 25}, false, false, kOpen, 40, 7, 5, 0, false},
        RouteCase{"failed jump retried",
                  {24, 1, 1, 25},
                  false,
                  false,
                  [](CharacterTest& t) { t.Wall(7, 5); },
                  40,
                  5,
                  5,
                  0,
                  true},
        RouteCase{"failed jump skipped",
                  {24, 1, 1, 25, 2},
                  false,
                  true,
                  [](CharacterTest& t) { t.Wall(7, 5); },
                  40,
                  5,
                  6,
                  0,
                  false},
        RouteCase{"jump never closed", {24, 1}, false, false, kOpen, 40, 5, 5, 2, false},
        RouteCase{"empty route ends at once", {}, false, false, kOpen, 1, 5, 5, 0, false},
        RouteCase{"unknown codes skipped", {99, 25, 1}, false, false, kOpen, 40, 6, 5, 0, false},
        RouteCase{"repeating walk", {1, 3}, true, false, kOpen, 40, 6, 5, 1, true}),
    [](const ::testing::TestParamInfo<RouteCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A repeating route of turns at frequency 8 runs a whole pass in one call
// and stops where it began; the pass sets RouteDone only at a step's end.
TEST_F(CharacterTest, TurnsOnlyRouteRunsOnePassPerCall) {
    Enter();
    const auto bytes = Route({12, 13, 14, 15});
    walker.ForceMoveRoute(bytes.data(), static_cast<int32_t>(bytes.size()), 8, true, false);
    walker.Frame();
    EXPECT_EQ(walker.RouteIndex, 0);
    EXPECT_EQ(walker.Facing, drLeft);
    EXPECT_TRUE(walker.RouteDone);
    EXPECT_TRUE(walker.ForcedRouteActive);
}

// The frequency in force outside a forced route comes back when it ends,
// also for a route that replaced another; codes 30/31 leave MoveWait.
TEST_F(CharacterTest, FrequencyRestored) {
    Enter();
    walker.Frequency = 3;
    const auto turns = Route({30, 30, 12});
    walker.ForceMoveRoute(turns.data(), static_cast<int32_t>(turns.size()), 5, false, false);
    EXPECT_EQ(walker.MoveWait, MoveWaitTable(5));
    const auto again = Route({13});
    walker.ForceMoveRoute(again.data(), static_cast<int32_t>(again.size()), 6, false, false);
    walker.EndMoveRoute();
    EXPECT_EQ(walker.Frequency, 3);
    EXPECT_EQ(walker.MoveWait, MoveWaitTable(3));

    const auto faster = Route({30, 30, 23});
    walker.ForceMoveRoute(faster.data(), static_cast<int32_t>(faster.size()), 7, false, false);
    walker.Frame();
    EXPECT_EQ(walker.Frequency, 8) << "30 stops at 8";
    EXPECT_EQ(walker.MoveWait, MoveWaitTable(8) / 2 + 20);
    const auto up = Route({31, 31, 23});
    walker.ForceMoveRoute(up.data(), static_cast<int32_t>(up.size()), 4, false, false);
    walker.MoveCounter = 65535;
    walker.Frame();
    EXPECT_EQ(walker.Frequency, 2);
    EXPECT_EQ(walker.MoveWait, MoveWaitTable(2) / 2 + 20) << "the wait uses the new frequency";

    // A loaded forced route restores the frequency a fresh character has.
    TWalker fresh;
    LoadBytes(fresh, SavedBytes(walker));
    fresh.EndMoveRoute();
    EXPECT_EQ(fresh.Frequency, 2);
}

TEST_F(CharacterTest, RouteSettings) {
    Enter();
    walker.AnimationType = atFixedDirMoving;
    const auto bytes = Route({26, 27, 28, 28, 28, 28, 29, 36, 38, 40, 40, 41});
    walker.ForceMoveRoute(bytes.data(), static_cast<int32_t>(bytes.size()), 8, false, false);
    walker.Frame();
    EXPECT_TRUE(walker.FixedDirection) << "27 leaves a fixed-direction type fixed";
    EXPECT_EQ(walker.Speed, 5);
    EXPECT_TRUE(walker.Through);
    EXPECT_TRUE(walker.RouteThrough);
    EXPECT_TRUE(walker.AnimStopped);
    EXPECT_EQ(walker.Transparency, 1);
    EXPECT_FALSE(walker.ForcedRouteActive);
    EXPECT_TRUE(GameSystem->GetSwitch(1) == 0);
    const auto sw = Route({32});
    walker.ForceMoveRoute(sw.data(), static_cast<int32_t>(sw.size()), 8, false, false);
    walker.Frame();
    EXPECT_EQ(GameSystem->GetSwitch(1), 1);
}

// Flashes fade to 0 on their last frame; a negative frame count from a
// command or a save never makes the level grow.
TEST_F(CharacterTest, FlashFades) {
    Enter();
    walker.SetFlash(31, 0, 0, 30, 3);
    std::vector<double> levels;
    for (int i = 0; i < 4; ++i) {
        walker.Frame();
        levels.push_back(walker.FlashLevel);
    }
    EXPECT_EQ(levels, (std::vector<double>{20, 10, 0, 0}));
    walker.SetFlash(31, 0, 0, 30, -1);
    for (int i = 0; i < 300; ++i) walker.Frame();
    EXPECT_EQ(walker.FlashLevel, 0.0);
}

// A fresh character writes only its always-written chunks.
TEST_F(CharacterTest, ClearedRecordBytes) {
    TQorMoveRoute route;
    const TByteVec routeBytes = SavedBytes(route);
    const TByteVec want = Concat(
        {Bytes({11, 1, 0,  12, 1, 0,  13, 1, 0,  21, 1, 2,  22,
                1,  2, 33, 1,  1, 35, 1,  0, 37, 1,  3, 41, static_cast<int>(routeBytes.size())}),
         routeBytes, Bytes({0})});
    TWalker fresh;
    EXPECT_EQ(SavedBytes(fresh), want);
}

TEST_F(CharacterTest, RecordRoundTrip) {
    Enter();
    const auto bytes = Route({1, 24, 2, 25, 34, 35});
    walker.ForceMoveRoute(bytes.data(), static_cast<int32_t>(bytes.size()), 7, true, true);
    walker.Frame();
    walker.SetFlash(1, 2, 3, 17, 9);
    walker.Frame();
    walker.GraphicName = "Hero";
    walker.Hidden = true;
    walker.Flying = true;
    walker.JumpStartX = -3;
    const TByteVec first = SavedBytes(walker);
    TWalker copy;
    LoadBytes(copy, first);
    EXPECT_EQ(SavedBytes(copy), first);
    EXPECT_EQ(copy.FlashLevel, walker.FlashLevel);
    EXPECT_EQ(copy.MoveRoute.Count(), 6);
}

// Damaged saves: each field out of what the game writes, then 300 frames
// of a repeating route. Nothing raises and the levels stay numbers.
TEST_F(CharacterTest, DamagedRecordsRun) {
    struct Case {
        const char* what;
        void (*damage)(TWalker&);
    };
    const Case cases[] = {
        {"negative route index", [](TWalker& w) { w.RouteIndex = -5; }},
        {"route index past the end", [](TWalker& w) { w.RouteIndex = 1 << 30; }},
        {"NaN flash level", [](TWalker& w) { w.FlashLevel = std::nan(""); }},
        {"huge flash level", [](TWalker& w) { w.FlashLevel = 1e300; }},
        {"negative flash frames", [](TWalker& w) { w.FlashFrames = -1; }},
        {"speed 0", [](TWalker& w) { w.Speed = 0; }},
        {"speed 1000", [](TWalker& w) { w.Speed = 1000; }},
        {"frequency -9", [](TWalker& w) { w.Frequency = -9; }},
        {"direction 200", [](TWalker& w) { w.Direction = 200; }},
        {"facing 9", [](TWalker& w) { w.Facing = 9; }},
        {"animation type 77", [](TWalker& w) { w.AnimationType = 77; }},
        {"pattern -3", [](TWalker& w) { w.AnimFrame = -3; }},
        {"negative step", [](TWalker& w) { w.StepRemaining = -50; }},
        {"huge step", [](TWalker& w) { w.StepRemaining = 2147483647; }},
        {"counters at the edge",
         [](TWalker& w) {
             w.MoveCounter = 2147483647;
             w.AnimCounter = 2147483647;
         }},
        {"position at the edge",
         [](TWalker& w) {
             w.X = 2147483647;
             w.Y = -2147483647 - 1;
             w.JumpStartX = -2147483647 - 1;
             w.Jumping = true;
             w.StepRemaining = 100;
         }},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWalker w;
        w.SetPosition(1, 5, 5);
        const auto bytes = Route({1, 8, 19, 24, 4, 25, 3, 23});
        w.ForceMoveRoute(bytes.data(), static_cast<int32_t>(bytes.size()), 8, true, true);
        c.damage(w);
        TWalker loaded;
        LoadBytes(loaded, SavedBytes(w));
        EXPECT_GE(loaded.RouteIndex, 0);
        ASSERT_TRUE(std::isfinite(loaded.FlashLevel));
        for (int i = 0; i < 300; ++i) {
            ASSERT_NO_THROW(loaded.Frame());
            (void)loaded.GetScreenX();
            (void)loaded.GetScreenY();
        }
        EXPECT_TRUE(std::isfinite(loaded.FlashLevel));
    }
}

// Screen positions interpolate back from the target tile and follow the
// view; looping maps bring them next to the view.
TEST_F(CharacterTest, ScreenPosition) {
    Enter(5, 5, 40, 30);
    GameMap->SetScrollX(0);
    GameMap->SetScrollY(0);
    EXPECT_EQ(walker.GetScreenX(), 5 * 16 + 8);
    EXPECT_EQ(walker.GetScreenY(), 5 * 16 + 16);
    walker.Speed = 3;
    walker.Move(drRight);
    walker.Frame();  // 240 units left
    EXPECT_EQ(walker.GetScreenX(), 6 * 16 + 8 - 15);
    walker.SetPosition(1, 5, 5);
    walker.Move(drUp);
    walker.Frame();
    EXPECT_EQ(walker.GetScreenY(), 4 * 16 + 16 + 15);
    GameMap->SetScrollX(256 * 3 + 40);
    EXPECT_EQ(walker.GetScreenX(), 5 * 16 + 8 - (256 * 3 + 40) / 16);

    Enter(0, 0, 30, 20, ltBoth);
    GameMap->SetScrollX(256 * 25);
    EXPECT_EQ(walker.GetScreenX(), 8 - 25 * 16 + 30 * 16);
    EXPECT_TRUE(walker.IsOnScreen());
}

}  // namespace

namespace {

// Drawing goes through the sheet cache's own call; each case is compared
// with that call made by hand at the place and in the mode the character
// should use. The sheet's pixels say which cell they come from.
class CharacterDrawTest : public CharacterTest {
  public:
    void SetUp() override {
        // Index 1 + column + 12 * row of the 24 x 32 cells.
        world.Env.Game.Write("CharSet/Hero.png",
                             mainfix::PngBytes(mainfix::Picture(288, 256, [](int32_t x, int32_t y) {
                                 return static_cast<uint8_t>(1 + x / 24 + 12 * (y / 32));
                             })));
        Enter(5, 5, 20, 15);
        GameMap->SetScrollX(0);
        GameMap->SetScrollY(0);
        walker.SetGraphic("Hero", 5);
        walker.Facing = drLeft;
        walker.AnimFrame = 2;
        board.SetSize(320, 240);
        want.SetSize(320, 240);
    }
    TQorCharSetGraphic& Cache() { return *GameMap->GetCharSetGraphic(); }
    int32_t Sheet() { return Cache().IndexOf("Hero"); }
    std::vector<uint16_t> Drawn() {
        board.Clear();
        walker.Draw(board);
        return Pixels(board);
    }
    std::vector<uint16_t> Expected(int32_t x, int32_t y, int32_t mode = 0, int32_t extraX = 0,
                                   int32_t extraY = 0) {
        want.Clear();
        Cache().DrawCharacter(want, x, y, Sheet(), 5, drLeft, 2, mode);
        if (extraX != 0 || extraY != 0)
            Cache().DrawCharacter(want, x + extraX, y + extraY, Sheet(), 5, drLeft, 2, mode);
        return Pixels(want);
    }

    TGlimraBoard board;
    TGlimraBoard want;
};

TEST_F(CharacterDrawTest, PlaceAndCell) {
    EXPECT_EQ(Drawn(), Expected(5 * 16 + 8, 5 * 16 + 16));
    const auto lit = Pixels(board);
    EXPECT_NE(std::count(lit.begin(), lit.end(), 0), static_cast<std::ptrdiff_t>(lit.size()));
    GameScreen->ShakeX = 3;
    GameScreen->ShakeY = -2;
    EXPECT_EQ(Drawn(), Expected(5 * 16 + 8 + 3, 5 * 16 + 16 - 2));
    GameScreen->ShakeX = 0;
    GameScreen->ShakeY = 0;
    walker.Active = false;
    EXPECT_EQ(Drawn(), std::vector<uint16_t>(320 * 240, 0));
}

TEST_F(CharacterDrawTest, JumpBushAndTransparency) {
    walker.Jump(5, 5);
    walker.StepRemaining = 128;
    EXPECT_EQ(Drawn(), Expected(88, 96 - 16));
    walker.Jumping = false;
    walker.StepRemaining = 0;
    DbTerrains->ItemById(1)->BushDepth = 2;
    EXPECT_EQ(Drawn(), Expected(88, 96, 2));
    walker.Layer = elAbove;
    EXPECT_EQ(Drawn(), Expected(88, 96, 0)) << "only the hero's layer sinks";
    walker.Layer = elSame;
    DbTerrains->ItemById(1)->BushDepth = 0;
    walker.Transparency = 4;
    const auto faded = Drawn();
    EXPECT_EQ(Cache().TransparencyLevel, 4);
    EXPECT_EQ(faded, Expected(88, 96));
    Cache().TransparencyLevel = 0;
    EXPECT_NE(faded, Expected(88, 96));
}

TEST_F(CharacterDrawTest, FlashTintsTheSheet) {
    const auto plain = Drawn();
    walker.SetFlash(31, 0, 0, 20, 10);
    walker.FlashLevel = 19.5;  // rounds to the even 20
    const auto flashed = Drawn();
    EXPECT_NE(flashed, plain);
    TGlimraSheet& sheet = Cache().Sheets(Sheet());
    EXPECT_EQ(sheet.Tone1.FlashRed, 31);
    EXPECT_EQ(sheet.Tone1.FlashLevel, 20);
}

// On a looping map up to 21 tiles wide (16 high) a second copy is drawn one
// map width to the right (height below), so both edges show the character.
TEST_F(CharacterDrawTest, LoopingCopies) {
    Enter(5, 5, 10, 15, ltHorizontal);
    GameMap->SetScrollX(0);
    GameMap->SetScrollY(0);
    walker.SetGraphic("Hero", 5);
    EXPECT_EQ(Drawn(), Expected(88, 96, 0, 160, 0));
    Enter(5, 5, 30, 15, ltHorizontal);
    GameMap->SetScrollX(0);
    GameMap->SetScrollY(0);
    walker.SetGraphic("Hero", 5);
    EXPECT_EQ(Drawn(), Expected(88, 96)) << "too wide for a copy on screen";
}

// A character without a sheet is an upper-layer tile of the chip set.
TEST_F(CharacterDrawTest, TileGraphic) {
    walker.GraphicName.clear();
    walker.GraphicIndex = 3;
    TQorChipSetGraphic& chips = *GameMap->GetChipSetGraphic();
    ASSERT_NE(chips.ChipSet, nullptr);
    const auto drawn = Drawn();
    want.Clear();
    chips.DrawChip(want, 80, 80, 16, 10003, GameSystem->FrameCount);
    EXPECT_EQ(drawn, Pixels(want));
}

}  // namespace

namespace {

// A page route that turns on the switch of another page: the refresh
// chooses that page and resets the page-route index, and the call stops
// there instead of running on through the old page's commands.
TEST_F(CharacterTest, SwitchCommandResetsThePageRoute) {
    TQorMap& m = world.Map(1);
    TQorEventPageItem& first = world.AddEvent(m, 1, 5, 5);
    first.MoveType = mtCustom;
    first.MoveFrequency = 8;
    first.MoveRoute.AddCommand(32).SwitchId = 1;
    first.MoveRoute.AddCommand(drRight);
    first.MoveRoute.Encode();
    TQorEventPageItem& second = *m.Events.ItemById(1)->Pages.GetOrCreateItem(2);
    second.Condition.Flags = ecSwitchA;
    second.Condition.SwitchA = 1;
    second.MoveType = mtCustom;
    second.MoveFrequency = 8;
    second.MoveRoute.AddCommand(drLeft);
    second.MoveRoute.Encode();
    world.Enter(1, 10, 7);
    TQorgEventItem& e = world.Event(1);
    e.MoveCounter = 100;
    world.Frame();
    EXPECT_EQ(GameSystem->GetSwitch(1), 1);
    EXPECT_EQ(e.GetPageId(), 2);
    EXPECT_EQ(e.PageRouteIndex, 0);
    EXPECT_EQ(e.X, 5) << "the old page's step did not run";
    for (int i = 0; i < 3; ++i) world.Frame();
    EXPECT_EQ(e.X, 4) << "the new page's route runs from its start";
}

}  // namespace
