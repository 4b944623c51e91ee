// The main menu, opened from the map.
// So far the scene has only what every scene has: its update does nothing
// and it draws nothing, so the screen stays as the reset left it.
#pragma once

#include "main/QS_Base.h"

class TQorMenuScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();
};

extern TQorMenuScene* MenuScene;
