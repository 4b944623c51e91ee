/*
 * Holds a tile sheet's terrain and passage tables and turns map tile ids into positions in them.
 * TileIndex does the conversion, and the three table readers check the range, so an index they
 * cannot serve reads as 0. For storage, DescribeField asks TablesAtStart whether a table has
 * changed since Clear, which ties those two methods to the same start values.
 */
#include "data/QD_ChipSet.h"

#include <algorithm>

// Blocks of ids share one entry: 2999 gives 2, 3050 gives 4 and 4050 gives 7. From 5000 on each id
// has its own, so 5000 gives 18 and 5143 gives 161. The index does not say which table it belongs
// to: 5000 and 10018 both give 18, so the caller picks the table by layer.
int32_t TileIndex(int32_t tileId) {
    if (tileId < 0) return -1;
    if (tileId < 3000) return tileId / 1000;
    if (tileId < 4000) return (tileId - 3000) / 50 + 3;
    if (tileId < 5000) return (tileId - 4000) / 50 + 6;
    if (tileId < 10000) return tileId - 4982;
    return std::min(tileId - 10000, TQorChipSetItem::kUpperTiles - 1);
}

void TQorChipSetItem::Clear() {
    Name.clear();
    GraphicName.clear();
    std::fill(std::begin(Terrains), std::end(Terrains), uint16_t{1});
    std::fill(std::begin(LowerFlags), std::end(LowerFlags), uint8_t{pfAllSides});
    std::fill(std::begin(UpperFlags), std::end(UpperFlags), uint8_t{pfAllSides});
    UpperFlags[0] = pfAllSides | pfStar;  // the empty upper tile
    WaterAnimationType = 0;
    WaterAnimationSpeed = 0;
}

// The three tables are left out of the written record while they still hold
// their start values. Upper tile 0 is compared with its own start value too,
// so that a changed empty upper tile is not lost on writing.
bool TQorChipSetItem::TablesAtStart(int32_t chunk) const {
    switch (chunk) {
        case 3:
            return std::all_of(std::begin(Terrains), std::end(Terrains),
                               [](uint16_t t) { return t == 1; });
        case 4:
            return std::all_of(std::begin(LowerFlags), std::end(LowerFlags),
                               [](uint8_t f) { return f == pfAllSides; });
        case 5:
            return UpperFlags[0] == (pfAllSides | pfStar) &&
                   std::all_of(std::begin(UpperFlags) + 1, std::end(UpperFlags),
                               [](uint8_t f) { return f == pfAllSides; });
        default:
            return false;
    }
}

void TQorChipSetItem::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&GraphicName, true);
            break;
        case 3:
            // Reading must take the chunk even though a new record is at its start values, or a
            // stored table would be passed over.
            if (forReading || !TablesAtStart(3)) v.SetFixed(Terrains, sizeof(Terrains));
            break;
        case 4:
            if (forReading || !TablesAtStart(4)) v.SetFixed(LowerFlags, sizeof(LowerFlags));
            break;
        case 5:
            if (forReading || !TablesAtStart(5)) v.SetFixed(UpperFlags, sizeof(UpperFlags));
            break;
        case 11:
            v.SetInteger(&WaterAnimationType, 0);
            break;
        case 12:
            v.SetInteger(&WaterAnimationSpeed, 0);
            break;
    }
}

int32_t TQorChipSetItem::TerrainOf(int32_t index) const {
    return index >= 0 && index < kLowerTiles ? Terrains[index] : 0;
}

// A result of 0 has no side open, unlike the start value.
uint8_t TQorChipSetItem::LowerFlagsOf(int32_t index) const {
    return index >= 0 && index < kLowerTiles ? LowerFlags[index] : 0;
}

uint8_t TQorChipSetItem::UpperFlagsOf(int32_t index) const {
    return index >= 0 && index < kUpperTiles ? UpperFlags[index] : 0;
}

TQorChipSetItem* TQorChipSet::ItemById(int32_t id) const {
    return RequireById(id, "Chip set %d does not exist");
}
