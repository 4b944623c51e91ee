// The one screen on which the game is saved into one of the 15 slots or
// loaded from one: a help line and three slot windows at a time (number,
// the leader's name, level and HP, up to four faces), scrolled with an
// 8-frame slide. Opened in load mode by the title's continue command and
// in save mode by the main menu and the open-save-menu command.
//
// A save that cannot be written or a load that fails never ends the
// program: the player is told, and the game (or, for a load, the load
// screen) goes on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/GlimraSheet.h"
#include "main/QS_Base.h"
#include "windows/GameWindows.h"

// One slot's window.
class TQorSaveFileWindow : public TQorWindow {
  public:
    static constexpr int32_t kFaceSize = 48;

    TQorSaveFileWindow();

    using TQorWindow::Setup;
    // The window at (0, 0), 320 x 64, filled from the slot's save header; a
    // slot without a readable save shows its number alone (in colour 3 in
    // load mode).
    void Setup(int32_t slot, bool saveMode);
    // The window, then its faces while it is shown.
    void Draw() override;

    int32_t Slot = 1;
    std::array<TGlimraSheet, 4> FaceSheets;
    // The header's time stamp; above 0 when the slot holds a save.
    double SaveTime = 0.0;
};

class TQorSaveFileScene : public TQorScene {
  public:
    static constexpr int32_t kSlotCount = 15;
    static constexpr int32_t kVisibleSlots = 3;
    static constexpr int32_t kSlotHeight = 64;
    // The slide between two rows of slots, pixels a frame.
    static constexpr int32_t kSlideStep = 8;

    TQorSaveFileScene();
    ~TQorSaveFileScene() override;

    // The base reset; load mode, not from the menu, slot 1 at the top and
    // selected, no slide.
    void Reset() override;
    // The slots, the help line, the bands that cover sliding windows and
    // the blinking arrows; nothing before the scene is prepared.
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();

    // Slot window 1..15; any other number gives slot 1's, as a saved
    // LastSaveSlot may hold any number.
    TQorSaveFileWindow& SlotWindow(int32_t slot);

    bool Prepared = false;
    std::unique_ptr<TQorHelpWindow> HelpWindow;
    std::array<std::unique_ptr<TQorSaveFileWindow>, kSlotCount> SlotWindows;
    // Set by the caller before the scene number: true saves, false loads.
    bool SaveMode = false;
    // After saving or cancelling, back to the main menu instead of the map.
    bool FromMenu = false;
    int32_t TopSlot = 1;
    int32_t SelectedSlot = 1;
    int32_t FrameCounter = 0;
    // Pixels of the slide still to go: a multiple of 8 in -64..64.
    int32_t ScrollOffset = 0;

  private:
    void Prepare();
    void Leave();
    void MoveSelection(int32_t delta);
    void SaveSelected();
    void LoadSelected();
    void Cancel();
    // After leaving full screen: an error box and the same text on stderr.
    static void ShowFailure(const std::string& what, const std::string& reason);
};

extern TQorSaveFileScene* SaveFileScene;
