// The game-over screen: the game-over picture fades in from black, stays
// until the decision or cancel key is pressed, fades out, and the game
// restarts at the title through the reset exception.
#pragma once

#include "engine/GlimraSheet.h"
#include "main/QS_Base.h"

class TQorGameOverScene : public TQorScene {
  public:
    TQorGameOverScene() = default;

    // The base reset; not prepared, the picture freed.
    void Reset() override;
    // Black, then the picture; nothing before the scene is prepared.
    void Draw() override;
    // One frame of the scene, called by the main loop. Raises
    // EGlimraDrawReset once a key was pressed and the picture faded out; a
    // picture that cannot be read raises the image loader's error.
    void Update();

    // Set up since the last Reset.
    bool Prepared = false;
    // The game-over picture, 320 x 240.
    TGlimraSheet PictureSheet;

  private:
    // The picture loaded, then a 100-frame fade from black (which throws
    // away the keys pressed meanwhile).
    void Prepare();
    void Leave();
};

extern TQorGameOverScene* GameOverScene;
