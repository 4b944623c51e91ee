/*
 * Feeds hand-built MIDI file bytes to ParseMidiFile and checks both the figures it returns and the
 * input it refuses. Small builders put a header in front of the track chunks, so a test spells out
 * little more than its events. Delta times are written in the format's variable-length form, seven
 * bits to a byte with the high bit set on each byte but the last: 0x83 0x60 is 3 * 128 + 96 = 480
 * ticks.
 */
#include "platform/MidiFile.h"

#include <gtest/gtest.h>

#include "support/SoundFixtures.h"

using namespace soundfixtures;

namespace {

// The first argument is taken by value and extended, so the caller's array stays as it was and can
// be used again in the next case.
TBytes Cat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TBytes OneTrack(const TBytes& events, int division = 480) {
    return Cat(MidiHeader(0, 1, division), MidiTrack(events));
}

bool Parses(const TBytes& b, TMidiFileInfo* info = nullptr) {
    return ParseMidiFile(b.data(), b.size(), info);
}

// `n` of the longest delta times, each with an empty text event.
TBytes LongDeltas(int n) {
    TBytes events;
    // FF FF FF 7F is 268435455 ticks, the most that four bytes can hold. Four such events end at
    // tick 1073741820 and still parse, five end at 1342177275 and do not, so the tick limit lies
    // between the two.
    for (int i = 0; i < n; ++i) events = Cat(events, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    return OneTrack(Cat(events, {0x00, 0xFF, 0x2F, 0x00}));
}

}  // namespace

TEST(MidiFile, ReadsNotesTicksAndDuration) {
    // Two quarter notes at 120 beats a minute, then a tempo of 60 for the
    // last beat: 0.5 + 0.5 + 1.0 seconds.
    TBytes events = {0x00, 0x90, 60,   100,  0x83, 0x60, 0x80, 60, 0,  // 480 ticks
                     0x00, 0x90, 62,   100,  0x83, 0x60, 62,   0,      // running status
                     0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,         // 1 000 000 us
                     0x83, 0x60, 0xFF, 0x2F, 0x00};
    TMidiFileInfo info;
    ASSERT_TRUE(Parses(OneTrack(events), &info));
    EXPECT_EQ(info.Format, 0);
    EXPECT_EQ(info.TrackCount, 1);
    EXPECT_EQ(info.Division, 480);
    EXPECT_EQ(info.EndTick, 1440u);
    // The tempo event sits at tick 960 and changes only the 480 ticks after it: 500000 + 500000 +
    // 1000000 microseconds.
    EXPECT_EQ(info.DurationMicros, 2000000u);
    EXPECT_EQ(info.NoteOnCount, 2u);  // the note-on with velocity 0 is a note-off
}

TEST(MidiFile, TracksEndAtTheLatestAndWhatFollowsIsNotRead) {
    const TBytes foreign = {'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB};
    TBytes file = MidiHeader(1, 2, 96);
    file = Cat(file, MidiTrack({0x60, 0xFF, 0x2F, 0x00}));                   // ends at 96
    // 0x81 0x40 is 128 + 64 = 192 ticks. The file ends with its longest track, so the expected end
    // is 192 and not the sum with the 96 of the first one.
    file = Cat(file, MidiTrack({0x81, 0x40, 0xC0, 5, 0x00, 0xB0, 7, 100}));  // 192, no end event
    file = Cat(file, foreign);
    TMidiFileInfo info;
    ASSERT_TRUE(Parses(file, &info));
    EXPECT_EQ(info.TrackCount, 2);
    EXPECT_EQ(info.EndTick, 192u);
    // Another chunk before a track is refused: the player would take it for
    // the track and never get through the file.
    const TBytes eot = {0x00, 0xFF, 0x2F, 0x00};
    EXPECT_FALSE(Parses(Cat(Cat(MidiHeader(0, 1, 96), foreign), MidiTrack(eot))));
    EXPECT_FALSE(Parses(
        Cat(Cat(Cat(MidiHeader(1, 2, 96), MidiTrack(eot)), MidiHeader(0, 1, 96)), MidiTrack(eot))));
}

TEST(MidiFile, MetaAndSysExCancelRunningStatus) {
    // After the text event, 0x10 is read as a delta time and 60 stands where a status byte is due.
    // With the old 0x90 forgotten there is nothing to apply it to.
    const TBytes afterMeta = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01,
                              'a',  0x10, 60, 0,   0x00, 0xFF, 0x2F, 0x00};
    EXPECT_FALSE(Parses(OneTrack(afterMeta)));
    const TBytes afterSysEx = {0x00, 0x90, 60, 100, 0x00, 0xF0, 0x02, 0x7E,
                               0xF7, 0x10, 60, 0,   0x00, 0xFF, 0x2F, 0x00};
    EXPECT_FALSE(Parses(OneTrack(afterSysEx)));
    // A repeated 0x90 sets the running status anew, so the pair 62, 0 after it needs no status
    // byte of its own.
    const TBytes restated = {0x00, 0x90, 60, 100,  0x00, 0xFF, 0x01, 0x01, 'a',  0x10,
                             0x90, 60,   0,  0x00, 62,   0,    0x00, 0xFF, 0x2F, 0x00};
    EXPECT_TRUE(Parses(OneTrack(restated)));
}

TEST(MidiFile, RefusesWhatThePlayerCannotRead) {
    const TBytes eot = {0x00, 0xFF, 0x2F, 0x00};
    const TBytes good = OneTrack({0x10, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    // The damaged copies below are made from this file, so it has to parse first; otherwise their
    // refusal would prove nothing.
    ASSERT_TRUE(Parses(good));
    struct Case {
        const char* what;
        TBytes file;
    };
    TBytes truncated = good;
    truncated.resize(good.size() - 2);
    TBytes longChunk = good;
    // The header chunk takes 14 bytes and the track's name 4 more, which puts its big-endian
    // length at bytes 18 to 21. Byte 21 is the lowest, so the length goes from 12 to 13.
    longChunk[21] += 1;  // track length one past the file
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a MIDI file", TBytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"header of 8 bytes", Cat(MidiHeader(0, 1, 96, 8), MidiTrack(eot))},
        {"format 3", Cat(MidiHeader(3, 1, 96), MidiTrack(eot))},
        {"no tracks", MidiHeader(0, 0, 96)},
        {"129 tracks", Cat(MidiHeader(1, 129, 96), MidiTrack(eot))},
        {"division 0", Cat(MidiHeader(0, 1, 0), MidiTrack(eot))},
        {"time-code division", Cat(MidiHeader(0, 1, 0xE728), MidiTrack(eot))},
        {"fewer tracks than announced", Cat(MidiHeader(1, 2, 96), MidiTrack(eot))},
        {"truncated event", truncated},
        {"chunk past the end", longChunk},
        {"running status first", OneTrack({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"data byte with high bit", OneTrack({0x00, 0x90, 0x80, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"five-byte delta", OneTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})},
        {"bare system message", OneTrack({0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00})},
        {"escape event", OneTrack({0x00, 0xF7, 0x01, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        {"meta length past the track", OneTrack({0x00, 0xFF, 0x01, 0x05, 'a'})},
        {"end of track with data", OneTrack({0x00, 0xFF, 0x2F, 0x01, 0x00})},
        {"bytes after end of track", OneTrack({0x00, 0xFF, 0x2F, 0x00, 0x00})},
        {"tempo of two bytes", OneTrack({0x00, 0xFF, 0x51, 0x02, 1, 2, 0x00, 0xFF, 0x2F, 0x00})},
        {"tempo 0", OneTrack({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"time signature of 3",
         OneTrack({0x00, 0xFF, 0x58, 0x03, 4, 2, 24, 0x00, 0xFF, 0x2F, 0x00})},
        {"key signature of 1", OneTrack({0x00, 0xFF, 0x59, 0x01, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"offset of 4", OneTrack({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00})},
        {"tick past the limit", LongDeltas(5)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Parses(c.file)) << c.what;
    EXPECT_TRUE(Parses(LongDeltas(4)));
}

TEST(MidiFile, EveryPrefixOfAFileIsSafe) {
    const TBytes file = MakeMidi({{0, 240}, {240, 240, 64}, {480, 480, 67}});
    // The whole file is left out of the loop. At n = 0 the vector is empty and its data pointer
    // may be null, which the parser has to accept as input to refuse.
    for (size_t n = 0; n < file.size(); ++n) {
        // A copy of exactly n bytes is used instead of a shorter length on the full array, so that
        // a read past the end leaves the allocation and a memory checker can see it.
        TBytes prefix(file.begin(), file.begin() + long(n));
        TMidiFileInfo info;
        EXPECT_FALSE(Parses(prefix, &info)) << n;
    }
    EXPECT_TRUE(Parses(file));
}
