/*
 * Prepares one battle animation, then draws it and plays its sounds frame by frame. SetAnimation
 * comes first: it stores the record, loads the picture into Sheet and works out both flash tables,
 * so the flash getters only look entries up. DrawFrame and PlayCueSounds read the record again on
 * each call, so it must stay alive while it is set here.
 */
#include "engine/GR_Animation.h"

#include <algorithm>

#include "engine/Cantiva.h"
#include "engine/HelperUtils.h"
#include "engine/RuntimeData.h"
#include "platform/Exceptions.h"
#include "platform/RunTime.h"

namespace {

TQorAnimationFlash FlashAt(const std::vector<TQorAnimationFlash>& table, int32_t frame) {
    if (frame < 0 || static_cast<size_t>(frame) >= table.size()) return {};
    return table[static_cast<size_t>(frame)];
}

}  // namespace

TQorAnimationGraphic::TQorAnimationGraphic() {
    Sheet.AutoSize = true;
    Sheet.Transparent = true;
}

void TQorAnimationGraphic::Clear() {
    // With the name forgotten, the next LoadGraphic reads the file again even for the same
    // picture. Animation and the flash tables are left alone.
    FileName.clear();
    Sheet.Clear();
}

void TQorAnimationGraphic::SetAnimation(TQorAnimationItem* animation, bool noFlash) {
    Animation = animation;
    LoadGraphic(animation != nullptr ? animation->GraphicName : AnsiString());
    BuildFlashTables(noFlash);
}

void TQorAnimationGraphic::LoadGraphic(const AnsiString& fileName) {
    if (fileName == FileName) return;
    // Stored before the load, so a file that failed is not tried again until Clear or another name
    // comes in between.
    FileName = fileName;
    Sheet.Clear();
    if (fileName.empty()) return;
    // A name that is not found is never opened as it stands (that would look
    // in the working folder); it fails as opening it would.
    const auto path = LocateResourceFile(fileName, "Battle", PictureFileExts);
    if (!path) throw EFOpenError(fileName);
    Sheet.LoadFromFile(*path, true);
}

void TQorAnimationGraphic::BuildFlashTables(bool noFlash) {
    TargetFlash.clear();
    ScreenFlash.clear();
    // Without an animation the tables stay empty, so that no flash of an
    // earlier animation is left to read.
    if (Animation == nullptr) return;
    // The ten spare entries leave room for a fade that starts on the last frame and runs past it.
    const size_t n = static_cast<size_t>(Animation->FrameCount()) + 10;
    TargetFlash.assign(n, TQorAnimationFlash{});
    ScreenFlash.assign(n, TQorAnimationFlash{});
    if (noFlash) return;

    const TQorAnimationTiming& timings = Animation->Timings;
    for (int t = 0; t < timings.Count(); ++t) {
        const TQorAnimationTimingItem& timing = *timings.Items(t);
        std::vector<TQorAnimationFlash>* table = nullptr;
        if (timing.FlashScope == 1) table = &TargetFlash;
        if (timing.FlashScope == 2) table = &ScreenFlash;
        if (table == nullptr) continue;
        // Six frames from the timing's own, fading out; a later entry
        // overwrites the frames of an earlier one.
        const int64_t f = timing.Frame;
        for (int64_t j = std::max<int64_t>(f - 1, 0); j <= f + 4 && j < static_cast<int64_t>(n);
             ++j) {
            const auto steps = static_cast<int32_t>(f - j + 6);
            // With Frame 3 and strength 31, indexes 2 to 7 get steps 7 down to 2: 36 is cut to 31,
            // then come 31, 25, 20, 15 and 10.
            const int32_t level = std::min(31, WrapMul(timing.FlashStrength, steps) / 6);
            (*table)[static_cast<size_t>(j)] =
                TQorAnimationFlash{timing.FlashRed, timing.FlashGreen, timing.FlashBlue, level};
        }
    }
}

void TQorAnimationGraphic::DrawFrame(TGlimraBoard& board, int32_t x, int32_t y, int32_t frame) {
    if (Animation == nullptr || frame < 0) return;
    const TQorAnimationPatternItem* pattern = Animation->Frames.Items(frame);
    if (pattern == nullptr) return;
    for (int c = 0; c < pattern->Cells.Count(); ++c) {
        const TQorAnimationCellItem& cell = *pattern->Cells.Items(c);
        if (!cell.Visible) continue;
        // Cell 7 lies in column 2, row 1, so at (192, 96). The products are 64-bit because a large
        // index from the data would overflow 32 bits.
        const int64_t sx = int64_t{cell.CellIndex % kCellsPerRow} * kCellSize;
        const int64_t sy = int64_t{cell.CellIndex / kCellsPerRow} * kCellSize;
        // A cell wholly off the picture shows nothing (and its corners would
        // not fit the rectangle's coordinates).
        if (sx <= -kCellSize || sy <= -kCellSize || sx >= Sheet.Width() || sy >= Sheet.Height())
            continue;
        const TRect src =
            Rect(static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                 static_cast<int32_t>(sx + kCellSize), static_cast<int32_t>(sy + kCellSize));

        if (frame < static_cast<int32_t>(ScreenFlash.size())) {
            const TQorAnimationFlash& f = ScreenFlash[static_cast<size_t>(frame)];
            Sheet.Tone2.SetFlash(f.Red, f.Green, f.Blue, f.Level, true);
        } else {
            // Past the table there is no flash, and one set by an earlier draw must not linger on
            // the sheet.
            Sheet.Tone2.Reset(true);
        }
        Sheet.Tone1.SetTone(cell.Red, cell.Green, cell.Blue, cell.Saturation, true);
        // Transparency comes from the game data: the opacity is kept to 0..255.
        const int64_t opacity = (100 - int64_t{cell.Transparency}) * 255 / 100;
        // A transparency of 40 gives 60 * 255 / 100 = 153; values outside 0..100 end at 255 or 0.
        Sheet.Opacity = static_cast<int32_t>(std::clamp<int64_t>(opacity, 0, 255));
        // Half a cell each way marks the cell's centre, and a Zoom of 100 becomes the factor 1.0.
        board.DrawZoomed(WrapAdd(x, cell.X), WrapAdd(y, cell.Y), Sheet, src, kCellSize / 2,
                         kCellSize / 2, cell.Zoom / 100.0);
    }
}

void TQorAnimationGraphic::PlayCueSounds(int32_t frame) {
    if (Animation == nullptr) return;
    const TQorAnimationTiming& timings = Animation->Timings;
    for (int t = 0; t < timings.Count(); ++t) {
        const TQorAnimationTimingItem& timing = *timings.Items(t);
        // Frame 0 plays the entries whose Frame is 1. The sum is 64-bit so that the largest frame
        // cannot overflow, and the whole list is scanned, so several sounds may start together.
        if (int64_t{timing.Frame} != int64_t{frame} + 1) continue;
        const TQorSound& sound = timing.Sound;
        if (sound.FileName == "(OFF)") continue;
        CantivaPlaySoundEx(ResourcePath(sound.FileName, "Sound", SoundFileExts), sound.Volume,
                           sound.Tempo, sound.Balance);
    }
}

TQorAnimationFlash TQorAnimationGraphic::GetTargetFlash(int32_t frame) const {
    return FlashAt(TargetFlash, frame);
}

TQorAnimationFlash TQorAnimationGraphic::GetScreenFlash(int32_t frame) const {
    return FlashAt(ScreenFlash, frame);
}

int32_t TQorAnimationGraphic::LastCueFrame() const {
    if (Animation == nullptr || Animation->Timings.Count() == 0) return 0;
    // Goes by list order, not by the highest frame, and the result counts from 1 as the timings
    // do. A last entry at 30 gives 20.
    return std::min(Animation->Timings.Items(Animation->Timings.Count() - 1)->Frame, 20);
}
