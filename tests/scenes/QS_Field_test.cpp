// The field scene on a whole small game: the order of its update, the draw
// (character order, star tiles, rows under the message window, the timer,
// the flying airship), teleports, the battle start, the inn and the
// game-over check, and a scripted walk whose frames are the same on every
// run.
#include "scenes/QS_Field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "data/QD_System.h"
#include "scenes/QS_Battle.h"
#include "support/FieldWorld.h"
#include "support/FramePng.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

namespace {

using namespace fieldfix;

// V[10] := V[10] * 10 + digit: the order in which scripts ran this frame.
std::vector<TQorEventScriptLine> AppendDigit(int32_t digit) {
    return {Line(10220, {0, 10, 0, 3, 0, 10}), Line(10220, {0, 10, 0, 1, 0, digit})};
}

int32_t Sign(int32_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The pixel of the screen board at tile (x, y) of the map, `dx`, `dy` into
// the cell.
uint16_t CellPixel(int32_t x, int32_t y, int32_t dx = 8, int32_t dy = 8) {
    const int32_t sx = x * 16 - GameMap->ScrollX / 16 + dx;
    const int32_t sy = y * 16 - GameMap->ScrollY / 16 + dy;
    return ScreenBoard().ScanLine(sy)[sx];
}

// A message window that draws nothing (the board then shows what lies
// under it) and can act for the test in its update.
class TTestWindow : public TQorMessageWindow {
  public:
    void Draw() override {}
    void Update() override {
        TQorMessageWindow::Update();
        if (OnUpdate) OnUpdate();
    }
    std::function<void()> OnUpdate;
};

// Puts a test window in the message window's place for the test's time.
class TSwapWindow {
  public:
    TSwapWindow() : FOld(MessageWindow) { MessageWindow = &Window; }
    ~TSwapWindow() { MessageWindow = FOld; }
    TSwapWindow(const TSwapWindow&) = delete;
    TSwapWindow& operator=(const TSwapWindow&) = delete;
    TTestWindow Window;

  private:
    TQorMessageWindow* FOld;
};

// ---- Update --------------------------------------------------------------------

TEST(FieldSceneTest, ANewGameWalksOntoItsMapAndFadesIn) {
    TFieldWorld w;
    EXPECT_EQ(GameParty->MapId, 1);
    EXPECT_EQ(GameParty->X, 5);
    EXPECT_EQ(GameParty->Y, 5);
    EXPECT_TRUE(FieldScene->Shown);
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    EXPECT_TRUE(w.H->Messages.empty());
}

// Parallel common events, then the map characters (a parallel event steps
// inside its update), then the field interpreter, all in one frame.
TEST(FieldSceneTest, UpdateRunsCommonEventsThenCharactersThenTheFieldInterpreter) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorCommonEventItem* common = g.Db->CommonEvents->GetOrCreateItem(1);
        common->Trigger = etParallel;
        common->SwitchFlag = false;
        TQorEventScriptList lines;
        FillScript(lines, AppendDigit(1));
        SetScript(*common, lines);
        TQorEventPageItem& page = AddEvent(g.Map(1), 1, 9, 9, AppendDigit(2));
        page.Trigger = etParallel;
    });
    GameSystem->SetVariable(10, 0);
    std::vector<TQorEventScriptLine> field = AppendDigit(3);
    field.push_back(Line(11410, {100}));  // keeps the frame until the test ends
    TQorEventScriptList script;
    FillScript(script, field);
    FieldScripter->PushScript(script);
    GameSystem->SetVariable(10, 0);
    w.Frame();
    EXPECT_EQ(GameSystem->GetVariable(10), 123);
}

// A frame that lags skips the draw: the game must run the same either way.
TEST(FieldSceneTest, DrawDrawsNoRandomNumber) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorEventPageItem& page = AddEvent(g.Map(1), 1, 9, 9);
        page.GraphicName = "People";
        page.MoveType = mtRandom;
    });
    GameScreen->SetWeather(2, 2);
    GameScreen->SetShake(5, 5, 600);
    w.Frames(10);
    const uint32_t seed = RandSeed;
    FieldScene->ForceDraw = true;
    FieldScene->Draw();
    FieldScene->Draw();
    EXPECT_EQ(RandSeed, seed);
    EXPECT_FALSE(FieldScene->ForceDraw);
}

// F9 opens the debug scene in test play only, without a fade; the map is
// still shown when it comes back.
TEST(FieldSceneTest, F9OpensTheDebugSceneInTestPlayOnly) {
    for (const bool testPlay : {false, true}) {
        SCOPED_TRACE(testPlay);
        TFieldWorld w({}, testPlay);
        w.H->PressKey(scF9);
        const int64_t presents = w.H->PresentCount;
        FieldScene->Update();
        w.H->ReleaseKey(scF9);
        EXPECT_EQ(GameSystem->Scene, testPlay ? scDebug : scField);
        EXPECT_EQ(w.H->PresentCount, presents) << "no fade";
        EXPECT_TRUE(FieldScene->Shown);
    }
}

// ---- Draw order ----------------------------------------------------------------

TEST(FieldSceneTest, DrawOrderIsLayerThenFootLineThenHeroThenColumn) {
    TFieldWorld w([](TGameFolderWriter& g) {
        AddEvent(g.Map(1), 1, 2, 2);
        AddEvent(g.Map(1), 2, 3, 3);
    });
    struct TCase {
        const char* Name;
        int32_t LayerA, XA, YA;
        bool HeroA;
        int32_t LayerB, XB, YB;
        int32_t Expected;
    };
    const TCase cases[] = {
        {"lower layer first", 0, 5, 9, false, 1, 5, 2, -1},
        {"above layer last", 2, 5, 2, false, 1, 5, 9, 1},
        {"higher foot line first", 1, 9, 3, false, 1, 2, 4, -1},
        {"hero after an event on its line", 1, 2, 6, true, 1, 9, 6, 1},
        {"further left first", 1, 2, 6, false, 1, 3, 6, -1},
        {"same place", 1, 4, 4, false, 1, 4, 4, 0},
    };
    TQorgCharacter* e1 = GameMap->Events->GetItemById(1);
    TQorgCharacter* e2 = GameMap->Events->GetItemById(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQorgCharacter* a = c.HeroA ? static_cast<TQorgCharacter*>(GameParty) : e1;
        a->Layer = static_cast<uint8_t>(c.LayerA);
        a->X = c.XA;
        a->Y = c.YA;
        e2->Layer = static_cast<uint8_t>(c.LayerB);
        e2->X = c.XB;
        e2->Y = c.YB;
        EXPECT_EQ(Sign(TQorFieldScene::CompareDrawOrder(a, e2)), c.Expected);
        EXPECT_EQ(Sign(TQorFieldScene::CompareDrawOrder(e2, a)), -c.Expected);
    }
}

// A star tile covers the hero standing on it: the cell looks like the same
// tile where nobody stands. An upper tile without the star flag does not.
TEST(FieldSceneTest, StarTilesAreDrawnOverTheCharactersAtTheHerosLevel) {
    for (const bool star : {true, false}) {
        SCOPED_TRACE(star ? "star" : "plain");
        const int32_t tile = star ? kStarTile : kStarTile + 2;
        TFieldWorld w([&](TGameFolderWriter& g) {
            TQorMap& m = g.Map(1);
            m.LowerLayer.Tiles[5 * kMapWidth + 5] = m.LowerLayer.Tiles[5 * kMapWidth + 8] = 5000;
            m.UpperLayer.Tiles[5 * kMapWidth + 5] = static_cast<uint16_t>(tile);
            m.UpperLayer.Tiles[5 * kMapWidth + 8] = static_cast<uint16_t>(tile);
        });
        FieldScene->Draw();
        EXPECT_EQ(CellPixel(5, 5) == CellPixel(8, 5), star);
    }
}

// With the window open and opaque, the ground rows under it are left out
// (nothing shows through the window anyway); star tiles are drawn there.
TEST(FieldSceneTest, GroundRowsUnderAnOpaqueMessageWindowAreNotDrawn) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorMap& m = g.Map(1);
        for (int32_t y = 0; y < kMapHeight; ++y) m.UpperLayer.Tiles[y * kMapWidth + 1] = kStarTile;
    });
    TSwapWindow swap;
    struct TCase {
        int32_t Position;
        int32_t FirstHidden, LastHidden;  // screen rows
    };
    for (const TCase& c : {TCase{0, 0, 79}, TCase{1, 80, 159}, TCase{2, 160, 239}}) {
        SCOPED_TRACE(c.Position);
        swap.Window.Position = c.Position;
        swap.Window.Setup(0, 80 * c.Position, 320, 80, false);
        ASSERT_TRUE(swap.Window.IsOpenAndOpaque());
        FieldScene->Draw();
        const TGlimraBoard& b = ScreenBoard();
        for (int32_t y = 0; y < 240; y += 8) {
            const bool hidden = y >= c.FirstHidden && y <= c.LastHidden;
            EXPECT_EQ(b.ScanLine(y)[200] == 0, hidden) << "row " << y;
            EXPECT_NE(b.ScanLine(y)[24], 0) << "the star column, row " << y;
        }
        swap.Window.Hide();
    }
    FieldScene->Draw();
    EXPECT_NE(ScreenBoard().ScanLine(200)[200], 0) << "no window: every row";
}

// The timer sits at the bottom when the window's last position was the top,
// whether or not a message is shown.
TEST(FieldSceneTest, TheTimerMovesAwayFromTheWindowsPosition) {
    TFieldWorld w;
    TSwapWindow swap;
    GamePartyInfo->TimerVisible = true;
    GamePartyInfo->TimerFrames = 3600;
    TGlimraBoard& b = ScreenBoard();
    for (const int32_t position : {0, 2}) {
        swap.Window.Position = position;
        FieldScene->Draw();
        std::vector<uint16_t> top(b.ScanLine(10), b.ScanLine(10) + 40);
        std::vector<uint16_t> bottom(b.ScanLine(226), b.ScanLine(226) + 40);
        GamePartyInfo->TimerVisible = false;
        FieldScene->Draw();
        const bool topChanged = !std::equal(top.begin(), top.end(), b.ScanLine(10));
        const bool bottomChanged = !std::equal(bottom.begin(), bottom.end(), b.ScanLine(226));
        EXPECT_EQ(topChanged, position != 0) << position;
        EXPECT_EQ(bottomChanged, position == 0) << position;
        GamePartyInfo->TimerVisible = true;
    }
}

// A flying airship is drawn after the characters above the hero; a landed
// one sorts with the hero's level, under them.
TEST(FieldSceneTest, AFlyingAirshipIsDrawnOverEverything) {
    TFieldWorld w([](TGameFolderWriter& g) {
        g.Db->System->AirshipGraphic = "People";
        g.Db->System->AirshipIndex = 3;
        TQorEventPageItem& page = AddEvent(g.Map(1), 1, 9, 7);
        page.GraphicName = "People";
        page.GraphicIndex = 0;
        page.Layer = 2;
    });
    GameAirship->SetPosition(1, 9, 8);
    GameAirship->RefreshGraphic();
    auto pixelAt = [](bool flying) {
        GameAirship->Flying = flying;
        FieldScene->Draw();
        return CellPixel(9, 7, 10, 8);
    };
    const uint16_t landedWithEvent = pixelAt(false);
    const uint16_t flyingWithEvent = pixelAt(true);
    GameMap->Events->GetItemById(1)->SetHidden(true);
    GameMap->Events->GetItemById(1)->Transparency = 8;
    GameMap->Events->GetItemById(1)->GraphicName.clear();
    GameMap->Events->GetItemById(1)->GraphicIndex = 0;
    const uint16_t flyingAlone = pixelAt(true);
    EXPECT_EQ(flyingWithEvent, flyingAlone) << "the airship covers the event above the hero";
    EXPECT_NE(landedWithEvent, flyingWithEvent);
}

// ---- Teleports -----------------------------------------------------------------

TEST(FieldSceneTest, ATeleportToAnotherMapClearsItsEffectsAndOneOnTheSameMapKeepsThem) {
    TFieldWorld w;
    struct TCase {
        int32_t MapId;
        bool Changed;
    };
    for (const TCase c : {TCase{1, false}, TCase{2, true}}) {
        SCOPED_TRACE(c.MapId);
        GamePictures->GetPicture(3)->Show("Pic", 10, 10, false, 100, 0, false, 100, 100, 100, 100,
                                          0, 0);
        GameScreen->SetFlash(31, 0, 0, 31, 600);
        const int64_t presents = w.H->PresentCount;
        FieldScene->RequestTeleport(c.MapId, 7, 8);
        FieldScene->ExecuteTeleport();
        EXPECT_FALSE(FieldScene->TeleportPending);
        EXPECT_EQ(GameParty->MapId, c.MapId);
        EXPECT_EQ(GameParty->X, 7);
        EXPECT_EQ(GameParty->Y, 8);
        EXPECT_GT(w.H->PresentCount, presents + 20) << "erased and shown with transitions";
        EXPECT_EQ(ScreenBoard().Brightness, 100);
        EXPECT_EQ(GamePictures->GetPicture(3)->FileName.empty(), c.Changed);
        EXPECT_EQ(GameScreen->FlashLevel == 0, c.Changed);
    }
}

TEST(FieldSceneTest, ATeleportOnADarkScreenIsNotShownAndOneWhileAlightingWaits) {
    TFieldWorld w;
    FieldScene->EraseScreen(trFade);
    ASSERT_EQ(ScreenBoard().Brightness, 0);
    GameParty->AnimFrame = 0;
    FieldScene->RequestTeleport(2, 3, 3);
    FieldScene->ExecuteTeleport();
    EXPECT_EQ(GameParty->MapId, 2);
    EXPECT_EQ(ScreenBoard().Brightness, 0) << "the script shows the screen itself";
    EXPECT_EQ(GameParty->AnimFrame, 1) << "the step animation reset on the dark screen";

    FieldScene->ShowScreen(trInstant);
    GameParty->Alighting = true;
    FieldScene->RequestTeleport(1, 4, 4);
    FieldScene->ExecuteTeleport();
    EXPECT_TRUE(FieldScene->TeleportPending);
    EXPECT_EQ(GameParty->MapId, 2);
    GameParty->Alighting = false;
    FieldScene->ExecuteTeleport();
    EXPECT_EQ(GameParty->MapId, 1);
}

// A parallel event of the map arrived on asks for the next teleport during
// the refresh: the hero goes on at once, before the screen is shown.
TEST(FieldSceneTest, AParallelEventOfTheNewMapChainsTheNextTeleport) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorEventPageItem& page = AddEvent(g.Map(2), 1, 1, 1, {Line(10810, {1, 12, 11})});
        page.Trigger = etParallel;
    });
    int64_t shownAt = -1;
    int32_t mapWhenShown = 0;
    w.H->OnPresent = [&](const THeadlessFrame&) {
        if (shownAt < 0 && ScreenBoard().Brightness > 0 && GameParty->MapId != 0) {
            shownAt = w.H->PresentCount;
            mapWhenShown = GameParty->MapId;
        }
    };
    FieldScene->EraseScreen(trInstant);
    FieldScene->ShowScreen(trInstant);
    shownAt = -1;
    FieldScene->RequestTeleport(2, 3, 3);
    FieldScene->ExecuteTeleport();
    w.H->OnPresent = nullptr;
    EXPECT_EQ(GameParty->MapId, 1);
    EXPECT_EQ(GameParty->X, 12);
    EXPECT_EQ(GameParty->Y, 11);
    EXPECT_EQ(mapWhenShown, 1) << "map 2 was never shown";
}

// ---- Battle start --------------------------------------------------------------

TEST(FieldSceneTest, StartBattleSavesTheMusicPlaysTheBattleSoundsAndErases) {
    TFieldWorld w([](TGameFolderWriter& g) {
        g.Db->System->BattleMusic.FileName = "Fight";
        g.Db->System->BattleStartSound.FileName = "Gong";
    });
    w.Game.Write("Music/Fight.mid");
    w.Game.Write("Sound/Gong.wav");
    TQorMusic town;
    town.FileName = "Town";
    GameSystem->PlayMusic(town, false);
    GameSystem->FaceName = "Face";
    GameParty->AnimFrame = 0;
    w.Recorder->Clear();
    FieldScene->StartBattle();
    EXPECT_EQ(GameSystem->Scene, scBattle);
    EXPECT_EQ(GameSystem->PreBattleMusic.FileName, "Town");
    EXPECT_TRUE(GameSystem->FaceName.empty());
    EXPECT_FALSE(BattleScene->FieldWasDark);
    EXPECT_EQ(ScreenBoard().Brightness, 0);
    EXPECT_EQ(GameParty->AnimFrame, 1);
    const std::string calls = w.Recorder->Joined();
    const size_t stop = calls.find("StopSound()");
    const size_t gong = calls.find("PlaySoundEx(");
    const size_t fight = calls.find("PlayMusic(");
    ASSERT_NE(stop, std::string::npos) << calls;
    ASSERT_NE(gong, std::string::npos) << calls;
    ASSERT_NE(fight, std::string::npos) << calls;
    EXPECT_LT(stop, gong);
    EXPECT_LT(gong, fight);
    EXPECT_NE(calls.find("Gong", gong), std::string::npos);
    EXPECT_NE(calls.find("Fight", fight), std::string::npos);

    // Until battles are built the battle hands back at once, as a battle
    // that ends: the map is shown again with the music from before.
    BattleScene->Update();
    EXPECT_EQ(GameSystem->Scene, scField);
    EXPECT_TRUE(FieldScene->Shown);
    EXPECT_EQ(GameSystem->CurrentMusic.FileName, "Town");
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    EXPECT_EQ(GamePartyInfo->Battles, 1);
}

TEST(FieldSceneTest, StartBattleOnADarkMapNeitherFlashesNorResetsTheStepWhenTeleportsDoNotErase) {
    TFieldWorld w;
    GameSystem->SetTeleportEraseTransition(trNone);
    FieldScene->EraseScreen(trInstant);
    GameParty->AnimFrame = 0;
    const int64_t presents = w.H->PresentCount;
    FieldScene->StartBattle();
    EXPECT_TRUE(BattleScene->FieldWasDark);
    EXPECT_EQ(GameParty->AnimFrame, 0);
    EXPECT_LT(w.H->PresentCount - presents, 20 + 2) << "no double flash";
    BattleScene->Update();
    EXPECT_EQ(ScreenBoard().Brightness, 0) << "a map dark before stays dark";
}

// ---- Inn and game over ---------------------------------------------------------

TEST(FieldSceneTest, TheInnLastsAsLongAsItsMusicUpTo600Frames) {
    struct TCase {
        const char* Name;
        int32_t Playing, Looping;
        int32_t DarkFrames;
    };
    const TCase cases[] = {
        {"music that never ends", 1, 0, 600},
        {"no music", 0, 0, 1},
        {"music that looped", 1, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFieldWorld w;
        TQorgPlayerItem* hero = GamePartyInfo->GetMember(0);
        hero->LoseHP(hero->HP - 1, false);
        w.Recorder->MusicPlaying = c.Playing;
        w.Recorder->MusicLooping = c.Looping;
        int32_t dark = 0;
        w.H->OnPresent = [&](const THeadlessFrame&) { dark += ScreenBoard().Brightness == 0; };
        FieldScene->InnRest();
        w.H->OnPresent = nullptr;
        // The fade out's last frame and the fade in's first are dark too.
        EXPECT_EQ(dark, c.DarkFrames + 2);
        EXPECT_EQ(hero->HP, hero->GetMaxHP());
        EXPECT_EQ(ScreenBoard().Brightness, 100);
    }
}

// Stays one after another (a script that loops over the inn): each comes
// back to the music from before the stays, never to the inn's own.
TEST(FieldSceneTest, StaysInARowComeBackToTheMusicFromBefore) {
    TFieldWorld w([](TGameFolderWriter& g) { g.Db->System->InnMusic.FileName = "Rest"; });
    w.Game.Write("Music/Rest.mid");
    w.Game.Write("Music/Town.mid");
    TQorMusic town;
    town.FileName = "Town";
    GameSystem->PlayMusic(town, false);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        w.Recorder->Clear();
        FieldScene->InnRest();
        EXPECT_EQ(GameSystem->CurrentMusic.FileName, "Town");
        const std::string calls = w.Recorder->Joined();
        EXPECT_NE(calls.find("Rest"), std::string::npos) << calls;
        EXPECT_LT(calls.find("Rest"), calls.rfind("Town")) << calls;
    }
}

TEST(FieldSceneTest, GameOverOnlyWhenEveryMemberIsDead) {
    TFieldWorld w;
    FieldScene->CheckGameOver();
    EXPECT_EQ(GameSystem->Scene, scField) << "the hero lives";
    GamePartyInfo->RemoveMember(1);
    FieldScene->CheckGameOver();
    EXPECT_EQ(GameSystem->Scene, scField) << "an empty party is no game over";
    GamePartyInfo->AddMember(1);
    GamePartyInfo->GetMember(0)->HP = 0;
    FieldScene->CheckGameOver();
    EXPECT_EQ(GameSystem->Scene, scGameOver);
}

// The check closes the message window and runs whole field frames until it
// is gone; a check made inside those frames returns at once instead of
// nesting.
TEST(FieldSceneTest, GameOverWaitsForTheWindowAndANestedCheckReturnsAtOnce) {
    TFieldWorld w;
    TSwapWindow swap;
    swap.Window.Setup(0, 160, 320, 80, false);
    GamePartyInfo->GetMember(0)->HP = 0;
    int updates = 0, nested = 0;
    swap.Window.OnUpdate = [&] {
        ++updates;
        const int before = updates;
        ++nested;
        FieldScene->CheckGameOver();
        --nested;
        EXPECT_EQ(updates, before) << "the nested check ran no frame";
        EXPECT_EQ(GameSystem->Scene, scField) << "nor decided anything";
    };
    FieldScene->CheckGameOver();
    EXPECT_FALSE(swap.Window.IsShown());
    EXPECT_EQ(updates, 7) << "a close takes 7 frames";
    EXPECT_EQ(GameSystem->Scene, scGameOver);
}

// The check's frames run the parallel events again, but not the one whose
// command made the check: its interpreter is still inside its pass.
TEST(FieldSceneTest, TheGameOverFramesDoNotReenterTheParallelScriptThatAskedForThem) {
    TFieldWorld w([](TGameFolderWriter& g) {
        g.Db->Switches->GetOrCreateItem(1);
        TQorEventPageItem& page =
            AddEvent(g.Map(1), 1, 1, 1, {Line(10330, {0, 0, 1}), Line(10220, {0, 7, 0, 1, 0, 1})});
        page.Trigger = etParallel;
        page.Condition.Flags = ecSwitchA;
        page.Condition.SwitchA = 1;
    });
    GamePartyInfo->GetMember(0)->HP = 0;
    MessageWindow->Setup(0, 160, 320, 80, false);
    GameSystem->SetSwitch(1, 1);
    GameMap->Events->RefreshPages();
    w.Frame();
    EXPECT_EQ(GameSystem->Scene, scGameOver);
    EXPECT_FALSE(MessageWindow->IsShown());
    EXPECT_EQ(GameSystem->GetVariable(7), 0) << "the script went no further inside the check";
}

// ---- Map changes from inside the frame -------------------------------------------

// A parallel event moves the boat the hero rides to another map: the map is
// loaded in the middle of the characters' updates. The rest of the old list
// is not gone through, the event's script stops, and the frame ends.
TEST(FieldSceneTest, AParallelEventThatMovesTheRiddenVehicleToAnotherMapEndsItsPass) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorEventPageItem& first = AddEvent(
            g.Map(1), 1, 1, 1, {Line(10850, {0, 0, 2, 6, 6}), Line(10220, {0, 5, 0, 0, 0, 1})});
        first.Trigger = etParallel;
        TQorEventPageItem& second = AddEvent(g.Map(1), 2, 2, 1, {Line(10220, {0, 6, 0, 0, 0, 1})});
        second.Trigger = etParallel;
    });
    // The fixture's first frame ran both scripts once, moving the boat alone.
    GameSystem->SetVariable(5, 0);
    GameSystem->SetVariable(6, 0);
    GameBoat->SetPosition(1, 5, 5);
    GameParty->VehicleKind = vkBoat;
    GameParty->Aboard = true;
    w.Frame();
    EXPECT_EQ(GameParty->MapId, 2);
    EXPECT_EQ(GameBoat->MapId, 2);
    EXPECT_EQ(GameSystem->GetVariable(5), 0) << "the moved event's script stopped";
    EXPECT_EQ(GameSystem->GetVariable(6), 0) << "the old map's later events did not run";
    w.Frames(2);
    EXPECT_TRUE(w.H->Messages.empty());
}

// The same during a teleport's refresh of the new map's events: the refresh
// stops with the list it went through, and the hero ends where the event
// sent it.
TEST(FieldSceneTest, AParallelEventOfTheNewMapThatMovesTheRiddenVehicleStopsTheRefresh) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorEventPageItem& first = AddEvent(g.Map(2), 1, 1, 1, {Line(10850, {0, 0, 1, 9, 9})});
        first.Trigger = etParallel;
        TQorEventPageItem& second = AddEvent(g.Map(2), 2, 2, 1, {Line(10220, {0, 6, 0, 0, 0, 1})});
        second.Trigger = etParallel;
    });
    GameBoat->SetPosition(1, 5, 5);
    GameParty->VehicleKind = vkBoat;
    GameParty->Aboard = true;
    FieldScene->RequestTeleport(2, 4, 4);
    FieldScene->ExecuteTeleport();
    EXPECT_EQ(GameParty->MapId, 1);
    EXPECT_EQ(GameParty->X, 9);
    EXPECT_EQ(GameSystem->GetVariable(6), 0) << "map 2's later event was not gone through";
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    w.Frames(2);
    EXPECT_TRUE(w.H->Messages.empty());
}

// ---- A small journey -------------------------------------------------------------

// The hero walks up to an event and talks to it; the event sends it to map
// 2, where a parallel event tints the screen and a step onto a touch event
// sends it back.
TEST(FieldSceneTest, TheHeroWalksTalksTeleportsAndComesBack) {
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorEventPageItem& talker =
            AddEvent(g.Map(1), 1, 5, 8, {Line(10110, {}, "Hello there"), Line(10810, {2, 3, 3})});
        talker.Layer = elSame;
        talker.GraphicName = "People";
        talker.GraphicIndex = 2;
        TQorEventPageItem& tint =
            AddEvent(g.Map(2), 1, 10, 10, {Line(11030, {50, 60, 70, 100, 0, 0})});
        tint.Trigger = etParallel;
        TQorEventPageItem& door = AddEvent(g.Map(2), 2, 3, 5, {Line(10810, {1, 5, 4})});
        door.Trigger = etHeroTouch;
    });
    auto hold = [&](TScanCode key, int frames) {
        w.H->PressKey(key);
        w.Frames(frames);
        w.H->ReleaseKey(key);
        w.Frames(20);
    };
    hold(scDown, 40);
    EXPECT_EQ(GameParty->X, 5);
    EXPECT_EQ(GameParty->Y, 7) << "the event stops the hero";
    EXPECT_EQ(GameParty->Facing, drDown);

    hold(scReturn, 2);
    EXPECT_TRUE(MessageWindow->IsShown()) << "the event talks";
    w.Frames(60);
    EXPECT_EQ(GameParty->MapId, 1) << "no teleport while the message is up";
    hold(scReturn, 2);
    w.Frames(60);
    EXPECT_FALSE(MessageWindow->IsShown());
    EXPECT_EQ(GameParty->MapId, 2);
    EXPECT_EQ(GameParty->X, 3);
    EXPECT_EQ(GameParty->Y, 3);
    EXPECT_EQ(GameScreen->ToneRed, 50) << "the parallel event of map 2 ran";

    w.H->PressKey(scDown);
    for (int i = 0; i < 60 && GameParty->MapId == 2; ++i) w.Frame();
    w.H->ReleaseKey(scDown);
    EXPECT_EQ(GameParty->MapId, 1) << "the touch event sent the hero back";
    EXPECT_EQ(GameParty->X, 5);
    EXPECT_EQ(GameParty->Y, 4);
    EXPECT_TRUE(w.H->Messages.empty());
}

// ---- Determinism ----------------------------------------------------------------

// A scripted walk with a message, a picture, a tint and rain: every frame
// is the same on a second run.
TEST(FieldSceneTest, AScriptedWalkDrawsTheSameFramesOnEveryRun) {
    auto run = [] {
        TFieldWorld w([](TGameFolderWriter& g) {
            TQorEventPageItem& page = AddEvent(g.Map(1), 1, 9, 9);
            page.GraphicName = "People";
            page.GraphicIndex = 2;
            page.MoveType = 1;  // random
        });
        std::vector<uint64_t> hashes;
        w.H->OnPresent = [&](const THeadlessFrame&) { hashes.push_back(w.H->FrameHash()); };
        w.RunOnField({Line(11110, {1, 0, 160, 60, 0, 100, 0, 0, 100, 100, 100, 100, 1, 10}, "Pic"),
                      Line(11030, {120, 80, 80, 100, 10, 0}), Line(11070, {1, 2}),
                      Line(11330, {crHero, 8, 0, 0, 2, 2, 1, 1, 2}), Line(11340),
                      Line(10110, {}, "Hello"), Line(11410, {5})},
                     300);
        w.Frames(30);
        if (const char* dir = std::getenv("TESSARK_SHOT_DIR"))
            SaveFramePng(*w.H, std::string(dir) + "/field-walk.png");
        w.H->OnPresent = nullptr;
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    ASSERT_GT(first.size(), 60u);
    EXPECT_EQ(run(), first);
}

}  // namespace
