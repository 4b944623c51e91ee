// Writers of small sound files for tests: RIFF WAVE files of PCM samples and
// standard MIDI files of a few notes, plus a scratch folder to put them in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundfixtures {

using TBytes = std::vector<uint8_t>;

// A PCM wave of `frames` frames: sample(frame, channel) in -1..1 is written
// as `bits` (8 or 16) per sample.
TBytes MakeWave(int rate, int channels, int bits, int frames,
                const std::function<double(int frame, int channel)>& sample);
// A constant level in every channel (exact through any resampling).
TBytes ConstantWave(int rate, int channels, int frames, double level);
// A sine of `hz` at `amplitude`.
TBytes SineWave(int rate, int channels, int frames, double hz, double amplitude);

struct TMidiNote {
    uint32_t StartTick;
    uint32_t LengthTicks;
    int Key = 60;
    int Velocity = 100;
    int Channel = 0;
};

// A format 0 file at `division` ticks a quarter note and `microsPerQuarter`
// (a tempo event at tick 0), with the notes and an end of track at
// `endTick` (or right after the last note when 0).
TBytes MakeMidi(const std::vector<TMidiNote>& notes, int division = 480,
                uint32_t microsPerQuarter = 500000, uint32_t endTick = 0);

// Raw pieces for damaged files: a header with the given fields and a track
// chunk around `events`.
TBytes MidiHeader(int format, int tracks, int division, uint32_t length = 6);
TBytes MidiTrack(const TBytes& events);

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TScratchDir {
  public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    const std::string& Path() const { return FPath; }
    // Writes the file and returns its full path.
    std::string Write(const std::string& name, const TBytes& bytes) const;

  private:
    std::string FPath;
};

}  // namespace soundfixtures
