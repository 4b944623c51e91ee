#include "world/SaveData.h"

#include "main/QGD_System.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

TQorgSaveData* GameState = nullptr;

TQorgSaveData::TQorgSaveData() {
    // A start value that cannot be set up (a face file that is not there)
    // raises; what was created by then is freed again.
    try {
        GameSystem = new TQorgSystem();
        GameActors = new TQorgPlayer();
        GamePartyInfo = new TQorgPartyInfo();
    } catch (...) {
        FreeAll();
        throw;
    }
}

TQorgSaveData::~TQorgSaveData() {
    FreeAll();
}

void TQorgSaveData::FreeAll() {
    delete GameSystem;
    GameSystem = nullptr;
    delete GameActors;
    GameActors = nullptr;
    delete GamePartyInfo;
    GamePartyInfo = nullptr;
}

void TQorgSaveData::ResetAll() {
    GameSystem->Clear();
    GameActors->Reset();
    GamePartyInfo->Clear();
}
