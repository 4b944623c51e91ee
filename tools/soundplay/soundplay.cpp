// Plays a short generated MIDI tune as the music, with a generated chime as
// a sound effect over it, then the chime as wave music with a fade-out,
// through the engine's sound-library calls on the real audio device.
//   soundplay [seconds-of-tune]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/Cantiva.h"
#include "platform/Platform.h"
#include "platform/SdlBackend.h"
#include "support/SoundFixtures.h"

using namespace soundfixtures;

namespace {

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* OutputName(TSoundOutput o) {
    switch (o) {
        case TSoundOutput::Device:
            return "the audio device";
        case TSoundOutput::Silent:
            return "no device (silent)";
        case TSoundOutput::Offline:
            return "offline";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    TScratchDir dir;
    // A rising and falling line of quarter notes over a held bass note.
    std::vector<TMidiNote> notes;
    const int line[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    for (int i = 0; i < seconds * 2 + 4; ++i)
        notes.push_back({uint32_t(i * 480), 440, line[i % 14], 100});
    notes.push_back({0, uint32_t((seconds * 2 + 4) * 480), 36, 80, 1});
    const std::string tune = dir.Write("tune.mid", MakeMidi(notes));
    const std::string chime =
        dir.Write("chime.wav", MakeWave(44100, 1, 16, 44100 / 2, [](int f, int) {
                      const double t = f / 44100.0;
                      return 0.4 * std::exp(-6 * t) *
                             (std::sin(2 * M_PI * 880 * t) + 0.5 * std::sin(2 * M_PI * 1320 * t));
                  }));

    // The machine's audio comes with its platform; no window is needed for it.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SetPlatform(CreateSdlPlatform());
    LoadCantivaLibrary("");
    CantivaCreate();
    CantivaInitMidi();
    CantivaInitWave();
    auto* lib = static_cast<TSoundLib*>(GetCantivaLibrary());
    lib->WaitForSoundFont();
    const std::string font = lib->SoundFontPath();
    std::printf("output: %s\nsound font: %s\n", OutputName(lib->Output()),
                font.empty() ? "none found (MIDI plays silently)" : font.c_str());

    std::printf("MIDI tune, %d s, with the chime left, centre and right\n", seconds);
    CantivaPlayMusic(tune);
    CantivaFadeInMusic(500);
    CantivaSetMusicVolume(100);
    CantivaSetMusicSpeed(100);
    CantivaSetMusicPanpot(50);
    for (int i = 0; i < seconds; ++i) {
        CantivaPlaySoundEx(chime, 90, 100, (i % 3) * 50);
        Sleep(1000);
    }
    const int tick = CantivaGetMidiTick();
    const int looped = CantivaGetMusicLooping();
    std::printf("MIDI tick %d, looped %d\n", tick, looped);

    std::printf("the chime as wave music at tempo 150, fading out\n");
    CantivaPlayMusic(chime);
    CantivaSetMusicSpeed(150);
    Sleep(1200);
    CantivaFadeOutMusic(800);
    Sleep(1000);
    std::printf("music playing after the fade: %d\n", CantivaGetMusicPlaying());
    CantivaRelease();
    FreeCantivaLibrary();
    SetPlatform(nullptr);
    return 0;
}
