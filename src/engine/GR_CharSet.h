// The cache of character sheets ("CharSet" folder, 288 x 256 each) by file
// name, with marks of the sheets the current map uses, from which map
// characters, vehicles and the shop's party figures are drawn in 24 x 32
// frames.
//
// Sheet layout: eight characters, four to a row, 72 x 128 each; character c
// starts at ((c mod 4) x 72, (c div 4) x 128); inside it three columns of
// 24 pixels (animation patterns 0, 1, 2) and four rows of 32 (directions 0
// up, 1 right, 2 down, 3 left).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

class TQorCharSetGraphic {
  public:
    static constexpr int32_t kSheetWidth = 288;
    static constexpr int32_t kSheetHeight = 256;
    // A purge keeps at least this many entries.
    static constexpr int32_t kPurgeThreshold = 20;

    TQorCharSetGraphic() = default;
    TQorCharSetGraphic(const TQorCharSetGraphic&) = delete;
    TQorCharSetGraphic& operator=(const TQorCharSetGraphic&) = delete;
    ~TQorCharSetGraphic() { Clear(); }

    // Frees every sheet, empties the lists, sets the drawing state to 0.
    void Clear();
    void ClearUsedMarks();
    // From the front, drops unmarked entries while 20 or more are cached and
    // stops at the first unmarked one when fewer are; the last entry is
    // never looked at.
    void PurgeUnused();
    // The cached entry of that name (letter case ignored), marked used; or a
    // new one, marked used, whose sheet is loaded from the "CharSet" folder.
    // A missing file raises the file-open error, a damaged one the image
    // reader's error; the new entry stays cached (with a clear sheet) all
    // the same.
    int32_t Acquire(const AnsiString& fileName);
    // -1 when not cached.
    int32_t IndexOf(const AnsiString& fileName) const;
    int32_t Count() const { return static_cast<int32_t>(Names.size()); }
    // Raises EListError for an index outside the cache.
    TGlimraSheet& Sheets(int32_t index);

    // The frame of character charIndex (0..7) facing `direction` in
    // animation pattern 0..3 (3 shows pattern 1), its bottom centre at
    // (x, y). Mode 0 draws it whole at the level's opacity; 1 and 2 draw the
    // lowest 11 and 16 rows at half of it (a character in a bush); 3 draws
    // all of it at half. A sheet index, character or pattern outside the
    // sheet, or any other mode, draws nothing.
    void DrawCharacter(TGlimraBoard& board, int32_t x, int32_t y, int32_t sheetIndex,
                       int32_t charIndex, int32_t direction, int32_t pattern, int32_t mode);

    std::vector<AnsiString> Names;
    std::vector<std::unique_ptr<TGlimraSheet>> SheetList;
    std::vector<uint8_t> UsedMarks;
    // Drawing state the callers set, applied to the sheet before each draw.
    bool Transparent = false;
    int32_t TransparencyLevel = 0;  // 0..7: opacity 255 - 30 x level
    bool Greyscale = false;

  private:
    void Delete(int32_t index);
};
