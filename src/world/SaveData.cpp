#include "world/SaveData.h"

#include "main/QGD_System.h"

TQorgSaveData* GameState = nullptr;

TQorgSaveData::TQorgSaveData() {
    GameSystem = new TQorgSystem();
}

TQorgSaveData::~TQorgSaveData() {
    delete GameSystem;
    GameSystem = nullptr;
}

void TQorgSaveData::ResetAll() {
    GameSystem->Clear();
}
