// The mixer of our sound library: one piece of music (a wave, or a MIDI file
// played by the synthesiser) and any number of sound effects, mixed into
// interleaved stereo float frames. It is driven by whoever owns the output
// (the audio callback, a silent clock or a test) and is not thread-safe by
// itself: TSoundLib serialises every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded wave: 16-bit stereo frames at the file's own rate.
struct TWaveSound {
    std::vector<int16_t> Samples;  // left, right, left, right, ...
    int Rate = 0;
    size_t FrameCount() const { return Samples.size() / 2; }
    size_t Bytes() const { return Samples.size() * sizeof(int16_t); }
};
using TWaveSoundPtr = std::shared_ptr<const TWaveSound>;

// The largest wave the library decodes, in output bytes (about 25 minutes
// of 44.1 kHz stereo); a longer one is refused as unreadable.
constexpr size_t kMaxWaveBytes = size_t(256) << 20;
// The wave rates accepted; anything else is a damaged header.
constexpr int kMinWaveRate = 1000;
constexpr int kMaxWaveRate = 384000;

// Decodes a RIFF WAVE file held in memory (any format the platform's wave
// loader reads: PCM, float, ADPCM, A-law, mu-law; 1 to 8 channels mixed
// down to stereo). Nothing when the bytes are not a readable wave.
TWaveSoundPtr DecodeWave(const uint8_t* data, size_t size);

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

// The MIDI player: a synthesiser without a sound font that keeps the time
// (its ticks, its looping, its end), and the voice that sounds it once its
// sound font has been loaded. The time never depends on when, or whether,
// the voice came: ticks are the same with and without a sound font.
class TMidiSynth;
struct TMidiSynthDeleter {
    void operator()(TMidiSynth* synth) const;
};
using TMidiSynthPtr = std::unique_ptr<TMidiSynth, TMidiSynthDeleter>;
// A synthesiser with a sound font loaded, to sound a TMidiSynth's music.
class TMidiVoice;
struct TMidiVoiceDeleter {
    void operator()(TMidiVoice* voice) const;
};
using TMidiVoicePtr = std::unique_ptr<TMidiVoice, TMidiVoiceDeleter>;

class TSoundMixer {
  public:
    explicit TSoundMixer(int sampleRate);
    ~TSoundMixer();
    TSoundMixer(const TSoundMixer&) = delete;
    TSoundMixer& operator=(const TSoundMixer&) = delete;

    int SampleRate() const { return FRate; }

    // The synthesiser that plays MIDI music, made quickly (it holds no sound
    // font) and handed over here. Without one, MIDI music cannot play.
    static TMidiSynthPtr MakeMidiSynth(int sampleRate);
    // Loads the sound font into a voice: slow (the whole font is read), so
    // the owner does it away from the audio thread and outside its lock,
    // with no thread of the loader left behind. Nothing when the font
    // cannot be loaded.
    static TMidiVoicePtr LoadMidiVoice(int sampleRate, const std::string& soundFont);
    void AttachSynth(TMidiSynthPtr synth);
    TMidiSynthPtr DetachSynth();
    bool HasSynth() const { return FSynth != nullptr; }
    // The voice sounds the synthesiser's music from now on, joining music
    // that plays at its present tick. False (and the voice dropped) without
    // a synthesiser or when it already has a voice.
    bool AttachVoice(TMidiVoicePtr voice);
    bool HasSoundFont() const;

    // Wave output on or off. Off stops wave music and every sound effect,
    // and refuses new ones until it is on again; MIDI music goes on.
    void SetWaveEnabled(bool enabled);
    bool WaveEnabled() const { return FWaveEnabled; }

    // The music. Each play replaces what played before and starts at its
    // beginning with no fade, the looping flag cleared, at the volume, tempo
    // and balance last set. Both kinds loop. False (and silence) when the
    // music cannot play: wave output off, no synthesiser, or for MIDI a file
    // that ParseMidiFile refuses or that lasts no time at all.
    bool PlayWaveMusic(TWaveSoundPtr wave);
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
    bool MusicPlaying() const { return FMusic != TMusicKind::None; }
    bool MusicIsMidi() const { return FMusic == TMusicKind::Midi; }
    // True once the music has restarted from its end since it was played.
    bool MusicLooped() const { return FLooped; }
    // The MIDI player's tick; 0 for wave music and without music.
    int MidiTick() const;

    // A sound effect starts at once; a retriggered sound plays again beside
    // the one still sounding. Nothing while wave output is off.
    void PlaySound(TWaveSoundPtr wave, int volume, int tempo, int balance);
    void StopSounds();
    int SoundsPlaying() const { return static_cast<int>(FVoices.size()); }

    // Mixes `frames` stereo frames into `out` (overwritten, 2 floats a
    // frame, clipped to -1..1).
    void Render(float* out, int frames);

  private:
    enum class TMusicKind { None, Wave, Midi };
    struct TVoice {
        TWaveSoundPtr Wave;
        double Pos = 0;   // in source frames
        double Step = 1;  // source frames per output frame
        float Left = 1, Right = 1;
        uint64_t Serial = 0;
    };

    void RenderBlock(float* out, int frames);
    void ApplyMusicTempo();
    double WaveStep(const TWaveSound& w, int tempo) const;
    void EndMusic();

    const int FRate;
    TMidiSynthPtr FSynth;
    bool FWaveEnabled = false;

    TMusicKind FMusic = TMusicKind::None;
    TVoice FMusicWave;
    bool FLooped = false;
    int FMusicVolume = 100;
    int FMusicTempo = 100;
    int FMusicBalance = 50;
    double FFade = 1.0;      // 0..1
    double FFadeStep = 0.0;  // per output frame; negative while fading out

    std::vector<TVoice> FVoices;
    uint64_t FNextSerial = 0;

    std::vector<float> FMidiL, FMidiR;
};
