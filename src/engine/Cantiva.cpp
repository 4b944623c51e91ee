/*
 * Keeps one sound library in an owning pointer and passes the engine's sound calls on to it,
 * arguments and results unchanged. LoadCantivaLibrary fills the pointer with a TSoundLib if it is
 * empty, SetCantivaLibrary swaps in another, and FreeCantivaLibrary empties it. Loading only
 * constructs the object, so CantivaCreate and the Init calls are left to the caller.
 */
#include "engine/Cantiva.h"

namespace {

std::unique_ptr<TCantivaLibrary> Installed;
TSoundLibOptions DefaultOptions;

}  // namespace

void SetCantivaLibrary(std::unique_ptr<TCantivaLibrary> library) {
    // The old library goes first: two on one audio device at once are not
    // wanted.
    Installed.reset();
    Installed = std::move(library);
}

TCantivaLibrary* GetCantivaLibrary() {
    // The pointer is borrowed: it dangles once the library is replaced or freed, so callers should
    // not keep it.
    return Installed.get();
}

void SetCantivaOptions(TSoundLibOptions options) {
    // Used when LoadCantivaLibrary builds a TSoundLib, so set them first; a library already
    // installed is not rebuilt.
    DefaultOptions = std::move(options);
}

bool LoadCantivaLibrary(const AnsiString& /*Folder*/) {
    // A library put in through SetCantivaLibrary counts as installed and is kept.
    if (!Installed) Installed = std::make_unique<TSoundLib>(DefaultOptions);
    return true;
}

bool CantivaLibraryLoaded() {
    return Installed != nullptr;
}

void FreeCantivaLibrary() {
    Installed.reset();
}

// A 0 can mean no library or the library's own answer; CantivaLibraryLoaded tells the two apart.
#define CANTIVA_CALL(call) (Installed ? Installed->call : 0)

int32_t CantivaCreate() {
    return CANTIVA_CALL(Create());
}
int32_t CantivaInitMidi() {
    return CANTIVA_CALL(InitMidi());
}
int32_t CantivaInitWave() {
    return CANTIVA_CALL(InitWave());
}
int32_t CantivaTermWave() {
    return CANTIVA_CALL(TermWave());
}
int32_t CantivaRelease() {
    return CANTIVA_CALL(Release());
}
int32_t CantivaPlayMusic(const AnsiString& Path) {
    return CANTIVA_CALL(PlayMusic(Path));
}
int32_t CantivaFadeInMusic(int32_t Ms) {
    return CANTIVA_CALL(FadeInMusic(Ms));
}
int32_t CantivaFadeOutMusic(int32_t Ms) {
    return CANTIVA_CALL(FadeOutMusic(Ms));
}
int32_t CantivaStopMusic() {
    return CANTIVA_CALL(StopMusic());
}
int32_t CantivaSetMusicVolume(int32_t Volume) {
    return CANTIVA_CALL(SetMusicVolume(Volume));
}
int32_t CantivaSetMusicSpeed(int32_t Tempo) {
    return CANTIVA_CALL(SetMusicSpeed(Tempo));
}
int32_t CantivaSetMusicPanpot(int32_t Balance) {
    return CANTIVA_CALL(SetMusicPanpot(Balance));
}
int32_t CantivaGetMusicPlaying() {
    return CANTIVA_CALL(GetMusicPlaying());
}
int32_t CantivaGetMusicLooping() {
    return CANTIVA_CALL(GetMusicLooping());
}
int32_t CantivaPlaySoundEx(const AnsiString& Path, int32_t Volume, int32_t Tempo, int32_t Balance) {
    return CANTIVA_CALL(PlaySoundEx(Path, Volume, Tempo, Balance));
}
int32_t CantivaStopSound() {
    return CANTIVA_CALL(StopSound());
}
int32_t CantivaReserveSound(const AnsiString& Path) {
    return CANTIVA_CALL(ReserveSound(Path));
}
int32_t CantivaCancelSound(const AnsiString& Path) {
    return CANTIVA_CALL(CancelSound(Path));
}
int32_t CantivaGetMidiTick() {
    return CANTIVA_CALL(GetMidiTick());
}
