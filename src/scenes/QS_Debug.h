// The test-play aid that shows and changes switches and variables.
// So far the scene hands straight back to the map on its first update
// and draws nothing.
#pragma once

#include "main/QS_Base.h"

class TQorDebugScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();
};

extern TQorDebugScene* DebugScene;
