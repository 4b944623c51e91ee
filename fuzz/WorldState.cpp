// The map characters' part of a saved game read from the fuzzer's bytes:
// chunks (id, length, record) for the hero (104), the three vehicles
// (105-107), the teleport list (110), the map state (111), the panorama
// (112) and the common events (114), over a small map of events made here.
// A record may be refused with an exception of the program's own, never
// crash, hang or allocate beyond the input; whatever loads then runs 60
// field frames, and the state's written form reads back the same (the
// second and the third writes agree).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "WorldChunks.h"
#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/StreamUtils.h"
#include "engine/GR_CharSet.h"
#include "main/QGD_System.h"
#include "platform/GamePaths.h"
#include "platform/RunTime.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace {

// Why the last load was refused, shown when a written state is.
AnsiString LastError;

void MakeGame(const std::string& folder) {
    std::filesystem::create_directories(folder);
    SetGameFolder(folder);
    new TQorDataBase;
    DbChipSets->GetOrCreateItem(1);
    TQorGroundItem* sea = DbTerrains->GetOrCreateItem(2);
    sea->BoatPassable = sea->ShipPassable = sea->AirshipPassable = true;
    TQorChipSetItem* chips = DbChipSets->ItemById(1);
    chips->Terrains[TileIndex(5001)] = 2;
    chips->UpperFlags[TileIndex(10001)] = 0;
    DbCommonEvents->GetOrCreateItem(1);
    DbCommonEvents->GetOrCreateItem(3);

    MapTree = new TQorMapTree;
    MapTree->GetOrCreateItem(1)->EncounterSteps = 5;
    TQorMap map(1);
    map.Clear();
    map.ChipSetId = 1;
    map.Width = 24;
    map.Height = 16;
    map.LowerLayer.Resize(24, 16);
    map.UpperLayer.Resize(24, 16);
    for (int32_t x = 0; x < 24; ++x) map.LowerLayer.Tiles[static_cast<size_t>(x + 8 * 24)] = 5001;
    map.UpperLayer.Tiles[3 + 3 * 24] = 10001;
    map.Events.Clear();
    for (int32_t id = 1; id <= 6; ++id) {
        TQorEventItem* e = map.Events.GetOrCreateItem(id);
        e->X = id * 3;
        e->Y = id * 2 % 16;
        TQorEventPageItem* page = e->Pages.Items(0);
        page->MoveType = static_cast<uint8_t>(id);
        page->Layer = static_cast<uint8_t>(id % 3);
        page->Trigger = static_cast<uint8_t>(id % 5);
        page->MoveFrequency = 8;
        page->MoveRoute.AddCommand(id % 2 == 0 ? 1 : 24);
        page->MoveRoute.AddCommand(3);
        page->MoveRoute.AddCommand(25);
        page->MoveRoute.Repeat = true;
        page->MoveRoute.Encode();
    }
    map.SaveToFile(folder + "/" + MapFileName(1));

    CurrentMap = new TQorMap(0);
    GameSystem = new TQorgSystem;
    GameScreen = new TQorgScreen;
}

// Replaces a game-state object by a fresh one.
template <class T, class... TArgs>
void Renew(T*& object, TArgs... args) {
    delete object;
    object = nullptr;
    object = new T(args...);
}

// A fresh game on the fixture map: new objects, so that nothing a former
// input left (a frequency a route saved, a sheet it cached) carries over.
void Reset() {
    RandSeed = 1;  // every input from the same draws
    GameSystem->Clear();
    CurrentMap->CharSetGraphic.Clear();
    Renew(GameParty);
    Renew(GameBoat, vkBoat);
    Renew(GameShip, vkShip);
    Renew(GameAirship, vkAirship);
    Renew(GamePartyInfo);
    Renew(GameTeleports);
    Renew(GameMap);
    Renew(GamePanorama);
    Renew(GameCommonEvents);
    GameParty->SetPosition(1, 2, 2);
}

// Reads the chunks of the input into their objects; false when one raises.
// A file the input names and the game does not have (a panorama, a sheet)
// is refused only when something loads it, which a chunk the input left
// out never does and the written form always does: that refusal is not a
// fault of the written form.
bool MissingFile = false;

bool LoadChunks(const uint8_t* data, size_t size) {
    MissingFile = false;
    try {
        worldchunks::Load(data, size);
    } catch (const EFOpenError& e) {
        LastError = e.Message();
        MissingFile = true;
        return false;
    } catch (const Exception& e) {
        LastError = e.Message();
        return false;
    }
    return true;
}

void Frames(int n) {
    for (int f = 0; f < n; ++f) {
        GameMap->FreeDetachedEvents();
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
            if (TQorgCharacter* c = GameMap->GetCharacter(i)) c->UpdatedThisFrame = false;
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
            if (TQorgCharacter* c = GameMap->GetCharacter(i)) c->Update();
        GamePanorama->Update();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeGame(
        (std::filesystem::path(MakeFuzzFolderWithConfig("tessark-fuzz-world")) / "game").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reset();
    if (!LoadChunks(data, size)) return 0;
    try {
        Frames(60);
    } catch (const Exception&) {
        // A damaged map Id or a missing graphic ends the game with its
        // message; that is a clear refusal, not a fault.
        return 0;
    }
    const std::vector<uint8_t> first = worldchunks::Save();
    Reset();
    if (!LoadChunks(first.data(), first.size())) {
        if (MissingFile) return 0;
        std::fprintf(stderr, "%s\n", LastError.c_str());
        FuzzFail("a written state does not load");
    }
    const std::vector<uint8_t> second = worldchunks::Save();
    Reset();
    if (!LoadChunks(second.data(), second.size())) {
        std::fprintf(stderr, "%s\n", LastError.c_str());
        FuzzFail("a written state does not load");
    }
    if (worldchunks::Save() != second) FuzzFail("written form does not read back the same");
    return 0;
}
