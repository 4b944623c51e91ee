// The tile set of the current map: one 480 x 256 sheet from the "ChipSet"
// folder, analysed once per load, from which every map tile is drawn by its
// tile id: water and terrain autotiles composed of 8 x 8 quarters, animated
// tiles, plain lower tiles and upper tiles.
//
// Tile ids:
//   0..2999      water: kind id div 1000, edge bits (id mod 1000) div 50,
//                pattern id mod 50
//   3000..3999   animated tile (id - 3000) div 50 (0..2)
//   4000..4999   terrain autotile (id - 4000) div 50 (0..11), pattern id mod 50
//   5000..9999   plain lower tile id - 5000 (0..143)
//   10000..19999 upper tile id - 10000, kept within 0..143
//   20000 and up nothing
//
// Sheet layout, in pixels: water in (0,0)-(96,64) and (0,64)-(48,128);
// animated tile k a column of four 16 x 16 frames at (48 + 16 k, 64);
// terrain autotiles 48 x 64 blocks in the left 192 columns; plain lower
// tiles in x 192..287 and the top half of 288..383, upper tiles in the
// bottom half of 288..383 and in 384..479, six tiles to a row.
#pragma once

#include <array>
#include <cstdint>

#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

class TQorChipSetItem;

// The analysis of one lower-layer tile. Cell: low byte the x cell, high byte
// the y cell (8-pixel cells) of the tile's top-left.
struct TQorLowerTileInfo {
    uint16_t Cell = 0;
    uint8_t Clear = 0;  // every pixel is index 0
    uint8_t Solid = 0;  // no pixel is index 0
};

struct TQorUpperTileInfo {
    uint16_t Cell = 0;
    uint8_t Clear = 0;
};

class TQorChipSetGraphic {
  public:
    static constexpr int32_t kSheetWidth = 480;
    static constexpr int32_t kSheetHeight = 256;
    // Records 0..2 water kinds, 3..5 animated tiles, 6..17 terrain
    // autotiles, 18..161 plain lower tiles.
    static constexpr int32_t kLowerTiles = 162;
    static constexpr int32_t kUpperTiles = 144;

    TQorChipSetGraphic();
    TQorChipSetGraphic(const TQorChipSetGraphic&) = delete;
    TQorChipSetGraphic& operator=(const TQorChipSetGraphic&) = delete;

    // Remembers the record (not owned; nullptr for none) and loads its
    // graphic (none: an empty name).
    void SetChipSet(TQorChipSetItem* chipSet);
    // Nothing when the name is the one loaded last (bytes compared exactly).
    // Otherwise the sheet is cleared and the picture loaded into it; an empty
    // name leaves it clear. A missing file raises the file-open error, a
    // damaged one the image reader's error; either way the name is kept and
    // the tiles are analysed from the (then clear) sheet.
    void LoadGraphic(const AnsiString& fileName);
    void SetTransparent(bool value);
    // Opacity 255 - 30 x level, kept within 0..255.
    void SetTransparency(int32_t level);

    // Whether the lower-layer tile has no pixel of index 0. Ids that name no
    // tile record (negative, 100000 and up, or past the tables) are not.
    bool IsLowerChipSolid(int32_t chipId) const;
    // The tile scaled to Size x Size with its top-left at (x, y); animCounter
    // is the frame counter that animates water and animated tiles. An id that
    // names no tile draws nothing. Raises the assertion failure when no chip
    // set was assigned.
    void DrawChip(TGlimraBoard& board, int32_t x, int32_t y, int32_t size, int32_t chipId,
                  int32_t animCounter);

    TQorChipSetItem* ChipSet = nullptr;
    AnsiString FileName;
    TGlimraSheet Sheet;
    std::array<TQorLowerTileInfo, kLowerTiles> LowerTiles{};
    std::array<TQorUpperTileInfo, kUpperTiles> UpperTiles{};

  private:
    struct TQuarters {
        // Cells of the top-left, top-right, bottom-left and bottom-right
        // quarters, in 8-pixel cells.
        int32_t X[4];
        int32_t Y[4];
    };

    void Analyse();
    void DrawTile(TGlimraBoard& board, int32_t x, int32_t y, int32_t size, int32_t srcX,
                  int32_t srcY);
    void DrawQuarters(TGlimraBoard& board, int32_t x, int32_t y, int32_t size, const TQuarters& q);
    int32_t WaterFrame(int32_t animCounter) const;
};

// Top-left pixel of plain lower tile n (0..143) and of upper tile u (0..143).
TPoint LowerTileOrigin(int32_t n);
TPoint UpperTileOrigin(int32_t u);
