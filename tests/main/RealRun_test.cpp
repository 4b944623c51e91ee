// The built player run as its own process on an X desktop of its own (a
// virtual X server with a window manager): it opens its window, runs
// frames, restarts on F12 and ends cleanly when its window is closed or it
// is asked to stop; a game folder without its database gives the error box
// and a failure status. The player notes its resets and frames on stderr
// (TESSARK_TRACE), which is how the test follows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "support/TempFolderFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kTitle = "Real Run";

// How long anything the player or the desktop is waited for may take at
// most. Many other tests and builds share the machine, and the player may
// be built with the sanitizers: a wait ends as soon as its condition holds,
// so a long limit costs nothing when things go well.
constexpr int kPatience = 120;

bool HaveTool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The command's standard output, without the last line break.
std::string Shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool WaitUntil(const std::function<bool()>& done, int seconds = kPatience) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Starts a program with stdout and stderr into files (or /dev/null) and
// `fd3` as its descriptor 3 when given.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out = "/dev/null",
            const std::string& err = "/dev/null", int fd3 = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Waits for the process to end (at most `seconds`); its wait status, or -1
// when it is still running.
int WaitExit(pid_t pid, int seconds = kPatience) {
    int status = -1;
    const bool ended = WaitUntil(
        [&] {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) != pid) return false;
            status = s;
            return true;
        },
        seconds);
    return ended ? status : -1;
}

// Asks the process to end, so that a server removes its lock file and its
// socket, and kills it when it does not end within a few seconds.
void Stop(pid_t& pid, int signal = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal);
    if (signal == SIGKILL || WaitExit(pid, 5) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

class RealRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("ASAN_OPTIONS")) FOldAsan = old;
        if (const char* old = std::getenv("DISPLAY")) FOldDisplay = old;
        FPlayer = std::string(TESSARK_BINARY_DIR) + "/tessark";
        ASSERT_TRUE(fs::exists(FPlayer)) << FPlayer << " is not built";
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing: no desktop of our own";
        if (!StartDesktop()) GTEST_SKIP() << "the virtual X server did not start";
        setenv("DISPLAY", FDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TESSARK_TRACE", "1", 1);
        FErr = FWork / "stderr.txt";
        // Under the leak checker, the graphics driver the window system
        // loads is unloaded before the checker runs, and the blocks it and
        // the session bus keep cannot be told apart from leaks; the player's
        // own code is checked for leaks in process, on the headless platform.
        setenv("ASAN_OPTIONS",
               ((FOldAsan ? *FOldAsan + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
    }

    void TearDown() override {
        Stop(FPlayerPid, SIGKILL);
        Stop(FWm);
        Stop(FXvfb);
        unsetenv("TESSARK_TRACE");
        if (FOldAsan) {
            setenv("ASAN_OPTIONS", FOldAsan->c_str(), 1);
        } else {
            unsetenv("ASAN_OPTIONS");
        }
        if (FOldDisplay) {
            setenv("DISPLAY", FOldDisplay->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    // A virtual X server on a display number it picks itself, and a window
    // manager on it (closing a window is the window manager's work).
    bool StartDesktop() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        FXvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                      "/dev/null", "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        const auto end = Clock::now() + std::chrono::seconds(kPatience);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            char c;
            const ssize_t n = read(fds[0], &c, 1);
            if (n == 1) {
                number += c;
            } else if (n == 0) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n')) number.pop_back();
        if (FXvfb == 0 || number.empty()) return false;
        FDisplay = ":" + number;
        setenv("DISPLAY", FDisplay.c_str(), 1);
        FWm = Spawn({"openbox", "--sm-disable"});
        // The window manager is up once it has claimed the screen.
        return FWm != 0 && WaitUntil([] {
                   return Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                              .find("window id") != std::string::npos;
               });
    }

    // Makes the window the one the keyboard goes to, and waits until it is:
    // keys typed before would go to whatever had the focus.
    static bool Focus(const std::string& window) {
        return WaitUntil([&] {
            Shell("timeout 10 xdotool windowactivate --sync " + window + " 2>/dev/null");
            return Shell("timeout 10 xdotool getwindowfocus 2>/dev/null") == window;
        });
    }

    void WriteGame(bool withDatabase) {
        TGameFolderWriter writer;
        writer.AddMap(1);
        writer.Write(FGame.Path());
        if (!withDatabase) fs::remove(FGame / "Tessark.qdb");
        FGame.Write("Tessark.ini",
                    std::string("[Tessark]\r\nGameTitle=") + kTitle + "\r\nFullPackageFlag=1\r\n");
    }

    void StartPlayer() {
        FPlayerPid = Spawn({FPlayer, "--game", FGame.Path(), "TestPlay", "ShowTitle", "Window"},
                           "/dev/null", FErr);
        ASSERT_NE(FPlayerPid, 0);
    }

    std::string Stderr() const { return ReadFile(FErr); }

    bool StderrHas(const std::string& part, size_t times = 1, int seconds = 20) const {
        return WaitUntil([&] { return CountOf(Stderr(), part) >= times; }, seconds);
    }

    // F12 in the window: a second reset, after which the trace shows `next`.
    void RestartOnF12(const std::string& window, const std::string& next) const {
        ASSERT_TRUE(Focus(window)) << "the window lost the keyboard";
        Shell("xdotool key F12");
        ASSERT_TRUE(StderrHas("tessark-trace: reset", 2)) << "F12 did not reset\n" << Stderr();
        ASSERT_TRUE(WaitUntil([&] {
            const std::string all = Stderr();
            return all.find(next, all.rfind("tessark-trace: reset")) != std::string::npos;
        })) << Stderr();
    }

    // Closed by the window manager, as the user closes it: the player ends
    // with status 0.
    void CloseAndEndCleanly(const std::string& window) {
        ASSERT_TRUE(Focus(window)) << "the window lost the keyboard";
        Shell("xdotool key alt+F4");
        const int status = WaitExit(FPlayerPid);
        ASSERT_NE(status, -1) << "the player did not end when its window was closed";
        FPlayerPid = 0;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << Stderr();
    }

    // X windows called `name`, with the class they give ("" for none).
    static std::vector<std::pair<std::string, std::string>> WindowsNamed(const std::string& name) {
        std::vector<std::pair<std::string, std::string>> found;
        std::istringstream tree(Shell("xwininfo -root -tree"));
        const std::string quoted = "\"" + name + "\": (";
        for (std::string line; std::getline(tree, line);) {
            const size_t at = line.find(quoted);
            if (at == std::string::npos) continue;
            std::istringstream words(line);
            std::string id;
            words >> id;
            const size_t open = at + quoted.size();
            const size_t close = line.find(')', open);
            found.emplace_back(id, line.substr(open, close - open));
        }
        return found;
    }

    std::string FPlayer;
    std::string FDisplay;
    std::optional<std::string> FOldDisplay, FOldAsan;
    pid_t FXvfb = 0, FWm = 0, FPlayerPid = 0;
    TTempFolder FWork, FGame, FHome;
    // The player, the X server and the window manager keep their settings,
    // caches and logs in a home of the test's own, never the user's.
    TScopedEnv FHomeEnv{"HOME", FHome.Path()};
    TScopedEnv FConfigEnv{"XDG_CONFIG_HOME", FHome / ".config"};
    TScopedEnv FCacheEnv{"XDG_CACHE_HOME", FHome / ".cache"};
    TScopedEnv FDataEnv{"XDG_DATA_HOME", FHome / ".local/share"};
    std::string FErr;
};

TEST_F(RealRunTest, OpensItsWindowRunsFramesRestartsOnF12AndClosesWithItsWindow) {
    WriteGame(true);
    StartPlayer();
    // A search walks the whole window tree and gives up when a window goes
    // away under it, as windows come and go while the player starts: it is
    // asked again until it finds the window.
    std::string window;
    ASSERT_TRUE(WaitUntil([&] {
        window =
            Shell("xdotool search --name '^" + std::string(kTitle) + "$' 2>/dev/null | head -1");
        return !window.empty();
    })) << "no window\n"
        << Stderr();
    // The window shows the picture at double size.
    const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
    EXPECT_NE(geometry.find("WIDTH=640"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=480"), std::string::npos) << geometry;

    ASSERT_TRUE(StderrHas("tessark-trace: reset")) << Stderr();
    ASSERT_TRUE(StderrHas("tessark-trace: frame 60 scene 6")) << "frames do not run\n" << Stderr();

    // The frame counter starts again with the game.
    ASSERT_NO_FATAL_FAILURE(RestartOnF12(window, "frame 30 scene 6"));
    ASSERT_NO_FATAL_FAILURE(CloseAndEndCleanly(window));
}

TEST_F(RealRunTest, ATerminationSignalClosesThePlayerCleanly) {
    WriteGame(true);
    StartPlayer();
    ASSERT_TRUE(StderrHas("tessark-trace: frame 30 scene 6")) << Stderr();
    kill(FPlayerPid, SIGTERM);
    const int status = WaitExit(FPlayerPid);
    ASSERT_NE(status, -1) << "the player did not end on SIGTERM";
    FPlayerPid = 0;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself rather than closing";
    EXPECT_EQ(WEXITSTATUS(status), 0) << Stderr();
}

TEST_F(RealRunTest, MissingDatabaseShowsTheErrorAndEndsWithAFailure) {
    WriteGame(false);
    StartPlayer();
    const std::string message = "Cannot open file " + FGame.Path() + "/Tessark.qdb";
    ASSERT_TRUE(StderrHas(message)) << Stderr();
    // The error box: a window of its own with the game's title, beside the
    // player's window (which has a class).
    std::string box;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& [id, cls] : WindowsNamed(kTitle))
            if (cls.empty()) box = id;
        return !box.empty();
    })) << Shell("xwininfo -root -tree");
    EXPECT_EQ(WaitExit(FPlayerPid, 1), -1) << "the player ended before the box was answered";
    // The box may be listed before it reads its keys, and on a busy machine
    // the player's own window may be listed before it has its class: Return
    // is typed again, to every window of the title without a class as it is
    // listed now, until the player ends.
    int status = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& [id, cls] : WindowsNamed(kTitle))
            if (cls.empty()) Shell("xdotool key --window " + id + " Return 2>/dev/null");
        status = WaitExit(FPlayerPid, 3);
        return status != -1;
    })) << "the player did not end after the error box";
    FPlayerPid = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(Stderr().find("tessark-trace: frame"), std::string::npos);
}

TEST_F(RealRunTest, TheDemoGameGoesFromItsTitleOntoItsMapAndBackOnF12) {
    const std::string maker = std::string(TESSARK_BINARY_DIR) + "/tools/demogame/make-demo-game";
    ASSERT_TRUE(fs::exists(maker)) << maker << " is not built";
    const std::string demo = FWork / "demo";
    ASSERT_EQ(std::system(("'" + maker + "' '" + demo + "'").c_str()), 0);
    FPlayerPid =
        Spawn({FPlayer, "--game", demo, "TestPlay", "ShowTitle", "Window"}, "/dev/null", FErr);
    ASSERT_NE(FPlayerPid, 0);
    std::string window;
    ASSERT_TRUE(WaitUntil([&] {
        window = Shell("xdotool search --name '^Tessark Demo$' 2>/dev/null | head -1");
        return !window.empty();
    })) << "no window\n"
        << Stderr();
    // The title is up and waiting; Return takes New Game, the cursor's first
    // item, and the start map runs.
    ASSERT_TRUE(StderrHas("tessark-trace: frame 120 scene 6")) << Stderr();
    ASSERT_TRUE(Focus(window)) << "the window never got the keyboard";
    ASSERT_TRUE(WaitUntil([&] {
        Shell("xdotool key Return");
        return StderrHas("scene 0", 1, 2);
    })) << "New Game did not reach the map\n"
        << Stderr();
    EXPECT_EQ(Stderr().find("Cannot"), std::string::npos) << Stderr();

    // F12 restarts at the title.
    ASSERT_NO_FATAL_FAILURE(RestartOnF12(window, "scene 6"));
    ASSERT_NO_FATAL_FAILURE(CloseAndEndCleanly(window));
}

}  // namespace
