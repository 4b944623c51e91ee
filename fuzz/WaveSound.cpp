// Wave files from outside: decoding and playing them at any tempo stays
// inside the decoded samples.
#include <cstddef>
#include <cstdint>

#include "platform/SoundMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TSoundMixer* mixer = [] {
        auto* m = new TSoundMixer(22050);
        m->SetWaveEnabled(true);
        return m;
    }();
    TWaveSoundPtr wave = DecodeWave(data, size);
    if (!wave) return 0;
    const int tempo = size > 0 ? 10 + data[size - 1] * 4 : 100;
    mixer->PlaySound(wave, 100, tempo, 50);
    mixer->PlayWaveMusic(wave);
    mixer->SetMusicTempo(tempo);
    static float out[2 * 2048];
    mixer->Render(out, 2048);
    mixer->StopSounds();
    mixer->StopMusic();
    return 0;
}
