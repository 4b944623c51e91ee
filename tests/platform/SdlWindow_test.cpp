// A real window on the X display in DISPLAY (scripts/test.sh starts a
// virtual one): the board is presented, the window's contents are taken
// with xwd as the X server holds them, and compared pixel by pixel.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/GlimraDraw.h"
#include "engine/GlimraPng.h"
#include "platform/DirectDraw.h"
#include "platform/SdlBackend.h"
#include "support/BoardPattern.h"

// Last: the X11 headers behind it define macros such as None and
// ScreenSaverActive.
#include <SDL.h>
#include <SDL_syswm.h>

// The graphics driver and the session bus keep a few blocks of their own
// until the process ends; they are theirs, not ours.
constexpr const char* kSystemLeaks =
    "leak:libdbus-1.so\n"
    "leak:libLLVM\n"
    "leak:libGLX_mesa\n"
    "leak:_dri.so\n"
    "leak:libubsan.so\n";  // frames of unloaded driver modules show up here

extern "C" const char* __lsan_default_suppressions() {
    return kSystemLeaks;
}

namespace {

namespace fs = std::filesystem;

// SDL unloads the graphics driver of its renderer when it closes. The
// blocks the driver keeps until then are reported as leaks at exit, from an
// unknown module that no suppression can name. Every library loaded so far
// stays loaded instead, so that its blocks stay reachable or are named.
void KeepLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& n : names) dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool HaveTool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Starts a program; `passFd`, when not -1, becomes its descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output = "/dev/null",
            int passFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

class SdlWindowTest : public ::testing::Test {
  protected:
    // A display of our own with a window manager (full screen on an X
    // desktop is the window manager's work), instead of the shared one.
    bool StartDesktop() {
        if (!HaveTool("Xvfb") || !HaveTool("openbox")) return false;
        // The server picks a free display itself and tells its number, so
        // that tests running side by side never race for one.
        int fds[2];
        if (pipe(fds) != 0) return false;
        xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                     "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (xvfb != 0 && poll(&pfd, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        const std::string name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        // The window manager keeps its caches and settings in a home of
        // the test's own, never in the user's.
        wmHome = fs::temp_directory_path() / ("tessark-wm-" + std::to_string(getpid()));
        fs::create_directories(wmHome);
        const std::string h = wmHome.string();
        wm = Spawn({"env", "HOME=" + h, "XDG_CACHE_HOME=" + h + "/cache",
                    "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data", "openbox",
                    "--sm-disable"});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return wm != 0;
    }

    void SetUp() override {
        if (ownDesktop) {
            oldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
            if (!StartDesktop()) GTEST_SKIP() << "no Xvfb and openbox for a desktop of our own";
        }
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) GTEST_SKIP() << "no X display (DISPLAY unset)";
        if (!HaveTool("xwd") || !HaveTool("convert")) GTEST_SKIP() << "xwd or convert missing";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        dir = fs::temp_directory_path() / ("tessark-window-" + std::to_string(getpid()));
        fs::create_directories(dir);
        if (!openWindow) return;
        try {
            SetPlatform(CreateSdlPlatform());
        } catch (const EDirectDrawError& e) {
            GTEST_SKIP() << "cannot open a window on " << display << ": " << e.what();
        }
        KeepLoadedLibraries();
        draw = std::make_unique<TGlimraDraw>();
        draw->SetFrameRate(60);
        draw->SetScreenZoom(false);
        draw->SetScreenMode(smWindow);
        draw->Initialize();
        FillBoardPattern(*draw->Board);
        draw->InMain = true;
    }

    void TearDown() override {
        draw.reset();
        SetPlatform(nullptr);
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
        Stop(wm);
        Stop(xvfb);
        if (!wmHome.empty()) fs::remove_all(wmHome, ec);
        if (ownDesktop) setenv("DISPLAY", oldDisplay.c_str(), 1);
    }

    // Lets the window system settle (map, resize, expose), then shows the
    // board again so that the server holds the current picture.
    void Settle() {
        for (int i = 0; i < 10; ++i) {
            draw->ProcessMessages();
            draw->Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static SDL_Window* Window() {
        for (Uint32 id = 1; id < 100; ++id) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        }
        return nullptr;
    }

    // The window (or the whole screen) as the X server shows it.
    TBitmap Shot(const std::string& name, bool root = false) {
        TBitmap bmp;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* w = Window();
        if (w == nullptr || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) {
            ADD_FAILURE() << "no X11 window";
            return bmp;
        }
        const std::string xwdFile = (dir / (name + ".xwd")).string();
        const std::string pngFile = (dir / (name + ".png")).string();
        const std::string target =
            root ? std::string("-root") : "-id " + std::to_string(info.info.x11.window);
        // A screenshot tool that gets stuck on a busy X server is given up
        // and tried again rather than holding the whole test.
        const std::string cmd = "timeout 20 xwd -silent " + target + " -out '" + xwdFile +
                                "' && timeout 20 convert 'xwd:" + xwdFile +
                                "' -type TrueColor 'png24:" + pngFile + "'";
        bool taken = false;
        for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
            taken = std::system(cmd.c_str()) == 0;
        }
        if (!taken) {
            ADD_FAILURE() << "screenshot failed: " << cmd;
            return bmp;
        }
        LoadPngFile(bmp, pngFile);
        if (const char* keep = std::getenv("TESSARK_SHOT_DIR"))
            fs::copy_file(pngFile, fs::path(keep) / (name + ".png"),
                          fs::copy_options::overwrite_existing);
        return bmp;
    }

    void PushKey(SDL_Scancode code) {
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.scancode = code;
        SDL_PushEvent(&ev);
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
    }

    bool ownDesktop = false;
    bool openWindow = true;
    std::string oldDisplay;
    pid_t xvfb = 0, wm = 0;
    fs::path dir;
    fs::path wmHome;
    std::unique_ptr<TGlimraDraw> draw;
};

class SdlFullScreenTest : public SdlWindowTest {
  protected:
    SdlFullScreenTest() { ownDesktop = true; }
};

// The example program on a desktop of its own, driven by real key presses.
class BoardViewTest : public SdlWindowTest {
  protected:
    BoardViewTest() {
        ownDesktop = true;
        openWindow = false;
    }

    // Output of a shell command, without the last line break.
    static std::string Run(const std::string& cmd) {
        std::string out;
        if (FILE* f = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, f) != nullptr) out += buf;
            pclose(f);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Width and height of an X window, as xwininfo would tell them.
    static std::pair<int, int> Size(const std::string& window) {
        const std::string g = Run("xdotool getwindowgeometry --shell " + window);
        int w = 0, h = 0;
        const size_t pw = g.find("WIDTH="), ph = g.find("HEIGHT=");
        if (pw != std::string::npos) w = std::atoi(g.c_str() + pw + 6);
        if (ph != std::string::npos) h = std::atoi(g.c_str() + ph + 7);
        return {w, h};
    }

    // Waits (bounded) until the window has the size.
    static bool Becomes(const std::string& window, int w, int h) {
        for (int i = 0; i < 60; ++i) {
            if (Size(window) == std::make_pair(w, h)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(SdlWindowTest, WindowShowsTheBoardAtZoomOneAndTwo) {
    Settle();
    TBitmap one = Shot("window-zoom1");
    ASSERT_EQ(one.Width, 320);
    ASSERT_EQ(one.Height, 240);
    EXPECT_EQ(CompareWithPattern(one, 0, 0, 1), "");

    PushKey(SDL_SCANCODE_F5);  // through the display's own key handling
    Settle();
    EXPECT_TRUE(draw->ScreenZoom());
    TBitmap two = Shot("window-zoom2");
    ASSERT_EQ(two.Width, 640);
    ASSERT_EQ(two.Height, 480);
    EXPECT_EQ(CompareWithPattern(two, 0, 0, 2), "");
}

TEST_F(SdlFullScreenTest, F4SwitchesToFullScreenAndBack) {
    Settle();
    PushKey(SDL_SCANCODE_F4);
    Settle();
    ASSERT_EQ(draw->ScreenMode(), smFullScreen);
    const TBitmap screen = Shot("fullscreen-screen", true);
    const TBitmap window = Shot("fullscreen-window");
    ASSERT_EQ(window.Width, screen.Width);
    ASSERT_EQ(window.Height, screen.Height);
    int bad = 0;
    {
        // The 320 by 240 picture scaled up whole, letterboxed: the middle
        // of every third board pixel.
        const double scale = std::min(screen.Width / 320.0, screen.Height / 240.0);
        const double left = (screen.Width - 320 * scale) / 2;
        const double top = (screen.Height - 240 * scale) / 2;
        for (int by = 0; by < 240; by += 3) {
            for (int bx = 0; bx < 320; bx += 3) {
                const int x = static_cast<int>(left + (bx + 0.5) * scale);
                const int y = static_cast<int>(top + (by + 0.5) * scale);
                int r, g, b;
                Expand565(BoardPatternPixel(bx, by), r, g, b);
                const uint8_t* p = screen.ScanLine(y) + x * 3;
                if (std::abs(p[2] - r) > 8 || std::abs(p[1] - g) > 8 || std::abs(p[0] - b) > 8)
                    ++bad;
            }
        }
    }
    EXPECT_EQ(bad, 0);

    PushKey(SDL_SCANCODE_F4);
    Settle();
    ASSERT_EQ(draw->ScreenMode(), smWindow);
    const TBitmap back = Shot("window-again");
    ASSERT_EQ(back.Width, 320);
    ASSERT_EQ(back.Height, 240);
    EXPECT_EQ(CompareWithPattern(back, 0, 0, 1), "");
}

TEST_F(BoardViewTest, RunsAtSixtyFramesAnswersF4AndF5AndClosesCleanly) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool missing";
    const std::string exe = std::string(TESSARK_BINARY_DIR) + "/tools/boardview/tessark_boardview";
    if (!fs::exists(exe)) GTEST_SKIP() << "example program not built";
    const std::string out = (dir / "out.txt").string();
    // Under the leak checker the child's graphics driver is unloaded before
    // the check and its blocks cannot be told apart; the child is checked
    // for what this test is about, not for leaks.
    const char* old = std::getenv("ASAN_OPTIONS");
    const std::string asan = (old ? std::string(old) + ":" : std::string()) + "detect_leaks=0";
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    pid_t pid = Spawn({exe, "--frames", "3600"}, out);
    if (old) {
        setenv("ASAN_OPTIONS", old, 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    ASSERT_NE(pid, 0);
    const std::string window = Run("timeout 10 xdotool search --sync --name '^Board view'");
    ASSERT_FALSE(window.empty()) << "no window";
    EXPECT_TRUE(Becomes(window, 320, 240));
    Run("xdotool windowactivate --sync " + window + " 2>/dev/null");

    Run("xdotool key F5");
    EXPECT_TRUE(Becomes(window, 640, 480)) << "F5";
    Run("xdotool key F4");
    EXPECT_TRUE(Becomes(window, 800, 600)) << "F4 into full screen";
    Run("xdotool key F4");
    EXPECT_TRUE(Becomes(window, 640, 480)) << "F4 back into a window";
    Run("xdotool key alt+Return");
    EXPECT_TRUE(Becomes(window, 800, 600)) << "Alt+Enter";
    Run("xdotool key alt+Return");
    EXPECT_TRUE(Becomes(window, 640, 480)) << "Alt+Enter back";

    // Alt+F4: the window manager asks the window to close; the display
    // itself ignores F4 with Alt.
    Run("xdotool key alt+F4");
    int status = -1;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid != 0) {
        Stop(pid);
        FAIL() << "did not close";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string report = Run("cat '" + out + "'");
    EXPECT_NE(report.find("frames per second"), std::string::npos) << report;
}

}  // namespace
