// A turn-based battle of the party against one troop.
// So far a battle started from the map ends on its first update, without a
// result, and the scene draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "main/QS_Base.h"
#include "platform/AnsiString.h"
#include "script/ScriptResult.h"

class TQorBattleScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();

    // What the battle is to be: the troop, the backdrop picture and
    // whether the party may run away.
    int32_t TroopId = 0;
    AnsiString BackdropName;
    bool CanEscape = false;
    // A defeat goes back to the map instead of to the game-over scene.
    bool ContinueOnDefeat = false;
    // The party acts first in the first turn.
    bool FirstStrike = false;
    // Where the battle's result goes (none for random encounters).
    TQorResultTarget ResultTarget;
    // The map was already black when the battle began, so the way back
    // does not reveal it.
    bool FieldWasDark = false;
};

extern TQorBattleScene* BattleScene;
