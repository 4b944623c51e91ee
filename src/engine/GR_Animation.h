// Battle-animation graphics: one animation record's cell picture, its
// frames drawn zoomed, toned and faded onto a board, the sounds of its
// timing entries, and the flash of every frame for the target and for the
// screen. The owner advances the frames and decides where the flashes go.
#pragma once

#include <cstdint>
#include <vector>

#include "data/QD_Animation.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

// The flash of one frame: colour 0..31 each and level 0..31; all 0 none.
struct TQorAnimationFlash {
    int32_t Red = 0;
    int32_t Green = 0;
    int32_t Blue = 0;
    int32_t Level = 0;
    friend bool operator==(const TQorAnimationFlash&, const TQorAnimationFlash&) = default;
};

class TQorAnimationGraphic {
  public:
    // Cells of the picture: 96 x 96, five to a row.
    static constexpr int32_t kCellSize = 96;
    static constexpr int32_t kCellsPerRow = 5;

    TQorAnimationGraphic();
    TQorAnimationGraphic(const TQorAnimationGraphic&) = delete;
    TQorAnimationGraphic& operator=(const TQorAnimationGraphic&) = delete;

    // Forgets the picture's name and clears the sheet.
    void Clear();
    // The record to play (nullptr: none), its picture loaded and its flash
    // tables built; with `noFlash` both tables stay zero.
    void SetAnimation(TQorAnimationItem* animation, bool noFlash);
    // The picture `fileName` of the "Battle" folder; nothing when it is the
    // one loaded last. A missing file raises the file-open error, a damaged
    // one the image reader's; the sheet is then clear.
    void LoadGraphic(const AnsiString& fileName);
    // The visible cells of frame `frame` (0-based), in list order, centred
    // on (x + cell x, y + cell y).
    void DrawFrame(TGlimraBoard& board, int32_t x, int32_t y, int32_t frame);
    // The sounds of the timing entries at that frame (timing frames count
    // from 1).
    void PlayCueSounds(int32_t frame);
    // Zero outside the tables.
    TQorAnimationFlash GetTargetFlash(int32_t frame) const;
    TQorAnimationFlash GetScreenFlash(int32_t frame) const;
    // The frame of the last timing entry, at most 20; 0 without entries.
    int32_t LastCueFrame() const;

    TQorAnimationItem* Animation = nullptr;
    AnsiString FileName;
    TGlimraSheet Sheet;  // auto-sized, transparent
    // Frame count + 10 entries each.
    std::vector<TQorAnimationFlash> TargetFlash;
    std::vector<TQorAnimationFlash> ScreenFlash;

  private:
    void BuildFlashTables(bool noFlash);
};
