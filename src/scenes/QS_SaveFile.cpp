#include "scenes/QS_SaveFile.h"

TQorSaveFileScene* SaveFileScene = nullptr;

void TQorSaveFileScene::Draw() {}

void TQorSaveFileScene::Update() {}
