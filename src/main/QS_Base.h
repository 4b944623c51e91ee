// The base of the nine scenes: two off-screen boards for screen
// transitions and the effects that change the whole picture — a frame of
// drawing and waiting, brightness fades, a cross-fade, the double flash
// before a battle, and the 21 transitions with which the screen is erased
// and shown again.
//
// Every effect runs its own frames (it draws, presents and waits for the
// next frame slot itself) and returns only when it is finished; each ends
// by throwing away the input pressed meanwhile, so that a key pressed
// during an effect never acts afterwards.
#pragma once

#include <cstdint>

#include "engine/GlimraBoard.h"
#include "platform/Rect.h"

// The value of the system state's scene number.
enum TSceneNumber : uint8_t {
    scField = 0,
    scMenu = 1,
    scBattle = 2,
    scShop = 3,
    scName = 4,
    scSaveFile = 5,
    scTitle = 6,
    scGameOver = 7,
    scDebug = 8,
};

// Values above trNone act as trNone.
enum TTransitionKind : uint8_t {
    trFade = 0,
    trDissolve = 1,
    trDissolveDown = 2,
    trDissolveUp = 3,
    trBlinds = 4,
    trRowStripes = 5,
    trColumnStripes = 6,
    trClosingFrame = 7,
    trOpeningRect = 8,
    trScrollUp = 9,
    trScrollDown = 10,
    trScrollLeft = 11,
    trScrollRight = 12,
    trSplitTopBottom = 13,
    trSplitLeftRight = 14,
    trSplitQuarters = 15,
    trZoom = 16,
    trMosaic = 17,
    trWave = 18,
    trInstant = 19,
    trNone = 20,
};

// Where the zoom transition centres while the field is shown: the hero's
// screen position (the centre x and the foot line of its tile, as the map
// draws it). Without a hero or a map state, a fresh game's hero's: tile
// (0, 0) of a map not scrolled.
TPoint HeroScreenPosition();

class TQorScene {
  public:
    static constexpr int32_t kScreenWidth = 320;
    static constexpr int32_t kScreenHeight = 240;
    // Frames of every transition but the fade and the instant one.
    static constexpr int32_t kTransitionFrames = 41;

    TQorScene();
    virtual ~TQorScene() = default;
    TQorScene(const TQorScene&) = delete;
    TQorScene& operator=(const TQorScene&) = delete;

    // Both boards black; every scene's own Reset calls it.
    virtual void Reset();
    // The whole scene onto the screen board.
    virtual void Draw() = 0;

    // The main loop's rule: drawing is skipped while the display is at
    // least half its lag limit behind.
    static bool Lagging();

    // One frame: unless lagging, Draw and present; then the frame wait.
    void DrawAndWait();
    // The screen board's brightness to 100 (in) or 0 (out), `step` percent a
    // frame, the scene drawn anew each frame.
    void FadeIn(double step);
    void FadeOut(double step);
    // From BeforeBoard to AfterBoard in 41 frames.
    void CrossFade();
    // Two white flashes, 20 frames.
    void FlashScreen();
    // One frame's picture of `board` onto the screen board: blocks of
    // blockSize pixels on a grid shifted at random, or every row shifted
    // along a sine wave of that amplitude (uncovered pixels black).
    void DrawMosaic(const TGlimraBoard& board, int32_t blockSize);
    void DrawWave(const TGlimraBoard& board, int32_t amplitude);
    // One transition: `show` reveals AfterBoard, otherwise the screen goes
    // to AfterBoard's black. Kinds outside 0..20 act as trNone.
    void RunTransition(bool show, int32_t kind);
    // Reveals the scene's new picture (Draw) over what the screen shows.
    void ShowScreen(int32_t kind);
    // Blacks the screen out; the screen board's brightness is 0 afterwards.
    void EraseScreen(int32_t kind);

    TGlimraBoard BeforeBoard;
    TGlimraBoard AfterBoard;

  private:
    void StepFrame(bool show, int32_t kind, int32_t i, const int32_t* cells);
    void ComposeFrame(bool show, int32_t kind, int32_t i);
    void ZoomFrame(bool show, int32_t i);
};

// The screen board of the display.
TGlimraBoard& ScreenBoard();
// Throws away the input pressed so far (when there is an input poller).
void FlushInput();
