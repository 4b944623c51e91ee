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

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutBig32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}
void PutVarLen(Bytes& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = 0x80 | (v & 0x7F);
    while (n) b.push_back(tmp[--n]);
}

}  // namespace

Bytes MakeWave(int rate, int channels, int bits, int frames,
               const std::function<double(int, int)>& sample) {
    const int bytesPerSample = bits / 8;
    Bytes data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double s = std::clamp(sample(f, c), -1.0, 1.0);
            if (bits == 8) {
                data.push_back(uint8_t(std::lround(128 + s * 127)));
            } else {
                Put16(data, uint16_t(int16_t(std::lround(s * 32767))));
            }
        }
    }
    Bytes b;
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

Bytes ConstantWave(int rate, int channels, int frames, double level) {
    return MakeWave(rate, channels, 16, frames, [level](int, int) { return level; });
}

Bytes SineWave(int rate, int channels, int frames, double hz, double amplitude) {
    return MakeWave(rate, channels, 16, frames,
                    [=](int f, int) { return amplitude * std::sin(2 * M_PI * hz * f / rate); });
}

Bytes MidiHeader(int format, int tracks, int division, uint32_t length) {
    Bytes b;
    PutTag(b, "MThd");
    PutBig32(b, length);
    b.push_back(uint8_t(format >> 8));
    b.push_back(uint8_t(format));
    b.push_back(uint8_t(tracks >> 8));
    b.push_back(uint8_t(tracks));
    b.push_back(uint8_t(division >> 8));
    b.push_back(uint8_t(division));
    for (uint32_t i = 6; i < length; ++i) b.push_back(0);
    return b;
}

Bytes MidiTrack(const Bytes& events) {
    Bytes b;
    PutTag(b, "MTrk");
    PutBig32(b, uint32_t(events.size()));
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

Bytes MakeMidi(const std::vector<MidiNote>& notes, int division, uint32_t microsPerQuarter,
               uint32_t endTick) {
    // Events by tick; note-offs before note-ons at the same tick.
    std::multimap<std::pair<uint32_t, int>, Bytes> events;
    for (const MidiNote& n : notes) {
        events.insert({{n.startTick, 1},
                       Bytes{uint8_t(0x90 | n.channel), uint8_t(n.key), uint8_t(n.velocity)}});
        events.insert({{n.startTick + n.lengthTicks, 0},
                       Bytes{uint8_t(0x80 | n.channel), uint8_t(n.key), 0}});
        endTick = std::max(endTick, n.startTick + n.lengthTicks);
    }
    Bytes track;
    PutVarLen(track, 0);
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
    Bytes file = MidiHeader(0, 1, division);
    Bytes chunk = MidiTrack(track);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessark-sound-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
    const std::string full = path_ + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

}  // namespace soundfixtures
