// tessark-playthrough end to end on the demo game: a scripted play from the
// title through talking, a choice, the chest and the door, saved at a frame;
// a second play that continues from that save reaches the same frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Cantiva.h"
#include "engine/RuntimeData.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/HeadlessBackend.h"
#include "support/CantivaRecorder.h"
#include "support/TempFolderFixture.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/SaveData.h"

namespace {

namespace fs = std::filesystem;

// From the title: New Game; left, left, up and a turn to the villager, his
// two messages, "Yes, please" and the closing line; down and right to the
// chest, opened, its message closed; up the path through the door into the
// house, and down through its door out again.
const char* const kWalk =
    "# frame button hold\n"
    "450 decision 2\n"
    "640 left 2\n660 left 2\n680 up 2\n700 left 2\n720 decision 2\n"
    "820 decision 2\n900 decision 2\n960 decision 2\n"
    "1000 down 2\n1020 right 2\n1040 right 2\n1060 right 2\n1080 right 2\n1100 right 2\n"
    "1120 down 2\n1140 decision 2\n1220 decision 2\n"
    "1260 left 2\n1280 left 2\n1300 left 2\n"
    "1320 up 2\n1340 up 2\n1360 up 2\n1380 up 2\n"
    "1600 down 2\n";
// From the title: Continue, and the newest save on the load screen.
const char* const kContinue = "450 down 2\n470 decision 2\n540 decision 2\n";

constexpr int kSaveFrame = 1900;

struct TRun {
    int Status = -1;
    std::string Output;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "frame F HASH" lines as (F, HASH).
std::vector<std::pair<int, std::string>> FrameHashes(const std::string& output) {
    std::vector<std::pair<int, std::string>> out;
    std::istringstream lines(output);
    std::string word, hash;
    int frame = 0;
    while (lines >> word) {
        if (word == "frame" && lines >> frame >> hash) out.emplace_back(frame, hash);
        if (word == "final") lines >> hash;
    }
    return out;
}

class PlaythroughTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string demoTool =
            std::string(TESSARK_BINARY_DIR) + "/tools/demogame/make-demo-game";
        FTool = std::string(TESSARK_BINARY_DIR) + "/tools/playthrough/tessark-playthrough";
        ASSERT_TRUE(fs::exists(demoTool)) << demoTool << " is not built";
        ASSERT_TRUE(fs::exists(FTool)) << FTool << " is not built";
        FDemo = FFolder / "demo";
        const int status = std::system(("'" + demoTool + "' '" + FDemo + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // The tool with these arguments; its output (stderr too when `withErrors`).
    TRun Play(const std::string& args, bool withErrors = false) {
        TRun run;
        const std::string command = "'" + FTool + "' " + args + (withErrors ? " 2>&1" : "");
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, n);
        const int status = pclose(pipe);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    std::string Keys(const std::string& name, const std::string& text) {
        return FFolder.Write(name, text);
    }

    TTempFolder FFolder, FConfig, FHome;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    TScopedEnv FHomeEnv{"HOME", FHome.Path()};
    std::string FTool, FDemo;
};

TEST_F(PlaythroughTest, UnusableArgumentsAndKeyScriptsEndWithAMessage) {
    const std::string good = Keys("good.keys", "10 decision 2\n");
    struct TCase {
        std::string Args, Message;
    };
    const TCase cases[] = {
        {"--keys '" + good + "' --frames 10", "--game is missing"},
        {"--game '" + FDemo + "' --frames 10", "--keys is missing"},
        {"--game '" + FDemo + "' --keys '" + good + "'", "--frames is missing"},
        {"--game '" + FDemo + "' --keys '" + good + "' --frames ten", "whole number"},
        {"--game '" + FDemo + "' --keys '" + good + "' --frames 10 --save-slot 16 --save-at 5",
         "1 to 15"},
        {"--game '" + FDemo + "' --keys '" + good + "' --frames 10 --save-slot 2", "go together"},
        {"--game '" + FDemo + "' --keys '" + good + "' --frames 10 --save-slot 2 --save-at 11",
         "--save-at comes after the last frame"},
        // Shut down on the title before the save's frame: no save, no success.
        {"--game '" + FDemo + "' --keys '" +
             Keys("quit.keys", "450 down 2\n470 down 2\n490 decision 2\n") +
             "' --frames 1000 --save-slot 2 --save-at 900",
         "the game ended before frame 900; nothing was saved to slot 2"},
        {"--game '" + FDemo + "' --keys '" + good + "' --frames 10 --png-every 5",
         "needs --png-dir"},
        {"--game '" + FDemo + "' --keys '" + Keys("a.keys", "10 jump 2\n") + "' --frames 10",
         "line 1: unknown button \"jump\""},
        {"--game '" + FDemo + "' --keys '" + Keys("b.keys", "# ok\n\n10 up\n") + "' --frames 10",
         "line 3: expected FRAME BUTTON HOLD"},
        {"--game '" + FDemo + "' --keys '" + Keys("c.keys", "10 up 0\n") + "' --frames 10",
         "bad hold"},
        {"--game '" + FDemo + "' --keys '" + Keys("d.keys", "-4 up 1\n") + "' --frames 10",
         "bad frame"},
        {"--game '" + FDemo + "' --keys '" + (FFolder / "none.keys") + "' --frames 10",
         "cannot read the key script"},
        {"--game '" + (FFolder / "nowhere") + "' --keys '" + good + "' --frames 10",
         "The game folder does not exist"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        const TRun run = Play(c.Args, true);
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
    }
}

TEST_F(PlaythroughTest, FramesAreWrittenAsPicturesWhenAsked) {
    const fs::path pictures = fs::path(FFolder.Path()) / "frames";
    const TRun run = Play("--game '" + FDemo + "' --keys '" + Keys("none.keys", "") +
                          "' --frames 200 --png-every 100 --png-dir '" + pictures.string() + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output.rfind("final ", 0), 0u) << run.Output;
    for (const char* name : {"frame-000100.png", "frame-000200.png"}) {
        SCOPED_TRACE(name);
        const std::string png = ReadFile(pictures / name);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
}

TEST_F(PlaythroughTest, APlaySavedAtAFrameIsContinuedFromTheTitleToTheSameFrames) {
    const std::string walk = Keys("walk.keys", kWalk);
    const std::string args = "--game '" + FDemo + "' --keys '" + walk +
                             "' --frames 2100 --hash-every 1 --save-slot 1 --save-at " +
                             std::to_string(kSaveFrame);
    const TRun first = Play(args);
    ASSERT_EQ(first.Status, 0) << first.Output;
    const std::string save = ReadFile(fs::path(FDemo) / "Save01.qsd");
    ASSERT_FALSE(save.empty());

    // Every run alike: the same lines and the same save, byte for byte. (The
    // title shows whether a save is there, so the second run starts without
    // it too.)
    fs::remove(fs::path(FDemo) / "Save01.qsd");
    const TRun again = Play(args);
    EXPECT_EQ(again.Status, 0);
    EXPECT_TRUE(again.Output == first.Output) << "the runs differ";
    EXPECT_EQ(ReadFile(fs::path(FDemo) / "Save01.qsd"), save);

    // What the walk did is in the save: the chest's switch, item and gold,
    // the party back on the meadow below the door.
    {
        THeadlessPlatform& h = UseHeadlessPlatform();
        InstallCantivaRecorder();
        bool loaded = false;
        h.At(1000, [&] {
            loaded = GameState->LoadSlot(1);
            if (loaded) {
                EXPECT_EQ(GameSystem->GetSwitch(1), 1);
                EXPECT_EQ(GamePartyInfo->Gold, 100);
                EXPECT_EQ(GamePartyInfo->GetItemCount(1), 1);
                EXPECT_EQ(GameParty->MapId, 1);
                EXPECT_EQ(GameParty->X, 9);
                EXPECT_EQ(GameParty->Y, 4);
            }
            h.RequestClose();
        });
        TProgramOptions options;
        options.GameDir = FDemo;
        options.Arguments = {"TestPlay", "HideTitle", "Window"};
        EXPECT_EQ(RunProgram("/usr/games/tessark", options), 0);
        EXPECT_TRUE(loaded);
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
        ProgramArguments.clear();
        TestPlayMode = false;
        ShowTitle = true;
        SetPlatform(nullptr);
    }

    const TRun resumed = Play("--game '" + FDemo + "' --keys '" + Keys("continue.keys", kContinue) +
                              "' --frames 900 --hash-every 1");
    ASSERT_EQ(resumed.Status, 0) << resumed.Output;
    // The first run's frames from the save on, 150 of them, come again in
    // the second run once the load has faded in.
    std::vector<std::string> after;
    for (const auto& [frame, hash] : FrameHashes(first.Output))
        if (frame >= kSaveFrame && after.size() < 150) after.push_back(hash);
    ASSERT_EQ(after.size(), 150u);
    const auto second = FrameHashes(resumed.Output);
    bool found = false;
    for (size_t g = 0; g + after.size() <= second.size() && !found; ++g) {
        found = true;
        for (size_t i = 0; i < after.size() && found; ++i) found = second[g + i].second == after[i];
        if (found) {
            EXPECT_GT(second[g].first, 540) << "only after the load";
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
