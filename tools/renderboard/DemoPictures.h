// Made-up pictures of a small demo game, drawn in code: a tile set, a
// character sheet, a system skin and a battle-animation picture, all on one
// palette, plus the autotile pattern rule that picks a water or terrain
// tile's pattern from its neighbours, and the pieces both demo tools use to
// write their game: the pictures into the folder and figures onto the map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/QD_Map.h"
#include "pictures/PictureCanvas.h"
#include "platform/Bitmap.h"

// 480 x 256: water (kinds 0 to 2 with three frames each), three animated
// tiles, twelve terrain autotiles, 144 plain lower tiles and 144 upper
// tiles on a transparent background (upper tile 0 empty).
TBitmap DemoChipSetPicture();
// 288 x 256: eight figures, three steps in each of four directions.
TBitmap DemoCharSetPicture();
// 160 x 80: window background, frame, cursors, arrows, shadow and timer
// pieces, text colours 0 to 19 and the text shadow colour.
TBitmap DemoSkinPicture();
// 480 x 96: five 96 x 96 cells of a growing burst.
TBitmap DemoBattlePicture();

// Which neighbours belong to the same water or terrain area.
struct TNeighbours {
    bool N = true, E = true, S = true, W = true;
    bool NE = true, SE = true, SW = true, NW = true;
};
// The pattern (0 to 46) of an autotile with these neighbours.
int32_t AutotilePattern(const TNeighbours& n);
// The neighbours of (x, y) on a width x height map that `same` puts in its
// area; the map's border counts as the same area, as editors draw it.
TNeighbours AreaNeighbours(int32_t x, int32_t y, int32_t width, int32_t height,
                           bool (*same)(int32_t, int32_t));

// The four pictures above under the names the demo games use: ChipSet
// "DemoTiles", CharSet "People", System "DemoSkin" and Battle "Burst".
void WriteDemoPictures(const std::filesystem::path& folder);

// An event on `map` showing figure `index` of the "People" sheet at (x, y);
// its first page is returned for any further settings.
TQorEventPageItem* AddFigure(TQorMap& map, int32_t x, int32_t y, int32_t index, int32_t direction,
                             int32_t pattern);
