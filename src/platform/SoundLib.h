// Our sound library: music (MIDI through the synthesiser, or a wave) and
// sound effects, mixed by SoundMixer into one audio output. The output is
// the audio device, a silent clock (the mixer runs against a clock and its
// sound is dropped: the player without an audio device, the headless game),
// or offline (nothing runs by itself; Render pulls frames, for tests).
//
// Paths are file-system paths as the resource lookup returns them. A plain
// name without any folder is what that lookup gives back for a file it did
// not find; it is never opened (it would be looked for in whatever the
// working folder is) and plays as a missing file: silence.
//
// Every member may be called from any thread; the device's callback runs on
// a thread of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SoundMixer.h"

enum class SoundOutput { Device, Silent, Offline };

struct SoundLibOptions {
    SoundOutput output = SoundOutput::Device;
    int sampleRate = 44100;
    // The sound font for MIDI music, tried first (FindSoundFont); with
    // searchSoundFont false, the only one tried.
    std::string soundFont;
    bool searchSoundFont = true;
    // The clock of the silent output in milliseconds; empty: the system's
    // monotonic clock.
    std::function<uint64_t()> clockMs;
};

// The system's sound library prints every failed attempt to open a device
// on stderr, several lines each time; the player says it in one line of its
// own. Called before the audio device is opened.
void QuietSystemSoundLibrary();

// The environment variable naming a sound font.
constexpr const char* kSoundFontVariable = "TESSARK_SOUNDFONT";
// Debian's general MIDI sound fonts, in order of preference.
const std::vector<std::string>& DefaultSoundFontPaths();
// The first of: `configured`, the file the environment variable names, the
// default paths, that is an existing regular file; empty when none is.
std::string FindSoundFont(const std::string& configured);
std::string FindSoundFontAmong(const std::string& configured, const char* environment,
                               const std::vector<std::string>& candidates);

// The largest files read: any music or sound file, and a MIDI file.
constexpr size_t kMaxSoundFileBytes = size_t(128) << 20;
constexpr size_t kMaxMidiFileBytes = size_t(8) << 20;
// Decoded sound effects kept for reuse beyond the reserved ones.
constexpr size_t kSoundCacheBytes = size_t(32) << 20;

// Reads the whole file into `bytes` when `path` names a folder as well as a
// file, is a regular file (never a pipe or a device, which could block) and
// holds at most `maxBytes`.
bool ReadSoundFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);

class SoundLib {
  public:
    explicit SoundLib(SoundLibOptions options = {});
    ~SoundLib();
    SoundLib(const SoundLib&) = delete;
    SoundLib& operator=(const SoundLib&) = delete;

    // Opens the output. When the device cannot be opened, the library runs
    // on the silent output and says so in one line on stderr (once per
    // program run). Nothing when already created.
    bool Create();
    // Starts the synthesiser with the sound font found (MIDI music plays
    // silently, its ticks running, when there is none). False only when the
    // library is not created or the synthesiser cannot start.
    bool InitMidi();
    // Wave output on: wave music and sound effects play.
    bool InitWave();
    // Wave output off: wave music and every sound effect stop, the reserved
    // and kept sounds are dropped, and none plays until InitWave. MIDI music
    // goes on. Without MIDI music the audio device is closed (for a movie's
    // sound to have it; the output reads Silent meanwhile) and InitWave opens
    // it again, staying on the silent output when it cannot.
    void TermWave();
    // Everything stops and is freed, the output closed. Harmless when repeated.
    void Release();

    bool Created() const;
    // The output running now (Silent after a device that failed to open,
    // and while TermWave has given the device up).
    SoundOutput Output() const;
    std::string SoundFontPath() const;
    bool HasSoundFont() const;

    // The file becomes the music, from its start. False, and silence, when it
    // is missing or unreadable, or its kind of output is not set up.
    bool PlayMusic(const std::string& path);
    void FadeInMusic(int ms);
    void FadeOutMusic(int ms);
    void StopMusic();
    void SetMusicVolume(int volume);
    void SetMusicSpeed(int tempo);
    void SetMusicPanpot(int balance);
    bool MusicPlaying();
    bool MusicLooping();
    int MidiTick();

    // A sound effect starts at once. False when it cannot play.
    bool PlaySound(const std::string& path, int volume, int tempo, int balance);
    void StopSounds();
    int SoundsPlaying();

    // The reserved sounds are decoded and kept until cancelled: a set, so
    // reserving twice and cancelling once releases the sound. False when the
    // file cannot be read or wave output is off.
    bool ReserveSound(const std::string& path);
    void CancelSound(const std::string& path);
    bool IsReserved(const std::string& path) const;

    // Offline output: mixes the next `frames` stereo frames into `out`
    // (2 floats a frame). Silence without the library created.
    void Render(float* out, int frames);

  private:
    struct CacheEntry {
        WaveSoundPtr wave;
        bool pinned = false;
        uint64_t lastUse = 0;
    };

    static void DeviceCallback(void* self, uint8_t* stream, int len);
    void CatchUpLocked();
    WaveSoundPtr LoadSound(const std::string& path, bool pin);
    void TrimCacheLocked();
    // The audio device for the mixer, paused, or 0 (said once on stderr).
    uint32_t OpenDevice(bool& audioInitialised);
    static void CloseDevice(uint32_t device, bool audioInitialised);
    void CloseOutput();

    SoundLibOptions options_;
    mutable std::mutex mutex_;  // the mixer and the state below
    SoundMixer mixer_;
    bool created_ = false;
    SoundOutput output_ = SoundOutput::Offline;
    uint32_t device_ = 0;
    bool audioInitialised_ = false;
    bool deviceGivenUp_ = false;  // by TermWave, to be opened again by InitWave
    uint64_t silentStartMs_ = 0;
    uint64_t silentFrames_ = 0;
    std::vector<float> scratch_;
    std::string soundFont_;

    mutable std::mutex cacheMutex_;  // the cache
    std::map<std::string, CacheEntry> cache_;
    uint64_t useCounter_ = 0;
};
