/*
 * Builds WAVE and MIDI files byte by byte in memory, and keeps a scratch folder for code that has
 * to load them by path. The constant and sine waves go through MakeWave, while MakeMidi wraps its
 * event bytes with MidiTrack and puts them behind MidiHeader. WAVE numbers are written low byte
 * first and MIDI numbers high byte first, which is why there are two sets of number writers.
 */
#include "support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace soundfixtures {

namespace {

void Put16(TBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutBig32(TBytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void PutTag(TBytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}
// Seven-bit groups are gathered from the lowest up and written in reverse, with 0x80 on all but
// the last byte written, so 480 becomes 83 60. Five groups cover 32 bits.
void PutVarLen(TBytes& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = 0x80 | (v & 0x7F);
    while (n) b.push_back(tmp[--n]);
}

}  // namespace

TBytes MakeWave(int rate, int channels, int bits, int frames,
                const std::function<double(int, int)>& sample) {
    const int bytesPerSample = bits / 8;
    TBytes data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Without the clamp a sample past full scale would wrap round in the cast. At 8 bits
            // -1, 0 and 1 become 1, 128 and 255.
            const double s = std::clamp(sample(f, c), -1.0, 1.0);
            if (bits == 8) {
                data.push_back(uint8_t(std::lround(128 + s * 127)));
            } else {
                Put16(data, uint16_t(int16_t(std::lround(s * 32767))));
            }
        }
    }
    TBytes b;
    PutTag(b, "RIFF");
    Put32(b, uint32_t(4 + 8 + 16 + 8 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, uint32_t(channels));
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate * channels * bytesPerSample));
    Put16(b, uint32_t(channels * bytesPerSample));
    Put16(b, uint32_t(bits));
    PutTag(b, "data");
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TBytes ConstantWave(int rate, int channels, int frames, double level) {
    return MakeWave(rate, channels, 16, frames, [level](int, int) { return level; });
}

TBytes SineWave(int rate, int channels, int frames, double hz, double amplitude) {
    return MakeWave(rate, channels, 16, frames,
                    [=](int f, int) { return amplitude * std::sin(2 * M_PI * hz * f / rate); });
}

TBytes MidiHeader(int format, int tracks, int division, uint32_t length) {
    TBytes b;
    PutTag(b, "MThd");
    PutBig32(b, length);
    b.push_back(uint8_t(format >> 8));
    b.push_back(uint8_t(format));
    b.push_back(uint8_t(tracks >> 8));
    b.push_back(uint8_t(tracks));
    b.push_back(uint8_t(division >> 8));
    b.push_back(uint8_t(division));
    // A length above 6 is made true with zero bytes; one below 6 changes the field alone, and the
    // six bytes still follow.
    for (uint32_t i = 6; i < length; ++i) b.push_back(0);
    return b;
}

TBytes MidiTrack(const TBytes& events) {
    TBytes b;
    PutTag(b, "MTrk");
    PutBig32(b, uint32_t(events.size()));
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

TBytes MakeMidi(const std::vector<TMidiNote>& notes, int division, uint32_t microsPerQuarter,
                uint32_t endTick) {
    // Events by tick; note-offs before note-ons at the same tick.
    std::multimap<std::pair<uint32_t, int>, TBytes> events;
    for (const TMidiNote& n : notes) {
        // If the old note's off came after this at the same tick, it would cut a repeated key
        // short.
        events.insert({{n.StartTick, 1},
                       TBytes{uint8_t(0x90 | n.Channel), uint8_t(n.Key), uint8_t(n.Velocity)}});
        events.insert({{n.StartTick + n.LengthTicks, 0},
                       TBytes{uint8_t(0x80 | n.Channel), uint8_t(n.Key), 0}});
        // Keeps `endTick - last` below from wrapping when endTick is 0 or too early.
        endTick = std::max(endTick, n.StartTick + n.LengthTicks);
    }
    TBytes track;
    PutVarLen(track, 0);
    // The tempo has three bytes, high byte first: 500000 is 07 A1 20.
    track.insert(track.end(), {0xFF, 0x51, 0x03, uint8_t(microsPerQuarter >> 16),
                               uint8_t(microsPerQuarter >> 8), uint8_t(microsPerQuarter)});
    uint32_t last = 0;
    for (const auto& [key, bytes] : events) {
        PutVarLen(track, key.first - last);
        last = key.first;
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    PutVarLen(track, endTick - last);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    TBytes file = MidiHeader(0, 1, division);
    TBytes chunk = MidiTrack(track);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

TScratchDir::TScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessark-sound-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
}

TScratchDir::~TScratchDir() {
    std::error_code ec;
    // The error_code form keeps a file error from throwing out of the destructor.
    std::filesystem::remove_all(FPath, ec);
}

std::string TScratchDir::Write(const std::string& name, const TBytes& bytes) const {
    const std::string full = FPath + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also ends here, as the stream stays failed through the write.
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

}  // namespace soundfixtures
