#include "scenes/QS_Debug.h"

TQorDebugScene* DebugScene = nullptr;

void TQorDebugScene::Draw() {}

void TQorDebugScene::Update() {}
