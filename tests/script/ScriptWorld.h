// A small game for the interpreter's tests: a game folder with map files
// written by the project's writer on an open chip set, three actors, every
// game-state object the commands reach (created in the game state's order
// and freed afterwards), the message queue and window, an input poller on
// the headless platform, and the field and battle interpreters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_Player.h"
#include "engine/MultiInput.h"
#include "gamewriter/GameWriter.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/HeadlessBackend.h"
#include "script/QGD_Scripter.h"
#include "support/MainFixtures.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

namespace scriptfix {

// One script line for the tables: code, indent, parameters, text.
struct TScriptRow {
    int32_t Code;
    int32_t Indent;
    std::vector<int32_t> Params;
    AnsiString Text;
};

inline void Fill(TQorEventScriptList& script, std::initializer_list<TScriptRow> lines) {
    for (const TScriptRow& l : lines) AddLine(script, l.Code, l.Indent, l.Text, l.Params);
    if (script.Count() == 0 || script.Lines(script.Count() - 1)->Code != 0) AddLine(script, 0, 0);
}

class ScriptWorld : public ::testing::Test {
  public:
    ScriptWorld() : Platform(UseHeadlessPlatform()) {
        MapTree = &Tree;
        CurrentMap = &MapFile;
        TQorChipSetItem* chips = DbChipSets->GetOrCreateItem(1);
        for (auto& f : chips->LowerFlags) f = pfAllSides;
        for (auto& f : chips->UpperFlags) f = pfAllSides | pfStar;
        for (auto& t : chips->Terrains) t = 1;
        DbTerrains->GetOrCreateItem(1);
        for (int32_t id = 1; id <= 3; ++id) {
            TQorPlayerItem* a = DbActors->GetOrCreateItem(id);
            a->Name = "Actor" + std::to_string(id);
            a->InitialLevel = 1;
            a->FinalLevel = 99;
        }
        Input = std::make_unique<TMultiInput>();
        MainInput = Input.get();
        MessagePool = &Pool;
        MessageWindow = &Window;
        GameSystem = new TQorgSystem();
        GameScreen = new TQorgScreen();
        GameParty = new TQorgParty();
        GameBoat = new TQorgShip(vkBoat);
        GameShip = new TQorgShip(vkShip);
        GameAirship = new TQorgShip(vkAirship);
        GameActors = new TQorgPlayer();
        GamePartyInfo = new TQorgPartyInfo();
        GameMap = new TQorgMap();
        GamePanorama = new TQorgPanorama();
        FieldScripter = new TQorgScripter();
        GameCommonEvents = new TQorgCommonEvent();
        BattleScripter = new TQorgBattleScripter();
    }
    ~ScriptWorld() override {
        delete BattleScripter;
        BattleScripter = nullptr;
        delete GameCommonEvents;
        GameCommonEvents = nullptr;
        delete FieldScripter;
        FieldScripter = nullptr;
        delete GamePanorama;
        GamePanorama = nullptr;
        delete GameMap;
        GameMap = nullptr;
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
        delete GameActors;
        GameActors = nullptr;
        delete GameAirship;
        GameAirship = nullptr;
        delete GameShip;
        GameShip = nullptr;
        delete GameBoat;
        GameBoat = nullptr;
        delete GameParty;
        GameParty = nullptr;
        delete GameScreen;
        GameScreen = nullptr;
        delete GameSystem;
        GameSystem = nullptr;
        MessageWindow = nullptr;
        MessagePool = nullptr;
        MainInput = nullptr;
        Input.reset();
        CurrentMap = nullptr;
        MapTree = nullptr;
        TestPlayMode = false;
        SetPlatform(nullptr);
    }

    // Map `id`, 20 x 15, open everywhere, with no events yet.
    TQorMap& Map(int32_t id) {
        auto& slot = Maps[id];
        if (!slot) {
            slot = std::make_unique<TQorMap>(id);
            slot->Clear();
            slot->ChipSetId = 1;
            slot->Width = 20;
            slot->Height = 15;
            slot->LowerLayer.Resize(20, 15);
            slot->UpperLayer.Resize(20, 15);
            slot->Events.Clear();
            Tree.GetOrCreateItem(id)->Name = "MAP";
        }
        return *slot;
    }

    // Event `id` of map `mapId` at (x, y) whose one page runs `lines`.
    TQorEventPageItem& AddEvent(int32_t mapId, int32_t id, int32_t x, int32_t y,
                                std::initializer_list<TScriptRow> lines) {
        TQorEventItem* e = Map(mapId).Events.GetOrCreateItem(id);
        e->X = x;
        e->Y = y;
        TQorEventPageItem& page = *e->Pages.Items(0);
        TQorEventScriptList script;
        Fill(script, lines);
        SetScript(page, script);
        return page;
    }

    // Writes every map and puts the hero on map `id`, loading it.
    void Enter(int32_t id, int32_t x = 0, int32_t y = 0) {
        for (auto& [mapId, m] : Maps) WriteFile(Env.Game / MapFileName(mapId), MapBytes(*m));
        GameParty->MapId = id;
        GameParty->X = x;
        GameParty->Y = y;
        GameMap->LoadMap(true);
    }

    // Common event `id` of the database running `lines`, with `trigger`.
    TQorCommonEventItem& AddCommonEvent(int32_t id, uint8_t trigger,
                                        std::initializer_list<TScriptRow> lines) {
        TQorCommonEventItem* c = DbCommonEvents->GetOrCreateItem(id);
        c->Trigger = trigger;
        TQorEventScriptList script;
        Fill(script, lines);
        SetScript(*c, script);
        GameCommonEvents->Reset();
        return *c;
    }

    // The field interpreter runs `lines` from its top.
    TQorgScriptData& RunField(std::initializer_list<TScriptRow> lines) {
        TQorEventScriptList script;
        Fill(script, lines);
        return FieldScripter->PushScript(script);
    }

    int32_t V(int32_t n) const { return GameSystem->GetVariable(n); }
    void SetV(int32_t n, int32_t value) { GameSystem->SetVariable(n, value); }

    THeadlessPlatform& Platform;
    mainfix::TGameEnvironment Env;
    TQorMapTree Tree;
    TQorMap MapFile{0};
    std::map<int32_t, std::unique_ptr<TQorMap>> Maps;
    std::unique_ptr<TMultiInput> Input;
    TQorMessagePool Pool;
    TQorMessageWindow Window;
};

}  // namespace scriptfix
