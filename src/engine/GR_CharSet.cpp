#include "engine/GR_CharSet.h"

#include <algorithm>

#include "engine/RuntimeData.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

void TQorCharSetGraphic::Clear() {
    Names.clear();
    SheetList.clear();
    UsedMarks.clear();
    Transparent = false;
    TransparencyLevel = 0;
    Greyscale = false;
}

void TQorCharSetGraphic::ClearUsedMarks() {
    std::fill(UsedMarks.begin(), UsedMarks.end(), 0);
}

void TQorCharSetGraphic::Delete(int32_t index) {
    Names.erase(Names.begin() + index);
    SheetList.erase(SheetList.begin() + index);
    UsedMarks.erase(UsedMarks.begin() + index);
}

void TQorCharSetGraphic::PurgeUnused() {
    int32_t index = 0;
    while (index < Count() - 1) {
        if (UsedMarks[index] != 0) {
            ++index;
        } else if (Count() >= kPurgeThreshold) {
            Delete(index);
        } else {
            break;
        }
    }
}

int32_t TQorCharSetGraphic::IndexOf(const AnsiString& fileName) const {
    const AnsiString key = FoldCaseCp949(fileName);
    for (int32_t i = 0; i < Count(); ++i)
        if (FoldCaseCp949(Names[i]) == key) return i;
    return -1;
}

int32_t TQorCharSetGraphic::Acquire(const AnsiString& fileName) {
    const int32_t found = IndexOf(fileName);
    if (found >= 0) {
        UsedMarks[found] = 1;
        return found;
    }
    auto sheet = std::make_unique<TGlimraSheet>();
    sheet->SetSize(kSheetWidth, kSheetHeight);
    TGlimraSheet& s = *sheet;
    Names.push_back(fileName);
    SheetList.push_back(std::move(sheet));
    UsedMarks.push_back(1);
    if (!fileName.empty()) {
        // A name that is not found is never opened as it stands (that would
        // look in the working folder); it fails as opening it would.
        const auto path = LocateResourceFile(fileName, "CharSet", PictureFileExts);
        if (!path) throw EFOpenError(fileName);
        s.LoadFromFile(*path, true);
    }
    return Count() - 1;
}

TGlimraSheet& TQorCharSetGraphic::Sheets(int32_t index) {
    if (index < 0 || index >= Count()) throw EListError(index);
    return *SheetList[index];
}

void TQorCharSetGraphic::DrawCharacter(TGlimraBoard& board, int32_t x, int32_t y,
                                       int32_t sheetIndex, int32_t charIndex, int32_t direction,
                                       int32_t pattern, int32_t mode) {
    // Indices come from game and save data: outside the sheet nothing is
    // drawn rather than something read from beyond it.
    if (sheetIndex < 0 || sheetIndex >= Count()) return;
    // The sheet takes the drawing state whether or not anything is drawn:
    // callers that draw it next themselves rely on it.
    TGlimraSheet& sheet = *SheetList[sheetIndex];
    sheet.Transparent = Transparent;
    sheet.Tone1.SetTone(100, 100, 100, Greyscale ? 0 : 100, true);
    if (charIndex < 0 || charIndex > 7 || pattern < 0 || pattern > 3) return;
    if (mode < 0 || mode > 3) return;

    const int32_t p = pattern == 3 ? 1 : pattern;
    const int32_t row = direction >= 1 && direction <= 3 ? direction : 0;
    const int32_t sx = (charIndex % 4) * 72 + p * 24;
    const int32_t sy = (charIndex / 4) * 128 + 32 * row;

    // A level from a save file may lie anywhere: the opacity stays 0..255.
    const int32_t full =
        static_cast<int32_t>(std::clamp<int64_t>(255 - 30 * int64_t{TransparencyLevel}, 0, 255));
    const int32_t half = full / 2;
    // Rows of the frame drawn at the full opacity; the rest at half.
    static constexpr int32_t kFullRows[4] = {32, 21, 16, 0};
    const int32_t split = kFullRows[mode];
    const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(x) - 12u);
    const int32_t top = static_cast<int32_t>(static_cast<uint32_t>(y) - 32u);
    if (split > 0) {
        sheet.Opacity = full;
        board.Draw(left, top, sheet, TRect{sx, sy, sx + 24, sy + split});
    }
    if (split < 32) {
        sheet.Opacity = half;
        board.Draw(left, static_cast<int32_t>(static_cast<uint32_t>(top) + split), sheet,
                   TRect{sx, sy + split, sx + 24, sy + 32});
    }
}
