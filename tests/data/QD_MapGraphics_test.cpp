// Loading a map file feeds the graphics that draw it: the chip set's tile
// sheet and the character sheets of the events' pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Map.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "engine/GraphicFixtures.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "support/ScopedGlobals.h"
#include "support/TempFolderFixture.h"

namespace {

using namespace gfxfix;

class QD_MapGraphics : public ::testing::Test {
  protected:
    // The run-time registry key is opened by the first lookup that misses;
    // each test opens its own under its own config folder.
    QD_MapGraphics() { CloseRuntimeRegistry(); }
    ~QD_MapGraphics() override { CloseRuntimeRegistry(); }

    void SetUp() override {
        game.Db->ChipSets->GetOrCreateItem(1)->GraphicName = "World";
        game.Db->ChipSets->GetOrCreateItem(2)->GraphicName = "Cave";
        WritePicture(folder.Path(), "ChipSet", "World.png",
                     MakePicture(480, 256, [](int32_t x, int32_t) { return uint8_t(1 + x / 2); }));
        WritePicture(folder.Path(), "ChipSet", "Cave.xyz",
                     MakePicture(480, 256, [](int32_t, int32_t y) { return uint8_t(1 + y / 2); }));
        for (const char* name : {"Hero", "People", "Animals"})
            WritePicture(folder.Path(), "CharSet", std::string(name) + ".png",
                         MakePicture(288, 256, [&](int32_t, int32_t) {
                             return static_cast<uint8_t>(name[0]);
                         }));
    }

    // Map `id` on chip set `chipSet` whose events show these sheets, one
    // page each, an empty name for a page without a graphic.
    void AddMap(int32_t id, int32_t chipSet, const std::vector<std::vector<AnsiString>>& events) {
        TQorMap& m = game.AddMap(id);
        m.ChipSetId = chipSet;
        for (const auto& pages : events) {
            TQorEventItem* e = m.Events.AddItem();
            for (size_t p = 0; p < pages.size(); ++p)
                e->Pages.GetOrCreateItem(static_cast<int32_t>(p + 1))->GraphicName = pages[p];
        }
    }

    TTempFolder folder;
    TScopedGameFolder gameFolder{folder.Path()};
    // Names not found in the game folder are looked up through the registry
    // key of the run-time package, which must not land in the real home.
    TTempFolder config;
    TScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    TGameFolderWriter game;
};

TEST_F(QD_MapGraphics, AMapLoadsItsChipSetAndCharacterSheets) {
    AddMap(1, 1, {{"Hero", "", "people"}, {"People"}, {}});
    AddMap(2, 2, {{"Animals"}});
    game.Write(folder.Path());

    TQorDataBase db;
    db.Load();
    TQorMap map(0);
    map.LoadMap(1);
    EXPECT_EQ(map.ChipSetGraphic.ChipSet, DbChipSets->ItemById(1));
    EXPECT_EQ(map.ChipSetGraphic.FileName, "World");
    EXPECT_EQ(map.ChipSetGraphic.Sheet.ScanLine(100)[479], 1 + 479 / 2);
    EXPECT_TRUE(map.ChipSetGraphic.IsLowerChipSolid(5000));
    // "people" and "People" are one sheet.
    EXPECT_EQ(map.CharSetGraphic.Names, (std::vector<AnsiString>{"Hero", "people"}));
    EXPECT_EQ(map.CharSetGraphic.UsedMarks, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(map.CharSetGraphic.Sheets(map.CharSetGraphic.IndexOf("People")).ScanLine(0)[0], 'P');

    // The next map: its own tile set (from an XYZ file); the cache keeps
    // the old sheets, unmarked, while it holds fewer than 20.
    map.LoadMap(2);
    EXPECT_EQ(map.ChipSetGraphic.FileName, "Cave");
    EXPECT_EQ(map.ChipSetGraphic.Sheet.ScanLine(255)[0], 1 + 255 / 2);
    EXPECT_EQ(map.CharSetGraphic.Names, (std::vector<AnsiString>{"Hero", "people", "Animals"}));
    EXPECT_EQ(map.CharSetGraphic.UsedMarks, (std::vector<uint8_t>{0, 0, 1}));
}

TEST_F(QD_MapGraphics, MissingGraphicsRaiseAndTheCacheIsPurgedAllTheSame) {
    AddMap(1, 1, {{"Hero"}, {"Ghost"}, {"People"}});
    AddMap(2, 2, {});
    game.Db->ChipSets->GetOrCreateItem(3)->GraphicName = "Nowhere";
    AddMap(3, 3, {});
    game.Write(folder.Path());
    TQorDataBase db;
    db.Load();

    TQorMap map(0);
    // 24 sheets cached, none used by map 1: a purge brings them down to 19.
    for (int i = 0; i < 24; ++i) {
        try {
            map.CharSetGraphic.Acquire("Old" + std::to_string(i));
        } catch (const EFOpenError&) {
        }
    }
    try {
        map.LoadMap(1);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Ghost");
    }
    // The sheets acquired before the failure stay; the unused ones at the
    // front were purged down to 19 entries.
    const auto& names = map.CharSetGraphic.Names;
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names[0], "Old7");
    EXPECT_EQ(names[17], "Hero");
    EXPECT_EQ(names[18], "Ghost");
    EXPECT_EQ(map.CharSetGraphic.IndexOf("People"), -1);

    // A chip set whose picture is missing fails as opening it would.
    EXPECT_THROW(map.LoadMap(3), EFOpenError);
    EXPECT_EQ(map.ChipSetGraphic.FileName, "Nowhere");
    EXPECT_FALSE(map.ChipSetGraphic.IsLowerChipSolid(5000));
}

TEST_F(QD_MapGraphics, AChipSetThatCannotBeFoundStillPurgesTheCache) {
    AddMap(2, 2, {});
    game.Db->ChipSets->GetOrCreateItem(3)->GraphicName = "Nowhere";
    AddMap(3, 3, {});  // its picture is missing
    AddMap(4, 9, {});  // no such chip set
    game.Write(folder.Path());
    TQorDataBase db;
    db.Load();

    for (int32_t failing : {3, 4}) {
        SCOPED_TRACE(failing);
        TQorMap map(0);
        auto acquire = [&](const std::string& name) {
            try {
                map.CharSetGraphic.Acquire(name);
            } catch (const EFOpenError&) {
            }
        };
        // A map that uses none of 18 cached sheets leaves them unmarked (a
        // purge keeps 19 or more); four more are then shown while it is on
        // screen.
        for (int i = 0; i < 18; ++i) acquire("Old" + std::to_string(i));
        map.LoadMap(2);
        for (int i = 0; i < 4; ++i) acquire("New" + std::to_string(i));
        ASSERT_EQ(map.CharSetGraphic.Count(), 22);

        EXPECT_THROW(map.LoadMap(failing), Exception);
        // The purge ran with the marks it found: the unused sheets at the
        // front go, down to 19, and the ones in use stay.
        const auto& names = map.CharSetGraphic.Names;
        ASSERT_EQ(names.size(), 19u);
        EXPECT_EQ(names.front(), "Old3");
        EXPECT_EQ(names.back(), "New3");
        EXPECT_EQ(map.CharSetGraphic.UsedMarks.back(), 1);
    }
}

}  // namespace
