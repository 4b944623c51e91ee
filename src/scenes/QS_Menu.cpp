#include "scenes/QS_Menu.h"

#include "main/QGD_System.h"

TQorMenuScene* MenuScene = nullptr;

void TQorMenuScene::Draw() {}

// Until the scene is built it hands straight back to the map, so that a
// game stays playable; the map fades itself in again.
void TQorMenuScene::Update() {
    GameSystem->Scene = scField;
}
