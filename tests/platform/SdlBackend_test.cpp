// The SDL backend on SDL's offscreen video driver: no display needed.
#include "platform/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/GlimraDraw.h"
#include "engine/GlimraPng.h"
#include "platform/DirectDraw.h"
#include "platform/Streams.h"
#include "support/BoardPattern.h"

namespace {

// With TESSARK_SHOT_DIR set, captured frames are kept there as PNG files.
void KeepShot(const TBitmap& frame, const std::string& name) {
    const char* dir = std::getenv("TESSARK_SHOT_DIR");
    if (dir == nullptr) return;
    TFileStream f(std::string(dir) + "/" + name + ".png", TFileMode::fmCreate);
    WritePng(frame, f);
}

// Gives each test a fresh SDL platform and tears it down again. Tests drive the platform through
// p, put synthetic input into SDL's queue with Push and take the translated events out with Pump.
class SdlBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads the driver's name when its video part starts, so this has to come before the
        // platform is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        try {
            // Only EDirectDrawError turns into a skip; any other exception still fails the test.
            SetPlatform(CreateSdlPlatform());
        } catch (const EDirectDrawError& e) {
            GTEST_SKIP() << "SDL offscreen video is not available: " << e.what();
        }
        p = &Platform();
    }
    void TearDown() override {
        // The drawing object works on the platform, so it has to go first. This also runs after a
        // skipped SetUp, when draw is still null and the reset does nothing.
        draw.reset();
        SetPlatform(nullptr);
    }

    // Settings are made before Initialize, and the board is filled after it. A second call
    // replaces the drawing object of the first, so references from an earlier call are dead from
    // then on.
    TGlimraDraw& MakeDraw(bool zoom) {
        draw = std::make_unique<TGlimraDraw>();
        draw->SetFrameRate(60);
        draw->SetScreenZoom(zoom);
        draw->SetScreenMode(smWindow);
        draw->Initialize();
        FillBoardPattern(*draw->Board);
        return *draw;
    }

    // Takes events until the queue is empty. Tests also call it just to clear out what opening the
    // window left behind.
    std::vector<TPlatformEvent> Pump() {
        std::vector<TPlatformEvent> out;
        TPlatformEvent e;
        while (p->PollEvent(e)) out.push_back(e);
        return out;
    }

    // Static, so that a thread without access to the fixture can call it as well.
    static void Push(Uint32 type, SDL_Scancode code = SDL_SCANCODE_UNKNOWN, Uint16 mod = 0) {
        SDL_Event ev;
        // Fields that are not set below must be zero, or the backend would read leftovers from the
        // stack.
        SDL_zero(ev);
        ev.type = type;
        // SDL_Event is a union, so the key fields may be filled only for key events.
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.key.keysym.scancode = code;
            ev.key.keysym.mod = mod;
        }
        SDL_PushEvent(&ev);
    }

    // Borrowed: it points at the installed platform and is dead once TearDown has removed that.
    TPlatform* p = nullptr;
    std::unique_ptr<TGlimraDraw> draw;
};

TEST_F(SdlBackendTest, PresentsTheBoardAtZoomOneAndTwo) {
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoom 2" : "zoom 1");
        TGlimraDraw& d = MakeDraw(zoom);
        Pump();
        d.Present();
        TBitmap frame;
        ASSERT_TRUE(p->CaptureFrame(frame));
        KeepShot(frame, zoom ? "offscreen-zoom2" : "offscreen-zoom1");
        ASSERT_EQ(frame.Width, zoom ? 640 : 320);
        ASSERT_EQ(frame.Height, zoom ? 480 : 240);
        // The comparison returns a description of the first trouble as text, so an empty string
        // means that the picture matches.
        EXPECT_EQ(CompareWithPattern(frame, 0, 0, zoom ? 2 : 1), "");
    }
}

TEST_F(SdlBackendTest, AnUnchangedBoardKeepsItsPictureAndAChangedOneIsShown) {
    TGlimraDraw& d = MakeDraw(true);
    Pump();
    d.Present();
    d.Present();  // the same picture: nothing to draw again
    TBitmap frame;
    ASSERT_TRUE(p->CaptureFrame(frame));
    EXPECT_EQ(CompareWithPattern(frame, 0, 0, 2), "");
    // One changed pixel is a changed picture.
    d.Board->ScanLine(239)[319] = static_cast<uint16_t>(~d.Board->ScanLine(239)[319]);
    // The inverted pixel is the very last one of the 320 by 240 board, so a check for changes that
    // stopped early would keep the old picture.
    d.Present();
    ASSERT_TRUE(p->CaptureFrame(frame));
    EXPECT_NE(CompareWithPattern(frame, 0, 0, 2), "");
    FillBoardPattern(*d.Board);
    d.Present();
    ASSERT_TRUE(p->CaptureFrame(frame));
    EXPECT_EQ(CompareWithPattern(frame, 0, 0, 2), "");
}

TEST(SdlRenderer, SoftwareRasterizersAreKnownByTheirNames) {
    // The name may stand anywhere in the text, as in "zink (llvmpipe)". The mention of LLVM alone
    // must not count, since the radeonsi driver for real hardware names it too.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"zink (llvmpipe)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(IsSoftwareRasterizer(name), software) << name;
}

TEST_F(SdlBackendTest, TheBoardSurvivesARendererReset) {
    TGlimraDraw& d = MakeDraw(false);
    Pump();
    d.Present();
    Push(SDL_RENDER_DEVICE_RESET);
    bool exposed = false;
    // The whole batch is searched, because other events may arrive along with the one that asks
    // for a redraw.
    for (const TPlatformEvent& e : Pump()) exposed |= e.Kind == TPlatformEventKind::Exposed;
    EXPECT_TRUE(exposed);
    d.Present();  // a fresh texture on a fresh renderer
    TBitmap frame;
    ASSERT_TRUE(p->CaptureFrame(frame));
    EXPECT_EQ(CompareWithPattern(frame, 0, 0, 1), "");
}

TEST_F(SdlBackendTest, KeysFromThePumpAreLatched) {
    TGlimraDraw& d = MakeDraw(false);
    (void)d;
    Pump();
    EXPECT_TRUE(p->Active());  // no window system: shown means focused
    // Down and up within one pump: the key is never down when read.
    Push(SDL_KEYDOWN, SDL_SCANCODE_Z, KMOD_LALT);
    Push(SDL_KEYUP, SDL_SCANCODE_Z);
    const std::vector<TPlatformEvent> events = Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, TPlatformEventKind::KeyDown);
    EXPECT_EQ(events[0].Key, scZ);
    EXPECT_TRUE(events[0].Alt);
    EXPECT_EQ(events[1].Kind, TPlatformEventKind::KeyUp);
    // IsKeyDown tells the present state, and the key is already up. ReadKeys also reports a press
    // since the last read and then forgets it, so a quick tap is seen exactly once.
    EXPECT_FALSE(p->IsKeyDown(scZ));
    TKeySet keys;
    p->ReadKeys(keys);
    EXPECT_TRUE(keys.Has(scZ));
    p->ReadKeys(keys);
    EXPECT_FALSE(keys.Has(scZ));

    Push(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    Pump();
    EXPECT_TRUE(p->IsKeyDown(scKeypadEnter));
    p->ReadKeys(keys);
    // The second read is the one that counts: no release was pushed, so a held key has to be there
    // again after its latch was cleared.
    p->ReadKeys(keys);
    EXPECT_TRUE(keys.Has(scKeypadEnter));
}

TEST_F(SdlBackendTest, DisplayKeysWorkThroughTheRealPump) {
    TGlimraDraw& d = MakeDraw(false);
    Pump();
    d.InMain = true;
    Push(SDL_KEYDOWN, SDL_SCANCODE_F5);
    d.ProcessMessages();
    // The draw object was made with zoom off, so one press of F5 turns it on.
    EXPECT_TRUE(d.ScreenZoom());
    d.Present();
    TBitmap frame;
    ASSERT_TRUE(p->CaptureFrame(frame));
    EXPECT_EQ(frame.Width, 640);
    EXPECT_EQ(CompareWithPattern(frame, 0, 0, 2), "");
    Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
    // The exception leaves ProcessMessages in the middle of a poll round, which is why the quit
    // below may need more than one call.
    EXPECT_THROW(d.ProcessMessages(), EGlimraDrawReset);
    // SDL ends one poll round at the point where the round began: an event
    // pushed after an interrupted round comes with the next one.
    Push(SDL_QUIT);
    // The first throw ends the loop. If three rounds pass without one, the expectation fails
    // instead of hanging.
    EXPECT_THROW(for (int round = 0; round < 3; ++round) d.ProcessMessages(), EGlimraDrawAbort);
    // The abort has already released the board, so nothing may be drawn through d after this.
    EXPECT_EQ(d.Board, nullptr);
}

TEST_F(SdlBackendTest, TimerRunsOnItsOwnThreadUntilStopped) {
    std::atomic<int> calls{0};
    std::atomic<bool> otherThread{false};
    const std::thread::id self = std::this_thread::get_id();
    const TTimerId id = p->StartTimer(10, [&] {
        otherThread = std::this_thread::get_id() != self;
        ++calls;
    });
    ASSERT_NE(id, 0);
    // Waits at most about five seconds, 500 times 10 milliseconds, and leaves early once three
    // calls have been counted.
    for (int i = 0; i < 500 && calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p->StopTimer(id);
    EXPECT_GE(calls.load(), 3);
    EXPECT_TRUE(otherThread.load());
    // Read after StopTimer has returned. The callback refers to locals of this test, so a call
    // that came later would also touch variables that may be gone.
    const int after = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), after);
}

TEST_F(SdlBackendTest, ATimerMayStopItselfFromItsCallback) {
    // The thread runs on after its timer is gone; under the address
    // sanitizer any use of the freed timer would be caught.
    std::atomic<int> calls{0};
    // Atomic because the first callback may run before StartTimer has returned and its result is
    // stored. The callback waits for a value other than 0, since it would otherwise stop a timer
    // with no id.
    std::atomic<TTimerId> id{0};
    std::atomic<bool> stopped{false};
    id = p->StartTimer(5, [&] {
        ++calls;
        while (id.load() == 0) std::this_thread::yield();
        p->StopTimer(id.load());
        stopped = true;
    });
    ASSERT_NE(id.load(), 0);
    for (int i = 0; i < 500 && !stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(stopped.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The pause is ten periods long, so a timer that survived its own stop would have raised the
    // count.
    EXPECT_EQ(calls.load(), 1);
    p->StopTimer(id.load());  // already gone: nothing happens
}

TEST_F(SdlBackendTest, ClockWaitsAndScreenSaver) {
    const int64_t t0 = p->Milliseconds();
    Pump();
    // The queue was just emptied, so the wait runs into its deadline and reports that nothing
    // came.
    EXPECT_FALSE(p->WaitEvent(20));
    EXPECT_GE(p->Milliseconds(), t0 + 20);  // the whole time, not a first look
    p->PostQuit();
    // A negative time means no deadline. The quit is already queued, so this returns at once, and
    // it leaves the event for Pump to fetch.
    EXPECT_TRUE(p->WaitEvent(-1));
    const std::vector<TPlatformEvent> events = Pump();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, TPlatformEventKind::Quit);

    // An event from another thread ends a wait without a deadline.
    std::thread poster([] {
        // The delay gives the main thread time to be inside its wait before the event arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Push(SDL_QUIT);
    });
    EXPECT_TRUE(p->WaitEvent(-1));
    // A std::thread that is destroyed while still joinable ends the program, so it is joined
    // before any assertion that could leave the test.
    poster.join();
    ASSERT_FALSE(Pump().empty());

    EXPECT_TRUE(p->ScreenSaverEnabled());
    p->SetScreenSaverEnabled(false);
    EXPECT_FALSE(p->ScreenSaverEnabled());
    p->SetScreenSaverEnabled(true);
    EXPECT_TRUE(p->ScreenSaverEnabled());
    EXPECT_GE(p->DesktopBitsPerPixel(), 16);
}

}  // namespace
