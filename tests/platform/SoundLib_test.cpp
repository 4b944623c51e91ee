/*
 * Checks the sound library by playing waves and MIDI songs made on the spot and comparing rendered
 * samples, MIDI ticks and state flags with figures worked out by hand. Many tests use the offline
 * output, where rendering frames moves playback on, so a second of sound needs no real second.
 * Others go through the platform's audio: the headless sink, driven by a virtual clock, or SDL's
 * disk driver, whose own thread writes a file that is read back. The platform is shared state, so
 * it has to be in place before a library is created, and the fixture removes it after each test.
 */
#include "platform/SoundLib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessBackend.h"
#include "platform/SdlAudio.h"
#include "support/SoundFixtures.h"
#include "support/TempFolderFixture.h"

using namespace soundfixtures;

namespace {

// The generated waves use this rate or half of it, so at tempo 100 one source frame gives one or
// two output frames and expected lengths come out in whole numbers.
constexpr int kRate = 44100;

// A library on the offline output, started as the game starts it.
// Without a sound font unless one is given.
std::unique_ptr<TSoundLib> StartedLibrary(const std::string& soundFont = "") {
    // With the search switched off, a font installed on the machine cannot change the result; an
    // empty path then means MIDI without a synthesiser sound.
    TSoundLibOptions o;
    o.Output = TSoundOutput::Offline;
    o.SampleRate = kRate;
    o.SoundFont = soundFont;
    o.SearchSoundFont = false;
    auto lib = std::make_unique<TSoundLib>(o);
    // Create has to come first: InitMidi and InitWave return false before it, and music and
    // effects are then refused.
    lib->Create();
    lib->InitMidi();
    lib->InitWave();
    return lib;
}

// Rendered output with frame f at indexes 2f and 2f+1. The accessors check no bounds, so callers
// keep f below Count().
struct TFrames {
    std::vector<float> Samples;  // interleaved stereo
    int Count() const { return int(Samples.size() / 2); }
    float L(int f) const { return Samples[2 * size_t(f)]; }
    float R(int f) const { return Samples[2 * size_t(f) + 1]; }
    // Largest absolute sample of one channel (0 left, 1 right) over frames from `from` up to but
    // not including `to`. A negative `to` means the end, and an empty range gives 0.
    float Peak(int channel, int from = 0, int to = -1) const {
        if (to < 0) to = Count();
        float p = 0;
        for (int f = from; f < to; ++f)
            p = std::max(p, std::fabs(Samples[2 * size_t(f) + channel]));
        return p;
    }
    // The frame after the last one that is not silent, in one channel.
    int SoundEnd(int channel) const {
        // Scans backwards and compares with exactly 0, so even the faintest sample counts as
        // sound. A channel that is silent throughout gives 0.
        for (int f = Count() - 1; f >= 0; --f)
            if (Samples[2 * size_t(f) + channel] != 0.0f) return f + 1;
        return 0;
    }
};

// Pulls frames on the calling thread. On the offline output this also serves as the clock: fades,
// tempo and song position advance by exactly the frames asked for, which is why some tests call it
// and drop the result.
TFrames Render(TSoundLib& lib, int frames) {
    TFrames out;
    out.Samples.resize(2 * size_t(frames));
    lib.Render(out.Samples.data(), frames);
    return out;
}

int Ms(int ms) {
    // Whole-number arithmetic that rounds down: 100 ms is 4410 frames, 1 ms is 44 rather than
    // 44.1. The product stays within an int up to 48695 ms.
    return kRate * ms / 1000;
}

// A sound font for the checks that need the synthesiser's sound.
std::string InstalledSoundFont() {
    // Empty when the machine has none; the tests that need a font skip themselves in that case.
    return FindSoundFont("");
}

// Notes of a quarter each at 120 beats a minute: `beats` of them.
TBytes Melody(int beats, int key = 60) {
    std::vector<TMidiNote> notes;
    // Notes start 480 ticks apart and last 470, so neighbours never overlap, and the key climbs
    // four semitones before it starts again. Eight beats make 3840 ticks, which is 4 s at 960
    // ticks a second.
    for (int i = 0; i < beats; ++i) notes.push_back({uint32_t(i * 480), 470, key + (i % 5)});
    return MakeMidi(notes);
}

// A headless platform whose audio output is the machine's.
class TSdlAudioPlatform : public THeadlessPlatform {
  public:
    // All three overrides go to the same FAudio, so the id handed out on opening is understood
    // when the device is paused or closed.
    TAudioDeviceId OpenAudio(const TAudioFormat& format, TAudioCallback callback,
                             std::string* failure) override {
        return FAudio.Open(format, std::move(callback), failure);
    }
    void PauseAudio(TAudioDeviceId id, bool paused) override { FAudio.Pause(id, paused); }
    void CloseAudio(TAudioDeviceId id) override { FAudio.Close(id); }

  private:
    TSdlAudio FAudio;
};

// The audio layer's file driver: a real audio device with a thread of its
// own calling the library's callback, whose output lands in a file (float
// stereo frames, silence while the device is paused). It is the platform's
// audio output while it lives.
class TFileAudioDevice {
  public:
    // The variables are set in the initialiser list, before the new platform exists and before a
    // library opens its device, because SDL reads them when audio starts. Create this object ahead
    // of the library that is to play through it.
    explicit TFileAudioDevice(const std::string& file)
        : FFile(file),
          FDriver("SDL_AUDIODRIVER", "disk"),
          FPath("SDL_DISKAUDIOFILE", file),
          FDelay("SDL_DISKAUDIODELAY", "1") {
        SetPlatform(std::make_unique<TSdlAudioPlatform>());
    }
    // Waits, while `meanwhile` runs over and over, until the file holds
    // `frames` frames more than now; false when it does not within a
    // generous while.
    template <typename F>
    bool WaitForMoreFrames(size_t frames, F meanwhile) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Bytes, not frames: 22050 frames are 22050 * 2 * 4 = 176400 bytes. The target counts from
        // the present size, so a device that reopens its file has to do so before this call.
        const size_t target = Size() + frames * 2 * sizeof(float);
        for (;;) {
            // The size is looked at before the deadline, so a target reached late still counts,
            // and `meanwhile` is not run at all when nothing is left to wait for.
            if (Size() >= target) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t Size() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(FFile, ec);
        // A file that does not exist yet counts as empty, so waiting may begin before the device
        // has written anything.
        return ec ? 0 : size_t(size);
    }
    // The whole frames written so far (the device may still be writing).
    TFrames Read() const {
        std::ifstream in(FFile, std::ios::binary);
        TFrames out;
        // Dividing first drops a frame that is half written: 20 bytes hold two whole frames of 8
        // bytes, so room is made for 4 floats.
        out.Samples.resize(Size() / (2 * sizeof(float)) * 2);
        in.read(reinterpret_cast<char*>(out.Samples.data()),
                std::streamsize(out.Samples.size() * sizeof(float)));
        // Trims to what was really read, again in whole frames. A file that could not be opened
        // gives no frames instead of a run of zeros that would pass for silence.
        out.Samples.resize(size_t(in.gcount()) / (2 * sizeof(float)) * 2);
        return out;
    }

  private:
    std::string FFile;
    TScopedEnv FDriver, FPath, FDelay;
};

// How a device's output went: frames of silence before the music, then
// the music's frames without a gap.
struct TDeviceRun {
    int SilentBefore = 0;
    int Music = 0;
    int Other = 0;  // anything else: a fault
};
// Sorts each frame into one of three counts. Music is tested first, so `left` and `right` must not
// both be near 0, or silence would count as music. Once music has begun, a silent frame goes to
// Other, which is how a gap shows up.
TDeviceRun ReadRun(const TFrames& f, float left, float right) {
    TDeviceRun run;
    for (int i = 0; i < f.Count(); ++i) {
        const bool silent = f.L(i) == 0.0f && f.R(i) == 0.0f;
        const bool music = std::fabs(f.L(i) - left) < 1e-4f && std::fabs(f.R(i) - right) < 1e-4f;
        if (music)
            ++run.Music;
        else if (silent && run.Music == 0)
            ++run.SilentBefore;
        else
            ++run.Other;
    }
    return run;
}

// Asks for a real device on whichever platform is set at this moment. If none can be opened the
// library falls back to the silent output, so tests that depend on the device look at Output()
// first.
std::unique_ptr<TSoundLib> DeviceLibrary() {
    TSoundLibOptions o;
    o.Output = TSoundOutput::Device;
    o.SampleRate = kRate;
    o.SearchSoundFont = false;
    auto lib = std::make_unique<TSoundLib>(o);
    lib->Create();
    lib->InitMidi();
    lib->InitWave();
    return lib;
}

class SoundLibTest : public ::testing::Test {
  protected:
    // Runs after the test body has returned, so libraries held in its local variables are already
    // destroyed and have closed their devices on a platform that still exists.
    void TearDown() override { SetPlatform(nullptr); }
    // Refers to the platform installed for this test. A test that installs another one must work
    // through that one, since this reference does not follow.
    THeadlessPlatform& headless = UseHeadlessPlatform();
    // Declared before `constantHalf`, whose initialiser writes into this folder. The wave is one
    // second of mono at 0.5.
    TScratchDir dir;
    std::string constantHalf = dir.Write("half.wav", ConstantWave(kRate, 1, kRate, 0.5));
};

}  // namespace

// Volume acts as a square: 50 gives (50/100)^2 = 0.25, so 0.5 becomes 0.125. Balance keeps the
// nearer side full and lowers the other in a straight line: 25 leaves the right at 25/50, so 0.25.
// Values beyond 0 to 100 behave like the nearest end.
TEST_F(SoundLibTest, BalanceAndVolumeCurves) {
    struct Case {
        int volume, balance;
        float left, right;  // of a constant 0.5 wave
    };
    const Case cases[] = {
        {100, 50, 0.5f, 0.5f},  {100, 0, 0.5f, 0.0f},   {100, 100, 0.0f, 0.5f},
        {100, 25, 0.5f, 0.25f}, {100, 75, 0.25f, 0.5f}, {50, 50, 0.125f, 0.125f},
        {0, 50, 0.0f, 0.0f},    {150, 50, 0.5f, 0.5f},  {-5, 50, 0.0f, 0.0f},
        {100, -20, 0.5f, 0.0f}, {100, 140, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " balance " << c.balance);
        auto music = StartedLibrary();
        ASSERT_TRUE(music->PlayMusic(constantHalf));
        music->SetMusicVolume(c.volume);
        music->SetMusicPanpot(c.balance);
        TFrames m = Render(*music, 512);
        EXPECT_NEAR(m.L(100), c.left, 1e-4);
        EXPECT_NEAR(m.R(100), c.right, 1e-4);

        // The effect gets a library of its own, since in a shared one it would be added to the
        // music and neither level could be read alone.
        auto effect = StartedLibrary();
        ASSERT_TRUE(effect->PlaySoundEx(constantHalf, c.volume, 100, c.balance));
        TFrames e = Render(*effect, 512);
        EXPECT_NEAR(e.L(100), c.left, 1e-4);
        EXPECT_NEAR(e.R(100), c.right, 1e-4);
    }
}

TEST_F(SoundLibTest, TempoResamplesWaves) {
    // 0.1 s of sound at the output rate and at half of it.
    const std::string full = dir.Write("a.wav", ConstantWave(kRate, 2, Ms(100), 0.5));
    const std::string half = dir.Write("b.wav", ConstantWave(kRate / 2, 2, Ms(100) / 2, 0.5));
    struct Case {
        const std::string* path;
        int tempo;
        int frames;
    };
    // Expected length is the playing time divided by the tempo. The half-rate file holds 2205
    // frames for 0.1 s, so at tempo 100 each is stretched to two, and at 200 the two factors
    // cancel and 2205 frames come out.
    const Case cases[] = {{&full, 100, Ms(100)},
                          {&full, 200, Ms(50)},
                          {&full, 50, Ms(200)},
                          {&half, 100, Ms(100)},
                          {&half, 200, Ms(50)}};
    for (const Case& c : cases) {
        auto lib = StartedLibrary();
        ASSERT_TRUE(lib->PlaySoundEx(*c.path, 100, c.tempo, 50));
        // 300 ms outlasts the longest case of 200 ms, so every voice has ended by the time it is
        // measured and counted.
        TFrames out = Render(*lib, Ms(300));
        EXPECT_NEAR(out.SoundEnd(0), c.frames, 2) << "tempo " << c.tempo;
        EXPECT_EQ(lib->SoundsPlaying(), 0);
    }
}

TEST_F(SoundLibTest, TempoOfWaveMusicChangesWhilePlaying) {
    const std::string song = dir.Write("song.wav", ConstantWave(kRate, 1, Ms(100), 0.5));
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(song));
    Render(*lib, Ms(50));
    lib->SetMusicSpeed(200);
    Render(*lib, Ms(24));  // 48 ms of the song: 98 of its 100 ms
    EXPECT_FALSE(lib->GetMusicLooping());
    // 2 ms at double speed are 4 ms of the song: 98 + 4 passes its 100 ms end.
    Render(*lib, Ms(2));
    EXPECT_TRUE(lib->GetMusicLooping());
}

TEST_F(SoundLibTest, MidiTempoDoublesTicksPerSecond) {
    const std::string song = dir.Write("song.mid", Melody(8));
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(song));
    Render(*lib, kRate);
    const int normal = lib->GetMidiTick();
    EXPECT_NEAR(normal, 960, 20);  // 2 beats of 480 ticks a second

    ASSERT_TRUE(lib->PlayMusic(song));
    lib->SetMusicSpeed(200);
    Render(*lib, kRate);
    EXPECT_NEAR(lib->GetMidiTick(), 2 * normal, 40);

    lib->SetMusicSpeed(50);  // changed while playing
    const int before = lib->GetMidiTick();
    Render(*lib, kRate);
    // About 1920 ticks have gone by and half speed adds 480 more, well short of the 3840 where the
    // song would start over and spoil the difference.
    EXPECT_NEAR(lib->GetMidiTick() - before, normal / 2, 20);

    // The tempo holds when the music starts over: 2.5 s at double speed is
    // 5 s of a 4 s song.
    ASSERT_TRUE(lib->PlayMusic(song));
    lib->SetMusicSpeed(200);
    // At 1920 ticks a second this is 4800 ticks, 960 past the end at 3840. Had the tempo fallen
    // back to normal at the restart, the last half second would have brought only 480.
    Render(*lib, kRate * 5 / 2);
    EXPECT_TRUE(lib->GetMusicLooping());
    EXPECT_NEAR(lib->GetMidiTick(), 960, 40);
}

// The fade scales whatever volume is set, so changing the volume halfway does not cancel it.
// Volume 50 gives 0.125, and 50 ms into a 100 ms fade half of that, 0.0625.
TEST_F(SoundLibTest, FadeInThenVolumeChangeEndsAtTheNewVolume) {
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    lib->FadeInMusic(100);
    lib->SetMusicVolume(50);
    TFrames out = Render(*lib, Ms(200));
    EXPECT_LT(out.L(0), 0.01f);
    EXPECT_NEAR(out.L(Ms(50)), 0.125f * 0.5f, 0.002f);
    // No frame may be quieter than the one before it, so a jump or a restart of the fade would
    // show here.
    for (int f = 1; f < Ms(100); ++f) ASSERT_GE(out.L(f), out.L(f - 1)) << f;
    EXPECT_NEAR(out.L(Ms(150)), 0.125f, 1e-4);
    EXPECT_NEAR(out.L(Ms(199)), 0.125f, 1e-4);
}

TEST_F(SoundLibTest, FadeOutPlaysUntilSilentThenStops) {
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    lib->FadeOutMusic(100);
    TFrames out = Render(*lib, Ms(60));
    EXPECT_TRUE(lib->GetMusicPlaying());
    EXPECT_NEAR(out.L(Ms(50)), 0.25f, 0.002f);
    TFrames rest = Render(*lib, Ms(60));
    EXPECT_FALSE(lib->GetMusicPlaying());
    // This stretch begins 60 ms into the fade, so silence is due after 40 ms; starting at 41
    // leaves one millisecond of room.
    EXPECT_EQ(rest.Peak(0, Ms(41)), 0.0f);

    // A fade-out of 0 stops at once; without music a fade does nothing.
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    lib->FadeOutMusic(0);
    EXPECT_FALSE(lib->GetMusicPlaying());
    lib->FadeInMusic(100);
    lib->FadeOutMusic(100);
    EXPECT_FALSE(lib->GetMusicPlaying());
    EXPECT_EQ(Render(*lib, 256).Peak(0), 0.0f);
}

TEST_F(SoundLibTest, LoopingFlagRisesAfterTheFirstWrapAndPlayResetsIt) {
    const std::string wave = dir.Write("loop.wav", ConstantWave(kRate, 1, 1000, 0.5));
    const std::string midi = dir.Write("loop.mid", Melody(1));  // half a second
    struct Case {
        const std::string* path;
        int before, after;  // frames rendered before and after the end
    };
    // Each pair straddles the end: 990 + 20 frames around the wave's 1000, and 480 + 40 ms around
    // the 500 ms of the MIDI song.
    for (const Case& c : {Case{&wave, 990, 20}, Case{&midi, Ms(480), Ms(40)}}) {
        SCOPED_TRACE(*c.path);
        auto lib = StartedLibrary();
        ASSERT_TRUE(lib->PlayMusic(*c.path));
        Render(*lib, c.before);
        EXPECT_FALSE(lib->GetMusicLooping());
        Render(*lib, c.after);
        EXPECT_TRUE(lib->GetMusicLooping());
        EXPECT_TRUE(lib->GetMusicPlaying());  // music plays on from its start
        ASSERT_TRUE(lib->PlayMusic(*c.path));
        EXPECT_FALSE(lib->GetMusicLooping());
    }
    // The wave restarted: it sounds on past its end.
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(wave));
    // Frame 2500 lies in the third pass over the 1000-frame wave.
    EXPECT_NEAR(Render(*lib, 3000).L(2500), 0.5f, 1e-4);
}

TEST_F(SoundLibTest, MidiTickFollowsThePlayerAndIsZeroOtherwise) {
    const std::string midi = dir.Write("song.mid", Melody(4));  // 2 seconds
    auto lib = StartedLibrary();
    EXPECT_EQ(lib->GetMidiTick(), 0);
    ASSERT_TRUE(lib->PlayMusic(midi));
    Render(*lib, Ms(250));
    EXPECT_NEAR(lib->GetMidiTick(), 240, 10);
    // 2.25 s into a 2 s song is 0.25 s into its second round, so the tick is 240 again.
    Render(*lib, kRate * 2);  // past the end: starts over
    EXPECT_NEAR(lib->GetMidiTick(), 240, 10);
    lib->StopMusic();
    EXPECT_EQ(lib->GetMidiTick(), 0);
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    Render(*lib, 1000);
    EXPECT_EQ(lib->GetMidiTick(), 0);
}

TEST_F(SoundLibTest, StoppingSoundsLeavesTheMusic) {
    const std::string quarter = dir.Write("q.wav", ConstantWave(kRate, 1, kRate, 0.25));
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(quarter));
    ASSERT_TRUE(lib->PlaySoundEx(quarter, 100, 100, 50));
    // Playing the same file again adds a voice and does not restart the first one, so music and
    // two effects sum to 3 * 0.25 = 0.75.
    ASSERT_TRUE(lib->PlaySoundEx(quarter, 100, 100, 50));  // retriggered: both sound
    EXPECT_EQ(lib->SoundsPlaying(), 2);
    EXPECT_NEAR(Render(*lib, 256).L(100), 0.75f, 1e-4);
    lib->StopSound();
    EXPECT_EQ(lib->SoundsPlaying(), 0);
    EXPECT_TRUE(lib->GetMusicPlaying());
    EXPECT_NEAR(Render(*lib, 256).L(100), 0.25f, 1e-4);
    lib->StopMusic();
    EXPECT_FALSE(lib->GetMusicPlaying());
}

TEST_F(SoundLibTest, ManySoundsAtOnceWithTheOldestGivingWay) {
    const std::string tick = dir.Write("t.wav", ConstantWave(kRate, 1, kRate, 0.01));
    auto lib = StartedLibrary();
    // Starting more sounds than there are voices still succeeds each time; the count stays at the
    // limit. At 0.01 a voice, the mixed level below tells how many are really sounding.
    for (int i = 0; i < kMaxSoundVoices + 8; ++i) ASSERT_TRUE(lib->PlaySoundEx(tick, 100, 100, 50));
    EXPECT_EQ(lib->SoundsPlaying(), kMaxSoundVoices);
    EXPECT_NEAR(Render(*lib, 64).L(10), 0.01f * kMaxSoundVoices, 1e-3);
}

TEST_F(SoundLibTest, MissingOrUnreadableMusicIsSilence) {
    TBytes truncated = ConstantWave(kRate, 1, 1000, 0.5);
    // 30 bytes end inside the wave's header, before any sample.
    truncated.resize(30);
    const std::string fifo = dir.Path() + "/pipe.wav";
    // Opening a pipe for reading blocks until somebody writes to it. The library has to turn it
    // down without such an open, or this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> bad = {
        dir.Path() + "/missing.mid",
        dir.Write("garbage.wav", TBytes(100, 0x55)),
        dir.Write("truncated.wav", truncated),
        dir.Write("empty.mid", MakeMidi({}, 480, 500000, 0)),  // lasts no time
        dir.Write("broken.mid", TBytes{'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,  1,  0,
                                       96,  'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 60, 100}),
        fifo,
        dir.Path(),
        "half.wav",  // a plain name is a file that was not found
        "",
    };
    auto lib = StartedLibrary();
    for (const std::string& path : bad) {
        // Good music is started before each bad path, to show that a failed PlayMusic also ends
        // what was playing and does not leave the old song running.
        ASSERT_TRUE(lib->PlayMusic(constantHalf));
        EXPECT_FALSE(lib->PlayMusic(path)) << path;
        EXPECT_FALSE(lib->GetMusicPlaying()) << path;
        EXPECT_EQ(Render(*lib, 256).Peak(0), 0.0f) << path;
        EXPECT_FALSE(lib->PlaySoundEx(path, 100, 100, 50)) << path;
        EXPECT_FALSE(lib->ReserveSound(path)) << path;
    }
}

TEST_F(SoundLibTest, ReservationsAreASet) {
    auto lib = StartedLibrary();
    EXPECT_TRUE(lib->ReserveSound(constantHalf));
    // Reserving twice still takes a single cancel to undo, so there is no counting, and playing a
    // sound needs no reservation.
    EXPECT_TRUE(lib->ReserveSound(constantHalf));
    EXPECT_TRUE(lib->IsReserved(constantHalf));
    lib->CancelSound(constantHalf);
    EXPECT_FALSE(lib->IsReserved(constantHalf));
    lib->CancelSound(constantHalf);  // not reserved: nothing
    lib->CancelSound(dir.Path() + "/never.wav");
    EXPECT_TRUE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
}

TEST_F(SoundLibTest, WaveOutputOffStopsWavesButNotMidi) {
    const std::string midi = dir.Write("song.mid", Melody(4));
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    ASSERT_TRUE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    ASSERT_TRUE(lib->ReserveSound(constantHalf));
    // Ends everything that depends on waves: the music, the effects and the reservations, and
    // refuses new ones until InitWave. MIDI has its own setup and can still be started.
    lib->TermWave();
    EXPECT_FALSE(lib->GetMusicPlaying());
    EXPECT_EQ(lib->SoundsPlaying(), 0);
    EXPECT_FALSE(lib->IsReserved(constantHalf));
    EXPECT_FALSE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    EXPECT_FALSE(lib->PlayMusic(constantHalf));
    EXPECT_FALSE(lib->ReserveSound(constantHalf));
    ASSERT_TRUE(lib->PlayMusic(midi));
    Render(*lib, Ms(100));
    EXPECT_GT(lib->GetMidiTick(), 0);

    lib->InitWave();
    EXPECT_TRUE(lib->GetMusicPlaying());  // the MIDI music went on throughout
    EXPECT_TRUE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    EXPECT_TRUE(lib->ReserveSound(constantHalf));
}

TEST_F(SoundLibTest, ReleaseTwiceIsSafeAndSilencesEverything) {
    auto lib = StartedLibrary();
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    ASSERT_TRUE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    lib->Release();
    lib->Release();
    EXPECT_FALSE(lib->Created());
    EXPECT_FALSE(lib->GetMusicPlaying());
    EXPECT_EQ(lib->SoundsPlaying(), 0);
    EXPECT_FALSE(lib->PlayMusic(constantHalf));
    EXPECT_FALSE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    // Calls on a released library do nothing, and rendering still fills the buffer, with zeros.
    lib->StopMusic();
    lib->FadeOutMusic(100);
    EXPECT_EQ(Render(*lib, 256).Peak(0), 0.0f);
    // It starts again as it did the first time.
    lib->Create();
    lib->InitMidi();
    lib->InitWave();
    EXPECT_TRUE(lib->PlayMusic(constantHalf));
    EXPECT_NEAR(Render(*lib, 256).L(100), 0.5f, 1e-4);
}

TEST_F(SoundLibTest, NothingPlaysBeforeItsOutputIsSetUp) {
    TSoundLibOptions o;
    o.Output = TSoundOutput::Offline;
    TSoundLib lib(o);
    EXPECT_FALSE(lib.PlayMusic(constantHalf));
    EXPECT_FALSE(lib.InitMidi());
    EXPECT_FALSE(lib.InitWave());
    lib.Create();
    EXPECT_FALSE(lib.PlayMusic(constantHalf));                   // wave output not on yet
    EXPECT_FALSE(lib.PlayMusic(dir.Write("a.mid", Melody(1))));  // no synthesiser yet
    EXPECT_FALSE(lib.PlaySoundEx(constantHalf, 100, 100, 50));
}

TEST_F(SoundLibTest, NoAudioDeviceMeansSilentOutputAndOneLine) {
    // Has to be set before Create, which is where the device is opened.
    headless.FailAudio = true;
    ::testing::internal::CaptureStderr();
    TSoundLib first;
    first.Create();
    TSoundLib second;
    second.Create();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.Output(), TSoundOutput::Silent);
    EXPECT_EQ(second.Output(), TSoundOutput::Silent);
    // Both libraries fail to get a device, yet a single line is expected: the message is not
    // repeated for the second one.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("no audio device"), std::string::npos) << err;
    first.InitWave();
    EXPECT_TRUE(first.PlayMusic(constantHalf));
    EXPECT_TRUE(first.GetMusicPlaying());
}

TEST_F(SoundLibTest, SilentOutputRunsAgainstThePlatformClock) {
    headless.FailAudio = true;
    // The clock is moved on before the library exists, so time that passed earlier must not count
    // as playing time.
    headless.Advance(5000);
    TSoundLibOptions o;
    o.SearchSoundFont = false;
    TSoundLib lib(o);
    ::testing::internal::CaptureStderr();
    lib.Create();
    ::testing::internal::GetCapturedStderr();
    lib.InitMidi();
    lib.InitWave();
    EXPECT_EQ(lib.Output(), TSoundOutput::Silent);
    ASSERT_TRUE(lib.PlayMusic(dir.Write("song.mid", Melody(8))));
    headless.Advance(500);
    EXPECT_NEAR(lib.GetMidiTick(), 480, 10);
    ASSERT_TRUE(lib.PlaySoundEx(constantHalf, 100, 100, 50));
    // The effect lasts one second: after 999 ms it is still counted, and 2 ms more take it past
    // the end.
    headless.Advance(999);
    EXPECT_EQ(lib.SoundsPlaying(), 1);
    headless.Advance(2);
    EXPECT_EQ(lib.SoundsPlaying(), 0);
    // A long stall is made up for one second at most (the 4-second song
    // would otherwise be where it was, 60 s being 15 rounds of it).
    const int before = lib.GetMidiTick();
    // About 1501 ms have been played, near tick 1441. One second more gives about 2401, still
    // below 3840, so the expected value needs no allowance for a restart.
    headless.Advance(60000);
    EXPECT_NEAR(lib.GetMidiTick(), before + 960, 20);
    // Render pulls nothing on the silent output.
    std::vector<float> buf(512, 1.0f);
    // The buffer is filled with 1 beforehand, so the zeros must have been written by Render.
    lib.Render(buf.data(), 256);
    EXPECT_EQ(*std::max_element(buf.begin(), buf.end()), 0.0f);
}

// The headless sink is a device like any other: the library mixes into it
// as the virtual clock moves, so MIDI ticks follow that clock, not the wall
// clock, and two runs of the same script give the same ticks.
TEST_F(SoundLibTest, OnTheHeadlessSinkMidiTicksFollowTheVirtualClock) {
    const std::string song = dir.Write("song.mid", Melody(8));  // 4 s
    // Each run installs a new headless platform, so both start from the same clock and the tick
    // lists can be compared for equality.
    auto run = [&] {
        THeadlessPlatform& h = UseHeadlessPlatform();
        std::vector<int> ticks;
        int64_t pulled = 0;
        h.OnAudio = [&](TAudioDeviceId, const TAudioFormat& f, const float*, int32_t frames) {
            EXPECT_EQ(f.SampleRate, kRate);
            EXPECT_EQ(f.Channels, 2);
            pulled += frames;
        };
        auto lib = DeviceLibrary();
        EXPECT_EQ(lib->Output(), TSoundOutput::Device);
        EXPECT_EQ(h.AudioDevicesOpen(), 1);
        EXPECT_TRUE(lib->PlayMusic(song));
        EXPECT_EQ(lib->GetMidiTick(), 0);
        for (int step : {250, 250, 1, 499, 3100}) {
            h.Advance(step);
            ticks.push_back(lib->GetMidiTick());
        }
        // The steps add up to 4100 ms, which is 180810 frames. A 1 ms step is 44.1 frames, so the
        // total is exact only if the fraction is carried from one step to the next.
        EXPECT_EQ(pulled, int64_t(kRate) * 4100 / 1000);
        EXPECT_TRUE(lib->GetMusicLooping());
        // The sink's callback still refers to `pulled`, a local variable. Closing the device
        // before returning means nothing calls it afterwards.
        lib->Release();
        EXPECT_EQ(h.AudioDevicesOpen(), 0);
        return ticks;
    };
    const std::vector<int> first = run();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_NEAR(first[0], 240, 10);
    EXPECT_NEAR(first[1], 480, 10);
    EXPECT_NEAR(first[3], 960, 10);
    // 4100 ms are 3936 ticks, less the 3840 of a full round.
    EXPECT_NEAR(first[4], 96, 10);  // 4.1 s into a 4 s song: started over
    EXPECT_EQ(run(), first);
}

TEST_F(SoundLibTest, WaveOutputOffGivesUpTheHeadlessSinkAndTakesItBack) {
    auto lib = DeviceLibrary();
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    std::vector<float> heard;
    headless.OnAudio = [&](TAudioDeviceId, const TAudioFormat&, const float* s, int32_t frames) {
        heard.insert(heard.end(), s, s + 2 * size_t(frames));
    };
    headless.Advance(10);
    // 10 ms are 441 frames of two samples; index 200 below is the left sample of frame 100.
    ASSERT_EQ(heard.size(), 2u * 441);
    EXPECT_NEAR(heard[200], 0.5f, 1e-4);
    lib->TermWave();
    EXPECT_EQ(headless.AudioDevicesOpen(), 0);
    EXPECT_EQ(lib->Output(), TSoundOutput::Silent);
    lib->InitWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Device);
    EXPECT_EQ(headless.AudioDevicesOpen(), 1);
}

// The explicit path wins, then the second argument, then the list in order. Files that do not
// exist are passed over, as are a null pointer and a folder. The one-byte files show that the
// search does not look at the contents.
TEST_F(SoundLibTest, SoundFontSearchOrder) {
    const std::string a = dir.Write("a.sf2", TBytes{1});
    const std::string b = dir.Write("b.sf2", TBytes{1});
    const std::string c = dir.Write("c.sf2", TBytes{1});
    const std::string none = dir.Path() + "/none.sf2";
    EXPECT_EQ(FindSoundFontAmong(a, b.c_str(), {c}), a);
    EXPECT_EQ(FindSoundFontAmong("", b.c_str(), {c}), b);
    EXPECT_EQ(FindSoundFontAmong(none, none.c_str(), {none, c}), c);
    EXPECT_EQ(FindSoundFontAmong("", nullptr, {none, dir.Path()}), "");
    EXPECT_EQ(DefaultSoundFontPaths().front(), "/usr/share/sounds/sf2/FluidR3_GM.sf2");
}

TEST_F(SoundLibTest, MidiMusicSoundsThroughTheMixer) {
    const std::string font = InstalledSoundFont();
    if (font.empty()) GTEST_SKIP() << "no sound font installed: MIDI plays silently here";
    const std::string song = dir.Write("song.mid", Melody(2));
    struct Case {
        int volume, balance;
        bool left, right;
    };
    // Filled by the first case and used by the last, so the order of the cases matters: half
    // volume must give a quarter of this peak.
    float fullPeak = 0;
    for (const Case& c :
         {Case{100, 50, true, true}, Case{100, 0, true, false}, Case{100, 100, false, true},
          Case{0, 50, false, false}, Case{50, 50, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " balance " << c.balance);
        auto lib = StartedLibrary(font);
        // Without the wait, part of the song could be rendered before the font has arrived and the
        // peak would depend on loading time.
        lib->WaitForSoundFont();
        EXPECT_EQ(lib->SoundFontPath(), font);
        ASSERT_TRUE(lib->PlayMusic(song));
        lib->SetMusicVolume(c.volume);
        lib->SetMusicPanpot(c.balance);
        TFrames out = Render(*lib, Ms(400));
        EXPECT_EQ(out.Peak(0) > 0.001f, c.left);
        EXPECT_EQ(out.Peak(1) > 0.001f, c.right);
        if (c.volume == 100 && c.balance == 50) fullPeak = out.Peak(0);
        if (c.volume == 50) {
            EXPECT_NEAR(out.Peak(0), fullPeak * 0.25f, fullPeak * 0.02f);
        }
    }
}

TEST_F(SoundLibTest, TheDeviceIsFedByItsOwnThreadWhileTheGameCallsIn) {
    const TFileAudioDevice device(dir.Path() + "/out.raw");
    // Effects made of zeros exercise starting, replacing and stopping voices without changing a
    // sample, so every frame of the music can be compared with one fixed value.
    const std::string quiet = dir.Write("quiet.wav", ConstantWave(kRate, 1, 300, 0.0));
    auto lib = DeviceLibrary();
    if (lib->Output() != TSoundOutput::Device) GTEST_SKIP() << "no file audio driver here";
    // Set before the music starts. Set afterwards, the device's thread could already have mixed
    // some centred frames, which ReadRun would count under Other.
    lib->SetMusicPanpot(0);  // kept for the music played next
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    // The game's calls come in while the device's thread mixes.
    int calls = 0;
    ASSERT_TRUE(device.WaitForMoreFrames(size_t(kRate) / 2, [&] {
        lib->SetMusicVolume(100);
        lib->PlaySoundEx(quiet, 100, 50 + calls % 100, calls % 101);
        EXPECT_TRUE(lib->GetMusicPlaying());
        lib->SoundsPlaying();
        lib->GetMusicLooping();
        if (++calls % 7 == 0) lib->StopSound();
    }));
    // Closes the device before the file is read, so no thread is still writing to it.
    lib->Release();
    const TDeviceRun run = ReadRun(device.Read(), 0.5f, 0.0f);
    EXPECT_GT(run.Music, kRate / 4);
    EXPECT_EQ(run.Other, 0);
}

TEST_F(SoundLibTest, WaveOutputOffGivesUpTheDeviceUnlessMidiPlaysOn) {
    const std::string out = dir.Path() + "/out.raw";
    const TFileAudioDevice device(out);
    auto lib = DeviceLibrary();
    if (lib->Output() != TSoundOutput::Device) GTEST_SKIP() << "no file audio driver here";
    lib->SetMusicPanpot(100);
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    lib->TermWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Silent);
    EXPECT_FALSE(lib->GetMusicPlaying());

    // Set up again, the device is opened anew (its file starts over) and fed.
    lib->InitWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Device);
    ASSERT_TRUE(lib->PlayMusic(constantHalf));
    ASSERT_TRUE(device.WaitForMoreFrames(size_t(kRate) / 4, [] {}));
    {
        const TDeviceRun run = ReadRun(device.Read(), 0.0f, 0.5f);
        EXPECT_GT(run.Music, 0);
        EXPECT_EQ(run.Other, 0);
    }

    // MIDI music goes on through a movie: it keeps the device.
    ASSERT_TRUE(lib->PlayMusic(dir.Write("song.mid", Melody(8))));
    lib->TermWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Device);
    EXPECT_TRUE(lib->GetMusicPlaying());
    lib->InitWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Device);

    // A device that cannot be had again leaves the silent output, which
    // still plays.
    lib->StopMusic();
    // With the MIDI song stopped, nothing holds the device any more, so this time switching the
    // waves off gives it up.
    lib->TermWave();
    EXPECT_EQ(lib->Output(), TSoundOutput::Silent);
    {
        // Names a driver SDL does not have, for the length of this block, so that reopening the
        // device fails.
        const TScopedEnv gone("SDL_AUDIODRIVER", "no-such-driver");
        ::testing::internal::CaptureStderr();
        lib->InitWave();
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(lib->Output(), TSoundOutput::Silent);
    EXPECT_TRUE(lib->PlayMusic(constantHalf));
    EXPECT_TRUE(lib->PlaySoundEx(constantHalf, 100, 100, 50));
    EXPECT_TRUE(lib->GetMusicPlaying());
    lib->Release();
    EXPECT_FALSE(lib->Created());
}

// The sound font loads beside the game: the library is ready at once, the
// font arrives later, and the MIDI ticks on the headless sink are the same
// whether, and whenever, it came.
TEST_F(SoundLibTest, TheSoundFontLoadsInTheBackgroundAndNeverMovesTheTicks) {
    const std::string font = InstalledSoundFont();
    if (font.empty()) GTEST_SKIP() << "no sound font installed";
    const std::string song = dir.Write("song.mid", Melody(8));
    // Plays the same script with or without a font. When `waitForFont` is false the font may
    // arrive at any point during the song, and the ticks must not show it.
    auto ticks = [&](const std::string& withFont, bool waitForFont) {
        THeadlessPlatform& h = UseHeadlessPlatform();
        TSoundLibOptions o;
        o.SoundFont = withFont;
        o.SearchSoundFont = false;
        TSoundLib lib(o);
        lib.Create();
        lib.InitMidi();
        lib.InitWave();
        if (waitForFont) lib.WaitForSoundFont();
        EXPECT_TRUE(lib.PlayMusic(song));
        std::vector<int> t;
        // 12 * 377 = 4524 ms, longer than the 4 s song, so the comparison covers a restart too.
        for (int i = 0; i < 12; ++i) {
            h.Advance(377);
            t.push_back(lib.GetMidiTick());
        }
        // The load may still be running when the song part is done; the font's state is settled
        // only after this wait.
        lib.WaitForSoundFont();
        EXPECT_EQ(lib.HasSoundFont(), !withFont.empty());
        EXPECT_EQ(lib.SoundFontPath(), withFont);
        return t;
    };
    const std::vector<int> without = ticks("", false);
    EXPECT_EQ(ticks(font, true), without);
    EXPECT_EQ(ticks(font, false), without);

    // Released while the font may still be loading: nothing is left behind,
    // and the library starts again as new.
    auto lib = StartedLibrary(font);
    // Follows directly on the start, without waiting, so that a load in progress has to be given
    // up or finished by Release itself.
    lib->Release();
    EXPECT_FALSE(lib->HasSoundFont());
    EXPECT_EQ(lib->SoundFontPath(), "");
    lib->Create();
    lib->InitMidi();
    lib->WaitForSoundFont();
    EXPECT_EQ(lib->SoundFontPath(), font);
}
