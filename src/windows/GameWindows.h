// The windows of the game: a rectangle drawn from the system skin that opens
// from its middle line and closes back into it, a grid of items with a
// blinking cursor moved by the direction keys, rows that scroll with a short
// slide and blinking scroll arrows, and text in the system font. Every
// window of the scenes and the message window derive from TQorWindow; the
// small standard windows built on it (gold, help line, item list, skill
// list) live here too.
//
// Item i lies in column i mod Columns and row i div Columns. The item
// contents are drawn once into Contents, whose rows are a ring of
// VisibleRows + 1 row slots, and only copied afterwards: moving the cursor
// redraws two cells, a scroll draws one new row into the spare slot, and
// only Refresh draws the whole list again.
//
// The skin, the text colours and the sounds come from GameSystem; Draw puts
// the window onto the screen board. Windows live on the main thread and are
// updated and drawn by their owner once a frame.
#pragma once

#include <cstdint>

#include "engine/GlimraSheet.h"
#include "platform/AnsiString.h"
#include "platform/Rect.h"

class TQorWindow {
  public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kOpenStep = 8;
    static constexpr int32_t kCloseStep = 8;

    // Three empty sheets, one column; not shown until Setup.
    TQorWindow();
    virtual ~TQorWindow() = default;
    TQorWindow(const TQorWindow&) = delete;
    TQorWindow& operator=(const TQorWindow&) = delete;

    // Place and size on the 320 x 240 screen and the fields derived from
    // them (ItemCount := VisibleRows until the owner sets the real count);
    // the cursor, top row, active and input flags and counters start at 0;
    // the sheets are sized and the skin's background and frame drawn.
    // Animate opens the window over 7 frames, else it is open at once. A
    // close begun this very frame is forgotten; one further on finishes its
    // squash first and then opens. ScrollOffset and the transparent flag of
    // WindowImage stay as they were. Columns below 1 count as 1.
    void Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);
    void SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);

    // In window coordinates: the item's cell with its cursor margin.
    virtual TRect GetItemRect(int32_t index);
    // The same cell in Contents, in the ring slot of its row.
    virtual TRect GetContentsRect(int32_t index);
    // One item's contents into Contents at (x, y); nothing in the base.
    virtual void DrawItem(int32_t x, int32_t y, int32_t index);
    // Draw the row entering at the bottom (top) into the spare ring slot and
    // start the slide.
    virtual void ScrollDown();
    virtual void ScrollUp();
    // The direction keys' repeat pulses, in the order down, up, right, left.
    virtual void UpdateCursor();
    // WindowImage from the skin and the ring of rows at the current slide.
    virtual void Compose();
    // Every visible item drawn again from scratch, the cursor not shown.
    virtual void Refresh();
    // Gone at once: inactive, no animation, the sheets without pixels.
    virtual void Hide();
    // When shown: the closing squash starts (7 frames, then Hide).
    virtual void Close();
    // Once a frame: opening and closing steps, the cursor, its blink, the
    // scroll slide.
    virtual void Update();
    // Onto the screen board, squashed while opening or closing, with the
    // scroll arrows blinking 20 frames on and 20 off.
    virtual void Draw();
    // Text into Contents; with `direct` and the list at its top row also
    // straight into WindowImage, so that it shows without a Refresh.
    virtual void DrawText(int32_t x, int32_t y, const AnsiString& text, int32_t colour,
                          bool direct);

    // The item's cell from the skin, the cursor (blinking while input is
    // enabled) when `withCursor` and the window is active, then the item's
    // contents over it.
    void RedrawItem(int32_t index, bool withCursor);
    // At most the last item; the list scrolls to show it.
    void SetCursor(int32_t index);
    void SetTopRow(int32_t row);
    // False also disables input.
    void SetActive(bool value);
    // True also activates.
    void SetInputEnabled(bool value);

    bool IsShown() const { return WindowImage.Width() > 0; }
    bool IsOpen() const { return IsShown() && ClosingStep == 0 && OpeningStep == kOpenStep; }
    bool IsOpenAndOpaque() const { return IsOpen() && !WindowImage.Transparent; }
    // The squash: pixels cut off at the top and at the bottom of the window.
    int32_t SquashPixels() const;

    int32_t Columns = 1;
    TGlimraSheet WindowImage;  // what Draw shows; carries the skin's palette
    TGlimraSheet SkinImage;    // background and frame, to restore cells from
    TGlimraSheet Contents;     // Width x (Height + 16), transparent
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int32_t ColumnWidth = 0;
    int32_t RowHeight = kRowHeight;
    int32_t VisibleRows = 0;
    int32_t MarginX = 8, MarginY = 8;
    int32_t ItemWidth = 0;
    int32_t ItemHeight = kRowHeight;
    int32_t ItemCount = 0;
    int32_t Cursor = 0;
    int32_t TopRow = 0;
    int32_t ScrollOffset = 0;   // the slide in pixels, 4 a frame toward 0
    bool Active = false;        // the cursor is shown
    bool InputEnabled = false;  // the cursor moves by input and blinks
    int32_t BlinkCount = 0;
    int32_t OpeningStep = 0;  // 0 not opening, 1..7 opening, 8 open
    int32_t ClosingStep = 0;  // 0 not closing, 1..8 closing
    int32_t FrameCount = 0;

  protected:
    // Row slots in the ring of Contents (never 0, even for a window too
    // small for one row).
    int32_t RingRows() const;
};

// The party's gold and the currency word, drawn once the window is open.
class TQorGoldWindow : public TQorWindow {
  public:
    void Refresh() override;
    // Refreshes when the window opens or stops being open.
    void Update() override;
};

// One line of help text at (8, 8).
class TQorHelpWindow : public TQorWindow {
  public:
    // Single-byte spaces become the narrow space (byte 1); redrawn only
    // when the text changed.
    void SetText(const AnsiString& text);
    void Refresh() override;
    // Also forgets the text.
    void Hide() override;

    AnsiString Text;
};

// The party's inventory in two columns with the help line above; items the
// actor (or, for actor 0, the party in this scene) cannot use are grey.
class TQorItemWindow : public TQorWindow {
  public:
    // The list at (0, 32) 320 x 208 in the main menu, else at (0, 160)
    // 320 x 80; input enabled, the help showing the item under the cursor.
    void Setup(int32_t actorId);
    void DrawItem(int32_t x, int32_t y, int32_t index) override;
    void Hide() override;
    void Update() override;
    void Draw() override;
    // The item under the cursor; 0 when none.
    int32_t GetSelectedItem() const;

    int32_t ActorId = 0;  // 0 the party
    TQorHelpWindow HelpWindow;

  private:
    void UpdateHelp();
};

// An actor's skills in two columns with their SP costs, the help line and,
// in the main menu, the actor's status line.
class TQorSkillWindow : public TQorWindow {
  public:
    // The actor must exist (the missing-actor error otherwise).
    void Setup(int32_t actorId);
    void DrawItem(int32_t x, int32_t y, int32_t index) override;
    void Hide() override;
    void Update() override;
    void Draw() override;
    // The skill under the cursor; 0 when the cursor is on no skill.
    int32_t GetSelectedSkill() const;
    // The cursor onto the last place of that skill in the list; nothing
    // when the actor lacks it.
    void SelectSkill(int32_t skillId);

    int32_t ActorId = 0;
    TQorHelpWindow HelpWindow;
    TQorWindow StatusWindow;

  private:
    void DrawStatusLine();
    void UpdateHelp();
};
