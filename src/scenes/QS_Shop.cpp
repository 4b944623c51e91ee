#include "scenes/QS_Shop.h"

#include "main/QGD_System.h"

TQorShopScene* ShopScene = nullptr;

void TQorShopScene::Draw() {}

// Until the scene is built it hands straight back to the map, so that a
// game stays playable; the map fades itself in again.
void TQorShopScene::Update() {
    GameSystem->Scene = scField;
}
