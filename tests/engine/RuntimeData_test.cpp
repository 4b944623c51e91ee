/*
 * Checks how names stored in a game become paths of real files, searched for first in the game
 * folder and then in the package folder. The fixture gives each test temporary folders and points
 * the global GameFolder and the registry's ini file at them. Because that state is shared by the
 * whole process, the registry is closed before and after each test and GameFolder is cleared at
 * the end. The remaining tests cover the package path setting, the full package flag and the
 * recognition of wave files.
 */
#include "engine/RuntimeData.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/FileNames.h"
#include "support/TempFolderFixture.h"

namespace {
// A game folder, a package folder and a config folder of their own for
// every test, the registry key pointing at the package unless a test says
// otherwise.
class RuntimeDataTest : public ::testing::Test {
  protected:
    // The environment variable is already redirected when the body runs, so the registry path set
    // below lands in the temporary config folder.
    RuntimeDataTest() : config_("XDG_CONFIG_HOME", config.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(game.Path());
        SetPackagePath(package.Path());
    }
    ~RuntimeDataTest() override {
        CloseRuntimeRegistry();
        // The temporary folder goes away with the fixture, so the global must not go on naming it.
        GameFolder.clear();
    }
    // Replaces the whole ini file on disk and does not reopen the registry; an empty value leaves
    // the key present but blank.
    void SetPackagePath(const std::string& value) {
        config.Write("Norwick/Veltrane.ini", "[Veltrane]\nRuntimePackagePath=" + value + "\n");
    }

    TTempFolder game, package, config;

  private:
    // Has to stay below config: members are built in declaration order and this one's initialiser
    // reads config.Path(). It is also destroyed first, while the folder still exists.
    TScopedEnv config_;
};
}  // namespace

TEST_F(RuntimeDataTest, GameFolderWinsAndEarlierExtensionsWin) {
    game.Write("Picture/Both.png");
    game.Write("Picture/Both.bmp");
    game.Write("Picture/Png.png");
    game.Write("Picture/Mixed.BMP");  // a bitmap in another case still comes first
    game.Write("Picture/Mixed.png");
    package.Write("Picture/Png.bmp");  // the game folder wins over an earlier extension here
    package.Write("Picture/OnlyPackage.xyz");
    // Differs from the request in the case of both folder and extension, yet must still win over
    // the package's Theme.mid.
    game.Write("music/Theme.WAV");
    package.Write("Music/Theme.mid");
    struct Case {
        const char* name;
        const char* folder;
        const TFileExts& exts;
        std::string want;
    };
    // The folder outranks the extension: Png resolves to the game's .png although the package has
    // a .bmp. Results carry the spelling found on disk, so a request for onlypackage in PICTURE
    // returns Picture/OnlyPackage.xyz.
    const Case cases[] = {
        {"Both", "Picture", PictureFileExts, game / "Picture/Both.bmp"},
        {"Png", "Picture", PictureFileExts, game / "Picture/Png.png"},
        {"Mixed", "Picture", PictureFileExts, game / "Picture/Mixed.BMP"},
        {"onlypackage", "PICTURE", PictureFileExts, package / "Picture/OnlyPackage.xyz"},
        {"Theme", "Music", MusicFileExts, game / "music/Theme.WAV"},
        {"Nowhere", "Picture", PictureFileExts, ""},
        {"Theme", "Sound", SoundFileExts, ""},
        {"", "Picture", PictureFileExts, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourcePath(c.name, c.folder, c.exts), c.want) << c.name;
        std::optional<std::string> located = LocateResourceFile(c.name, c.folder, c.exts);
        EXPECT_EQ(located.value_or(""), c.want) << c.name;
        // Names that are not found are left out because RequireResourceFile raises for them. The
        // empty name does go through, and must return an empty path without an error.
        if (c.want.empty() && *c.name != 0) continue;
        EXPECT_EQ(RequireResourceFile(c.name, c.folder, c.exts), c.want) << c.name;
    }
}

// A picture that must load and is not found raises the error opening a
// missing file gives, with the name as the game stored it.
TEST_F(RuntimeDataTest, RequiredPicturesNotFoundRaiseTheOpenError) {
    game.Write("Secret.png");
    // Secret.png really exists in the game folder, so following ../Secret from Title, or the
    // absolute path, would find a picture and raise nothing.
    for (const std::string& name : {std::string("Nowhere"), std::string("/etc/passwd"),
                                    std::string("../Secret"), game / "Secret"}) {
        try {
            RequireResourceFile(name, "Title", PictureFileExts);
            // Reached only when nothing was thrown; unlike FAIL, it lets the loop go on to the
            // other names.
            ADD_FAILURE() << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
        }
    }
}

TEST_F(RuntimeDataTest, NamesFromGameDataStayInsideTheirFolders) {
    game.Write("Picture/a.png");
    game.Write("Secret.png");
    package.Write("Secret.bmp");
    // Both roots hold a Secret picture one level above Picture, so a lookup that followed
    // ../Secret would return a path here.
    for (const char* name : {"../Secret", "..", "/etc/passwd", "Picture/a", "."}) {
        EXPECT_FALSE(LocateResourceFile(name, "Picture", PictureFileExts)) << name;
        EXPECT_EQ(ResourcePath(name, "Picture", PictureFileExts), "");
    }
    EXPECT_FALSE(LocateResourceFile("Secret", "..", PictureFileExts));
}

TEST_F(RuntimeDataTest, WithoutAPackagePathOnlyTheGameFolderIsSearched) {
    // Files relative to the working folder must not be found.
    TTempFolder work;
    work.Write("Picture/Stray.png");
    // The working folder belongs to the whole process and is restored at the end. The checks in
    // between are EXPECTs, so a failed one still reaches that line.
    std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(work.Path());
    // Joining a blank package path with Picture/Stray.png would give a relative path, which exists
    // in the working folder just set.
    SetPackagePath("");
    EXPECT_EQ(GetRuntimePackagePath(), "");
    EXPECT_FALSE(LocateResourceFile("Stray", "Picture", PictureFileExts));
    GameFolder.clear();  // no game folder either: nothing relative to the working folder
    EXPECT_FALSE(LocateResourceFile("Stray", "Picture", PictureFileExts));
    EXPECT_FALSE(LocateGameFile("Picture"));
    std::filesystem::current_path(old);
}

TEST_F(RuntimeDataTest, PackagePathGetsADelimiterAndIsReadAnew) {
    // The fixture wrote the path without a trailing slash and one is added; the next value already
    // ends in one and must not get a second.
    EXPECT_EQ(GetRuntimePackagePath(), package.Path() + "/");
    SetPackagePath("/opt/pkg/");
    EXPECT_EQ(GetRuntimePackagePath(), "/opt/pkg/");
    // The file changes with no reopening in between, so a value kept from the earlier read would
    // fail the next check.
    config.Write("Norwick/Veltrane.ini", "");
    EXPECT_EQ(GetRuntimePackagePath(), "");
}

TEST_F(RuntimeDataTest, OpeningTheRegistryCreatesAMissingKey) {
    // Removes the ini file the fixture wrote; closing the registry afterwards makes the next open
    // start from nothing.
    std::filesystem::remove_all(config / "Norwick");
    CloseRuntimeRegistry();
    OpenRuntimeRegistry();
    EXPECT_TRUE(FileExists(config / "Norwick/Veltrane.ini"));
    EXPECT_EQ(GetRuntimePackagePath(), "");
}

TEST_F(RuntimeDataTest, FullPackageFlagFromTheGameIni) {
    struct Case {
        const char* text;  // nullptr: no ini file at all
        bool want;
    };
    // A non-zero number sets the flag, so 1, 2 and $1 count, while the word true and a blank value
    // do not. Section and key match in any letter case.
    const Case cases[] = {
        {nullptr, false},
        {"[Tessark]\nFullPackageFlag=1\n", true},
        {"[tessark]\nfullpackageflag = 2\n", true},
        {"[Tessark]\nFullPackageFlag=0\n", false},
        {"[Tessark]\nFullPackageFlag=true\n", false},
        {"[Tessark]\nFullPackageFlag=\n", false},
        {"[Other]\nFullPackageFlag=1\n", false},
        {"[Tessark]\nFullPackageFlag=$1\n", true},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file so that the nullptr case really has none; removing a
        // file that does not exist is no error.
        std::filesystem::remove(game / "TESSARK.INI");
        if (c.text) game.Write("TESSARK.INI", c.text);  // found whatever its letter case
        EXPECT_EQ(IsFullPackage(), c.want) << (c.text ? c.text : "(no file)");
    }
}

TEST_F(RuntimeDataTest, WaveFilesStartWithRiff) {
    EXPECT_TRUE(IsRiffFile(game.Write("a.wav", "RIFF\x10\0\0\0WAVE")));
    // Four bytes are enough: only the opening tag decides, not the rest of the header.
    EXPECT_TRUE(IsRiffFile(game.Write("b.wav", "RIFF")));
    EXPECT_FALSE(IsRiffFile(game.Write("c.mid", "MThd\0\0\0\6")));
    EXPECT_FALSE(IsRiffFile(game.Write("d.wav", "RIF")));
    // The tag is compared exactly, unlike file names, where letter case is ignored.
    EXPECT_FALSE(IsRiffFile(game.Write("e.wav", "riff")));
    EXPECT_FALSE(IsRiffFile(game / "missing.wav"));
    // A folder, like the missing file above, must give false and not an exception.
    EXPECT_FALSE(IsRiffFile(game.Path()));
}
