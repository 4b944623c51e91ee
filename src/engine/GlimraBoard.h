// The 16-bit drawing surface of the software renderer: pixels in 5-6-5
// (red in bits 15..11, green 10..5, blue 4..0), stored top-down in a buffer
// the board owns. Sheets are drawn onto it 1:1, stretched, zoomed, rotated
// or waved; every frame is composed on one of these.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/GlimraSheet.h"
#include "platform/Rect.h"

class TGlimraBoard {
  public:
    TGlimraBoard();
    TGlimraBoard(const TGlimraBoard&) = delete;
    TGlimraBoard& operator=(const TGlimraBoard&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

    // An equal size only clears; another size reallocates (black).
    void SetSize(int32_t width, int32_t height);
    // Black everywhere.
    void Clear();

    // Address of row 0; row r starts RowStride bytes after row r - 1.
    uint16_t* Bits() { return FPixels.empty() ? nullptr : FPixels.data(); }
    const uint16_t* Bits() const { return FPixels.empty() ? nullptr : FPixels.data(); }
    // No range test.
    uint16_t* ScanLine(int32_t row) {
        return FPixels.data() + static_cast<intptr_t>(row) * FRowPixels;
    }
    const uint16_t* ScanLine(int32_t row) const {
        return FPixels.data() + static_cast<intptr_t>(row) * FRowPixels;
    }

    // Solid fill with a 24-bit colour (red in the low byte, then green, then
    // blue), adjusted by Brightness and reduced to 5-6-5; clipped to the board.
    void FillRect(const TRect& rect, uint32_t color);

    // 1:1 copy of another board's pixels (no brightness, no blending), clipped.
    void CopyFrom(int32_t x, int32_t y, const TGlimraBoard& source, const TRect& srcRect);

    // Every sheet drawing first hands the board's Brightness to the sheet
    // (refreshing its display palette when it differs), then puts each
    // pixel blended (Opacity below 255), transparent (index 0 skipped) or
    // opaque. An Opacity of 0 or less draws nothing.

    // 1:1 with the sheet's SrcRect top-left at (x, y).
    void Draw(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect);
    // 1:1 with its top-left at (x, y), a width x height block of indices
    // held apart from the sheet (a picture put together from pieces of it,
    // row r at pixels + r * width), in the sheet's colours and mode.
    void DrawPixels(int32_t x, int32_t y, TGlimraSheet& sheet, const uint8_t* pixels, int32_t width,
                    int32_t height);
    // SrcRect scaled into DstRect, nearest neighbour; clipping keeps the scale.
    void StretchDraw(const TRect& dstRect, TGlimraSheet& sheet, const TRect& srcRect);
    // SrcRect scaled by `zoom` about its point (ox, oy), which lands on (x, y).
    void DrawZoomed(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect, int32_t ox,
                    int32_t oy, double zoom);
    // Turned clockwise by `angle` (256 steps a turn) and scaled by `zoom`
    // about (ox, oy), counted from SrcRect's top-left, which lands on (x, y).
    void DrawRotated(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect, int32_t ox,
                     int32_t oy, uint8_t angle, double zoom);
    // Scaled by `zoom` about (ox, oy) with every row shifted sideways along a
    // sine wave spanning `period` source rows; `phase` moves it by 1/256 wave.
    void DrawWaved(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect, int32_t ox,
                   int32_t oy, int32_t amplitude, int32_t period, uint8_t phase, double zoom);

    // Byte distance from one row to the next; 0 with fewer than two rows.
    int32_t RowStride = 0;
    // Percent: 0 black, 100 unchanged, 200 white. Sheets drawn onto the
    // board take it over.
    int32_t Brightness = 100;

  private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FRowPixels = 0;  // pixels per stored row (row bytes a multiple of 4)
    std::vector<uint16_t> FPixels;
};
