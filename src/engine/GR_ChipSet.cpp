#include "engine/GR_ChipSet.h"

#include <algorithm>
#include <cstring>

#include "data/QD_ChipSet.h"
#include "engine/RuntimeData.h"
#include "platform/Exceptions.h"

namespace {

constexpr int32_t kWaterRecords = 0;
constexpr int32_t kAnimatedRecords = 3;
constexpr int32_t kTerrainRecords = 6;
constexpr int32_t kPlainRecords = 18;
constexpr int32_t kPlainTiles = 144;
constexpr int32_t kAnimatedTiles = 3;
constexpr int32_t kTerrainTiles = 12;

// Top-left cells of the twelve terrain autotile blocks.
constexpr int8_t kTerrainBlockCells[kTerrainTiles][2] = {
    {0, 16}, {6, 16}, {0, 24},  {6, 24},  {12, 0},  {18, 0},
    {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24},
};

// Quarter kinds of each water pattern, top-left, top-right, bottom-left,
// bottom-right: O outer corner, V vertical edge, H horizontal edge, I inner
// corner, C centre.
constexpr const char* kWaterPatterns[50] = {
    "CCCC", "ICCC", "CICC", "IICC", "CCCI", "ICCI", "CICI", "IICI", "CCIC", "ICIC",
    "CIIC", "IIIC", "CCII", "ICII", "CIII", "IIII", "VCVC", "VIVC", "VCVI", "VIVI",
    "HHCC", "HHCI", "HHIC", "HHII", "CVCV", "CVIV", "IVCV", "IVIV", "CCHH", "ICHH",
    "CIHH", "IIHH", "VVVV", "HHHH", "OHVC", "OHVI", "HOCV", "HOIV", "CVHO", "IVHO",
    "VCOH", "VIOH", "OOVV", "OHOH", "VVOO", "HOHO", "OOOO", "CCCC", "CCCC", "OOOO",
};

// Cells of the four quarters of each terrain pattern, relative to the
// block's top-left cell: x, y for TL, TR, BL, BR.
constexpr int8_t kTerrainPatterns[50][8] = {
    {2, 4, 3, 4, 2, 5, 3, 5}, {4, 0, 3, 4, 2, 5, 3, 5}, {2, 4, 5, 0, 2, 5, 3, 5},
    {4, 0, 5, 0, 2, 5, 3, 5}, {2, 4, 3, 4, 2, 5, 5, 1}, {4, 0, 3, 4, 2, 5, 5, 1},
    {2, 4, 5, 0, 2, 5, 5, 1}, {4, 0, 5, 0, 2, 5, 5, 1}, {2, 4, 3, 4, 4, 1, 3, 5},
    {4, 0, 3, 4, 4, 1, 3, 5}, {2, 4, 5, 0, 4, 1, 3, 5}, {4, 0, 5, 0, 4, 1, 3, 5},
    {2, 4, 3, 4, 4, 1, 5, 1}, {4, 0, 3, 4, 4, 1, 5, 1}, {2, 4, 5, 0, 4, 1, 5, 1},
    {4, 0, 5, 0, 4, 1, 5, 1}, {0, 4, 1, 4, 0, 5, 1, 5}, {0, 4, 5, 0, 0, 5, 1, 5},
    {0, 4, 1, 4, 0, 5, 5, 1}, {0, 4, 5, 0, 0, 5, 5, 1}, {2, 2, 3, 2, 2, 3, 3, 3},
    {2, 2, 3, 2, 2, 3, 5, 1}, {2, 2, 3, 2, 4, 1, 3, 3}, {2, 2, 3, 2, 4, 1, 5, 1},
    {4, 4, 5, 4, 4, 5, 5, 5}, {4, 4, 5, 4, 4, 1, 5, 5}, {4, 0, 5, 4, 4, 5, 5, 5},
    {4, 0, 5, 4, 4, 1, 5, 5}, {2, 6, 3, 6, 2, 7, 3, 7}, {4, 0, 3, 6, 2, 7, 3, 7},
    {2, 6, 5, 0, 2, 7, 3, 7}, {4, 0, 5, 0, 2, 7, 3, 7}, {0, 4, 5, 4, 0, 5, 5, 5},
    {2, 2, 3, 2, 2, 7, 3, 7}, {0, 2, 1, 2, 0, 3, 1, 3}, {0, 2, 1, 2, 0, 3, 5, 1},
    {4, 2, 5, 2, 4, 3, 5, 3}, {4, 2, 5, 2, 4, 1, 5, 3}, {4, 6, 5, 6, 4, 7, 5, 7},
    {4, 0, 5, 6, 4, 7, 5, 7}, {0, 6, 1, 6, 0, 7, 1, 7}, {0, 6, 5, 0, 0, 7, 1, 7},
    {0, 2, 5, 2, 0, 3, 5, 3}, {0, 2, 1, 2, 0, 7, 1, 7}, {0, 6, 5, 6, 0, 7, 5, 7},
    {4, 2, 5, 2, 4, 7, 5, 7}, {0, 2, 5, 2, 0, 7, 5, 7}, {2, 4, 3, 4, 2, 5, 3, 5},
    {2, 4, 3, 4, 2, 5, 3, 5}, {0, 0, 1, 0, 0, 1, 1, 1},
};

// The remainder of a division by a positive number, never negative: a frame
// counter that has wrapped below zero still picks a frame that exists.
int32_t PositiveMod(int32_t value, int32_t divisor) {
    const int32_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// Rectangles from a position and a length, added in 32-bit wrap-around.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
TRect Area(int32_t x, int32_t y, int32_t w, int32_t h) {
    return TRect{x, y, WrapAdd(x, w), WrapAdd(y, h)};
}

uint16_t PackCell(int32_t px, int32_t py) {
    return static_cast<uint16_t>((px / 8) | ((py / 8) << 8));
}

TPoint CellOrigin(uint16_t cell) {
    return TPoint{(cell & 0xFF) * 8, (cell >> 8) * 8};
}

// Origin of tile j in the six-wide columns that start at pixel column `base`.
TPoint TileOrigin(int32_t base, int32_t j) {
    return TPoint{base + (j / 96) * 96 + (j % 6) * 16, ((j % 96) / 6) * 16};
}

}  // namespace

TPoint LowerTileOrigin(int32_t n) {
    return TileOrigin(192, n);
}

TPoint UpperTileOrigin(int32_t u) {
    return TileOrigin(288, u + 48);
}

TQorChipSetGraphic::TQorChipSetGraphic() {
    Sheet.SetSize(kSheetWidth, kSheetHeight);
}

void TQorChipSetGraphic::SetChipSet(TQorChipSetItem* chipSet) {
    ChipSet = chipSet;
    LoadGraphic(chipSet != nullptr ? chipSet->GraphicName : AnsiString());
}

void TQorChipSetGraphic::LoadGraphic(const AnsiString& fileName) {
    if (fileName == FileName) return;
    FileName = fileName;
    Sheet.Clear();
    try {
        if (!fileName.empty()) {
            // A name that is not found is never opened as it stands (that
            // would look in the working folder); it fails as opening would.
            const auto path = LocateResourceFile(fileName, "ChipSet", PictureFileExts);
            if (!path) throw EFOpenError(fileName);
            Sheet.LoadFromFile(*path, true);
        }
    } catch (...) {
        // The records must describe the sheet as it is now, or a failed
        // load would leave the old tile set's solid flags behind.
        Analyse();
        throw;
    }
    Analyse();
}

void TQorChipSetGraphic::SetTransparent(bool value) {
    Sheet.Transparent = value;
}

void TQorChipSetGraphic::SetTransparency(int32_t level) {
    Sheet.Opacity = static_cast<int32_t>(std::clamp<int64_t>(255 - 30 * int64_t{level}, 0, 255));
}

void TQorChipSetGraphic::Analyse() {
    LowerTiles.fill({});
    UpperTiles.fill({});

    // The three water kinds share their areas and so one flag.
    const bool waterSolid =
        Sheet.IsRectSolid(Area(0, 0, 96, 64)) && Sheet.IsRectSolid(Area(0, 64, 48, 64));
    for (int32_t k = 0; k < 3; ++k) LowerTiles[kWaterRecords + k].Solid = waterSolid;

    for (int32_t k = 0; k < kAnimatedTiles; ++k) {
        TQorLowerTileInfo& r = LowerTiles[kAnimatedRecords + k];
        const int32_t px = 48 + 16 * k;
        r.Cell = PackCell(px, 64);
        r.Solid = Sheet.IsRectSolid(Area(px, 64, 16, 64));
    }

    for (int32_t k = 0; k < kTerrainTiles; ++k) {
        TQorLowerTileInfo& r = LowerTiles[kTerrainRecords + k];
        const int32_t px = kTerrainBlockCells[k][0] * 8, py = kTerrainBlockCells[k][1] * 8;
        r.Cell = PackCell(px, py);
        r.Solid = Sheet.IsRectSolid(Area(px, py, 48, 64));
    }

    for (int32_t n = 0; n < kPlainTiles; ++n) {
        TQorLowerTileInfo& r = LowerTiles[kPlainRecords + n];
        const TPoint o = LowerTileOrigin(n);
        const TRect tile = Area(o.X, o.Y, 16, 16);
        r.Cell = PackCell(o.X, o.Y);
        r.Clear = Sheet.IsRectClear(tile);
        r.Solid = Sheet.IsRectSolid(tile);
    }

    for (int32_t u = 0; u < kUpperTiles; ++u) {
        TQorUpperTileInfo& r = UpperTiles[u];
        const TPoint o = UpperTileOrigin(u);
        r.Cell = PackCell(o.X, o.Y);
        r.Clear = Sheet.IsRectClear(Area(o.X, o.Y, 16, 16));
    }
}

bool TQorChipSetGraphic::IsLowerChipSolid(int32_t chipId) const {
    int32_t index;
    if (chipId < 0 || chipId >= 100000)
        return false;
    else if (chipId < 3000)
        index = chipId / 1000;
    else if (chipId < 4000)
        index = (chipId - 3000) / 50 + 3;
    else if (chipId < 5000)
        index = (chipId - 4000) / 50 + 6;
    else
        index = chipId - 4982;
    // A damaged map may hold ids past the table: they are simply not solid.
    if (index >= kLowerTiles) return false;
    return LowerTiles[index].Solid != 0;
}

int32_t TQorChipSetGraphic::WaterFrame(int32_t animCounter) const {
    const int32_t t = animCounter / (ChipSet->WaterAnimationSpeed != 0 ? 12 : 24);
    if (ChipSet->WaterAnimationType == 0) {
        static constexpr int32_t kPingPong[4] = {0, 1, 2, 1};
        return kPingPong[PositiveMod(t, 4)];
    }
    return PositiveMod(t, 3);
}

void TQorChipSetGraphic::DrawChip(TGlimraBoard& board, int32_t x, int32_t y, int32_t size,
                                  int32_t chipId, int32_t animCounter) {
    // Ids come from map files: one without a tile draws nothing.
    if (chipId < 0) return;
    TESSARK_ASSERT_AT("GR_ChipSet", 489, ChipSet != nullptr);

    if (chipId < 3000) {
        const int32_t kind = chipId / 1000;
        const int32_t edges = (chipId % 1000) / 50;
        const int32_t pattern = chipId % 50;
        const char* kinds = kWaterPatterns[pattern];
        TQuarters q;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t qx = i & 1, qy = i >> 1;
            const char k = kinds[i];
            const int32_t row = k == 'O' ? 0 : k == 'V' ? 2 : k == 'H' ? 4 : k == 'I' ? 6 : 8;
            q.X[i] = qx;
            q.Y[i] = row + qy;
            if (kind == 1 && k != 'C') q.X[i] += 6;
            if (kind == 2 && k == 'C') q.Y[i] = 14 + qy;
            if (kind == 2 && pattern == 49) q.Y[i] = 12 + qy;
            if (edges & (1 << i)) q.Y[i] = (kind == 2 ? 12 : 10) + qy, q.X[i] = qx;
        }
        const int32_t shift = 2 * WaterFrame(animCounter);
        for (int32_t i = 0; i < 4; ++i) q.X[i] += shift;
        DrawQuarters(board, x, y, size, q);
    } else if (chipId < 4000) {
        const int32_t k = (chipId - 3000) / 50;
        if (k >= kAnimatedTiles) return;
        const TPoint o = CellOrigin(LowerTiles[kAnimatedRecords + k].Cell);
        DrawTile(board, x, y, size, o.X, o.Y + 16 * PositiveMod(animCounter / 6, 4));
    } else if (chipId < 5000) {
        const int32_t k = (chipId - 4000) / 50;
        if (k >= kTerrainTiles) return;
        const int8_t* cells = kTerrainPatterns[chipId % 50];
        const uint16_t base = LowerTiles[kTerrainRecords + k].Cell;
        TQuarters q;
        for (int32_t i = 0; i < 4; ++i) {
            q.X[i] = (base & 0xFF) + cells[2 * i];
            q.Y[i] = (base >> 8) + cells[2 * i + 1];
        }
        DrawQuarters(board, x, y, size, q);
    } else if (chipId < 10000) {
        const int32_t index = chipId - 5000 + kPlainRecords;
        if (index >= kLowerTiles) return;
        const TQorLowerTileInfo& r = LowerTiles[index];
        if (r.Clear && Sheet.Transparent) return;
        const TPoint o = CellOrigin(r.Cell);
        DrawTile(board, x, y, size, o.X, o.Y);
    } else if (chipId < 20000) {
        const TQorUpperTileInfo& r = UpperTiles[std::min(chipId - 10000, kUpperTiles - 1)];
        if (r.Clear && Sheet.Transparent) return;
        const TPoint o = CellOrigin(r.Cell);
        DrawTile(board, x, y, size, o.X, o.Y);
    }
}

void TQorChipSetGraphic::DrawTile(TGlimraBoard& board, int32_t x, int32_t y, int32_t size,
                                  int32_t srcX, int32_t srcY) {
    board.StretchDraw(Area(x, y, size, size), Sheet, Area(srcX, srcY, 16, 16));
}

void TQorChipSetGraphic::DrawQuarters(TGlimraBoard& board, int32_t x, int32_t y, int32_t size,
                                      const TQuarters& q) {
    const int32_t h = size / 2;
    const bool oneBlock = q.X[1] == q.X[0] + 1 && q.Y[1] == q.Y[0] && q.X[2] == q.X[0] &&
                          q.Y[2] == q.Y[0] + 1 && q.X[3] == q.X[1] && q.Y[3] == q.Y[1] + 1;
    if (oneBlock) {
        board.StretchDraw(Area(x, y, 2 * h, 2 * h), Sheet, Area(q.X[0] * 8, q.Y[0] * 8, 16, 16));
        return;
    }
    if (size == 16 && Sheet.Width() == kSheetWidth && Sheet.Height() == kSheetHeight) {
        // Unscaled, the four quarters go on as one tile: one drawing call
        // in place of four, the same pixels (every quarter cell the tables
        // name lies inside a sheet of the tile-set size, and the board clips
        // the tile as it clipped its quarters).
        uint8_t tile[16 * 16];
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t* src = Sheet.ScanLine(q.Y[i] * 8) + q.X[i] * 8;
            uint8_t* dst = tile + (i >> 1) * 8 * 16 + (i & 1) * 8;
            for (int32_t row = 0; row < 8; ++row)
                std::memcpy(dst + row * 16, src + row * kSheetWidth, 8);
        }
        board.DrawPixels(x, y, Sheet, tile, 16, 16);
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t dx = WrapAdd(x, (i & 1) * h), dy = WrapAdd(y, (i >> 1) * h);
        board.StretchDraw(Area(dx, dy, h, h), Sheet, Area(q.X[i] * 8, q.Y[i] * 8, 8, 8));
    }
}
