#include "platform/SoundMixer.h"

#include <SDL.h>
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
    auto writable = [&]() -> uint8_t* {
        if (copy.empty()) copy.assign(data, data + size);
        return copy.data();
    };
    if (Little32(data + 4) > size - 8) SetLittle32(writable() + 4, uint32_t(size - 8));
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint32_t len = Little32(data + pos + 4);
        const size_t room = size - pos - 8;
        if (len > room) {
            SetLittle32(writable() + pos + 4, uint32_t(room));
            break;
        }
        pos += 8 + size_t(len) + (len & 1);
        if (pos >= size) break;
    }
    return copy.empty() ? data : copy.data();
}

}  // namespace

WaveSoundPtr DecodeWave(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 12 || size > size_t(INT32_MAX)) return nullptr;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return nullptr;
    std::vector<uint8_t> copy;
    data = CutChunkSizes(data, size, copy);
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) return nullptr;
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len) == nullptr) return nullptr;
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(buf, SDL_FreeWAV);
    if (wav.freq < kMinWaveRate || wav.freq > kMaxWaveRate || wav.channels < 1) return nullptr;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, 2, wav.freq) < 0)
        return nullptr;
    const double outBytes = double(len) * cvt.len_ratio;
    if (outBytes > double(kMaxWaveBytes) || double(len) * cvt.len_mult > double(kMaxWaveBytes) * 2)
        return nullptr;
    std::vector<Uint8> work(size_t(len) * size_t(cvt.len_mult));
    if (len > 0) std::memcpy(work.data(), buf, len);
    owned.reset();
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
    const size_t outLen = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    auto wave = std::make_shared<WaveSound>();
    wave->rate = wav.freq;
    wave->samples.resize(outLen / (2 * sizeof(int16_t)) * 2);
    if (wave->samples.empty()) return nullptr;
    std::memcpy(wave->samples.data(), work.data(), wave->samples.size() * sizeof(int16_t));
    return wave;
}

// ---- Curves -----------------------------------------------------------------

float VolumeGain(int volume) {
    const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
    return v * v;
}

void BalanceGains(int balance, float& left, float& right) {
    const int b = std::clamp(balance, 0, 100);
    left = std::min(1.0f, static_cast<float>(100 - b) / 50.0f);
    right = std::min(1.0f, static_cast<float>(b) / 50.0f);
}

double TempoRatio(int tempo) {
    return static_cast<double>(std::clamp(tempo, 10, 1000)) / 100.0;
}

// ---- The synthesiser ------------------------------------------------------------

class MidiSynth {
  public:
    MidiSynth(int rate, const std::string& soundFont) {
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", rate);
        fluid_settings_setnum(settings_, "synth.gain", 0.4);
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "player.reset-synth", 1);
        synth_ = new_fluid_synth(settings_);
        probe_ = new_fluid_synth(settings_);
        if (probe_ == nullptr && synth_ != nullptr) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
        if (synth_ != nullptr && !soundFont.empty())
            hasSoundFont_ = fluid_synth_sfload(synth_, soundFont.c_str(), 1) != FLUID_FAILED;
    }
    ~MidiSynth() {
        Stop();
        if (synth_) delete_fluid_synth(synth_);
        if (probe_) delete_fluid_synth(probe_);
        if (settings_) delete_fluid_settings(settings_);
    }
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    bool Ok() const { return synth_ != nullptr; }
    bool HasSoundFont() const { return hasSoundFont_; }

    // The player's own reading of the file, once through on a synthesiser of
    // its own: a file it cannot read, or reads as lasting no time, would
    // have the looping player start it over without end inside one step.
    bool Probe(const std::vector<uint8_t>& file) {
        fluid_player_t* p = new_fluid_player(probe_);
        if (p == nullptr) return false;
        bool ok = fluid_player_add_mem(p, file.data(), file.size()) == FLUID_OK &&
                  fluid_player_set_loop(p, 1) == FLUID_OK && fluid_player_play(p) == FLUID_OK;
        if (ok) {
            float l[64], r[64];
            fluid_synth_write_float(probe_, 64, l, 0, 1, r, 0, 1);
            ok = fluid_player_get_status(p) == FLUID_PLAYER_PLAYING &&
                 fluid_player_get_total_ticks(p) > 0;
        }
        fluid_player_stop(p);
        delete_fluid_player(p);
        fluid_synth_system_reset(probe_);
        return ok;
    }

    bool Play(const std::vector<uint8_t>& file, double tempo) {
        Stop();
        if (!Probe(file)) return false;
        player_ = new_fluid_player(synth_);
        if (player_ == nullptr) return false;
        lastTick_ = 0;
        looped_ = false;
        // The player copies the bytes; it parses them on its first step.
        if (fluid_player_add_mem(player_, file.data(), file.size()) != FLUID_OK ||
            fluid_player_set_loop(player_, -1) != FLUID_OK ||
            fluid_player_set_tick_callback(player_, &MidiSynth::OnTick, this) != FLUID_OK) {
            Stop();
            return false;
        }
        SetTempo(tempo);
        if (fluid_player_play(player_) != FLUID_OK) {
            Stop();
            return false;
        }
        return true;
    }
    void Stop() {
        if (player_ == nullptr) return;
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
    }
    void SetTempo(double ratio) {
        if (player_) fluid_player_set_tempo(player_, FLUID_PLAYER_TEMPO_INTERNAL, ratio);
    }
    bool Playing() const {
        return player_ != nullptr && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
    }
    int Tick() const { return player_ ? std::max(0, fluid_player_get_current_tick(player_)) : 0; }
    bool Looped() const { return looped_; }
    void Write(float* l, float* r, int frames) {
        fluid_synth_write_float(synth_, frames, l, 0, 1, r, 0, 1);
    }

  private:
    // Called by the player from inside Write whenever its tick moves; the
    // tick runs backwards only when the file starts over.
    static int OnTick(void* data, int tick) {
        auto* self = static_cast<MidiSynth*>(data);
        if (tick < self->lastTick_) self->looped_ = true;
        self->lastTick_ = tick;
        return FLUID_OK;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_synth_t* probe_ = nullptr;  // no sound font: only reads files
    fluid_player_t* player_ = nullptr;
    bool hasSoundFont_ = false;
    int lastTick_ = 0;
    bool looped_ = false;
};

MidiSynthPtr SoundMixer::MakeMidiSynth(int sampleRate, const std::string& soundFont) {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // The synthesiser reports every oddity of a game's MIDI files on
        // stderr; they are the game's affair, not the player's.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
    MidiSynthPtr synth(new MidiSynth(sampleRate, soundFont));
    if (!synth->Ok()) return nullptr;
    return synth;
}

void MidiSynthDeleter::operator()(MidiSynth* synth) const {
    delete synth;
}

bool MidiSynthHasSoundFont(const MidiSynth& synth) {
    return synth.HasSoundFont();
}

bool SoundMixer::HasSoundFont() const {
    return synth_ && synth_->HasSoundFont();
}

// ---- The mixer ----------------------------------------------------------------

namespace {
constexpr int kBlockFrames = 256;
constexpr float kSampleScale = 1.0f / 32768.0f;
}  // namespace

SoundMixer::SoundMixer(int sampleRate)
    : rate_(std::clamp(sampleRate, 8000, 192000)), midiL_(kBlockFrames), midiR_(kBlockFrames) {}

SoundMixer::~SoundMixer() = default;

void SoundMixer::AttachSynth(MidiSynthPtr synth) {
    if (music_ == MusicKind::Midi) EndMusic();
    synth_ = std::move(synth);
}

MidiSynthPtr SoundMixer::DetachSynth() {
    if (music_ == MusicKind::Midi) EndMusic();
    return std::move(synth_);
}

void SoundMixer::SetWaveEnabled(bool enabled) {
    waveEnabled_ = enabled;
    if (!enabled) {
        if (music_ == MusicKind::Wave) EndMusic();
        voices_.clear();
    }
}

double SoundMixer::WaveStep(const WaveSound& w, int tempo) const {
    return static_cast<double>(w.rate) / rate_ * TempoRatio(tempo);
}

bool SoundMixer::PlayWaveMusic(WaveSoundPtr wave) {
    EndMusic();
    if (!waveEnabled_ || !wave || wave->FrameCount() == 0) return false;
    musicWave_ = Voice{};
    musicWave_.wave = std::move(wave);
    musicWave_.step = WaveStep(*musicWave_.wave, musicTempo_);
    music_ = MusicKind::Wave;
    return true;
}

bool SoundMixer::PlayMidiMusic(std::vector<uint8_t> file) {
    EndMusic();
    if (!synth_) return false;
    MidiFileInfo info;
    // A file that takes no time would have the looping player start it over
    // without end inside one step.
    if (!ParseMidiFile(file.data(), file.size(), &info) || info.endTick == 0 ||
        info.durationMicros < 1000)
        return false;
    if (!synth_->Play(file, TempoRatio(musicTempo_))) return false;
    music_ = MusicKind::Midi;
    return true;
}

void SoundMixer::EndMusic() {
    if (music_ == MusicKind::Midi && synth_) synth_->Stop();
    musicWave_ = Voice{};
    music_ = MusicKind::None;
    looped_ = false;
    fade_ = 1.0;
    fadeStep_ = 0.0;
}

void SoundMixer::StopMusic() {
    EndMusic();
}

void SoundMixer::FadeInMusic(int ms) {
    if (music_ == MusicKind::None) return;
    if (ms <= 0) {
        fade_ = 1.0;
        fadeStep_ = 0.0;
        return;
    }
    fade_ = 0.0;
    fadeStep_ = 1000.0 / (double(ms) * rate_);
}

void SoundMixer::FadeOutMusic(int ms) {
    if (music_ == MusicKind::None) return;
    if (ms <= 0) {
        EndMusic();
        return;
    }
    fadeStep_ = -1000.0 / (double(ms) * rate_);
}

void SoundMixer::SetMusicVolume(int volume) {
    musicVolume_ = volume;
}

void SoundMixer::SetMusicTempo(int tempo) {
    musicTempo_ = tempo;
    ApplyMusicTempo();
}

void SoundMixer::ApplyMusicTempo() {
    if (music_ == MusicKind::Wave) musicWave_.step = WaveStep(*musicWave_.wave, musicTempo_);
    if (music_ == MusicKind::Midi) synth_->SetTempo(TempoRatio(musicTempo_));
}

void SoundMixer::SetMusicBalance(int balance) {
    musicBalance_ = balance;
}

int SoundMixer::MidiTick() const {
    return music_ == MusicKind::Midi ? synth_->Tick() : 0;
}

void SoundMixer::PlaySound(WaveSoundPtr wave, int volume, int tempo, int balance) {
    if (!waveEnabled_ || !wave || wave->FrameCount() == 0) return;
    Voice v;
    v.step = WaveStep(*wave, tempo);
    v.wave = std::move(wave);
    BalanceGains(balance, v.left, v.right);
    const float g = VolumeGain(volume);
    v.left *= g;
    v.right *= g;
    v.serial = nextSerial_++;
    if (static_cast<int>(voices_.size()) >= kMaxSoundVoices) {
        auto oldest =
            std::min_element(voices_.begin(), voices_.end(),
                             [](const Voice& a, const Voice& b) { return a.serial < b.serial; });
        *oldest = std::move(v);
    } else {
        voices_.push_back(std::move(v));
    }
}

void SoundMixer::StopSounds() {
    voices_.clear();
}

void SoundMixer::Render(float* out, int frames) {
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
inline void SampleAt(const WaveSound& w, double pos, bool loop, float& l, float& r) {
    const size_t count = w.FrameCount();
    const size_t i = static_cast<size_t>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i));
    const int16_t* s = w.samples.data();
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

void SoundMixer::RenderBlock(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);

    if (music_ != MusicKind::None) {
        float balL, balR;
        BalanceGains(musicBalance_, balL, balR);
        const float vol = VolumeGain(musicVolume_);
        bool faded = false;
        if (music_ == MusicKind::Midi) synth_->Write(midiL_.data(), midiR_.data(), frames);
        const WaveSound* w = musicWave_.wave.get();
        for (int f = 0; f < frames; ++f) {
            float l, r;
            if (music_ == MusicKind::Midi) {
                l = midiL_[f];
                r = midiR_[f];
            } else {
                SampleAt(*w, musicWave_.pos, true, l, r);
                musicWave_.pos += musicWave_.step;
                const double count = static_cast<double>(w->FrameCount());
                if (musicWave_.pos >= count) {
                    musicWave_.pos = std::fmod(musicWave_.pos, count);
                    looped_ = true;
                }
            }
            const float g = vol * static_cast<float>(fade_);
            out[2 * f] += l * g * balL;
            out[2 * f + 1] += r * g * balR;
            if (fadeStep_ != 0.0) {
                fade_ += fadeStep_;
                if (fade_ >= 1.0) {
                    fade_ = 1.0;
                    fadeStep_ = 0.0;
                } else if (fade_ <= 0.0) {
                    fade_ = 0.0;
                    faded = true;
                    break;
                }
            }
        }
        if (music_ == MusicKind::Midi) {
            if (synth_->Looped()) looped_ = true;
            if (!synth_->Playing()) faded = true;
        }
        if (faded) EndMusic();
    }

    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        const WaveSound& w = *v.wave;
        const double count = static_cast<double>(w.FrameCount());
        int f = 0;
        for (; f < frames && v.pos < count; ++f) {
            float l, r;
            SampleAt(w, v.pos, false, l, r);
            out[2 * f] += l * v.left;
            out[2 * f + 1] += r * v.right;
            v.pos += v.step;
        }
        if (v.pos >= count) {
            voices_[i] = std::move(voices_.back());
            voices_.pop_back();
        } else {
            ++i;
        }
    }

    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
