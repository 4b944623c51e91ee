// The main menu, opened from the map.
// So far the scene hands straight back to the map on its first update
// and draws nothing.
#pragma once

#include "main/QS_Base.h"

class TQorMenuScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();
};

extern TQorMenuScene* MenuScene;
