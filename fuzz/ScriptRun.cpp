// The fuzzer's bytes as an event script, run by the field interpreter for
// three field frames on a small map with an event, a party, the message
// window and the scenes. A script may end the run only with an exception of
// the program's own (a line index outside the script, a missing event, too
// deep calls); it never crashes, hangs or allocates beyond bounds. Switch
// and variable ranges wider than 10000 numbers are skipped: they are
// bounded, only slow.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "SaveFileGame.h"
#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Ground.h"
#include "data/QD_Item.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_Player.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "platform/GamePaths.h"
#include "platform/HeadlessBackend.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Debug.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_GameOver.h"
#include "scenes/QS_Menu.h"
#include "scenes/QS_Name.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/QS_Shop.h"
#include "scenes/QS_Title.h"
#include "script/QGD_Scripter.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Monster.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace {

// What start-up makes before a game runs: the display on the headless
// machine, the input poller and the scenes the commands hand over to.
void MakeMachine() {
    UseHeadlessPlatform();
    MainDraw = new TGlimraDraw;
    MainDraw->SetFrameRate(60);
    MainDraw->SetMaxLag(20);
    MainDraw->Initialize();
    MainInput = new TMultiInput;
    FieldScene = new TQorFieldScene;
    MenuScene = new TQorMenuScene;
    BattleScene = new TQorBattleScene;
    ShopScene = new TQorShopScene;
    NameScene = new TQorNameScene;
    SaveFileScene = new TQorSaveFileScene;
    TitleScene = new TQorTitleScene;
    GameOverScene = new TQorGameOverScene;
    DebugScene = new TQorDebugScene;
}

// The save-file target's small game (two open maps, map 1 with event 1,
// actors 1 and 2 with faces, a picture), and two common events to call.
void MakeGame(const std::string& folder) {
    std::filesystem::create_directories(folder);
    SetGameFolder(folder);
    new TQorDataBase;
    MapTree = new TQorMapTree;
    savegame::MakeGame(folder, *MapTree);
    for (int32_t id = 1; id <= 5; ++id)
        DbItems->GetOrCreateItem(id)->ItemType = static_cast<uint8_t>(id);
    for (int32_t id = 1; id <= 2; ++id) {
        TQorCommonEventItem* c = DbCommonEvents->GetOrCreateItem(id);
        c->Lines.Clear();
        c->Lines.Add(10220, 0, "", {0, 1, 0, 1, 0, 1});
        c->Lines.Add(0, 0);
        c->Pack();
    }
    CurrentMap = new TQorMap(0);
    GameSystem = new TQorgSystem;
    MessagePool = new TQorMessagePool;
    MessageWindow = new TQorMessageWindow;
}

template <class T, class... TArgs>
void Renew(T*& object, TArgs... args) {
    delete object;
    object = nullptr;
    object = new T(args...);
}

void Reset() {
    RandSeed = 1;
    GameSystem->Clear();
    MessagePool->Clear();
    MessageWindow->Hide();
    // Every object a script reaches starts fresh, so no run sees another's
    // screen, pictures or troop.
    Renew(GameScreen);
    Renew(GamePictures);
    Renew(GameParty);
    Renew(GameBoat, vkBoat);
    Renew(GameShip, vkShip);
    Renew(GameAirship, vkAirship);
    Renew(GameActors);
    Renew(GamePartyInfo);
    Renew(GameTeleports);
    Renew(GameMap);
    Renew(GamePanorama);
    Renew(GameCommonEvents);
    Renew(FieldScripter);
    Renew(GameTroop);
    Renew(BattleScripter);
    GameParty->SetPosition(1, 2, 2);
    for (int32_t id = 1; id <= 2; ++id) GamePartyInfo->AddMember(id);
}

// A switch or variable range wider than this is only slow, not wrong.
bool HasWideRange(const TQorEventScriptList& script) {
    for (int i = 0; i < script.Count(); ++i) {
        const TQorEventScriptLine& l = *script.Lines(i);
        if ((l.Code == 10210 || l.Code == 10220) && l.Param(0) == 1 &&
            static_cast<int64_t>(l.Param(2)) - l.Param(1) > 10000)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeGame(
        (std::filesystem::path(MakeFuzzFolderWithConfig("tessark-fuzz-script")) / "game").string());
    MakeMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorEventScriptList script;
    if (!LoadRefusing<EReadError>(script, data, size)) return 0;
    if (HasWideRange(script)) return 0;
    Reset();
    try {
        FieldScripter->PushScript(script);
        for (int frame = 0; frame < 3; ++frame) {
            GameMap->FreeDetachedEvents();
            FieldScripter->Update();
            MessageWindow->Hide();
        }
    } catch (const Exception&) {
        return 0;
    }
    return 0;
}
