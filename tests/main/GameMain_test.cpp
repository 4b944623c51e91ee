// The start-up, the main window and the main loop on the headless platform,
// with the sound library replaced by a recorder: the command line, the
// game reset's order, F12 held across a reset, a scene change, drawing
// while lagging, the battle test and the program's start-up failures.
#include "main/GameMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_MapTree.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/CodePage.h"
#include "platform/HeadlessBackend.h"
#include "platform/Registry.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_Title.h"
#include "support/CantivaRecorder.h"
#include "support/PlayerRun.h"
#include "support/TempFolderFixture.h"
#include "windows/GameMessage.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/SaveData.h"

namespace {

// The length of one display frame slot at 60 frames a second, about 16.67 ms. The timing checks
// use it both for the expected wait, 20 slots or about 333 ms, and for the slack they allow.
constexpr double kFrameMs = 1000.0 / 60;

bool Contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// A main window that writes down what the loop asks of the scenes, with
// hooks that act for a scene's update.
class TRecordingForm : public TFormQorGameMain {
  public:
    // The log is held by reference, so it must outlive the form. The tests pass the fixture's
    // FLog, which lives longer than a form local to the test body.
    explicit TRecordingForm(std::vector<std::string>& log) : FLog(log) {}
    // A hook left unset is skipped, so a test fills in just the ones it needs before the loop
    // starts.
    std::function<void(uint8_t)> OnUpdate;
    std::function<void(uint8_t)> OnDraw;
    std::function<void(uint8_t)> OnReset;

  protected:
    // The log entry comes first, then the hook, then the real update. A hook thus sees the state
    // the loop left behind, and when it changes GameSystem->Scene, the base update still runs with
    // the old scene number.
    void UpdateScene(uint8_t scene) override {
        FLog.push_back("Update(" + std::to_string(scene) + ")");
        if (OnUpdate) OnUpdate(scene);
        TFormQorGameMain::UpdateScene(scene);
    }
    // An entry here means the loop decided to draw in this pass. The lag test reads that decision
    // through OnDraw.
    void DrawScene(uint8_t scene) override {
        FLog.push_back("Draw(" + std::to_string(scene) + ")");
        if (OnDraw) OnDraw(scene);
        TFormQorGameMain::DrawScene(scene);
    }
    // The hook runs before the scene's own reset, so it can check what had been reset by the time
    // this scene's turn came.
    void ResetScene(uint8_t scene) override {
        FLog.push_back("Reset(" + std::to_string(scene) + ")");
        if (OnReset) OnReset(scene);
        TFormQorGameMain::ResetScene(scene);
    }

  private:
    std::vector<std::string>& FLog;
};

// Runs each test on a temporary game folder of its own. FH and FRecorder come from the base class;
// a test that installs a new platform must point FH at it again, or it would go on reading the old
// one.
class GameMainTest : public TPlayerRunTest {
  protected:
    // A minute of the virtual clock, which it gets to in moments.
    GameMainTest() : TPlayerRunTest(60000) {}
    void SetUp() override {
        TPlayerRunTest::SetUp();
        SetGameFolder(FGame.Path());
    }

    // A small game in the game folder; `edit` changes its database first.
    void WriteGame(const std::function<void(TQorDataBase&)>& edit = {},
                   const std::string& ini = "[Tessark]\nGameTitle=Test Game\nFullPackageFlag=1\n") {
        // The edit works on the writer's database in memory, so it has to run before Write puts
        // the files in the folder. Calling WriteGame again in one test writes the game files anew,
        // which undoes damage done by an earlier case.
        TGameFolderWriter writer;
        writer.AddMap(1);
        if (edit) edit(*writer.Db);
        writer.Write(FGame.Path());
        // An empty `ini` writes no file and leaves one that is already there. The default text has
        // FullPackageFlag=1, without which RunProgram stops and asks for the run-time package.
        if (!ini.empty()) FGame.Write("Tessark.ini", ini);
    }

    void Arguments(std::vector<std::string> args) {
        // The program's path takes index 0, so the test's words start at 1. Its file name also
        // picks the ini: tessark finds Tessark.ini.
        args.insert(args.begin(), "/usr/games/tessark");
        ProgramArguments = args;
    }

    // Update(n) entries of the log, in order.
    std::vector<std::string> Only(const std::string& prefix) const {
        // Searching with rfind from position 0 matches at the start of an entry only. "Update("
        // picks the updates of every scene, while "Reset(0)" with its closing bracket picks a
        // single scene.
        std::vector<std::string> out;
        for (const std::string& e : FLog)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    // The order of these members matters: FConfigHome is built from FConfig.Path(), so FConfig
    // must be declared before it. Destruction goes the other way round, so the variable is dealt
    // with before the folder goes.
    TTempFolder FGame, FConfig;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    std::vector<std::string> FLog;
};

// ---- The command line --------------------------------------------------------------

TEST(ProgramOptionsTest, GameFolderIsTakenOutAndTheRestKeepsItsOrder) {
    // Error tells only whether an error text is expected, not its wording.
    struct TCase {
        std::vector<std::string> Args;
        std::string GameDir;
        std::vector<std::string> Positional;
        bool Help;
        bool Error;
    };
    // The words left over are read by position later, which is why their order is checked. A "--"
    // is dropped itself and ends the options, so the "--game" after it is an ordinary word. An
    // empty folder is an error in each of its three spellings, and the words read besides a faulty
    // option are still kept.
    const TCase cases[] = {
        {{}, "", {}, false, false},
        {{"--game", "/g", "TestPlay", "ShowTitle", "Window"},
         "/g",
         {"TestPlay", "ShowTitle", "Window"},
         false,
         false},
        // Taken out wherever it stands: the words after it keep their places.
        {{"TestPlay", "--game", "/g", "HideTitle", "Window"},
         "/g",
         {"TestPlay", "HideTitle", "Window"},
         false,
         false},
        {{"BattleTest", "x", "y", "--game=/g h", "12"},
         "/g h",
         {"BattleTest", "x", "y", "12"},
         false,
         false},
        // A lone dash keeps a place; a negative troop number is no option.
        {{"BattleTest", "-", "-", "-3"}, "", {"BattleTest", "-", "-", "-3"}, false, false},
        {{"--", "--game", "x"}, "", {"--game", "x"}, false, false},
        {{"--help"}, "", {}, true, false},
        {{"TestPlay", "-h"}, "", {"TestPlay"}, true, false},
        {{"--game"}, "", {}, false, true},
        {{"--game="}, "", {}, false, true},
        {{"--game", ""}, "", {}, false, true},
        {{"TestPlay", "--fullscreen"}, "", {"TestPlay"}, false, true},
    };
    for (const TCase& c : cases) {
        // The brackets make an empty argument visible in a failure's trace, as "[--game][]".
        std::string line;
        for (const std::string& a : c.Args) line += "[" + a + "]";
        SCOPED_TRACE(line);
        const TProgramOptions o = ParseProgramOptions(c.Args);
        EXPECT_EQ(o.GameDir, c.GameDir);
        EXPECT_EQ(o.Arguments, c.Positional);
        EXPECT_EQ(o.Help, c.Help);
        EXPECT_EQ(!o.Error.empty(), c.Error) << o.Error;
    }
    EXPECT_TRUE(Contains(UsageText("tessark"), "--game DIR"));
}

TEST_F(GameMainTest, ArgumentsSetTheModesByExactWords) {
    struct TCase {
        std::vector<std::string> Args;
        bool BattleTest, TestPlay, Logos, Title, Window;
    };
    // The three words act independently: in the third row the mode word is not recognised, yet
    // HideTitle still hides the title. BattleTest turns on TestPlay as well, and the logos show
    // only when neither mode is set.
    const TCase cases[] = {
        {{"TestPlay", "HideTitle", "Window"}, false, true, false, false, true},
        {{"TestPlay", "ShowTitle", "Window"}, false, true, false, true, true},
        // Letter case counts.
        {{"testplay", "HideTitle", "window"}, false, false, true, false, false},
        {{"TestPlay", "hidetitle", "WINDOW"}, false, true, false, true, false},
        {{"BattleTest", "x", "y", "12"}, true, true, false, true, false},
        {{"x", "x", "Window"}, false, false, true, true, true},
        {{}, false, false, true, true, false},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& a : c.Args) line += "[" + a + "]";
        SCOPED_TRACE(line);
        // A new platform for each case keeps the full-screen state of the case before from
        // deciding this one.
        FH = &UseHeadlessPlatform();
        Arguments(c.Args);
        TFormQorGameMain form;
        form.FormCreate();
        EXPECT_EQ(BattleTestMode, c.BattleTest);
        EXPECT_EQ(TestPlayMode, c.TestPlay);
        EXPECT_EQ(ShowLogos, c.Logos);
        EXPECT_EQ(ShowTitle, c.Title);
        EXPECT_EQ(MainDraw->ScreenMode(), c.Window ? smWindow : smFullScreen);
        EXPECT_EQ(FH->FullScreen, !c.Window);
        EXPECT_EQ(MainDraw->FrameRate(), 60);
        // LaggingSkipsTheDrawUnlessTheFieldForcesIt depends on this limit: half of 20 is the lag
        // of 10 at which drawing stops.
        EXPECT_EQ(MainDraw->MaxLag(), 20);
        EXPECT_TRUE(MainDraw->ScreenZoom());
        // No RunMainWindow is used here to end the form, so the test pairs FormCreate with
        // FormDestroy itself before the next case creates another form.
        form.FormDestroy();
    }
}

TEST_F(GameMainTest, CaptionComesFromTheIniNamedAfterTheProgramWhateverItsCase) {
    struct TCase {
        std::string Program, IniName, Ini, Caption;
    };
    // The ini is looked up by the program's file name without folder and extension, and letter
    // case is ignored for the file, the section and the key. The section stays [Tessark] even for
    // Quest.bin. When the file or the section does not match, the caption is "Untitled".
    const TCase cases[] = {
        {"/usr/bin/tessark", "Tessark.ini", "[Tessark]\nGameTitle=Moon Quest\n", "Moon Quest"},
        {"/opt/x/tessark", "TESSARK.INI", "[TESSARK]\ngametitle=Shouting\n", "Shouting"},
        // Code page 949 bytes in the file become the window's UTF-8 title.
        {"tessark", "tessark.ini", "[Tessark]\nGameTitle=\xC7\xD1\xB1\xDB\n",
         "\xED\x95\x9C\xEA\xB8\x80"},
        // Named after the program file, its extension replaced.
        {"/g/Quest.bin", "quest.ini", "[Tessark]\nGameTitle=Quest\n", "Quest"},
        {"/usr/bin/tessark", "Other.ini", "[Tessark]\nGameTitle=Not mine\n", "Untitled"},
        {"/usr/bin/tessark", "Tessark.ini", "[Game]\nGameTitle=Wrong section\n", "Untitled"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program + " " + c.IniName);
        TTempFolder folder;
        folder.Write(c.IniName, c.Ini);
        // The folder is given with a trailing slash on purpose: GameFolderName must still come out
        // as the last folder's name and not as an empty string.
        SetGameFolder(folder.Path() + "/");
        FH = &UseHeadlessPlatform();
        // Set directly and not through Arguments(), which would put its own program path in front.
        ProgramArguments = {c.Program, "TestPlay", "HideTitle", "Window"};
        TFormQorGameMain form;
        form.FormCreate();
        EXPECT_EQ(FH->Title, c.Caption);
        // ApplicationTitle keeps the code page 949 bytes of the ini, so it is converted before it
        // is compared with the UTF-8 caption.
        EXPECT_EQ(Cp949ToUtf8(MainDraw->ApplicationTitle), c.Caption);
        EXPECT_EQ(GameFolderName, std::filesystem::path(folder.Path()).filename().string());
        form.FormDestroy();
    }
}

TEST_F(GameMainTest, AGameFolderTheUserCannotWriteSendsSavesElsewhere) {
    Arguments({"TestPlay", "x", "Window"});
    {
        TFormQorGameMain form;
        form.FormCreate();
        EXPECT_FALSE(ExeReadOnly);
    }
    SetGameFolder(FGame / "missing");
    {
        FH = &UseHeadlessPlatform();
        TFormQorGameMain form;
        form.FormCreate();
        EXPECT_TRUE(ExeReadOnly) << "a folder that cannot be asked counts as read-only";
    }
    // Root may write to a folder whatever its permission bits say, so this part would fail when
    // the tests run as root.
    if (geteuid() != 0) {
        const std::string locked = FGame.MakeFolder("locked");
        // 0555 lets everyone list and enter the folder but nobody write to it. The mode is put
        // back below, before the fixture's folder is cleaned up.
        chmod(locked.c_str(), 0555);
        SetGameFolder(locked);
        FH = &UseHeadlessPlatform();
        TFormQorGameMain form;
        form.FormCreate();
        EXPECT_TRUE(ExeReadOnly);
        chmod(locked.c_str(), 0755);
    }
}

// ---- The game reset ------------------------------------------------------------------

TEST_F(GameMainTest, ResetStopsTheSoundBlanksResetsAndWaitsBeforeTheTitle) {
    // The form is created and shown without the main loop, so that ResetGame can be called alone
    // and its log holds nothing but the reset.
    WriteGame();
    Arguments({"TestPlay", "x", "Window"});
    TRecordingForm form(FLog);
    form.FormCreate();
    form.FormShow();
    // The next lines leave a game in progress: a frame count, another scene, a queued message, an
    // open message window and a bright white picture. Without them, a reset that did nothing could
    // pass the checks.
    GameSystem->FrameCount = 99;
    GameSystem->Scene = scShop;
    MessagePool->Add("left over");
    MessageWindow->Prepare();
    MessageWindow->AddLine("shown");
    ASSERT_TRUE(MessageWindow->IsShown());
    MainDraw->Board->Brightness = 100;
    MainDraw->Board->FillRect(Rect(0, 0, 320, 240), 0xFFFF);
    // Drops the sound calls made while the form was created and shown, so the first stop in the
    // log belongs to the reset.
    FRecorder->Clear();
    // The recorder's stops and each presented frame go into one log.
    const auto flush = [&] {
        // Stops collected since the last frame are logged just before that frame's entry. They are
        // therefore in true order relative to frames, but a stop made between two scene resets
        // would show up only after them, at the next frame or the last flush.
        for (const std::string& c : FRecorder->Calls)
            if (c == "StopMusic()" || c == "StopSound()") FLog.push_back(c);
        FRecorder->Clear();
    };
    FH->OnPresent = [&](const THeadlessFrame& f) {
        flush();
        // A frame counts as black only if every byte of its bottom layer is zero. The brightness
        // and frame count are read at the same moment: "Present(black, 0, frame 99)" proves that
        // the 99 set above was still there when the screen went dark.
        bool black = true;
        for (uint8_t b : f.Layers.at(0).Pixels) black = black && b == 0;
        FLog.push_back(std::string("Present(") + (black ? "black" : "picture") + ", " +
                       std::to_string(MainDraw->Board->Brightness) + ", frame " +
                       std::to_string(GameSystem->FrameCount) + ")");
    };
    form.OnUpdate = [](uint8_t) { FAIL() << "the reset runs no scene"; };
    // By the first scene's reset the game state, the message queue and the
    // message window have been reset.
    form.OnReset = [&](uint8_t scene) {
        if (scene != scField) return;
        EXPECT_EQ(GameSystem->FrameCount, 0);
        EXPECT_EQ(MessagePool->Count(), 0);
        EXPECT_FALSE(MessageWindow->IsShown());
    };
    // Timed on the virtual clock, so the wait is measured exactly however slow the machine is: 20
    // slots are about 333 ms, give or take one slot.
    const int64_t start = FH->Now;
    form.ResetGame();
    flush();

    // The scenes' resets come after the run-time objects were reset.
    const std::vector<std::string> resets = Only("Reset(");
    EXPECT_EQ(resets, (std::vector<std::string>{"Reset(0)", "Reset(1)", "Reset(2)", "Reset(3)",
                                                "Reset(4)", "Reset(5)", "Reset(6)", "Reset(7)"}))
        << "every scene but the debug scene, in scene order";
    // Two stops, one blank frame and eight scene resets make 11 entries. This is an ASSERT because
    // the checks below index straight into the log.
    ASSERT_GE(FLog.size(), 11u);
    EXPECT_EQ(FLog[0], "StopMusic()");
    EXPECT_EQ(FLog[1], "StopSound()");
    EXPECT_EQ(FLog[2], "Present(black, 0, frame 99)")
        << "the screen is blanked before the game state is reset";
    EXPECT_EQ(FLog[3], "Reset(0)");
    // What follows the eight resets is the waiting time: each entry must be a dark frame with the
    // count still at 0, so no scene has run yet.
    for (size_t i = 11; i < FLog.size(); ++i)
        EXPECT_EQ(FLog[i].rfind("Present(black, 0, frame 0)", 0), 0u) << FLog[i];
    EXPECT_EQ(GameSystem->Scene, scTitle);
    // Twenty frame slots pass before the title's turn.
    EXPECT_NEAR(static_cast<double>(FH->Now - start), 20 * kFrameMs, kFrameMs);
    form.FormDestroy();
}

TEST_F(GameMainTest, HoldingF12KeepsTheGameStillUntilItIsLetGo) {
    WriteGame();
    Arguments({"TestPlay", "x", "Window"});
    TRecordingForm form(FLog);
    std::vector<int64_t> titleUpdates;
    form.OnUpdate = [&](uint8_t scene) {
        if (scene == scTitle) titleUpdates.push_back(FH->Now);
    };
    // The key goes down well after the first wait, which ends near 333 ms, and is held for a whole
    // second, or about 60 slots. That is long enough to show a reset that repeats or a scene that
    // runs meanwhile.
    FH->At(1000, [&] { FH->PressKey(scF12); });
    FH->At(2000, [&] { FH->ReleaseKey(scF12); });
    FH->At(3000, [&] { FH->RequestClose(); });
    EXPECT_EQ(RunMainWindow(form), 0);

    // Each game reset resets scene 0 once, so two entries mean that the held key caused one reset
    // and not one per frame.
    EXPECT_EQ(Only("Reset(0)").size(), 2u) << "the start and the F12 reset";
    ASSERT_FALSE(titleUpdates.empty());
    EXPECT_NEAR(static_cast<double>(titleUpdates.front()), 20 * kFrameMs, kFrameMs);
    int64_t firstAfter = -1;
    for (int64_t t : titleUpdates) {
        // The bounds are strict because an update may fall on the very millisecond at which the
        // key goes down or up.
        EXPECT_FALSE(t > 1000 && t < 2000) << "a scene ran while F12 was held, at " << t;
        if (t >= 2000 && firstAfter < 0) firstAfter = t;
    }
    // -1 means that no title update came after the release; the difference taken below would then
    // be meaningless.
    ASSERT_GE(firstAfter, 0);
    // The game should come back near 2333 ms. The release need not fall on a slot's edge, hence
    // the extra half slot of slack.
    EXPECT_NEAR(static_cast<double>(firstAfter - 2000), 20 * kFrameMs, 1.5 * kFrameMs)
        << "20 frames after the key was let go";
}

// ---- The main loop -------------------------------------------------------------------

TEST_F(GameMainTest, ANewSceneGetsItsFirstUpdateInTheSameFrameSlot) {
    WriteGame();
    Arguments({"TestPlay", "x", "Window"});
    TRecordingForm form(FLog);
    // -1 marks an event that has not happened yet, so each branch below records its first
    // occurrence only.
    int64_t changedAt = -1, firstField = -1;
    int32_t framesAtChange = 0, framesAtField = 0;
    int64_t presentsAtChange = 0, presentsAtField = 0;
    form.OnUpdate = [&](uint8_t scene) {
        // Waits until a few frames have passed, so the change happens in the running loop and not
        // in its first pass.
        if (scene == scTitle && changedAt < 0 && GameSystem->FrameCount > 3) {
            changedAt = FH->Now;
            framesAtChange = GameSystem->FrameCount;
            presentsAtChange = FH->PresentCount;
            GameSystem->Scene = scField;
        } else if (scene == scField && firstField < 0) {
            firstField = FH->Now;
            framesAtField = GameSystem->FrameCount;
            presentsAtField = FH->PresentCount;
            FH->RequestClose();
        }
    };
    EXPECT_EQ(RunMainWindow(form), 0);
    ASSERT_GE(changedAt, 0);
    // Clock and present count are compared together: equal times alone would not show that no
    // frame went out between the updates, as the virtual clock may stand still while one is
    // presented.
    EXPECT_EQ(firstField, changedAt) << "no frame wait between the two updates";
    EXPECT_EQ(presentsAtField, presentsAtChange) << "nothing presented in between";
    // FrameCount counts passes of the loop, not frames shown, so it goes up by one although
    // nothing was presented.
    EXPECT_EQ(framesAtField, framesAtChange + 1) << "each pass counts a frame";
    // The field is scene 0 and the title scene 6. Had the title's pass still drawn, "Draw(6)"
    // would stand between the two updates. Stepping back one entry is valid because the title was
    // updated before the change.
    const auto change = std::find(FLog.begin(), FLog.end(), "Update(0)");
    ASSERT_NE(change, FLog.end());
    EXPECT_EQ(*(change - 1), "Update(6)") << "the title's pass drew nothing";
}

// Drawing is skipped while the display is half its lag limit behind, except
// for the field scene when it asks for the frame.
TEST_F(GameMainTest, LaggingSkipsTheDrawUnlessTheFieldForcesIt) {
    WriteGame();
    Arguments({"TestPlay", "x", "Window"});
    TRecordingForm form(FLog);
    struct TPass {
        uint8_t Scene;      // the scene this pass runs
        int32_t Lag;        // the display's lag when the loop decides
        bool ForceDraw;     // the field scene's flag
        uint8_t NextScene;  // what the update switches to
        bool Drawn;
    };
    // The limit is 20, so a lag of 10 skips the draw and 9 does not. ForceDraw has no effect on
    // the title, as the third row shows. The fourth row has no lag at all but changes the scene,
    // and that alone skips the draw. Each NextScene must equal the Scene of the row after it, or
    // the scene check fails.
    const TPass passes[] = {
        {scTitle, 10, false, scTitle, false}, {scTitle, 9, false, scTitle, true},
        {scTitle, 12, true, scTitle, false},  {scTitle, 0, false, scField, false},
        {scField, 10, false, scField, false}, {scField, 10, true, scField, true},
        {scField, 15, true, scField, true},   {scField, 9, false, scField, true},
        {scField, 0, false, scField, true},
    };
    size_t pass = 0;
    bool started = false;
    std::vector<bool> drawn;
    form.OnUpdate = [&](uint8_t scene) {
        // The first frames are left alone. From then on each update is one row: the first uses row
        // 0 and each later one moves on by one.
        if (!started) {
            if (GameSystem->FrameCount < 5) return;
            started = true;
        } else {
            ++pass;
        }
        // One update more than there are rows ends the run. It records nothing, so `drawn` keeps
        // one entry per row.
        if (pass >= std::size(passes)) {
            FH->RequestClose();
            return;
        }
        const TPass& p = passes[pass];
        EXPECT_EQ(scene, p.Scene) << "pass " << pass;
        // Assumes that the pass is not drawn; OnDraw corrects it if the loop draws before the next
        // update.
        drawn.push_back(false);
        // The loop decides about drawing after the update, so both the flag and the lag have to be
        // in place by the end of this hook.
        FieldScene->ForceDraw = p.ForceDraw;
        // The clock moves on until the display is that many frames behind.
        TGlimraDraw& d = *MainDraw;
        // The clock only goes forward, so a lag that is already too large cannot be lowered by
        // moving it. The timing is started afresh instead and the wanted lag built up from there.
        if (d.LagCount() > p.Lag) d.ResetTiming();
        // The moment at which the display is p.Lag frames behind. With FrameIndex 5 and a lag of 9
        // it is 14 slots after the base time, about 233.3 ms at 60 frames a second.
        const double target =
            static_cast<double>(d.StartTime + d.BaseTime) + (d.FrameIndex + p.Lag) * d.MsPerFrame;
        // The clock moves in whole milliseconds, so the distance is rounded up: 233.3 becomes 234.
        // Rounding down would stop just short of the slot and give a lag of one less.
        const double ahead = std::ceil(target - static_cast<double>(FH->Now));
        if (ahead > 0) FH->Advance(static_cast<int64_t>(ahead));
        EXPECT_EQ(d.LagCount(), p.Lag) << "pass " << pass;
        GameSystem->Scene = p.NextScene;
    };
    form.OnDraw = [&](uint8_t scene) {
        // Draws before the first row and after the last one belong to no row, and `pass` would
        // index past the table.
        if (!started || pass >= std::size(passes)) return;
        EXPECT_EQ(scene, passes[pass].Scene);
        drawn[pass] = true;
    };
    EXPECT_EQ(RunMainWindow(form), 0);
    // Makes sure that every row ran before the results are compared one by one.
    ASSERT_EQ(drawn.size(), std::size(passes));
    for (size_t i = 0; i < std::size(passes); ++i)
        EXPECT_EQ(drawn[i], passes[i].Drawn) << "pass " << i << " lag " << passes[i].Lag;
}

// ---- The battle test -----------------------------------------------------------------

TEST_F(GameMainTest, BattleTestStartsTheBattleAndClosesWhenItIsOver) {
    WriteGame([](TQorDataBase& db) {
        db.System->BattleTestBackdrop = "Grassland";
        db.System->BattleMusic.FileName = "Battle2";
        db.System->BattleStartSound.FileName = "Gong";
    });
    // Both files are written without content, as the recorder stands in for the sound library. The
    // calls must carry their full paths, which shows that the bare names in the database were
    // looked up in the game folder.
    const std::string battle2 = FGame.Write("Music/Battle2.mid");
    const std::string gong = FGame.Write("Sound/Gong.wav");
    // The troop number is the fourth word; the second only keeps its place.
    Arguments({"BattleTest", "x", "Window", "12"});
    TRecordingForm form(FLog);
    int battleFrames = 0;
    form.OnUpdate = [&](uint8_t scene) {
        ASSERT_EQ(scene, scBattle);
        // The hook runs before the battle's own first update, so these checks see what starting
        // the battle set up.
        if (++battleFrames == 1) {
            EXPECT_EQ(BattleScene->TroopId, 12);
            EXPECT_EQ(BattleScene->BackdropName, "Grassland");
            EXPECT_TRUE(BattleScene->CanEscape);
            const std::string calls = FRecorder->Joined();
            EXPECT_TRUE(Contains(calls, "PlayMusic(" + battle2 + ")")) << calls;
            EXPECT_TRUE(Contains(calls, "PlaySoundEx(" + gong)) << calls;
            // An absent StopMusic() fails here too, since find then returns npos, the largest
            // value there is.
            EXPECT_LT(calls.find("StopMusic()"), calls.find("PlayMusic(" + battle2 + ")"));
            // From here on the recorder holds only later calls, so the size check at the end is
            // not met by those of the start.
            FRecorder->Clear();
        }
        // The battle scene leaves scene 2 when the battle is over.
        if (battleFrames == 5) GameSystem->Scene = scField;
    };
    // Starts at -1 and gets the one back in the check below. Two frames after the fifth update
    // bring it to 1, and 1 + 1 meets the expected minimum of 2, one frame for each display buffer.
    int presentsBeforeRelease = -1;
    FH->OnPresent = [&](const THeadlessFrame&) {
        if (battleFrames == 5) ++presentsBeforeRelease;
    };
    EXPECT_EQ(RunMainWindow(form), 0);
    EXPECT_EQ(battleFrames, 5);
    EXPECT_TRUE(Only("Update(6)").empty()) << "the title never shows";
    EXPECT_FALSE(FH->WindowShown) << "the window has closed";
    EXPECT_TRUE(FH->Messages.empty());
    // Closing blanks both display buffers and releases the sound library;
    // destroying the window releases it once more.
    EXPECT_GE(presentsBeforeRelease + 1, 2);
    ASSERT_GE(FRecorder->Calls.size(), 2u);
    EXPECT_EQ(FRecorder->Calls[FRecorder->Calls.size() - 2], "Release()");
    EXPECT_EQ(FRecorder->Calls.back(), "Release()");
    EXPECT_EQ(MainInput, nullptr);
    EXPECT_EQ(GameState, nullptr);
    EXPECT_EQ(BattleScene, nullptr);
}

TEST_F(GameMainTest, BattleTestSetsUpTheTestParty) {
    WriteGame([](TQorDataBase& db) {
        // Item 1 comes with the written game; the two added after it get the numbers 2 and 3.
        // Together they cover a weapon, an item usable in battle and one that is not.
        db.Items->FindItem(1)->ItemType = itWeapon;
        db.Items->AddItem()->ItemType = itMedicine;   // 2: for battle
        db.Items->AddItem()->ItemType = itSkillBook;  // 3: for the menu only
        // The second actor. The test party uses number 2, so it cannot be mistaken for a party
        // that starts with actor 1.
        db.Actors->AddItem();
        db.System->TestParty.Clear();
        TQorTestPlayerItem& member = *db.System->TestParty.AddItem();
        member.ActorId = 2;
        member.Level = 5;
        member.SetEquipment(0, 1);
        // This row must be passed over without an error, which is why one member is expected from
        // two rows.
        db.System->TestParty.AddItem()->ActorId = 9;  // not an actor of the game
    });
    Arguments({"BattleTest", "x", "Window", "1"});
    TRecordingForm form(FLog);
    bool checked = false;
    form.OnUpdate = [&](uint8_t) {
        if (checked) return;
        checked = true;
        // Ends the battle test before the checks. A failing ASSERT leaves the hook at once, and
        // the battle would otherwise run on until the fixture closes the window.
        GameSystem->Scene = scField;
        ASSERT_EQ(GamePartyInfo->MemberCount, 1) << "the starting party is gone";
        EXPECT_EQ(GamePartyInfo->GetMemberId(0), 2);
        TQorgPlayerItem& actor = *GamePartyInfo->GetMember(0);
        EXPECT_EQ(actor.Level, 5);
        EXPECT_EQ(actor.GetEquipment(0), 1);
        EXPECT_EQ(actor.HP, actor.GetMaxHP());
        EXPECT_EQ(actor.SP, actor.GetMaxSP());
        EXPECT_EQ(GamePartyInfo->GetItemCount(1), 0) << "worn, not carried";
        // The test party gets 99 of an item it can use in battle, while the skill book and the
        // worn weapon stay at 0 in the bag.
        EXPECT_EQ(GamePartyInfo->GetItemCount(2), 99);
        EXPECT_EQ(GamePartyInfo->GetItemCount(3), 0);
    };
    EXPECT_EQ(RunMainWindow(form), 0);
    // Without this the test would pass even if no scene had ever been updated, as all the other
    // checks sit in the hook.
    EXPECT_TRUE(checked);
}

TEST_F(GameMainTest, BattleTestWithoutATroopNumberEndsWithTheProgramsMessage) {
    // The whole word must be a number that fits: "12x" starts with one but has a letter after it,
    // and 99999999999 is beyond 32 bits.
    for (const char* troop : {"abc", "", "12x", "99999999999"}) {
        SCOPED_TRACE(troop);
        // A new platform starts with no messages, so exactly one can be expected per case. The
        // closing after a minute has to be set again on it, or a run that does not fail would
        // never end.
        FH = &UseHeadlessPlatform();
        FH->At(60000, [this] { FH->RequestClose(); });
        FRecorder = InstallCantivaRecorder();
        WriteGame();
        Arguments({"BattleTest", "x", "Window", troop});
        FLog.clear();
        TRecordingForm form(FLog);
        // Everything the program writes to the error stream is held back until GetCapturedStderr
        // below, which must be called before another capture can begin.
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunMainWindow(form), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(FH->Messages.size(), 1u);
        EXPECT_EQ(FH->Messages[0].Text, kBadTroopArgumentMessage);
        // The box carries the game's own title, so the ini had been read by the time the troop
        // number was refused.
        EXPECT_EQ(FH->Messages[0].Title, "Test Game");
        EXPECT_TRUE(Contains(err, kBadTroopArgumentMessage)) << err;
        EXPECT_TRUE(Only("Update(").empty());
    }
}

// ---- The program ----------------------------------------------------------------------

TEST_F(GameMainTest, ProgramRunsOnTheGameFolderAndFreesEverythingWhenClosed) {
    WriteGame();
    // A relative folder is taken from the working folder.
    const std::filesystem::path old = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back right after the run and
    // before any check. The game folder is then given by its bare name.
    std::filesystem::current_path(std::filesystem::path(FGame.Path()).parent_path());
    TProgramOptions options;
    options.GameDir = std::filesystem::path(FGame.Path()).filename().string();
    options.Arguments = {"TestPlay", "ShowTitle", "Window"};
    int64_t titleAt = -1;
    FH->At(1000, [&] {
        // The scene must be read while the program runs, because GameSystem is null again once
        // RunProgram returns. At 1000 ms the wait of about 333 ms is over; any scene but the title
        // leaves -1.
        titleAt = GameSystem->Scene == scTitle ? FH->Now : -1;
        FH->RequestClose();
    });
    const int code = RunProgram("/usr/bin/tessark", options);
    std::filesystem::current_path(old);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FH->Messages.empty());
    EXPECT_EQ(titleAt, 1000);
    // The relative name has become a full path with a slash at its end, so it no longer depends on
    // the working folder.
    EXPECT_EQ(GameFolder, FGame.Path() + "/");
    EXPECT_EQ(FH->Title, "Test Game");
    EXPECT_EQ(ParamStr(0), "/usr/bin/tessark");
    EXPECT_EQ(ParamStr(3), "Window");
    // Asking for a word past the last one gives an empty string, not an error.
    EXPECT_EQ(ParamStr(4), "");
    // The globals have different types, so they are cast to plain pointers to go through one loop.
    for (const void* p :
         {static_cast<const void*>(MainDraw), static_cast<const void*>(MainInput),
          static_cast<const void*>(MapTree), static_cast<const void*>(CurrentMap),
          static_cast<const void*>(DataBase), static_cast<const void*>(GameState),
          static_cast<const void*>(GameSystem), static_cast<const void*>(MessagePool),
          static_cast<const void*>(MessageWindow), static_cast<const void*>(FieldScene),
          static_cast<const void*>(TitleScene)})
        EXPECT_EQ(p, nullptr);
}

TEST_F(GameMainTest, StartUpFailuresShowTheirMessageAndEndWithAFailure) {
    struct TCase {
        std::string Name;
        // Called just before its case runs, because the cases share one game folder and each has
        // to damage it in its own way.
        std::function<void()> Prepare;
        std::string GameDir;  // empty: the game folder
        std::string Message;  // the start of the message
        // Tells whether a frame was presented before the failure. The package and the folder are
        // checked before the window opens, the game's files after it.
        bool WindowOpened;
    };
    const std::string registry = RegistryKeyFileName("Software\\Norwick\\Veltrane");
    const TCase cases[] = {
        {"missing database",
         [&] {
             WriteGame();
             std::filesystem::remove(FGame / "Tessark.qdb");
         },
         "", "Cannot open file " + FGame.Path() + "/Tessark.qdb", true},
        {"missing map tree",
         [&] {
             WriteGame();
             std::filesystem::remove(FGame / "Tessark.qmt");
         },
         "", "Cannot open file " + FGame.Path() + "/Tessark.qmt", true},
        // The map tree is read before the database is made.
        {"missing map tree and database",
         [&] {
             WriteGame();
             std::filesystem::remove(FGame / "Tessark.qmt");
             std::filesystem::remove(FGame / "Tessark.qdb");
         },
         "", "Cannot open file " + FGame.Path() + "/Tessark.qmt", true},
        {"damaged database",
         [&] {
             WriteGame();
             // The file is there but holds only these 15 bytes, so it opens and then fails while
             // being read. The expected text is left empty, and any message that is not empty will
             // do.
             FGame.Write("Tessark.qdb", std::string("\x0bQorDataBase\x0b\xff\xff", 15));
         },
         "", "", true},
        {"no run-time package", [&] { WriteGame({}, "[Tessark]\nGameTitle=Needs the package\n"); },
         "", "The run-time package is not installed.", false},
        {"no game folder", [&] {}, FGame / "nowhere", kGameFolderMissingMessage, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FH = &UseHeadlessPlatform();
        FH->At(60000, [this] { FH->RequestClose(); });
        FRecorder = InstallCantivaRecorder();
        CloseRuntimeRegistry();
        c.Prepare();
        TProgramOptions options;
        options.GameDir = c.GameDir.empty() ? FGame.Path() : c.GameDir;
        options.Arguments = {"TestPlay", "ShowTitle", "Window"};
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram("/usr/bin/tessark", options), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(FH->Messages.size(), 1u);
        const std::string& text = FH->Messages[0].Text;
        // Only the start is compared, so the message may go on. An empty expected start matches
        // every text, which is why the next line asks for some text.
        EXPECT_EQ(text.rfind(c.Message, 0), 0u) << text;
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(Contains(err, text)) << err;
        EXPECT_EQ(FH->PresentCount > 0, c.WindowOpened);
        // With no window opened there is no game title to show yet, so the box carries the
        // program's own.
        if (!c.WindowOpened) {
            EXPECT_EQ(FH->Messages[0].Title, kProgramTitle);
        }
        // Keeps a damaged database out of the next case. Cases that have already deleted theirs
        // are no problem: remove_all does nothing for a missing path.
        std::filesystem::remove_all(FGame / "Tessark.qdb");
    }
    // The missing run-time package's message says where to name it.
    EXPECT_TRUE(Contains(RuntimePackageMissingMessage(), registry));
}

TEST_F(GameMainTest, RunTimePackageFromTheRegistryLetsAGameThatNeedsItStart) {
    // The same ini makes the start fail in the test above; the registry entry written below is the
    // only difference that matters.
    WriteGame({}, "[Tessark]\nGameTitle=Needs the package\n");
    TTempFolder package;
    const std::string key = RegistryKeyFileName("Software\\Norwick\\Veltrane");
    // Opening a file for writing does not create its folders, so they must exist first.
    std::filesystem::create_directories(std::filesystem::path(key).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // entry is complete before RunProgram looks for it. The package folder it names exists but is
    // empty, and that is enough for the start.
    std::ofstream(key) << "[Veltrane]\nRuntimePackagePath=" << package.Path() << "\n";
    TProgramOptions options;
    options.GameDir = FGame.Path();
    options.Arguments = {"TestPlay", "ShowTitle", "Window"};
    // Half a second is past the wait of about 333 ms that follows the reset, so the program has
    // reached its title before it is closed.
    FH->At(500, [&] { FH->RequestClose(); });
    EXPECT_EQ(RunProgram("/usr/bin/tessark", options), 0);
    EXPECT_TRUE(FH->Messages.empty());
}

}  // namespace
