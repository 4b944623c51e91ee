#include "scenes/QS_Battle.h"

#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "scenes/QS_Field.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"

TQorBattleScene* BattleScene = nullptr;

void TQorBattleScene::Draw() {}

// Until the battle is built, a battle started from the map ends at once the
// way every battle ends, without a result: the actors leave their battle
// state, the screen goes black, one battle is counted, and the map comes
// back with the music that played before. A battle test stays until the
// window closes.
void TQorBattleScene::Update() {
    if (BattleTestMode) return;
    for (int i = 0; i < GameActors->Count(); ++i) GameActors->Items(i)->ResetBattleState();
    EraseScreen(GameSystem->BattleEndEraseTransition());
    Reset();
    GameScreen->SetFlash(0, 0, 0, 0, 0);
    GamePartyInfo->AddBattle();
    if (GameMap->Events) GameMap->Events->RefreshPages();
    GameSystem->Scene = scField;
    GameSystem->PreBattleMusic.FadeIn = 0;
    TQorMusic music;
    music.Assign(GameSystem->PreBattleMusic);
    GameSystem->PlayMusic(music, false);
    if (!FieldWasDark) FieldScene->ShowScreen(GameSystem->BattleEndShowTransition());
    FieldScene->Shown = true;
}
