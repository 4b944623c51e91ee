#include "scenes/QS_Name.h"

TQorNameScene* NameScene = nullptr;

void TQorNameScene::Draw() {}

void TQorNameScene::Update() {}
