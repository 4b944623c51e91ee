/*
 * Advances the map world by one frame, composes its picture, and carries out services such as
 * teleports, battle starts and inn stays. Update lets the world's parts run and looks at the scene
 * number last, so a scene change made by one of them fades the map out at the end of that same
 * frame. Teleports travel through the pending fields, which RequestTeleport fills and
 * ExecuteTeleport empties. Loops over characters compare LoadGeneration, because an update may
 * load another map and replace the list under them. CheckGameOver runs Update from within, so
 * FCheckingGameOver guards against nesting.
 */
#include "scenes/QS_Field.h"

#include <array>
#include <vector>

#include "engine/Cantiva.h"
#include "engine/GR_ChipSet.h"
#include "engine/GlimraDraw.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/Platform.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "script/QGD_Scripter.h"
#include "windows/GameMessage.h"
#include "world/QGD_Character.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

TQorFieldScene* FieldScene = nullptr;

namespace {

constexpr double kSceneFadeStep = 10;
constexpr double kRestFadeStep = 3;
constexpr int32_t kInnFrames = 600;
constexpr int32_t kInnMusicFadeMs = 800;

// The view's cell grid of one draw: the tiles of the 22 x 17 cells and
// their star flags, computed once and used by both tile passes.
struct TViewCell {
    // A negative number means no tile: without a lower tile the whole cell is skipped, without an
    // upper one just that chip.
    int32_t Lower = -1;
    int32_t Upper = -1;
    bool LowerStar = false;
    bool UpperStar = false;
};

int32_t Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

void TQorFieldScene::Reset() {
    TQorScene::Reset();
    Shown = false;
    TeleportPending = false;
    TeleportMapId = TeleportX = TeleportY = 0;
}

// ---- Update ---------------------------------------------------------------------------

void TQorFieldScene::Update() {
    // Events a map load detached may still be on the stack of the frame
    // that CheckGameOver runs inside; they go only between whole frames.
    if (!FCheckingGameOver) GameMap->FreeDetachedEvents();
    // The battle's way back sets Shown itself after its own transition, so this fade does not
    // follow it.
    if (!Shown) {
        FadeIn(kSceneFadeStep);
        Shown = true;
    }
    if (MessageWindow->ClosingStep > 0) MessageWindow->WasShown = false;
    // The flags are cleared in a pass of their own, before the parallel events and updates, so
    // that none set during this frame is wiped.
    for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
        GameMap->GetCharacter(i)->UpdatedThisFrame = false;
    for (int i = 0; i < GameCommonEvents->Count(); ++i)
        GameCommonEvents->Items(i)->UpdateParallel();
    UpdateCharacters();
    MessageWindow->Update();
    GamePartyInfo->UpdateTimer();
    GameScreen->Update();
    GamePictures->UpdateAll();
    FieldScripter->Update();
    GamePanorama->Update();
    // Comes after the events and the interpreter, so a teleport they request is made in the same
    // frame unless the hero is alighting.
    FieldScene->ExecuteTeleport();
    if (MessageWindow->ClosingStep == 7) ForceDraw = true;
    if (GameSystem->Scene != scField) {
        FadeOut(kSceneFadeStep);
        Shown = false;
    } else if (TestPlayMode && Platform().IsKeyDown(scF9)) {
        // Set after the scene test above, so the map does not fade out here and Shown stays true;
        // coming back from the debug scene needs no fade in.
        GameSystem->Scene = scDebug;
    }
}

void TQorFieldScene::UpdateCharacters() {
    const uint32_t generation = GameMap->LoadGeneration;
    for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i) {
        GameMap->GetCharacter(i)->Update();
        if (GameMap->LoadGeneration != generation) {
            // An event moved the hero to another map: the events after it
            // belong to the old map and are gone; the hero and the vehicles
            // of the new list still get their frame.
            const int32_t events = GameMap->Events ? GameMap->Events->Count() : 0;
            // Map events fill the front of the character list, so their count is the index of the
            // first other character: with 12 events the loop starts at 12.
            for (int32_t j = events; j < GameMap->GetCharacterCount(); ++j)
                GameMap->GetCharacter(j)->Update();
            return;
        }
    }
}

void TQorFieldScene::RefreshMapCharacters() {
    TQorgEvent* events = GameMap->Events.get();
    if (events != nullptr) {
        for (int i = 0; i < events->Count(); ++i) events->Items(i)->UpdatedThisFrame = false;
    }
    for (int i = 0; i < GameCommonEvents->Count(); ++i)
        GameCommonEvents->Items(i)->UpdateParallel();
    // Generation and list are both read after the common events' pass, since that pass may load
    // another map. The pointer fetched above could then be stale, and an older generation would
    // stop the loop after the first event.
    const uint32_t generation = GameMap->LoadGeneration;
    events = GameMap->Events.get();
    if (events == nullptr) return;
    for (int i = 0; i < events->Count(); ++i) {
        events->Items(i)->Update();
        // The event moved the hero to yet another map: the rest of this
        // list is the old map's.
        if (GameMap->LoadGeneration != generation) return;
    }
}

// ---- Services ----------------------------------------------------------------------------

void TQorFieldScene::RequestTeleport(int32_t mapId, int32_t x, int32_t y) {
    // There is one slot: a second request before the teleport is made replaces the first.
    TeleportPending = true;
    TeleportMapId = mapId;
    TeleportX = x;
    TeleportY = y;
}

void TQorFieldScene::ExecuteTeleport() {
    // While the hero alights the request stays pending, and the next frame tries again.
    if (!TeleportPending || GameParty->Alighting) return;
    MessageWindow->Close();
    // Read before the erase, which darkens the screen. A teleport begun on a dark screen runs
    // neither transition and stays dark until something else shows the map.
    const bool lit = ScreenBoard().Brightness > 0;
    if (lit && GameSystem->TeleportEraseTransition() != trNone) {
        GameParty->ResetStepAnimation();
        EraseScreen(GameSystem->TeleportEraseTransition());
    }
    // A parallel event of the new map may ask for the next teleport while
    // the map's characters are refreshed; that one is made at once.
    while (TeleportPending) {
        // Cleared before the move, so that a request made during the refresh sets it again and the
        // loop goes round; clearing it afterwards would lose that request.
        TeleportPending = false;
        // Must be compared before SetPosition changes the hero's map. A teleport within the same
        // map keeps the pictures, the flash and the running animation.
        const bool changed = GameParty->MapId != TeleportMapId;
        GameParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
        if (changed) {
            GameScreen->SetFlash(0, 0, 0, 0, 0);
            GamePictures->EraseAll();
            GameScreen->AnimationPlaying = false;
            GameScreen->AnimationCharacter = nullptr;
        }
        if (ScreenBoard().Brightness == 0) GameParty->ResetStepAnimation();
        RefreshMapCharacters();
        MainDraw->ProcessMessages();
    }
    if (lit) ShowScreen(GameSystem->TeleportShowTransition());
}

void TQorFieldScene::StartBattle() {
    MessageWindow->Close();
    if (GameSystem->TeleportEraseTransition() != trNone) GameParty->ResetStepAnimation();
    DrawAndWait();
    // Copied before the battle music starts and replaces the current music; the battle scene plays
    // this copy when it returns to the map.
    GameSystem->PreBattleMusic.Assign(GameSystem->CurrentMusic);
    CantivaStopSound();
    GameSystem->PlaySound(GameSystem->BattleStartSound());
    GameSystem->PlayMusic(GameSystem->BattleMusic(), false);
    GameSystem->FaceName.clear();
    GameSystem->RefreshFace();
    // Must be read before EraseScreen, after which a lit map could no longer be told from a dark
    // one.
    BattleScene->FieldWasDark = ScreenBoard().Brightness == 0;
    if (!BattleScene->FieldWasDark) FlashScreen();
    EraseScreen(GameSystem->BattleStartEraseTransition());
    GameSystem->Scene = scBattle;
}

void TQorFieldScene::InnRest() {
    // A copy is needed, because the inn music takes the place of the current music before the old
    // one is resumed.
    TQorMusic kept;
    kept.Assign(GameSystem->CurrentMusic);
    GameSystem->FadeOutMusic(kInnMusicFadeMs);
    MessageWindow->Close();
    GameParty->ResetStepAnimation();
    FadeOut(kRestFadeStep);
    GameSystem->PlayMusic(GameSystem->InnMusic(), false);
    for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i) {
        if (TQorgPlayerItem* member = GamePartyInfo->GetMember(i)) member->FullRecover();
    }
    for (int32_t frame = 0; frame < kInnFrames; ++frame) {
        MainDraw->Present();
        MainDraw->WaitFrame();
        // Looping music would not end by itself, so it stops the wait too. The test follows the
        // wait, so at least one frame passes.
        if (CantivaGetMusicPlaying() == 0 || CantivaGetMusicLooping() != 0) break;
    }
    GameSystem->PlayMusic(kept, false);
    FadeIn(kRestFadeStep);
}

void TQorFieldScene::CheckGameOver() {
    // A check reached from inside another one's frames leaves the decision
    // to that one, which is still running: nesting them would recurse
    // without bound while a parallel event keeps a message up.
    if (FCheckingGameOver) return;
    // An empty party is not a defeated one, though the loop below would find nobody alive in it.
    if (GamePartyInfo->MemberCount <= 0) return;
    for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i) {
        const TQorgPlayerItem* member = GamePartyInfo->GetMember(i);
        if (member != nullptr && member->IsAlive()) return;
    }
    FCheckingGameOver = true;
    try {
        // Field frames are run just when the map is the current scene; from another scene they
        // would move the world behind it.
        if (GameSystem->Scene == scField) {
            MessageWindow->Close();
            while (MessageWindow->IsShown()) {
                Update();
                DrawAndWait();
            }
        }
    } catch (...) {
        // Left set, the flag would make later checks return at once and keep Update from freeing
        // detached events.
        FCheckingGameOver = false;
        throw;
    }
    FCheckingGameOver = false;
    GameSystem->PlayMusic(GameSystem->GameOverMusic(), false);
    GameSystem->Scene = scGameOver;
    FadeOut(kRestFadeStep);
}

// ---- Draw --------------------------------------------------------------------------------

int32_t TQorFieldScene::CompareDrawOrder(TQorgCharacter* a, TQorgCharacter* b) {
    if (a->Layer != b->Layer) return a->Layer < b->Layer ? -1 : 1;
    // Widened to 64 bits before subtracting, so that coordinates far apart cannot overflow and
    // turn the order round.
    const int64_t dy = int64_t{a->GetScreenY()} - b->GetScreenY();
    if (dy != 0) return Sign(dy);
    const int32_t heroA = a == GameParty ? 1 : 0;
    const int32_t heroB = b == GameParty ? 1 : 0;
    if (heroA != heroB) return heroA - heroB;
    return Sign(int64_t{a->GetScreenX()} - b->GetScreenX());
}

void TQorFieldScene::Draw() {
    ForceDraw = false;
    TGlimraBoard& board = ScreenBoard();

    // The characters by layer; each list in draw order.
    for (auto& list : FLayers) list.clear();
    if (TQorgEvent* events = GameMap->Events.get()) {
        for (int i = 0; i < events->Count(); ++i) {
            TQorgEventItem* e = events->Items(i);
            // Layer is the index into the three lists, so an event with a higher one is left out.
            if (e->Layer <= 2 && e->IsOnScreen()) FLayers[e->Layer].push_back(e);
        }
    }
    FLayers[1].push_back(GameParty);
    if (GameBoat->IsOnScreen()) FLayers[1].push_back(GameBoat);
    if (GameShip->IsOnScreen()) FLayers[1].push_back(GameShip);
    const bool airshipOnScreen = GameAirship->IsOnScreen();
    // A flying airship stays out of the lists and is drawn after layer 2, above the other
    // characters.
    if (airshipOnScreen && !GameAirship->Flying) FLayers[1].push_back(GameAirship);
    for (auto& list : FLayers) QuickSort(list, &TQorFieldScene::CompareDrawOrder);

    board.Clear();

    // The view's origin in 1/16 pixel, the screen's shake taken off.
    const int64_t ox = int64_t{GameMap->ScrollX} - int64_t{GameScreen->ShakeX} * 16;
    const int64_t oy = int64_t{GameMap->ScrollY} - int64_t{GameScreen->ShakeY} * 16;
    // A tile is 256 units wide, 16 pixels of 16 units. With an origin of 1000, tx is 3 and px is
    // 14, so column j = 1 shows map column 3 at x = -14. A shake can make the origin negative, and
    // division rounds towards zero: -64 gives tx 0 and px -4, so map column 0 starts at x = 4 and
    // the extra column j = 0 fills the gap from x = -12.
    const int64_t tx = ox / 256;
    const int64_t ty = oy / 256;
    const auto px = static_cast<int32_t>((ox / 16) % 16);
    const auto py = static_cast<int32_t>((oy / 16) % 16);

    std::array<TViewCell, kViewColumns * kViewRows> cells{};
    for (int32_t i = 0; i < kViewRows; ++i) {
        for (int32_t j = 0; j < kViewColumns; ++j) {
            TViewCell& cell = cells[static_cast<size_t>(i * kViewColumns + j)];
            const auto mx = static_cast<int32_t>(tx + j - 1);
            const auto my = static_cast<int32_t>(ty + i - 1);
            cell.Lower = GameMap->GetLowerTile(mx, my);
            if (cell.Lower < 0) continue;
            // A star tile is left out of the ground pass and drawn after the hero's level, so it
            // covers those characters.
            cell.LowerStar = (GameMap->LowerFlagsOfTile(cell.Lower) & 0x10) != 0;
            cell.Upper = GameMap->GetUpperTile(mx, my);
            if (cell.Upper >= 0)
                cell.UpperStar = (GameMap->UpperFlagsOfTile(cell.Upper) & 0x10) != 0;
        }
    }

    TQorChipSetGraphic* chips = GameMap->GetChipSetGraphic();
    // Tone and flash go onto the source sheets before any tile is drawn from them, so the tile
    // passes need no colour work of their own.
    if (chips != nullptr) GameScreen->ApplyToneAndFlash(chips->Sheet);
    GameScreen->ApplyToneAndFlash(GamePanorama->Sheet);
    const bool tiles = chips != nullptr && chips->ChipSet != nullptr;
    const int32_t frame = GameSystem->FrameCount;

    // Ground: the rows under an open, opaque message window are covered.
    const bool covered = MessageWindow->IsOpenAndOpaque();
    const int32_t position = MessageWindow->Position;
    for (int32_t i = 0; i < kViewRows && tiles; ++i) {
        const int32_t y = 16 * (i - 1) - py;
        // A row is skipped when it lies wholly inside the window's 80-pixel band; one that sticks
        // out is still drawn. In the middle position with py = 0, rows i = 6 to 10 (y = 80 to 144)
        // are left out; with py = 6 the row at y = 74 is drawn.
        if (covered && ((position == 0 && y <= 64) || (position == 1 && y >= 80 && y <= 144) ||
                        (position == 2 && y >= 160)))
            continue;
        for (int32_t j = 0; j < kViewColumns; ++j) {
            const TViewCell& cell = cells[static_cast<size_t>(i * kViewColumns + j)];
            if (cell.Lower < 0) continue;
            const int32_t x = 16 * (j - 1) - px;
            // The panorama must go down before the chips, which would otherwise be painted over.
            if (!chips->IsLowerChipSolid(cell.Lower))
                GamePanorama->DrawTile(board, x, y, GameScreen->ShakeX, GameScreen->ShakeY);
            if (!cell.LowerStar) chips->DrawChip(board, x, y, 16, cell.Lower, frame);
            if (cell.Upper >= 0 && !cell.UpperStar)
                chips->DrawChip(board, x, y, 16, cell.Upper, frame);
        }
    }

    for (TQorgCharacter* c : FLayers[0]) c->Draw(board);
    // The hero's level, band by band, so that a character walking into a
    // row is drawn over the row above it.
    for (int32_t b = -1; b <= 16; ++b) {
        const int64_t top = int64_t{16} * b - py;
        for (TQorgCharacter* c : FLayers[1]) {
            const int32_t sy = c->GetScreenY();
            if (top < sy && sy <= top + 16) c->Draw(board);
        }
    }
    for (int32_t i = 0; i < kViewRows && tiles; ++i) {
        const int32_t y = 16 * (i - 1) - py;
        for (int32_t j = 0; j < kViewColumns; ++j) {
            const TViewCell& cell = cells[static_cast<size_t>(i * kViewColumns + j)];
            if (cell.Lower < 0) continue;
            const int32_t x = 16 * (j - 1) - px;
            if (cell.LowerStar) chips->DrawChip(board, x, y, 16, cell.Lower, frame);
            if (cell.Upper >= 0 && cell.UpperStar)
                chips->DrawChip(board, x, y, 16, cell.Upper, frame);
        }
    }
    for (TQorgCharacter* c : FLayers[2]) c->Draw(board);
    if (airshipOnScreen && GameAirship->Flying) GameAirship->Draw(board);

    GameScreen->DrawWeather(board);
    GameScreen->DrawAnimation(board);
    GamePictures->DrawAll(board);
    MessageWindow->Draw();
    if (GamePartyInfo->TimerVisible) {
        // With the message window at the top, the timer moves down to y = 220 so that the two do
        // not overlap.
        GameSystem->SystemGraphic.DrawTimer(board, 4, MessageWindow->Position == 0 ? 220 : 4,
                                            GamePartyInfo->TimerFrames);
    }
}

void LeaveForPlay(const std::function<void()>& leave) {
    GameSystem->PlaySound(GameSystem->DecisionSound());
    GameSystem->FadeOutMusic(800);
    leave();
    // At 60 frames a second, 48 frames last 800 ms, the length of the fade; stopping the music
    // sooner would cut it off.
    for (int32_t i = 0; i < 48; ++i) MainDraw->WaitFrame();
    GameSystem->StopMusic();
    for (int32_t i = 0; i < 16; ++i) MainDraw->WaitFrame();
}
