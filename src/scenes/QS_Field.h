// The map screen: the game world runs here frame by frame.
// So far the scene has only what every scene has: its update does nothing
// and it draws nothing, so the screen stays as the reset left it.
#pragma once

#include "main/QS_Base.h"

class TQorFieldScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();

    // The main loop draws this frame even while lagging.
    bool ForceDraw = false;
};

extern TQorFieldScene* FieldScene;
