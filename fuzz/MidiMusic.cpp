// MIDI music from outside: whatever the file check lets through must play in
// the synthesiser's looping player without hanging or reading astray.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MidiFile.h"
#include "platform/SoundMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TSoundMixer* mixer = [] {
        auto* m = new TSoundMixer(22050);
        m->AttachSynth(TSoundMixer::MakeMidiSynth(22050));
        return m;
    }();
    TMidiFileInfo info;
    ParseMidiFile(data, size, &info);
    if (mixer->PlayMidiMusic(std::vector<uint8_t>(data, data + size))) {
        static float out[2 * 4096];
        mixer->Render(out, 4096);
        mixer->SetMusicTempo(1000);
        mixer->Render(out, 4096);
        (void)mixer->MidiTick();
        mixer->StopMusic();
    }
    return 0;
}
