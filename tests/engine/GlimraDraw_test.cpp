/*
 * Drives a TGlimraDraw against a simulated machine whose clock moves when a test advances it or a
 * wait consumes time, so timing can be checked to the millisecond without real delays. A test
 * usually builds the display through the fixture, then queues events, keys or timed callbacks on
 * the platform and calls the display's waits, mode setters or present routine. Results are read
 * back from both sides: the display's schedule and properties, and the platform's recorded window,
 * frames and message boxes. The schedule is BaseTime plus FrameIndex frame lengths, and most
 * timing tests call ResetTiming first so their numbers start from a known base. Resets and aborts
 * travel as exceptions out of the waits, and the later tests check who catches them.
 */
#include "engine/GlimraDraw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/HeadlessBackend.h"
#include "support/BoardPattern.h"
#include "support/ScopedEngine.h"

namespace {

using ::testing::HasSubstr;

// Gives each test its own machine and a place for one display. The settings made here are the
// basis for the millisecond figures in the timing tests.
class GlimraDrawTest : public ::testing::Test {
  protected:
    // The display as the main window sets it up, on a fresh headless machine.
    TGlimraDraw& Make(TScreenMode mode, bool zoom = true, bool initialize = true) {
        // When a test calls this again, the new display is constructed before the assignment
        // destroys the old one, so both exist for a moment on the same machine.
        draw = std::make_unique<TGlimraDraw>();
        // At 60 frames a second a slot is 16.67 ms. With a maximum lag of 20, drawing stops from a
        // lag of 10 and the schedule restarts from a lag of 21. Changing either number invalidates
        // the expected times below.
        draw->SetFrameRate(60);
        draw->SetMaxLag(20);
        draw->SetScreenZoom(zoom);
        draw->SetScreenMode(mode);
        // Comes after the setters, which do not touch the machine before this call, so the window
        // or full screen is set up once with its final settings.
        if (initialize) draw->Initialize();
        return *draw;
    }

    // Handles the events the mode change queued (the window asks to be drawn).
    void Drain() {
        // The events are dropped here and never reach ProcessMessages. Tests that record paints
        // need this, because a paint request left over from the mode change would show up as an
        // extra entry or use up time inside a wait.
        TPlatformEvent e;
        while (h->PollEvent(e)) {
        }
    }

    // The machine before the display, which goes first.
    TScopedHeadless machine;
    // Initialised from machine, so it must stay declared after it. It does not own the platform,
    // and a test that installs another machine has to point it there.
    THeadlessPlatform* h = &machine.Platform();
    std::unique_ptr<TGlimraDraw> draw;
};

// ---- Properties ---------------------------------------------------------------

TEST_F(GlimraDrawTest, PropertyWritersKeepTheirLimits) {
    // A display built directly, without Make, so that the defaults are seen before any setter has
    // run.
    TGlimraDraw d;
    EXPECT_EQ(d.FrameRate(), 20);
    EXPECT_DOUBLE_EQ(d.MsPerFrame, 50.0);
    EXPECT_EQ(d.MaxLag(), 4);
    EXPECT_EQ(d.ScreenMode(), smFullScreen);
    EXPECT_FALSE(d.ScreenZoom());
    EXPECT_TRUE(d.LowResolution());
    EXPECT_TRUE(d.UseMovie());
    // A rate of zero or below is ignored and the old one stays. The frame length is 1000 divided
    // by the rate, so zero could not be stored usefully.
    d.SetFrameRate(0);
    d.SetFrameRate(-5);
    EXPECT_EQ(d.FrameRate(), 20);
    d.SetFrameRate(60);
    EXPECT_DOUBLE_EQ(d.MsPerFrame, 1000.0 / 60);
    // Unlike the frame rate, a lag that is too small is not ignored but raised to 1.
    for (int lag : {0, 1, -3}) {
        d.SetMaxLag(lag);
        EXPECT_EQ(d.MaxLag(), 1) << lag;
    }
    d.SetMaxLag(2);
    EXPECT_EQ(d.MaxLag(), 2);
    ASSERT_NE(d.Board, nullptr);
    EXPECT_EQ(d.Board->Width(), 320);
    EXPECT_EQ(d.Board->Height(), 240);
    // Before Initialize nothing reaches the machine.
    d.SetScreenMode(smWindow);
    d.SetScreenZoom(true);
    EXPECT_FALSE(h->WindowShown);
}

// ---- Frame clock ----------------------------------------------------------------

TEST_F(GlimraDrawTest, SixtyWaitsMoveTheBaseByExactlyOneSecond) {
    TGlimraDraw& d = Make(smWindow);
    d.ResetTiming();
    const int64_t base = d.BaseTime;
    // Wait k ends once the clock has passed slot k - 1. Wait 1 ends at base + 1, wait 2 at base +
    // 17 (slot at 16.67) and wait 60 at base + 984 (slot at 983.33).
    for (int k = 1; k <= 60; ++k) {
        d.WaitFrame();
        // Each wait ends at the first millisecond past its slot.
        const int64_t slotEnd = base + static_cast<int64_t>((k - 1) * 1000.0 / 60) + 1;
        ASSERT_EQ(d.Elapsed(), slotEnd) << "wait " << k;
        if (k < 60) {
            ASSERT_EQ(d.FrameIndex, k);
        }
    }
    // Completing a full second moves the base on by 1000 ms and sets the index back to 0, so the
    // rounding of single slots never adds up. The clock still reads base + 984 here, which means
    // the base lies 16 ms ahead of it until the next wait.
    EXPECT_EQ(d.BaseTime, base + 1000);
    EXPECT_EQ(d.FrameIndex, 0);
    d.WaitFrame();
    EXPECT_EQ(d.Elapsed(), base + 1001);
    EXPECT_EQ(d.FrameIndex, 1);
}

TEST_F(GlimraDrawTest, TheClockGoesOnAfterMoreThanTwentyFiveDays) {
    // A signed 32-bit millisecond count overflows after 24.8 days of running.
    TGlimraDraw& d = Make(smWindow);
    d.ResetTiming();
    h->Advance((int64_t(1) << 31) + 5000);
    d.WaitFrame();  // far behind: a fresh schedule from now
    const int64_t base = d.BaseTime;
    EXPECT_GT(base, INT32_MAX);
    // The wait above already used slot 0 of the new schedule. Sixty more take the index from 1
    // through the wrap at 60 and back to 1, with the base one second later.
    for (int k = 0; k < 60; ++k) d.WaitFrame();
    EXPECT_EQ(d.BaseTime, base + 1000);
    EXPECT_EQ(d.FrameIndex, 1);
    EXPECT_EQ(d.Elapsed(), base + 1001);
}

TEST_F(GlimraDrawTest, LagCountRoundsTiesToEven) {
    TGlimraDraw& d = Make(smWindow);
    d.SetFrameRate(20);  // 50 ms a frame, exact in binary
    struct {
        int64_t after;
        int32_t lag;
    } cases[] = {{0, 0}, {24, 0}, {25, 0}, {26, 1}, {75, 2}, {125, 2}, {175, 4}, {1000, 20}};
    for (const auto& c : cases) {
        d.ResetTiming();
        h->Advance(c.after);
        EXPECT_EQ(d.LagCount(), c.lag) << c.after << " ms";
    }
    // Frames already waited for count against the lag.
    d.ResetTiming();
    // 100 ms is two frames, and three are already counted, so the result is 2 - 3 = -1. A negative
    // lag means the program is ahead of its schedule.
    d.FrameIndex = 3;
    h->Advance(100);
    EXPECT_EQ(d.LagCount(), -1);

    // At 60 frames a second the stored frame length is a little over
    // 50/3 ms, so these lie just below a half in extended precision (where
    // the lag is worked out) and would round up to a tie in doubles.
    d.SetFrameRate(60);
    // Taken as exact ties, 25 ms (1.5 frames) would give 2 and 325 ms (19.5) would give 20, where
    // 1 and 19 are wanted. 175 ms (10.5) gives 10 either way. The last row, 342 ms, is 20.52
    // frames and is no tie at all.
    struct {
        int32_t frameIndex;
        int64_t after;
        int32_t lag;
    } sixty[] = {{0, 25, 1}, {0, 175, 10}, {0, 325, 19}, {3, 75, 1}, {6, 125, 1}, {0, 342, 21}};
    for (const auto& c : sixty) {
        d.ResetTiming();
        d.FrameIndex = c.frameIndex;
        h->Advance(c.after);
        EXPECT_EQ(d.LagCount(), c.lag) << "frame " << c.frameIndex << ", " << c.after << " ms";
    }
}

TEST_F(GlimraDrawTest, DrawingIsSkippedFromHalfTheMaximumLag) {
    TGlimraDraw& d = Make(smWindow);
    // The main loop's rule: draw while LagCount < MaxLag div 2.
    d.ResetTiming();
    h->Advance(155);  // 9.3 frames
    EXPECT_EQ(d.LagCount(), 9);
    EXPECT_LT(d.LagCount(), d.MaxLag() / 2);
    h->Advance(12);  // 10.02 frames
    EXPECT_EQ(d.LagCount(), 10);
    EXPECT_GE(d.LagCount(), d.MaxLag() / 2);
}

TEST_F(GlimraDrawTest, LagWithinTheLimitIsCaughtUpAndBeyondItResetsTheSchedule) {
    TGlimraDraw& d = Make(smWindow);
    d.ResetTiming();
    // 20 frames behind (the limit): the waits return at once until caught up.
    h->Advance(333);
    ASSERT_EQ(d.LagCount(), 20);
    const int64_t base = d.BaseTime;
    d.WaitFrame();
    EXPECT_EQ(d.BaseTime, base);
    EXPECT_EQ(d.FrameIndex, 1);
    EXPECT_EQ(d.Elapsed(), base + 334);

    // 21 frames behind: the next wait starts a fresh schedule.
    d.ResetTiming();
    // 350 ms is 21 frames, one more than the maximum.
    h->Advance(350);
    ASSERT_EQ(d.LagCount(), 21);
    const int64_t resetAt = d.Elapsed() + 1;  // after the wait's 1 ms sleep
    d.WaitFrame();
    // The base becomes the time after the opening sleep. Slot 0 then starts at that moment, and
    // the wait ends one millisecond later with the index at 1.
    EXPECT_EQ(d.BaseTime, resetAt);
    EXPECT_EQ(d.FrameIndex, 1);
    EXPECT_EQ(d.Elapsed(), resetAt + 1);
}

// This restart is separate from the one for lag. After the slow repaint the clock is at base + 68,
// about 4.1 frames in with an index of 2, so the lag is 2 and far below the limit of 20.
TEST_F(GlimraDrawTest, AWaitThatTookThreeSlotsRestartsTheSchedule) {
    TGlimraDraw& d = Make(smWindow);
    Drain();
    d.ResetTiming();
    d.WaitFrame();
    d.WaitFrame();
    ASSERT_EQ(d.FrameIndex, 2);
    // Repainting inside the wait takes 50 ms (three slots).
    h->OnPresent = [&](const THeadlessFrame&) { h->Advance(50); };
    h->QueueEvent(TPlatformEvent{TPlatformEventKind::Exposed});
    d.WaitFrame();
    // The wait spent 51 ms, more than three slots of 16.67 ms. The schedule restarts as the wait
    // ends, which leaves the index at 0 and the base at the present time, whereas a restart for
    // lag leaves the index at 1.
    EXPECT_EQ(d.FrameIndex, 0);
    EXPECT_EQ(d.BaseTime, d.Elapsed());
}

TEST_F(GlimraDrawTest, EventsInAWaitAreHandledOnlyAfterItsOpeningMillisecond) {
    TGlimraDraw& d = Make(smWindow);
    Drain();
    d.ResetTiming();
    d.WaitFrame();
    // The next slot is 16 ms off. An event there at once, and one that
    // comes later inside the wait, are each painted when they may be.
    const int64_t opened = d.Elapsed();
    std::vector<int64_t> painted;
    h->OnPresent = [&](const THeadlessFrame&) { painted.push_back(d.Elapsed()); };
    h->QueueEvent(TPlatformEvent{TPlatformEventKind::Exposed});
    // The callback runs when the virtual clock gets there, so the event arrives while the wait is
    // under way. Painting it at opened + 9, and not at the slot's end, shows that the wait wakes
    // for events.
    h->At(opened + 9, [&] { h->QueueEvent(TPlatformEvent{TPlatformEventKind::Exposed}); });
    d.WaitFrame();
    EXPECT_EQ(painted, (std::vector<int64_t>{opened + 1, opened + 9}));
    EXPECT_EQ(d.Elapsed(), d.BaseTime + 17);  // the first millisecond past the slot
}

TEST_F(GlimraDrawTest, AnInactiveProgramBlocksUntilAnEventComes) {
    TGlimraDraw& d = Make(smWindow);
    Drain();
    d.ResetTiming();
    h->SetActive(false);
    // Must be scheduled before the wait. It is what ends the blocking wait, since the simulated
    // clock has nothing else to run towards.
    h->At(h->Now + 5000, [&] { h->SetActive(true); });
    d.WaitFrame();
    // One blocking wait, no polling loop; the schedule starts again afterwards.
    EXPECT_EQ(h->WaitForeverCount, 1);
    EXPECT_GE(h->Now, 5000);
    EXPECT_EQ(d.FrameIndex, 1);
    EXPECT_LE(d.Elapsed() - d.BaseTime, 2);
    EXPECT_TRUE(h->CursorVisible == false);

    // Nothing will ever come: a real machine would sleep for good.
    h->SetActive(false);
    // With no event queued and no callback scheduled, the simulated machine throws where a real
    // one would hang, so the test can end.
    EXPECT_THROW(d.WaitFrame(), EHeadlessStall);
}

// ---- Screen modes -------------------------------------------------------------------

TEST_F(GlimraDrawTest, DisplayRectangleFollowsModeResolutionAndZoom) {
    using M = THeadlessPlatform::TMode;
    // A refused mode with rate -1 is refused at every rate, and one with rate 60 at that rate
    // alone. In the expected rate, 0 stands for the display's default. lowResAfter differs from
    // lowRes when falling back from 320 to 640 has changed the property.
    struct Case {
        const char* name;
        TScreenMode mode;
        bool lowRes, zoom;
        std::vector<M> refused;
        TRect rect;
        int32_t width, height, rate;
        bool lowResAfter;
    } cases[] = {
        {"window", smWindow, true, false, {}, Rect(0, 0, 320, 240), 320, 240, 0, true},
        {"window zoomed", smWindow, true, true, {}, Rect(0, 0, 640, 480), 640, 480, 0, true},
        {"full 320", smFullScreen, true, false, {}, Rect(0, 0, 320, 240), 320, 240, 60, true},
        {"full 320 zoom", smFullScreen, true, true, {}, Rect(0, 0, 320, 240), 320, 240, 60, true},
        {"full 320 default rate",
         smFullScreen,
         true,
         false,
         {{320, 240, 60}},
         Rect(0, 0, 320, 240),
         320,
         240,
         0,
         true},
        {"no 320 mode",
         smFullScreen,
         true,
         true,
         {{320, 240, -1}},
         Rect(0, 0, 640, 480),
         640,
         480,
         60,
         false},
        {"full 640 zoom", smFullScreen, false, true, {}, Rect(0, 0, 640, 480), 640, 480, 60, false},
        {"full 640 centred",
         smFullScreen,
         false,
         false,
         {},
         Rect(160, 120, 480, 360),
         640,
         480,
         60,
         false},
        {"full 640 default rate",
         smFullScreen,
         false,
         false,
         {{640, 480, 60}},
         Rect(160, 120, 480, 360),
         640,
         480,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new machine, so h is set again before the refused modes are filled
        // in and before the display is built. The display is local to the loop body and is gone
        // before the next machine is installed.
        h = &UseHeadlessPlatform();
        h->RefusedModes = c.refused;
        TGlimraDraw d;
        d.SetLowResolution(c.lowRes);
        d.SetScreenZoom(c.zoom);
        d.SetScreenMode(c.mode);
        int modeChanges = 0;
        // Attached before Initialize so that its mode change is counted. The count must be 1 even
        // when several modes are tried before one is accepted.
        d.OnModeChange = [&](void* sender) {
            EXPECT_EQ(sender, &d);
            ++modeChanges;
        };
        d.Initialize();
        // An unzoomed picture in a 640 by 480 mode is centred: (640 - 320) / 2 = 160 from the left
        // and (480 - 240) / 2 = 120 from the top, hence 160, 120, 480, 360.
        EXPECT_EQ(d.DisplayRect, c.rect);
        EXPECT_EQ(h->FullScreen, c.mode == smFullScreen);
        EXPECT_EQ(h->DisplayWidth, c.width);
        EXPECT_EQ(h->DisplayHeight, c.height);
        if (c.mode == smFullScreen) {
            EXPECT_EQ(h->FullScreenRate, c.rate);
        }
        EXPECT_EQ(d.LowResolution(), c.lowResAfter);
        EXPECT_EQ(modeChanges, 1);
    }
}

TEST_F(GlimraDrawTest, NoFullScreenModeAtAllRaisesTheLastAttemptsError) {
    // Both sizes are refused at any rate, so the attempts run from 320 down to the last one at
    // 640.
    h->RefusedModes = {{320, 240, -1}, {640, 480, -1}};
    TGlimraDraw d;
    d.SetScreenMode(smFullScreen);
    try {
        d.Initialize();
        FAIL() << "no error";
    } catch (const EDirectDrawError& e) {
        EXPECT_EQ(e.ErrorCode, DDERR_UNSUPPORTEDMODE);
        EXPECT_STREQ(e.what(), "DirectDraw Error\r(DDERR_UNSUPPORTEDMODE)");
    }
    // The property stays at the fallback's value although that failed too, which shows that the
    // 320 modes were given up before the error was raised.
    EXPECT_FALSE(d.LowResolution());
}

TEST_F(GlimraDrawTest, ZoomSwitchesTheWindowSizeAndTheCentredFullScreenPicture) {
    TGlimraDraw& d = Make(smWindow, false);
    d.SetScreenZoom(true);
    EXPECT_EQ(d.DisplayRect, Rect(0, 0, 640, 480));
    EXPECT_EQ(h->DisplayWidth, 640);
    d.SetLowResolution(false);  // only stored in a window
    EXPECT_FALSE(h->FullScreen);
    d.SetScreenMode(smFullScreen);
    EXPECT_EQ(d.DisplayRect, Rect(0, 0, 640, 480));
    d.SetScreenZoom(false);
    EXPECT_EQ(d.DisplayRect, Rect(160, 120, 480, 360));
    EXPECT_EQ(h->DisplayWidth, 640);  // same mode, picture centred
    d.SetLowResolution(true);         // applies at once in full screen
    EXPECT_EQ(h->DisplayWidth, 320);
    d.SetScreenZoom(true);
    EXPECT_EQ(d.DisplayRect, Rect(0, 0, 320, 240));  // nothing visible changes
}

TEST_F(GlimraDrawTest, TheMouseKeepsItsPlaceOnThePictureAcrossModes) {
    TGlimraDraw& d = Make(smWindow, true);
    d.SetLowResolution(false);
    h->MouseOverWindow = true;
    h->MousePosition = Point(100, 50);
    d.SetScreenMode(smFullScreen);  // 640 zoomed: board coordinates doubled
    EXPECT_EQ(h->MousePosition, Point(200, 100));
    d.SetScreenMode(smWindow);  // halved back into the client area
    EXPECT_EQ(h->MousePosition, Point(100, 50));
    d.SetScreenZoom(false);
    // With zoom off, one board pixel is one screen pixel, so just the centring offset is added:
    // 100 + 160 = 260 and 50 + 120 = 170.
    d.SetScreenMode(smFullScreen);  // centred picture
    EXPECT_EQ(h->MousePosition, Point(260, 170));
    h->MouseOverWindow = false;  // not over the window: left alone
    h->MousePosition = Point(5, 5);
    d.SetScreenMode(smWindow);
    EXPECT_EQ(h->MousePosition, Point(5, 5));
}

// ---- Presenting ------------------------------------------------------------------------

TEST_F(GlimraDrawTest, PresentShowsTheBoardInTheDisplayRectangle) {
    TGlimraDraw& d = Make(smWindow, false);
    FillBoardPattern(*d.Board);
    d.Present();
    ASSERT_EQ(h->PresentCount, 1);
    ASSERT_EQ(h->LastFrame.Layers.size(), 1u);
    EXPECT_EQ(h->LastFrame.Layers[0].Dest, Rect(0, 0, 320, 240));
    EXPECT_EQ(CompareWithPattern(h->FrameBitmap(), 0, 0, 1, 0), "");
    // Taken at scale 1 and compared with the zoomed frame below, so the hash has to depend on the
    // board's pixels and not on the size they are shown at.
    const uint64_t hash = h->FrameHash();

    d.SetScreenZoom(true);
    d.Present();
    EXPECT_EQ(h->FrameHash(), hash);  // the same board
    EXPECT_EQ(CompareWithPattern(h->FrameBitmap(), 0, 0, 2, 0), "");

    d.SetLowResolution(false);
    d.SetScreenZoom(false);
    d.SetScreenMode(smFullScreen);
    d.Present();
    EXPECT_EQ(CompareWithPattern(h->FrameBitmap(), 160, 120, 1, 0), "");

    d.Board->ScanLine(100)[100] ^= 1;
    d.Present();
    EXPECT_NE(h->FrameHash(), hash);
}

TEST_F(GlimraDrawTest, MovieRectangleFromGameDataWrapsInsteadOfOverflowing) {
    TGlimraDraw& d = Make(smWindow, false);
    d.SetScreenZoom(true);
    d.MovieRect = Rect(INT32_MAX - 1, 0, INT32_MAX, 10);
    const TRect r = d.MovieDisplayRect();
    // Doubling 2147483646 gives 4294967292, which wraps to -4 as a signed 32-bit value. The right
    // edge wraps to -2 in the same way, so the width is still 2. The unsigned arithmetic matters
    // because signed overflow is undefined in C++.
    EXPECT_EQ(r.Left, static_cast<int32_t>(2u * static_cast<uint32_t>(INT32_MAX - 1)));
    EXPECT_EQ(r.Width(), 2);
}

TEST_F(GlimraDrawTest, MovieFrameIsLaidOverTheBoardWhereTheDisplayShowsIt) {
    TGlimraDraw& d = Make(smWindow, false);
    d.MovieRect = Rect(10, 20, 30, 50);
    // The movie rectangle is in board pixels and follows the board: doubled where the board is
    // doubled, unchanged in the 320 mode, and shifted by 160, 120 when centred, so that 10, 20
    // becomes 170, 140.
    struct Case {
        bool full, lowRes, zoom;
        TRect movie;
    } cases[] = {
        {false, true, false, Rect(10, 20, 30, 50)},     {false, true, true, Rect(20, 40, 60, 100)},
        {true, true, true, Rect(10, 20, 30, 50)},       {true, false, true, Rect(20, 40, 60, 100)},
        {true, false, false, Rect(170, 140, 190, 170)},
    };
    for (const Case& c : cases) {
        d.SetLowResolution(c.lowRes);
        d.SetScreenZoom(c.zoom);
        d.SetScreenMode(c.full ? smFullScreen : smWindow);
        EXPECT_EQ(d.MovieDisplayRect(), c.movie) << c.full << c.lowRes << c.zoom;
    }

    d.SetScreenMode(smWindow);
    d.SetScreenZoom(true);
    const uint32_t movie[2 * 2] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Two pixels of four bytes make a row of 8 bytes. Stretched over 40 by 60 display pixels, each
    // movie pixel covers a block of 20 by 30.
    d.MovieFrame = TPixelView{movie, 2, 2, 8, TPixelFormat::Xrgb8888};
    d.Present();
    EXPECT_EQ(h->LastFrame.Layers.size(), 1u);  // not playing: the board alone
    d.MoviePlaying = true;
    d.Present();
    ASSERT_EQ(h->LastFrame.Layers.size(), 2u);
    EXPECT_EQ(h->LastFrame.Layers[1].Dest, Rect(20, 40, 60, 100));
    const TBitmap frame = h->FrameBitmap();
    // The frame bitmap stores blue first, then green and red, so the bytes are put together in
    // reverse to compare with the 0xRRGGBB values above.
    auto at = [&](int x, int y) {
        const uint8_t* p = frame.ScanLine(y) + x * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(at(20, 40), 0xFF0000u);
    // The right and bottom edges of a rectangle are exclusive, so 59 and 99 are the last column
    // and row the movie covers.
    EXPECT_EQ(at(59, 40), 0x00FF00u);
    EXPECT_EQ(at(20, 99), 0x0000FFu);
    EXPECT_EQ(at(59, 99), 0xFFFFFFu);
    EXPECT_EQ(at(19, 40), 0u);  // the (black) board around it
}

TEST_F(GlimraDrawTest, ADesktopBelowSixteenBitsShowsTheNoticeAndHoldsTheGame) {
    // Set before Make, so the display finds the low colour depth when it is initialised.
    h->BitsPerPixel = 8;
    TGlimraDraw& d = Make(smWindow, false);
    d.InMain = true;
    d.ProcessMessages();  // the window's first paint
    ASSERT_EQ(h->PresentCount, 1);
    EXPECT_TRUE(h->LastFrame.Notice);
    EXPECT_EQ(h->LastFrame.NoticeText, "Press F4 key to change to full screen.");
    d.Present();
    EXPECT_EQ(h->PresentCount, 1);  // no picture

    // The game waits until the depth is usable again.
    d.ResetTiming();
    // The wait blocks while the depth is too low, so the change has to come from a scheduled
    // callback. The queued event is what wakes the wait to look at the depth again.
    h->At(h->Now + 700, [&] {
        h->BitsPerPixel = 16;
        h->QueueEvent(TPlatformEvent{TPlatformEventKind::DisplayChanged});
    });
    d.WaitFrame();
    EXPECT_GE(h->Now, 700);
    EXPECT_EQ(h->WaitForeverCount, 1);
    d.Present();
    // The count goes from 1 straight to 2, so the blocked wait presented nothing itself.
    EXPECT_EQ(h->PresentCount, 2);
    EXPECT_FALSE(h->LastFrame.Notice);

    // Full screen shows the picture whatever the desktop's depth.
    h->BitsPerPixel = 8;
    d.SetScreenMode(smFullScreen);
    d.Present();
    EXPECT_EQ(h->PresentCount, 3);
    EXPECT_FALSE(h->LastFrame.Notice);
}

// ---- Keys and the idle driver --------------------------------------------------------------

TEST_F(GlimraDrawTest, DisplayKeys) {
    struct Case {
        const char* name;
        TScanCode key;
        bool alt;
        TScreenMode mode;
        bool zoom;
    } cases[] = {
        {"F4", scF4, false, smFullScreen, false},
        {"Alt+F4", scF4, true, smWindow, false},
        {"Alt+Return", scReturn, true, smFullScreen, false},
        {"Alt+keypad Enter", scKeypadEnter, true, smFullScreen, false},
        {"Return", scReturn, false, smWindow, false},
        {"F5", scF5, false, smWindow, true},
        {"Alt+F5", scF5, true, smWindow, true},
        {"Z", scZ, false, smWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new display in window mode without zoom, because the keys toggle these
        // settings and one case would otherwise feed into the next.
        TGlimraDraw& d = Make(smWindow, false);
        Drain();
        d.InMain = true;
        h->TapKey(c.key, c.alt);
        d.ProcessMessages();
        EXPECT_EQ(d.ScreenMode(), c.mode);
        EXPECT_EQ(d.ScreenZoom(), c.zoom);
    }
}

// InMain is false here, so the keys are taken from the queue without effect. Even F12 must not
// throw, as no main loop would be there to restart.
TEST_F(GlimraDrawTest, KeysOutsideTheMainLoopAreIgnored) {
    TGlimraDraw& d = Make(smWindow, false);
    h->TapKey(scF4);
    h->TapKey(scF5);
    h->TapKey(scF12);
    EXPECT_NO_THROW(d.ProcessMessages());
    EXPECT_EQ(d.ScreenMode(), smWindow);
    EXPECT_FALSE(d.ScreenZoom());
}

TEST_F(GlimraDrawTest, F12LeavesTheMainLoopThroughTheResetException) {
    TGlimraDraw& d = Make(smWindow);
    d.InMain = true;
    h->TapKey(scF12);
    EXPECT_THROW(d.ProcessMessages(), EGlimraDrawReset);

    // From inside a frame wait, the idle driver swallows it and lets the
    // next idle call start the loop again.
    d.InMain = false;
    int runs = 0, passes = 0;
    // The loop has no exit of its own and ends through the exception from WaitFrame. The key
    // tapped in pass 3 is read by the wait of that same pass, so no fourth pass begins.
    d.OnMain = [&](void*) {
        ++runs;
        for (;;) {
            ++passes;
            if (passes == 3) h->TapKey(scF12);
            d.WaitFrame();
        }
    };
    EXPECT_NO_THROW(d.IdleDriver());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(passes, 3);
    // The flag has to be cleared on the exception path as well, or the next idle call would be
    // taken for a nested one and return without running the loop.
    EXPECT_FALSE(d.InMain);
    EXPECT_TRUE(d.InMain == false && !d.Terminated());
}

TEST_F(GlimraDrawTest, IdleDriverRunsTheMainLoopOnceAtATime) {
    TGlimraDraw& d = Make(smWindow);
    int calls = 0;
    d.OnMain = [&](void* sender) {
        EXPECT_EQ(sender, &d);
        EXPECT_TRUE(d.InMain);
        ++calls;
        d.IdleDriver();  // re-entered from inside: returns at once
    };
    const int64_t before = h->Now;
    d.IdleDriver();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.InMain);
    // A wait takes at least its opening millisecond, so the moved clock proves that one took
    // place. The unchanged clock after the reset below proves the opposite.
    EXPECT_GT(h->Now, before);  // WaitFrame followed OnMain

    // A reset from OnMain skips the wait; any other exception goes on.
    d.OnMain = [&](void*) { d.RequestReset(); };
    const int64_t t = h->Now;
    EXPECT_NO_THROW(d.IdleDriver());
    EXPECT_EQ(h->Now, t);
    d.OnMain = [&](void*) { throw Exception("boom"); };
    EXPECT_THROW(d.IdleDriver(), Exception);
    EXPECT_FALSE(d.InMain);
}

// ---- Closing and errors ------------------------------------------------------------------

TEST_F(GlimraDrawTest, ClosingAsksTheWindowThenEndsEveryWait) {
    // Set before Make, because Initialize remembers the screen saver's state before switching it
    // off and closing puts that state back.
    h->ScreenSaver = true;
    TGlimraDraw& d = Make(smWindow);
    EXPECT_TRUE(d.ScreenSaverActive);
    EXPECT_FALSE(h->ScreenSaver);  // off while the game runs

    bool allow = false;
    int asked = 0;
    d.OnCloseQuery = [&] {
        ++asked;
        return allow;
    };
    h->RequestClose();
    EXPECT_NO_THROW(d.ProcessMessages());  // refused: nothing happens
    EXPECT_EQ(asked, 1);
    EXPECT_NE(d.Board, nullptr);

    allow = true;
    h->RequestClose();
    EXPECT_THROW(d.ProcessMessages(), EGlimraDrawAbort);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.Board, nullptr);
    EXPECT_TRUE(h->ScreenSaver);
    EXPECT_FALSE(h->WindowShown);
    EXPECT_TRUE(d.Terminated());
    EXPECT_EQ(d.ExitCode(), 0);
    // Every later wait ends the same way; presenting does nothing.
    EXPECT_THROW(d.WaitFrame(), EGlimraDrawAbort);
    const int64_t presents = h->PresentCount;
    d.Present();
    EXPECT_EQ(h->PresentCount, presents);
}

TEST_F(GlimraDrawTest, ClosingRestoresAScreenSaverThatWasOffAtStart) {
    h->ScreenSaver = false;
    TGlimraDraw& d = Make(smWindow);
    EXPECT_FALSE(d.ScreenSaverActive);
    h->RequestClose();
    EXPECT_THROW(d.ProcessMessages(), EGlimraDrawAbort);
    EXPECT_FALSE(h->ScreenSaver);
}

TEST_F(GlimraDrawTest, ErrorHandlerShowsTheMessageInAWindowAndTerminates) {
    TGlimraDraw& d = Make(smFullScreen);
    d.ApplicationTitle = "\xB0\xD4\xC0\xD3";  // "게임"
    // GoogleTest allows one capture of stderr at a time, so each capture is ended before the
    // checks, where a failed ASSERT would leave the test early.
    testing::internal::CaptureStderr();
    d.ApplicationError(Exception("Map file broken\r(\xB0\xA1)"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.ScreenMode(), smWindow);
    EXPECT_FALSE(h->FullScreen);
    ASSERT_EQ(h->Messages.size(), 1u);
    // The game's strings use a two-byte encoding and reach the message box and stderr as UTF-8,
    // where each of these syllables takes three bytes. The carriage return in the message becomes
    // a line feed on the way.
    EXPECT_EQ(h->Messages[0].Title, "\xEA\xB2\x8C\xEC\x9E\x84");
    EXPECT_EQ(h->Messages[0].Text, "Map file broken\n(\xEA\xB0\x80)");
    EXPECT_THAT(err, HasSubstr("Map file broken\n(\xEA\xB0\x80)"));
    EXPECT_TRUE(d.Terminated());
    EXPECT_NE(d.ExitCode(), 0);
}

TEST_F(GlimraDrawTest, ErrorHandlerCases) {
    struct Case {
        const char* name;
        std::function<void(TGlimraDraw&)> raise;
        const char* message;  // nullptr: no message box
        int exitCode;
    } cases[] = {
        {"out of memory", [](TGlimraDraw& d) { d.ApplicationError(EOutOfMemory()); },
         "Out of memory", 1},
        {"allocation failure", [](TGlimraDraw& d) { d.ApplicationError(std::bad_alloc()); },
         "Out of memory", 1},
        {"display error",
         [](TGlimraDraw& d) { d.ApplicationError(EDirectDrawError(DDERR_GENERIC)); },
         "DirectDraw Error\n(DDERR_GENERIC)", 1},
        {"abort", [](TGlimraDraw& d) { d.ApplicationError(EAbort()); }, nullptr, 0},
        {"display abort", [](TGlimraDraw& d) { d.ApplicationError(EGlimraDrawAbort()); }, nullptr,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGlimraDraw& d = Make(smWindow);
        // The cases share one machine, so its recorded boxes are cleared, while the new display
        // brings a fresh terminated flag and exit code.
        h->Messages.clear();
        testing::internal::CaptureStderr();
        c.raise(d);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message != nullptr) {
            ASSERT_EQ(h->Messages.size(), 1u);
            EXPECT_EQ(h->Messages[0].Text, c.message);
            EXPECT_THAT(err, HasSubstr(c.message));
        } else {
            EXPECT_TRUE(h->Messages.empty());
            EXPECT_EQ(err, "");
        }
        EXPECT_TRUE(d.Terminated());
        EXPECT_EQ(d.ExitCode(), c.exitCode);
    }
}

// A reset is no error, so the handler passes it on before changing anything: the screen stays
// full, no box appears and the program is not marked as terminated.
TEST_F(GlimraDrawTest, ErrorHandlerRaisesTheResetAgain) {
    TGlimraDraw& d = Make(smFullScreen);
    EXPECT_THROW(d.ApplicationError(EGlimraDrawReset()), EGlimraDrawReset);
    EXPECT_EQ(d.ScreenMode(), smFullScreen);
    EXPECT_FALSE(d.Terminated());
    EXPECT_TRUE(h->Messages.empty());
}

TEST_F(GlimraDrawTest, RunLoopsUntilTheWindowCloses) {
    TGlimraDraw& d = Make(smWindow);
    // Both counters live outside the handler, so they carry on through the restart. Frames 1 to 5
    // belong to the first start and 6 to 10 to the second.
    int starts = 0, frames = 0;
    d.OnMain = [&](void*) {
        ++starts;
        for (;;) {
            ++frames;
            d.Present();
            if (frames == 5) d.RequestReset();  // the game restarts
            if (frames == 10) d.Close();
            d.WaitFrame();
        }
    };
    EXPECT_EQ(d.Run(), 0);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(frames, 10);
    // Neither the reset nor the close may reach the user as an error box.
    EXPECT_TRUE(h->Messages.empty());
    // Ten frames at 60 per second on the virtual clock, no real waiting.
    EXPECT_LT(h->Now, 200);
}

TEST_F(GlimraDrawTest, RunEndsWithAnErrorStatusAfterAnError) {
    TGlimraDraw& d = Make(smWindow);
    d.OnMain = [&](void*) { throw EInvalidGraphic("Invalid PNG Image"); };
    // Captured to keep the expected error report out of the test output. The text is checked
    // through the message box instead.
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.Run(), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(h->Messages.size(), 1u);
    EXPECT_EQ(h->Messages[0].Text, "Invalid PNG Image");
}

}  // namespace
