/*
 * Runs the file name lookups against real temporary folders. FindGameFile resolves a folder and
 * then a file in it, while FindFileNoCase and FindFolderNoCase resolve one name in a given folder;
 * each gives the path as spelt on disk, or nothing. The tests need a file system that tells letter
 * cases apart and takes names that are not valid UTF-8.
 */
#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include "support/TempFolderFixture.h"

namespace {
// "한글" in code page 949 and in UTF-8.
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB";
const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";
}  // namespace

TEST(FileNames, FindsGameFilesWhateverTheLetterCase) {
    TTempFolder game;
    game.Write("ChipSet/World.PNG");
    game.Write("tessark.QDB");
    game.Write("Map0001.qmu");
    game.Write("CharSet/" + kHangulUtf8 + ".Png");  // a name stored as UTF-8
    game.Write("Sound/" + kHangulCp949 + "1.wav");  // a name stored as raw bytes
    game.Write("Sound/" + kHangulCp949 + "X.wav");
    struct TCase {
        std::string Folder, Name, Want;  // want relative to the game folder, "" for none
    };
    const TCase cases[] = {
        {"", "Tessark.qdb", "tessark.QDB"},
        {"", "MAP0001.QMU", "Map0001.qmu"},
        {"chipset", "world.png", "ChipSet/World.PNG"},
        {"CHIPSET", "World.PNG", "ChipSet/World.PNG"},
        {"CharSet", kHangulCp949 + ".png", "CharSet/" + kHangulUtf8 + ".Png"},
        {"Sound", kHangulCp949 + "1.WAV", "Sound/" + kHangulCp949 + "1.wav"},
        {"Sound", kHangulCp949 + "x.wav", "Sound/" + kHangulCp949 + "X.wav"},
        {"ChipSet", "World.bmp", ""},
        {"Picture", "World.png", ""},
        {"", "ChipSet", ""},  // a folder is not a file
    };
    for (const TCase& c : cases) {
        std::optional<std::string> got = FindGameFile(game.Path(), c.Folder, c.Name);
        if (c.Want.empty()) {
            EXPECT_FALSE(got) << c.Folder << "/" << c.Name << " -> " << got.value_or("");
        } else {
            // "(none)" can't equal a wanted path, so a miss fails with a readable message.
            EXPECT_EQ(got.value_or("(none)"), game / c.Want) << c.Folder << "/" << c.Name;
        }
    }
}

TEST(FileNames, CaseFoldingNeverTouchesTheTrailByteOfAPair) {
    // B0 41 and B0 61 are different characters; only single-byte letters fold.
    TTempFolder dir;
    dir.Write("\xB0\x41.png");
    // The extension folds while the trail byte 41 stays. Folding byte by byte would turn 41 into
    // 61 and make the next lookup succeed wrongly.
    EXPECT_TRUE(FindFileNoCase(dir.Path(), "\xB0\x41.PNG"));
    EXPECT_FALSE(FindFileNoCase(dir.Path(), "\xB0\x61.png"));
}

TEST(FileNames, PrefersTheExactNameThenTheLowestInByteOrder) {
    TTempFolder dir;
    dir.Write("hero.png", "lower");
    dir.Write("Hero.png", "upper");
    dir.MakeFolder("HERO.PNG");  // a folder never counts as the file
    EXPECT_EQ(FindFileNoCase(dir.Path(), "hero.png").value_or(""), dir / "hero.png");
    EXPECT_EQ(FindFileNoCase(dir.Path(), "Hero.png").value_or(""), dir / "Hero.png");
    // No file has exactly this name, so byte order decides: 'H' (48) sorts before 'h' (68). The
    // folder HERO.PNG would sort lower still, but it is skipped.
    EXPECT_EQ(FindFileNoCase(dir.Path(), "HERO.png").value_or(""), dir / "Hero.png");
    EXPECT_EQ(FindFolderNoCase(dir.Path(), "hero.png").value_or(""), dir / "HERO.PNG");
}

TEST(FileNames, NamesFromGameDataNeverLeaveTheirFolder) {
    TTempFolder root;
    root.Write("secret.txt");
    std::string game = root.MakeFolder("game");
    root.Write("game/Picture/a.png");
    // The last two names are built with explicit lengths to keep their NUL byte. A C file call
    // would stop at that byte and open "a.png" or "secret.txt", so such names have to be refused
    // before they get that far.
    const std::string names[] = {"",
                                 ".",
                                 "..",
                                 "../secret.txt",
                                 "/etc/passwd",
                                 root / "secret.txt",
                                 "Picture/a.png",
                                 std::string("a.png\0.bmp", 10),
                                 std::string("secret.txt\0", 11)};
    for (const std::string& n : names) {
        EXPECT_FALSE(FindFileNoCase(game, n)) << n;
        EXPECT_FALSE(FindFolderNoCase(game, n)) << n;
        // An empty folder name stands for the game folder itself, as in the first test; that case
        // finds nothing because a.png lies in Picture.
        EXPECT_FALSE(FindGameFile(game, n, "a.png")) << n;
        EXPECT_FALSE(FindGameFile(game, "Picture", n)) << n;
    }
    EXPECT_FALSE(FindFileNoCase("", "secret.txt"));  // no folder is no folder, not the current one
    EXPECT_FALSE(FindFileNoCase(root / "missing", "secret.txt"));
    // Only the whole names "." and ".." are special; leading dots alone do no harm.
    EXPECT_TRUE(IsPlainFileName("..a"));
    EXPECT_TRUE(IsPlainFileName("a\\b"));  // a backslash is an ordinary byte here
}

TEST(FileNames, JoinsPathsAndCreatesFolders) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    TTempFolder dir;
    // Missing parents are created on the way, and the trailing slash adds no further component.
    EXPECT_TRUE(ForceDirectories(dir / "x/y/z/"));
    EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
    EXPECT_TRUE(ForceDirectories(dir / "x/y"));  // already there
    dir.Write("file");
    // A plain file stands where a folder is needed, so creation reports failure instead of
    // replacing it.
    EXPECT_FALSE(ForceDirectories(dir / "file/sub"));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(FileExists(dir / "x"));
    EXPECT_FALSE(DirectoryExists(dir / "file"));
}
