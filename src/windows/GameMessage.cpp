/*
 * Runs the message window through the life of one message. Prepare places the window and resets
 * its state, AddLine and AddChoice then fill it, replacing names and variables as the text comes
 * in. Update, called once per frame, lets Type put out the text piece by piece, and only after the
 * last line does it take a number, a choice or the closing key. The outcome goes to a game
 * variable or to the result byte the interpreter named, and the window closes. Draw adds the
 * digits, the face and the blinking arrow, and the gold window follows along.
 */
#include "windows/GameMessage.h"

#include <algorithm>
#include <utility>

#include "engine/GlimraBoard.h"
#include "engine/HelperUtils.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/RunTime.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

TQorMessagePool* MessagePool = nullptr;
TQorMessageWindow* MessageWindow = nullptr;
// An empty pool gives an empty string, which a caller cannot tell from a stored empty line.
AnsiString TQorMessagePool::Pop() {
    if (Lines.empty()) return {};
    AnsiString line = std::move(Lines.front());
    Lines.pop_front();
    return line;
}

namespace {

// Module and line the choice assertion has always reported.
constexpr const char* kAssertModule = "GAMEWINDOWS";
constexpr int kAssertLine = 1137;

// The letters A to Z in upper case; every other byte as it is.
int UpperByte(int b) {
    return b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
}

// The hero's foot line on the screen, which a message on the map keeps
// clear of. Without a hero or a map: a fresh game's answer, the hero on the
// top-left tile of a map not scrolled.
int32_t HeroFootLine() {
    if (GameParty != nullptr && GameMap != nullptr) return GameParty->GetScreenY();
    return 16;
}

bool DecisionOrCancel() {
    return MainInput->IsPressed(ibDecision) || MainInput->IsPressed(ibCancel);
}

// Test play with Shift held shows text at once.
bool HeldInstant() {
    return TestPlayMode && MainInput->IsHeld(ibShift);
}

// Takes a getter rather than a sound, so the sound is looked up in GameSystem at the moment it
// plays.
void PlaySystemSound(TQorSound& (TQorgSystem::*sound)()) {
    GameSystem->PlaySound((GameSystem->*sound)());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the longest start of `s` that reads as an integer by
// TryStrToInt's rules, found in one pass; false when no start does. A
// start that reads stays readable as digits are added until a byte is no
// digit or the value leaves the range, so the longest readable start is the
// end of that run; "0x" alone reads only as its "0".
bool LongestIntegerPrefix(std::string_view s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    bool zeroBeforeX = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        zeroBeforeX = true;
        i += 2;
    }
    // Hex may fill all 32 bits, so "$FFFFFFFF" reads as -1; 2147483648 is allowed only behind a
    // minus sign. The 64-bit magnitude cannot overflow, because it is checked against the limit
    // after each digit.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t magnitude = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const int digit = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0) break;
        const uint64_t next = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (next > limit) break;
        magnitude = next;
        any = true;
    }
    if (!any) {
        if (!zeroBeforeX) return false;
        magnitude = 0;  // the start ending at the "0"
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negated while unsigned, so that -2147483648 needs no signed overflow.
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

}  // namespace

// ---- TQorMessageWindow --------------------------------------------------------

TQorMessageWindow::TQorMessageWindow() {
    Position = GameSystem != nullptr ? GameSystem->MessagePosition : 2;
}

bool TQorMessageWindow::FaceShown() {
    return GameSystem->HasFace();
}

bool TQorMessageWindow::FaceOnLeft() {
    return GameSystem->HasFace() && GameSystem->FaceRight == 0;
}

// Expects index on the '[' and moves it past the ']': for "\C[12]" it goes from 2 to 6 and 12 is
// returned. Without a '[' it returns -1 and index stays. Without a ']' the rest of the text is the
// argument and index ends one past the text's size, so callers must bound it before using it.
int32_t TQorMessageWindow::ParseNumberArgument(const AnsiString& text, int32_t& index) {
    const int64_t size = static_cast<int64_t>(text.size());
    if (index < 0 || index >= size || text[static_cast<size_t>(index)] != '[') return -1;
    const size_t start = static_cast<size_t>(index) + 1;
    size_t end = text.find(']', start);
    if (end == AnsiString::npos) end = text.size();
    int32_t result = -1;
    int32_t value = 0;
    if (LongestIntegerPrefix(std::string_view(text).substr(start, end - start), value))
        result = value;
    index = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(end) + 1, INT32_MAX));
    return result;
}

// Must run before the lines, choices, number input and inn flag of a message are set, because it
// clears them all.
void TQorMessageWindow::Prepare() {
    if (GameSystem->Scene != scField) {
        Position = 2;
        Setup(0, 160, 320, 80, false);
        WindowImage.Transparent = false;
    } else {
        Position = GameSystem->MessagePosition;
        if (GameSystem->MessageAvoidHero) {
            const int32_t foot = HeroFootLine();
            // A foot line of 100 puts the window at the bottom (y 160), one of 200 at the top (y
            // 0); from 113 to 151 the configured position stands.
            if (foot <= 112)
                Position = 2;
            else if (foot > 151)
                Position = 0;
        }
        // The last argument is true only for the first message since the window was hidden, so it
        // has to be read before WasShown is set below.
        Setup(0, WrapMul(80, Position), 320, 80, !WasShown);
        WasShown = true;
        // Cleared again for an opaque message, so that IsOpenAndOpaque keeps
        // telling the map which rows the window hides.
        WindowImage.Transparent = GameSystem->MessageTransparent == 1;
        if (WindowImage.Transparent) {
            WindowImage.FillRect(WindowImage.BoundsRect(), 0);
            SkinImage.FillRect(SkinImage.BoundsRect(), 0);
        }
    }
    Lines.clear();
    Columns = 1;
    ItemCount = 0;
    MarginX = 14;
    ItemWidth = WrapSub(Width, 28);
    Line = Index = PenX = Colour = WaitFrames = 0;
    Speed = 1;
    WaitKey = AutoClose = false;
    CancelChoice = 0;
    // Drops the previous question's target, so an answer to this message cannot land in that byte.
    ResultTarget.Reset();
    Number = NumberDigits = NumberVariable = 0;
    InnCheck = false;
    FNumberInputReady = false;
}

// Replaces \N[id] and \V[id] at once, so the text shows the values of this moment: "HP \V[3]"
// becomes "HP 40" while variable 3 is 40. The other codes stay in the line for Type to act on.
// Lines beyond kMaxLines are dropped.
void TQorMessageWindow::AddLine(const AnsiString& text) {
    if (GetLineCount() >= kMaxLines) return;
    if (Lines.empty() && text.rfind("\\$", 0) == 0) ShowGold();
    AnsiString out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char b = text[i];
        // Two-byte characters are copied whole, since in code pages such as Shift-JIS the second
        // byte can have the value of a backslash and would be taken for a code.
        if (IsLeadByte(b) && i + 1 < n) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        if (b != '\\' || i + 1 >= n) {
            out += b;
            ++i;
            continue;
        }
        const int code = UpperByte(static_cast<unsigned char>(text[i + 1]));
        if ((code == 'N' || code == 'V') && i + 2 < n && text[i + 2] == '[') {
            int32_t index = static_cast<int32_t>(std::min<size_t>(i + 2, INT32_MAX));
            const int32_t id = ParseNumberArgument(text, index);
            if (code == 'V') {
                out += FormatInt(GameSystem->GetVariable(id));
            } else if (id == 0) {
                // No first member to name: the name stays empty.
                if (TQorgPlayerItem* first = GamePartyInfo->GetMember(0)) out += first->GetName();
            } else {
                out += GameActors->GetActor(id)->GetName();
            }
            // An argument without its ']' leaves index at n + 1; the cut keeps i within the text.
            i = std::min(static_cast<size_t>(index), n);
        } else if (code == '\\') {
            // Both backslashes are kept, because Type reads the pair as one printed backslash and
            // a single one as the start of a code.
            out += "\\\\";
            i += 2;
        } else if (code == '_') {
            // Byte 1 stands for a narrow gap: Type advances the pen by 3 pixels for it instead of
            // 6.
            out += '\x01';
            i += 2;
        } else {
            out += b;
            ++i;
        }
    }
    Lines.push_back(std::move(out));
}

void TQorMessageWindow::AddChoice(const AnsiString& text) {
    // The first choice fixes where the items begin, below the lines already added: one line of
    // question gives 16 + 8 = 24.
    if (ItemCount == 0) MarginY = WrapAdd(WrapMul(GetLineCount(), 16), 8);
    AddLine("  " + text);
    ItemCount = WrapAdd(ItemCount, 1);
}

void TQorMessageWindow::ShowGold() {
    if (GameSystem->Scene != scField) return;
    if (GoldWindow.IsShown() && GoldWindow.ClosingStep == 0) return;
    // Sits at the screen edge away from the message: 208 + 32 = 240, the bottom, when the message
    // is at the top, else the top.
    const int32_t y = Position == 0 ? 208 : 0;
    // A close that has only just begun is undone with the last argument false, where a fresh
    // showing passes true.
    if (GoldWindow.ClosingStep == 1) {
        GoldWindow.Hide();
        GoldWindow.SetupAndRefresh(232, y, 88, 32, false);
    } else {
        GoldWindow.SetupAndRefresh(232, y, 88, 32, true);
    }
}

void TQorMessageWindow::Hide() {
    Lines.clear();
    GoldWindow.Hide();
    WasShown = false;
    TQorWindow::Hide();
}

void TQorMessageWindow::Close() {
    GoldWindow.Close();
    TQorWindow::Close();
    // In battle the window is hidden within the same call, without running through its closing
    // steps.
    if (GameSystem->Scene == scBattle) Hide();
}

// Returns true when this frame's work is done, false once every line has been typed. Line, Index
// and PenX keep the place between frames. While instant is set the loop goes on through pieces and
// codes without returning; each new line sets it afresh, so a \> lasts to the end of its line at
// most.
bool TQorMessageWindow::Type(bool& instant) {
    while (Line < GetLineCount()) {
        const AnsiString& text = Lines[static_cast<size_t>(Line)];
        const int64_t size = static_cast<int64_t>(text.size());
        // Past the end of the line reads as no byte (-1).
        auto byteAt = [&](int64_t i) -> int {
            return i >= 0 && i < size ? static_cast<unsigned char>(text[static_cast<size_t>(i)])
                                      : -1;
        };
        if (Index == 0) instant = HeldInstant();

        while (byteAt(Index) == '\\') {
            const int code = UpperByte(byteAt(int64_t{Index} + 1));
            if (code == 'C' || code == 'S') {
                Index = WrapAdd(Index, 2);
                // Index was just moved onto the '['; the call takes it past the ']'. An unreadable
                // number gives -1, which leaves the colour as it is but sets the speed to 1.
                // Neither code costs a frame.
                const int32_t n = ParseNumberArgument(text, Index);
                if (code == 'C') {
                    if (n >= 0 && n < 20) Colour = n;
                } else {
                    Speed = std::clamp(n, 1, 20);
                }
                continue;
            }
            if (code == '\\') {
                // Steps over the first backslash only; the second is then drawn below as an
                // ordinary byte.
                Index = WrapAdd(Index, 1);
                break;
            }
            switch (code) {
                case '!':
                    WaitKey = true;
                    break;
                case '$':
                    ShowGold();
                    break;
                case '.':
                    if (!instant) WaitFrames = 15;
                    break;
                case '|':
                    if (!instant) WaitFrames = 60;
                    break;
                case '>':
                    instant = true;
                    break;
                case '<':
                    instant = false;
                    break;
                case '^':
                    AutoClose = true;
                    break;
                default:
                    break;  // unknown, and a backslash that ends the line
            }
            // Restarts the blink, so the arrow shows as soon as the key wait begins.
            if (WaitKey) FrameCount = 0;
            Index = WrapAdd(Index, 2);
            if (!instant) {
                // A code costs at least the pause of the current speed, 3 frames at speed 4, but
                // never shortens a longer wait such as the 15 of \. here.
                WaitFrames = std::max(WaitFrames, WrapSub(Speed, 1));
                return true;
            }
        }

        // Bytes to draw in this step. At speed 1 two single-byte characters go together, at slower
        // speeds one. A two-byte character or a '$' pair is never split, and a backslash in second
        // place is left for the code loop.
        int32_t taken = 0;
        if (Index >= 0 && Index < size) {
            const int b0 = byteAt(Index);
            const int b1 = byteAt(int64_t{Index} + 1);
            if (b1 < 0)
                taken = 1;  // the last byte, a lone lead byte too
            else if (IsLeadByte(static_cast<unsigned char>(b0)))
                taken = 2;
            else if (IsLeadByte(static_cast<unsigned char>(b1)) || b1 == '\\')
                taken = 1;
            else if (b1 == '$' && b0 != '$')
                taken = 1;
            else if (Speed > 1 &&
                     !(b0 == '$' && (b1 == '$' || IsLatinLetter(static_cast<char>(b1)))))
                taken = 1;
            else
                taken = 2;
            const AnsiString piece =
                text.substr(static_cast<size_t>(Index), static_cast<size_t>(taken));
            // Text past the right limit is not drawn, though it is still stepped through. A face
            // on either side takes 72 pixels from the limit.
            if (PenX <= (FaceShown() ? 226 : 298))
                DrawText(WrapAdd(PenX, FaceOnLeft() ? 80 : 8), WrapAdd(WrapMul(Line, 16), 8), piece,
                         Colour, true);
            Index = WrapAdd(Index, taken);
            int32_t advance = 6 * taken;
            // "$$" takes two bytes but moves the pen only 6 pixels, the width of one.
            if (piece == "$$") advance -= 6;
            for (char c : piece)
                if (c == '\x01') advance -= 3;
            PenX = WrapAdd(PenX, advance);
        }

        if (Index < 0 || Index >= size) {
            Index = 0;
            PenX = 0;
            ++Line;
            if (Line >= GetLineCount()) {
                FrameCount = 0;
                if (ItemCount > 0) {
                    if (FaceShown()) {
                        ItemWidth = WrapSub(Width, 100);
                        MarginX = FaceOnLeft() ? 86 : 14;
                    }
                    // Input opens only now, so no choice can be made while text is still being
                    // typed.
                    SetInputEnabled(true);
                }
                WaitFrames = 1;
                return true;
            }
        }
        if (!instant) {
            // Speed 5 waits 5 frames after a two-byte piece and 2 after a single byte (5 / 2
            // rounded down).
            if (Speed > 1) WaitFrames = std::max(WaitFrames, taken * Speed / 2);
            return true;
        }
    }
    return false;
}

// Each digit becomes one item in a row of its own under the text, 12 pixels apart, so the cursor
// moves from digit to digit.
void TQorMessageWindow::SetUpNumberInput() {
    NumberDigits = std::clamp(NumberDigits, 1, kMaxDigits);
    Columns = NumberDigits;
    ItemCount = NumberDigits;
    MarginX = FaceOnLeft() ? 92 : 20;
    MarginY = WrapAdd(WrapMul(GetLineCount(), 16), 8);
    ItemWidth = 6;
    ColumnWidth = 12;
    FNumberInputReady = true;
    SetInputEnabled(true);
}

void TQorMessageWindow::UpdateNumberInput() {
    AnsiString digits = FormatDigits(Number, NumberDigits);
    if (Cursor < 0 || static_cast<size_t>(Cursor) >= digits.size()) return;
    char& digit = digits[static_cast<size_t>(Cursor)];
    if (digit < '0' || digit > '9') return;
    if (MainInput->IsRepeated(ibDown)) {
        // Adding 9 modulo 10 counts down by one: 0 turns into 9. Neighbouring digits are not
        // touched, as there is no carry.
        digit = static_cast<char>('0' + (digit - '0' + 9) % 10);
        PlaySystemSound(&TQorgSystem::CursorSound);
    }
    if (MainInput->IsRepeated(ibUp)) {
        digit = static_cast<char>('0' + (digit - '0' + 1) % 10);
        PlaySystemSound(&TQorgSystem::CursorSound);
    }
    Number = StrToIntDef(digits, Number);
}

void TQorMessageWindow::DecideChoice() {
    if (MainInput->IsPressed(ibDecision)) {
        // The first choice accepts the inn's offer; with too little gold the buzzer sounds and the
        // question stays open.
        if (InnCheck && Cursor == 0 && GamePartyInfo->Gold < InnPrice) {
            PlaySystemSound(&TQorgSystem::BuzzerSound);
        } else {
            PlaySystemSound(&TQorgSystem::DecisionSound);
            // Never given a byte: the interpreter's fault. A byte whose frame
            // has ended since (a page change drops a parallel script while its
            // question is up) takes nothing, and the window closes as usual.
            if (!ResultTarget.IsNamed()) throw EAssertionFailed(kAssertModule, kAssertLine);
            ResultTarget.Write(static_cast<uint8_t>(Cursor));
            Close();
        }
    }
    if (MainInput->IsPressed(ibCancel) && CancelChoice != 0) {
        PlaySystemSound(&TQorgSystem::CancelSound);
        // CancelChoice counts from 1 while the result counts from 0, so 2 writes 1. A value of 0
        // makes the cancel key do nothing.
        ResultTarget.Write(static_cast<uint8_t>(WrapSub(CancelChoice, 1)));
        Close();
    }
}

void TQorMessageWindow::Update() {
    if (!IsShown()) return;
    TQorWindow::Update();
    GoldWindow.Update();
    if (OpeningStep != kOpenStep) return;
    // The frame that brings the count to 0 is still spent, so a wait of 15 holds back 15 updates.
    if (WaitFrames > 0) {
        --WaitFrames;
        return;
    }
    if (WaitKey) {
        if (!DecisionOrCancel()) return;
        WaitKey = false;
    }
    bool instant = HeldInstant();
    if (Type(instant)) return;

    // Reached only when Type has nothing left, so the digits appear after the whole text.
    if (!FNumberInputReady && NumberDigits > 0) SetUpNumberInput();
    if (InputEnabled) {
        if (FNumberInputReady) {
            // Runs before the decision key is looked at, so a digit changed in the same frame is
            // part of the stored number.
            UpdateNumberInput();
            if (MainInput->IsPressed(ibDecision)) {
                PlaySystemSound(&TQorgSystem::DecisionSound);
                GameSystem->SetVariable(NumberVariable, Number);
                Close();
            }
        } else {
            DecideChoice();
        }
    } else if (AutoClose || DecisionOrCancel()) {
        Close();
    }
}

void TQorMessageWindow::Draw() {
    if (FNumberInputReady && IsShown()) {
        const AnsiString digits = FormatDigits(Number, NumberDigits);
        RedrawItem(Cursor, true);
        // The digit cells are cleared and written anew on each draw, since Number may have changed
        // in Update.
        Contents.FillRect(GetContentsRect(Cursor), 0);
        const int32_t y = WrapAdd(WrapMul(GetLineCount(), 16), 8);
        for (size_t i = 0; i < digits.size(); ++i)
            DrawText(WrapAdd(MarginX, static_cast<int32_t>(12 * i)), y, digits.substr(i, 1), 0,
                     true);
    }
    TQorWindow::Draw();
    if (IsShown() && OpeningStep == kOpenStep) {
        TGlimraBoard& board = ScreenBoard();
        if (FaceShown()) {
            TGlimraSheet& face = GameSystem->FaceSheet;
            board.Draw(WrapAdd(X, FaceOnLeft() ? 16 : 256), WrapAdd(Y, 16), face,
                       face.BoundsRect());
        }
        const bool complete = Line >= GetLineCount();
        // The arrow is on for 20 frames and off for 20, and shows only when a key press is what
        // the window waits for: at a \! or after the last line, but not with choices, a number or
        // an automatic close.
        if (!InputEnabled && NumberDigits == 0 && !AutoClose && Mod(Div(FrameCount, 20), 2) == 0 &&
            (WaitKey || complete))
            GameSystem->SystemGraphic.DrawDownArrow(board, WrapSub(WrapAdd(X, Div(Width, 2)), 8),
                                                    WrapSub(WrapAdd(Y, Height), 8));
    }
    GoldWindow.Draw();
}
