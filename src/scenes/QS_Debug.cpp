#include "scenes/QS_Debug.h"

#include "main/QGD_System.h"

TQorDebugScene* DebugScene = nullptr;

void TQorDebugScene::Draw() {}

// Until the scene is built it hands straight back to the map, so that a
// game stays playable; the map, entered without a fade, is still shown.
void TQorDebugScene::Update() {
    GameSystem->Scene = scField;
}
