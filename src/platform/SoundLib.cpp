#include "platform/SoundLib.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The silent output catches up with its clock at most this much at a time;
// a longer pause (a debugger, a stopped virtual clock jumping) is skipped.
constexpr uint64_t kMaxCatchUpMs = 1000;

std::atomic<bool> noDeviceReported{false};

}  // namespace

// The audio layer loads the system's sound library by name at run time, so
// the same copy is loaded here first and given a handler that drops its
// messages. It stays loaded for the rest of the run.
static void DropSoundMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietSystemSoundLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (lib == nullptr) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(&DropSoundMessage);
    });
}

const std::vector<std::string>& DefaultSoundFontPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
    };
    return paths;
}

std::string FindSoundFontAmong(const std::string& configured, const char* environment,
                               const std::vector<std::string>& candidates) {
    if (IsRegularFile(configured)) return configured;
    if (environment != nullptr && IsRegularFile(environment)) return environment;
    for (const std::string& c : candidates)
        if (IsRegularFile(c)) return c;
    return {};
}

std::string FindSoundFont(const std::string& configured) {
    return FindSoundFontAmong(configured, std::getenv(kSoundFontVariable), DefaultSoundFontPaths());
}

bool ReadSoundFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path.find('/') == std::string::npos) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file that shrank while being read is taken as far as it went.
        bytes.resize(done);
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

SoundLib::SoundLib(SoundLibOptions options)
    : options_(std::move(options)), mixer_(options_.sampleRate) {
    if (!options_.clockMs) options_.clockMs = SteadyMs;
}

SoundLib::~SoundLib() {
    Release();
}

bool SoundLib::Create() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (created_) return true;
    }
    SoundOutput output = options_.output;
    uint32_t device = 0;
    bool audioInitialised = false;
    if (output == SoundOutput::Device) {
        device = OpenDevice(audioInitialised);
        if (device == 0) output = SoundOutput::Silent;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        created_ = true;
        output_ = output;
        device_ = device;
        audioInitialised_ = audioInitialised;
        deviceGivenUp_ = false;
        silentStartMs_ = options_.clockMs();
        silentFrames_ = 0;
    }
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    return true;
}

uint32_t SoundLib::OpenDevice(bool& audioInitialised) {
    audioInitialised = false;
    std::string why;
    uint32_t device = 0;
    QuietSystemSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        audioInitialised = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = mixer_.SampleRate();
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SoundLib::DeviceCallback;
        want.userdata = this;
        SDL_AudioSpec have;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) why = SDL_GetError();
    }
    if (device == 0) {
        if (audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioInitialised = false;
        if (!noDeviceReported.exchange(true))
            std::fprintf(stderr,
                         "tessark: no audio device could be opened (%s); playing without sound\n",
                         why.empty() ? "no reason given" : why.c_str());
    }
    return device;
}

void SoundLib::CloseDevice(uint32_t device, bool audioInitialised) {
    // Closing waits for a running callback, which takes the lock: never
    // close while holding it.
    if (device != 0) SDL_CloseAudioDevice(device);
    if (audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundLib::InitMidi() {
    std::string font;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!created_) return false;
        if (mixer_.HasSynth()) return true;
    }
    font = options_.searchSoundFont ? FindSoundFont(options_.soundFont)
                                    : FindSoundFontAmong(options_.soundFont, nullptr, {});
    // Loading a sound font can take a while: not under the lock the audio
    // callback waits on.
    MidiSynthPtr synth = SoundMixer::MakeMidiSynth(mixer_.SampleRate(), font);
    if (!synth) return false;
    const bool loaded = MidiSynthHasSoundFont(*synth);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!created_ || mixer_.HasSynth()) return created_;
    CatchUpLocked();
    mixer_.AttachSynth(std::move(synth));
    soundFont_ = loaded ? font : std::string();
    return true;
}

bool SoundLib::InitWave() {
    bool reopen = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!created_) return false;
        CatchUpLocked();
        mixer_.SetWaveEnabled(true);
        reopen = deviceGivenUp_;
        deviceGivenUp_ = false;
    }
    if (!reopen) return true;
    bool audioInitialised = false;
    const uint32_t device = OpenDevice(audioInitialised);
    if (device == 0) return true;  // on the silent clock, as without a device from the start
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (created_ && output_ == SoundOutput::Silent && device_ == 0) {
            CatchUpLocked();
            device_ = device;
            audioInitialised_ = audioInitialised;
            output_ = SoundOutput::Device;
            taken = true;
        }
    }
    if (taken)
        SDL_PauseAudioDevice(device, 0);
    else
        CloseDevice(device, audioInitialised);
    return true;
}

void SoundLib::TermWave() {
    uint32_t device = 0;
    bool audioInitialised = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CatchUpLocked();
        mixer_.SetWaveEnabled(false);
        // A movie's sound wants the audio device now. With no MIDI music
        // left on it the device is given up until InitWave, the mixer
        // running on against the clock meanwhile (it holds nothing that
        // sounds); MIDI music that plays on keeps it.
        if (created_ && device_ != 0 && !mixer_.MusicPlaying()) {
            device = device_;
            audioInitialised = audioInitialised_;
            device_ = 0;
            audioInitialised_ = false;
            output_ = SoundOutput::Silent;
            deviceGivenUp_ = true;
            silentStartMs_ = options_.clockMs();
            silentFrames_ = 0;
        }
    }
    CloseDevice(device, audioInitialised);
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cache_.clear();
}

void SoundLib::CloseOutput() {
    uint32_t device;
    bool audioInitialised;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device = device_;
        audioInitialised = audioInitialised_;
        device_ = 0;
        audioInitialised_ = false;
        deviceGivenUp_ = false;
    }
    CloseDevice(device, audioInitialised);
}

void SoundLib::Release() {
    CloseOutput();
    MidiSynthPtr synth;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mixer_.StopMusic();
        mixer_.StopSounds();
        mixer_.SetWaveEnabled(false);
        synth = mixer_.DetachSynth();
        created_ = false;
        output_ = SoundOutput::Offline;
        soundFont_.clear();
    }
    synth.reset();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cache_.clear();
}

bool SoundLib::Created() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return created_;
}

SoundOutput SoundLib::Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

std::string SoundLib::SoundFontPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return soundFont_;
}

bool SoundLib::HasSoundFont() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mixer_.HasSoundFont();
}

bool SoundLib::PlayMusic(const std::string& path) {
    std::vector<uint8_t> bytes;
    const bool read = ReadSoundFile(path, kMaxSoundFileBytes, bytes);
    const bool midi = read && bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
    WaveSoundPtr wave;
    if (read && !midi) wave = DecodeWave(bytes.data(), bytes.size());
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    if (!created_) return false;
    if (midi && bytes.size() <= kMaxMidiFileBytes) return mixer_.PlayMidiMusic(std::move(bytes));
    if (wave) return mixer_.PlayWaveMusic(std::move(wave));
    mixer_.StopMusic();
    return false;
}

void SoundLib::FadeInMusic(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.FadeInMusic(ms);
}

void SoundLib::FadeOutMusic(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.FadeOutMusic(ms);
}

void SoundLib::StopMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.StopMusic();
}

void SoundLib::SetMusicVolume(int volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.SetMusicVolume(volume);
}

void SoundLib::SetMusicSpeed(int tempo) {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.SetMusicTempo(tempo);
}

void SoundLib::SetMusicPanpot(int balance) {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.SetMusicBalance(balance);
}

bool SoundLib::MusicPlaying() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    return mixer_.MusicPlaying();
}

bool SoundLib::MusicLooping() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    return mixer_.MusicLooped();
}

int SoundLib::MidiTick() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    return mixer_.MidiTick();
}

WaveSoundPtr SoundLib::LoadSound(const std::string& path, bool pin) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        auto it = cache_.find(path);
        if (it != cache_.end()) {
            it->second.lastUse = ++useCounter_;
            if (pin) it->second.pinned = true;
            return it->second.wave;
        }
    }
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(path, kMaxSoundFileBytes, bytes)) return nullptr;
    WaveSoundPtr wave = DecodeWave(bytes.data(), bytes.size());
    if (!wave) return nullptr;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    CacheEntry& e = cache_[path];
    e.wave = wave;
    e.pinned = e.pinned || pin;
    e.lastUse = ++useCounter_;
    TrimCacheLocked();
    return wave;
}

void SoundLib::TrimCacheLocked() {
    for (;;) {
        size_t bytes = 0;
        auto oldest = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->second.pinned) continue;
            bytes += it->second.wave->Bytes();
            if (oldest == cache_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (bytes <= kSoundCacheBytes || oldest == cache_.end()) return;
        cache_.erase(oldest);
    }
}

bool SoundLib::PlaySound(const std::string& path, int volume, int tempo, int balance) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!created_ || !mixer_.WaveEnabled()) return false;
    }
    WaveSoundPtr wave = LoadSound(path, false);
    if (!wave) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    if (!mixer_.WaveEnabled()) return false;
    mixer_.PlaySound(std::move(wave), volume, tempo, balance);
    return true;
}

void SoundLib::StopSounds() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    mixer_.StopSounds();
}

int SoundLib::SoundsPlaying() {
    std::lock_guard<std::mutex> lock(mutex_);
    CatchUpLocked();
    return mixer_.SoundsPlaying();
}

bool SoundLib::ReserveSound(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!created_ || !mixer_.WaveEnabled()) return false;
    }
    return LoadSound(path, true) != nullptr;
}

void SoundLib::CancelSound(const std::string& path) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto it = cache_.find(path);
    if (it == cache_.end()) return;
    it->second.pinned = false;
    TrimCacheLocked();
}

bool SoundLib::IsReserved(const std::string& path) const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto it = cache_.find(path);
    return it != cache_.end() && it->second.pinned;
}

void SoundLib::Render(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!created_ || output_ != SoundOutput::Offline) {
        std::fill(out, out + 2 * size_t(frames), 0.0f);
        return;
    }
    mixer_.Render(out, frames);
}

void SoundLib::DeviceCallback(void* self, uint8_t* stream, int len) {
    auto* lib = static_cast<SoundLib*>(self);
    const int frames = len / int(2 * sizeof(float));
    std::lock_guard<std::mutex> lock(lib->mutex_);
    lib->mixer_.Render(reinterpret_cast<float*>(stream), frames);
}

void SoundLib::CatchUpLocked() {
    if (!created_ || output_ != SoundOutput::Silent) return;
    const uint64_t now = options_.clockMs();
    if (now < silentStartMs_) {
        // A clock that went back: start counting again from here.
        silentStartMs_ = now;
        silentFrames_ = 0;
        return;
    }
    const uint64_t target = (now - silentStartMs_) * uint64_t(mixer_.SampleRate()) / 1000;
    if (target <= silentFrames_) return;
    const uint64_t maxFrames = kMaxCatchUpMs * uint64_t(mixer_.SampleRate()) / 1000;
    if (target - silentFrames_ > maxFrames) silentFrames_ = target - maxFrames;
    scratch_.resize(2 * 1024);
    while (silentFrames_ < target) {
        const int n = static_cast<int>(std::min<uint64_t>(1024, target - silentFrames_));
        mixer_.Render(scratch_.data(), n);
        silentFrames_ += uint64_t(n);
    }
}
