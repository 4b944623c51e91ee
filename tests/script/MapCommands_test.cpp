// The map, screen, picture and sound commands run by the interpreters on a
// small game: each code's effect, the waits they set, the teleports of the
// field and of a parallel script, move routes of any length, the camera's
// speeds, pictures outside the twenty slots, and the movie's calls to the
// sound library, also when the movie fails.
#include "script/MapCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/QD_ChipSet.h"
#include "main/QGD_System.h"
#include "platform/DirectShow.h"
#include "platform/Exceptions.h"
#include "support/FieldWorld.h"
#include "support/MovieFixtures.h"
#include "windows/GameMessage.h"
#include "world/QGD_Event.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

namespace {

using namespace fieldfix;

// Two events on map 1 (ids 1 and 2), terrain 3 under every lower tile and
// a second chip set.
void TwoEvents(TGameFolderWriter& g) {
    // The checks below count on these places: event 1 at (2, 2) and event 2 at (8, 3). Swapping
    // the two, or asking which event stands on a tile, is tested against these numbers.
    AddEvent(g.Map(1), 1, 2, 2);
    AddEvent(g.Map(1), 2, 8, 3);
    // With one terrain for all entries, the terrain command gives 3 whatever tile lies at the
    // place it asks about.
    for (auto& t : g.Db->ChipSets->FindItem(1)->Terrains) t = 3;
    TQorChipSetItem* second = g.Db->ChipSets->GetOrCreateItem(2);
    second->GraphicName = "Tiles";
}

// Frames the field interpreter needs for `lines` and the end line.
int FramesToRun(TFieldWorld& w, const std::vector<TQorEventScriptLine>& lines) {
    // The result counts the frame in which the script ends, so a command that does not wait gives
    // 1 and one that waits n frames gives n + 1.
    TQorEventScriptList script;
    FillScript(script, lines);
    FieldScripter->PushScript(script);
    int frames = 0;
    // The limit turns a script that never ends into a wrong count instead of a test that hangs.
    while (FieldScripter->IsRunning() && frames < 100000) {
        w.Frame();
        ++frames;
    }
    return frames;
}

// Each case runs in a world of its own with the hero at (5, 5) on map 1, which is where the
// numbers in the position checks come from.
TEST(MapCommandsTest, EachCodeChangesItsTarget) {
    struct TCase {
        const char* Name;
        std::vector<TQorEventScriptLine> Lines;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"memorize the position", {Line(10820, {1, 2, 3})},
         [] {
             // The three parameters are the variables that receive map, x and y, not values.
             EXPECT_EQ(GameSystem->GetVariable(1), 1);
             EXPECT_EQ(GameSystem->GetVariable(2), 5);
             EXPECT_EQ(GameSystem->GetVariable(3), 5);
         }},
        {"recall a position",
         {Line(10220, {0, 4, 0, 0, 0, 2}), Line(10220, {0, 5, 0, 0, 0, 7}),
          Line(10220, {0, 6, 0, 0, 0, 9}), Line(10830, {4, 5, 6})},
         [] {
             // Code 10220 puts 2, 7 and 9 into variables 4, 5 and 6, and the recall reads its
             // destination from those. The hero is on the new map by the time the script has
             // ended.
             EXPECT_EQ(GameParty->MapId, 2);
             EXPECT_EQ(GameParty->X, 7);
             EXPECT_EQ(GameParty->Y, 9);
         }},
        {"vehicle by constants", {Line(10850, {1, 0, 2, 4, 6})},
         [] {
             // The second parameter chooses how the rest is read: 0 takes map, x and y as they
             // stand, 1 takes them as variable numbers.
             EXPECT_EQ(GameShip->MapId, 2);
             EXPECT_EQ(GameShip->X, 4);
             EXPECT_EQ(GameShip->Y, 6);
         }},
        {"vehicle by variables", {Line(10220, {0, 7, 0, 0, 0, 11}), Line(10850, {0, 1, 8, 7, 7})},
         [] {
             // Map comes from variable 8, which was never set and so holds 0; x and y both come
             // from variable 7, which holds 11.
             EXPECT_EQ(GameBoat->MapId, 0) << "variable 8 holds 0";
             EXPECT_EQ(GameBoat->X, 11);
             EXPECT_EQ(GameBoat->Y, 11);
         }},
        {"no fourth vehicle", {Line(10850, {3, 0, 2, 4, 6})},
         [] { EXPECT_EQ(GameParty->MapId, 1); }},
        {"event location", {Line(10860, {2, 0, 12, 13})},
         [] {
             TQorgEventItem* e = GameMap->Events->GetItemById(2);
             EXPECT_EQ(e->X, 12);
             EXPECT_EQ(e->Y, 13);
         }},
        {"the hero placed stays on its map", {Line(10860, {crHero, 0, 6, 7})},
         [] {
             // The command has no map parameter, so placing the hero changes the tile and leaves
             // the map alone.
             EXPECT_EQ(GameParty->MapId, 1);
             EXPECT_EQ(GameParty->X, 6);
             EXPECT_EQ(GameParty->Y, 7);
         }},
        {"swap two events", {Line(10870, {1, 2})},
         [] {
             // Event 1 takes over x = 8 from event 2, which in turn moves to (2, 2).
             EXPECT_EQ(GameMap->Events->GetItemById(1)->X, 8);
             EXPECT_EQ(GameMap->Events->GetItemById(2)->X, 2);
             EXPECT_EQ(GameMap->Events->GetItemById(2)->Y, 2);
         }},
        {"terrain id", {Line(10910, {0, 3, 3, 20})},
         [] { EXPECT_EQ(GameSystem->GetVariable(20), 3); }},
        {"event id", {Line(10920, {0, 8, 3, 21}), Line(10920, {0, 9, 9, 22})},
         [] {
             // Event 2 stands on (8, 3), so its id is stored; (9, 9) is empty and gives 0.
             EXPECT_EQ(GameSystem->GetVariable(21), 2);
             EXPECT_EQ(GameSystem->GetVariable(22), 0);
         }},
        {"tint", {Line(11030, {50, 60, 70, 80, 0, 0})},
         [] {
             EXPECT_EQ(GameScreen->ToneRed, 50);
             EXPECT_EQ(GameScreen->ToneSaturation, 80);
             EXPECT_EQ(GameScreen->GetToneGreen(), 60) << "frames 0: at once";
         }},
        {"flash", {Line(11040, {31, 20, 10, 25, 5, 0})},
         [] {
             EXPECT_EQ(GameScreen->FlashRed, 31);
             EXPECT_EQ(GameScreen->FlashBlue, 10);
             // Five tenths of a second are 5 * 6 = 30 frames. The screen had its turn in this
             // frame before the script set the flash, so none of them has been counted off yet.
             EXPECT_EQ(GameScreen->FlashFrames, 30) << "the screen ran before the script";
         }},
        {"shake", {Line(11050, {5, 6, 10, 0})},
         [] {
             EXPECT_EQ(GameScreen->ShakeStrength, 5);
             EXPECT_EQ(GameScreen->ShakeSpeed, 6);
             EXPECT_EQ(GameScreen->ShakeFrames, 60);
         }},
        {"camera locked", {Line(11060, {0})}, [] { EXPECT_FALSE(GameParty->CameraFollows); }},
        {"camera unlocked", {Line(11060, {0}), Line(11060, {1})},
         [] { EXPECT_TRUE(GameParty->CameraFollows); }},
        {"weather", {Line(11070, {2, 1})},
         [] {
             EXPECT_EQ(GameScreen->WeatherKind, 2);
             EXPECT_EQ(GameScreen->WeatherStrength, 1);
         }},
        {"picture by variables",
         {Line(10220, {0, 30, 0, 0, 0, 100}), Line(10220, {0, 31, 0, 0, 0, 90}),
          Line(11110, {20, 1, 30, 31, 1, 150, 40, 1, 90, 80, 70, 60, 2, 5}, "Pic")},
         [] {
             // Slot 20 is the last valid one. The second parameter 1 makes 30 and 31 variable
             // numbers, which hold 100 and 90; the remaining parameters are taken as plain values.
             const TQorgPictureItem* p = GamePictures->GetPicture(20);
             EXPECT_EQ(p->FileName, "Pic");
             EXPECT_EQ(p->CurrentX, 100);
             EXPECT_EQ(p->CurrentY, 90);
             EXPECT_TRUE(p->ScrollWithMap);
             EXPECT_EQ(p->Magnification, 150);
             EXPECT_EQ(p->Transparency, 40);
             EXPECT_TRUE(p->UseColorKey);
             EXPECT_EQ(p->Red, 90);
             EXPECT_EQ(p->Saturation, 60);
             EXPECT_EQ(p->Effect, 2);
             EXPECT_EQ(p->EffectPower, 5);
         }},
        {"picture moved",
         {Line(11110, {1, 0, 10, 10}, "Pic"),
          Line(11120, {1, 0, 50, 60, 0, 200, 10, 0, 20, 30, 40, 50, 1, 3, 2, 0})},
         [] {
             // The move sets targets and a frame count; the picture travels there in the following
             // frames. The duration is the last but one parameter: 2 tenths make 12 frames.
             const TQorgPictureItem* p = GamePictures->GetPicture(1);
             EXPECT_EQ(p->TargetX, 50);
             EXPECT_EQ(p->TargetY, 60);
             EXPECT_EQ(p->TargetMagnification, 200);
             EXPECT_EQ(p->TargetBlue, 40);
             EXPECT_EQ(p->MoveFrames, 12) << "the pictures ran before the script";
         }},
        {"picture erased", {Line(11110, {1, 0, 10, 10}, "Pic"), Line(11130, {1})},
         [] { EXPECT_TRUE(GamePictures->GetPicture(1)->FileName.empty()); }},
        {"hero hidden", {Line(11310, {0})}, [] { EXPECT_TRUE(GameParty->Hidden); }},
        {"hero shown", {Line(11310, {0}), Line(11310, {2})},
         [] { EXPECT_FALSE(GameParty->Hidden); }},
        {"event flash", {Line(11320, {1, 31, 0, 15, 20, 10, 0})},
         [] {
             const TQorgEventItem* e = GameMap->Events->GetItemById(1);
             EXPECT_EQ(e->FlashRed, 31);
             EXPECT_EQ(e->FlashBlue, 15);
             // Ten tenths make 60 frames; the looser bound leaves room for frames the event has
             // already counted off.
             EXPECT_GT(e->FlashFrames, 50);
         }},
        {"moves waited for", {Line(11340)}, [] { EXPECT_FALSE(FieldScripter->WaitAllMoves); }},
        {"moves cancelled",
         {Line(11330, {crHero, 8, 1, 0, 2, 2, 2}), Line(11330, {1, 8, 1, 0, 1}), Line(11350)},
         [] {
             // Both routes are started by lines that do not wait, so they are still under way when
             // the cancelling line runs in the same script.
             EXPECT_FALSE(GameParty->ForcedRouteActive);
             EXPECT_FALSE(GameMap->Events->GetItemById(1)->ForcedRouteActive);
         }},
        {"tile set", {Line(11710, {2})}, [] { EXPECT_EQ(GameMap->GetChipSetId(), 2); }},
        {"panorama", {Line(11720, {1, 0, 1, 3, 0, -2}, "Sky")},
         [] {
             EXPECT_EQ(GameMap->GetPanoramaName(), "Sky");
             EXPECT_TRUE(GameMap->GetPanoramaLoopX());
             EXPECT_FALSE(GameMap->GetPanoramaLoopY());
             EXPECT_TRUE(GameMap->GetPanoramaAutoScrollX());
             EXPECT_EQ(GameMap->GetPanoramaSpeedX(), 3);
             // The vertical speed is kept with its sign although automatic scrolling is off in
             // that direction.
             EXPECT_EQ(GameMap->GetPanoramaSpeedY(), -2);
             // 64 is the width of the picture written for this test, so the new panorama was
             // really loaded and not just named.
             EXPECT_EQ(GamePanorama->PictureWidth, 64);
         }},
        {"encounter rate", {Line(11740, {33})}, [] { EXPECT_EQ(GameMap->GetEncounterSteps(), 33); }},
        {"tile replaced", {Line(11750, {0, 4, 11}), Line(11750, {1, 0, 5})},
         [] {
             // (3, 0) on map 1 is lower tile 5000 + (3 + 1) % 12.
             EXPECT_EQ(GameMap->GetLowerTile(3, 0), 5011);
             // Tile numbers in the command count from the start of the layer's range: lower tile 4
             // is 5004 and becomes 5011, while its neighbour 5005 is not the one named and stays.
             // In the upper layer, 0 is 10000 and becomes 10005.
             EXPECT_EQ(GameMap->GetLowerTile(4, 0), 5005);
             EXPECT_EQ(GameMap->GetUpperTile(4, 0), 10005);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFieldWorld w(TwoEvents);
        w.Game.Write("Panorama/Sky.png",
                     mainfix::PngBytes(mainfix::Picture(
                         64, 48, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); })));
        w.RunOnField(c.Lines);
        EXPECT_FALSE(FieldScripter->IsRunning());
        c.Check();
    }
}

TEST(MapCommandsTest, EveryCodeOfTheseCommandsHasAHandler) {
    // The list also holds the codes of the actor and system-setting commands, since both groups
    // are looked up in the same table.
    const int32_t codes[] = {
        10610, 10620, 10630, 10640, 10650, 10660, 10670, 10680, 10690, 11810, 11820, 11830, 11840,
        11930, 11960, 10810, 10820, 10830, 10840, 10850, 10860, 10870, 10910, 10920, 11010, 11020,
        11030, 11040, 11050, 11060, 11070, 11110, 11120, 11130, 11210, 11310, 11320, 11330, 11340,
        11350, 11410, 11510, 11520, 11530, 11540, 11550, 11560, 11710, 11720, 11740, 11750};
    TFieldWorld w;  // the interpreter's table is built with the first script
    // What this line does is of no interest; it is run so that the table exists before the
    // lookups.
    w.RunOnField({Line(12410)});
    for (const int32_t code : codes) EXPECT_TRUE(IsScriptCommandHandled(code)) << code;
}

// Durations are tenths of a second: a wait lasts at least a frame, and a
// count that is negative or wraps means at once, never a division by 0.
TEST(MapCommandsTest, WaitsLastTheirFramesAndAtLeastOne) {
    struct TCase {
        const char* Name;
        TQorEventScriptLine Command;
        int Frames;  // to run the line and the end line
    };
    // A tenth is six frames and the end line takes one more: 1 tenth gives 6 + 1 = 7, 2 tenths
    // give 12 + 1 = 13, and the one-frame minimum gives 2. At six frames a tenth, 0x40000000 comes
    // to 0x180000000, whose low 32 bits are negative as a signed number; 0x20000000 comes to
    // 0xC0000000, negative too. The animation's 41 is a wait of 40, twice 20 frames.
    const TCase cases[] = {
        {"wait 0", Line(11410, {0}), 2},
        {"wait 1 tenth", Line(11410, {1}), 7},
        {"wait -5", Line(11410, {-5}), 2},
        {"wait that wraps", Line(11410, {0x40000000}), 2},
        {"tint without waiting", Line(11030, {0, 0, 0, 100, 10, 0}), 1},
        {"tint at once still waits a frame", Line(11030, {0, 0, 0, 100, 0, 1}), 2},
        {"tint waits its time", Line(11030, {0, 0, 0, 100, 2, 1}), 13},
        {"flash waits its time", Line(11040, {31, 0, 0, 31, 1, 1}), 7},
        {"shake waits its time", Line(11050, {3, 3, 1, 1}), 7},
        {"picture move of negative time",
         Line(11120, {1, 0, 50, 50, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0, -5, 1}), 2},
        {"picture move that wraps",
         Line(11120, {1, 0, 50, 50, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0, 0x20000000, 1}), 2},
        {"event flash waits its time", Line(11320, {1, 31, 0, 0, 31, 1, 1}), 7},
        {"animation waits twice its frames", Line(11210, {1, crHero, 1, 0}), 41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The event flash needs event 1 on the map, hence the world with the two events.
        TFieldWorld w(TwoEvents);
        EXPECT_EQ(FramesToRun(w, {c.Command}), c.Frames);
    }
    TFieldWorld w(TwoEvents);
    FramesToRun(w, {Line(11110, {1, 0, 0, 0}, "Pic"),
                    Line(11120, {1, 0, 70, 80, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0, -5, 0})});
    // The pictures take their turn before the script within a frame, so the move set by the script
    // is carried out in the next one.
    w.Frame();
    EXPECT_EQ(GamePictures->GetPicture(1)->CurrentX, 70) << "a negative time moves at once";
}

// The camera has six speeds; a speed outside them is the nearest one, and
// a pan that waits waits exactly until the camera is there.
TEST(MapCommandsTest, PanScreenWaitsForTheCameraAtItsNearestSpeed) {
    // 0 and -3 count as speed 1 and 99 as speed 6; 1 and 6 are the ends of the range and stay as
    // they are.
    for (const int32_t speed : {0, -3, 1, 6, 99}) {
        SCOPED_TRACE(speed);
        // A map larger than the screen, the hero in its middle, so that the
        // camera can move.
        TFieldWorld w([](TGameFolderWriter& g) {
            TQorMap& m = g.Map(1);
            m.Width = 40;
            m.Height = 30;
            // The layers have to grow along with the map's width and height, and the new cells
            // need valid tiles, so both are filled completely below.
            m.LowerLayer.Resize(40, 30);
            m.UpperLayer.Resize(40, 30);
            for (auto& t : m.LowerLayer.Tiles) t = 5001;
            for (auto& t : m.UpperLayer.Tiles) t = 10000;
            g.Tree.StartPosition.PartyX = 20;
            g.Tree.StartPosition.PartyY = 15;
        });
        // The parameters are 2 for a pan, the direction, the distance in tiles, the speed and
        // whether to wait.
        const int frames = FramesToRun(w, {Line(11060, {2, drDown, 2, speed, 1})});
        EXPECT_EQ(GameParty->PanSpeed, PanSpeedTable(std::clamp(speed, 1, 6)));
        EXPECT_EQ(GameParty->PanY, GameParty->PanTargetY) << "there when the wait ended";
        // Two tiles are 512 camera units, 256 each, and the division rounds up because a last
        // partial step still takes a frame. A step of 48 would need (512 + 47) / 48 = 11 frames,
        // as ten cover just 480.
        const int32_t needed = (512 + GameParty->PanSpeed - 1) / GameParty->PanSpeed;
        EXPECT_EQ(frames, needed + 1);
        // A pan of 0 tiles has no way to go, so even with waiting asked for the script ends in its
        // first frame.
        EXPECT_EQ(FramesToRun(w, {Line(11060, {2, drDown, 0, speed, 1})}), 1)
            << "already there: no wait";
    }
}

// A route is the low byte of every parameter from the fifth on; a line
// with fewer gives an empty route, which ends at once.
TEST(MapCommandsTest, MoveRoutesOfAnyLength) {
    struct TCase {
        std::vector<int32_t> Params;
        int Commands;
    };
    // The first four parameters are not part of the route, so seven of them leave three commands
    // and four or fewer leave none. 257 counts as one command, its low byte 1.
    for (const TCase& c :
         {TCase{{crHero}, 0}, TCase{{crHero, 2, 0, 0}, 0}, TCase{{crHero, 2, 1, 0, 1}, 1},
          TCase{{crHero, 2, 1, 0, 1, 257, 3}, 3}}) {
        SCOPED_TRACE(c.Params.size());
        TFieldWorld w;
        w.RunOnField({Line(11330, c.Params)});
        EXPECT_EQ(GameParty->MoveRoute.Count(), c.Commands);
        // A route without commands must not stay active, or the hero would be left on a forced
        // move with nothing to carry out.
        EXPECT_EQ(GameParty->ForcedRouteActive, c.Commands > 0);
    }
    // A route for the boat the hero rides is the hero's.
    TFieldWorld w;
    GameBoat->SetPosition(1, 5, 5);
    // The hero is put aboard by setting the fields directly, without the boarding itself; the boat
    // stands on the hero's tile to match.
    GameParty->VehicleKind = vkBoat;
    GameParty->Aboard = true;
    w.RunOnField({Line(11330, {crBoat, 2, 1, 0, 1, 2})});
    EXPECT_TRUE(GameParty->ForcedRouteActive);
    EXPECT_FALSE(GameBoat->ForcedRouteActive);
}

TEST(MapCommandsTest, APictureOutsideTheTwentySlotsIsTheAssertionFailure) {
    // Slots run from 1 to 20, so 0 and 21 are the nearest numbers on either side.
    for (const int32_t slot : {0, 21, -1}) {
        SCOPED_TRACE(slot);
        TFieldWorld w;
        EXPECT_THROW(w.RunOnField({Line(11110, {slot, 0, 1, 1}, "Pic")}), EAssertionFailed);
        // The exception leaves the interpreter in the middle of the script; clearing it lets the
        // erase command start from an empty one.
        FieldScripter->Clear();
        EXPECT_THROW(w.RunOnField({Line(11130, {slot})}), EAssertionFailed);
    }
}

// The field interpreter teleports at once and runs its next line on the new
// map; a parallel one only asks, and the hero moves at the end of the frame.
TEST(MapCommandsTest, TheFieldTeleportsAtOnceAndAParallelScriptOnlyAsks) {
    {
        TFieldWorld w;
        // The second line stores the hero's place after the teleport. Variable 1 holding 2, the
        // new map, shows that the move had happened before that line ran.
        w.RunOnField({Line(10810, {2, 3, 4}), Line(10820, {1, 2, 3})});
        EXPECT_EQ(GameSystem->GetVariable(1), 2);
        EXPECT_EQ(GameSystem->GetVariable(2), 3);
    }
    TFieldWorld w([](TGameFolderWriter& g) {
        // The same two lines as above, now in an event that runs in parallel, so the difference in
        // variable 1 comes from the interpreter alone.
        TQorEventPageItem& page =
            AddEvent(g.Map(1), 1, 1, 1, {Line(10810, {2, 3, 4}), Line(10820, {1, 2, 3})});
        page.Trigger = etParallel;
    });
    // The fixture's first frame ran the script: the hero is on map 2 now,
    // and the line after the request still saw map 1.
    EXPECT_EQ(GameSystem->GetVariable(1), 1);
    EXPECT_EQ(GameParty->MapId, 2);
}

// A teleport to another map made by an event's own script leaves the script
// running without its event: "this event" names nothing any more.
TEST(MapCommandsTest, AfterATeleportTheFramesBelongToNoEvent) {
    TFieldWorld w([](TGameFolderWriter& g) {
        AddEvent(g.Map(1), 1, 5, 6, {Line(10810, {2, 3, 4}), Line(10860, {crThisEvent, 0, 1, 1})});
    });
    // The event is started directly, with no key press or movement of the hero, so its script runs
    // as the event's own.
    GameMap->Events->GetItemById(1)->Start();
    EXPECT_ANY_THROW(w.Frames(3)) << "the event is gone: 10005 no longer resolves";
    // The hero has arrived, so the first line worked and the exception belongs to the second,
    // which asks for the event left behind on map 1.
    EXPECT_EQ(GameParty->MapId, 2);
}

TEST(MapCommandsTest, EraseAndShowTheScreen) {
    TFieldWorld w;
    w.RunOnField({Line(11010, {trInstant})});
    EXPECT_EQ(ScreenBoard().Brightness, 0);
    // Already dark: no transition runs.
    const int64_t presents = w.H->PresentCount;
    // A fade would present a series of frames. One at most is allowed for, the frame in which the
    // script itself runs.
    w.RunOnField({Line(11010, {trFade})});
    EXPECT_LE(w.H->PresentCount - presents, 1);
    // The teleport's show transition for a negative kind.
    w.RunOnField({Line(11020, {-1})});
    // Brightness 100 is the full picture and 0 is black. A negative kind still has to end at the
    // right one of the two: 100 after showing and 0 after erasing.
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    w.RunOnField({Line(11010, {-1})});
    EXPECT_EQ(ScreenBoard().Brightness, 0);
}

// ---- Music, sounds and movies ----------------------------------------------------

TEST(MapCommandsTest, MusicAndSounds) {
    TFieldWorld w;
    w.Game.Write("Music/Town.mid");
    w.Recorder->Clear();
    // The order matters: Town is memorized while it plays, Cave replaces it, the fade-out ends
    // Cave, and the last line brings the memorized music back. Without the change to Cave, finding
    // Town at the end would not show that anything was restored.
    w.RunOnField({Line(11510, {0, 90, 100, 50}, "Town"), Line(11530),
                  Line(11510, {0, 90, 100, 50}, "Cave"), Line(11520, {700}), Line(11540)});
    const std::string calls = w.Recorder->Joined();
    EXPECT_NE(calls.find("Town"), std::string::npos) << calls;
    EXPECT_NE(calls.find("FadeOutMusic(700)"), std::string::npos) << calls;
    EXPECT_EQ(GameSystem->MemorizedMusic.FileName, "Town");
    EXPECT_EQ(GameSystem->MemorizedMusic.FadeIn, 0);
    EXPECT_EQ(GameSystem->CurrentMusic.FileName, "Town");

    // The log is emptied so that the searches below see the calls of the sound commands and none
    // of the music's.
    w.Recorder->Clear();
    w.RunOnField({Line(11550, {80, 100, 50}, "Bell"), Line(11550, {80, 100, 50}, "(OFF)")});
    const std::string sounds = w.Recorder->Joined();
    EXPECT_NE(sounds.find("PlaySoundEx("), std::string::npos) << sounds;
    // The name "(OFF)" is an order to stop the sounds, so it leads to this call instead of a
    // playback.
    EXPECT_NE(sounds.find("StopSound()"), std::string::npos) << sounds;
    EXPECT_EQ(sounds.find("(OFF)"), std::string::npos) << "the name is never played";
}

class MovieCommandTest : public ::testing::Test {
  protected:
    // A wave file plays; the four system sounds are named.
    static void Game(TGameFolderWriter& g) {
        // The sounds need names here because the movie tests count one reservation for each of the
        // four.
        g.Db->System->CursorSound.FileName = "Cursor";
        g.Db->System->DecisionSound.FileName = "Decide";
        g.Db->System->CancelSound.FileName = "Cancel";
        g.Db->System->BuzzerSound.FileName = "Buzzer";
    }
    void SetUp() override {
        FWorld = std::make_unique<TFieldWorld>(Game);
        // The length is given because the text contains zero bytes: read as a C string it would
        // end after five characters, before "WAVE". The twelve bytes are the start of a RIFF file,
        // enough to mark the music as a wave file despite its short content.
        FWorld->Game.Write("Music/Waves.wav", std::string("RIFF\x24\0\0\0WAVE", 12));
        TQorMusic waves;
        waves.FileName = "Waves";
        // A fade-in other than 0 makes it visible later that the music is resumed without one.
        waves.FadeIn = 500;
        GameSystem->PlayMusic(waves, false);
        // The music was started by the setup; with the log cleared, a PlayMusic found by a test
        // comes from the movie command.
        FWorld->Recorder->Clear();
    }
    // The calls that matter here, in order.
    std::vector<std::string> Calls() const {
        // The arguments are dropped and just the names kept, so that whole sequences can be
        // compared. No name in the list is the beginning of another, so a call adds one entry at
        // most.
        std::vector<std::string> out;
        for (const std::string& c : FWorld->Recorder->Calls) {
            for (const char* name :
                 {"FadeOutMusic", "TermWave", "InitWave", "ReserveSound", "PlayMusic", "StopMusic"})
                if (c.rfind(name, 0) == 0) out.push_back(name);
        }
        return out;
    }
    std::unique_ptr<TFieldWorld> FWorld;
};

TEST_F(MovieCommandTest, AMovieStopsWaveMusicAndResumesItAfterwards) {
    moviefixtures::TMovieRecipe recipe;
    recipe.Frames = 5;
    // Writing a small file creates the folder that the movie is then written into.
    FWorld->Game.Write("Movie/.keep");
    ASSERT_TRUE(moviefixtures::WriteMovie(FWorld->Game / "Movie/Intro.avi", recipe));
    FWorld->RunOnField({Line(11560, {0, 10, 20, 64, 48}, "Intro")});
    EXPECT_TRUE(FWorld->H->Messages.empty());
    // The sound library's wave part is shut down before the movie and started again after it. Its
    // reservations have to be made anew, so the four follow InitWave, and the music comes back
    // last. The comparison is exact: a StopMusic or a second PlayMusic would fail it.
    const std::vector<std::string> expected = {"FadeOutMusic", "TermWave",     "InitWave",
                                               "ReserveSound", "ReserveSound", "ReserveSound",
                                               "ReserveSound", "PlayMusic"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(GameSystem->CurrentMusic.FadeIn, 0) << "resumed without its fade-in";
}

// A script names a movie, never a path: a real movie outside the game
// folder is not played, whichever way the name leads there.
TEST_F(MovieCommandTest, MoviesOutsideTheGameFolderAreNotFound) {
    // The movie is a real, playable one, so the errors below cannot come from a broken file.
    moviefixtures::TMovieRecipe recipe;
    recipe.Frames = 2;
    TTempFolder outside;
    const std::string movie = outside / "Outside.avi";
    ASSERT_TRUE(moviefixtures::WriteMovie(movie, recipe));
    // The folder has to exist, because a path that climbs out through "Movie/../.." can be
    // resolved just when its first part is there.
    FWorld->Game.MakeFolder("Movie");
    // From the movie folder, the first step up reaches the game folder and the second its parent.
    // Both temporary folders share that parent, so adding the last part of the other one's path
    // leads to it.
    const std::string up = "../../" + outside.Path().substr(outside.Path().rfind('/') + 1);
    // The three names are the absolute path with its extension, the same without it, and the
    // relative way up.
    for (const std::string& name : {movie, outside / "Outside", up + "/Outside"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(FWorld->RunOnField({Line(11560, {0, 0, 0, 64, 48}, name)}), EDirectShowError);
    }
}

TEST_F(MovieCommandTest, AMissingMovieRaisesAfterTheSoundsAreReservedAgain) {
    // The exception leaves the command and reaches the caller, yet the sounds have been put back
    // in order on the way out.
    EXPECT_THROW(FWorld->RunOnField({Line(11560, {0, 0, 0, 64, 48}, "Nowhere")}), EDirectShowError);
    const std::vector<std::string> calls = Calls();
    // Reading the first element of an empty list is undefined, so the test stops here if no call
    // was recorded.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "FadeOutMusic");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReserveSound"), 4);
    // The failed movie leaves the game without its music: it was faded out and is not resumed,
    // unlike after a movie that plays to its end.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PlayMusic"), 0);
}

}  // namespace
