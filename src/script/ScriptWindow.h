// The interpreter's view of the message window: whether it is shown or
// closing, the inn offer it holds, and the calls that fill it with a
// message, choices or a number input. Kept in one place so that the
// interpreter's gates read the window the same way everywhere.
#pragma once

#include <cstdint>

#include "platform/AnsiString.h"
#include "script/ScriptResult.h"

namespace ScriptWindow {

// Shown: opening, open or closing (until the close has finished).
bool Shown();
// 0 while not closing, else the step of the close (1 in its first frame).
int32_t ClosingStep();
// The window was shown on the map since it was last hidden.
bool WasShown();
// The message is an inn offer, and its price.
bool InnCheck();
void SetInnCheck(bool value);
int32_t InnPrice();
// Where the window writes the choice made.
TQorResultTarget ResultTarget();

void Prepare();
void AddLine(const AnsiString& text);
void AddChoice(const AnsiString& text);
int32_t LineCount();
void Close();
// The choices' cancel setting and the byte that receives the choice.
void SetChoiceResult(int32_t cancelChoice, const TQorResultTarget& target);
void SetNumberInput(int32_t digits, int32_t variable);

}  // namespace ScriptWindow
