// The sound library as the engine calls it: the Cantiva... operations, each
// forwarded to the library installed now (a TCantivaLibrary). The built-in
// library is our own (TSoundLib, src/platform/SoundLib), linked into the
// player: no sound library is ever loaded from the game or package folder,
// since that would run code that came with a game. Tests install a
// recording stand-in instead.
//
// Paths are what ResourcePath returns; results are 32-bit integers as
// the callers expect (non-zero for success or true). With no library
// installed every operation does nothing and returns 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/AnsiString.h"
#include "platform/SoundLib.h"

// The library the operations below go to; nullptr uninstalls. Replacing a
// library frees the old one (which releases it).
void SetCantivaLibrary(std::unique_ptr<TCantivaLibrary> library);
TCantivaLibrary* GetCantivaLibrary();

// The options LoadCantivaLibrary gives the built-in library (tests choose
// the offline output or no sound font). The output is whatever the
// platform gives: nothing here depends on the backend.
void SetCantivaOptions(TSoundLibOptions options);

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
