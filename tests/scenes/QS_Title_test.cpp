/*
 * Checks the title screen from its first appearance to each way of leaving it: the window and its
 * opening, the logos, music, continuing, a new game and shutting down. Steps are registered with
 * When and Later, most often waiting for TitleReady, and Run then plays them with the title shown
 * or hidden according to its arguments. Many expectations stand inside the steps, and a flag
 * checked after Run proves that those steps were reached.
 */
#include "scenes/QS_Title.h"

#include <gtest/gtest.h>

#include "engine/GlimraDraw.h"
#include "main/QS_Base.h"
#include "scenes/PictureLookupCases.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/SceneRun.h"
#include "support/HangGuard.h"
#include "windows/GameWindows.h"
#include "world/QGD_Party.h"
#include "world/SaveData.h"

namespace {

using scenerun::SceneRunTest;

class TitleSceneTest : public SceneRunTest {
  protected:
    // The title takes keys in a settled state only when nothing is still moving, so this waits for
    // the end of the window's opening as well as for full brightness. It can hold again later in
    // the same run, after a reset or a return from another screen.
    bool TitleReady() const {
        return GameSystem->Scene == scTitle && TitleScene->Prepared &&
               TitleScene->CommandWindow->IsOpen() && ScreenBoard().Brightness == 100;
    }
};

TEST_F(TitleSceneTest, HiddenTitleShowsTheBackgroundAndAPlainWindowSizedByTheTexts) {
    WriteGame();
    bool checked = false;
    When([&] { return TitleReady(); },
         [&] {
             // The longest text decides the width: 10 bytes of 6 pixels plus 8 pixels on both
             // sides give 76. Centred on a screen 320 wide, the window starts at (320 - 76) / 2 =
             // 122.
             const TQorWindow& w = *TitleScene->CommandWindow;
             // Texts of 8, 10 and 6 bytes.
             EXPECT_EQ(w.Width, 76);
             EXPECT_EQ(w.X, 122);
             EXPECT_EQ(w.Y, 88);
             EXPECT_EQ(w.OpeningStep, TQorWindow::kOpenStep) << "no opening animation";
             EXPECT_EQ(w.Cursor, 0);
             // No picture: above the window the screen is the skin's
             // background colour.
             TitleScene->Draw();
             // The colour is drawn onto a board of one pixel, so the expected value goes through
             // the same conversion to screen pixels as the real background.
             TGlimraBoard back;
             back.SetSize(1, 1);
             back.FillRect(TRect{0, 0, 1, 1}, GameSystem->SystemGraphic.BackgroundColor());
             EXPECT_EQ(ScreenBoard().ScanLine(10)[10], back.ScanLine(0)[0]);
             EXPECT_EQ(ScreenBoard().ScanLine(200)[300], back.ScanLine(0)[0]);
             checked = true;
             FH->RequestClose();
         });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(Played("PlayMusic")) << FRecorder->Joined();
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
}

TEST_F(TitleSceneTest, ShownTitleOpensItsWindowLowerDownWithTheMusic) {
    WriteGame();
    int32_t firstStep = -1;
    bool checked = false;
    // This second, independent wait fires as soon as the window is shown, while it is still
    // opening. TitleReady holds only once it is open, which would be too late to see a step
    // between 1 and kOpenStep.
    When([&] { return TitleScene->CommandWindow->IsShown(); },
         [&] { firstStep = TitleScene->CommandWindow->OpeningStep; });
    When([&] { return TitleReady(); },
         [&] {
             EXPECT_EQ(TitleScene->CommandWindow->Y, 148);
             TitleScene->Draw();
             // The title picture's index at column 10 is 13.
             TGlimraSheet& sheet = TitleScene->TitleSheet;
             EXPECT_EQ(ScreenBoard().ScanLine(10)[10], sheet.DisplayPalette[13]);
             checked = true;
             FH->RequestClose();
         });
    EXPECT_EQ(Run({"TestPlay", "ShowTitle", "Window"}), 0);
    EXPECT_TRUE(checked);
    EXPECT_GE(firstStep, 1);
    EXPECT_LT(firstStep, TQorWindow::kOpenStep) << "the first visit opens the window";
    EXPECT_TRUE(Played("/Music/Opening.mid)")) << FRecorder->Joined();
}

TEST_F(TitleSceneTest, WithoutASaveContinueIsGreyAndRefusedWithTheBuzzer) {
    WriteGame();
    bool checked = false;
    When([&] { return TitleReady(); },
         [&] {
             EXPECT_FALSE(TitleScene->HasSave);
             // The continue line is what colour 3 draws, new game colour 0.
             const TQorWindow& shown = *TitleScene->CommandWindow;
             // The continue line is drawn again in a window of the same place and size and
             // compared pixel by pixel over its 60 by 16 pixels. Colour 0 has to differ, which
             // shows that the comparison can tell the two apart.
             for (const int32_t colour : {0, 3}) {
                 TQorWindow w;
                 w.Setup(shown.X, shown.Y, shown.Width, shown.Height, false);
                 w.DrawText(8, 24, DbVocabulary->TitleContinue, colour, true);
                 bool equal = true;
                 for (int32_t y = 24; y < 40; ++y)
                     for (int32_t x = 8; x < 68; ++x)
                         equal =
                             equal && w.Contents.ScanLine(y)[x] == shown.Contents.ScanLine(y)[x];
                 EXPECT_EQ(equal, colour == 3) << "colour " << colour;
             }
             Tap(scDown);
             Later(4, [&] {
                 FRecorder->Clear();
                 Tap(scReturn);
             });
             // Both waits count from the same moment, so this runs 8 frames after Return is
             // tapped. The recorder was emptied just before that tap, which leaves out the sound
             // of the cursor's move.
             Later(12, [&] {
                 EXPECT_EQ(TitleScene->CommandWindow->Cursor, 1);
                 EXPECT_EQ(GameSystem->Scene, scTitle);
                 EXPECT_TRUE(Played("Buzzer")) << FRecorder->Joined();
                 EXPECT_FALSE(Played("Decide")) << FRecorder->Joined();
                 checked = true;
                 FH->RequestClose();
             });
         });
    EXPECT_EQ(Run({"TestPlay", "ShowTitle", "Window"}), 0);
    EXPECT_TRUE(checked);
}

TEST_F(TitleSceneTest, CancellingTheLoadScreenComesBackQuietlyOnContinue) {
    WriteGame();
    bool checked = false;
    int64_t backAt = -1;
    When([&] { return TitleReady(); },
         [&] {
             // A save, then the screen again so that continue is offered.
             FixLocalClock(LocalDays(2026, 3, 1, 10, 0, 0, 0));
             GameState->SaveSlot(2);
             // The title looked for saves when it was prepared, before this one existed. The reset
             // makes it prepare again, and HasSave then turns true.
             TitleScene->Reset();
             When(
                 [&] { return TitleReady(); },
                 [&] {
                     EXPECT_TRUE(TitleScene->HasSave);
                     Tap(scDown);
                     Later(4, [&] { Tap(scReturn); });
                     When(
                         [&] { return GameSystem->Scene == scSaveFile && SaveFileScene->Prepared; },
                         [&] {
                             EXPECT_FALSE(SaveFileScene->SaveMode);
                             EXPECT_EQ(SaveFileScene->SelectedSlot, 2);
                             Later(25, [&] { Tap(scEscape); });
                             When([&] { return GameSystem->Scene == scTitle; },
                                  [&] {
                                      // The time is taken when the scene changes, after the load
                                      // screen's fade-out, so the limit of 6 frames covers the 5
                                      // of the fade-in and one to spare.
                                      backAt = FH->Now;
                                      When([&] { return TitleReady(); },
                                           [&] {
                                               const TQorWindow& w = *TitleScene->CommandWindow;
                                               EXPECT_EQ(w.Cursor, 1);
                                               EXPECT_FALSE(TitleScene->FirstVisit);
                                               // A fade-in of 5 frames after the
                                               // fade-out of the load screen.
                                               EXPECT_LE(FramesSince(backAt), 6);
                                               checked = true;
                                               FH->RequestClose();
                                           });
                                  });
                         });
                 });
         });
    EXPECT_EQ(Run({"TestPlay", "ShowTitle", "Window"}), 0);
    EXPECT_TRUE(checked);
}

TEST_F(TitleSceneTest, LogosShowOnceForAHundredFramesEachOrFortyWithTheDecisionHeld) {
    WriteGame();
    struct TCase {
        bool Held;
        int64_t Frames;
    };
    // The flag serves as the index: element 0 is the run without the key, about 10 + 300 = 310
    // frames, and element 1 the run with it held, about 10 + 120 = 130.
    double measured[2] = {0, 0};
    for (const TCase c : {TCase{false, 10 + 3 * 100}, TCase{true, 10 + 3 * 40}}) {
        SCOPED_TRACE(c.Held ? "held" : "not held");
        SetUp();
        int64_t start = -1, end = -1;
        // The loaded title picture marks the start of the measurement. The key is pressed there
        // and not released, so it is down during all three logos.
        When([&] { return TitleScene->TitleSheet.Width() > 0 && start < 0; },
             [&] {
                 start = FH->Now;
                 if (c.Held) FH->PressKey(scReturn);
                 When([&] { return !ShowLogos; },
                      [&] {
                          end = FH->Now;
                          FH->RequestClose();
                      });
             });
        EXPECT_EQ(Run({"Play", "ShowTitle", "Window"}), 0);
        ASSERT_GE(end, 0);
        // Each logo's restart of the frame timing may take a fraction of a
        // frame off the wait that follows.
        measured[c.Held] = static_cast<double>(end - start) / scenerun::kFrameMs;
        EXPECT_NEAR(measured[c.Held], c.Frames, 3.0);
        EXPECT_FALSE(ShowLogos) << "once per program run";
        TearDown();
    }
    // The lead-in before the logos is the same in both runs and cancels out, so the difference of
    // 180 frames can be held to half a frame, while the single times need a margin of 3.
    EXPECT_NEAR(measured[0] - measured[1], 3 * 60, 0.5) << "holding skips 60 frames a logo";
}

TEST_F(TitleSceneTest, NewGameFadesOutWaitsAndFadesTheStartMapIn) {
    WriteGame();
    int64_t chosenAt = -1, shownAt = -1;
    int32_t mapId = -1, x = -1, y = -1;
    When([&] { return TitleReady(); },
         [&] {
             // The clock is read just before the tap, so the expected 5 + 64 + 34 = 103 frames run
             // from the choice to the map at full brightness.
             FRecorder->Clear();
             chosenAt = FH->Now;
             Tap(scReturn);
             When([] { return GameSystem->Scene == scField && ScreenBoard().Brightness == 100; },
                  [&] {
                      shownAt = FH->Now;
                      mapId = GameParty->MapId;
                      x = GameParty->X;
                      y = GameParty->Y;
                      FH->RequestClose();
                  });
         });
    EXPECT_EQ(Run({"TestPlay", "ShowTitle", "Window"}), 0);
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
    EXPECT_EQ(mapId, 1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_TRUE(Played("Decide")) << FRecorder->Joined();
    EXPECT_TRUE(Played("FadeOutMusic(800)")) << FRecorder->Joined();
    // Out over 5 frames, 48 + 16 frames of waiting, in over 34.
    EXPECT_NEAR(static_cast<double>(shownAt - chosenAt) / scenerun::kFrameMs, 5 + 64 + 34, 3);
}

TEST_F(TitleSceneTest, ShutDownFadesTheMusicAndEndsTheProgram) {
    WriteGame();
    When([&] { return TitleReady(); },
         [&] {
             // From the first line the cursor wraps round to the last one, which shuts the program
             // down. No step requests a close, so the run ends through that command.
             Tap(scUp);
             Later(4, [&] { Tap(scReturn); });
         });
    EXPECT_EQ(Run({"TestPlay", "ShowTitle", "Window"}), 0);
    EXPECT_TRUE(Played("FadeOutMusic(400)")) << FRecorder->Joined();
    EXPECT_LT(FH->Now, 100000) << "the program ended by itself";
}

class TitlePictureLookupTest : public TitleSceneTest,
                               public ::testing::WithParamInterface<picturelookup::TCase> {};

TEST_P(TitlePictureLookupTest, OnlyFoundFilesAreOpened) {
    TTempFolder package, outside;
    picturelookup::PointPackageAt(FConfig, package);
    const picturelookup::TArranged names = GetParam().Arrange("Title", FGame, package, outside);
    // The lambda stores the name that Arrange returned, so the files have to be arranged first.
    WriteGame([&](TGameFolderWriter& w) { w.Db->System->TitleGraphic = names.Stored; });
    bool shown = false;
    When([&] { return TitleReady(); },
         [&] {
             // A width of 320 tells that the picture was loaded. TitleReady does not depend on it,
             // so the step is also reached, and the run closed, when the title comes up without a
             // picture.
             shown = TitleScene->TitleSheet.Width() == 320;
             FH->RequestClose();
         });
    THangGuard guard(60);
    const int status = Run({"TestPlay", "ShowTitle", "Window"});
    picturelookup::ExpectOutcome(names, shown, status, FH->Messages);
}

INSTANTIATE_TEST_SUITE_P(Names, TitlePictureLookupTest, ::testing::ValuesIn(picturelookup::kCases),
                         picturelookup::CaseName);

}  // namespace
