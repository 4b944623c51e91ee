/*
 * Checks that wave bytes decode to 16-bit stereo, that damaged headers are refused or bounded by
 * the bytes present, how volume and tempo numbers become factors, and that a MIDI voice can join
 * music already playing. The decoding tests build a valid file in memory, patch header fields in a
 * copy and hand the bytes to the decoder. The MIDI test runs two mixers in step, the one without a
 * voice serving as the reference clock, and is skipped when no sound font is found.
 */
#include "platform/SoundMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/SoundLib.h"
#include "support/SoundFixtures.h"

using namespace soundfixtures;

namespace {

TWaveSoundPtr Decode(const TBytes& b) {
    return DecodeWave(b.data(), b.size());
}

// Wave headers are little-endian, so the low byte goes first whatever the host's byte order:
// 0x1234 is stored as 34 12. The caller keeps `at + 1` inside the buffer, as `[]` checks nothing.
void Set16(TBytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Set32(TBytes& b, size_t at, uint32_t v) {
    Set16(b, at, uint16_t(v));
    Set16(b, at + 2, uint16_t(v >> 16));
}

// Offsets in the files MakeWave writes.
constexpr size_t kFormatTag = 20, kChannels = 22, kRate = 24, kBlockAlign = 32, kBits = 34,
                 kDataSize = 40;

}  // namespace

TEST(DecodeWave, MonoAndEightBitBecomeSixteenBitStereo) {
    const TBytes eight = MakeWave(11025, 1, 8, 100, [](int f, int) { return f < 50 ? 0.5 : -0.5; });
    TWaveSoundPtr w = Decode(eight);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Rate, 11025);
    ASSERT_EQ(w->FrameCount(), 100u);
    EXPECT_EQ(w->Samples[0], w->Samples[1]);       // both sides the same
    // 0.5 is 16384 at 16 bits. One 8-bit step is worth 256 there, so a tolerance of 300 allows
    // just over one step of rounding.
    EXPECT_NEAR(w->Samples[0], 0.5 * 32768, 300);  // 8-bit steps
    // Samples are interleaved left, right: index 198 is the left side of frame 99, the last one.
    EXPECT_NEAR(w->Samples[2 * 99], -0.5 * 32768, 300);

    const TBytes stereo =
        MakeWave(48000, 2, 16, 10, [](int, int c) { return c == 0 ? 0.25 : -0.25; });
    w = Decode(stereo);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Samples[0], 8192);
    EXPECT_EQ(w->Samples[1], -8192);

    EXPECT_TRUE(Decode(MakeWave(22050, 6, 16, 64, [](int, int) { return 0.1; })));
}

TEST(DecodeWave, DamagedFilesAreRefused) {
    const TBytes good = ConstantWave(22050, 1, 200, 0.5);
    // The untouched file must decode, or the refusals below would prove nothing about the changed
    // field.
    ASSERT_TRUE(Decode(good));
    struct Case {
        const char* what;
        TBytes file;
    };
    auto with = [&](auto change) {
        TBytes b = good;
        change(b);
        return b;
    };
    TBytes noData = good;
    // Cuts at byte 36, right after the format chunk: the 8-byte header of the data chunk and all
    // samples are gone.
    noData.resize(44 - 8);
    const std::vector<Case> cases = {
        {"empty", {}},
        {"header only", TBytes(good.begin(), good.begin() + 12)},
        {"not a wave", with([](TBytes& b) { std::memcpy(&b[8], "AVI ", 4); })},
        {"no data chunk", noData},
        {"no format chunk", with([](TBytes& b) { std::memcpy(&b[12], "junk", 4); })},
        {"rate 0", with([](TBytes& b) { Set32(b, kRate, 0); })},
        {"rate 999", with([](TBytes& b) { Set32(b, kRate, 999); })},
        {"rate past the limit", with([](TBytes& b) { Set32(b, kRate, 400000); })},
        {"no channels", with([](TBytes& b) { Set16(b, kChannels, 0); })},
        {"12 bits", with([](TBytes& b) { Set16(b, kBits, 12); })},
        {"block align 0", with([](TBytes& b) { Set16(b, kBlockAlign, 0); })},
        {"compressed format unknown", with([](TBytes& b) { Set16(b, kFormatTag, 0x55); })},
        {"data of no whole frame", with([](TBytes& b) { Set32(b, kDataSize, 1); })},
    };
    for (const Case& c : cases) EXPECT_FALSE(Decode(c.file)) << c.what;
}

TEST(DecodeWave, SizesThatLieAreNoTrouble) {
    // Whatever the chunk sizes claim, nothing past the bytes is read and no
    // claimed size is allocated; the samples really there may be kept.
    const TBytes good = ConstantWave(22050, 1, 200, 0.5);
    // Offset 4 holds the size of the whole RIFF chunk. Each of its values meets each data size, 16
    // files in all; a null result passes too, and only the frame count of a decoded sound is
    // bounded.
    for (uint32_t riff : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (uint32_t data : {0u, 401u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            TBytes b = good;
            Set32(b, 4, riff);
            Set32(b, kDataSize, data);
            TWaveSoundPtr w = Decode(b);
            if (w) {
                EXPECT_LE(w->FrameCount(), 200u) << riff << " " << data;
            }
        }
    }
    for (size_t n = 0; n < good.size(); n += 3) {
        // Each prefix is a vector of its own, so the bytes cut off do not lie behind it in the
        // same buffer.
        TBytes prefix(good.begin(), good.begin() + long(n));
        TWaveSoundPtr w = Decode(prefix);
        if (w) {
            EXPECT_LE(w->FrameCount(), 200u);
        }
    }
}

// Gain is the square of the volume's share of 100, so 50 gives 0.5 * 0.5 = 0.25, with the volume
// held to 0..100. Tempo is plain percent, with the ratio held to 0.1..10.
TEST(SoundCurves, ValuesAndClamps) {
    EXPECT_FLOAT_EQ(VolumeGain(100), 1.0f);
    EXPECT_FLOAT_EQ(VolumeGain(50), 0.25f);
    EXPECT_FLOAT_EQ(VolumeGain(0), 0.0f);
    EXPECT_FLOAT_EQ(VolumeGain(1000), 1.0f);
    EXPECT_FLOAT_EQ(VolumeGain(-1), 0.0f);
    EXPECT_DOUBLE_EQ(TempoRatio(100), 1.0);
    EXPECT_DOUBLE_EQ(TempoRatio(150), 1.5);
    EXPECT_DOUBLE_EQ(TempoRatio(0), 0.1);
    EXPECT_DOUBLE_EQ(TempoRatio(-100), 0.1);
    EXPECT_DOUBLE_EQ(TempoRatio(5000), 10.0);
}

// The sound font comes late (it loads on a thread of its own): the voice
// joins the music where its clock is, and the clock does not notice.
TEST(MidiVoice, AVoiceJoiningLateSoundsTheMusicWithoutMovingItsTicks) {
    const std::string font = FindSoundFont("");
    if (font.empty()) GTEST_SKIP() << "no sound font installed";
    constexpr int kOutRate = 44100;
    std::vector<TMidiNote> notes;
    for (int i = 0; i < 8; ++i) notes.push_back({uint32_t(i * 240), 230, 60 + i % 7});
    const TBytes song = MakeMidi(notes);  // 2 s of eighths
    TSoundMixer late(kOutRate), none(kOutRate);
    // Both mixers get a synthesiser and the same song, so the voice attached later is the only
    // difference between them. Starting the music succeeds without a voice.
    for (TSoundMixer* m : {&late, &none}) {
        m->AttachSynth(TSoundMixer::MakeMidiSynth(kOutRate));
        ASSERT_TRUE(m->PlayMidiMusic(song));
    }
    // Room for half a second: 22050 frames of two floats each.
    std::vector<float> out(2 * size_t(kOutRate) / 2);
    auto peak = [&] {
        float p = 0;
        for (float v : out) p = std::max(p, std::fabs(v));
        return p;
    };
    // Three halves put both clocks at 1.5 s of the 2 s song, so the voice joins in the middle of
    // it. Both mixers render into `out`, so the peak has to be read before `none` overwrites it.
    for (int i = 0; i < 3; ++i) {
        late.Render(out.data(), kOutRate / 2);
        EXPECT_EQ(peak(), 0.0f) << "no voice yet";
        none.Render(out.data(), kOutRate / 2);
    }
    EXPECT_EQ(late.MidiTick(), none.MidiTick());
    EXPECT_FALSE(late.HasSoundFont());
    ASSERT_TRUE(late.AttachVoice(TSoundMixer::LoadMidiVoice(kOutRate, font)));
    EXPECT_TRUE(late.HasSoundFont());
    // A mixer that already has a voice refuses a second one.
    EXPECT_FALSE(late.AttachVoice(TSoundMixer::LoadMidiVoice(kOutRate, font)));
    for (int i = 0; i < 3; ++i) {  // on past the song's end: it starts over
        late.Render(out.data(), kOutRate / 2);
        EXPECT_GT(peak(), 0.01f) << "half second " << i;
        none.Render(out.data(), kOutRate / 2);
        // Compared after each half second, from 2.0 s to 3.0 s, so the ticks must also agree
        // across the song's restart.
        EXPECT_EQ(late.MidiTick(), none.MidiTick());
        EXPECT_EQ(late.MusicLooped(), none.MusicLooped());
    }
    EXPECT_TRUE(late.MusicLooped());
    // A font that cannot be loaded gives no voice; without a synthesiser a
    // voice has nothing to sound.
    EXPECT_EQ(TSoundMixer::LoadMidiVoice(kOutRate, "/nonexistent/font.sf2"), nullptr);
    EXPECT_EQ(TSoundMixer::LoadMidiVoice(kOutRate, ""), nullptr);
    TSoundMixer bare(kOutRate);
    EXPECT_FALSE(bare.AttachVoice(TSoundMixer::LoadMidiVoice(kOutRate, font)));
}
