#include "scenes/QS_Shop.h"

TQorShopScene* ShopScene = nullptr;

void TQorShopScene::Draw() {}

void TQorShopScene::Update() {}
