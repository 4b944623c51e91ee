#include "scenes/QS_Battle.h"

TQorBattleScene* BattleScene = nullptr;

void TQorBattleScene::Draw() {}

void TQorBattleScene::Update() {}
