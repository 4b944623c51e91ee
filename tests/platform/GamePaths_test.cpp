#include "platform/GamePaths.h"

#include <gtest/gtest.h>

#include "support/ScopedGlobals.h"
#include "support/TempFolderFixture.h"

namespace {

TEST(GamePaths, PathDelimiterIsAddedOnce) {
    EXPECT_EQ(AddPathDelimiter("/games/demo"), "/games/demo/");
    EXPECT_EQ(AddPathDelimiter("/games/demo/"), "/games/demo/");
    EXPECT_EQ(AddPathDelimiter(""), "/");
    // A code page 949 lead byte before the end is no delimiter.
    EXPECT_EQ(AddPathDelimiter("/games/\xC7\xD1"), "/games/\xC7\xD1/");
}

TEST(GamePaths, GameFilesAreFoundWhateverTheirCase) {
    TTempFolder game;
    TScopedGameFolder folder(game.Path());
    EXPECT_EQ(GameFolder, game.Path() + "/");
    game.Write("tessark.qdb");
    EXPECT_EQ(GameFilePath("Tessark.qdb"), game / "tessark.qdb");
    EXPECT_EQ(LocateGameFile("TESSARK.QDB"), game / "tessark.qdb");
    // A missing file names the one that was expected.
    EXPECT_EQ(GameFilePath("Tessark.qmt"), game / "Tessark.qmt");
    EXPECT_FALSE(LocateGameFile("Tessark.qmt"));
    // Names from game data are one plain component: never a path into a
    // subfolder or out of the game folder.
    game.Write("Sub/Map0001.qmu");
    for (const char* name : {"Sub/Map0001.qmu", "../tessark.qdb", "..", ""})
        EXPECT_FALSE(LocateGameFile(name)) << name;
}

TEST(GamePaths, WithoutAGameFolderNothingIsFound) {
    TScopedGameFolder folder("");
    GameFolder.clear();
    EXPECT_FALSE(LocateGameFile("Tessark.qdb"));
    EXPECT_EQ(GameFilePath("Tessark.qdb"), "Tessark.qdb");
}

}  // namespace
