// A small game for the tests of the map events and the vehicles: map files
// written by the project's writer into a game folder of its own, a chip
// set on which every tile is open (tile 10001 of the upper layer is a
// wall), and every game-state object the map characters reach, created in
// the game state's order and freed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "gamewriter/GameWriter.h"
#include "main/QGD_System.h"
#include "support/MainFixtures.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

namespace eventfix {

constexpr int32_t kWallTile = 10001;

class EventWorld {
  public:
    EventWorld() {
        MapTree = &Tree;
        CurrentMap = &MapFile;
        TQorChipSetItem* chips = DbChipSets->GetOrCreateItem(1);
        for (auto& f : chips->LowerFlags) f = pfAllSides;
        for (auto& f : chips->UpperFlags) f = pfAllSides | pfStar;
        for (auto& t : chips->Terrains) t = 1;
        chips->UpperFlags[TileIndex(kWallTile)] = 0;
        DbTerrains->GetOrCreateItem(1);
        GameSystem = new TQorgSystem();
        GameScreen = new TQorgScreen();
        GameParty = new TQorgParty();
        GameBoat = new TQorgShip(vkBoat);
        GameShip = new TQorgShip(vkShip);
        GameAirship = new TQorgShip(vkAirship);
        GamePartyInfo = new TQorgPartyInfo();
        GameMap = new TQorgMap();
        GamePanorama = new TQorgPanorama();
    }
    ~EventWorld() {
        delete GamePanorama;
        GamePanorama = nullptr;
        delete GameMap;
        GameMap = nullptr;
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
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
        CurrentMap = nullptr;
        MapTree = nullptr;
    }
    EventWorld(const EventWorld&) = delete;
    EventWorld& operator=(const EventWorld&) = delete;

    // Map `id` of the game, w x h, open everywhere, with no events yet.
    TQorMap& Map(int32_t id, int32_t width = 20, int32_t height = 15) {
        auto& slot = Maps[id];
        if (!slot) {
            slot = std::make_unique<TQorMap>(id);
            slot->Clear();
            slot->ChipSetId = 1;
            slot->Width = width;
            slot->Height = height;
            slot->LowerLayer.Resize(width, height);
            slot->UpperLayer.Resize(width, height);
            slot->Events.Clear();
            Tree.GetOrCreateItem(id)->Name = "MAP";
        }
        return *slot;
    }

    // An event with one cleared page (below the hero, action key, fixed).
    TQorEventPageItem& AddEvent(TQorMap& map, int32_t id, int32_t x, int32_t y) {
        TQorEventItem* e = map.Events.GetOrCreateItem(id);
        e->X = x;
        e->Y = y;
        return *e->Pages.Items(0);
    }

    // A page's script: `lines` comment lines, then the end line.
    static void GiveScript(TQorEventPageItem& page, int lines) {
        TQorEventScriptList script;
        for (int i = 0; i < lines; ++i) AddLine(script, 12410, 0, "note");
        SetScript(page, script);
    }

    void SetWall(int32_t mapId, int32_t x, int32_t y) {
        TQorMap& m = Map(mapId);
        m.UpperLayer.Tiles[static_cast<size_t>(x + y * m.Width)] = kWallTile;
    }

    // Writes every map and puts the hero on map `id` at (x, y), loading it.
    void Enter(int32_t id, int32_t x, int32_t y) {
        for (auto& [mapId, m] : Maps) WriteFile(Env.Game / MapFileName(mapId), MapBytes(*m));
        GameParty->MapId = id;
        GameParty->X = x;
        GameParty->Y = y;
        GameMap->LoadMap(true);
    }

    TQorgEventItem& Event(int32_t id) { return *GameMap->Events->GetItemById(id); }

    // The field scene's share of a frame for the characters: every one
    // marked not updated, then each updated once.
    void Frame() {
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
            GameMap->GetCharacter(i)->UpdatedThisFrame = false;
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
            GameMap->GetCharacter(i)->Update();
    }

    mainfix::TGameEnvironment Env;
    TQorMapTree Tree;
    TQorMap MapFile{0};
    std::map<int32_t, std::unique_ptr<TQorMap>> Maps;
};

}  // namespace eventfix
