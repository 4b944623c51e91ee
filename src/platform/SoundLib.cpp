/*
 * Mixes music and sounds for one of three outputs: a device whose callback pulls frames, a silent
 * output that renders against the clock and throws the result away, or a caller of Render. Create
 * comes first, then InitMidi and InitWave for the two kinds of sound; Release undoes all of it.
 * FMutex guards the mixer and the output state, FCacheMutex the decoded sounds and FLoaderMutex
 * the font thread. Files are read and decoded before FMutex is taken, because the audio callback
 * waits on it.
 */
#include "platform/SoundLib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// stat follows links, so a link to a file passes; a directory, a pipe or a missing path does not.
bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The silent output catches up with its clock at most this much at a time;
// a longer pause (a debugger, a stopped virtual clock jumping) is skipped.
constexpr uint64_t kMaxCatchUpMs = 1000;

// One flag for the whole process, so a second library or a reopened device doesn't repeat the
// message.
std::atomic<bool> NoDeviceReported{false};

}  // namespace

const std::vector<std::string>& DefaultSoundFontPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
    };
    return paths;
}

// The first existing file wins, in the order of the parameters. A configured path that doesn't
// exist falls through to the next choice, and an empty string means nothing was found.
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

// On false the bytes are empty; an empty file gives true with no bytes. A file of exactly maxBytes
// is still accepted.
bool ReadSoundFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // A bare name is refused: "a.mid" fails here, "./a.mid" goes on.
    if (path.find('/') == std::string::npos) return false;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the check for
    // a regular file. That check uses the open descriptor, so it concerns the same file that is
    // read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        // One read may return less than was asked for, so it repeats until the measured size is
        // reached. What is appended after the fstat is not read.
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

namespace {
int32_t Flag(bool b) {
    return b ? 1 : 0;
}
}  // namespace

// Members are built in the order of their declaration, so FOptions must be declared before FMixer,
// which takes its rate from it.
TSoundLib::TSoundLib(TSoundLibOptions options)
    : FOptions(std::move(options)), FMixer(FOptions.SampleRate) {}

// Release also joins the font thread; destroying a std::thread that is still joinable would end
// the program.
TSoundLib::~TSoundLib() {
    Release();
}

// Gives 1 even when no device opens, since the silent output then takes over. A second call
// changes nothing.
int32_t TSoundLib::Create() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FCreated) return 1;
    }
    TSoundOutput output = FOptions.Output;
    TAudioDeviceId device = 0;
    if (output == TSoundOutput::Device) {
        device = OpenDevice();
        if (device == 0) output = TSoundOutput::Silent;
    }
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FCreated = true;
        FOutput = output;
        FDevice = device;
        FDeviceGivenUp = false;
        StartSilentLocked();
    }
    // Started only once the state is set and the lock is let go, as the callback takes the same
    // lock.
    if (device != 0) Platform().PauseAudio(device, false);
    return 1;
}

// Gives 0 on failure. The callback keeps a pointer to this object, so the device must be closed
// before the object goes; Release sees to that.
TAudioDeviceId TSoundLib::OpenDevice() {
    std::string why;
    const TAudioDeviceId device = Platform().OpenAudio(
        TAudioFormat{FMixer.SampleRate(), 2},
        [this](float* out, int32_t frames) { DeviceCallback(out, frames); }, &why);
    if (device == 0 && !NoDeviceReported.exchange(true))
        std::fprintf(stderr,
                     "tessark: no audio device could be opened (%s); playing without sound\n",
                     why.empty() ? "no reason given" : why.c_str());
    return device;
}

// Frames owed by the silent output are counted from this moment. The caller holds FMutex.
void TSoundLib::StartSilentLocked() {
    FSilentStartMs = Platform().Milliseconds();
    FSilentFrames = 0;
}

// Gives 1 once a synth is attached, whether or not a sound font is found or loads later.
int32_t TSoundLib::InitMidi() {
    uint64_t serial;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FCreated) return 0;
        if (FMixer.HasSynth()) return 1;
    }
    TMidiSynthPtr synth = TSoundMixer::MakeMidiSynth(FMixer.SampleRate());
    if (!synth) return 0;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Checked again because the lock was free while the synth was made, and another thread may
        // have released the library or attached a synth.
        if (!FCreated) return 0;
        if (FMixer.HasSynth()) return 1;
        CatchUpLocked();
        FMixer.AttachSynth(std::move(synth));
        // Marks this synth for the loader. If it is 5 here, Release makes it 6 and the next
        // InitMidi 7, so a font still loading for 5 is dropped.
        serial = ++FSynthSerial;
    }
    // With the search off only the configured path counts, not the environment or the default
    // list.
    std::string font = FOptions.SearchSoundFont
                           ? FindSoundFont(FOptions.SoundFont)
                           : FindSoundFontAmong(FOptions.SoundFont, nullptr, {});
    if (font.empty()) return 1;
    // Loading a sound font takes a while (a large one, seconds): never at
    // start-up's expense, and never under the lock the audio callback waits on.
    std::lock_guard<std::mutex> loaderLock(FLoaderMutex);
    // Assigning to a joinable std::thread would end the program, so an earlier load is waited for.
    // The loader takes FMutex, which therefore must not be held here.
    if (FFontLoader.joinable()) FFontLoader.join();
    auto load = [this, font = std::move(font), serial] {
        TMidiVoicePtr voice = TSoundMixer::LoadMidiVoice(FMixer.SampleRate(), font);
        if (!voice) return;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // A library released (or started again) meanwhile wants it no more.
            if (!FCreated || serial != FSynthSerial) return;
            // The voice changes nothing of the music's time: no catching up
            // (which would read the platform's clock off the main thread).
            if (FMixer.AttachVoice(std::move(voice))) FSoundFont = font;
        }
    };
    try {
        FFontLoader = std::thread(std::move(load));
    } catch (const std::system_error&) {
        // No thread to be had: the music plays on without a voice.
    }
    return 1;
}

// Must not be called with FMutex held: the loader needs it to finish. Returns at once when no
// thread is waiting to be joined.
void TSoundLib::WaitForSoundFont() {
    std::lock_guard<std::mutex> loaderLock(FLoaderMutex);
    if (FFontLoader.joinable()) FFontLoader.join();
}

int32_t TSoundLib::InitWave() {
    bool reopen = false;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FCreated) return 0;
        CatchUpLocked();
        FMixer.SetWaveEnabled(true);
        // Taken and cleared under one lock, so only one caller reopens a device that TermWave gave
        // up.
        reopen = FDeviceGivenUp;
        FDeviceGivenUp = false;
    }
    if (!reopen) return 1;
    const TAudioDeviceId device = OpenDevice();
    if (device == 0) return 1;  // on the silent output, as without a device from the start
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // The state may have changed while the device was opening; it is taken only if the library
        // still runs silently without one, and otherwise closed again.
        if (FCreated && FOutput == TSoundOutput::Silent && FDevice == 0) {
            // Must precede the switch: once the output is Device, catching up does nothing and the
            // silent time still owed would be lost.
            CatchUpLocked();
            FDevice = device;
            FOutput = TSoundOutput::Device;
            taken = true;
        }
    }
    if (taken)
        Platform().PauseAudio(device, false);
    else
        Platform().CloseAudio(device);
    return 1;
}

int32_t TSoundLib::TermWave() {
    TAudioDeviceId device = 0;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        CatchUpLocked();
        FMixer.SetWaveEnabled(false);
        // A movie's sound wants the audio device now. With no MIDI music
        // left on it the device is given up until InitWave, the mixer
        // running on against the clock meanwhile (it holds nothing that
        // sounds); MIDI music that plays on keeps it.
        if (FCreated && FDevice != 0 && !FMixer.MusicPlaying()) {
            device = FDevice;
            FDevice = 0;
            FOutput = TSoundOutput::Silent;
            FDeviceGivenUp = true;
            // The count restarts now. Left at its old start, a minute played on the device would
            // look like a minute owed, and the mixer would jump ahead.
            StartSilentLocked();
        }
    }
    // Closing waits for a running callback, which takes the lock: never
    // close while holding it.
    if (device != 0) Platform().CloseAudio(device);
    // Reserved sounds go too and have to be reserved again.
    std::lock_guard<std::mutex> lock(FCacheMutex);
    FCache.clear();
    return 1;
}

void TSoundLib::CloseOutput() {
    TAudioDeviceId device;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Reading and zeroing FDevice under one lock lets only one caller close it.
        device = FDevice;
        FDevice = 0;
        FDeviceGivenUp = false;
    }
    if (device != 0) Platform().CloseAudio(device);
}

// The device is closed first, so no callback runs while the mixer is emptied. The font thread is
// joined last, without FMutex; with FCreated false it discards its voice.
int32_t TSoundLib::Release() {
    CloseOutput();
    TMidiSynthPtr synth;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FMixer.StopMusic();
        FMixer.StopSounds();
        FMixer.SetWaveEnabled(false);
        synth = FMixer.DetachSynth();
        FCreated = false;
        FOutput = TSoundOutput::Offline;
        FSoundFont.clear();
        ++FSynthSerial;
    }
    synth.reset();
    WaitForSoundFont();
    std::lock_guard<std::mutex> lock(FCacheMutex);
    FCache.clear();
    return 1;
}

bool TSoundLib::Created() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FCreated;
}

TSoundOutput TSoundLib::Output() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FOutput;
}

std::string TSoundLib::SoundFontPath() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FSoundFont;
}

bool TSoundLib::HasSoundFont() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FMixer.HasSoundFont();
}

int32_t TSoundLib::PlayMusic(const AnsiString& path) {
    std::vector<uint8_t> bytes;
    const bool read = ReadSoundFile(path, kMaxSoundFileBytes, bytes);
    // The kind is told by the first four bytes, not by the file's name; whatever lacks them is
    // tried as a wave.
    const bool midi = read && bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
    TWaveSoundPtr wave;
    if (read && !midi) wave = DecodeWave(bytes.data(), bytes.size());
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    if (!FCreated) return 0;
    if (midi && bytes.size() <= kMaxMidiFileBytes)
        return Flag(FMixer.PlayMidiMusic(std::move(bytes)));
    if (wave) return Flag(FMixer.PlayWaveMusic(std::move(wave)));
    // Reached when the file can't be read or decoded, or is MIDI above its own size limit: the
    // music that was playing stops as well.
    FMixer.StopMusic();
    return 0;
}

int32_t TSoundLib::FadeInMusic(int32_t ms) {
    std::lock_guard<std::mutex> lock(FMutex);
    // On the silent output the mixer stands at the last frame rendered. Catching up first makes
    // the change take effect now rather than back then; the other music calls do it for the same
    // reason.
    CatchUpLocked();
    FMixer.FadeInMusic(ms);
    return 1;
}

int32_t TSoundLib::FadeOutMusic(int32_t ms) {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.FadeOutMusic(ms);
    return 1;
}

int32_t TSoundLib::StopMusic() {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.StopMusic();
    return 1;
}

int32_t TSoundLib::SetMusicVolume(int32_t volume) {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.SetMusicVolume(volume);
    return 1;
}

int32_t TSoundLib::SetMusicSpeed(int32_t tempo) {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.SetMusicTempo(tempo);
    return 1;
}

int32_t TSoundLib::SetMusicPanpot(int32_t balance) {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.SetMusicBalance(balance);
    return 1;
}

int32_t TSoundLib::GetMusicPlaying() {
    std::lock_guard<std::mutex> lock(FMutex);
    // A question also has to move the silent output on, or a tune would not be seen to end.
    CatchUpLocked();
    return Flag(FMixer.MusicPlaying());
}

int32_t TSoundLib::GetMusicLooping() {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    return Flag(FMixer.MusicLooped());
}

int32_t TSoundLib::GetMidiTick() {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    return FMixer.MidiTick();
}

// Gives null if the file can't be read or decoded; failures aren't cached, so the next call tries
// the file again. Passing pin as false leaves an existing pin alone.
TWaveSoundPtr TSoundLib::LoadSound(const std::string& path, bool pin) {
    {
        std::lock_guard<std::mutex> lock(FCacheMutex);
        auto it = FCache.find(path);
        if (it != FCache.end()) {
            it->second.LastUse = ++FUseCounter;
            if (pin) it->second.Pinned = true;
            return it->second.Wave;
        }
    }
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(path, kMaxSoundFileBytes, bytes)) return nullptr;
    TWaveSoundPtr wave = DecodeWave(bytes.data(), bytes.size());
    if (!wave) return nullptr;
    std::lock_guard<std::mutex> lock(FCacheMutex);
    TCacheEntry& e = FCache[path];
    e.Wave = wave;
    // Another thread may have loaded and pinned the same path meanwhile; its pin is kept.
    e.Pinned = e.Pinned || pin;
    e.LastUse = ++FUseCounter;
    // This may erase the entry just added if it alone exceeds the limit, so e must not be used
    // afterwards; the local wave keeps the sound alive.
    TrimCacheLocked();
    return wave;
}

// Drops the least recently used unpinned sound until the unpinned ones fit; pinned ones don't
// count. With a limit of 10 and sizes 4, 5 and 3 from oldest to newest, 12 is too much, the 4
// goes, and 8 stays. The caller holds FCacheMutex.
void TSoundLib::TrimCacheLocked() {
    for (;;) {
        size_t bytes = 0;
        auto oldest = FCache.end();
        for (auto it = FCache.begin(); it != FCache.end(); ++it) {
            if (it->second.Pinned) continue;
            bytes += it->second.Wave->Bytes();
            if (oldest == FCache.end() || it->second.LastUse < oldest->second.LastUse) oldest = it;
        }
        if (bytes <= kSoundCacheBytes || oldest == FCache.end()) return;
        FCache.erase(oldest);
    }
}

int32_t TSoundLib::PlaySoundEx(const AnsiString& path, int32_t volume, int32_t tempo,
                               int32_t balance) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Spares reading the file when it couldn't be played anyway.
        if (!FCreated || !FMixer.WaveEnabled()) return 0;
    }
    TWaveSoundPtr wave = LoadSound(path, false);
    if (!wave) return 0;
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    // Sounds may have been switched off during loading. Release switches them off too, so this
    // also covers a released library.
    if (!FMixer.WaveEnabled()) return 0;
    FMixer.PlaySound(std::move(wave), volume, tempo, balance);
    return 1;
}

int32_t TSoundLib::StopSound() {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    FMixer.StopSounds();
    return 1;
}

int TSoundLib::SoundsPlaying() {
    std::lock_guard<std::mutex> lock(FMutex);
    CatchUpLocked();
    return FMixer.SoundsPlaying();
}

int32_t TSoundLib::ReserveSound(const AnsiString& path) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FCreated || !FMixer.WaveEnabled()) return 0;
    }
    return Flag(LoadSound(path, true) != nullptr);
}

// The sound stays cached but counts towards the limit again, which may push something out at once.
// An unknown path is no failure.
int32_t TSoundLib::CancelSound(const AnsiString& path) {
    std::lock_guard<std::mutex> lock(FCacheMutex);
    auto it = FCache.find(path);
    if (it == FCache.end()) return 1;
    it->second.Pinned = false;
    TrimCacheLocked();
    return 1;
}

bool TSoundLib::IsReserved(const std::string& path) const {
    std::lock_guard<std::mutex> lock(FCacheMutex);
    auto it = FCache.find(path);
    return it != FCache.end() && it->second.Pinned;
}

void TSoundLib::Render(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(FMutex);
    // Under the other outputs the caller gets silence, since rendering here would take frames away
    // from them. A frame is two floats, so 480 frames fill 960.
    if (!FCreated || FOutput != TSoundOutput::Offline) {
        std::fill(out, out + 2 * size_t(frames), 0.0f);
        return;
    }
    FMixer.Render(out, frames);
}

void TSoundLib::DeviceCallback(float* out, int32_t frames) {
    std::lock_guard<std::mutex> lock(FMutex);
    FMixer.Render(out, frames);
}

// Renders the frames the clock says are due, so music and sounds advance and end without a device.
// The caller holds FMutex.
void TSoundLib::CatchUpLocked() {
    if (!FCreated || FOutput != TSoundOutput::Silent) return;
    const int64_t now = Platform().Milliseconds();
    // Checked before the subtraction, which would otherwise wrap to a huge unsigned number.
    if (now < FSilentStartMs) {
        // A clock that went back (another platform): start counting again.
        StartSilentLocked();
        return;
    }
    // Reckoned from the start rather than from the last call, so rounding doesn't add up: at 44100
    // Hz, 1 ms gives 44 frames but 10 ms gives 441, not 440.
    const uint64_t target = uint64_t(now - FSilentStartMs) * uint64_t(FMixer.SampleRate()) / 1000;
    if (target <= FSilentFrames) return;
    const uint64_t maxFrames = kMaxCatchUpMs * uint64_t(FMixer.SampleRate()) / 1000;
    // After a 5 s pause at 44100 Hz the target is 220500; the count jumps to 176400 and only the
    // last 44100 frames are rendered.
    if (target - FSilentFrames > maxFrames) FSilentFrames = target - maxFrames;
    FScratch.resize(2 * 1024);
    while (FSilentFrames < target) {
        // Blocks of at most 1024 frames fit the scratch buffer: 1500 frames owed become 1024 and
        // 476.
        const int n = static_cast<int>(std::min<uint64_t>(1024, target - FSilentFrames));
        FMixer.Render(FScratch.data(), n);
        FSilentFrames += uint64_t(n);
    }
}
