// The whole player on the headless platform and a small game of its own, for
// the tests of the title, game-over and save screens: the scenes run in the
// real main loop, input comes as scripted key presses on the virtual clock
// and the sound library is a recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_MapTree.h"
#include "data/QD_System.h"
#include "data/QD_Vocabulary.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"
#include "platform/LocalClock.h"
#include "scenes/QS_Title.h"
#include "support/CantivaRecorder.h"
#include "support/MainFixtures.h"
#include "support/PlayerRun.h"
#include "support/TempFolderFixture.h"
#include "windows/GameWindows.h"

namespace scenerun {

constexpr double kFrameMs = 1000.0 / 60;

class SceneRunTest : public TPlayerRunTest {
  protected:
    // Five minutes of the virtual clock.
    SceneRunTest() : TPlayerRunTest(300000) {}

    // A game with one map, a start position, its own skin, title and
    // game-over pictures and title music; `edit` changes the database.
    void WriteGame(const std::function<void(TGameFolderWriter&)>& edit = {}) {
        TGameFolderWriter writer;
        writer.AddMap(1);
        writer.Tree.StartPosition.PartyMapId = 1;
        writer.Tree.StartPosition.PartyX = 5;
        writer.Tree.StartPosition.PartyY = 5;
        TQorSystem& sys = *writer.Db->System;
        sys.SystemGraphic = "Skin";
        sys.TitleGraphic = "Front";
        sys.GameOverGraphic = "End";
        sys.TitleMusic.FileName = "Opening";
        sys.CursorSound.FileName = "Cursor";
        sys.DecisionSound.FileName = "Decide";
        sys.CancelSound.FileName = "Cancel";
        sys.BuzzerSound.FileName = "Buzzer";
        TQorVocabulary& words = *writer.Db->Vocabulary;
        words.TitleNewGame = "New Game";     // 8 bytes
        words.TitleContinue = "Continue..";  // 10
        words.TitleShutdown = "Leave!";      // 6
        words.FileLabel = "File";
        words.LevelLabel = "L";
        words.HPLabel = "H";
        words.SavePrompt = "Save where?";
        words.LoadPrompt = "Load which?";
        if (edit) edit(writer);
        writer.Write(FGame.Path());
        FGame.Write("Tessark.ini", "[Tessark]\nGameTitle=Scene Game\nFullPackageFlag=1\n");
        FGame.Write("System/Skin.png",
                    mainfix::PngBytes(mainfix::Picture(160, 80, [](int32_t x, int32_t y) {
                        return static_cast<uint8_t>((x / 16 + y / 16 * 10) % 200 + 1);
                    })));
        FGame.Write("Title/Front.png",
                    mainfix::PngBytes(mainfix::Picture(320, 240, [](int32_t x, int32_t) {
                        return static_cast<uint8_t>(x % 250 + 3);
                    })));
        // The title music and the system sounds exist, so the library's
        // calls name them by their paths.
        FGame.Write("Music/Opening.mid");
        for (const char* sound : {"Cursor", "Decide", "Cancel", "Buzzer"})
            FGame.Write(std::string("Sound/") + sound + ".wav");
        FGame.Write("GameOver/End.png",
                    mainfix::PngBytes(mainfix::Picture(320, 240, [](int32_t, int32_t y) {
                        return static_cast<uint8_t>(y % 250 + 3);
                    })));
    }

    // The player with these positional arguments; its exit status.
    int Run(const std::vector<std::string>& args) {
        TProgramOptions options;
        options.GameDir = FGame.Path();
        options.Arguments = args;
        return RunProgram("/usr/games/tessark", options);
    }

    // Runs `action` once, at the first millisecond at which `ready` holds
    // (checked every millisecond of the virtual clock).
    void When(std::function<bool()> ready, std::function<void()> action) {
        FH->After(1, [this, ready, action] {
            if (GameSystem != nullptr && ready())
                action();
            else
                When(ready, action);
        });
    }
    // `action` a few frames after the title has faded in, once its own fade
    // is surely over.
    void OnTitle(std::function<void()> action) {
        When(
            [] {
                return GameSystem->Scene == scTitle && TitleScene->CommandWindow->IsOpen() &&
                       ScreenBoard().Brightness == 100;
            },
            [this, action] { Later(3, action); });
    }
    // The key down now and up `frames` frames later.
    void Tap(TScanCode key, int32_t frames = 2) {
        FH->PressKey(key);
        FH->After(static_cast<int64_t>(frames * kFrameMs), [this, key] { FH->ReleaseKey(key); });
    }
    // `action` `frames` frames from now.
    void Later(int32_t frames, std::function<void()> action) {
        FH->After(static_cast<int64_t>(frames * kFrameMs), std::move(action));
    }
    int64_t FramesSince(int64_t time) const {
        return static_cast<int64_t>((FH->Now - time) / kFrameMs + 0.5);
    }
    bool Played(const std::string& call) const {
        for (const std::string& c : FRecorder->Calls)
            if (c.find(call) != std::string::npos) return true;
        return false;
    }

    TTempFolder FGame, FConfig, FHome;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path().c_str()};
    TScopedEnv FHomeEnv{"HOME", FHome.Path().c_str()};
};

}  // namespace scenerun
