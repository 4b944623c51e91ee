// A stand-in for the sound library that writes down every call, for tests of
// the code that drives music and sound. Install it with
// InstallCantivaRecorder(); the Cantiva... operations then go to it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/Cantiva.h"

// Turns each library call into a line of text and keeps the lines in call order, without playing
// anything. The overrides format their arguments with the cantivarecorder helpers and pass the
// text to Note, which stores it and supplies the return value: 1 for commands, a public field for
// the three queries. A test installs the recorder, runs the code under test, then reads Calls or
// Joined through the returned pointer, which is valid only while the binding still holds this
// recorder.
class TCantivaRecorder : public TCantivaLibrary {
  public:
    // Each call as "Name(arg, arg)", e.g. "PlayMusic(/g/Music/Town.mid)",
    // "SetMusicVolume(80)", "StopSound()".
    std::vector<std::string> Calls;

    // What the queries answer.
    int32_t MusicPlaying = 0;
    // The recorder never changes these answers itself: PlayMusic and StopMusic leave them as they
    // are, so a test that needs the music to start, loop or end must set them by hand.
    int32_t MusicLooping = 0;
    // Stays put between queries; code that waits for the tick to advance sees movement only if the
    // test changes it.
    int32_t MidiTick = 0;

    // The calls joined with "; ", and forgetting them.
    std::string Joined() const;
    // Drops the recorded calls only; the query answers keep their values.
    void Clear() { Calls.clear(); }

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
    // The default result of 1 is what every call other than the three queries returns, so a
    // failing library cannot be imitated through these methods.
    int32_t Note(std::string call, int32_t result = 1);
};

// Installs a fresh recorder in place of any library and returns it (the
// binding owns it; installing another library or FreeCantivaLibrary frees it).
TCantivaRecorder* InstallCantivaRecorder();

namespace cantivarecorder {
// Joins the parts in order and adds the brackets, so {"a.wav", "80"} becomes "(a.wav, 80)". Paths
// are not quoted or escaped.
inline std::string Args(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) {
        if (!s.empty()) s += ", ";
        s += p;
    }
    return "(" + s + ")";
}
inline std::string N(int32_t v) {
    return std::to_string(v);
}
}  // namespace cantivarecorder

// Gives an empty string when nothing was recorded, so one comparison can also check that no call
// was made. Two calls read as "StopMusic(); StopSound()".
inline std::string TCantivaRecorder::Joined() const {
    std::string s;
    for (const std::string& c : Calls) {
        if (!s.empty()) s += "; ";
        s += c;
    }
    return s;
}

inline int32_t TCantivaRecorder::Note(std::string call, int32_t result) {
    // Queries pass through here too, so code that polls the library adds an entry on every poll,
    // and expected texts must include those entries.
    Calls.push_back(std::move(call));
    return result;
}

inline int32_t TCantivaRecorder::Create() {
    return Note("Create()");
}
inline int32_t TCantivaRecorder::InitMidi() {
    return Note("InitMidi()");
}
inline int32_t TCantivaRecorder::InitWave() {
    return Note("InitWave()");
}
inline int32_t TCantivaRecorder::TermWave() {
    return Note("TermWave()");
}
inline int32_t TCantivaRecorder::Release() {
    return Note("Release()");
}
inline int32_t TCantivaRecorder::PlayMusic(const AnsiString& path) {
    return Note("PlayMusic" + cantivarecorder::Args({path}));
}
inline int32_t TCantivaRecorder::FadeInMusic(int32_t ms) {
    return Note("FadeInMusic" + cantivarecorder::Args({cantivarecorder::N(ms)}));
}
inline int32_t TCantivaRecorder::FadeOutMusic(int32_t ms) {
    return Note("FadeOutMusic" + cantivarecorder::Args({cantivarecorder::N(ms)}));
}
inline int32_t TCantivaRecorder::StopMusic() {
    return Note("StopMusic()");
}
inline int32_t TCantivaRecorder::SetMusicVolume(int32_t volume) {
    return Note("SetMusicVolume" + cantivarecorder::Args({cantivarecorder::N(volume)}));
}
inline int32_t TCantivaRecorder::SetMusicSpeed(int32_t tempo) {
    return Note("SetMusicSpeed" + cantivarecorder::Args({cantivarecorder::N(tempo)}));
}
inline int32_t TCantivaRecorder::SetMusicPanpot(int32_t balance) {
    return Note("SetMusicPanpot" + cantivarecorder::Args({cantivarecorder::N(balance)}));
}
inline int32_t TCantivaRecorder::GetMusicPlaying() {
    return Note("GetMusicPlaying()", MusicPlaying);
}
inline int32_t TCantivaRecorder::GetMusicLooping() {
    return Note("GetMusicLooping()", MusicLooping);
}
inline int32_t TCantivaRecorder::PlaySoundEx(const AnsiString& path, int32_t volume, int32_t tempo,
                                             int32_t balance) {
    // The order follows the parameters, path, volume, tempo, balance: for example
    // "PlaySoundEx(a.wav, 80, 100, 50)".
    return Note("PlaySoundEx" +
                cantivarecorder::Args({path, cantivarecorder::N(volume), cantivarecorder::N(tempo),
                                       cantivarecorder::N(balance)}));
}
inline int32_t TCantivaRecorder::StopSound() {
    return Note("StopSound()");
}
inline int32_t TCantivaRecorder::ReserveSound(const AnsiString& path) {
    // Only the text is kept; no reservation is tracked, so CancelSound accepts a path that was
    // never reserved.
    return Note("ReserveSound" + cantivarecorder::Args({path}));
}
inline int32_t TCantivaRecorder::CancelSound(const AnsiString& path) {
    return Note("CancelSound" + cantivarecorder::Args({path}));
}
inline int32_t TCantivaRecorder::GetMidiTick() {
    return Note("GetMidiTick()", MidiTick);
}

inline TCantivaRecorder* InstallCantivaRecorder() {
    auto recorder = std::make_unique<TCantivaRecorder>();
    // Taken before the move below, because the unique_ptr is null afterwards.
    TCantivaRecorder* raw = recorder.get();
    SetCantivaLibrary(std::move(recorder));
    return raw;
}
