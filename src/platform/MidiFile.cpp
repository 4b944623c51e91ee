/*
 * Checks a MIDI file from front to back and gathers its figures on the way. ParseMidiFile reads
 * the header, then hands each track chunk to ReadTrack, which walks the events through a
 * TTrackReader. The tracks share one info record and one list of tempo changes; once the last
 * track has passed, DurationMicros turns that list and the latest end tick into a playing time.
 * The first violation ends the parse.
 */
#include "platform/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A cursor over one track chunk. Its reads fail instead of passing the end, so FPos never exceeds
// FN and the subtraction in Skip cannot wrap.
class TTrackReader {
  public:
    TTrackReader(const uint8_t* p, size_t n) : FP(p), FN(n) {}
    bool AtEnd() const { return FPos >= FN; }
    bool Byte(uint8_t& b) {
        if (FPos >= FN) return false;
        b = FP[FPos++];
        return true;
    }
    // Each byte adds seven bits, high ones first, and a set top bit means another byte follows:
    // 0x81 0x48 gives (1 << 7) | 72 = 200.
    bool VarLen(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;  // a fifth byte would be needed
    }
    bool Skip(uint32_t count, const uint8_t** start = nullptr) {
        // Comparing with the bytes left, rather than adding count to FPos, keeps a huge length
        // from overflowing the sum.
        if (count > FN - FPos) return false;
        if (start) *start = FP + FPos;
        FPos += count;
        return true;
    }

  private:
    const uint8_t* FP;
    size_t FN;
    size_t FPos = 0;
};

struct TTempoChange {
    uint32_t Tick;
    uint32_t MicrosPerQuarter;
};

// Adds one track's notes and tempo changes to the shared totals. Ticks start from 0 in each track,
// and EndTick is raised only when the whole track has passed.
bool ReadTrack(const uint8_t* p, size_t n, TMidiFileInfo& info, std::vector<TTempoChange>& tempos) {
    TTrackReader r(p, n);
    uint64_t tick = 0;
    uint8_t running = 0;  // 0: none
    while (!r.AtEnd()) {
        uint32_t delta;
        if (!r.VarLen(delta)) return false;
        tick += delta;
        // Checked after every delta, so the later casts of tick to 32 bits lose nothing.
        if (tick > kMidiMaxTick) return false;
        uint8_t status;
        if (!r.Byte(status)) return false;
        uint8_t first = 0;
        bool haveFirst = false;
        // A byte below 0x80 here is already the first data byte of an event that reuses the last
        // channel status; it is kept so that the loop below reads only the rest.
        if (status < 0x80) {
            if (running == 0) return false;
            first = status;
            haveFirst = true;
            status = running;
        }
        if (status < 0xF0) {
            const uint8_t kind = status & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            running = status;
            uint8_t data[2] = {first, 0};
            for (int i = haveFirst ? 1 : 0; i < dataBytes; ++i)
                if (!r.Byte(data[i])) return false;
            for (int i = 0; i < dataBytes; ++i)
                if (data[i] >= 0x80) return false;
            // A note-on with velocity 0 is a note-off by MIDI convention, so it is not counted.
            if (kind == 0x90 && data[1] > 0) ++info.NoteOnCount;
            continue;
        }
        if (status == 0xF0) {
            running = 0;
            uint32_t len;
            if (!r.VarLen(len) || !r.Skip(len)) return false;
            continue;
        }
        if (status != 0xFF) return false;  // bare system messages, 0xF7 escapes
        uint8_t type;
        uint32_t len;
        const uint8_t* body = nullptr;
        // Meta events cancel running status (the synthesiser's player
        // misreads the events of a file that carries it across them).
        running = 0;
        if (!r.Byte(type) || type >= 0x80 || !r.VarLen(len) || !r.Skip(len, &body)) return false;
        switch (type) {
            case 0x2F:  // end of track: the chunk must end with it
                if (len != 0 || !r.AtEnd()) return false;
                break;
            case 0x51: {
                if (len != 3) return false;
                const uint32_t t = (uint32_t(body[0]) << 16) | (uint32_t(body[1]) << 8) | body[2];
                if (t == 0) return false;
                tempos.push_back({static_cast<uint32_t>(tick), t});
                break;
            }
            case 0x54:
                if (len != 5) return false;
                break;
            case 0x58:
                if (len != 4) return false;
                break;
            case 0x59:
                if (len != 2) return false;
                break;
            default:
                break;
        }
    }
    info.EndTick = std::max(info.EndTick, static_cast<uint32_t>(tick));
    return true;
}

// Sums the stretches between tempo changes, each at the tempo in force before it. With division
// 480, end tick 960 and a change to 250000 at tick 480, the result is 500000 + 250000 = 750000
// microseconds. The sort is needed because changes arrive track by track; being stable, it lets
// the one read last win among changes at the same tick.
uint64_t DurationMicros(std::vector<TTempoChange> tempos, uint32_t endTick, int division) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TTempoChange& a, const TTempoChange& b) { return a.Tick < b.Tick; });
    uint64_t micros = 0;
    uint32_t lastTick = 0;
    uint32_t tempo = 500000;  // 120 beats a minute until the file says otherwise
    for (const TTempoChange& t : tempos) {
        // A change at or past the end has nothing left to time, and stopping here keeps endTick -
        // lastTick from wrapping.
        if (t.Tick >= endTick) break;
        micros += uint64_t(t.Tick - lastTick) * tempo / uint64_t(division);
        lastTick = t.Tick;
        tempo = t.MicrosPerQuarter;
    }
    micros += uint64_t(endTick - lastTick) * tempo / uint64_t(division);
    return micros;
}

}  // namespace

bool ParseMidiFile(const uint8_t* data, size_t size, TMidiFileInfo* out) {
    TMidiFileInfo info;
    // Every exit passes through here, so a rejected file still reports what was gathered; its
    // DurationMicros stays 0.
    auto finish = [&](bool ok) {
        if (out) *out = info;
        return ok;
    };
    if (data == nullptr || size < 14) return finish(false);
    if (data[0] != 'M' || data[1] != 'T' || data[2] != 'h' || data[3] != 'd') return finish(false);
    if (BigEndian32(data + 4) != 6) return finish(false);
    info.Format = (data[8] << 8) | data[9];
    const int tracks = (data[10] << 8) | data[11];
    const int division = (data[12] << 8) | data[13];
    if (info.Format > 2 || tracks < 1 || tracks > kMidiMaxTracks) return finish(false);
    if ((division & 0x8000) != 0 || division == 0) return finish(false);
    info.Division = division;

    std::vector<TTempoChange> tempos;
    // The 14 header bytes are known to exist, and pos moves on only after a check against size, so
    // size - pos cannot wrap.
    size_t pos = 14;
    while (info.TrackCount < tracks) {
        // The player takes every chunk up to the last track for a track: a
        // chunk of another kind among them is refused, not skipped.
        if (size - pos < 8 || std::memcmp(data + pos, "MTrk", 4) != 0) return finish(false);
        const uint32_t len = BigEndian32(data + pos + 4);
        pos += 8;
        if (len > size - pos) return finish(false);
        if (!ReadTrack(data + pos, len, info, tempos)) return finish(false);
        ++info.TrackCount;
        pos += len;
    }
    info.DurationMicros = DurationMicros(std::move(tempos), info.EndTick, info.Division);
    return finish(true);
}
