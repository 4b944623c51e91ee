/*
 * Draws the windows' contents and cursor into off-screen sheets and puts the finished picture on
 * the screen board once a frame. Setup sizes the sheets and keeps a clean copy of the skin;
 * DrawItem then fills Contents, and RedrawItem or Compose layers skin, cursor and contents into
 * WindowImage, which Draw stretches onto the board. Setup has to come first, and the lists set
 * Columns before it and ItemCount after it. Update advances the opening and closing steps, then
 * input, blink and slide, so Draw shows the state Update left. The list windows refresh their help
 * line after the base Update, once the cursor has moved.
 */
#include "windows/GameWindows.h"

#include <algorithm>
#include <cstring>

#include "data/DataBaseObj.h"
#include "data/QD_Item.h"
#include "data/QD_Skill.h"
#include "data/QD_Vocabulary.h"
#include "engine/GlimraBoard.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/RunTime.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

namespace {

TQorSystemGraphic& Skin() {
    return GameSystem->SystemGraphic;
}

void PlayCursorSound() {
    GameSystem->PlaySound(GameSystem->CursorSound());
}

// The rectangle of a place and a size, in 32-bit wrap-around.
TRect SizedRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return Rect(x, y, WrapAdd(x, width), WrapAdd(y, height));
}

// Indices as they are, index 0 included; both sheets have one size.
void CopyPixels(TGlimraSheet& dst, const TGlimraSheet& src) {
    const size_t n = static_cast<size_t>(src.Width()) * static_cast<size_t>(src.Height());
    // Sheets of different or zero size are left alone, so a redraw of a hidden window, whose
    // sheets have no pixels, copies nothing.
    if (n > 0 && dst.Width() == src.Width() && dst.Height() == src.Height())
        std::memcpy(dst.Pixels(), src.Pixels(), n);
}

void ZeroPixels(TGlimraSheet& sheet) {
    sheet.FillRect(sheet.BoundsRect(), 0);
}

// A rectangle of `src` onto the same place of `dst`, index 0 included.
void RestoreRect(TGlimraSheet& dst, const TGlimraSheet& src, const TRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    dst.Draw(rect.Left, rect.Top, src, rect);
}

// True for frames 0 to 19, false for 20 to 39, and so on.
bool IsEven(int32_t frames) {
    return Mod(Div(frames, 20), 2) == 0;
}

// Item and skill records by id, nullptr for an id the database lacks (a
// save made with another version of the game).
const TQorItemItem* ItemRecord(int32_t id) {
    return static_cast<const TQorItemItem*>(DbItems->FindItem(id));
}
const TQorSkillItem* SkillRecord(int32_t id) {
    return static_cast<const TQorSkillItem*>(DbSkills->FindItem(id));
}

}  // namespace

// ---- TQorWindow -----------------------------------------------------------------

TQorWindow::TQorWindow() = default;

// The lower bound keeps the Mod in GetContentsRect and Compose from dividing by zero: a height of
// 0 gives VisibleRows -1, and the sum would be 0.
int32_t TQorWindow::RingRows() const {
    return std::max(WrapAdd(VisibleRows, 1), 1);
}

// Columns is an input here and must be set beforehand, since the cell widths come from it: 320
// pixels in 2 columns give a ColumnWidth of 160 and an ItemWidth of 144.
void TQorWindow::Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate) {
    if (Columns < 1) Columns = 1;
    X = x;
    Y = y;
    Width = width;
    Height = height;
    ColumnWidth = Div(Width, Columns);
    RowHeight = kRowHeight;
    VisibleRows = Div(WrapSub(Height, 16), 16);
    MarginX = 8;
    MarginY = 8;
    ItemWidth = WrapSub(ColumnWidth, 16);
    ItemHeight = kRowHeight;
    ItemCount = VisibleRows;
    Cursor = 0;
    TopRow = 0;
    Active = false;
    InputEnabled = false;
    BlinkCount = 0;
    FrameCount = 0;
    WindowImage.SetSize(Width, Height);
    SkinImage.SetSize(Width, Height);
    // The extra 16 pixels hold the spare row slot: a height of 80 has 4 visible rows, and 96 is
    // two margins of 8 plus 5 slots of 16.
    Contents.SetSize(Width, WrapAdd(Height, 16));
    const TGlimraSheet& skin = Skin().Skin;
    for (int32_t i = 0; i < 256; ++i) {
        const TGlimraPaletteEntry& e = skin.Palette[static_cast<size_t>(i)];
        WindowImage.SetPaletteEntry(i, e.Red, e.Green, e.Blue);
    }
    WindowImage.UpdatePalette();
    ZeroPixels(WindowImage);
    Skin().DrawWindowBack(WindowImage, 0, 0, Width, Height);
    // This copy is taken before any cursor or text is drawn, so that RedrawItem and Compose can
    // erase both by copying from it.
    CopyPixels(SkinImage, WindowImage);
    ZeroPixels(Contents);
    Contents.Transparent = true;
    OpeningStep = animate ? 1 : kOpenStep;
    // A later closing step stays. Update finishes it first and, finding OpeningStep set, does not
    // hide the window but goes on to open it.
    if (ClosingStep == 1) ClosingStep = 0;
}

void TQorWindow::SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height,
                                 bool animate) {
    Setup(x, y, width, height, animate);
    Refresh();
}

// The row counts from TopRow, so the place changes with scrolling. With 2 columns of 160, item 3
// at TopRow 0 lies at left 164, top 24, and is 152 wide: the item width plus 4 pixels on both
// sides.
TRect TQorWindow::GetItemRect(int32_t index) {
    const int32_t left = WrapSub(WrapAdd(WrapMul(Mod(index, Columns), ColumnWidth), MarginX), 4);
    const int32_t top = WrapAdd(WrapMul(WrapSub(Div(index, Columns), TopRow), RowHeight), MarginY);
    return SizedRect(left, top, WrapAdd(ItemWidth, 8), ItemHeight);
}

// Unlike GetItemRect this does not depend on TopRow, so a row keeps its slot while the list
// scrolls. With 4 visible rows the ring has 5 slots, and row 6 lies in slot 1 at top 24.
TRect TQorWindow::GetContentsRect(int32_t index) {
    const int32_t left = WrapSub(WrapAdd(WrapMul(Mod(index, Columns), ColumnWidth), MarginX), 4);
    const int32_t slot = Mod(Div(index, Columns), RingRows());
    const int32_t top = WrapAdd(WrapMul(slot, RowHeight), MarginY);
    return SizedRect(left, top, WrapAdd(ItemWidth, 8), ItemHeight);
}

void TQorWindow::DrawItem(int32_t, int32_t, int32_t) {}

void TQorWindow::RedrawItem(int32_t index, bool withCursor) {
    const TRect r = GetItemRect(index);
    RestoreRect(WindowImage, SkinImage, r);
    // The cursor goes between skin and contents, so the item's text stays on top of it. With input
    // enabled its picture changes every 10 counts; otherwise picture 1 stays.
    if (Active && withCursor)
        Skin().DrawCursor(WindowImage, r, InputEnabled ? Mod(Div(BlinkCount, 10), 2) : 1);
    const TRect c = GetContentsRect(index);
    if (c.Width() > 0 && c.Height() > 0) WindowImage.Draw(r.Left, r.Top, Contents, c);
}

void TQorWindow::Refresh() {
    CopyPixels(WindowImage, SkinImage);
    ZeroPixels(Contents);
    Contents.Transparent = true;
    // A list far beyond any screen has no visible cell worth drawing; the
    // counts stay 64-bit so that no index wraps into a real item.
    const int64_t cells = std::clamp<int64_t>(int64_t{VisibleRows} * Columns, 0, 4096);
    const int64_t first = int64_t{TopRow} * Columns;
    for (int64_t k = 0; k < cells; ++k) {
        const int64_t index = first + k;
        if (index < 0 || index >= ItemCount) continue;
        const TRect c = GetContentsRect(static_cast<int32_t>(index));
        // The 4 pixels undo the cursor margin of the cell, so the text of the first column starts
        // at MarginX. Contents must be complete before the second loop copies its cells to
        // WindowImage.
        DrawItem(WrapAdd(c.Left, 4), c.Top, static_cast<int32_t>(index));
    }
    for (int64_t k = 0; k < cells; ++k) {
        const int64_t index = first + k;
        if (index < INT32_MIN || index > INT32_MAX) continue;
        RedrawItem(static_cast<int32_t>(index), false);
    }
}

void TQorWindow::Hide() {
    // This redraws the cursor's cell, so it comes before the sheets are freed.
    SetActive(false);
    OpeningStep = 0;
    ClosingStep = 0;
    WindowImage.FreeImage();
    SkinImage.FreeImage();
    Contents.FreeImage();
}

void TQorWindow::Close() {
    if (!IsShown()) return;
    // Draws the list without its cursor, so the closing squash shows plain contents.
    Refresh();
    SetActive(false);
    // Zero tells Update to hide the window when the squash ends, even if it was still opening.
    OpeningStep = 0;
    ClosingStep = 1;
}

void TQorWindow::DrawText(int32_t x, int32_t y, const AnsiString& text, int32_t colour,
                          bool direct) {
    Skin().DrawText(Contents, x, y, text, colour);
    // Only at top row 0 do window and Contents coordinates agree, so one rectangle serves both
    // sheets. It allows 6 pixels a byte and one more: 5 bytes take 31.
    if (direct && TopRow == 0) {
        const int64_t w = std::min<int64_t>(6 * static_cast<int64_t>(text.size()) + 1, INT32_MAX);
        const TRect r = SizedRect(x, WrapAdd(y, 2), static_cast<int32_t>(w), 13);
        WindowImage.Draw(r.Left, r.Top, Contents, r);
    }
}

// Takes the cursor off the old cell but does not draw it on the new one; Update does that at its
// next blink step. Scrolling here jumps without a slide: with 4 visible rows, row 6 makes TopRow
// 3.
void TQorWindow::SetCursor(int32_t index) {
    RedrawItem(Cursor, false);
    Cursor = std::min(index, WrapSub(ItemCount, 1));
    const int32_t row = Div(Cursor, Columns);
    if (row < TopRow)
        SetTopRow(row);
    else if (int64_t{row} >= int64_t{TopRow} + VisibleRows)
        SetTopRow(WrapAdd(WrapSub(row, VisibleRows), 1));
}

void TQorWindow::SetTopRow(int32_t row) {
    TopRow = row;
    Refresh();
}

void TQorWindow::SetActive(bool value) {
    Active = value;
    if (!value) InputEnabled = false;
    BlinkCount = 0;
    RedrawItem(Cursor, true);
}

void TQorWindow::SetInputEnabled(bool value) {
    InputEnabled = value;
    if (value) Active = true;
    BlinkCount = 0;
    RedrawItem(Cursor, true);
}

void TQorWindow::UpdateCursor() {
    const bool down = MainInput->IsRepeated(ibDown);
    const bool up = MainInput->IsRepeated(ibUp);
    const bool right = MainInput->IsRepeated(ibRight);
    const bool left = MainInput->IsRepeated(ibLeft);
    const int64_t count = ItemCount;
    int64_t cursor = Cursor;
    if (Columns == 1) {
        // A list longer than the view stops at its ends, while one that fits wraps around: with 3
        // items, down from item 2 leads to item 0.
        if (count > VisibleRows) {
            if (down) cursor = std::min(cursor + 1, count - 1);
            if (up) cursor = std::max<int64_t>(cursor - 1, 0);
        } else if (count > 0) {
            if (down) cursor = (cursor + 1) % count;
            if (up) cursor = (cursor - 1 + count) % count;
        }
    } else {
        // Down also works without an item straight below, as long as rows remain under the view;
        // it then lands on the last item. With 9 items in 2 columns and 4 rows shown from the top,
        // item 7 leads to item 8. With 7 items, item 5 stays put.
        if (down && (cursor < count - Columns ||
                     int64_t{Columns} * (int64_t{TopRow} + VisibleRows) < count))
            cursor = std::min(cursor + Columns, count - 1);
        if (up && cursor >= Columns) cursor -= Columns;
        if (right && cursor < count - 1) ++cursor;
        if (left && cursor > 0) --cursor;
    }
    Cursor = static_cast<int32_t>(std::clamp<int64_t>(cursor, 0, INT32_MAX));
    const int32_t row = Div(Cursor, Columns);
    if (row < TopRow)
        ScrollUp();
    else if (int64_t{row} >= int64_t{TopRow} + VisibleRows)
        ScrollDown();
}

// The entering row's slot is the one not on view: at TopRow 2 with 4 visible rows, rows 2 to 5 use
// slots 2, 3, 4 and 0, and row 6 goes into slot 1. The index is worked out from the old TopRow, so
// TopRow changes last.
void TQorWindow::ScrollDown() {
    const int64_t first = (int64_t{TopRow} + VisibleRows) * Columns;
    for (int32_t k = 0; k < Columns; ++k) {
        const int64_t index = first + k;
        if (index < INT32_MIN || index > INT32_MAX) continue;
        const TRect c = GetContentsRect(static_cast<int32_t>(index));
        // The slot still holds a row that scrolled out earlier; clearing it also blanks the places
        // after the last item.
        Contents.FillRect(c, 0);
        if (index >= 0 && index < ItemCount)
            DrawItem(WrapAdd(c.Left, 4), c.Top, static_cast<int32_t>(index));
    }
    TopRow = WrapAdd(TopRow, 1);
    // TopRow is already the new one, so the offset starts a full row back and the picture slides
    // from the old view.
    ScrollOffset = -kRowHeight;
}

void TQorWindow::ScrollUp() {
    // The row above the view takes the spare slot in the same way, and the slide starts with the
    // opposite sign.
    const int64_t first = (int64_t{TopRow} - 1) * Columns;
    for (int32_t k = 0; k < Columns; ++k) {
        const int64_t index = first + k;
        if (index < INT32_MIN || index > INT32_MAX) continue;
        const TRect c = GetContentsRect(static_cast<int32_t>(index));
        Contents.FillRect(c, 0);
        if (index >= 0 && index < ItemCount)
            DrawItem(WrapAdd(c.Left, 4), c.Top, static_cast<int32_t>(index));
    }
    TopRow = WrapSub(TopRow, 1);
    ScrollOffset = kRowHeight;
}

void TQorWindow::Compose() {
    CopyPixels(WindowImage, SkinImage);
    const int64_t v = VisibleRows, r = kRowHeight, s = ScrollOffset;
    const int64_t d = Mod(TopRow, RingRows());
    // The view is cut in two where the ring ends: e is the height of the first strip, and the
    // second continues from the first slot. With 4 visible rows, TopRow 3 and offset -12, c is 36
    // and e is 44: 44 pixels from y 44, then 20 from y 8, together the 64 of the view.
    const int64_t e = std::min(r * (v + 1 - d) - s, r * v);
    const int64_t c = s + d * r;
    auto strip = [&](int64_t fromY, int64_t height, int64_t toY) {
        if (height <= 0) return;
        const int64_t top = std::clamp<int64_t>(fromY, INT32_MIN / 2, INT32_MAX / 2);
        const int64_t h = std::min<int64_t>(height, INT32_MAX / 2);
        WindowImage.Draw(0, static_cast<int32_t>(std::clamp<int64_t>(toY, INT32_MIN, INT32_MAX)),
                         Contents,
                         Rect(0, static_cast<int32_t>(top), Width, static_cast<int32_t>(top + h)));
    };
    strip(MarginY + c, e, MarginY);
    strip(MarginY, c - r, MarginY + e);
}

void TQorWindow::Update() {
    FrameCount = WrapAdd(FrameCount, 1);
    // Closing goes before opening, and only one of them advances in a frame.
    if (ClosingStep >= 1 && ClosingStep <= kCloseStep)
        ++ClosingStep;
    else if (OpeningStep >= 1 && OpeningStep < kOpenStep)
        ++OpeningStep;
    if (ClosingStep >= kCloseStep) {
        // Hide is virtual, so a derived window takes its help and status windows away at the same
        // moment.
        if (OpeningStep == 0) Hide();
        ClosingStep = 0;
    }
    if (!IsOpen() || !Active) return;
    if (ScrollOffset == 0) {
        if (InputEnabled) {
            const int32_t old = Cursor;
            UpdateCursor();
            if (Cursor != old) {
                PlayCursorSound();
                RedrawItem(old, false);
                // A count of 0 makes the blink test below draw the cursor on its new cell in this
                // same frame.
                BlinkCount = 0;
            }
        }
        if (Mod(BlinkCount, 10) == 0) RedrawItem(Cursor, true);
        BlinkCount = WrapAdd(BlinkCount, 1);
    }
    if (ScrollOffset != 0) {
        // A scroll begun by a key above takes its first step in the same frame: -12, -8, -4, 0.
        // Input is not read until it has ended.
        ScrollOffset =
            ScrollOffset > 0 ? std::max(ScrollOffset - 4, 0) : std::min(ScrollOffset + 4, 0);
        if (ScrollOffset == 0) {
            // Draw composes only while the offset is not 0, so the resting picture has to be made
            // here. The next frame's blink step puts the cursor back.
            Compose();
            BlinkCount = 0;
            RedrawItem(Cursor, false);
        }
    }
}

// At a height of 80, opening step 1 cuts 40 pixels from both edges, leaving nothing, step 4 cuts
// 22, and step 8 none. Closing step 1 cuts 5.
int32_t TQorWindow::SquashPixels() const {
    // The fraction stays in extended precision up to the truncation: at a
    // height of 112 the first closing step cuts exactly 8 pixels.
    long double f;
    if (ClosingStep == kCloseStep)
        f = 0.5L;
    else if (ClosingStep >= 1 && ClosingStep < kCloseStep)
        f = static_cast<long double>(ClosingStep) / 7 / 2;
    else if (OpeningStep >= 1)
        f = (1 - static_cast<long double>(OpeningStep - 1) / 7) / 2;
    else
        f = 0.5L;
    return Trunc(static_cast<long double>(Height) * f);
}

void TQorWindow::Draw() {
    if (!IsShown()) return;
    if (ScrollOffset != 0) Compose();
    TGlimraBoard& board = ScreenBoard();
    const int32_t c = SquashPixels();
    const TRect dst = Rect(X, WrapAdd(Y, c), WrapAdd(X, Width), WrapSub(WrapAdd(Y, Height), c));
    if (dst.Height() > 0 && dst.Width() > 0)
        board.StretchDraw(dst, WindowImage, WindowImage.BoundsRect());
    if (IsEven(FrameCount)) {
        const int32_t ax = WrapSub(WrapAdd(X, Div(Width, 2)), 8);
        if (TopRow > 0) Skin().DrawUpArrow(board, ax, Y);
        // Shown while items remain below the view: with 2 columns and 4 rows, 9 items show it at
        // TopRow 0 but not at TopRow 1.
        if ((int64_t{TopRow} + VisibleRows) * Columns < ItemCount)
            Skin().DrawDownArrow(board, ax, WrapSub(WrapAdd(Y, Height), 8));
    }
}

// ---- TQorGoldWindow -----------------------------------------------------------

void TQorGoldWindow::Refresh() {
    TQorWindow::Refresh();
    // Until the window is open only the blank background is drawn.
    if (!IsOpen()) return;
    const AnsiString& currency = DbVocabulary->Currency;
    const int64_t l = static_cast<int64_t>(currency.size());
    const int32_t right =
        static_cast<int32_t>(std::max<int64_t>(int64_t{Width} - 6 * l, INT32_MIN));
    // Set from the right edge at 6 pixels a character: six digits take 36 pixels and end at right
    // - 8, where the currency word begins, which itself ends 8 pixels before the edge.
    DrawText(WrapSub(right, 44), 8, FormatWidth(GamePartyInfo->Gold, 6), 0, true);
    DrawText(WrapSub(right, 8), 8, currency, 1, true);
}

// A window set up without animation is normally open before its first Update, so no change is seen
// here and its owner must call Refresh, as SetupAndRefresh does. The same holds when the gold
// changes while the window is open.
void TQorGoldWindow::Update() {
    const bool wasOpen = IsOpen();
    TQorWindow::Update();
    if (IsOpen() != wasOpen) Refresh();
}

// ---- TQorHelpWindow -----------------------------------------------------------

void TQorHelpWindow::SetText(const AnsiString& text) {
    AnsiString narrow;
    narrow.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Whole characters are stepped over, so a byte inside a longer character is never taken
        // for a space.
        const size_t n = CharLengthAt(text, i);
        if (n == 1 && text[i] == ' ')
            narrow += '\x01';
        else
            narrow.append(text, i, n);
        i += n;
    }
    // The comparison uses the converted text because Text holds that form. The list windows call
    // this every frame, and a raw text with spaces would differ and be redrawn each time.
    if (narrow == Text) return;
    Text = std::move(narrow);
    Refresh();
}

void TQorHelpWindow::Refresh() {
    TQorWindow::Refresh();
    DrawText(8, 8, Text, 0, true);
}

void TQorHelpWindow::Hide() {
    Text.clear();
    TQorWindow::Hide();
}

// ---- TQorItemWindow -----------------------------------------------------------

namespace {

// "：", the full-width colon before a quantity.
const char* const kQuantityColon = "\xA3\xBA";

void SetupHelp(TQorHelpWindow& help) {
    help.Setup(0, 0, 320, 32, false);
    // The help window has just been drawn blank: its old text must not keep
    // the next SetText from drawing the same text again.
    help.Text.clear();
}

// The list fills the screen below the help line in the menu, with 12 rows, and only the bottom 80
// pixels elsewhere, with 4.
void SetupListWindow(TQorWindow& list, TQorHelpWindow& help) {
    SetupHelp(help);
    if (GameSystem->Scene == scMenu)
        list.Setup(0, 32, 320, 208, false);
    else
        list.Setup(0, 160, 320, 80, false);
}

}  // namespace

void TQorItemWindow::Setup(int32_t actorId) {
    ActorId = actorId;
    Columns = 2;
    SetupListWindow(*this, HelpWindow);
    // Setup has put VisibleRows here, so the real count must follow it and precede Refresh.
    ItemCount = GamePartyInfo->ItemCount;
    SetInputEnabled(true);
    Refresh();
    UpdateHelp();
}

void TQorItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
    const int32_t itemId = GamePartyInfo->GetItemId(index);
    const TQorItemItem* item = ItemRecord(itemId);
    const bool usable = ActorId > 0 ? GameActors->GetActor(ActorId)->CanUseItem(itemId)
                                    : GamePartyInfo->CanUseItem(itemId);
    const int32_t colour = usable ? 0 : 3;
    // An item without a record keeps its place and its quantity, with a blank name.
    DrawText(x, y, item != nullptr ? item->Name : AnsiString(), colour, false);
    DrawText(WrapAdd(x, 120), y,
             kQuantityColon + FormatWidth(GamePartyInfo->GetItemCountAt(index), 2), colour, false);
}

void TQorItemWindow::UpdateHelp() {
    const TQorItemItem* item = nullptr;
    if (Cursor >= 0 && Cursor < ItemCount) item = ItemRecord(GamePartyInfo->GetItemId(Cursor));
    HelpWindow.SetText(item != nullptr ? item->Description : AnsiString());
}

// Also reached at the end of a close, so the help line stays whole until the list has finished
// closing.
void TQorItemWindow::Hide() {
    TQorWindow::Hide();
    HelpWindow.Hide();
}

void TQorItemWindow::Update() {
    TQorWindow::Update();
    if (IsOpen()) UpdateHelp();
}

void TQorItemWindow::Draw() {
    TQorWindow::Draw();
    HelpWindow.Draw();
}

int32_t TQorItemWindow::GetSelectedItem() const {
    if (Cursor < 0 || Cursor >= ItemCount) return 0;
    return GamePartyInfo->GetItemId(Cursor);
}

// ---- TQorSkillWindow ----------------------------------------------------------

void TQorSkillWindow::Setup(int32_t actorId) {
    ActorId = actorId;
    TQorgPlayerItem& actor = *GameActors->GetActor(actorId);
    Columns = 2;
    SetupHelp(HelpWindow);
    if (GameSystem->Scene == scMenu) {
        StatusWindow.Setup(0, 32, 320, 32, false);
        // The qualified name is needed because this class's own Setup hides the one of the base.
        TQorWindow::Setup(0, 64, 320, 176, false);
        DrawStatusLine();
    } else {
        TQorWindow::Setup(0, 160, 320, 80, false);
    }
    ItemCount = actor.SkillCount;
    SetInputEnabled(true);
    Refresh();
    UpdateHelp();
}

// The texts go straight into the window and no DrawItem repeats them, so a Refresh of StatusWindow
// would wipe them. They show the values at Setup and do not follow later changes.
void TQorSkillWindow::DrawStatusLine() {
    TQorgPlayerItem& actor = *GameActors->GetActor(ActorId);
    TQorWindow& w = StatusWindow;
    w.DrawText(8, 8, actor.GetName(), 0, true);
    w.DrawText(88, 8, DbVocabulary->LevelLabel, 1, true);
    w.DrawText(100, 8, FormatWidth(actor.GetLevel(), 2), 0, true);
    w.DrawText(132, 8, actor.GetConditionName(), actor.GetConditionColor(), true);
    w.DrawText(192, 8, DbVocabulary->HPLabel, 1, true);
    w.DrawText(204, 8, FormatWidth(actor.HP, 3), actor.GetHPColor(), true);
    w.DrawText(222, 8, "/" + FormatWidth(actor.GetMaxHP(), 3), 0, true);
    w.DrawText(258, 8, DbVocabulary->SPLabel, 1, true);
    w.DrawText(270, 8, FormatWidth(actor.SP, 3), actor.GetSPColor(), true);
    w.DrawText(288, 8, "/" + FormatWidth(actor.GetMaxSP(), 3), 0, true);
}

void TQorSkillWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
    TQorgPlayerItem& actor = *GameActors->GetActor(ActorId);
    const int32_t skillId = actor.GetSkill(index);
    const TQorSkillItem* skill = SkillRecord(skillId);
    int32_t cost = skill != nullptr ? skill->SPCost : 0;
    // Half is rounded up: a cost of 5 becomes 3, 4 becomes 2, and 0 stays 0.
    if (actor.HalvesSPCost()) cost = Div(WrapAdd(cost, 1), 2);
    const int32_t colour = actor.CanUseSkill(skillId) ? 0 : 3;
    DrawText(x, y, skill != nullptr ? skill->Name : AnsiString(), colour, false);
    DrawText(WrapAdd(x, 120), y, "-" + FormatWidth(cost, 3), colour, false);
}

void TQorSkillWindow::UpdateHelp() {
    const TQorSkillItem* skill = SkillRecord(GetSelectedSkill());
    HelpWindow.SetText(skill != nullptr ? skill->Description : AnsiString());
}

void TQorSkillWindow::Hide() {
    TQorWindow::Hide();
    HelpWindow.Hide();
    StatusWindow.Hide();
}

void TQorSkillWindow::Update() {
    TQorWindow::Update();
    if (IsOpen()) UpdateHelp();
}

void TQorSkillWindow::Draw() {
    TQorWindow::Draw();
    HelpWindow.Draw();
    StatusWindow.Draw();
}

int32_t TQorSkillWindow::GetSelectedSkill() const {
    if (Cursor < 0 || Cursor >= ItemCount) return 0;
    return GameActors->GetActor(ActorId)->GetSkill(Cursor);
}

// Needs Setup first, which stores the actor and the item count that SetCursor limits the index to.
void TQorSkillWindow::SelectSkill(int32_t skillId) {
    TQorgPlayerItem& actor = *GameActors->GetActor(ActorId);
    int32_t found = -1;
    for (int32_t i = 0; i < actor.SkillCount; ++i)
        if (actor.GetSkill(i) == skillId) found = i;
    if (found >= 0) SetCursor(found);
}
