// Battle animations: a sheet of 96 by 96 pixel cells, frames that each place
// some of those cells with their own zoom, tone and transparency, and timings
// that play a sound or flash the target or the screen at given frames.
//
// The records are the largest part of a database. They are read like every
// other record, whole and anew on every load: the database is read once per
// run, so keeping the bytes to skip unchanged records later would buy nothing.
// The list itself is not emptied before reading (see TQorAnimation).
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_System.h"

class TQorAnimationTimingItem : public TCatalogItem {
  public:
    explicit TQorAnimationTimingItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    int32_t Frame;  // 1-based frame at which the timing acts
    TQorSound Sound;
    uint8_t FlashScope;  // 0 none, 1 the target, 2 the whole screen
    int32_t FlashRed;    // 0..31
    int32_t FlashGreen;
    int32_t FlashBlue;
    int32_t FlashStrength;
    int32_t TimingValue8;  // kept and written, not used by the player
};

class TQorAnimationTiming : public TCatalogOf<TQorAnimationTimingItem> {};

// One placed cell of a frame.
class TQorAnimationCellItem : public TCatalogItem {
  public:
    explicit TQorAnimationCellItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    bool Visible;
    int32_t CellIndex;  // column = index mod 5, row = index div 5
    int32_t X;          // offset of the cell's centre from the anchor, pixels
    int32_t Y;
    int32_t Zoom;  // percent
    int32_t Red;   // tone in percent, 100 neutral
    int32_t Green;
    int32_t Blue;
    int32_t Saturation;
    int32_t Transparency;  // percent
};

class TQorAnimationCell : public TCatalogOf<TQorAnimationCellItem> {};

class TQorAnimationPatternItem : public TCatalogItem {
  public:
    explicit TQorAnimationPatternItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override { Cells.Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    TQorAnimationCell Cells;
};

class TQorAnimationPattern : public TCatalogOf<TQorAnimationPatternItem> {};

class TQorAnimationItem : public TCatalogItem {
  public:
    static constexpr int kStartFrames = 20;

    explicit TQorAnimationItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    int FrameCount() const { return Frames.Count(); }

    AnsiString GraphicName;  // "Battle" folder
    TQorAnimationTiming Timings;
    uint8_t Scope;     // 1 once over the whole screen; other values over each target
    uint8_t Position;  // anchor on a target: 0 top, 1 middle, 2 bottom
    TQorAnimationPattern Frames;
};

class TQorAnimation : public TCatalogOf<TQorAnimationItem> {
  public:
    // Unlike the other lists, reading keeps what the list holds: it is cut to
    // the stored count (from its end), then each stored entry is read into
    // the entry of its Id, created when missing. So after the database's
    // reset a stream holding animations 2 and 5 gives 1, 2 and 5. On a
    // failure the list is emptied and the exception passes on.
    void LoadFromStream(TStream& stream) override;

    TQorAnimationItem* ItemById(int32_t id) const;
    TQorAnimationItem* ItemAt(int index) const;
};
