/*
 * Takes the running program from the title into the game-over scene and checks its picture, its
 * fades, its handling of keys and the way it ends. A test first registers its steps with OnTitle,
 * When and Later, and Run then plays them. The steps put what they see into locals captured by
 * reference, which are judged after Run returns. The close is requested from the last step, except
 * where the program has to stop by itself.
 */
#include "scenes/QS_GameOver.h"

#include <gtest/gtest.h>

#include "main/QS_Base.h"
#include "scenes/PictureLookupCases.h"
#include "scenes/QS_Title.h"
#include "scenes/SceneRun.h"
#include "support/HangGuard.h"
#include "windows/GameWindows.h"

namespace {

using scenerun::SceneRunTest;

class GameOverSceneTest : public SceneRunTest {};

TEST_F(GameOverSceneTest, PictureFadesInIgnoringKeysThenAKeyRestartsAtTheTitle) {
    WriteGame();
    // The value -1 marks a moment that was not reached. leftAt is set last, so the check that it
    // is at least 0 also vouches for the other two before they are subtracted.
    int64_t enteredAt = -1, brightAt = -1, leftAt = -1;
    bool stillThereAfterEarlyKey = false, preparedAfter = true;
    OnTitle([&] {
        enteredAt = FH->Now;
        // As the map leaves it: faded out.
        ScreenBoard().Brightness = 0;
        GameSystem->Scene = scGameOver;
        // During the 100-frame fade-in: thrown away by the fade.
        Later(40, [&] { Tap(scReturn); });
        When([&] { return GameOverScene->Prepared && ScreenBoard().Brightness == 100; },
             [&] {
                 brightAt = FH->Now;
                 // Ten frames give a key that outlived the fade time to end the scene. They are
                 // also the first term of the 10 + 100 + 20 = 130 frames expected from brightAt to
                 // leftAt.
                 Later(10, [&] {
                     stillThereAfterEarlyKey = GameSystem->Scene == scGameOver;
                     // The picture is on the screen, over black.
                     EXPECT_EQ(ScreenBoard().ScanLine(7)[0],
                               GameOverScene->PictureSheet.DisplayPalette[10]);
                     Tap(scEscape);
                     When([&] { return GameSystem->Scene == scTitle; },
                          [&] {
                              leftAt = FH->Now;
                              preparedAfter = GameOverScene->Prepared;
                              FH->RequestClose();
                          });
                 });
             });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    ASSERT_GE(leftAt, 0);
    EXPECT_NEAR(static_cast<double>(brightAt - enteredAt) / scenerun::kFrameMs, 100, 2);
    EXPECT_TRUE(stillThereAfterEarlyKey);
    // 100 frames out, then the game reset's 20 frames before the title.
    EXPECT_NEAR(static_cast<double>(leftAt - brightAt) / scenerun::kFrameMs, 10 + 100 + 20, 3);
    EXPECT_FALSE(preparedAfter) << "reset by the game reset";
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
}

TEST_F(GameOverSceneTest, AMissingPictureEndsTheProgramWithTheLoadersMessage) {
    WriteGame([](TGameFolderWriter& w) { w.Db->System->GameOverGraphic = "Nowhere"; });
    // No step requests a close here, so Run returns by the program's own ending, with a status
    // other than 0.
    OnTitle([&] { GameSystem->Scene = scGameOver; });
    EXPECT_NE(Run({"TestPlay", "HideTitle", "Window"}), 0);
    ASSERT_EQ(FH->Messages.size(), 1u);
    EXPECT_NE(FH->Messages[0].Text.find("Nowhere"), std::string::npos) << FH->Messages[0].Text;
}

class GameOverPictureLookupTest : public GameOverSceneTest,
                                  public ::testing::WithParamInterface<picturelookup::TCase> {};

TEST_P(GameOverPictureLookupTest, OnlyFoundFilesAreOpened) {
    TTempFolder package, outside;
    picturelookup::PointPackageAt(FConfig, package);
    const picturelookup::TArranged names = GetParam().Arrange("GameOver", FGame, package, outside);
    // The files are arranged before the game is written, because the database has to store the
    // name that Arrange returned.
    WriteGame([&](TGameFolderWriter& w) { w.Db->System->GameOverGraphic = names.Stored; });
    bool shown = false;
    OnTitle([&] {
        GameSystem->Scene = scGameOver;
        When([] { return GameOverScene->Prepared; },
             [&] {
                 shown = GameOverScene->PictureSheet.Width() == 320;
                 FH->RequestClose();
             });
    });
    THangGuard guard(60);
    const int status = Run({"TestPlay", "HideTitle", "Window"});
    picturelookup::ExpectOutcome(names, shown, status, FH->Messages);
}

INSTANTIATE_TEST_SUITE_P(Names, GameOverPictureLookupTest,
                         ::testing::ValuesIn(picturelookup::kCases), picturelookup::CaseName);

}  // namespace
