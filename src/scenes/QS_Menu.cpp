#include "scenes/QS_Menu.h"

TQorMenuScene* MenuScene = nullptr;

void TQorMenuScene::Draw() {}

void TQorMenuScene::Update() {}
