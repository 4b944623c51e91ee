/*
 * Plays the transitions between two pictures of a scene, along with the fades, flash, mosaic and
 * wave that work directly on the screen board. ShowScreen and EraseScreen put the old picture in
 * BeforeBoard and the new or cleared one in AfterBoard, then hand over to RunTransition. That runs
 * a fade, copies at once, or steps through numbered frames: StepFrame adds pieces of AfterBoard to
 * what the screen already holds, while ComposeFrame builds the frame afresh from the saved boards.
 * Drawing is skipped under lag but the frame wait is not, so the timing holds. MainDraw must exist
 * before any of this runs.
 */
#include "main/QS_Base.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/GlimraDraw.h"
#include "engine/GlimraSheet.h"
#include "engine/HelperUtils.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "platform/RunTime.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"

// The point is the middle of the hero's lower edge, as the fallback shows: tile (0, 0) gives (8,
// 16). ZoomFrame relies on this when it moves 8 pixels up to reach the body.
TPoint HeroScreenPosition() {
    if (GameParty == nullptr || GameMap == nullptr) {
        // A cleared hero stands on tile (0, 0) and no map has scrolled yet.
        constexpr int32_t kTileSize = 16;
        return TPoint{kTileSize / 2, kTileSize};
    }
    return TPoint{GameParty->GetScreenX(), GameParty->GetScreenY()};
}

TGlimraBoard& ScreenBoard() {
    return *MainDraw->Board;
}

// Transitions and fades end with this, so that input gathered while they ran does not act on the
// scene afterwards. Does nothing while there is no input object.
void FlushInput() {
    if (MainInput != nullptr) MainInput->Flush();
}

namespace {

constexpr int32_t kWidth = TQorScene::kScreenWidth;
constexpr int32_t kHeight = TQorScene::kScreenHeight;

// Dissolves work on cells of 4 by 4 pixels, 80 a row, 60 rows.
constexpr int32_t kCellSize = 4;
constexpr int32_t kCellsPerRow = kWidth / kCellSize;
constexpr int32_t kCellCount = kCellsPerRow * (kHeight / kCellSize);
// 4800 cells over 40 frames make 120 a frame. The division must leave no remainder, or the last
// cells would never be copied; the shuffle bounds in RunTransition are also written for 4800
// cells.
constexpr int32_t kCellsPerFrame = kCellCount / 40;

TRect Whole() {
    return Rect(0, 0, kWidth, kHeight);
}

void CopyBoard(TGlimraBoard& target, const TGlimraBoard& source) {
    target.CopyFrom(0, 0, source, Whole());
}

void Present() {
    MainDraw->Present();
}

void WaitFrame() {
    MainDraw->WaitFrame();
}

// Rows top..bottom (inclusive) of `source`, full width, to row `y`.
void CopyRows(TGlimraBoard& target, int32_t y, const TGlimraBoard& source, int32_t top,
              int32_t bottom) {
    // Rect leaves out its bottom row, hence the + 1. A range with bottom = top - 1 becomes an
    // empty rectangle, which the split transitions reach at i = 40 (rows 120..119).
    target.CopyFrom(0, y, source, Rect(0, top, kWidth, bottom + 1));
}

// Columns left..right (inclusive) of `source`, full height, to column `x`.
void CopyColumns(TGlimraBoard& target, int32_t x, const TGlimraBoard& source, int32_t left,
                 int32_t right) {
    target.CopyFrom(x, 0, source, Rect(left, 0, right + 1, kHeight));
}

// The source rectangle scaled onto the whole target, each target pixel
// taking the nearest source pixel at or before it.
void StretchOnto(TGlimraBoard& target, const TGlimraBoard& source, int32_t left, int32_t top,
                 int32_t width, int32_t height) {
    // An empty source rectangle leaves the target as it was; ZoomFrame asks for one when its width
    // is 0.
    if (width <= 0 || height <= 0) return;
    // The column mapping is the same for every row, so it is worked out once. With left 26 and
    // width 160, x = 101 reads column 26 + 101 * 160 / 320 = 76.
    std::array<int32_t, kWidth> columns;
    for (int32_t x = 0; x < kWidth; ++x)
        columns[x] = std::clamp(left + x * width / kWidth, 0, source.Width() - 1);
    for (int32_t y = 0; y < kHeight; ++y) {
        const int32_t sy = std::clamp(top + y * height / kHeight, 0, source.Height() - 1);
        const uint16_t* from = source.ScanLine(sy);
        uint16_t* to = target.ScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) to[x] = from[columns[x]];
    }
}

}  // namespace

// Both boards get the full screen size here, which CrossFade needs: it reads kWidth pixels from
// kHeight rows of each without checking bounds.
TQorScene::TQorScene() {
    BeforeBoard.SetSize(kWidth, kHeight);
    AfterBoard.SetSize(kWidth, kHeight);
}

void TQorScene::Reset() {
    BeforeBoard.Clear();
    AfterBoard.Clear();
}

bool TQorScene::Lagging() {
    return MainDraw->LagCount() >= MainDraw->MaxLag() / 2;
}

// A late frame loses its picture but not its wait, so callers that change a value per call, such
// as the fades, keep advancing at the same pace.
void TQorScene::DrawAndWait() {
    if (!Lagging()) {
        Draw();
        Present();
    }
    WaitFrame();
}

void TQorScene::FadeIn(double step) {
    TGlimraBoard& screen = ScreenBoard();
    // The running value is kept as a double because Brightness holds whole numbers: a step below 1
    // would otherwise be cut off each time and never add up. The step must be above 0 or the loop
    // does not end. From 0 with step 3 it passes 99 in frame 33 and is held to 100 in frame 34.
    double r = screen.Brightness;
    while (screen.Brightness < 100) {
        r += step;
        screen.Brightness = std::min(Trunc(r), 100);
        DrawAndWait();
    }
    // Drawn without asking Lagging, since the last frame of the loop may have been skipped. It
    // also gives one picture when the brightness was already full and the loop did not run.
    Draw();
    Present();
    FlushInput();
}

// Mirror of FadeIn, with the same need for a step above 0. From 100 with step 3 it reaches 1 in
// frame 33, and the next value, -2, is held to 0.
void TQorScene::FadeOut(double step) {
    TGlimraBoard& screen = ScreenBoard();
    double r = screen.Brightness;
    while (screen.Brightness > 0) {
        r -= step;
        screen.Brightness = std::max(Trunc(r), 0);
        DrawAndWait();
    }
    Draw();
    Present();
    FlushInput();
}

void TQorScene::CrossFade() {
    TGlimraBoard& screen = ScreenBoard();
    for (int32_t i = 0; i <= 40; ++i) {
        if (!Lagging()) {
            // 256 - Trunc(i * 6.4), in integers: the first frame is the old
            // picture, the last the new one.
            const uint32_t w = 256 - static_cast<uint32_t>(i * 32 / 5);
            // The weights add up to 257, not 256; at i = 20 they are 128 and 129. The largest
            // channel value still fits its bits, as 63 * 257 >> 8 is 63. At i = 0 the new
            // picture's weight of 1 adds less than one step, so it vanishes in the shift.
            const uint32_t v = 257 - w;
            for (int32_t y = 0; y < kHeight; ++y) {
                const uint16_t* b = BeforeBoard.ScanLine(y);
                const uint16_t* a = AfterBoard.ScanLine(y);
                uint16_t* s = screen.ScanLine(y);
                for (int32_t x = 0; x < kWidth; ++x) {
                    // Pixels are 16 bits: 5 red, 6 green, 5 blue. Each channel is mixed on its own
                    // so that no carry spills into its neighbour.
                    const uint32_t pb = b[x], pa = a[x];
                    const uint32_t red = ((pb >> 11) * w + (pa >> 11) * v) >> 8;
                    const uint32_t green = (((pb >> 5) & 63) * w + ((pa >> 5) & 63) * v) >> 8;
                    const uint32_t blue = ((pb & 31) * w + (pa & 31) * v) >> 8;
                    s[x] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
                }
            }
            Present();
        }
        WaitFrame();
    }
    FlushInput();
}

void TQorScene::FlashScreen() {
    TGlimraBoard& screen = ScreenBoard();
    // Two bursts of ten frames, each falling from brightness 200 to 110; the normal 100 is set
    // after the second.
    for (int flash = 0; flash < 2; ++flash) {
        for (int32_t i = 0; i <= 9; ++i) {
            screen.Brightness = 200 - 10 * i;
            DrawAndWait();
        }
    }
    screen.Brightness = 100;
    Draw();
    Present();
    FlushInput();
}

// Each n by n block shows one source pixel. The random offset, drawn once per call and shared by
// both axes, makes the block grid jump from frame to frame. With n = 4, half = 2 and a random 1, p
// is 3: x = 0 gives -2, held to 0, x = 1..4 read column 2 and x = 5..8 read column 6. Block size 1
// shows the board unchanged.
void TQorScene::DrawMosaic(const TGlimraBoard& board, int32_t blockSize) {
    const int32_t n = std::max(blockSize, 1);
    const int32_t half = n / 2;
    const int64_t p = int64_t{Random(n)} + half;
    std::array<int32_t, kWidth> columns;
    for (int32_t x = 0; x < kWidth; ++x)
        columns[x] = static_cast<int32_t>(
            EnsureRange(((x + p) / n) * n - half, int64_t{0}, int64_t{board.Width() - 1}));
    TGlimraBoard& screen = ScreenBoard();
    for (int32_t y = 0; y < kHeight; ++y) {
        const auto row = static_cast<int32_t>(
            EnsureRange(((y + p) / n) * n - half, int64_t{0}, int64_t{board.Height() - 1}));
        const uint16_t* from = board.ScanLine(row);
        uint16_t* to = screen.ScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) to[x] = from[columns[x]];
    }
}

// Shifts each row sideways by a sine offset. The amplitude sets both the width of the swing and
// the phase, so the wave travels as it grows or shrinks; amplitude 0 gives no shift.
void TQorScene::DrawWave(const TGlimraBoard& board, int32_t amplitude) {
    TGlimraBoard& screen = ScreenBoard();
    const int32_t width = std::min(kWidth, board.Width());
    for (int32_t y = 0; y < kHeight; ++y) {
        // Unsigned arithmetic, because a large amplitude may wrap around here, which is undefined
        // for signed numbers.
        const auto angle = static_cast<int32_t>(16u * static_cast<uint32_t>(amplitude) +
                                                8u * static_cast<uint32_t>(y));
        const int64_t e = Trunc(Sin256(angle) * 2 * amplitude);
        uint16_t* to = screen.ScanLine(y);
        const uint16_t* from = board.ScanLine(std::min(y, board.Height() - 1));
        for (int32_t x = 0; x < kWidth; ++x) {
            const int64_t sx = x + e;
            // Pixels shifted in from beyond the board's sides become 0 instead of repeating the
            // edge.
            to[x] = (sx >= 0 && sx < width) ? from[sx] : 0;
        }
    }
}

void TQorScene::ShowScreen(int32_t kind) {
    TGlimraBoard& screen = ScreenBoard();
    // A fade starts from the brightness the screen has now.
    if (kind != trFade) screen.Brightness = 100;
    // The order matters: the old picture is saved before Draw paints over it, the new one is taken
    // from the same board, and the old one is put back because StepFrame builds on what the screen
    // holds.
    CopyBoard(BeforeBoard, screen);
    Draw();
    CopyBoard(AfterBoard, screen);
    CopyBoard(screen, BeforeBoard);
    RunTransition(true, kind);
    FlushInput();
}

void TQorScene::EraseScreen(int32_t kind) {
    TGlimraBoard& screen = ScreenBoard();
    Draw();
    CopyBoard(BeforeBoard, screen);
    // The target of an erase is a cleared board, so every kind that copies from AfterBoard wipes
    // the scene away.
    AfterBoard.Clear();
    RunTransition(false, kind);
    // Leaves the screen dark for what follows: a later ShowScreen with trFade finds brightness 0
    // and takes the FadeIn branch instead of CrossFade.
    screen.Brightness = 0;
    Draw();
    FlushInput();
}

// The range tests here depend on the order of the kinds: the dissolves in a row, the step-by-step
// kinds up to trOpeningRect, the composed ones from trScrollUp to trWave, and trNone last. An
// unknown kind becomes trNone, which has no case in either frame method, so the unchanged board is
// presented until the frames run out.
void TQorScene::RunTransition(bool show, int32_t kind) {
    if (kind < 0 || kind > trNone) kind = trNone;
    TGlimraBoard& screen = ScreenBoard();
    if (kind == trInstant) {
        CopyBoard(screen, AfterBoard);
        Present();
        return;
    }
    if (kind == trFade) {
        if (!show) {
            // FadeOut and FadeIn call Draw themselves and do not use the two saved boards;
            // CrossFade mixes those boards instead.
            FadeOut(3);
        } else if (screen.Brightness >= 100) {
            CrossFade();
        } else {
            FadeIn(3);
        }
        return;
    }

    std::vector<int32_t> cells;
    if (kind >= trDissolve && kind <= trDissolveUp) {
        // The list holds each cell number once, and the shuffles only swap entries, so every cell
        // is still copied exactly once.
        cells.resize(kCellCount);
        for (int32_t k = 0; k < kCellCount; ++k)
            cells[k] = kind == trDissolveUp ? kCellCount - 1 - k : k;
        // In the directed shuffle p runs from 800 to 3999 and its partner from p - 800 to p + 799,
        // so indices stay within 0..4798 of the 4800 cells.
        if (kind == trDissolve) {
            for (int32_t p = 0; p < kCellCount; ++p) std::swap(cells[p], cells[Random(kCellCount)]);
        } else {
            // Only within 800 cells either way: the dissolve keeps a direction.
            for (int32_t p = 800; p < 4000; ++p) std::swap(cells[p], cells[p - 800 + Random(1600)]);
        }
    }

    for (int32_t i = 0; i < kTransitionFrames; ++i) {
        // The step-by-step kinds build the picture up on the screen board
        // itself, so they go on while drawing is skipped: a slow machine
        // still ends with the whole picture.
        if (kind <= trOpeningRect) StepFrame(show, kind, i, cells.data());
        // The composed kinds need nothing from the frame before, so a skipped one is simply left
        // out.
        if (!Lagging()) {
            if (kind >= trScrollUp && kind <= trWave) ComposeFrame(show, kind, i);
            Present();
        }
        WaitFrame();
    }
}

void TQorScene::StepFrame(bool show, int32_t kind, int32_t i, const int32_t* cells) {
    TGlimraBoard& screen = ScreenBoard();
    const TGlimraBoard& a = AfterBoard;
    switch (kind) {
        case trDissolve:
        case trDissolveDown:
        case trDissolveUp:
            // The 40 frames before this have used up the list; going on would read past its end.
            // In the loop, cell 165 is column 5 of row 2, so its corner is (20, 8).
            if (i >= 40) break;
            for (int32_t k = kCellsPerFrame * i; k < kCellsPerFrame * (i + 1); ++k) {
                const int32_t x = (cells[k] % kCellsPerRow) * kCellSize;
                const int32_t y = (cells[k] / kCellsPerRow) * kCellSize;
                screen.CopyFrom(x, y, a, Rect(x, y, x + kCellSize, y + kCellSize));
            }
            break;
        // The screen is cut into strips of 8 rows, and each strip gains one row every 5 frames,
        // from its bottom up when showing and from its top down when erasing. Strips from k = 30
        // on lie below the screen, so the copy has to drop them.
        case trBlinds:
            for (int32_t k = 0; k <= 59; ++k) {
                const int32_t y = show ? 8 * k + 7 - i / 5 : 8 * k + i / 5;
                CopyRows(screen, y, a, y, y);
            }
            break;
        // Two sets of 3-row stripes run in opposite directions. The downward set fills rows 0..2
        // of every 6 and the upward set rows 3..5, so they interlock and cover the screen after 40
        // frames.
        case trRowStripes:
            CopyRows(screen, 6 * i, a, 6 * i, 6 * i + 2);
            CopyRows(screen, 237 - 6 * i, a, 237 - 6 * i, 239 - 6 * i);
            break;
        // As the row stripes, but sideways: the rightward set fills columns 0..3 of every 8, the
        // leftward set columns 4..7.
        case trColumnStripes:
            CopyColumns(screen, 8 * i, a, 8 * i, 8 * i + 3);
            CopyColumns(screen, 316 - 8 * i, a, 316 - 8 * i, 319 - 8 * i);
            break;
        // Bands grow inwards from all four edges. After i = 20 the old picture is left in columns
        // 84..239 of rows 63..179. At i = 0 the bottom and right bands still lie just off the
        // screen.
        case trClosingFrame:
            CopyRows(screen, 3 * i, a, 3 * i, 3 * i + 2);
            CopyRows(screen, 240 - 3 * i, a, 240 - 3 * i, 242 - 3 * i);
            CopyColumns(screen, 4 * i, a, 4 * i, 4 * i + 3);
            CopyColumns(screen, 320 - 4 * i, a, 320 - 4 * i, 323 - 4 * i);
            break;
        // A centred rectangle of 8i by 6i pixels: empty at i = 0, 80 by 60 at (120, 90) for i =
        // 10, the whole screen at i = 40.
        case trOpeningRect: {
            const int32_t left = 160 - 4 * i, top = 120 - 3 * i;
            screen.CopyFrom(left, top, a, Rect(left, top, left + 8 * i, top + 6 * i));
            break;
        }
        default:
            break;
    }
}

void TQorScene::ComposeFrame(bool show, int32_t kind, int32_t i) {
    TGlimraBoard& screen = ScreenBoard();
    const TGlimraBoard& a = AfterBoard;
    const TGlimraBoard& b = BeforeBoard;
    switch (kind) {
        // The two pictures move as one sheet of 480 rows. At i = 10 the old one starts at row -60
        // and the new one at 180, right where the old one ends, so no gap opens.
        case trScrollUp:
            screen.CopyFrom(0, -6 * i, b, Whole());
            screen.CopyFrom(0, 240 - 6 * i, a, Whole());
            break;
        case trScrollDown:
            screen.CopyFrom(0, 6 * i - 240, a, Whole());
            screen.CopyFrom(0, 6 * i, b, Whole());
            break;
        case trScrollLeft:
            screen.CopyFrom(-8 * i, 0, b, Whole());
            screen.CopyFrom(320 - 8 * i, 0, a, Whole());
            break;
        case trScrollRight:
            screen.CopyFrom(8 * i - 320, 0, a, Whole());
            screen.CopyFrom(8 * i, 0, b, Whole());
            break;
        // Showing slides the new halves in over the old picture; erasing moves the old halves
        // apart. Erasing at i = 10, the old halves start at rows -30 and 150, and rows 90..149
        // between them show AfterBoard.
        case trSplitTopBottom:
            if (show) {
                CopyRows(screen, 3 * i - 120, a, 0, 119);
                CopyRows(screen, 240 - 3 * i, a, 120, 239);
                CopyRows(screen, 3 * i, b, 3 * i, 239 - 3 * i);
            } else {
                CopyRows(screen, -3 * i, b, 0, 119);
                CopyRows(screen, 120 + 3 * i, b, 120, 239);
                CopyRows(screen, 120 - 3 * i, a, 120 - 3 * i, 119 + 3 * i);
            }
            break;
        case trSplitLeftRight:
            if (show) {
                CopyColumns(screen, 4 * i - 160, a, 0, 159);
                CopyColumns(screen, 320 - 4 * i, a, 160, 319);
                CopyColumns(screen, 4 * i, b, 4 * i, 319 - 4 * i);
            } else {
                CopyColumns(screen, -4 * i, b, 0, 159);
                CopyColumns(screen, 160 + 4 * i, b, 160, 319);
                CopyColumns(screen, 160 - 4 * i, a, 160 - 4 * i, 159 + 4 * i);
            }
            break;
        case trSplitQuarters: {
            // The quarters of a board: top-left, top-right, bottom-left,
            // bottom-right.
            const TRect tl = Rect(0, 0, 160, 120), tr = Rect(160, 0, 320, 120);
            const TRect bl = Rect(0, 120, 160, 240), br = Rect(160, 120, 320, 240);
            if (show) {
                // The whole background goes down first and the quarters over it; the other way
                // round it would hide them.
                screen.CopyFrom(0, 0, b, Whole());
                screen.CopyFrom(4 * i - 160, 3 * i - 120, a, tl);
                screen.CopyFrom(320 - 4 * i, 3 * i - 120, a, tr);
                screen.CopyFrom(4 * i - 160, 240 - 3 * i, a, bl);
                screen.CopyFrom(320 - 4 * i, 240 - 3 * i, a, br);
            } else {
                screen.CopyFrom(0, 0, a, Whole());
                screen.CopyFrom(-4 * i, -3 * i, b, tl);
                screen.CopyFrom(160 + 4 * i, -3 * i, b, tr);
                screen.CopyFrom(-4 * i, 120 + 3 * i, b, bl);
                screen.CopyFrom(160 + 4 * i, 120 + 3 * i, b, br);
            }
            break;
        }
        case trZoom:
            ZoomFrame(show, i);
            break;
        // Blocks shrink from 41 towards 1 when showing, which ends on the plain picture, and grow
        // from 1 when erasing. The wave uses the same numbers as amplitude.
        case trMosaic:
            if (show) {
                DrawMosaic(a, 41 - i);
            } else {
                DrawMosaic(b, i + 1);
            }
            break;
        case trWave:
            if (show) {
                DrawWave(a, 41 - i);
            } else {
                DrawWave(b, i + 1);
            }
            break;
        default:
            break;
    }
}

// Stretches a part of the picture over the screen, the part growing from a point to the whole when
// showing and shrinking when erasing. On the field that point is the hero, elsewhere the screen's
// middle moved up by 8.
void TQorScene::ZoomFrame(bool show, int32_t i) {
    TPoint centre{kWidth / 2, kHeight / 2};
    if (GameSystem != nullptr && GameSystem->Scene == scField) centre = HeroScreenPosition();
    // In 64 bits: the hero may stand far off the screen.
    const int64_t cx = centre.X, cy = int64_t{centre.Y} - 8;
    if (show) {
        // The centre is a weighted mean of the zoom point and the screen's middle, with weights 2
        // * (40 - i) and i. For cx = 80 and i = 20 it is 6400 / 60 = 106, so the 160 wide part
        // starts at 106 - 80 = 26. The range check keeps the part inside the board.
        const int64_t x = (2 * cx * (40 - i) + 160 * i) / (80 - i);
        const int64_t y = (2 * cy * (40 - i) + 120 * i) / (80 - i);
        const int32_t width = 8 * i, height = 6 * i;
        const auto left =
            static_cast<int32_t>(EnsureRange(x - 4 * i, int64_t{0}, int64_t{kWidth - width}));
        const auto top =
            static_cast<int32_t>(EnsureRange(y - 3 * i, int64_t{0}, int64_t{kHeight - height}));
        StretchOnto(ScreenBoard(), AfterBoard, left, top, width, height);
    } else {
        // The same path backwards: frame i of an erase uses the rectangle of frame 40 - i of a
        // show. At i = 0 it is the whole board, at i = 40 it is empty and the screen keeps the
        // frame before.
        const int64_t x = (2 * cx * i + 160 * (40 - i)) / (40 + i);
        const int64_t y = (2 * cy * i + 120 * (40 - i)) / (40 + i);
        const int32_t width = kWidth - 8 * i, height = kHeight - 6 * i;
        const auto left =
            static_cast<int32_t>(EnsureRange(x - 160 + 4 * i, int64_t{0}, int64_t{8 * i}));
        const auto top =
            static_cast<int32_t>(EnsureRange(y - 120 + 3 * i, int64_t{0}, int64_t{6 * i}));
        StretchOnto(ScreenBoard(), BeforeBoard, left, top, width, height);
    }
}
