// The demo game that make-demo-game writes loads as a game: database, map
// tree, its map with the tile set and figures, every picture it names, and
// the player starts on it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/DataBaseObj.h"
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
