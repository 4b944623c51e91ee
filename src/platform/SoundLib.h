// Our sound library: music (MIDI through the synthesiser, or a wave) and
// sound effects, mixed by TSoundMixer into one audio output. The output is
// a device of the platform (Platform().OpenAudio: the machine's, or the
// headless sink that pulls as its virtual clock moves), a silent output when
// no device can be had (the mixer catches up with the platform's clock at
// every call and its sound is dropped), or offline (nothing runs by itself;
// Render pulls frames, for tests).
//
// The sound font is loaded on a thread of its own: MIDI music plays at once,
// its ticks running, and is heard from the moment the font is in. Ticks never
// depend on when that is.
//
// Paths are file-system paths as the resource lookup returns them. A plain
// name without any folder is what that lookup gives back for a file it did
// not find; it is never opened (it would be looked for in whatever the
// working folder is) and plays as a missing file: silence.
//
// Every member may be called from any thread; a device's callback runs on
// a thread of its own (headless: inside the call that moves the clock).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Platform.h"
#include "platform/SoundMixer.h"

// The operations of a sound library as the game calls them (through the
// Cantiva functions): 32-bit results, non-zero for success or true. The
// built-in library (TSoundLib) implements them; tests put a recorder in
// its place.
class TCantivaLibrary {
  public:
    virtual ~TCantivaLibrary() = default;
    virtual int32_t Create() = 0;
    virtual int32_t InitMidi() = 0;
    virtual int32_t InitWave() = 0;
    virtual int32_t TermWave() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t PlayMusic(const AnsiString& path) = 0;
    virtual int32_t FadeInMusic(int32_t ms) = 0;
    virtual int32_t FadeOutMusic(int32_t ms) = 0;
    virtual int32_t StopMusic() = 0;
    virtual int32_t SetMusicVolume(int32_t volume) = 0;
    virtual int32_t SetMusicSpeed(int32_t tempo) = 0;
    virtual int32_t SetMusicPanpot(int32_t balance) = 0;
    virtual int32_t GetMusicPlaying() = 0;
    virtual int32_t GetMusicLooping() = 0;
    virtual int32_t PlaySoundEx(const AnsiString& path, int32_t volume, int32_t tempo,
                                int32_t balance) = 0;
    virtual int32_t StopSound() = 0;
    virtual int32_t ReserveSound(const AnsiString& path) = 0;
    virtual int32_t CancelSound(const AnsiString& path) = 0;
    virtual int32_t GetMidiTick() = 0;
};

enum class TSoundOutput { Device, Silent, Offline };

struct TSoundLibOptions {
    TSoundOutput Output = TSoundOutput::Device;
    int SampleRate = 44100;
    // The sound font for MIDI music, tried first (FindSoundFont); with
    // SearchSoundFont false, the only one tried.
    std::string SoundFont;
    bool SearchSoundFont = true;
};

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

class TSoundLib : public TCantivaLibrary {
  public:
    explicit TSoundLib(TSoundLibOptions options = {});
    ~TSoundLib() override;
    TSoundLib(const TSoundLib&) = delete;
    TSoundLib& operator=(const TSoundLib&) = delete;

    // Opens the output. When no device can be opened, the library runs on
    // the silent output and says so in one line on stderr (once per program
    // run). Nothing when already created. Always 1.
    int32_t Create() override;
    // Starts the synthesiser and the loading of the sound font found (MIDI
    // music plays silently, its ticks running, until it is in or when there
    // is none). 0 only when the library is not created or the synthesiser
    // cannot start.
    int32_t InitMidi() override;
    // Wave output on: wave music and sound effects play.
    int32_t InitWave() override;
    // Wave output off: wave music and every sound effect stop, the reserved
    // and kept sounds are dropped, and none plays until InitWave. MIDI music
    // goes on. Without MIDI music the audio device is closed (for a movie's
    // sound to have it; the output reads Silent meanwhile) and InitWave opens
    // it again, staying on the silent output when it cannot.
    int32_t TermWave() override;
    // Everything stops and is freed, the output closed (after a sound font
    // load under way has ended). Harmless when repeated.
    int32_t Release() override;

    // The file becomes the music, from its start. 0, and silence, when it
    // is missing or unreadable, or its kind of output is not set up.
    int32_t PlayMusic(const AnsiString& path) override;
    int32_t FadeInMusic(int32_t ms) override;
    int32_t FadeOutMusic(int32_t ms) override;
    int32_t StopMusic() override;
    int32_t SetMusicVolume(int32_t volume) override;
    int32_t SetMusicSpeed(int32_t tempo) override;
    int32_t SetMusicPanpot(int32_t balance) override;
    int32_t GetMusicPlaying() override;
    int32_t GetMusicLooping() override;
    int32_t GetMidiTick() override;

    // A sound effect starts at once. 0 when it cannot play.
    int32_t PlaySoundEx(const AnsiString& path, int32_t volume, int32_t tempo,
                        int32_t balance) override;
    // Every sound effect stops.
    int32_t StopSound() override;

    // The reserved sounds are decoded and kept until cancelled: a set, so
    // reserving twice and cancelling once releases the sound. 0 when the
    // file cannot be read or wave output is off.
    int32_t ReserveSound(const AnsiString& path) override;
    int32_t CancelSound(const AnsiString& path) override;

    bool Created() const;
    // The output running now (Silent after a device that failed to open,
    // and while TermWave has given the device up).
    TSoundOutput Output() const;
    // The sound font MIDI music sounds with: empty until it has loaded, and
    // when none was found or it could not be loaded.
    std::string SoundFontPath() const;
    bool HasSoundFont() const;
    // Blocks until no sound font load is under way (for tools and tests
    // that want to hear the music from its first note).
    void WaitForSoundFont();
    int SoundsPlaying();
    bool IsReserved(const std::string& path) const;

    // Offline output: mixes the next `frames` stereo frames into `out`
    // (2 floats a frame). Silence without the library created.
    void Render(float* out, int frames);

  private:
    struct TCacheEntry {
        TWaveSoundPtr Wave;
        bool Pinned = false;
        uint64_t LastUse = 0;
    };

    void DeviceCallback(float* out, int32_t frames);
    void CatchUpLocked();
    void StartSilentLocked();
    TWaveSoundPtr LoadSound(const std::string& path, bool pin);
    void TrimCacheLocked();
    // The platform's audio device for the mixer, paused, or 0 (said once on
    // stderr).
    TAudioDeviceId OpenDevice();
    void CloseOutput();

    TSoundLibOptions FOptions;
    mutable std::mutex FMutex;  // the mixer and the state below
    TSoundMixer FMixer;
    bool FCreated = false;
    TSoundOutput FOutput = TSoundOutput::Offline;
    TAudioDeviceId FDevice = 0;
    bool FDeviceGivenUp = false;  // by TermWave, to be opened again by InitWave
    int64_t FSilentStartMs = 0;
    uint64_t FSilentFrames = 0;
    std::vector<float> FScratch;
    std::string FSoundFont;     // loaded
    uint64_t FSynthSerial = 0;  // which synthesiser a font load is for
    std::mutex FLoaderMutex;    // the loader; never taken under FMutex
    std::thread FFontLoader;

    mutable std::mutex FCacheMutex;  // the cache
    std::map<std::string, TCacheEntry> FCache;
    uint64_t FUseCounter = 0;
};
