/*
 * Drives the headless platform, whose clock moves only when a test advances it, sleeps or waits
 * for an event. Scripted actions, timers and audio callbacks all run from inside those calls, so
 * their order and counts can be checked exactly. Input goes in through calls such as PressKey and
 * comes out twice: as queued events from PollEvent and as state from ReadKeys or ReadMouseButtons.
 */
#include "platform/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/NoticeFont.h"
#include "support/FramePng.h"

namespace {

TEST(HeadlessBackendTest, ActionsAndTimersRunInTimeOrder) {
    THeadlessPlatform h;
    std::vector<std::string> log;
    auto note = [&](const char* what) { log.push_back(std::to_string(h.Now) + " " + what); };
    const TTimerId t = h.StartTimer(10, [&] { note("tick"); });
    ASSERT_NE(t, 0);
    h.At(20, [&] { note("a"); });
    h.At(15, [&] {
        note("b");
        h.After(0, [&] { note("c"); });  // added while running: same moment
    });
    h.At(20, [&] { note("d"); });
    h.Advance(25);
    // Actions due at the same moment run in the order they were added, and before a timer due
    // then: at 20 ms "a" and "d" precede the second tick.
    EXPECT_EQ(log,
              (std::vector<std::string>{"10 tick", "15 b", "15 c", "20 a", "20 d", "20 tick"}));
    EXPECT_EQ(h.Now, 25);
    h.StopTimer(t);
    log.clear();
    // The sleep takes the clock from 25 to 125, long enough for ten ticks if the timer were still
    // running.
    h.Sleep(100);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(h.Milliseconds(), 125);
}

TEST(HeadlessBackendTest, WaitingForEvents) {
    THeadlessPlatform h;
    int ticks = 0;
    h.StartTimer(10, [&] { ++ticks; });
    // Nothing comes: the whole timeout passes, the timers with it.
    EXPECT_FALSE(h.WaitEvent(35));
    EXPECT_EQ(h.Now, 35);
    // Ticks fall at 10, 20 and 30 ms; the next would be at 40, after the wait has ended.
    EXPECT_EQ(ticks, 3);
    // A scripted event ends the wait at its moment.
    h.At(50, [&] { h.PostQuit(); });
    EXPECT_TRUE(h.WaitEvent(100));
    EXPECT_EQ(h.Now, 50);
    // Waiting does not take the event from the queue; PollEvent does.
    EXPECT_TRUE(h.WaitEvent(100));  // still pending
    TPlatformEvent e;
    ASSERT_TRUE(h.PollEvent(e));
    EXPECT_EQ(e.Kind, TPlatformEventKind::Quit);
    EXPECT_FALSE(h.PollEvent(e));
    // Without a limit the clock jumps to the scripted moment...
    h.At(5000, [&] { h.SetActive(false); });
    EXPECT_TRUE(h.WaitEvent(-1));
    EXPECT_EQ(h.Now, 5000);
    ASSERT_TRUE(h.PollEvent(e));
    EXPECT_EQ(e.Kind, TPlatformEventKind::Deactivated);
    // ...and with nothing scripted it refuses to wait for ever.
    h.At(6000, [] {});  // an action that brings no event
    // The 10 ms timer is still running here, but a timer alone does not count as something to wait
    // for. The clock goes to the last scripted action, and the stall is raised once that has
    // brought no event.
    EXPECT_THROW(h.WaitEvent(-1), EHeadlessStall);
    EXPECT_EQ(h.Now, 6000);
}

TEST(HeadlessBackendTest, KeysAreLatchedUntilRead) {
    THeadlessPlatform h;
    // A tap is a press and a release in one, so the key is already up here. The first ReadKeys
    // still reports it, and by doing so clears the latch for the second.
    h.TapKey(scZ, true);
    EXPECT_FALSE(h.IsKeyDown(scZ));
    TKeySet keys;
    h.ReadKeys(keys);
    EXPECT_TRUE(keys.Has(scZ));
    h.ReadKeys(keys);
    EXPECT_FALSE(keys.Has(scZ));
    h.PressKey(scX);
    h.ReadKeys(keys);
    h.ReadKeys(keys);
    EXPECT_TRUE(keys.Has(scX));  // held
    EXPECT_TRUE(h.IsKeyDown(scX));
    h.PressKey(scX);  // held on: a repeat
    TPlatformEvent e;
    std::vector<TPlatformEvent> events;
    while (h.PollEvent(e)) events.push_back(e);
    // Reading key states leaves the event queue alone, so all four are there: Z down, Z up, X down
    // and X down again as a repeat.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Kind, TPlatformEventKind::KeyDown);
    EXPECT_TRUE(events[0].Alt);
    EXPECT_EQ(events[1].Kind, TPlatformEventKind::KeyUp);
    EXPECT_FALSE(events[2].Repeat);
    EXPECT_TRUE(events[3].Repeat);
    // Pressed and released between two reads, the button shows up in the first read and is gone in
    // the second.
    h.SetMouseButtons(kMouseLeft);
    h.SetMouseButtons(0);
    EXPECT_EQ(h.ReadMouseButtons(), kMouseLeft);
    EXPECT_EQ(h.ReadMouseButtons(), 0u);
    // Losing the focus forgets everything.
    h.PressKey(scC);
    // C is pressed but not yet read, X is held: both the latch and the held state must go.
    h.SetActive(false);
    h.ReadKeys(keys);
    EXPECT_FALSE(keys.Has(scC));
    EXPECT_FALSE(keys.Has(scX));
    // Codes just outside the range count as not pressed, so callers need no range check.
    EXPECT_FALSE(keys.Has(-1));
    EXPECT_FALSE(keys.Has(kScanCodeCount));
}

TEST(HeadlessBackendTest, NoticeIsWhiteTextCentredOnBlack) {
    THeadlessPlatform h;
    h.SetWindowMode(320, 240);
    const std::string text = "Press F4 key to change to full screen.";
    h.PresentNotice(text);
    const TBitmap bmp = h.FrameBitmap();
    ASSERT_EQ(bmp.Width, 320);
    ASSERT_EQ(bmp.Height, 240);
    // Every lit pixel is white and inside the centred text box.
    const int32_t w = NoticeTextWidth(text, 1), th = NoticeTextHeight(1);
    const int32_t left = (320 - w) / 2, top = (240 - th) / 2;
    int lit = 0;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            // The frame has three bytes per pixel. The colour order does not matter, since just
            // black and white are told apart.
            const uint8_t* p = bmp.ScanLine(y) + x * 3;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            ++lit;
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
            EXPECT_TRUE(x >= left && x < left + w && y >= top && y < top + th) << x << "," << y;
        }
    }
    EXPECT_GT(lit, 200);
    if (const char* out = std::getenv("TESSARK_SHOT_DIR")) {
        SaveFramePng(h, std::string(out) + "/notice.png");
    }
}

}  // namespace

namespace {

// The sink asks each device for exactly the frames of the time that passed,
// however the clock gets there (steps, sleeps, waits for events), and the
// actions at a moment see the audio pulled up to it.
TEST(HeadlessBackendTest, TheAudioSinkPullsExactlyTheClocksFrames) {
    struct Case {
        int32_t rate;
        std::vector<int32_t> steps;  // ms
    };
    const Case cases[] = {
        {44100, {1, 1, 1, 7, 990, 3000}},
        {22050, {3, 3, 3, 1}},
        {8000, {1, 2, 1000}},
        {48000, {0, 1, 16, 17, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        THeadlessPlatform h;
        // An odd start time shows up any frame count based on the platform's clock instead of the
        // device's own.
        h.Advance(123);  // the device's time counts from its opening
        int64_t got = 0;
        int64_t seen = 0;
        const TAudioDeviceId id = h.OpenAudio(
            TAudioFormat{c.rate, 2},
            [&](float* out, int32_t frames) {
                for (int32_t i = 0; i < 2 * frames; ++i) out[i] = 0.25f;
                got += frames;
            },
            nullptr);
        ASSERT_NE(id, 0);
        h.Advance(50);
        EXPECT_EQ(got, 0) << "opened paused";
        h.PauseAudio(id, false);
        // Set before the clock moves again, so this hook sees every frame the callback delivers
        // and the two counts can be compared.
        h.OnAudio = [&](TAudioDeviceId device, const TAudioFormat& f, const float* s, int32_t n) {
            EXPECT_EQ(device, id);
            EXPECT_EQ(f.SampleRate, c.rate);
            for (int32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(s[i], 0.25f);
            seen += n;
        };
        int64_t elapsed = 0;
        for (int32_t step : c.steps) {
            h.Sleep(step);
            elapsed += step;
            const int64_t since = elapsed + 50;  // the paused 50 ms are skipped
            // Frames are the difference of two rounded-down totals, not a sum of rounded steps. At
            // 22050 Hz the steps 3, 3, 3, 1 would give 66 + 66 + 66 + 22 = 220 when rounded one by
            // one; the totals give 1323 - 1102 = 221, so no frame is lost over time.
            EXPECT_EQ(got, since * c.rate / 1000 - 50 * c.rate / 1000) << "after " << elapsed;
        }
        EXPECT_EQ(seen, got);
        EXPECT_EQ(h.AudioFramesPulled(id), got);
        // An action sees the audio up to its moment.
        int64_t atAction = -1;
        h.After(10, [&] { atAction = got; });
        const int64_t before = got;
        // No event comes, so the full 20 ms pass, with the action halfway: it must see the frames
        // of the first 10 ms and none of the later ones.
        h.WaitEvent(20);
        EXPECT_EQ(atAction - before,
                  (elapsed + 60) * c.rate / 1000 - (elapsed + 50) * c.rate / 1000);
        EXPECT_EQ(got - before, (elapsed + 70) * c.rate / 1000 - (elapsed + 50) * c.rate / 1000)
            << "a wait that times out moves the audio on too";
        h.CloseAudio(id);
        const int64_t closed = got;
        h.Advance(1000);
        EXPECT_EQ(got, closed);
        // -1 marks an id that is not open, which keeps it apart from an open device that has
        // pulled 0 frames.
        EXPECT_EQ(h.AudioFramesPulled(id), -1);
        h.CloseAudio(id);  // unknown now: nothing
    }
}

TEST(HeadlessBackendTest, PausedAudioSkipsItsTimeAndRefusedDevices) {
    THeadlessPlatform h;
    int64_t got = 0;
    auto count = [&](float*, int32_t frames) { got += frames; };
    // At 1000 Hz one frame is one millisecond, so the counts below read as times.
    const TAudioDeviceId a = h.OpenAudio(TAudioFormat{1000, 1}, count, nullptr);
    const TAudioDeviceId b = h.OpenAudio(TAudioFormat{1000, 1}, count, nullptr);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    EXPECT_EQ(h.AudioDevicesOpen(), 2);
    // Only the first device is started; the second stays paused and adds nothing to the shared
    // count.
    h.PauseAudio(a, false);
    h.Advance(100);
    EXPECT_EQ(got, 100);
    h.PauseAudio(a, true);
    EXPECT_TRUE(h.AudioPaused(a));
    h.Advance(100);
    h.PauseAudio(a, false);
    h.Advance(1);
    // 100 frames before the pause, none during it and 1 after.
    EXPECT_EQ(got, 101) << "a pause is not made up afterwards";

    // Ids are never reused, not even by another platform.
    THeadlessPlatform other;
    const TAudioDeviceId c = other.OpenAudio(TAudioFormat{1000, 1}, count, nullptr);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    std::string why;
    h.FailAudio = true;
    // Failure is reported as id 0, with the reason in the string; the other calls pass null there,
    // so the reason is optional.
    EXPECT_EQ(h.OpenAudio(TAudioFormat{44100, 2}, count, &why), 0);
    EXPECT_FALSE(why.empty());
    h.FailAudio = false;
    for (const TAudioFormat& bad : {TAudioFormat{0, 2}, TAudioFormat{44100, 0}, TAudioFormat{-5, 2},
                                    TAudioFormat{44100, 100}})
        EXPECT_EQ(h.OpenAudio(bad, count, nullptr), 0);
    // A device without a callback to fill its buffer is refused like a bad format.
    EXPECT_EQ(h.OpenAudio(TAudioFormat{44100, 2}, nullptr, nullptr), 0);
}

}  // namespace
