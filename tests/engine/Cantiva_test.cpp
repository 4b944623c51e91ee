#include "engine/Cantiva.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/RuntimeData.h"
#include "platform/CodePage.h"
#include "support/CantivaRecorder.h"
#include "support/ScopedEngine.h"
#include "support/ScopedGlobals.h"
#include "support/SoundFixtures.h"
#include "support/TempFolderFixture.h"

using namespace soundfixtures;

namespace {

// Rendered offline, with no sound font searched for on the machine.
TSoundLibOptions OfflineOptions() {
    TSoundLibOptions o;
    o.Output = TSoundOutput::Offline;
    o.SearchSoundFont = false;
    return o;
}

class CantivaTest : public ::testing::Test {
  protected:
    TSoundLib& Built() { return static_cast<TSoundLib&>(*GetCantivaLibrary()); }
    TScratchDir dir;
    // Names not found in the game folder are looked up through the registry
    // key of the run-time package, which must not land in the real home.
    TTempFolder config;
    TScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    // Last, so that the library goes before the folders it read from.
    TScopedSoundLibrary library{OfflineOptions()};
};

}  // namespace

TEST_F(CantivaTest, WithoutALibraryEveryCallIsHarmless) {
    FreeCantivaLibrary();
    EXPECT_FALSE(CantivaLibraryLoaded());
    EXPECT_EQ(CantivaCreate(), 0);
    EXPECT_EQ(CantivaPlayMusic("/x/y.mid"), 0);
    EXPECT_EQ(CantivaGetMusicPlaying(), 0);
    EXPECT_EQ(CantivaGetMidiTick(), 0);
    EXPECT_EQ(CantivaRelease(), 0);
}

TEST_F(CantivaTest, LoadingInstallsTheBuiltInLibraryOnce) {
    // A library file in the folder is never looked at.
    dir.Write("CANTIVA.DLL", TBytes{'M', 'Z'});
    EXPECT_TRUE(LoadCantivaLibrary(dir.Path() + "/"));
    TCantivaLibrary* first = GetCantivaLibrary();
    ASSERT_NE(dynamic_cast<TSoundLib*>(first), nullptr);
    EXPECT_TRUE(LoadCantivaLibrary(""));
    EXPECT_EQ(GetCantivaLibrary(), first);
    EXPECT_EQ(Built().Output(), TSoundOutput::Offline);  // not created yet
}

TEST_F(CantivaTest, TheGameSequenceOnTheBuiltInLibrary) {
    const std::string song = dir.Write("song.wav", ConstantWave(44100, 1, 44100, 0.5));
    const std::string sound = dir.Write("se.wav", ConstantWave(44100, 1, 4410, 0.5));
    ASSERT_TRUE(LoadCantivaLibrary(""));
    CantivaCreate();
    CantivaInitMidi();
    CantivaInitWave();
    EXPECT_EQ(CantivaPlayMusic(song), 1);
    CantivaFadeInMusic(0);
    CantivaSetMusicVolume(100);
    CantivaSetMusicSpeed(100);
    CantivaSetMusicPanpot(0);
    EXPECT_EQ(CantivaGetMusicPlaying(), 1);
    EXPECT_EQ(CantivaReserveSound(sound), 1);
    EXPECT_EQ(CantivaPlaySoundEx(sound, 100, 100, 100), 1);
    std::vector<float> out(2 * 256);
    Built().Render(out.data(), 256);
    EXPECT_NEAR(out[200], 0.5f, 1e-4);  // music on the left
    EXPECT_NEAR(out[201], 0.5f, 1e-4);  // the sound on the right
    CantivaStopSound();
    EXPECT_EQ(Built().SoundsPlaying(), 0);
    EXPECT_EQ(CantivaGetMusicLooping(), 0);
    EXPECT_EQ(CantivaGetMidiTick(), 0);
    CantivaFadeOutMusic(0);
    EXPECT_EQ(CantivaGetMusicPlaying(), 0);
    CantivaTermWave();
    EXPECT_EQ(CantivaPlaySoundEx(sound, 100, 100, 50), 0);
    CantivaInitWave();
    EXPECT_EQ(CantivaPlaySoundEx(sound, 100, 100, 50), 1);
    CantivaRelease();
    CantivaRelease();
    EXPECT_EQ(CantivaGetMusicPlaying(), 0);
    EXPECT_EQ(CantivaPlaySoundEx(sound, 100, 100, 50), 0);
}

TEST_F(CantivaTest, PlaysWhatTheResourceLookupFinds) {
    // Game data names files in code page 949; on disk the name is UTF-8.
    const AnsiString name = Utf8ToCp949("전투");
    std::filesystem::create_directories(dir.Path() + "/Music");
    dir.Write("Music/전투.mid", MakeMidi({{0, 480}}));
    AnsiString found, missing;
    {
        TScopedGameFolder folder(dir.Path());
        found = ResourcePath(name, "Music", MusicFileExts);
        missing = ResourcePath("Nowhere", "Music", MusicFileExts);
    }

    ASSERT_TRUE(LoadCantivaLibrary(""));
    CantivaCreate();
    CantivaInitMidi();
    CantivaInitWave();
    EXPECT_EQ(CantivaPlayMusic(found), 1) << found;
    EXPECT_EQ(CantivaGetMusicPlaying(), 1);
    // Not found: an empty path comes back and nothing is opened.
    dir.Write("Nowhere", MakeMidi({{0, 480}}));
    TScopedWorkingFolder working(dir.Path());
    EXPECT_EQ(CantivaPlayMusic(missing), 0);
    EXPECT_EQ(CantivaGetMusicPlaying(), 0);
}

TEST_F(CantivaTest, TheRecorderWritesDownEveryCall) {
    TCantivaRecorder* rec = InstallCantivaRecorder();
    rec->MusicLooping = 1;
    rec->MidiTick = 77;
    CantivaPlayMusic("/g/Music/Town.mid");
    CantivaFadeInMusic(1500);
    CantivaSetMusicVolume(80);
    CantivaSetMusicSpeed(120);
    CantivaSetMusicPanpot(30);
    CantivaPlaySoundEx("/g/Sound/Door.wav", 90, 100, 50);
    EXPECT_EQ(CantivaGetMusicLooping(), 1);
    EXPECT_EQ(CantivaGetMusicPlaying(), 0);
    EXPECT_EQ(CantivaGetMidiTick(), 77);
    CantivaReserveSound("a");
    CantivaCancelSound("a");
    CantivaTermWave();
    CantivaStopSound();
    EXPECT_EQ(
        rec->Joined(),
        "PlayMusic(/g/Music/Town.mid); FadeInMusic(1500); SetMusicVolume(80); "
        "SetMusicSpeed(120); SetMusicPanpot(30); PlaySoundEx(/g/Sound/Door.wav, 90, 100, 50); "
        "GetMusicLooping(); GetMusicPlaying(); GetMidiTick(); ReserveSound(a); CancelSound(a); "
        "TermWave(); StopSound()");
    // Loading keeps an installed library.
    LoadCantivaLibrary("");
    EXPECT_EQ(GetCantivaLibrary(), rec);
}
