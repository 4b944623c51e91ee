// The message box of the game and the queue of lines that battles and
// level-ups leave to be shown later.
//
// A message runs: Prepare, AddLine / AddChoice (and the interpreter's
// fields), the opening (none when the window was already shown on the map,
// or outside the map), typing frame by frame with the control codes of the
// game's texts, then a wait for a key, a choice or a number input, and the
// close (at once in battle). IsShown stays true until the close is over.
//
// Codes in the texts (the letter in either case): \N[n] an actor's name
// (0 the party's first member), \V[n] a variable, \_ the narrow space, \\ a
// backslash, \C[n] the colour, \S[n] the typing speed, \! a wait for a key,
// \. and \| pauses of 15 and 60 frames, \> and \< instant text on and off,
// \^ close without a key, \$ the gold window. Game texts are outside input:
// however a code is cut off, typing never reads past its line.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/AnsiString.h"
#include "script/ScriptResult.h"
#include "windows/GameWindows.h"

class TQorMessagePool {
  public:
    int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
    void Clear() { Lines.clear(); }
    void Add(const AnsiString& line) { Lines.push_back(line); }
    // The first line, taken out of the queue; empty when there is none.
    AnsiString Pop();

    std::deque<AnsiString> Lines;
};

class TQorMessageWindow : public TQorWindow {
  public:
    static constexpr int32_t kMaxLines = 4;
    static constexpr int32_t kMaxDigits = 9;

    // Position from the system's message position (bottom without one).
    TQorMessageWindow();

    // Starts a message: placed (on the map by the system's options and the
    // hero, elsewhere at the bottom), every message field reset.
    void Prepare();
    // One line, with \N, \V, \_ expanded and "\\" kept as a pair; ignored
    // when four lines are there. A first line starting with "\$" shows the
    // gold window at once.
    void AddLine(const AnsiString& text);
    // A line of two spaces and the text; counted even when AddLine drops
    // it. The first choice puts the cursor's row under the lines so far.
    void AddChoice(const AnsiString& text);
    int32_t GetLineCount() const { return static_cast<int32_t>(Lines.size()); }
    // Only on the map: opens the gold window at the side away from the
    // message, at once when its close began this frame.
    void ShowGold();
    // "[n]" at `index`: -1 unless the byte there is "["; otherwise the
    // longest start of the bracket's bytes that reads as an integer
    // (decimal, or hexadecimal after "$" or "0x"), and `index` moves past
    // the "]" (one past the end when the bracket is not closed).
    static int32_t ParseNumberArgument(const AnsiString& text, int32_t& index);
    // Up and down change the digit under the cursor.
    void UpdateNumberInput();

    void Hide() override;
    // In battle the window goes at once.
    void Close() override;
    void Update() override;
    void Draw() override;

    // Whether a face is shown, and on the left.
    static bool FaceShown();
    static bool FaceOnLeft();

    TQorGoldWindow GoldWindow;
    std::vector<AnsiString> Lines;
    int32_t Line = 0;      // line being typed
    int32_t Index = 0;     // byte in it
    int32_t PenX = 0;      // pixels into it
    int32_t Position = 2;  // 0 top, 1 middle, 2 bottom
    int32_t Colour = 0;
    int32_t Speed = 1;  // 1 fastest .. 20
    int32_t WaitFrames = 0;
    bool WaitKey = false;
    bool AutoClose = false;
    // 0: choices cannot be cancelled; n: cancel writes n - 1.
    int32_t CancelChoice = 0;
    // The interpreter's result byte for the chosen index; Prepare clears it.
    TQorResultTarget ResultTarget;
    int32_t Number = 0;
    int32_t NumberDigits = 0;  // 0: no number input
    int32_t NumberVariable = 0;
    bool InnCheck = false;
    int32_t InnPrice = 0;
    // Shown on the map since it was last hidden (the field scene clears it
    // while the window closes).
    bool WasShown = false;

  private:
    // Typing until the frame ends (true) or the text is complete (false).
    bool Type(bool& instant);
    // The number input's layout, once the text is complete.
    void SetUpNumberInput();
    void DecideChoice();

    bool FNumberInputReady = false;
};

extern TQorMessagePool* MessagePool;
extern TQorMessageWindow* MessageWindow;
