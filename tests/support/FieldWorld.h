// A whole small game on the headless platform for the tests of the field
// scene and of the commands that act on the map: the game folder written
// by the project's writer (two 20 x 15 maps, open everywhere, on a tile set,
// a character sheet, a window skin and a picture drawn in code), the sound
// library replaced by a recorder, and the main window's program-wide
// objects created as start-up creates them. A new game has begun on map 1
// at (5, 5), the field scene is the current one and has faded in.
//
// Frame() runs one pass of the main loop for the field (frame counter,
// input snapshot, update, draw and present, frame wait) without the loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/HeadlessBackend.h"
#include "platform/RunTime.h"
#include "scenes/QS_Field.h"
#include "script/QGD_Scripter.h"
#include "support/CantivaRecorder.h"
#include "support/MainFixtures.h"
#include "support/TempFolderFixture.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/SaveData.h"

namespace fieldfix {

constexpr int32_t kMapWidth = 20;
constexpr int32_t kMapHeight = 15;
// Upper tile 0 is empty; this one is drawn above the characters.
constexpr int32_t kStarTile = 10005;
constexpr int32_t kWallTile = 10006;

// The palette index every pixel of a 16 x 16 tile cell of the tile-set
// picture has: each tile a colour of its own, upper tile 0 clear.
inline uint8_t TileCellIndex(int32_t x, int32_t y) {
    if (x >= 288 && x < 304 && y >= 128 && y < 144) return 0;
    return static_cast<uint8_t>(1 + ((x / 16) * 17 + (y / 16) * 5) % 250);
}

// One line of a script.
inline TQorEventScriptLine Line(int32_t code, std::vector<int32_t> params = {},
                                const AnsiString& text = {}, int32_t indent = 0) {
    return TQorEventScriptLine(code, indent, text, std::move(params));
}

// `lines` and the end line into `script`.
inline void FillScript(TQorEventScriptList& script, const std::vector<TQorEventScriptLine>& lines) {
    for (const TQorEventScriptLine& l : lines) AddLine(script, l.Code, l.Indent, l.Text, l.Params);
    AddLine(script, 0);
}

// An event on map `map` at (x, y) with one page: below the hero, action
// key, fixed, with `lines` as its script; the page for the caller to change.
inline TQorEventPageItem& AddEvent(TQorMap& map, int32_t id, int32_t x, int32_t y,
                                   const std::vector<TQorEventScriptLine>& lines = {}) {
    TQorEventItem* e = map.Events.GetOrCreateItem(id);
    e->X = x;
    e->Y = y;
    TQorEventPageItem& page = *e->Pages.Items(0);
    TQorEventScriptList script;
    FillScript(script, lines);
    SetScript(page, script);
    return page;
}

class TFieldWorld {
  public:
    using TEdit = std::function<void(TGameFolderWriter&)>;
    static constexpr uint32_t kSeed = 20261219;

    explicit TFieldWorld(const TEdit& edit = {}, bool testPlay = false) {
        CloseRuntimeRegistry();
        H = &UseHeadlessPlatform();
        Recorder = InstallCantivaRecorder();
        WriteGame(edit);
        Start(Game.Path(), testPlay);
    }
    // A game folder written elsewhere (the demo game) instead of this one's.
    explicit TFieldWorld(const std::string& gameFolder) {
        CloseRuntimeRegistry();
        H = &UseHeadlessPlatform();
        Recorder = InstallCantivaRecorder();
        Start(gameFolder, false);
    }
    ~TFieldWorld() {
        Form.FormDestroy();
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
        ProgramArguments.clear();
        BattleTestMode = TestPlayMode = false;
        SetPlatform(nullptr);
    }
    TFieldWorld(const TFieldWorld&) = delete;
    TFieldWorld& operator=(const TFieldWorld&) = delete;

    // One pass of the main loop while the field is the scene.
    void Frame() {
        GameSystem->FrameCount = WrapAdd(GameSystem->FrameCount, 1);
        MainInput->Update();
        FieldScene->Update();
        if (GameSystem->Scene == scField) {
            FieldScene->Draw();
            MainDraw->Present();
        }
        MainDraw->WaitFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Runs `lines` on the field interpreter until it has no frame (at most
    // `maxFrames` frames).
    void RunOnField(const std::vector<TQorEventScriptLine>& lines, int maxFrames = 600) {
        TQorEventScriptList script;
        FillScript(script, lines);
        FieldScripter->PushScript(script);
        for (int i = 0; i < maxFrames && FieldScripter->IsRunning(); ++i) Frame();
    }

    TTempFolder Game, Config;
    TScopedEnv ConfigHome{"XDG_CONFIG_HOME", Config.Path()};
    THeadlessPlatform* H = nullptr;
    TCantivaRecorder* Recorder = nullptr;
    TFormQorGameMain Form;

  private:
    void Start(const std::string& folder, bool testPlay) {
        SetGameFolder(folder);
        ProgramArguments = {"/usr/games/tessark", testPlay ? "TestPlay" : "Play", "x", "Window"};
        Form.FormCreate();
        Form.FormShow();
        // Same game, same input, same seed: the same frames.
        RandSeed = kSeed;
        Form.ResetGame();
        GameSystem->Scene = scField;
        GameState->NewGame();
        Frame();
    }

    void WriteGame(const TEdit& edit) {
        TGameFolderWriter writer;
        TQorDataBase& db = *writer.Db;
        TQorChipSetItem* chips = db.ChipSets->GetOrCreateItem(1);
        chips->GraphicName = "Tiles";
        for (auto& f : chips->LowerFlags) f = pfAllSides;
        for (auto& f : chips->UpperFlags) f = pfAllSides;
        chips->UpperFlags[TileIndex(kStarTile)] = pfAllSides | pfStar;
        chips->UpperFlags[TileIndex(kWallTile)] = 0;
        TQorPlayerItem* hero = db.Actors->GetOrCreateItem(1);
        hero->Name = "Hero";
        hero->GraphicName = "People";
        db.System->SystemGraphic = "Skin";
        db.System->SetParty({1});
        for (int32_t id = 1; id <= 2; ++id) {
            TQorMap& map = writer.AddMap(id);
            map.ChipSetId = 1;
            for (int32_t y = 0; y < kMapHeight; ++y)
                for (int32_t x = 0; x < kMapWidth; ++x) {
                    map.LowerLayer.Tiles[static_cast<size_t>(y * kMapWidth + x)] =
                        static_cast<uint16_t>(5000 + (x + y * 3 + id) % 12);
                    map.UpperLayer.Tiles[static_cast<size_t>(y * kMapWidth + x)] = 10000;
                }
        }
        writer.Tree.StartPosition.PartyMapId = 1;
        writer.Tree.StartPosition.PartyX = 5;
        writer.Tree.StartPosition.PartyY = 5;
        if (edit) edit(writer);
        writer.Write(Game.Path());
        Game.Write("Tessark.ini", "[Tessark]\nGameTitle=Field\nFullPackageFlag=1\n");
        using mainfix::Picture;
        using mainfix::PngBytes;
        Game.Write("ChipSet/Tiles.png", PngBytes(Picture(480, 256, TileCellIndex)));
        Game.Write("CharSet/People.png", PngBytes(Picture(288, 256, [](int32_t x, int32_t y) {
                       return static_cast<uint8_t>(x % 24 < 4 ? 0 : 100 + (x / 24 + y / 32) % 100);
                   })));
        Game.Write("System/Skin.png", PngBytes(Picture(160, 80, [](int32_t x, int32_t y) {
                       return static_cast<uint8_t>(1 + (x / 8 + y / 8) % 60);
                   })));
        Game.Write("Picture/Pic.png", PngBytes(Picture(32, 32, [](int32_t x, int32_t y) {
                       return static_cast<uint8_t>(200 + (x + y) % 40);
                   })));
    }
};

}  // namespace fieldfix
