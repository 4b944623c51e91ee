/*
 * Shows the save slots and either writes the running game into the chosen one or replaces the game
 * with it. The first Update after entry calls Prepare, which fills one window per slot from its
 * save header and picks the starting slot; later updates move the selection, run the slide and act
 * on the keys. Draw works out each window's place from TopSlot and ScrollOffset, so scrolling
 * changes just those two numbers. SaveMode and FromMenu must be set before that first Update, as
 * they decide what is shown and which scene follows. Leave clears Prepared, so the next entry
 * reads the headers again.
 */
#include "scenes/QS_SaveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "data/DataBaseObj.h"
#include "data/QD_Vocabulary.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"
#include "main/QGD_System.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/Platform.h"
#include "platform/RunTime.h"
#include "scenes/QS_Field.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/SaveData.h"

TQorSaveFileScene* SaveFileScene = nullptr;

namespace {

// The narrow 3-pixel space of the text drawing.
constexpr char kNarrowSpace = '\x01';

bool SlotInRange(int32_t slot) {
    return slot >= 1 && slot <= TQorSaveFileScene::kSlotCount;
}

}  // namespace

// ---- One slot's window ----------------------------------------------------------

TQorSaveFileWindow::TQorSaveFileWindow() {
    for (TGlimraSheet& face : FaceSheets) {
        face.SetSize(kFaceSize, kFaceSize);
        face.Transparent = true;
    }
}

void TQorSaveFileWindow::Setup(int32_t slot, bool saveMode) {
    Setup(0, 0, TQorScene::kScreenWidth, TQorSaveFileScene::kSlotHeight, false);
    ItemCount = 1;
    // The label comes from the game: no length may wrap the width round.
    ItemWidth = static_cast<int32_t>(
        std::min<int64_t>(6 * static_cast<int64_t>(DbVocabulary->FileLabel.size()) + 15, 0x7fff));
    Slot = slot;

    // SaveHeader is one shared object that is filled again for each slot, so whatever the window
    // needs later is copied or drawn here, before the next slot is read.
    GameState->LoadSlotHeader(slot);
    SaveTime = SaveHeader->SaveTime;
    // Written as a negation so that a time stamp that is not a number counts as empty too.
    const bool empty = !(SaveTime > 0);

    DrawText(8, 8, DbVocabulary->FileLabel + kNarrowSpace + FormatWidth(slot, 2),
             empty && !saveMode ? 3 : 0, true);
    // Cleared before the early return, as a window can be set up more than once: a slot that is
    // now empty must not keep the faces of its former save.
    for (TGlimraSheet& face : FaceSheets) face.Clear();
    if (empty) return;

    DrawText(8, 24, SaveHeader->LeaderName, 0, true);
    DrawText(8, 40, DbVocabulary->LevelLabel, 1, true);
    DrawText(20, 40, FormatWidth(SaveHeader->LeaderLevel, 2), 0, true);
    DrawText(50, 40, DbVocabulary->HPLabel, 1, true);
    DrawText(62, 40, FormatWidth(SaveHeader->LeaderHP, 3), 0, true);

    for (int32_t i = 0; i < 4; ++i) {
        const AnsiString name = SaveHeader->GetFaceName(i);
        const int32_t index = SaveHeader->GetFaceIndex(i);
        // The index comes from the file: one that no face sheet holds
        // leaves the face blank.
        if (name.empty() || index < 0) continue;
        // A face sheet holds four faces a row: index 6 is column 2, row 1, so its corner is (96,
        // 48). The sum is done in 64 bits because a huge index from the file, divided by 4 and
        // multiplied by 48, can exceed 32 bits.
        const int64_t left = int64_t{index % 4} * kFaceSize;
        const int64_t top = int64_t{index / 4} * kFaceSize;
        // Keeps top + kFaceSize, the lower edge of the face, within 32 bits, and makes the
        // narrowing cast below exact.
        if (top > 0x7fffffff - kFaceSize) continue;
        // So does the name: only a face file of the game is opened, never a
        // path the save names elsewhere (which could be a pipe to wait on).
        const std::optional<std::string> file =
            LocateResourceFile(name, "FaceSet", PictureFileExts);
        if (!file) continue;
        FaceSheets[i].LoadFromFileAt(
            *file, TPoint{static_cast<int32_t>(left), static_cast<int32_t>(top)}, false);
        FaceSheets[i].Transparent = true;
    }
}

void TQorSaveFileWindow::Draw() {
    TQorWindow::Draw();
    if (!IsShown()) return;
    // The faces stand 56 pixels apart, 8 more than their width: at 96, 152, 208 and 264 from the
    // window's left edge. The last ends at 312, inside the 320 pixels.
    for (int32_t i = 0; i < 4; ++i)
        ScreenBoard().Draw(X + 96 + 56 * i, Y + 8, FaceSheets[i], FaceSheets[i].BoundsRect());
}

// ---- The scene ----------------------------------------------------------------------

TQorSaveFileScene::TQorSaveFileScene() : HelpWindow(std::make_unique<TQorHelpWindow>()) {
    for (auto& w : SlotWindows) w = std::make_unique<TQorSaveFileWindow>();
    Reset();
}

TQorSaveFileScene::~TQorSaveFileScene() = default;

TQorSaveFileWindow& TQorSaveFileScene::SlotWindow(int32_t slot) {
    return *SlotWindows[SlotInRange(slot) ? slot - 1 : 0];
}

void TQorSaveFileScene::Reset() {
    TQorScene::Reset();
    Prepared = false;
    HelpWindow->Hide();
    SaveMode = false;
    FromMenu = false;
    TopSlot = 1;
    SelectedSlot = 1;
    FrameCounter = 0;
    ScrollOffset = 0;
}

void TQorSaveFileScene::Prepare() {
    ScreenBoard().Clear();
    MainDraw->Present();
    // Set before the fade at the end, since Draw paints nothing while it is false.
    Prepared = true;
    HelpWindow->Setup(0, 0, kScreenWidth, 32, false);
    HelpWindow->SetText(SaveMode ? DbVocabulary->SavePrompt : DbVocabulary->LoadPrompt);
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) SlotWindow(slot).Setup(slot, SaveMode);

    if (SaveMode) {
        // The saved number may be anything; the stored value is left alone.
        SelectedSlot = SlotInRange(GameSystem->LastSaveSlot) ? GameSystem->LastSaveSlot : 1;
    } else {
        // The newest save is selected. The comparison is strict, so of equal times the lowest slot
        // wins: times 0, 5, 5 select slot 2. With no time above 0 the choice stays at slot 1.
        double best = -1;
        SelectedSlot = 1;
        for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
            if (SlotWindow(slot).SaveTime > best) {
                best = SlotWindow(slot).SaveTime;
                SelectedSlot = slot;
            }
        }
    }
    // Puts the selected slot in the bottom row where it can: slot 7 gives top 5 and rows 5 to 7,
    // while slots 1 to 3 give top 1. Slot 15 gives 13, the last top that still fills three rows.
    TopSlot = std::max(1, SelectedSlot - 2);
    SlotWindow(SelectedSlot).SetInputEnabled(true);
    FrameCounter = 0;
    FadeIn(20);
}

// Unlike Reset, this keeps SaveMode, FromMenu and SelectedSlot: SaveSelected and Cancel still read
// the first two after calling it to choose the next scene.
void TQorSaveFileScene::Leave() {
    FadeOut(20);
    ScreenBoard().Clear();
    MainDraw->Present();
    Prepared = false;
    HelpWindow->Hide();
    FrameCounter = 0;
    ScrollOffset = 0;
}

// The caller must have checked that the new slot exists, and delta must be 1 or -1, because
// TopSlot follows by a single row. With top 1 and slot 3 selected, moving down selects slot 4,
// makes the top 2 and starts the offset at -64. Slot 1 is then still drawn at Y = -64 + 40 + 64 =
// 40, its old place, and the rows glide up from there as the offset returns to 0.
void TQorSaveFileScene::MoveSelection(int32_t delta) {
    GameSystem->PlaySound(GameSystem->CursorSound());
    SlotWindow(SelectedSlot).SetActive(false);
    SelectedSlot += delta;
    SlotWindow(SelectedSlot).SetInputEnabled(true);
    if (delta > 0 && SelectedSlot - kVisibleSlots >= TopSlot) {
        ++TopSlot;
        ScrollOffset = -kSlotHeight;
    } else if (delta < 0 && SelectedSlot < TopSlot) {
        --TopSlot;
        ScrollOffset = kSlotHeight;
    }
}

void TQorSaveFileScene::ShowFailure(const std::string& what, const std::string& reason) {
    if (MainDraw->ScreenMode() == smFullScreen) {
        try {
            MainDraw->SetScreenMode(smWindow);
        } catch (const std::exception&) {
            // the message matters more than the window
        }
    }
    // The reason and the application title are held in code page 949 and are converted; the fixed
    // text in front is plain ASCII and needs no conversion.
    const std::string text = what + "\n" + Cp949ToUtf8(reason);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    Platform().ShowErrorBox(Cp949ToUtf8(MainDraw->ApplicationTitle), text);
    // The box may have stood for a long time: no frames to catch up on.
    MainDraw->ResetTiming();
}

void TQorSaveFileScene::SaveSelected() {
    GameSystem->PlaySound(GameSystem->DecisionSound());
    const int32_t oldSlot = GameSystem->LastSaveSlot;
    const int32_t oldCount = GameSystem->SaveCount;
    // Both before writing, so that the save holds them.
    GameSystem->LastSaveSlot = SelectedSlot;
    GameSystem->SaveCount = WrapAdd(GameSystem->SaveCount, 1);
    try {
        GameState->SaveSlot(SelectedSlot);
    } catch (const EGlimraDrawReset&) {
        // A reset or an abort has to pass on unchanged: caught by the general handler below, it
        // would be shown to the player as a failed save.
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The game in progress goes on; the old slot is still there.
        GameSystem->LastSaveSlot = oldSlot;
        // Both numbers go back to what they were, as no save was made that holds them. The scene
        // is not left, so the player can try again or choose another slot.
        GameSystem->SaveCount = oldCount;
        GameSystem->PlaySound(GameSystem->BuzzerSound());
        ShowFailure("The game could not be saved.", e.what());
        return;
    }
    Leave();
    GameSystem->Scene = FromMenu ? scMenu : scField;
}

// Works in two stages. Until LeaveForPlay, a refusal simply returns and the screen stays as it
// was; after it the screen is gone and the game's state may be partly overwritten, so a failure
// has to reset the game and open the scene anew.
void TQorSaveFileScene::LoadSelected() {
    TQorSaveFileWindow& window = SlotWindow(SelectedSlot);
    if (!(window.SaveTime > 0)) {
        GameSystem->PlaySound(GameSystem->BuzzerSound());
        return;
    }
    // A slot that went bad since the screen was set up is refused before
    // the music and the picture go.
    if (!GameState->LoadSlotHeader(SelectedSlot)) {
        GameSystem->PlaySound(GameSystem->BuzzerSound());
        ShowFailure("The saved game could not be loaded.",
                    GameState->GetSlotFileName(SelectedSlot));
        // Setup reads the slot again, so the window and its SaveTime match what the file holds
        // now. The slot is still the selected one, hence its input is turned on again.
        window.Setup(SelectedSlot, SaveMode);
        window.SetInputEnabled(true);
        return;
    }
    LeaveForPlay([this] { Leave(); });

    std::string failure;
    try {
        if (!GameState->LoadSlot(SelectedSlot))
            failure = "Cannot open file " + GameState->GetSlotFileName(SelectedSlot);
    } catch (const EGlimraDrawReset&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty string means success further down, so an exception without a text must still
        // leave one.
        if (failure.empty()) failure = "Stream read error";
    }
    if (!failure.empty()) {
        // No half-read game runs: a fresh one, and the load screen again.
        GameState->ResetAll();
        // Leave has cleared Prepared, so the next Update runs Prepare again: all the headers are
        // read afresh and the newest save is selected.
        GameSystem->Scene = scSaveFile;
        ShowFailure("The saved game could not be loaded.", failure);
        return;
    }
    GameSystem->Scene = scField;
    // Cleared before PlayMusic, so that the music restored by the load starts without a fade.
    GameSystem->CurrentMusic.FadeIn = 0;
    GameSystem->PlayMusic(GameSystem->CurrentMusic, true);
    GameMap->Events->RefreshPages();
    FieldScene->FadeIn(3);
}

void TQorSaveFileScene::Cancel() {
    GameSystem->PlaySound(GameSystem->CancelSound());
    Leave();
    if (SaveMode)
        GameSystem->Scene = FromMenu ? scMenu : scField;
    else
        GameSystem->Scene = scTitle;
}

void TQorSaveFileScene::Update() {
    if (!Prepared) Prepare();
    HelpWindow->Update();
    for (auto& w : SlotWindows) w->Update();
    FrameCounter = WrapAdd(FrameCounter, 1);
    // The offset moves towards 0 by 8 a frame. A slide starts at 64 or -64 and so lands exactly on
    // 0 after 8 frames; a row height that is no multiple of kSlideStep would make it swing around
    // 0, and the selection could never move again.
    if (ScrollOffset > 0)
        ScrollOffset -= kSlideStep;
    else if (ScrollOffset < 0)
        ScrollOffset += kSlideStep;

    // Moving waits for the slide to end, because MoveSelection overwrites ScrollOffset and the
    // rows would jump. The decision and cancel keys work during the slide as well.
    if (ScrollOffset == 0) {
        if (MainInput->IsRepeated(ibDown) && SelectedSlot < kSlotCount) MoveSelection(1);
        if (MainInput->IsRepeated(ibUp) && SelectedSlot > 1) MoveSelection(-1);
    }
    if (MainInput->IsPressed(ibDecision)) {
        if (SaveMode)
            SaveSelected();
        else
            LoadSelected();
    }
    if (MainInput->IsPressed(ibCancel)) Cancel();
}

void TQorSaveFileScene::Draw() {
    if (!Prepared) return;
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
        TQorSaveFileWindow& w = SlotWindow(slot);
        // At rest the three visible rows stand at Y 40, 104 and 168 and end at 232. With top 5,
        // slot 6 is at 1 * 64 + 40 = 104.
        w.Y = (slot - TopSlot) * kSlotHeight + 40 - ScrollOffset;
        w.Draw();
    }
    // The help line and the two bands come after the slots, so that they cover the parts of a
    // sliding window that reach beyond 40 to 232.
    HelpWindow->Draw();
    TGlimraBoard& screen = ScreenBoard();
    TQorSystemGraphic& skin = GameSystem->SystemGraphic;
    const uint32_t back = skin.BackgroundColor();
    screen.FillRect(TRect{0, 32, kScreenWidth, 40}, back);
    screen.FillRect(TRect{0, 232, kScreenWidth, 240}, back);
    // The arrows show for 20 frames and are hidden for the next 20. Prepare sets the counter to 0,
    // so they are visible when the screen opens.
    if ((FrameCounter / 20) % 2 == 0) {
        if (TopSlot > 1) skin.DrawUpArrow(screen, 152, 32);
        // The last possible top slot is 15 - 3 + 1 = 13; from there nothing lies below.
        if (TopSlot < kSlotCount - kVisibleSlots + 1) skin.DrawDownArrow(screen, 152, 232);
    }
}
