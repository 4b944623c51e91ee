// The message window of the game and the queue of lines that battles and
// level-ups leave to be shown later.
//
// So far the window is only its shown state: it never opens, and hiding
// it is all the main loop asks of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/AnsiString.h"

class TQorMessagePool {
  public:
    int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
    void Clear() { Lines.clear(); }
    void Add(const AnsiString& line) { Lines.push_back(line); }
    // The first line, taken out of the queue; callers check Count first.
    AnsiString Pop();

    std::deque<AnsiString> Lines;
};

class TQorMessageWindow {
  public:
    void Hide() { Visible = false; }
    bool IsShown() const { return Visible; }

    bool Visible = false;
};

extern TQorMessagePool* MessagePool;
extern TQorMessageWindow* MessageWindow;
