#include "script/ScriptWindow.h"

#include "windows/GameMessage.h"

// The message window so far is only its shown state: it never opens, holds
// no lines and no inn offer. The calls that fill it do nothing yet.
namespace ScriptWindow {

bool Shown() {
    return MessageWindow != nullptr && MessageWindow->IsShown();
}

int32_t ClosingStep() {
    return 0;
}

bool WasShown() {
    return false;
}

bool InnCheck() {
    return false;
}

void SetInnCheck(bool) {}

int32_t InnPrice() {
    return 0;
}

TQorResultTarget ResultTarget() {
    return {};
}

void Prepare() {}

void AddLine(const AnsiString&) {}

void AddChoice(const AnsiString&) {}

int32_t LineCount() {
    return 0;
}

void Close() {
    if (MessageWindow != nullptr) MessageWindow->Hide();
}

void SetChoiceResult(int32_t, const TQorResultTarget&) {}

void SetNumberInput(int32_t, int32_t) {}

}  // namespace ScriptWindow
