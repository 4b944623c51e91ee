// The 16-bit drawing surface of the software renderer: pixels in 5-6-5
// (red in bits 15..11, green 10..5, blue 4..0), stored top-down in a buffer
// the board owns. Sheets are drawn onto it 1:1, stretched, zoomed, rotated
// or waved; every frame is composed on one of these.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Rect.h"

class TGlimraSheet;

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
    uint16_t* ScanLine(int32_t row) {
        return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(Bits()) +
                                           static_cast<intptr_t>(row) * RowStride);
    }
    const uint16_t* ScanLine(int32_t row) const {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(Bits()) +
                                                 static_cast<intptr_t>(row) * RowStride);
    }

    // Solid fill with a 24-bit colour (red in the low byte, then green, then
    // blue), adjusted by Brightness and reduced to 5-6-5; clipped to the board.
    void FillRect(const TRect& rect, uint32_t color);

    // Byte distance from one row to the next; 0 with fewer than two rows.
    int32_t RowStride = 0;
    // Percent: 0 black, 100 unchanged, 200 white. Sheets drawn onto the
    // board take it over.
    int32_t Brightness = 100;

  private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FRowPixels = 0;  // pixels per row in storage (row bytes a multiple of 4)
    std::vector<uint16_t> FPixels;
};
