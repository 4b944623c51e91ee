#include "scenes/QS_Title.h"

TQorTitleScene* TitleScene = nullptr;

void TQorTitleScene::Draw() {}

void TQorTitleScene::Update() {}
