// A whole game folder written by the game writer loads back completely:
// every record is found by position and by Id and writes the same bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "engine/GraphicFixtures.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "gamewriter/SampleGame.h"
#include "support/ScopedGlobals.h"
#include "support/TempFolderFixture.h"

namespace {

// Requires the Ids to run from 1 to count without gaps. Both lookups must return the very same
// object, and the position after the last one must give null, which also catches surplus entries.
template <class TList>
void ExpectFindable(const TList& list, int32_t count, const char* what) {
    ASSERT_EQ(list.Count(), count) << what;
    for (int i = 0; i < count; ++i) {
        auto* byPosition = list.Items(i);
        ASSERT_NE(byPosition, nullptr) << what << " at " << i;
        EXPECT_EQ(byPosition->Id, i + 1) << what;
        EXPECT_EQ(list.ItemById(i + 1), byPosition) << what;
    }
    EXPECT_EQ(list.Items(count), nullptr) << what;
}

class GameFolder : public ::testing::Test {
  protected:
    // The order matters: the sizes are set before the sample is built from them, and the game is
    // built before it is written. Sizes not set here keep the defaults of TSampleGameSize.
    void SetUp() override {
        FSize.Actors = 5;
        FSize.Items = 13;
        FSize.Maps = 3;
        BuildSampleGame(FGame, FSize);
        FGame.Write(FFolder.Path());
        // The pictures a map load hands to the graphics: the chip sets' tile
        // sheet and the sheets the events' pages show.
        using gfxfix::MakePicture;
        // The result runs from 1 to 200, so it fits a byte and never becomes 0. At (479, 255) the
        // sum 734 leaves 134, which gives 135.
        auto plain = [](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x + y) % 200); };
        gfxfix::WritePicture(FFolder.Path(), "ChipSet", "World.png", MakePicture(480, 256, plain));
        for (const char* sheet : {"People", "Monsters"}) {
            gfxfix::WritePicture(FFolder.Path(), "CharSet", std::string(sheet) + ".png",
                                 MakePicture(288, 256, plain));
        }
    }

    // Declaration order counts: FGameFolder is built from the path of FFolder, so the folder must
    // come first. Members are destroyed in reverse, so the folder outlives the scope that points
    // to it.
    TTempFolder FFolder;
    TScopedGameFolder FGameFolder{FFolder.Path()};
    TSampleGameSize FSize;
    TGameFolderWriter FGame;
};

TEST_F(GameFolder, LoadsWhole) {
    // Created after the fixture's own database, so the Db globals checked below show what was
    // loaded and not what was written.
    TQorDataBase db;
    db.Load();
    ExpectFindable(*DbActors, FSize.Actors, "actors");
    ExpectFindable(*DbSkills, FSize.Skills, "skills");
    ExpectFindable(*DbItems, FSize.Items, "items");
    ExpectFindable(*DbEnemies, FSize.Enemies, "enemies");
    ExpectFindable(*DbTroops, FSize.Troops, "troops");
    ExpectFindable(*DbTerrains, FSize.Terrains, "terrains");
    ExpectFindable(*DbAttributes, FSize.Attributes, "attributes");
    ExpectFindable(*DbConditions, FSize.Conditions, "conditions");
    ExpectFindable(*DbAnimations, FSize.Animations, "animations");
    ExpectFindable(*DbChipSets, FSize.ChipSets, "chip sets");
    ExpectFindable(*DbSwitches, FSize.Switches, "switches");
    ExpectFindable(*DbVariables, FSize.Variables, "variables");
    ExpectFindable(*DbCommonEvents, FSize.CommonEvents, "common events");
    EXPECT_EQ(DbActors->ItemById(3)->Name, "Actor 3");
    EXPECT_EQ(DbActors->ItemById(3)->Curve(0, 10), 130);
    EXPECT_EQ(DbItems->ItemById(13)->Name, "Item 13");
    // ItemAt counts positions from 0, so this is the common event with Id 2.
    EXPECT_EQ(DbCommonEvents->ItemAt(1)->Lines.Count(), FSize.ScriptLines);
    EXPECT_EQ(DbCommonEvents->ItemAt(1)->Lines.Lines(0)->Text, "Message 200");
    EXPECT_EQ(DbSystem->PartyMember(3), 4);
    EXPECT_EQ(DbVocabulary->Victory, "Victory!");
    // The file's bytes are exactly what this database writes.
    EXPECT_EQ(DataBaseBytes(db), DataBaseBytes(*FGame.Db));

    TQorMapTree tree;
    tree.Load();
    ExpectFindable(tree, FSize.Maps, "map tree");
    // An assertion rather than an expectation, because the next check indexes the vector and must
    // not run when it is too short.
    ASSERT_EQ(tree.TreeOrder.size(), static_cast<size_t>(FSize.Maps));
    // TreeOrder holds pointers to the tree's own entries, so identity is compared and not content.
    EXPECT_EQ(tree.TreeOrder[2], tree.ItemById(3));
    EXPECT_EQ(tree.ItemById(2)->ParentId, 1);
    EXPECT_EQ(tree.StartPosition.PartyMapId, 1);
    EXPECT_EQ(MapTreeBytes(tree), MapTreeBytes(FGame.Tree));

    for (int32_t id = 1; id <= FSize.Maps; ++id) {
        // A new map for each file, started with Id 0, so the Id checked afterwards can only come
        // from LoadMap.
        TQorMap map(0);
        map.LoadMap(id);
        EXPECT_EQ(map.Id, id);
        EXPECT_EQ(map.Width, FSize.MapWidth);
        ExpectFindable(map.Events, FSize.EventsPerMap, "events");
        // Steps of 7 and 5 look at about one tile in 35 to keep the test quick to read when it
        // fails at a position; the comparison of whole maps below covers the tiles in between.
        for (int32_t y = 0; y < map.Height; y += 7) {
            for (int32_t x = 0; x < map.Width; x += 5) {
                EXPECT_EQ(map.LowerLayer.GetTile(x, y), SampleLowerTile(id, x, y));
                EXPECT_EQ(map.UpperLayer.GetTile(x, y), SampleUpperTile(id, x, y));
            }
        }
        EXPECT_EQ(MapBytes(map), MapBytes(FGame.Map(id)));
    }
}

TEST_F(GameFolder, FileNamesMatchWhateverTheLetterCase) {
    namespace fs = std::filesystem;
    // The three renames vary different parts of a name: the extension and first letter, the stem,
    // and both together. On a file system that tells case apart, opening the usual name directly
    // would fail.
    fs::rename(FFolder / "Tessark.qdb", FFolder / "tessark.QDB");
    fs::rename(FFolder / "Tessark.qmt", FFolder / "TESSARK.qmt");
    fs::rename(FFolder / "Map0002.qmu", FFolder / "MAP0002.QMU");
    TQorDataBase db;
    db.Load();
    EXPECT_EQ(DbActors->Count(), FSize.Actors);
    TQorMapTree tree;
    tree.Load();
    EXPECT_EQ(tree.Count(), FSize.Maps);
    TQorMap map(0);
    // Map 2 is the one that was renamed; the other maps would load without any matching of case.
    map.LoadMap(2);
    EXPECT_EQ(map.Id, 2);
}

}  // namespace
