/*
 * Forwards the interpreter's window calls to the global MessageWindow. Without a window, queries
 * answer as a hidden, empty one would (false, 0, or a result target that names no frame) and the
 * other calls do nothing, so callers need no null check of their own.
 */
#include "script/ScriptWindow.h"

#include "windows/GameMessage.h"

namespace ScriptWindow {

bool Shown() {
    return MessageWindow != nullptr && MessageWindow->IsShown();
}

int32_t ClosingStep() {
    return MessageWindow != nullptr ? MessageWindow->ClosingStep : 0;
}

bool WasShown() {
    return MessageWindow != nullptr && MessageWindow->WasShown;
}

bool InnCheck() {
    return MessageWindow != nullptr && MessageWindow->InnCheck;
}

void SetInnCheck(bool value) {
    if (MessageWindow != nullptr) MessageWindow->InnCheck = value;
}

int32_t InnPrice() {
    return MessageWindow != nullptr ? MessageWindow->InnPrice : 0;
}

TQorResultTarget ResultTarget() {
    return MessageWindow != nullptr ? MessageWindow->ResultTarget : TQorResultTarget();
}

void Prepare() {
    if (MessageWindow != nullptr) MessageWindow->Prepare();
}

void AddLine(const AnsiString& text) {
    if (MessageWindow != nullptr) MessageWindow->AddLine(text);
}

void AddChoice(const AnsiString& text) {
    if (MessageWindow != nullptr) MessageWindow->AddChoice(text);
}

int32_t LineCount() {
    return MessageWindow != nullptr ? MessageWindow->GetLineCount() : 0;
}

void Close() {
    if (MessageWindow != nullptr) MessageWindow->Close();
}

// Call after Prepare, which sets the cancel choice to 0 and resets the target; the other order
// would lose both.
void SetChoiceResult(int32_t cancelChoice, const TQorResultTarget& target) {
    if (MessageWindow == nullptr) return;
    MessageWindow->CancelChoice = cancelChoice;
    MessageWindow->ResultTarget = target;
}

// Also belongs after Prepare. A digit count of 0 or less leaves an ordinary message, as the window
// starts a number input only above 0.
void SetNumberInput(int32_t digits, int32_t variable) {
    if (MessageWindow == nullptr) return;
    MessageWindow->NumberDigits = digits;
    MessageWindow->NumberVariable = variable;
}

}  // namespace ScriptWindow
