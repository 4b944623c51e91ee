#include "scenes/QS_Name.h"

#include "main/QGD_System.h"

TQorNameScene* NameScene = nullptr;

void TQorNameScene::Draw() {}

// Until the scene is built it hands straight back to the map, so that a
// game stays playable; the map fades itself in again.
void TQorNameScene::Update() {
    GameSystem->Scene = scField;
}
