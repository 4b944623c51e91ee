// Cost of mixing 10 ms of audio with MIDI music and 16 sound effects, given
// as the fraction of real time it takes ("realtime" counter: 0.01 means the
// mixer needs 1% of the audio callback's time budget), and of setting up
// MIDI at start-up with and without a sound font.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/SoundLib.h"
#include "platform/SoundMixer.h"
// The test fixtures' writers, compiled in here: benchmarks do not link the
// test-support library.
#include "support/SoundFixtures.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 100;  // 10 ms

// A dense song: chords on four channels, a note every eighth.
std::vector<uint8_t> Song() {
    std::vector<soundfixtures::TMidiNote> notes;
    for (int bar = 0; bar < 32; ++bar)
        for (int step = 0; step < 8; ++step)
            for (int ch = 0; ch < 4; ++ch)
                notes.push_back(
                    {uint32_t((bar * 8 + step) * 240), 230, 48 + ch * 7 + step % 5, 90, ch});
    return soundfixtures::MakeMidi(notes);
}

TWaveSoundPtr Effect(int i) {
    const auto bytes =
        soundfixtures::SineWave(i % 2 ? 22050 : 44100, 1 + i % 2, 44100, 220 + 40 * i, 0.2);
    return DecodeWave(bytes.data(), bytes.size());
}

void Mix(benchmark::State& state, bool withFont, int effects) {
    TSoundMixer mixer(kRate);
    const std::string font = withFont ? FindSoundFont("") : std::string();
    if (withFont && font.empty()) {
        state.SkipWithError("no sound font installed");
        return;
    }
    mixer.AttachSynth(TSoundMixer::MakeMidiSynth(kRate));
    if (withFont) mixer.AttachVoice(TSoundMixer::LoadMidiVoice(kRate, font));
    mixer.SetWaveEnabled(true);
    mixer.PlayMidiMusic(Song());
    std::vector<TWaveSoundPtr> waves;
    for (int i = 0; i < effects; ++i) waves.push_back(Effect(i));
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        while (mixer.SoundsPlaying() < effects) {
            const int i = mixer.SoundsPlaying();
            mixer.PlaySound(waves[size_t(i)], 80, 50 + 10 * i, 6 * i);
        }
        mixer.Render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 0.01,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mix16EffectsAndMidi(benchmark::State& state) {
    Mix(state, true, 16);
}
void BM_Mix16EffectsAndSilentMidi(benchmark::State& state) {
    Mix(state, false, 16);
}
void BM_MixMidiOnly(benchmark::State& state) {
    Mix(state, true, 0);
}

// What the start-up waits for when it sets up MIDI: the library ready to play
// with the sound font still loading (the player's case), with none at all,
// and with the whole font loaded first (what waiting for it would cost).
void StartMidi(benchmark::State& state, bool withFont, bool waitForFont) {
    const std::string font = withFont ? FindSoundFont("") : std::string();
    if (withFont && font.empty()) {
        state.SkipWithError("no sound font installed");
        return;
    }
    TSoundLibOptions options;
    options.Output = TSoundOutput::Offline;
    options.SoundFont = font;
    options.SearchSoundFont = false;
    for (auto _ : state) {
        TSoundLib lib(options);
        lib.Create();
        lib.InitMidi();
        lib.InitWave();
        if (waitForFont) lib.WaitForSoundFont();
        state.PauseTiming();
        lib.Release();  // the end of a font load still under way is not start-up
        state.ResumeTiming();
    }
}

void BM_StartMidiWithSoundFont(benchmark::State& state) {
    StartMidi(state, true, false);
}
void BM_StartMidiWithoutSoundFont(benchmark::State& state) {
    StartMidi(state, false, false);
}
void BM_StartMidiWaitingForTheSoundFont(benchmark::State& state) {
    StartMidi(state, true, true);
}

}  // namespace

BENCHMARK(BM_StartMidiWithSoundFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartMidiWithoutSoundFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartMidiWaitingForTheSoundFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16EffectsAndMidi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix16EffectsAndSilentMidi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixMidiOnly)->Unit(benchmark::kMicrosecond);
