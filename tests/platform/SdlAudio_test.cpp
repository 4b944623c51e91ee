/*
 * Runs TSdlAudio without a sound card and checks the life of a device: it opens paused, pulls
 * samples through the callback once resumed, and stops for good when closed. The callback runs on
 * another thread, so the test shares atomics with it and polls them against a deadline. The
 * environment variables that choose the SDL driver are set before the audio object is made. An id
 * of 0 stands for a failed open.
 */
#include "platform/SdlAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/SoundFixtures.h"
#include "support/TempFolderFixture.h"

namespace {

// Waits up to a generous while for `done`.
template <typename F>
bool Eventually(F done) {
    // The steady clock is not moved by changes of the system time. The long limit only matters on
    // failure, since the loop leaves as soon as the condition holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// SDL's file driver stands in for the sound card: the device's thread pulls
// through the callback and writes what it got to a file.
TEST(SdlAudioTest, ADevicePullsOnItsOwnThreadInItsFormatUntilClosed) {
    soundfixtures::TScratchDir dir;
    const std::string file = dir.Path() + "/out.raw";
    const TScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const TScopedEnv path("SDL_DISKAUDIOFILE", file);
    const TScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    TSdlAudio audio;
    std::atomic<int64_t> frames{0};
    std::atomic<bool> badCall{false};
    const std::thread::id caller = std::this_thread::get_id();
    std::string why;
    const TAudioDeviceId id = audio.Open(
        TAudioFormat{22050, 1},
        [&](float* out, int32_t n) {
            if (n <= 0 || std::this_thread::get_id() == caller) badCall = true;
            // The format has one channel, so n frames are n floats. 0.5 is stored exactly and
            // cannot be confused with silence.
            for (int32_t i = 0; i < n; ++i) out[i] = 0.5f;
            frames += n;
        },
        &why);
    if (id == 0) GTEST_SKIP() << "no file audio driver here: " << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.load(), 0) << "opened paused";
    audio.Pause(id, false);
    // A quarter of a second of sound, 5512 frames at this rate.
    ASSERT_TRUE(Eventually([&] { return frames.load() >= 22050 / 4; }));
    audio.Close(id);
    // The count is taken after Close has returned. If it still grows during the pause below, the
    // device's thread outlived the device.
    const int64_t closed = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.load(), closed) << "no call after Close returned";
    EXPECT_FALSE(badCall.load());
    // Mono floats, each as the callback gave it (silence while paused).
    std::ifstream in(file, std::ios::binary);
    std::vector<float> got;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) got.push_back(v);
    int64_t written = 0;
    for (float f : got) {
        if (f == 0.5f)
            ++written;
        else
            ASSERT_EQ(f, 0.0f);
    }
    EXPECT_GE(written, 22050 / 4);
    // The file cannot hold more samples than the callback handed out; more would mean that a
    // buffer was written twice.
    EXPECT_LE(written, closed);
    audio.Close(id);  // unknown now: nothing
    audio.Pause(id, true);
}

TEST(SdlAudioTest, NoDeviceGivesNoIdAndTheReason) {
    const TScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    TSdlAudio audio;
    std::string why;
    EXPECT_EQ(audio.Open(
                  TAudioFormat{44100, 2}, [](float*, int32_t) {}, &why),
              0);
    EXPECT_FALSE(why.empty());
    // Cleared so that the text of the first failure cannot pass for the reason of the second.
    why.clear();
    EXPECT_EQ(audio.Open(
                  TAudioFormat{44100, 0}, [](float*, int32_t) {}, &why),
              0);
    EXPECT_FALSE(why.empty());
    // The pointer for the reason is optional, so a failing call has to cope with null there.
    EXPECT_EQ(audio.Open(TAudioFormat{44100, 2}, nullptr, nullptr), 0);
}

}  // namespace
