// The demo game that make-demo-game writes loads as a game: database, map
// tree, its map with the tile set and figures, every picture it names, and
// the player starts on it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "engine/Cantiva.h"
#include "engine/GR_ChipSet.h"
#include "engine/GlimraSheet.h"
#include "engine/RuntimeData.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/Bitmap.h"
#include "platform/HeadlessBackend.h"
#include "platform/MidiFile.h"
#include "support/CantivaRecorder.h"
#include "support/TempFolderFixture.h"

namespace {

class DemoGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string tool = std::string(TESSARK_BINARY_DIR) + "/tools/demogame/make-demo-game";
        ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is not built";
        FDemo = FFolder / "demo game";
        const int status = std::system(("'" + tool + "' '" + FDemo + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        CloseRuntimeRegistry();
        SetGameFolder(FDemo);
    }
    void TearDown() override {
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
        SetPlatform(nullptr);
    }

    TTempFolder FFolder, FConfig;
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path()};
    std::string FDemo;
};

TEST_F(DemoGameTest, EveryFileTheGameNamesIsThereAndLoads) {
    EXPECT_TRUE(IsFullPackage()) << "the demo needs no run-time package";
    TQorDataBase db;
    db.Load();
    TQorMapTree tree;
    tree.Load();
    ASSERT_GE(tree.StartPosition.PartyMapId, 1);
    TQorMap map(tree.StartPosition.PartyMapId);
    map.LoadFromFile(GameFilePath(MapFileName(map.Id)));
    EXPECT_EQ(map.ChipSetGraphic.Sheet.Width(), 480);

    struct TPicture {
        std::string Name, Folder;
        int32_t Width, Height;
    };
    const TPicture pictures[] = {
        {db.System->SystemGraphic, "System", 160, 80},
        {db.System->TitleGraphic, "Title", 320, 240},
        {db.System->GameOverGraphic, "GameOver", 320, 240},
        {db.System->BattleTestBackdrop, "Backdrop", 320, 160},
        {db.Actors->FindItem(1)->GraphicName, "CharSet", 288, 256},
        {db.Enemies->FindItem(1)->GraphicName, "Monster", 48, 40},
        {db.Actors->FindItem(1)->FaceName, "FaceSet", 192, 192},
        {"Chest", "CharSet", 288, 256},
        {"Banner", "Picture", 200, 40},
    };
    for (const TPicture& p : pictures) {
        SCOPED_TRACE(p.Folder + "/" + p.Name);
        ASSERT_FALSE(p.Name.empty());
        const auto path = LocateResourceFile(p.Name, p.Folder, PictureFileExts);
        ASSERT_TRUE(path.has_value());
        TBitmap b;
        LoadImageFile(b, *path);
        EXPECT_EQ(b.BitsPerPixel, 8) << "sheets take 8-bit pictures only";
        EXPECT_EQ(b.Width, p.Width);
        EXPECT_EQ(b.Height, p.Height);
    }
    EXPECT_FALSE(db.Vocabulary->TitleNewGame.empty());

    // The title tune and the chest's sound are real files of their kinds.
    const auto tune = LocateResourceFile(db.System->TitleMusic.FileName, "Music", MusicFileExts);
    ASSERT_TRUE(tune.has_value());
    std::ifstream in(*tune, std::ios::binary);
    const std::string midi((std::istreambuf_iterator<char>(in)), {});
    TMidiFileInfo info;
    EXPECT_TRUE(ParseMidiFile(reinterpret_cast<const uint8_t*>(midi.data()), midi.size(), &info));
    const auto chime = LocateResourceFile("Chime", "Sound", SoundFileExts);
    ASSERT_TRUE(chime.has_value());
    EXPECT_TRUE(IsRiffFile(*chime));
}

TEST_F(DemoGameTest, TheMeadowAndTheHouseAreJoinedByDoorsBothWays) {
    TQorDataBase db;
    db.Load();
    TQorMapTree tree;
    tree.Load();
    // Every teleport of a map leads onto the other map, inside its bounds.
    for (const auto& [from, to] : {std::pair{1, 2}, std::pair{2, 1}}) {
        SCOPED_TRACE(from);
        TQorMap map(from);
        map.LoadFromFile(GameFilePath(MapFileName(from)));
        TQorMap target(to);
        target.LoadFromFile(GameFilePath(MapFileName(to)));
        int doors = 0;
        for (int i = 0; i < map.Events.Count(); ++i)
            for (int p = 0; p < map.Events.Items(i)->Pages.Count(); ++p) {
                TQorEventPageItem& page = *map.Events.Items(i)->Pages.Items(p);
                for (int l = 0; l < page.Lines.Count(); ++l) {
                    const TQorEventScriptLine& line = *page.Lines.Lines(l);
                    if (line.Code != 10810) continue;
                    ++doors;
                    EXPECT_EQ(line.Param(0), to);
                    EXPECT_LT(line.Param(1), target.Width);
                    EXPECT_LT(line.Param(2), target.Height);
                }
            }
        EXPECT_EQ(doors, 1);
    }
}

// The squares of `map` the party can reach from (x, y) by the chip set's
// passage bits: an upper tile decides unless it is drawn above the
// characters, then the lower tile does.
std::vector<bool> Reachable(const TQorMap& map, const TQorChipSetItem& tiles, int32_t x0,
                            int32_t y0) {
    const int32_t w = map.Width, h = map.Height;
    const auto open = [&](int32_t x, int32_t y) {
        const int32_t i = y * w + x;
        const uint8_t upper = tiles.UpperFlagsOfTile(map.UpperLayer.Tiles[i]);
        const uint8_t flags =
            (upper & pfStar) != 0 ? tiles.LowerFlagsOfTile(map.LowerLayer.Tiles[i]) : upper;
        return (flags & pfAllSides) != 0;
    };
    std::vector<bool> reached(static_cast<size_t>(w * h), false);
    std::vector<std::pair<int32_t, int32_t>> todo{{x0, y0}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || reached[y * w + x] || !open(x, y)) continue;
        reached[y * w + x] = true;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            todo.emplace_back(x + dx, y + dy);
    }
    return reached;
}

// Inside the house the party stays in the room: walls and the dark around
// them block, the floor from the doorway reaches the door and the host, and
// the room is drawn with tiles of its own, none of the meadow's.
TEST_F(DemoGameTest, TheHouseIsAWalledRoomOfItsOwnTiles) {
    TQorDataBase db;
    db.Load();
    TQorMap meadow(1), house(2);
    meadow.LoadFromFile(GameFilePath(MapFileName(1)));
    house.LoadFromFile(GameFilePath(MapFileName(2)));
    ASSERT_EQ(house.ChipSetId, meadow.ChipSetId);
    const TQorChipSetItem* tiles = db.ChipSets->ItemById(house.ChipSetId);
    ASSERT_NE(tiles, nullptr);
    const int32_t w = house.Width, h = house.Height;
    ASSERT_EQ(static_cast<int32_t>(house.LowerLayer.Tiles.size()), w * h);

    const std::set<uint16_t> meadowLower(meadow.LowerLayer.Tiles.begin(),
                                         meadow.LowerLayer.Tiles.end());
    std::set<uint16_t> meadowUpper(meadow.UpperLayer.Tiles.begin(), meadow.UpperLayer.Tiles.end());
    meadowUpper.erase(10000);  // the empty upper tile
    for (int32_t i = 0; i < w * h; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(meadowLower.count(house.LowerLayer.Tiles[i]), 0u);
        EXPECT_EQ(meadowUpper.count(house.UpperLayer.Tiles[i]), 0u);
    }

    // Walk the floor from where the door from the meadow lands.
    const std::vector<bool> reached = Reachable(house, *tiles, 9, 11);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (reached[y * w + x]) {
                EXPECT_TRUE(x >= 5 && x <= 14 && y >= 3 && y <= 12) << x << "," << y;
            }
    EXPECT_TRUE(reached[12 * w + 9]) << "the door";
    EXPECT_TRUE(reached[7 * w + 11]) << "the host's front";
}

// On the meadow trees, rocks and the pond block, while the path and the
// grass from the start reach everyone the walk-through visits: the villager
// from below and from the side it is talked to from, the chest from above
// and the house door.
TEST_F(DemoGameTest, OnTheMeadowTreesRocksAndThePondBlockButTheWayStaysOpen) {
    TQorDataBase db;
    db.Load();
    TQorMapTree tree;
    tree.Load();
    TQorMap meadow(1);
    meadow.LoadFromFile(GameFilePath(MapFileName(1)));
    const TQorChipSetItem* tiles = db.ChipSets->ItemById(meadow.ChipSetId);
    ASSERT_NE(tiles, nullptr);
    const int32_t w = meadow.Width, h = meadow.Height;
    ASSERT_EQ(tree.StartPosition.PartyMapId, 1);
    const std::vector<bool> reached =
        Reachable(meadow, *tiles, tree.StartPosition.PartyX, tree.StartPosition.PartyY);

    const struct {
        int32_t X, Y;
        const char* What;
    } wanted[] = {
        {6, 7, "below the villager"}, {7, 6, "beside the villager"},
        {12, 7, "the chest's front"}, {9, 3, "the house door"},
        {4, 10, "flowers"},           {12, 9, "flowers by the pond"},
    };
    for (const auto& s : wanted) EXPECT_TRUE(reached[s.Y * w + s.X]) << s.What;

    int trees = 0, rocks = 0, water = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t i = y * w + x;
            const uint16_t upper = meadow.UpperLayer.Tiles[i];
            const bool pond = meadow.LowerLayer.Tiles[i] < 3000;
            trees += upper == 10001;
            rocks += upper == 10002;
            water += pond;
            if (upper == 10001 || upper == 10002 || pond) {
                EXPECT_FALSE(reached[i]) << x << "," << y;
            }
        }
    // The layout still has what the test is about.
    EXPECT_GT(trees, 0);
    EXPECT_EQ(rocks, 2);
    EXPECT_GT(water, 0);
}

TEST_F(DemoGameTest, ThePlayerStartsOnIt) {
    THeadlessPlatform& h = UseHeadlessPlatform();
    InstallCantivaRecorder();
    uint8_t scene = 255;
    h.At(1000, [&] {
        scene = GameSystem->Scene;
        h.RequestClose();
    });
    TProgramOptions options;
    options.GameDir = FDemo;
    options.Arguments = {"TestPlay", "ShowTitle", "Window"};
    EXPECT_EQ(RunProgram("/usr/bin/tessark", options), 0);
    EXPECT_TRUE(h.Messages.empty()) << h.Messages[0].Text;
    EXPECT_EQ(scene, scTitle);
    EXPECT_EQ(h.Title, "Tessark Demo");
}

}  // namespace
