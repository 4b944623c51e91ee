/*
 * Runs the title screen and sends the player on to a new game, the load screen or the end of the
 * program. The first Update calls Prepare, which shows any logos due, looks for a save and builds
 * the command window; it blocks until the fades are done. Later updates only serve that window.
 * FirstVisit separates the full opening from a shorter return, and Leave clears Prepared so that
 * coming back runs Prepare again.
 */
#include "scenes/QS_Title.h"

#include <algorithm>

#include "data/DataBaseObj.h"
#include "data/QD_System.h"
#include "data/QD_Vocabulary.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_SaveFile.h"
#include "windows/GameWindows.h"
#include "world/SaveData.h"

TQorTitleScene* TitleScene = nullptr;

namespace {

constexpr const char* kLogoNames[] = {"LOGO1", "LOGO2", "LOGO3"};

}  // namespace

TQorTitleScene::TQorTitleScene() : CommandWindow(std::make_unique<TQorWindow>()) {
    Reset();
}

TQorTitleScene::~TQorTitleScene() = default;

void TQorTitleScene::Reset() {
    TQorScene::Reset();
    Prepared = false;
    FirstVisit = true;
    TitleSheet.FreeImage();
    CommandWindow->Hide();
}

void TQorTitleScene::ShowLogo() {
    FadeIn(10);
    MainDraw->ResetTiming();
    for (int32_t i = 0; i < 20; ++i) DrawAndWait();
    // Runs inside a single Update of the scene, so the input has to be read here by hand for the
    // key to be noticed.
    for (int32_t i = 0; i < 60; ++i) {
        MainInput->Update();
        if (MainInput->IsHeld(ibDecision)) break;
        DrawAndWait();
    }
    // Drops the press that cut this logo short before the next screen looks at the keys.
    FlushInput();
    FadeOut(10);
}

void TQorTitleScene::Prepare() {
    // Set first, since the logos are shown from within this method and Draw paints nothing while
    // it is false.
    Prepared = true;
    TitleSheet.SetSize(kScreenWidth, kScreenHeight);
    if (FirstVisit && ShowLogos) {
        for (int32_t i = 0; i < 10; ++i) DrawAndWait();
        for (const char* name : kLogoNames) {
            TitleSheet.LoadFromXyzResource(name, true);
            ShowLogo();
        }
        ShowLogos = false;
    }

    // One save is enough to allow the continue command, so the search stops at the first slot that
    // has one.
    HasSave = false;
    for (int32_t slot = 1; slot <= TQorSaveFileScene::kSlotCount; ++slot) {
        GameState->LoadSlotHeader(slot);
        if (SaveHeader->SaveTime > 0) {
            HasSave = true;
            break;
        }
    }

    TitleSheet.LoadFromFile(RequireResourceFile(DbSystem->TitleGraphic, "Title", PictureFileExts),
                            true);
    if (ShowTitle) GameSystem->PlayMusic(GameSystem->TitleMusic(), false);

    const AnsiString& newGame = DbVocabulary->TitleNewGame;
    const AnsiString& cont = DbVocabulary->TitleContinue;
    const AnsiString& shutDown = DbVocabulary->TitleShutdown;
    // Texts come from the game: a length beyond any screen must not wrap
    // the width round.
    const int64_t longest =
        static_cast<int64_t>(std::max({newGame.size(), cont.size(), shutDown.size()}));
    // Six pixels a byte plus 16 for the borders: a longest text of 8 bytes gives 64, and x becomes
    // 160 - 32 = 128, which centres the window.
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(6 * longest + 16, 0x7fff));
    const int32_t x = kScreenWidth / 2 - width / 2;

    // Before the window is set up, so that on a first visit the picture appears alone and the
    // window then opens over it.
    if (ShowTitle && FirstVisit) FadeIn(3);
    if (ShowTitle)
        CommandWindow->Setup(x, kWindowY, width, kWindowHeight, FirstVisit);
    else
        CommandWindow->Setup(x, kHiddenTitleWindowY, width, kWindowHeight, false);
    CommandWindow->ItemCount = 3;
    CommandWindow->DrawText(8, 8, newGame, 0, true);
    CommandWindow->DrawText(8, 24, cont, HasSave ? 0 : 3, true);
    CommandWindow->DrawText(8, 40, shutDown, 0, true);
    CommandWindow->SetInputEnabled(true);
    // On a return the cursor starts on continue instead of new game.
    if (!FirstVisit) CommandWindow->SetCursor(1);
    FadeIn(20);
}

void TQorTitleScene::Leave() {
    FadeOut(20);
    ScreenBoard().Clear();
    MainDraw->Present();
    Reset();
    // After Reset, which sets it to true.
    FirstVisit = false;
}

void TQorTitleScene::StartNewGame() {
    LeaveForPlay([this] { Leave(); });
    GameSystem->Scene = scField;
    GameState->NewGame();
    FieldScene->FadeIn(3);
}

void TQorTitleScene::Continue() {
    if (!HasSave) {
        GameSystem->PlaySound(GameSystem->BuzzerSound());
        return;
    }
    GameSystem->PlaySound(GameSystem->DecisionSound());
    Leave();
    GameSystem->Scene = scSaveFile;
    // Must be set before the load screen's first Update, where Prepare reads it to choose the
    // prompt and the starting slot.
    SaveFileScene->SaveMode = false;
}

void TQorTitleScene::ShutDown() {
    GameSystem->PlaySound(GameSystem->DecisionSound());
    GameSystem->FadeOutMusic(400);
    FadeOut(4);
    MainDraw->Close();
}

void TQorTitleScene::Update() {
    if (!Prepared) Prepare();
    CommandWindow->Update();
    // Decisions are ignored until the window has finished opening.
    if (!CommandWindow->IsOpen() || !MainInput->IsPressed(ibDecision)) return;
    switch (CommandWindow->Cursor) {
        case 0:
            StartNewGame();
            break;
        case 1:
            Continue();
            break;
        default:
            ShutDown();
            break;
    }
}

void TQorTitleScene::Draw() {
    if (!Prepared) return;
    TGlimraBoard& screen = ScreenBoard();
    screen.FillRect(TRect{0, 0, kScreenWidth, kScreenHeight},
                    GameSystem->SystemGraphic.BackgroundColor());
    if (ShowLogos || ShowTitle) screen.Draw(0, 0, TitleSheet, TitleSheet.BoundsRect());
    CommandWindow->Draw();
}
