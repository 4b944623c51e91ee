#include "world/QGD_Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/RunTime.h"
#include "support/RecordChunks.h"
#include "world/EventWorld.h"
#include "world/RecordingScripter.h"
#include "world/ScreenFixtures.h"
#include "world/WorldFixtures.h"

namespace {

using eventfix::EventWorld;

class MapEventTest : public testing::Test {
  protected:
    void RecordInterpreters() {
        recorder = std::make_unique<scripterfix::TRecordInterpreters>(calls);
    }
    // An event-touch page on `layer` with a line to run.
    static void TouchPage(TQorEventPageItem& page, uint8_t layer) {
        page.Trigger = etEventTouch;
        page.Layer = layer;
        EventWorld::GiveScript(page, 1);
    }
    static void SetRoute(TQorEventPageItem& page, std::initializer_list<int32_t> codes) {
        page.MoveRoute.Clear();
        for (int32_t c : codes) page.MoveRoute.AddCommand(c);
        page.MoveRoute.Encode();
    }

    // A world of its own for one case of a table: the former one goes first
    // (two cannot live at once, they share the program's globals).
    EventWorld& Fresh() {
        world.reset();
        world = std::make_unique<EventWorld>();
        return *world;
    }

    std::unique_ptr<EventWorld> world = std::make_unique<EventWorld>();
    EventWorld& w = *world;  // the test's world, unless a table case replaces it
    std::vector<std::string> calls;
    std::unique_ptr<scripterfix::TRecordInterpreters> recorder;
};

TEST_F(MapEventTest, RecordChunksAndRoundTrip) {
    w.AddEvent(w.Map(1), 4, 2, 3);
    w.Enter(1, 0, 0);
    using R = TQorgEventItem;
    ExpectChunkTable<R>([] { return std::make_unique<R>(4); }, {},
                        {{101, &R::StartRequested, false, "StartRequested"},
                         {103, &R::StartedByDecision, false, "StartedByDecision"}},
                        {});
    R& e = w.Event(4);
    EXPECT_EQ(e.X, 2);
    EXPECT_EQ(e.Y, 3);
    // A fresh event writes its interpreter always, its own flags only when set.
    const std::vector<int32_t> ids = WrittenChunkIds(SavedBytes(e));
    EXPECT_EQ(ids.back(), 108);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 101), 0);

    e.PageRouteIndex = 3;
    e.StartedByDecision = true;
    e.X = 7;
    const TByteVec first = SavedBytes(e);
    R copy(4);
    LoadBytes(copy, first);
    EXPECT_EQ(copy.X, 7);
    EXPECT_EQ(copy.PageRouteIndex, 3);
    EXPECT_EQ(SavedBytes(copy), first);

    LoadBytes(copy, RecordBytes({IntChunk(102, 6)}));
    EXPECT_EQ(copy.PageRouteIndex, 6);
    // A saved page-route index below 0 reaches no command.
    LoadBytes(copy, RecordBytes({IntChunk(102, -4)}));
    EXPECT_EQ(copy.PageRouteIndex, 0);
    // An event the map file does not have cannot be made.
    EXPECT_THROW(R(99), Exception);
}

TEST_F(MapEventTest, ThePageWhoseConditionsHoldLastFirst) {
    struct TCase {
        const char* Name;
        uint8_t Flags;
        std::function<void()> Make;  // makes the condition hold
    };
    const TCase cases[] = {
        {"switch A", ecSwitchA, [] { GameSystem->SetSwitch(5, 1); }},
        {"switch B", ecSwitchB, [] { GameSystem->SetSwitch(6, 1); }},
        {"variable at least", ecVariable, [] { GameSystem->SetVariable(7, 10); }},
        {"item held", ecItem, [] { GamePartyInfo->GainItem(1, 1); }},
        {"timer at most", ecTimer, [] { GamePartyInfo->SetTimer(30); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EventWorld& world = Fresh();
        TQorMap& m = world.Map(1);
        world.AddEvent(m, 1, 3, 3);
        TQorEventPageItem* p2 = m.Events.FindItem(1)->Pages.GetOrCreateItem(2);
        p2->Condition.Flags = c.Flags;
        p2->Condition.SwitchA = 5;
        p2->Condition.SwitchB = 6;
        p2->Condition.VariableId = 7;
        p2->Condition.VariableValue = 10;
        p2->Condition.ItemId = 1;
        p2->Condition.TimerSeconds = 30;
        GamePartyInfo->SetTimer(31);
        world.Enter(1, 0, 0);
        TQorgEventItem& e = world.Event(1);
        EXPECT_EQ(e.GetPageId(), 1);
        c.Make();
        GameMap->Events->RefreshPages();
        EXPECT_EQ(e.GetPageId(), 2);
    }
}

TEST_F(MapEventTest, APageChangeAppliesThePageAndDropsRequests) {
    RecordInterpreters();
    TQorMap& m = w.Map(1);
    TQorEventPageItem& p1 = w.AddEvent(m, 1, 3, 3);
    SetRoute(p1, {0, 1});
    TQorEventItem* file = m.Events.FindItem(1);
    TQorEventPageItem* p2 = file->Pages.GetOrCreateItem(2);
    p2->Condition.Flags = ecSwitchA;
    p2->Condition.SwitchA = 5;
    p2->GraphicIndex = 3;
    p2->Layer = elSame;
    p2->Transparent = 1;
    p2->AnimationType = atFixedDirAlways;
    p2->Direction = drLeft;
    p2->MoveSpeed = 5;
    SetRoute(*p2, {2, 3});  // the same codes? no: 0,1 against 2,3
    TQorEventPageItem* p3 = file->Pages.GetOrCreateItem(3);
    p3->Condition.Flags = ecSwitchB;
    p3->Condition.SwitchB = 6;
    SetRoute(*p3, {0, 1});
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);

    e.PageRouteIndex = 1;
    e.StartRequested = true;
    e.Running = true;
    calls.clear();
    GameSystem->SetSwitch(5, 1);
    GameMap->Events->RefreshPages();
    EXPECT_EQ(e.GetPageId(), 2);
    EXPECT_EQ(e.PageRouteIndex, 0);  // the routes differ
    EXPECT_FALSE(e.StartRequested);
    EXPECT_FALSE(e.Running);
    EXPECT_EQ(e.GraphicIndex, 3);
    EXPECT_EQ(e.Layer, elSame);
    EXPECT_EQ(e.Transparency, 3);
    EXPECT_TRUE(e.FixedDirection);
    EXPECT_EQ(e.Facing, drLeft);
    EXPECT_EQ(e.Speed, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"clear"}));

    // The same page again changes nothing.
    calls.clear();
    e.PageRouteIndex = 1;
    GameMap->Events->RefreshPages();
    EXPECT_EQ(e.PageRouteIndex, 1);
    EXPECT_TRUE(calls.empty());

    // Page 3 over page 1's route codes: from page 2 (different codes) the
    // index resets; 1 -> 3 (same codes) would keep it.
    GameSystem->SetSwitch(5, 0);
    GameMap->Events->RefreshPages();
    EXPECT_EQ(e.GetPageId(), 1);
    e.PageRouteIndex = 1;
    GameSystem->SetSwitch(6, 1);
    GameMap->Events->RefreshPages();
    EXPECT_EQ(e.GetPageId(), 3);
    EXPECT_EQ(e.PageRouteIndex, 1);
}

TEST_F(MapEventTest, WithoutAPageAnEventIsNotThere) {
    TQorMap& m = w.Map(1);
    TQorEventPageItem& p = w.AddEvent(m, 1, 1, 0);
    p.Condition.Flags = ecSwitchA;
    p.Condition.SwitchA = 9;
    p.AnimationType = atStepAlways;
    p.Layer = elSame;
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);
    EXPECT_EQ(e.ActivePage, nullptr);
    EXPECT_EQ(e.GetPageId(), 0);
    EXPECT_EQ(e.GetTrigger(), etNone);
    EXPECT_TRUE(e.Through);
    const int32_t counter = e.AnimCounter;
    for (int i = 0; i < 30; ++i) w.Frame();
    EXPECT_EQ(e.AnimCounter, counter);
    // The hero walks onto its tile.
    GameParty->Move(drRight);
    EXPECT_EQ(GameParty->X, 1);
}

// Only an event with an active page is drawn.
TEST_F(MapEventTest, DrawnOnlyWithAPage) {
    w.Env.Game.Write(
        "CharSet/Man.png",
        mainfix::PngBytes(mainfix::Picture(288, 256, [](int32_t, int32_t) { return uint8_t{9}; })));
    TQorEventPageItem& p = w.AddEvent(w.Map(1), 1, 5, 5);
    p.GraphicName = "Man";
    p.Condition.Flags = ecSwitchA;
    p.Condition.SwitchA = 2;
    GameSystem->SetSwitch(2, 1);
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);
    TGlimraBoard board;
    board.SetSize(320, 240);
    e.Draw(board);
    EXPECT_GT(screenfix::LitPixels(board), 0);
    GameSystem->SetSwitch(2, 0);
    GameMap->Events->RefreshPages();
    board.Clear();
    e.Draw(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
}

TEST_F(MapEventTest, StartingAPage) {
    struct TCase {
        const char* Name;
        uint8_t Trigger;
        uint8_t AnimationType;
        int Lines;
        bool Requested;
        uint8_t Facing;  // after the start; the page faces down
    };
    const TCase cases[] = {
        {"action key turns to the hero", etActionKey, atStepMoving, 1, true, drLeft},
        {"touch turns to the hero", etHeroTouch, atStepMoving, 1, true, drLeft},
        {"only the end line", etActionKey, atStepMoving, 0, false, drDown},
        {"fixed direction", etActionKey, atFixedDirMoving, 1, true, drDown},
        {"spinning", etActionKey, atSpinning, 1, true, drDown},
        {"auto-start never turns", etAutoStart, atStepMoving, 1, true, drDown},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EventWorld& world = Fresh();
        TQorEventPageItem& p = world.AddEvent(world.Map(1), 1, 5, 5);
        p.Trigger = c.Trigger;
        p.AnimationType = c.AnimationType;
        EventWorld::GiveScript(p, c.Lines);
        world.Enter(1, 2, 5);
        TQorgEventItem& e = world.Event(1);
        e.StartRequested = false;
        e.Running = false;
        e.Facing = drDown;
        e.Start();
        EXPECT_EQ(e.StartRequested, c.Requested);
        EXPECT_EQ(e.Running, c.Requested);
        EXPECT_EQ(e.Facing, c.Facing);
        EXPECT_EQ(e.Direction, drDown);
    }
}

TEST_F(MapEventTest, EventTouchStarts) {
    TQorMap& m = w.Map(1);
    TouchPage(w.AddEvent(m, 1, 4, 4), elBelow);
    TouchPage(w.AddEvent(m, 2, 8, 4), elSame);
    w.Enter(1, 4, 4);
    TQorgEventItem& e1 = w.Event(1);
    TQorgEventItem& e2 = w.Event(2);

    GameParty->ForcedRouteActive = true;
    EXPECT_FALSE(e1.CheckTouchHere());
    GameParty->ForcedRouteActive = false;
    EXPECT_TRUE(e1.CheckTouchHere());
    EXPECT_TRUE(e1.StartRequested);
    // A same-level event does not start from the tile it stands on.
    GameParty->X = 8;
    EXPECT_FALSE(e2.CheckTouchHere());

    // It starts when it walks into the hero, who blocks the step.
    GameParty->X = 7;
    e2.Move(drLeft);
    EXPECT_EQ(e2.X, 8);
    EXPECT_TRUE(e2.StartRequested);
    // Never while the field interpreter runs.
    {
        worldfix::TScopedFieldScripter running;
        e2.StartRequested = false;
        EXPECT_FALSE(e2.CheckTouchAhead());
    }
    EXPECT_TRUE(e2.CheckTouchAhead()) << "idle again without the interpreter";
}

// On a looping map the tile ahead of the right edge is the left column.
TEST_F(MapEventTest, TouchAheadAcrossTheLoopedEdge) {
    TQorMap& m = w.Map(1);
    m.SetLoopType(ltHorizontal);
    TouchPage(w.AddEvent(m, 1, 19, 3), elSame);
    w.Enter(1, 0, 3);
    TQorgEventItem& e = w.Event(1);
    e.Direction = drRight;
    EXPECT_TRUE(e.CheckTouchAhead());
    EXPECT_TRUE(e.StartRequested);
}

// From a set seed a random mover's choices are the generator's draws, in
// order: Random(10) once per attempt, and on 8 or 9 Random(MoveWait).
TEST_F(MapEventTest, RandomMoverFollowsTheDraws) {
    TQorEventPageItem& p = w.AddEvent(w.Map(1, 40, 40), 1, 20, 20);
    p.MoveType = mtRandom;
    p.MoveFrequency = 8;  // no pause between attempts
    p.MoveSpeed = 6;      // a step in 2 frames
    p.Layer = elSame;
    RandSeed = 12345;
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);

    // The same draws, made by hand from the seed after the page's own.
    uint32_t seed = RandSeed;
    std::vector<std::pair<int32_t, int32_t>> expected;  // (x, y) after each attempt
    int32_t x = e.X, y = e.Y;
    uint8_t dir = e.Direction;
    auto turnLeft = [](uint8_t d) -> uint8_t {
        const uint8_t t[] = {drLeft, drUp, drRight, drDown};
        return d < 4 ? t[d] : d;
    };
    auto turnRight = [](uint8_t d) -> uint8_t {
        const uint8_t t[] = {drRight, drDown, drLeft, drUp};
        return d < 4 ? t[d] : d;
    };
    auto turnAround = [](uint8_t d) -> uint8_t {
        return d == drRight ? drLeft : d == drDown ? drUp : d == drLeft ? drRight : drDown;
    };
    RandSeed = seed;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int32_t r = Random(10);
        if (r >= 8) {
            Random(0);  // MoveWait is 0 at frequency 8
            expected.push_back({x, y});
            continue;
        }
        if (r <= 1)
            dir = turnLeft(dir);
        else if (r <= 3)
            dir = turnRight(dir);
        else if (r == 4)
            dir = turnAround(dir);
        x += dir == drRight ? 1 : dir == drLeft ? -1 : 0;
        y += dir == drDown ? 1 : dir == drUp ? -1 : 0;
        Random(4);  // the new wait of a started step
        expected.push_back({x, y});
    }
    RandSeed = seed;
    std::vector<std::pair<int32_t, int32_t>> got;
    while (got.size() < expected.size()) {
        // One attempt: the frame it is made in, then until the step ends.
        w.Frame();
        got.push_back({e.X, e.Y});
        while (e.StepRemaining > 0) w.Frame();
    }
    EXPECT_EQ(got, expected);
}

// A forced route takes over a random mover: it walks the route and draws
// nothing meanwhile; afterwards it wanders again.
TEST_F(MapEventTest, AForcedRouteTakesOverTheMover) {
    TQorEventPageItem& p = w.AddEvent(w.Map(1, 40, 40), 1, 20, 20);
    p.MoveType = mtRandom;
    p.MoveFrequency = 8;
    p.MoveSpeed = 6;
    p.Layer = elSame;
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);
    TQorMoveRoute route;
    route.AddCommand(drRight);
    route.AddCommand(drRight);
    route.Encode();
    e.ForceMoveRoute(route.Encoded.data(), route.EncodedSize, 8, false, false);
    const uint32_t seed = RandSeed;
    for (int i = 0; i < 4; ++i) w.Frame();
    EXPECT_EQ(e.X, 22);
    EXPECT_EQ(e.Y, 20);
    EXPECT_EQ(RandSeed, seed);
    EXPECT_FALSE(e.ForcedRouteActive);
    w.Frame();
    EXPECT_NE(RandSeed, seed);
}

// A page's own route that turns a switch on switches the page: the new
// page's different route starts from its top at once.
TEST_F(MapEventTest, ASwitchInThePageRouteRestartsTheNewPagesRoute) {
    TQorMap& m = w.Map(1);
    TQorEventPageItem& p1 = w.AddEvent(m, 1, 5, 5);
    p1.MoveType = mtCustom;
    p1.MoveFrequency = 8;
    p1.MoveSpeed = 6;
    p1.MoveRoute.AddCommand(drUp);
    p1.MoveRoute.AddCommand(32).SwitchId = 5;
    p1.MoveRoute.AddCommand(drUp);
    p1.MoveRoute.Encode();
    TQorEventPageItem* p2 = m.Events.FindItem(1)->Pages.GetOrCreateItem(2);
    p2->Condition.Flags = ecSwitchA;
    p2->Condition.SwitchA = 5;
    p2->MoveType = mtCustom;
    p2->MoveFrequency = 8;
    p2->MoveSpeed = 6;
    SetRoute(*p2, {drRight, drRight, drRight});
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);
    std::vector<std::pair<int32_t, int32_t>> trace;
    for (int i = 0; i < 8; ++i) {
        w.Frame();
        trace.push_back({e.X, e.Y});
    }
    EXPECT_EQ(e.GetPageId(), 2);
    // Up (2 frames); in the third the switch changes the page and the call
    // stops, as its route index went back to 0; then page 2's route from its
    // first step, 2 frames a tile.
    const std::vector<std::pair<int32_t, int32_t>> want = {{5, 4}, {5, 4}, {5, 4}, {6, 4},
                                                           {6, 4}, {7, 4}, {7, 4}, {8, 4}};
    EXPECT_EQ(trace, want);
}

TEST_F(MapEventTest, BlockedVerticalMoverTurnsThenGivesUp) {
    TQorEventPageItem& p = w.AddEvent(w.Map(1), 1, 5, 5);
    p.MoveType = mtVertical;
    p.MoveFrequency = 8;  // MoveWaitTable 0: thresholds 20 and 60
    p.Layer = elSame;
    w.SetWall(1, 5, 4);
    w.SetWall(1, 5, 6);
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(1);
    std::vector<int> turnedUpAt;
    for (int frame = 1; frame <= 70; ++frame) {
        w.Frame();
        ASSERT_EQ(e.StepRemaining, 0);
        if (e.Direction == drUp) turnedUpAt.push_back(frame);
    }
    // Blocked both ways: it looks down until the counter reaches 60, then
    // keeps the turned direction with the counter reset.
    ASSERT_FALSE(turnedUpAt.empty());
    EXPECT_EQ(e.MoveCounter < 60, true);
    EXPECT_EQ(turnedUpAt.front(), 61);
}

TEST_F(MapEventTest, ParallelPageRunsOncePerFrame) {
    RecordInterpreters();
    TQorEventPageItem& p = w.AddEvent(w.Map(1), 3, 5, 5);
    p.Trigger = etParallel;
    EventWorld::GiveScript(p, 2);
    w.Enter(1, 0, 0);
    TQorgEventItem& e = w.Event(3);
    calls.clear();
    w.Frame();
    // Updated early in the next frame (a collision test), then by the scene.
    e.UpdatedThisFrame = false;
    e.Update();
    e.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"start 3/3", "update", "update"}));
    calls.clear();
    e.Active = false;  // erased
    w.Frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MapEventTest, SavedEventsAreReadOnlyForTheSameMapFile) {
    w.AddEvent(w.Map(1), 1, 2, 2);
    w.Enter(1, 0, 0);
    w.Event(1).X = 9;
    const TByteVec saved = SavedBytes(*GameMap->Events);
    w.Event(1).X = 2;

    GameParty->MapSaveCount = CurrentMap->SaveCounter + 1;
    LoadBytes(*GameMap->Events, saved);
    EXPECT_EQ(w.Event(1).X, 2);

    GameParty->MapSaveCount = CurrentMap->SaveCounter;
    LoadBytes(*GameMap->Events, saved);
    EXPECT_EQ(w.Event(1).X, 9);
    EXPECT_THROW(GameMap->Events->GetItemById(5), Exception);
    EXPECT_THROW(GameMap->Events->GetItem(1), Exception);
}

// Pages and saves may hold values no editor writes: the event runs 300
// frames without faults (the sanitizer build checks the memory side).
TEST_F(MapEventTest, DamagedValuesRunWithoutFaults) {
    struct TCase {
        const char* Name;
        std::function<void(TQorEventPageItem&)> Page;
    };
    const TCase cases[] = {
        {"frequency 0",
         [](TQorEventPageItem& p) {
             p.MoveFrequency = 0;
             p.MoveType = mtRandom;
         }},
        {"frequency 99",
         [](TQorEventPageItem& p) {
             p.MoveFrequency = 99;
             p.MoveType = mtCustom;
         }},
        {"speed -5",
         [](TQorEventPageItem& p) {
             p.MoveSpeed = -5;
             p.MoveType = mtRandom;
         }},
        {"speed 1000",
         [](TQorEventPageItem& p) {
             p.MoveSpeed = 1000;
             p.MoveType = mtVertical;
         }},
        {"animation type 9", [](TQorEventPageItem& p) { p.AnimationType = 9; }},
        {"move type 9", [](TQorEventPageItem& p) { p.MoveType = 9; }},
        {"direction 9",
         [](TQorEventPageItem& p) {
             p.Direction = 9;
             p.MoveType = mtTowardHero;
         }},
        {"pattern -3 spinning",
         [](TQorEventPageItem& p) {
             p.Pattern = -3;
             p.AnimationType = atSpinning;
         }},
        {"layer 7",
         [](TQorEventPageItem& p) {
             p.Layer = 7;
             p.MoveType = mtHorizontal;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EventWorld& world = Fresh();
        TQorEventPageItem& p = world.AddEvent(world.Map(1), 1, 5, 5);
        SetRoute(p, {0, 24, 1, 25, 11, 23});
        p.MoveRoute.Repeat = true;
        c.Page(p);
        world.Enter(1, 0, 0);
        TQorgEventItem& e = world.Event(1);
        e.MoveWait = -7;
        for (int i = 0; i < 300; ++i) world.Frame();
        EXPECT_TRUE(GameMap->IsValidPos(e.X, e.Y));
    }
}

}  // namespace
