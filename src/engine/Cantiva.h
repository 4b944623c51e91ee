// The sound library as the engine calls it: the Cantiva... operations, each
// forwarded to the library installed now. The built-in library is our own
// (src/platform/SoundLib), linked into the player: no sound library is ever
// loaded from the game or package folder, since that would run code that
// came with a game. Tests install a recording stand-in instead.
//
// Paths are what FindResourceFile returns; results are 32-bit integers as
// the callers expect (non-zero for success or true). With no library
// installed every operation does nothing and returns 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SoundLib.h"

using AnsiString = std::string;

// The operations of a sound library.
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

// The built-in library on our sound library.
class TCantivaSoundLibrary : public TCantivaLibrary {
  public:
    explicit TCantivaSoundLibrary(SoundLibOptions options = {});
    SoundLib& Library() { return lib_; }

    int32_t Create() override;
    int32_t InitMidi() override;
    int32_t InitWave() override;
    int32_t TermWave() override;
    int32_t Release() override;
    int32_t PlayMusic(const AnsiString& path) override;
    int32_t FadeInMusic(int32_t ms) override;
    int32_t FadeOutMusic(int32_t ms) override;
    int32_t StopMusic() override;
    int32_t SetMusicVolume(int32_t volume) override;
    int32_t SetMusicSpeed(int32_t tempo) override;
    int32_t SetMusicPanpot(int32_t balance) override;
    int32_t GetMusicPlaying() override;
    int32_t GetMusicLooping() override;
    int32_t PlaySoundEx(const AnsiString& path, int32_t volume, int32_t tempo,
                        int32_t balance) override;
    int32_t StopSound() override;
    int32_t ReserveSound(const AnsiString& path) override;
    int32_t CancelSound(const AnsiString& path) override;
    int32_t GetMidiTick() override;

  private:
    SoundLib lib_;
};

// The library the operations below go to; nullptr uninstalls. Replacing a
// library frees the old one (which releases it).
void SetCantivaLibrary(std::unique_ptr<TCantivaLibrary> library);
TCantivaLibrary* GetCantivaLibrary();

// The options LoadCantivaLibrary gives the built-in library (the start-up
// sets them, e.g. the silent output with the headless clock, or the sound
// font of the settings).
void SetCantivaOptions(SoundLibOptions options);

// Installs the built-in library when none is installed. `Folder` is not
// used: nothing is loaded from any folder. True when a library is
// installed afterwards.
bool LoadCantivaLibrary(const AnsiString& Folder);
bool CantivaLibraryLoaded();
// Uninstalls and frees the library (the program's end).
void FreeCantivaLibrary();

int32_t CantivaCreate();
int32_t CantivaInitMidi();
int32_t CantivaInitWave();
int32_t CantivaTermWave();
int32_t CantivaRelease();
int32_t CantivaPlayMusic(const AnsiString& Path);
int32_t CantivaFadeInMusic(int32_t Ms);
int32_t CantivaFadeOutMusic(int32_t Ms);
int32_t CantivaStopMusic();
int32_t CantivaSetMusicVolume(int32_t Volume);
int32_t CantivaSetMusicSpeed(int32_t Tempo);
int32_t CantivaSetMusicPanpot(int32_t Balance);
int32_t CantivaGetMusicPlaying();
int32_t CantivaGetMusicLooping();
int32_t CantivaPlaySoundEx(const AnsiString& Path, int32_t Volume, int32_t Tempo, int32_t Balance);
int32_t CantivaStopSound();
int32_t CantivaReserveSound(const AnsiString& Path);
int32_t CantivaCancelSound(const AnsiString& Path);
int32_t CantivaGetMidiTick();
