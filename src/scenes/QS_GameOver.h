// The game-over screen.
// So far the scene has only what every scene has: its update does nothing
// and it draws nothing, so the screen stays as the reset left it.
#pragma once

#include "main/QS_Base.h"

class TQorGameOverScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();
};

extern TQorGameOverScene* GameOverScene;
