/*
 * Decodes wave files, plays MIDI through the synthesiser and sums one piece of music with the
 * running sound effects into stereo floats. Control calls only change state; time moves when
 * Render asks for frames, which advances wave positions, fades and the MIDI player block by block.
 * MIDI runs on two synthesisers fed the same file: one without a font keeps the ticks, the other,
 * attached once its font is in, makes the sound. Nothing here takes a lock for the mixer's state,
 * so the caller must keep calls to one mixer apart.
 */
#include "platform/SoundMixer.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/MidiFile.h"

// ---- Waves ------------------------------------------------------------------

namespace {

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void SetLittle32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The platform's wave loader allocates what a chunk's size claims before it
// reads the chunk. Sizes that claim more than the file holds are cut to the
// bytes there (a copy is made only then); the loader then sees a file that
// was truncated, which it may still read.
const uint8_t* CutChunkSizes(const uint8_t* data, size_t size, std::vector<uint8_t>& copy) {
    // An empty copy means none was made yet; later calls return the same one. This works because
    // the caller has already refused files under 12 bytes.
    auto writable = [&]() -> uint8_t* {
        if (copy.empty()) copy.assign(data, data + size);
        return copy.data();
    };
    // The outer size counts from byte 8, so a 100-byte file may claim at most 92.
    if (Little32(data + 4) > size - 8) SetLittle32(writable() + 4, uint32_t(size - 8));
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint32_t len = Little32(data + pos + 4);
        const size_t room = size - pos - 8;
        // This chunk claims more than is left, so it must be the last. In a 100-byte file a header
        // at 36 that claims 5000 is cut to 100 - 36 - 8 = 56.
        if (len > room) {
            SetLittle32(writable() + pos + 4, uint32_t(room));
            break;
        }
        // Chunks start at even offsets: a length of 5 moves on by 8 + 5 + 1 = 14. When the file
        // ends without that padding byte, pos passes size, and the break keeps size - pos from
        // wrapping round to a huge number.
        pos += 8 + size_t(len) + (len & 1);
        if (pos >= size) break;
    }
    return copy.empty() ? data : copy.data();
}

}  // namespace

// The result is 16-bit stereo at the file's own rate; WaveStep makes up for the rate during
// playback. Null stands for every failure, including a file without a single whole frame.
TWaveSoundPtr DecodeWave(const uint8_t* data, size_t size) {
    // The 12 bytes are what the tag checks and CutChunkSizes read unconditionally; the upper limit
    // lets the size pass as an int below.
    if (data == nullptr || size < 12 || size > size_t(INT32_MAX)) return nullptr;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return nullptr;
    // Must outlive the load, since SDL reads straight from this memory.
    std::vector<uint8_t> copy;
    data = CutChunkSizes(data, size, copy);
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) return nullptr;
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The 1 has SDL close rw whether the load succeeds or not.
    if (SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len) == nullptr) return nullptr;
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(buf, SDL_FreeWAV);
    if (wav.freq < kMinWaveRate || wav.freq > kMaxWaveRate || wav.channels < 1) return nullptr;

    SDL_AudioCVT cvt;
    // Source and target rates are the same, so only the sample format and the channel count
    // change.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, 2, wav.freq) < 0)
        return nullptr;
    // SDL converts in place: len_ratio gives the final size, len_mult the room needed on the way,
    // which can be larger. 1000 bytes of 8-bit mono become 4000 bytes. Both products are taken as
    // doubles, so a huge len cannot overflow before the check.
    const double outBytes = double(len) * cvt.len_ratio;
    if (outBytes > double(kMaxWaveBytes) || double(len) * cvt.len_mult > double(kMaxWaveBytes) * 2)
        return nullptr;
    std::vector<Uint8> work(size_t(len) * size_t(cvt.len_mult));
    if (len > 0) std::memcpy(work.data(), buf, len);
    owned.reset();
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
    // SDL fills in len_cvt only when it converts, so untouched data keeps its own length.
    const size_t outLen = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    auto wave = std::make_shared<TWaveSound>();
    wave->Rate = wav.freq;
    // Rounds down to whole frames of 4 bytes: 4003 bytes give 1000 frames, 2000 samples, and the
    // last 3 bytes are dropped.
    wave->Samples.resize(outLen / (2 * sizeof(int16_t)) * 2);
    if (wave->Samples.empty()) return nullptr;
    std::memcpy(wave->Samples.data(), work.data(), wave->Samples.size() * sizeof(int16_t));
    return wave;
}

// ---- Curves -----------------------------------------------------------------

float VolumeGain(int volume) {
    // Squared, so the lower half of the range is much quieter: 50 gives a gain of 0.25, not 0.5.
    const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
    return v * v;
}

// At 50 both sides are at full gain; moving away lowers only the far side. 25 gives left 1.0 and
// right 0.5, 0 gives left only.
void BalanceGains(int balance, float& left, float& right) {
    const int b = std::clamp(balance, 0, 100);
    left = std::min(1.0f, static_cast<float>(100 - b) / 50.0f);
    right = std::min(1.0f, static_cast<float>(b) / 50.0f);
}

// A percentage: 100 is normal speed. The lower limit keeps the ratio at 0.1 or more, so a wave
// never stands still and a sound effect comes to its end.
double TempoRatio(int tempo) {
    return static_cast<double>(std::clamp(tempo, 10, 1000)) / 100.0;
}

// ---- The synthesiser ------------------------------------------------------------

namespace {

// The sound font loader converts samples on a team of OpenMP threads that
// spin for a while after it; a loader thread of our own asks for a team of
// one. The OpenMP run-time comes with the synthesiser, so it is looked up
// rather than linked.
void LoadOnThisThreadOnly() {
    using SetThreads = void (*)(int);
    // The function is looked up once, but the setting belongs to the calling thread, so it is made
    // at every call.
    static const auto set =
        reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set != nullptr) set(1);
}

// Both synthesisers are set up here, which keeps their timing alike.
fluid_settings_t* NewSettings(int rate) {
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    // The synthesiser does no locking of its own; calls to it must not overlap.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // The player advances with the frames rendered, not with the system clock, so ticks follow the
    // output exactly and offline rendering is repeatable.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "player.reset-synth", 1);
    return settings;
}

// A file player on a synthesiser, looping for ever.
fluid_player_t* StartPlayer(fluid_synth_t* synth, const std::vector<uint8_t>& file, double tempo,
                            handle_midi_tick_func_t onTick, void* data) {
    // Each step runs only if those before it worked; after a failure the half-made player is
    // deleted and null returned, so a non-null result is playing.
    fluid_player_t* player = new_fluid_player(synth);
    if (player == nullptr) return nullptr;
    // The player copies the bytes; it parses them on its first step.
    bool ok = fluid_player_add_mem(player, file.data(), file.size()) == FLUID_OK &&
              fluid_player_set_loop(player, -1) == FLUID_OK;
    if (ok && onTick != nullptr)
        ok = fluid_player_set_tick_callback(player, onTick, data) == FLUID_OK;
    // The tempo is a factor on the file's own tempo changes: 2.0 plays everything twice as fast.
    if (ok) ok = fluid_player_set_tempo(player, FLUID_PLAYER_TEMPO_INTERNAL, tempo) == FLUID_OK;
    if (ok) ok = fluid_player_play(player) == FLUID_OK;
    if (!ok) {
        fluid_player_stop(player);
        delete_fluid_player(player);
        return nullptr;
    }
    return player;
}

// Clears the caller's pointer, so stopping twice does nothing. The player goes first, so that it
// can send no more notes; then the sounding ones are cut and the reset removes programs and
// controllers the next file must not inherit.
void StopPlayer(fluid_synth_t* synth, fluid_player_t*& player) {
    if (player == nullptr) return;
    fluid_player_stop(player);
    delete_fluid_player(player);
    player = nullptr;
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
}

}  // namespace

// The audible half of MIDI playback: a synthesiser with the sound font and a player of its own. It
// stays level with TMidiSynth because both render the same number of frames at the same tempo.
// Loaded must be true before other calls, since Join and Write use FSynth unchecked.
class TMidiVoice {
  public:
    TMidiVoice(int rate, const std::string& soundFont) {
        FSettings = NewSettings(rate);
        if (FSettings != nullptr) FSynth = new_fluid_synth(FSettings);
        if (FSynth != nullptr && !soundFont.empty())
            FLoaded = fluid_synth_sfload(FSynth, soundFont.c_str(), 1) != FLUID_FAILED;
    }
    ~TMidiVoice() {
        // The player uses the synthesiser and that uses the settings, so they are freed in this
        // order.
        Stop();
        if (FSynth) delete_fluid_synth(FSynth);
        if (FSettings) delete_fluid_settings(FSettings);
    }
    TMidiVoice(const TMidiVoice&) = delete;
    TMidiVoice& operator=(const TMidiVoice&) = delete;

    bool Loaded() const { return FLoaded; }

    // Joins the music at `tick`: the player goes there without sounding the
    // notes on the way, but with every other event (programs, controllers).
    void Join(const std::vector<uint8_t>& file, double tempo, int tick) {
        Stop();
        FPlayer = StartPlayer(FSynth, file, tempo, nullptr, nullptr);
        if (FPlayer != nullptr && tick > 0) fluid_player_seek(FPlayer, tick);
    }
    void Stop() { StopPlayer(FSynth, FPlayer); }
    void SetTempo(double ratio) {
        if (FPlayer) fluid_player_set_tempo(FPlayer, FLUID_PLAYER_TEMPO_INTERNAL, ratio);
    }
    void Write(float* l, float* r, int frames) {
        fluid_synth_write_float(FSynth, frames, l, 0, 1, r, 0, 1);
    }

  private:
    fluid_settings_t* FSettings = nullptr;
    fluid_synth_t* FSynth = nullptr;
    fluid_player_t* FPlayer = nullptr;
    bool FLoaded = false;
};

// The time-keeping half: its player supplies the tick, the loop flag and the playing state, while
// sound comes from FVoice when there is one. A font that arrives late, or not at all, therefore
// changes no tick.
class TMidiSynth {
  public:
    explicit TMidiSynth(int rate) : FScratch(2 * 256) {
        FSettings = NewSettings(rate);
        if (FSettings == nullptr) return;
        // It only keeps the time: nothing of it is heard.
        fluid_settings_setint(FSettings, "synth.reverb.active", 0);
        fluid_settings_setint(FSettings, "synth.chorus.active", 0);
        FSynth = new_fluid_synth(FSettings);
    }
    ~TMidiSynth() {
        Stop();
        FVoice.reset();
        if (FSynth) delete_fluid_synth(FSynth);
        if (FSettings) delete_fluid_settings(FSettings);
    }
    TMidiSynth(const TMidiSynth&) = delete;
    TMidiSynth& operator=(const TMidiSynth&) = delete;

    bool Ok() const { return FSynth != nullptr; }
    bool HasSoundFont() const { return FVoice != nullptr; }

    // Accepts one voice for the life of the synthesiser. Music under way is joined at the current
    // tick, from the bytes and tempo kept for that purpose; otherwise the voice waits for the next
    // Play.
    bool AttachVoice(TMidiVoicePtr voice) {
        if (FVoice || !voice) return false;
        FVoice = std::move(voice);
        if (FPlayer != nullptr) FVoice->Join(FFile, FTempo, Tick());
        return true;
    }

    // The player's own reading of the file, once through: a file it cannot
    // read, or reads as lasting no time, would have the looping player
    // start it over without end inside one step.
    bool Probe(const std::vector<uint8_t>& file) {
        fluid_player_t* p = new_fluid_player(FSynth);
        if (p == nullptr) return false;
        bool ok = fluid_player_add_mem(p, file.data(), file.size()) == FLUID_OK &&
                  fluid_player_set_loop(p, 1) == FLUID_OK && fluid_player_play(p) == FLUID_OK;
        if (ok) {
            // The file is parsed only when frames are rendered, so a short block is rendered and
            // thrown away. A file already finished after these 64 frames is refused too.
            float l[64], r[64];
            fluid_synth_write_float(FSynth, 64, l, 0, 1, r, 0, 1);
            ok = fluid_player_get_status(p) == FLUID_PLAYER_PLAYING &&
                 fluid_player_get_total_ticks(p) > 0;
        }
        fluid_player_stop(p);
        delete_fluid_player(p);
        // Undoes whatever the opening events set, so that the real start finds a clean
        // synthesiser.
        fluid_synth_system_reset(FSynth);
        return ok;
    }

    bool Play(std::vector<uint8_t> file, double tempo) {
        // The old music ends even when the new file is then refused.
        Stop();
        if (!Probe(file)) return false;
        // Must be reset before the player starts: with an old tick of 5000 left here, the new
        // file's first tick would look like a jump back and count as a loop.
        FLastTick = 0;
        FLooped = false;
        FTempo = tempo;
        FPlayer = StartPlayer(FSynth, file, tempo, &TMidiSynth::OnTick, this);
        if (FPlayer == nullptr) return false;
        FFile = std::move(file);
        if (FVoice) FVoice->Join(FFile, FTempo, 0);
        return true;
    }
    void Stop() {
        StopPlayer(FSynth, FPlayer);
        if (FVoice) FVoice->Stop();
        FFile.clear();
    }
    void SetTempo(double ratio) {
        // Kept even without music or a voice, for a voice that joins later.
        FTempo = ratio;
        if (FPlayer) fluid_player_set_tempo(FPlayer, FLUID_PLAYER_TEMPO_INTERNAL, ratio);
        if (FVoice) FVoice->SetTempo(ratio);
    }
    bool Playing() const {
        return FPlayer != nullptr && fluid_player_get_status(FPlayer) == FLUID_PLAYER_PLAYING;
    }
    int Tick() const { return FPlayer ? std::max(0, fluid_player_get_current_tick(FPlayer)) : 0; }
    bool Looped() const { return FLooped; }
    // At most 256 frames.
    void Write(float* l, float* r, int frames) {
        // The output is discarded, but rendering it is what moves the player on. The voice then
        // renders the same number of frames and so keeps in step.
        fluid_synth_write_float(FSynth, frames, FScratch.data(), 0, 1, FScratch.data() + 256, 0, 1);
        if (FVoice) {
            FVoice->Write(l, r, frames);
        } else {
            std::fill(l, l + frames, 0.0f);
            std::fill(r, r + frames, 0.0f);
        }
    }

  private:
    // Called by the player from inside Write whenever its tick moves; the
    // tick runs backwards only when the file starts over.
    static int OnTick(void* data, int tick) {
        auto* self = static_cast<TMidiSynth*>(data);
        // A step from 1918 to 0, for example, marks a loop; the flag then stays set until the next
        // Play.
        if (tick < self->FLastTick) self->FLooped = true;
        self->FLastTick = tick;
        return FLUID_OK;
    }

    fluid_settings_t* FSettings = nullptr;
    fluid_synth_t* FSynth = nullptr;
    fluid_player_t* FPlayer = nullptr;
    std::vector<uint8_t> FFile;  // the music playing, for a voice that joins it
    double FTempo = 1.0;
    int FLastTick = 0;
    bool FLooped = false;
    std::vector<float> FScratch;
    TMidiVoicePtr FVoice;
};

namespace {
// The log functions are global to the process, and a font may load on another thread, hence the
// once flag.
void QuietSynthesiser() {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // The synthesiser reports every oddity of a game's MIDI files on
        // stderr; they are the game's affair, not the player's.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}
}  // namespace

TMidiSynthPtr TSoundMixer::MakeMidiSynth(int sampleRate) {
    QuietSynthesiser();
    TMidiSynthPtr synth(new TMidiSynth(std::clamp(sampleRate, 8000, 192000)));
    if (!synth->Ok()) return nullptr;
    return synth;
}

// Uses no state of the mixer, so the slow font load can run without holding up playback;
// AttachVoice hands over the result.
TMidiVoicePtr TSoundMixer::LoadMidiVoice(int sampleRate, const std::string& soundFont) {
    if (soundFont.empty()) return nullptr;
    QuietSynthesiser();
    LoadOnThisThreadOnly();
    TMidiVoicePtr voice(new TMidiVoice(std::clamp(sampleRate, 8000, 192000), soundFont));
    if (!voice->Loaded()) return nullptr;
    return voice;
}

// The deleters are defined here because the two classes are complete only in this file.
void TMidiSynthDeleter::operator()(TMidiSynth* synth) const {
    delete synth;
}

void TMidiVoiceDeleter::operator()(TMidiVoice* voice) const {
    delete voice;
}

bool TSoundMixer::HasSoundFont() const {
    return FSynth && FSynth->HasSoundFont();
}

bool TSoundMixer::AttachVoice(TMidiVoicePtr voice) {
    return FSynth && FSynth->AttachVoice(std::move(voice));
}

// ---- The mixer ----------------------------------------------------------------

namespace {
// Tied to TMidiSynth, whose scratch buffer holds 256 frames a side: a larger block needs a larger
// buffer there.
constexpr int kBlockFrames = 256;
constexpr float kSampleScale = 1.0f / 32768.0f;
}  // namespace

TSoundMixer::TSoundMixer(int sampleRate)
    : FRate(std::clamp(sampleRate, 8000, 192000)), FMidiL(kBlockFrames), FMidiR(kBlockFrames) {}

TSoundMixer::~TSoundMixer() = default;

// MIDI music ends before its synthesiser goes. FMusic being Midi thus implies that FSynth is set,
// which the tempo, tick and render code relies on.
void TSoundMixer::AttachSynth(TMidiSynthPtr synth) {
    if (FMusic == TMusicKind::Midi) EndMusic();
    FSynth = std::move(synth);
}

TMidiSynthPtr TSoundMixer::DetachSynth() {
    if (FMusic == TMusicKind::Midi) EndMusic();
    return std::move(FSynth);
}

void TSoundMixer::SetWaveEnabled(bool enabled) {
    FWaveEnabled = enabled;
    if (!enabled) {
        if (FMusic == TMusicKind::Wave) EndMusic();
        FVoices.clear();
    }
}

// Source frames per output frame: a 22050 Hz wave on a 44100 Hz output steps 0.5 at tempo 100 and
// 1.0 at 200. Tempo therefore shifts a wave's pitch as well.
double TSoundMixer::WaveStep(const TWaveSound& w, int tempo) const {
    return static_cast<double>(w.Rate) / FRate * TempoRatio(tempo);
}

bool TSoundMixer::PlayWaveMusic(TWaveSoundPtr wave) {
    // Ends the old music first, so a refused wave leaves silence.
    EndMusic();
    if (!FWaveEnabled || !wave || wave->FrameCount() == 0) return false;
    FMusicWave = TVoice{};
    FMusicWave.Wave = std::move(wave);
    FMusicWave.Step = WaveStep(*FMusicWave.Wave, FMusicTempo);
    FMusic = TMusicKind::Wave;
    return true;
}

bool TSoundMixer::PlayMidiMusic(std::vector<uint8_t> file) {
    EndMusic();
    if (!FSynth) return false;
    TMidiFileInfo info;
    // A file that takes no time would have the looping player start it over
    // without end inside one step.
    if (!ParseMidiFile(file.data(), file.size(), &info) || info.EndTick == 0 ||
        info.DurationMicros < 1000)
        return false;
    if (!FSynth->Play(std::move(file), TempoRatio(FMusicTempo))) return false;
    FMusic = TMusicKind::Midi;
    return true;
}

// Puts the fade back to full, so new music starts unfaded and a fade-in has to be asked for after
// the play call. Volume, tempo and balance are kept for the next piece.
void TSoundMixer::EndMusic() {
    if (FMusic == TMusicKind::Midi && FSynth) FSynth->Stop();
    FMusicWave = TVoice{};
    FMusic = TMusicKind::None;
    FLooped = false;
    FFade = 1.0;
    FFadeStep = 0.0;
}

void TSoundMixer::StopMusic() {
    EndMusic();
}

void TSoundMixer::FadeInMusic(int ms) {
    if (FMusic == TMusicKind::None) return;
    if (ms <= 0) {
        FFade = 1.0;
        FFadeStep = 0.0;
        return;
    }
    FFade = 0.0;
    // The change per output frame: 1000 ms at 44100 Hz gives 1/44100. The double keeps a long fade
    // from overflowing an int.
    FFadeStep = 1000.0 / (double(ms) * FRate);
}

void TSoundMixer::FadeOutMusic(int ms) {
    if (FMusic == TMusicKind::None) return;
    if (ms <= 0) {
        EndMusic();
        return;
    }
    // Goes down from the present level, not from full: a 1000 ms fade-out that interrupts a
    // fade-in at 0.5 is silent after 500 ms. RenderBlock then ends the music.
    FFadeStep = -1000.0 / (double(ms) * FRate);
}

void TSoundMixer::SetMusicVolume(int volume) {
    FMusicVolume = volume;
}

void TSoundMixer::SetMusicTempo(int tempo) {
    FMusicTempo = tempo;
    ApplyMusicTempo();
}

void TSoundMixer::ApplyMusicTempo() {
    if (FMusic == TMusicKind::Wave) FMusicWave.Step = WaveStep(*FMusicWave.Wave, FMusicTempo);
    if (FMusic == TMusicKind::Midi) FSynth->SetTempo(TempoRatio(FMusicTempo));
}

void TSoundMixer::SetMusicBalance(int balance) {
    FMusicBalance = balance;
}

int TSoundMixer::MidiTick() const {
    return FMusic == TMusicKind::Midi ? FSynth->Tick() : 0;
}

// Volume and balance are fixed into the two gains at the start: volume 50 with balance 25 gives
// left 0.25 and right 0.125. Later changes to the music's settings do not touch them.
void TSoundMixer::PlaySound(TWaveSoundPtr wave, int volume, int tempo, int balance) {
    if (!FWaveEnabled || !wave || wave->FrameCount() == 0) return;
    TVoice v;
    // Taken before the move below empties the pointer.
    v.Step = WaveStep(*wave, tempo);
    v.Wave = std::move(wave);
    BalanceGains(balance, v.Left, v.Right);
    const float g = VolumeGain(volume);
    v.Left *= g;
    v.Right *= g;
    v.Serial = FNextSerial++;
    // With all voices busy the one started first gives way. It is found by serial number because
    // RenderBlock reorders the voices when it removes one.
    if (static_cast<int>(FVoices.size()) >= kMaxSoundVoices) {
        auto oldest =
            std::min_element(FVoices.begin(), FVoices.end(),
                             [](const TVoice& a, const TVoice& b) { return a.Serial < b.Serial; });
        *oldest = std::move(v);
    } else {
        FVoices.push_back(std::move(v));
    }
}

void TSoundMixer::StopSounds() {
    FVoices.clear();
}

// Splits the request to fit the block buffers: 600 frames become 256, 256 and 88.
void TSoundMixer::Render(float* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        RenderBlock(out, n);
        out += 2 * n;
        frames -= n;
    }
}

namespace {

// One frame of a wave at a fractional position, linearly interpolated; the
// frame after the last is the first when looping, else silence.
inline void SampleAt(const TWaveSound& w, double pos, bool loop, float& l, float& r) {
    // pos must lie in the wave, from 0 to below the frame count. At 2.25 the result is three
    // quarters of frame 2 and one quarter of frame 3.
    const size_t count = w.FrameCount();
    const size_t i = static_cast<size_t>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i));
    const int16_t* s = w.Samples.data();
    const float l0 = s[2 * i], r0 = s[2 * i + 1];
    float l1 = 0, r1 = 0;
    if (i + 1 < count) {
        l1 = s[2 * i + 2];
        r1 = s[2 * i + 3];
    } else if (loop) {
        l1 = s[0];
        r1 = s[1];
    }
    l = (l0 + (l1 - l0) * t) * kSampleScale;
    r = (r0 + (r1 - r0) * t) * kSampleScale;
}

}  // namespace

void TSoundMixer::RenderBlock(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);

    if (FMusic != TMusicKind::None) {
        float balL, balR;
        BalanceGains(FMusicBalance, balL, balR);
        const float vol = VolumeGain(FMusicVolume);
        bool faded = false;
        // Renders the whole block ahead of the loop, which only applies gain, balance and fade to
        // it.
        if (FMusic == TMusicKind::Midi) FSynth->Write(FMidiL.data(), FMidiR.data(), frames);
        const TWaveSound* w = FMusicWave.Wave.get();
        for (int f = 0; f < frames; ++f) {
            float l, r;
            if (FMusic == TMusicKind::Midi) {
                l = FMidiL[f];
                r = FMidiR[f];
            } else {
                SampleAt(*w, FMusicWave.Pos, true, l, r);
                FMusicWave.Pos += FMusicWave.Step;
                const double count = static_cast<double>(w->FrameCount());
                if (FMusicWave.Pos >= count) {
                    // Keeps the fraction, so the loop has no jump: in 100 frames, 100.5 becomes
                    // 0.5. The remainder also handles a step longer than the whole wave.
                    FMusicWave.Pos = std::fmod(FMusicWave.Pos, count);
                    FLooped = true;
                }
            }
            const float g = vol * static_cast<float>(FFade);
            out[2 * f] += l * g * balL;
            out[2 * f + 1] += r * g * balR;
            // The fade moves at every frame rather than every block, which avoids audible steps.
            if (FFadeStep != 0.0) {
                FFade += FFadeStep;
                if (FFade >= 1.0) {
                    FFade = 1.0;
                    FFadeStep = 0.0;
                } else if (FFade <= 0.0) {
                    FFade = 0.0;
                    faded = true;
                    // The music adds nothing to the rest of the block. EndMusic waits until after
                    // the loop because it lets go of the wave that w points to.
                    break;
                }
            }
        }
        // Read after Write, which is where the player's tick and state change. A player that has
        // stopped by itself ends the music.
        if (FMusic == TMusicKind::Midi) {
            if (FSynth->Looped()) FLooped = true;
            if (!FSynth->Playing()) faded = true;
        }
        if (faded) EndMusic();
    }

    for (size_t i = 0; i < FVoices.size();) {
        TVoice& v = FVoices[i];
        const TWaveSound& w = *v.Wave;
        const double count = static_cast<double>(w.FrameCount());
        int f = 0;
        for (; f < frames && v.Pos < count; ++f) {
            float l, r;
            SampleAt(w, v.Pos, false, l, r);
            out[2 * f] += l * v.Left;
            out[2 * f + 1] += r * v.Right;
            v.Pos += v.Step;
        }
        if (v.Pos >= count) {
            // The last voice fills the gap, so i stays put and that voice is mixed next.
            FVoices[i] = std::move(FVoices.back());
            FVoices.pop_back();
        } else {
            ++i;
        }
    }

    // Limits the sum only once everything is added: 0.8 and 0.7 together come out as 1.0.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
