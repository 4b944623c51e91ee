// A strict reader of standard MIDI files, used to vet a music file before it
// reaches the synthesiser. Game files are outside input, and the
// synthesiser's looping file player never returns from a file that it cannot
// parse or whose tracks all end at tick 0, so every file is checked here
// first, at least as strictly as that player reads it.
#pragma once

#include <cstddef>
#include <cstdint>

struct TMidiFileInfo {
    int Format = 0;               // 0, 1 or 2
    int TrackCount = 0;           // MTrk chunks read
    int Division = 0;             // ticks per quarter note, 1..32767
    uint32_t EndTick = 0;         // the latest end of any track, in ticks
    uint64_t DurationMicros = 0;  // EndTick at the file's own tempo map
    uint32_t NoteOnCount = 0;     // note-on events with a velocity above 0
};

// The most tracks a file may have; the synthesiser's player holds no more.
constexpr int kMidiMaxTracks = 128;
// The latest tick a track may end at; the player counts ticks in an int.
constexpr uint32_t kMidiMaxTick = 0x3FFFFFFF;

// True when `data` is a standard MIDI file that the synthesiser's player can
// read through: "MThd" of exactly 6 bytes, format 0 to 2, 1 to
// kMidiMaxTracks tracks, a metrical division of 1 or more (time-code
// divisions are not played), and right after it as many "MTrk" chunks as
// announced, with no chunk of another kind among them (what follows the
// last track is not read). Every event lies inside its
// chunk: delta times of at most 4 bytes, data bytes below 0x80, running
// status only after a channel message (meta and system-exclusive events
// cancel it), no bare system messages and no 0xF7 escapes, the fixed
// lengths of the end-of-track, tempo (non-zero), time-code offset, time
// signature and key signature meta events. A track ends at its end-of-track
// event, which must be its last bytes, or at the end of its chunk. Fills
// `info` when given (also when the file is rejected, as far as it was read).
bool ParseMidiFile(const uint8_t* data, size_t size, TMidiFileInfo* info);
