// The panorama: the background picture seen through the map's transparent
// lower tiles, how far into it the view looks, and its automatic
// scrolling. Which picture, and whether it loops or scrolls by itself, is
// the map state's to say (its override, else the map file's settings); this
// object holds the picture and the offsets. Nothing of it is saved: a loaded
// game recomputes the offsets from the map's scroll position.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

class TQorgPanorama : public TCatalogBaseItem {
  public:
    // Picture-free, offsets 0.
    TQorgPanorama();

    // Describes no chunk: the record is the terminator alone.
    void DescribeField(int32_t, TCatalogVarData&, bool) override {}
    // The four numbers to 0; the sheet is kept until the next LoadPicture.
    void Clear() override;
    // Reads the (empty) record, then loads the picture.
    void LoadFromStream(TStream& stream) override;

    // The map's panorama into the sheet: nothing (0 by 0) without one, a
    // blank 16 by 16 picture for one without a file name, else the picture
    // file from the "Panorama" folder (a missing or damaged file raises its
    // reading error). The sheet gets a 16-pixel border on the right and at
    // the bottom repeating the picture's first columns and rows, so that a
    // 16 by 16 piece at any offset inside the picture is cut without
    // wrapping. Then the parallax.
    void LoadPicture();
    // Automatic scrolling, once a frame from the field scene.
    void Update();
    // The offset wrapped into the picture, 0 without a picture.
    void SetOffsetX(int64_t v);
    void SetOffsetY(int64_t v);
    // On an axis where neither the panorama nor the map loops, the offset
    // follows the view's position across the map, from 0 at one edge to
    // the picture's excess over the screen at the other.
    void UpdateParallax();

    // Followers of the map's scrolling (n in 1/16 pixel, offsets in 1/32,
    // so a looping panorama moves at half the map's speed).
    void ScrollDown(int32_t n);
    void ScrollLeft(int32_t n);
    void ScrollRight(int32_t n);
    void ScrollUp(int32_t n);

    // Copies the 16 by 16 piece that the screen cell (x, y) shows onto the
    // screen board. Nothing without a picture.
    void DrawTile(int32_t x, int32_t y, int32_t shakeX, int32_t shakeY);
    void DrawTile(TGlimraBoard& board, int32_t x, int32_t y, int32_t shakeX, int32_t shakeY);

    static constexpr int32_t kBorder = 16;
    // Automatic scrolling moves 2^|speed| per frame; beyond this the step
    // would leave 32 bits.
    static constexpr int32_t kMaxSpeedShift = 30;

    int32_t OffsetX;  // 1/32 pixel
    int32_t OffsetY;
    TGlimraSheet Sheet;
    int32_t PictureWidth;  // pixels
    int32_t PictureHeight;

  private:
    // The offset moved on a looping axis; the parallax otherwise.
    void FollowX(int64_t delta);
    void FollowY(int64_t delta);
    // The offset change of one frame of automatic scrolling at `speed`.
    static int64_t AutoScrollStep(int32_t speed);
};

extern TQorgPanorama* GamePanorama;
