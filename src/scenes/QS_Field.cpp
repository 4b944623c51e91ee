#include "scenes/QS_Field.h"

TQorFieldScene* FieldScene = nullptr;

void TQorFieldScene::Draw() {}

void TQorFieldScene::Update() {}
