// The title screen, where every run of the game begins outside a battle
// test: the three logos once per program run, then the title picture with
// its music and a window of three commands: new game, continue (the load
// screen, refused with the buzzer while no slot holds a save) and shut
// down.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/GlimraSheet.h"
#include "main/QS_Base.h"

class TQorWindow;

class TQorTitleScene : public TQorScene {
  public:
    TQorTitleScene();
    ~TQorTitleScene() override;

    // The base reset; not prepared, a first visit again, the picture freed,
    // the window hidden.
    void Reset() override;
    // The system graphic's background colour, the picture (while a logo is
    // shown, or unless the title is hidden) and the window; nothing before
    // the scene is prepared.
    void Draw() override;
    // One frame of the scene, called by the main loop. A logo or title
    // picture that cannot be read raises the image loader's error.
    void Update();

    // One logo (already in TitleSheet): in over 10 frames, 20 frames, up to
    // 60 more unless the decision key is held, out over 10 frames.
    void ShowLogo();

    // Set up since the last Reset or since it was left.
    bool Prepared = false;
    // True from Reset until the scene is first left: the fades, the window's
    // opening and the cursor on new game belong to the first visit.
    bool FirstVisit = true;
    // One of the 15 slots holds a readable save.
    bool HasSave = false;
    // A logo or the title picture, 320 x 240.
    TGlimraSheet TitleSheet;
    std::unique_ptr<TQorWindow> CommandWindow;

    // The three commands' window places.
    static constexpr int32_t kWindowHeight = 64;
    static constexpr int32_t kWindowY = 148;
    static constexpr int32_t kHiddenTitleWindowY = 88;

  private:
    void Prepare();
    // Fades out, blanks the screen and resets; FirstVisit is then false.
    void Leave();
    void StartNewGame();
    void Continue();
    void ShutDown();
};

extern TQorTitleScene* TitleScene;
