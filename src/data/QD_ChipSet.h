// Chip sets: one tile sheet each, with the terrain of every lower tile, the
// passage flags of every lower and upper tile and how its water animates.
// Map tile ids reach the tables only through TileIndex.
#pragma once

#include <bit>
#include <cstdint>

#include "data/Catalog.h"

// The terrain table is stored as raw little-endian 16-bit values.
static_assert(std::endian::native == std::endian::little);

// Passage bits of a chip set's lower and upper tiles.
enum TQorPassageFlags : uint8_t {
    pfDown = 0x01,  // the down side is open
    pfLeft = 0x02,
    pfRight = 0x04,
    pfUp = 0x08,
    pfAllSides = 0x0F,
    pfStar = 0x10,      // drawn above the characters
    pfWallEdge = 0x20,  // lower tiles: the wall-edge rule applies
    pfCounter = 0x40,   // upper tiles: the decision key reaches across it
};

// Index into a chip set's tables of a map tile id: 0..161 for lower-layer ids
// (Terrains, LowerFlags), 0..143 for upper-layer ids of 10000 and above
// (UpperFlags). A negative id (no tile) gives -1, which every table reads as 0.
int32_t TileIndex(int32_t tileId);

class TQorChipSetItem : public TCatalogItem {
  public:
    static constexpr int kLowerTiles = 162;
    static constexpr int kUpperTiles = 144;

    explicit TQorChipSetItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    // Table entries by index; 0 outside the table.
    int32_t TerrainOf(int32_t index) const;
    uint8_t LowerFlagsOf(int32_t index) const;
    uint8_t UpperFlagsOf(int32_t index) const;
    // The same by map tile id.
    int32_t TerrainOfTile(int32_t tileId) const { return TerrainOf(TileIndex(tileId)); }
    uint8_t LowerFlagsOfTile(int32_t tileId) const { return LowerFlagsOf(TileIndex(tileId)); }
    uint8_t UpperFlagsOfTile(int32_t tileId) const { return UpperFlagsOf(TileIndex(tileId)); }

    AnsiString GraphicName;  // "ChipSet" folder
    uint16_t Terrains[kLowerTiles];
    uint8_t LowerFlags[kLowerTiles];
    uint8_t UpperFlags[kUpperTiles];
    int32_t WaterAnimationType;   // 0: four steps, other values: three
    int32_t WaterAnimationSpeed;  // 0: every 24 frames, other values: every 12

  private:
    bool TablesAtStart(int32_t chunk) const;
};

class TQorChipSet : public TCatalogOf<TQorChipSetItem> {
  public:
    TQorChipSetItem* ItemById(int32_t id) const;
};
