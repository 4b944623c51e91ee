#include "scenes/QS_GameOver.h"

TQorGameOverScene* GameOverScene = nullptr;

void TQorGameOverScene::Draw() {}

void TQorGameOverScene::Update() {}
