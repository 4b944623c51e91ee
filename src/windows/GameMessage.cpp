#include "windows/GameMessage.h"

#include <utility>

TQorMessagePool* MessagePool = nullptr;
TQorMessageWindow* MessageWindow = nullptr;

AnsiString TQorMessagePool::Pop() {
    if (Lines.empty()) return {};
    AnsiString line = std::move(Lines.front());
    Lines.pop_front();
    return line;
}
