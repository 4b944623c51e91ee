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
    void SetUp() override {
        size.Actors = 5;
        size.Items = 13;
        size.Maps = 3;
        BuildSampleGame(game, size);
        game.Write(folder.Path());
        // The pictures a map load hands to the graphics: the chip sets' tile
        // sheet and the sheets the events' pages show.
        using gfxfix::MakePicture;
        auto plain = [](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x + y) % 200); };
        gfxfix::WritePicture(folder.Path(), "ChipSet", "World.png", MakePicture(480, 256, plain));
        for (const char* sheet : {"People", "Monsters"}) {
            gfxfix::WritePicture(folder.Path(), "CharSet", std::string(sheet) + ".png",
                                 MakePicture(288, 256, plain));
        }
    }

    TTempFolder folder;
    TScopedGameFolder gameFolder{folder.Path()};
    TSampleGameSize size;
    TGameFolderWriter game;
};

TEST_F(GameFolder, LoadsWhole) {
    TQorDataBase db;
    db.Load();
    ExpectFindable(*DbActors, size.Actors, "actors");
    ExpectFindable(*DbSkills, size.Skills, "skills");
    ExpectFindable(*DbItems, size.Items, "items");
    ExpectFindable(*DbEnemies, size.Enemies, "enemies");
    ExpectFindable(*DbTroops, size.Troops, "troops");
    ExpectFindable(*DbTerrains, size.Terrains, "terrains");
    ExpectFindable(*DbAttributes, size.Attributes, "attributes");
    ExpectFindable(*DbConditions, size.Conditions, "conditions");
    ExpectFindable(*DbAnimations, size.Animations, "animations");
    ExpectFindable(*DbChipSets, size.ChipSets, "chip sets");
    ExpectFindable(*DbSwitches, size.Switches, "switches");
    ExpectFindable(*DbVariables, size.Variables, "variables");
    ExpectFindable(*DbCommonEvents, size.CommonEvents, "common events");
    EXPECT_EQ(DbActors->ItemById(3)->Name, "Actor 3");
    EXPECT_EQ(DbActors->ItemById(3)->Curve(0, 10), 130);
    EXPECT_EQ(DbItems->ItemById(13)->Name, "Item 13");
    EXPECT_EQ(DbCommonEvents->ItemAt(1)->Lines.Count(), size.ScriptLines);
    EXPECT_EQ(DbCommonEvents->ItemAt(1)->Lines.Lines(0)->Text, "Message 200");
    EXPECT_EQ(DbSystem->PartyMember(3), 4);
    EXPECT_EQ(DbVocabulary->Victory, "Victory!");
    // The file's bytes are exactly what this database writes.
    EXPECT_EQ(DataBaseBytes(db), DataBaseBytes(*game.Db));

    TQorMapTree tree;
    tree.Load();
    ExpectFindable(tree, size.Maps, "map tree");
    ASSERT_EQ(tree.TreeOrder.size(), static_cast<size_t>(size.Maps));
    EXPECT_EQ(tree.TreeOrder[2], tree.ItemById(3));
    EXPECT_EQ(tree.ItemById(2)->ParentId, 1);
    EXPECT_EQ(tree.StartPosition.PartyMapId, 1);
    EXPECT_EQ(MapTreeBytes(tree), MapTreeBytes(game.Tree));

    for (int32_t id = 1; id <= size.Maps; ++id) {
        TQorMap map(0);
        map.LoadMap(id);
        EXPECT_EQ(map.Id, id);
        EXPECT_EQ(map.Width, size.MapWidth);
        ExpectFindable(map.Events, size.EventsPerMap, "events");
        for (int32_t y = 0; y < map.Height; y += 7) {
            for (int32_t x = 0; x < map.Width; x += 5) {
                EXPECT_EQ(map.LowerLayer.GetTile(x, y), SampleLowerTile(id, x, y));
                EXPECT_EQ(map.UpperLayer.GetTile(x, y), SampleUpperTile(id, x, y));
            }
        }
        EXPECT_EQ(MapBytes(map), MapBytes(game.Map(id)));
    }
}

TEST_F(GameFolder, FileNamesMatchWhateverTheLetterCase) {
    namespace fs = std::filesystem;
    fs::rename(folder / "Tessark.qdb", folder / "tessark.QDB");
    fs::rename(folder / "Tessark.qmt", folder / "TESSARK.qmt");
    fs::rename(folder / "Map0002.qmu", folder / "MAP0002.QMU");
    TQorDataBase db;
    db.Load();
    EXPECT_EQ(DbActors->Count(), size.Actors);
    TQorMapTree tree;
    tree.Load();
    EXPECT_EQ(tree.Count(), size.Maps);
    TQorMap map(0);
    map.LoadMap(2);
    EXPECT_EQ(map.Id, 2);
}

}  // namespace
