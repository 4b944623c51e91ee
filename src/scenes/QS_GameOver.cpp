/*
 * Runs the game-over screen through the Prepared flag: the first Update loads the picture and
 * fades it in, later ones only poll the two keys, and a press fades out, frees the picture and
 * requests the reset.
 */
#include "scenes/QS_GameOver.h"

#include "data/DataBaseObj.h"
#include "data/QD_System.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"

TQorGameOverScene* GameOverScene = nullptr;

void TQorGameOverScene::Reset() {
    TQorScene::Reset();
    Prepared = false;
    PictureSheet.FreeImage();
}

void TQorGameOverScene::Prepare() {
    PictureSheet.SetSize(kScreenWidth, kScreenHeight);
    PictureSheet.LoadFromFile(
        RequireResourceFile(DbSystem->GameOverGraphic, "GameOver", PictureFileExts), true);
    Prepared = true;
    FadeIn(1);
}

void TQorGameOverScene::Leave() {
    FadeOut(1);
    // Before the request, which leaves by an exception: nothing placed after it would run.
    Reset();
    MainDraw->RequestReset();
}

void TQorGameOverScene::Update() {
    if (!Prepared) Prepare();
    if (MainInput->IsPressed(ibDecision) || MainInput->IsPressed(ibCancel)) Leave();
}

void TQorGameOverScene::Draw() {
    if (!Prepared) return;
    ScreenBoard().FillRect(TRect{0, 0, kScreenWidth, kScreenHeight}, 0);
    ScreenBoard().Draw(0, 0, PictureSheet, PictureSheet.BoundsRect());
}
