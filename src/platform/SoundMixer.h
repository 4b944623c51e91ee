// The mixer of our sound library: one piece of music (a wave, or a MIDI file
// played by the synthesiser) and any number of sound effects, mixed into
// interleaved stereo float frames. It is driven by whoever owns the output
// (the audio callback, a silent clock or a test) and is not thread-safe by
// itself: SoundLib serialises every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded wave: 16-bit stereo frames at the file's own rate.
struct WaveSound {
    std::vector<int16_t> samples;  // left, right, left, right, ...
    int rate = 0;
    size_t FrameCount() const { return samples.size() / 2; }
    size_t Bytes() const { return samples.size() * sizeof(int16_t); }
};
using WaveSoundPtr = std::shared_ptr<const WaveSound>;

// The largest wave the library decodes, in output bytes (about 25 minutes
// of 44.1 kHz stereo); a longer one is refused as unreadable.
constexpr size_t kMaxWaveBytes = size_t(256) << 20;
// The wave rates accepted; anything else is a damaged header.
constexpr int kMinWaveRate = 1000;
constexpr int kMaxWaveRate = 384000;

// Decodes a RIFF WAVE file held in memory (any format the platform's wave
// loader reads: PCM, float, ADPCM, A-law, mu-law; 1 to 8 channels mixed
// down to stereo). Nothing when the bytes are not a readable wave.
WaveSoundPtr DecodeWave(const uint8_t* data, size_t size);

// The curves from the stored setting values to gains. Volume 0..100 gives
// (volume / 100)^2, the square law of MIDI channel volume; balance 0 is
// full left, 50 the centre, 100 full right, the far side falling linearly
// while the near side stays whole; tempo is a percentage of the normal
// speed. Values outside the ranges are clamped (volume and balance to
// 0..100, tempo to 10..1000).
float VolumeGain(int volume);
void BalanceGains(int balance, float& left, float& right);
double TempoRatio(int tempo);

// At most this many sound effects sound at once; a new one beyond it
// replaces the one that has played longest.
constexpr int kMaxSoundVoices = 32;

class MidiSynth;
struct MidiSynthDeleter {
    void operator()(MidiSynth* synth) const;
};
using MidiSynthPtr = std::unique_ptr<MidiSynth, MidiSynthDeleter>;
// Whether the synthesiser loaded its sound font (without one it plays
// silence, its tick still running).
bool MidiSynthHasSoundFont(const MidiSynth& synth);

class SoundMixer {
  public:
    explicit SoundMixer(int sampleRate);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    int SampleRate() const { return rate_; }

    // The synthesiser that plays MIDI music: made by MakeMidiSynth (which
    // may take long, so the owner does it outside its lock) and handed over
    // here. Without one, MIDI music cannot play.
    static MidiSynthPtr MakeMidiSynth(int sampleRate, const std::string& soundFont);
    void AttachSynth(MidiSynthPtr synth);
    MidiSynthPtr DetachSynth();
    bool HasSynth() const { return synth_ != nullptr; }
    bool HasSoundFont() const;

    // Wave output on or off. Off stops wave music and every sound effect,
    // and refuses new ones until it is on again; MIDI music goes on.
    void SetWaveEnabled(bool enabled);
    bool WaveEnabled() const { return waveEnabled_; }

    // The music. Each play replaces what played before and starts at its
    // beginning with no fade, the looping flag cleared, at the volume, tempo
    // and balance last set. Both kinds loop. False (and silence) when the
    // music cannot play: wave output off, no synthesiser, or for MIDI a file
    // that ParseMidiFile refuses or that lasts no time at all.
    bool PlayWaveMusic(WaveSoundPtr wave);
    bool PlayMidiMusic(std::vector<uint8_t> file);
    void StopMusic();
    // Fade-in from silence over `ms` (0 or less: none). Fade-out from the
    // present level, at the pace of a whole fade over `ms`; the music stops
    // when it reaches silence and reads as playing until then. Both do
    // nothing without music.
    void FadeInMusic(int ms);
    void FadeOutMusic(int ms);
    void SetMusicVolume(int volume);
    void SetMusicTempo(int tempo);
    void SetMusicBalance(int balance);
    bool MusicPlaying() const { return music_ != MusicKind::None; }
    bool MusicIsMidi() const { return music_ == MusicKind::Midi; }
    // True once the music has restarted from its end since it was played.
    bool MusicLooped() const { return looped_; }
    // The MIDI player's tick; 0 for wave music and without music.
    int MidiTick() const;

    // A sound effect starts at once; a retriggered sound plays again beside
    // the one still sounding. Nothing while wave output is off.
    void PlaySound(WaveSoundPtr wave, int volume, int tempo, int balance);
    void StopSounds();
    int SoundsPlaying() const { return static_cast<int>(voices_.size()); }

    // Mixes `frames` stereo frames into `out` (overwritten, 2 floats a
    // frame, clipped to -1..1).
    void Render(float* out, int frames);

  private:
    enum class MusicKind { None, Wave, Midi };
    struct Voice {
        WaveSoundPtr wave;
        double pos = 0;   // in source frames
        double step = 1;  // source frames per output frame
        float left = 1, right = 1;
        uint64_t serial = 0;
    };

    void RenderBlock(float* out, int frames);
    void ApplyMusicTempo();
    double WaveStep(const WaveSound& w, int tempo) const;
    void EndMusic();

    const int rate_;
    MidiSynthPtr synth_;
    bool waveEnabled_ = false;

    MusicKind music_ = MusicKind::None;
    Voice musicWave_;
    bool looped_ = false;
    int musicVolume_ = 100;
    int musicTempo_ = 100;
    int musicBalance_ = 50;
    double fade_ = 1.0;      // 0..1
    double fadeStep_ = 0.0;  // per output frame; negative while fading out

    std::vector<Voice> voices_;
    uint64_t nextSerial_ = 0;

    std::vector<float> midiL_, midiR_;
};
