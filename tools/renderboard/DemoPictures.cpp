/*
 * Computes four palette pictures from arithmetic and a fixed hash, with no image files and no
 * random state. NewPicture makes the canvas and fills the shared palette; the drawing helpers then
 * write palette indices, not colours, into a cell whose top left corner they are given. The
 * picture functions lay those cells out on a sheet, and WriteDemoPictures hands the finished
 * sheets to WritePicture under fixed names. Separately, AreaNeighbours asks a map which
 * surrounding tiles belong together and AutotilePattern turns the answer into a pattern number.
 * Later shapes paint over earlier ones, so the order of calls inside a helper matters.
 */
#include "DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/GR_ChipSet.h"
#include "pictures/PictureCanvas.h"

namespace {

// Palette ranges shared by every demo picture.
enum : uint8_t {
    // Index 0 stays out of these ranges: pieces leave it or write it where nothing of them should
    // show. Drawing code adds offsets to these starts, so moving a range or shortening it shifts
    // colours into its neighbour.
    kWater = 1,     // 1..8 light to dark
    kFoam = 9,      // 9..12
    kSand = 13,     // 13..16
    kGrass = 17,    // 17..24
    kDirt = 25,     // 25..30
    kStone = 31,    // 31..36
    kDeep = 37,     // 37..40
    kLeaf = 41,     // 41..46
    kTrunk = 47,    // 47..48
    kFlower = 49,   // 49..56 red, orange, yellow, pink, violet, white, ...
    kSkin = 57,     // 57..58
    kHair = 59,     // 59..64
    kCloth = 65,    // 65..96: eight figures, four shades
    kWindow = 97,   // 97..112 window background blues
    kFrame = 113,   // 113..116
    kCursor = 117,  // 117..120
    kShadow = 121,  // text shadow
    kVehicleShadow = 122,
    kDigit = 123,
    kText = 128,   // 128..167: text colour c has 128 + 2c and 129 + 2c
    kBurst = 168,  // 168..183
    kWood = 184,   // 184..187
    kBrick = 188,  // 188..191
};

// Mixes a position and a seed into a repeatable pseudo-random number. The arithmetic is unsigned,
// so overflow simply wraps and negative coordinates are fine; changing a constant changes the
// texture of the pictures that use it.
uint32_t Hash(int32_t x, int32_t y, int32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void SetColor(TBitmap& b, int index, int r, int g, int bl) {
    b.Palette[index].Red = static_cast<uint8_t>(std::clamp(r, 0, 255));
    b.Palette[index].Green = static_cast<uint8_t>(std::clamp(g, 0, 255));
    b.Palette[index].Blue = static_cast<uint8_t>(std::clamp(bl, 0, 255));
}

// Fills `count` palette entries from the first colour to the second, both ends included. The
// position t runs in 256ths, so the last entry gets t = 256 and hits the end colour exactly. For
// the water reds 120 to 20 over 8 entries, i = 1 gives t = 36 and 120 - 3600 / 256 = 106. A single
// entry would divide by zero, so it takes the start colour instead.
void Ramp(TBitmap& b, int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
    for (int i = 0; i < count; ++i) {
        const int t = count > 1 ? i * 256 / (count - 1) : 0;
        SetColor(b, first + i, r0 + (r1 - r0) * t / 256, g0 + (g1 - g0) * t / 256,
                 b0 + (b1 - b0) * t / 256);
    }
}

// The one place where the palette is set, so an index means the same colour in all four pictures.
// It paints no pixels.
TBitmap NewPicture(int32_t width, int32_t height) {
    TBitmap b = BlankPicture(width, height);
    Ramp(b, kWater, 8, 120, 190, 255, 20, 70, 170);
    Ramp(b, kFoam, 4, 255, 255, 255, 170, 220, 255);
    Ramp(b, kSand, 4, 240, 220, 160, 200, 170, 110);
    Ramp(b, kGrass, 8, 120, 200, 80, 40, 120, 40);
    Ramp(b, kDirt, 6, 190, 150, 100, 120, 80, 50);
    Ramp(b, kStone, 6, 200, 200, 200, 90, 90, 100);
    Ramp(b, kDeep, 4, 20, 50, 140, 5, 20, 80);
    Ramp(b, kLeaf, 6, 60, 170, 60, 10, 70, 20);
    Ramp(b, kTrunk, 2, 130, 90, 50, 90, 60, 30);
    const int flowers[8][3] = {{230, 40, 40},  {250, 140, 30},  {250, 230, 60}, {250, 150, 200},
                               {160, 90, 220}, {250, 250, 250}, {255, 100, 0},  {255, 220, 120}};
    for (int i = 0; i < 8; ++i)
        SetColor(b, kFlower + i, flowers[i][0], flowers[i][1], flowers[i][2]);
    SetColor(b, kSkin, 250, 210, 170);
    SetColor(b, kSkin + 1, 220, 170, 130);
    Ramp(b, kHair, 6, 60, 40, 20, 240, 200, 80);
    const int cloth[8][3] = {{200, 40, 40},  {40, 90, 200},   {40, 160, 70}, {200, 160, 40},
                             {150, 60, 170}, {230, 230, 230}, {80, 80, 80},  {230, 110, 160}};
    // Four shades per figure, each a quarter of the base colour darker, lifted by 20 so the
    // darkest does not sink to black. A base value of 200 gives 220, 170, 120 and 70.
    for (int c = 0; c < 8; ++c)
        for (int s = 0; s < 4; ++s)
            SetColor(b, kCloth + 4 * c + s, cloth[c][0] * (4 - s) / 4 + 20,
                     cloth[c][1] * (4 - s) / 4 + 20, cloth[c][2] * (4 - s) / 4 + 20);
    Ramp(b, kWindow, 16, 40, 60, 170, 10, 15, 70);
    Ramp(b, kFrame, 4, 255, 255, 255, 150, 150, 190);
    Ramp(b, kCursor, 4, 255, 255, 200, 200, 160, 60);
    SetColor(b, kShadow, 10, 10, 30);
    SetColor(b, kVehicleShadow, 30, 30, 30);
    SetColor(b, kDigit, 255, 255, 255);
    const int texts[20][3] = {{255, 255, 255}, {160, 200, 255}, {255, 120, 120}, {255, 230, 100},
                              {140, 140, 140}, {120, 255, 140}, {255, 160, 60},  {200, 140, 255},
                              {100, 240, 240}, {255, 180, 220}, {230, 230, 180}, {180, 255, 200},
                              {255, 80, 80},   {80, 160, 255},  {200, 200, 255}, {255, 255, 160},
                              {160, 100, 60},  {220, 220, 220}, {120, 200, 120}, {255, 140, 200}};
    for (int c = 0; c < 20; ++c) {
        SetColor(b, kText + 2 * c, texts[c][0], texts[c][1], texts[c][2]);
        // The second tone is three quarters of the first, 255 becoming 191; DemoSkinPicture uses
        // it for the lower rows of each text colour.
        SetColor(b, kText + 2 * c + 1, texts[c][0] * 3 / 4, texts[c][1] * 3 / 4,
                 texts[c][2] * 3 / 4);
    }
    Ramp(b, kBurst, 16, 255, 255, 255, 255, 80, 0);
    Ramp(b, kWood, 4, 200, 150, 90, 130, 90, 50);
    Ramp(b, kBrick, 4, 200, 90, 70, 120, 50, 40);
    return b;
}

// Tests pixel centres, hence the 0.5, so a whole-number centre lies on the corner between four
// pixels and the disc comes out symmetrical. The loops reach one pixel further than the radius to
// make up for the truncating casts; the distance test alone decides what is painted.
void Disc(TBitmap& b, double cx, double cy, double r, uint8_t index) {
    for (int32_t y = static_cast<int32_t>(cy - r) - 1; y <= cy + r + 1; ++y)
        for (int32_t x = static_cast<int32_t>(cx - r) - 1; x <= cx + r + 1; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                PutPixel(b, x, y, index);
}

uint8_t GrassPixel(int32_t x, int32_t y, int32_t seed) {
    const uint32_t h = Hash(x, y, seed);
    // Uses shades 18 to 20 of the grass ramp. One hash in seven is forced to the darkest of the
    // three, which makes dark tufts a little more frequent than an even split would.
    return static_cast<uint8_t>(kGrass + 1 + (h % 7 == 0 ? 2 : h % 3));
}

uint8_t WaterPixel(int32_t lx, int32_t ly, int32_t frame, bool deep) {
    // The sum of two sines stays within -2 to 2, and `frame` shifts both phases so the ripples
    // move between frames.
    const double wave =
        std::sin((lx + 2 * ly + 5 * frame) * 0.7) + std::sin((lx - ly) * 0.5 - frame);
    if (deep) return static_cast<uint8_t>(kDeep + std::clamp(static_cast<int>(1.5 + wave), 0, 3));
    // Gives indices 2 to 7: the lowest value is raised to 1 by the clamp, and 3.5 + 1.5 * 2
    // truncates to 6. The lightest and the darkest water entries stay unused here, which leaves
    // DrawWater room to darken by one step.
    return static_cast<uint8_t>(kWater + std::clamp(static_cast<int>(3.5 + 1.5 * wave), 1, 7));
}

// One 16 x 16 water piece: `kind` O, V, H, I, C or E (the edge pieces).
void WaterPiece(TBitmap& b, int32_t px, int32_t py, char kind, int32_t frame, bool deep) {
    for (int32_t ly = 0; ly < 16; ++ly) {
        for (int32_t lx = 0; lx < 16; ++lx) {
            // Distances to the nearest vertical and horizontal edge, 0 at the border and 7 in the
            // middle, so one test covers both opposite sides.
            const int32_t dx = std::min(lx, 15 - lx), dy = std::min(ly, 15 - ly);
            bool shore = false;
            switch (kind) {
                case 'O':
                    // O has sand on all four sides, and the sum test also cuts the corners round:
                    // at dx = dy = 3 the sum is 6, so that pixel is still sand.
                    shore = dx < 3 || dy < 3 || dx + dy < 7;
                    break;
                case 'V':
                    shore = dx < 3;
                    break;
                case 'H':
                    shore = dy < 3;
                    break;
                case 'I':
                    // Only the four corners are sand, for tiles whose sides continue but whose
                    // diagonals do not.
                    shore = dx + dy < 3;
                    break;
                default:
                    break;
            }
            uint8_t c = WaterPixel(px + lx, ly, frame, deep);
            // The sand hash takes no frame, so the shore stands still while the water beside it
            // moves.
            if (shore)
                c = static_cast<uint8_t>(kSand + Hash(lx, ly, 7) % 2);
            else if (kind == 'E' && (dx < 2 || dy < 2))
                c = static_cast<uint8_t>(kFoam + (lx + ly + frame) % 3);
            else if (kind != 'C' && !deep && (dx == 3 || dy == 3) && kind != 'I')
                c = static_cast<uint8_t>(kFoam + frame % 2);
            PutPixel(b, px + lx, py + ly, c);
        }
    }
}

void DrawWater(TBitmap& b) {
    const char kinds[4] = {'O', 'V', 'H', 'I'};
    for (int32_t frame = 0; frame < 3; ++frame) {
        for (int32_t k = 0; k < 4; ++k) {
            WaterPiece(b, 16 * frame, 16 * k, kinds[k], frame, false);       // kind 0 (and 2)
            WaterPiece(b, 48 + 16 * frame, 16 * k, kinds[k], frame, false);  // kind 1
        }
        WaterPiece(b, 16 * frame, 64, 'C', frame, false);  // centre of kinds 0 and 1
        WaterPiece(b, 16 * frame, 80, 'E', frame, false);  // edges of kinds 0 and 1
        WaterPiece(b, 16 * frame, 96, 'E', frame, true);   // edges of kind 2
        WaterPiece(b, 16 * frame, 112, 'C', frame, true);  // centre of kind 2
    }
    // Kind 1 is a darker lake: shift its colours one step down.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 48; x < 96; ++x) {
            uint8_t& p = b.Pixels[static_cast<size_t>(y) * b.Width + x];
            // Sand and foam start at 9 and so keep their colour. The bound stops before index 8,
            // so a shifted pixel cannot leave the water ramp for foam.
            if (p >= kWater && p < kWater + 7) ++p;
        }
}

void DrawAnimated(TBitmap& b) {
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t f = 0; f < 4; ++f) {
            // Three columns at x = 48, 64 and 80, each with four frames stacked from y = 64. This
            // is the space right of the centre and edge pieces DrawWater puts at x = 0 to 47.
            const int32_t px = 48 + 16 * k, py = 64 + 16 * f;
            // The grass uses positions within the tile, not px and py, so its texture is identical
            // in all four frames and does not flicker behind the moving part.
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) PutPixel(b, px + x, py + y, GrassPixel(x, y, 3));
            if (k == 0) {  // blinking flowers
                for (int i = 0; i < 4; ++i)
                    Disc(b, px + 3 + (i % 2) * 9, py + 3 + (i / 2) * 9, f % 2 ? 2.2 : 1.6,
                         static_cast<uint8_t>(kFlower + (i + f) % 4));
            } else if (k == 1) {  // a campfire
                FillBox(b, px + 3, py + 12, 10, 3, kTrunk);
                // The flame rises one pixel in odd frames and its radius goes 3.5, 4, 4.5, 3.5.
                // The yellow core is painted last so the flame does not hide it.
                Disc(b, px + 8, py + 9 - (f % 2), 3.5 + (f % 3) * 0.5, kFlower + 6);
                Disc(b, px + 8, py + 9, 2.0, kFlower + 2);
            } else {  // a sparkling spring
                Disc(b, px + 8, py + 8, 6, kWater + 2);
                Disc(b, px + 8, py + 8, 1.0 + f, kFoam);
            }
        }
    }
}

// Terrain area painted inside a 48 x 64 block: the icon and the inner
// corners in the top 16 rows, the 3 x 3 arrangement below.
void DrawTerrainBlock(TBitmap& b, int32_t px, int32_t py, int32_t k) {
    const uint8_t bases[4] = {kDirt, kSand, kStone, kDirt};
    // The material repeats after four blocks, while `k` itself seeds the hash, so blocks of the
    // same material still differ in grain.
    const uint8_t base = bases[k % 4];
    auto ground = [&](int32_t x, int32_t y) {
        return static_cast<uint8_t>(base + 1 + Hash(x, y, k) % 3);
    };
    auto grass = [&](int32_t x, int32_t y) { return GrassPixel(x, y, 11); };
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            bool inside;
            if (y < 16 && x < 16) {  // the icon: a small patch
                const int32_t dx = std::min(x, 15 - x), dy = std::min(y, 15 - y);
                // The sum test cuts the corners: dx = dy = 2 gives 4 and stays outside, dx = 2
                // with dy = 4 is inside.
                inside = dx >= 2 && dy >= 2 && dx + dy >= 6;
            } else if (y < 16 && x >= 32) {  // inner corners: notches at the corners
                const int32_t lx = x - 32, ly = y;
                const int32_t dx = std::min(lx, 15 - lx), dy = std::min(ly, 15 - ly);
                inside = dx + dy >= 4;
            } else if (y >= 16) {
                const int32_t lx = x, ly = y - 16;
                const int32_t dx = std::min(lx, 47 - lx), dy = std::min(ly, 47 - ly);
                // The margin runs around the whole 48 x 48 square, not each tile, so the outer
                // eight tiles become edges and corners and the middle one is solid ground.
                inside = dx >= 3 && dy >= 3 && dx + dy >= 8;
            } else {
                // The tile between the icon and the inner corners, x = 16 to 31 in the top row, is
                // plain ground.
                inside = true;
            }
            uint8_t c = inside ? ground(px + x, py + y) : grass(px + x, py + y);
            // Blocks from 4 on lie in water, so the grass just chosen for outside pixels is
            // replaced by one flat water shade.
            if (k >= 4 && !inside) c = static_cast<uint8_t>(kWater + 3);  // shores on water
            PutPixel(b, px + x, py + y, c);
        }
    }
}

void DrawPlainTile(TBitmap& b, int32_t px, int32_t py, int32_t n) {
    // Six tiles in a row share a family, and the eight families repeat after 48 tiles. Tiles 18 to
    // 23 are therefore stone slabs and 24 to 29 brick wall, which the demo map relies on when it
    // picks tile numbers.
    const int32_t family = (n / 6) % 8;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t h = Hash(px + x, py + y, n);
            uint8_t c;
            switch (family) {
                case 0:
                    c = GrassPixel(px + x, py + y, 1);
                    break;
                case 1:
                    c = GrassPixel(px + x, py + y, 2);
                    // About one pixel in 23 becomes a flower in one of five colours; the rest
                    // stays grass.
                    if (h % 23 == 0) c = static_cast<uint8_t>(kFlower + h % 5);
                    break;
                case 2:
                    c = static_cast<uint8_t>(kDirt + 1 + h % 3);
                    break;
                case 3:  // stone floor in slabs
                    c = static_cast<uint8_t>((x % 8 == 0 || y % 8 == 0) ? kStone + 4
                                                                        : kStone + 1 + h % 2);
                    break;
                case 4: {  // brick wall
                    // Each second course of four rows is shifted by half a brick: the upright
                    // joints lie at x = 7 and 15 in even courses and at x = 3 and 11 in odd ones.
                    const int32_t off = (y / 4) % 2 ? 4 : 0;
                    c = static_cast<uint8_t>((y % 4 == 3 || (x + off) % 8 == 7) ? kStone + 3
                                                                                : kBrick + h % 3);
                    break;
                }
                case 5:  // planks
                    c = static_cast<uint8_t>(y % 4 == 3 ? kWood + 3 : kWood + h % 2);
                    break;
                case 6:
                    c = static_cast<uint8_t>(kSand + h % 3);
                    break;
                default:  // checker floor
                    c = static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? kStone : kStone + 5);
                    break;
            }
            PutPixel(b, px + x, py + y, c);
        }
    }
}

void DrawUpperTile(TBitmap& b, int32_t px, int32_t py, int32_t u) {
    if (u == 0) return;  // the empty upper tile
    // Paints the object alone and leaves the pixels around it untouched, so the lower layer can
    // show through. The object depends on u % 4: tiles 1, 5 and 9 are trees, and 4, 8 and 12 are
    // fences.
    const int32_t family = u % 4;
    if (family == 1) {  // a tree
        FillBox(b, px + 6, py + 10, 4, 6, kTrunk);
        Disc(b, px + 8, py + 7, 6.5, kLeaf + 3);
        Disc(b, px + 7, py + 6, 4.5, kLeaf + 1);
        Disc(b, px + 6, py + 5, 1.5, kLeaf);
    } else if (family == 2) {  // a rock
        Disc(b, px + 8, py + 10, 5.5, kStone + 3);
        Disc(b, px + 7, py + 9, 3.5, kStone + 1);
    } else if (family == 3) {  // flowers
        for (int i = 0; i < 3; ++i)
            Disc(b, px + 4 + 4 * i, py + 8 + (i % 2) * 4, 1.8,
                 static_cast<uint8_t>(kFlower + (u + i) % 5));
    } else {  // a fence
        FillBox(b, px, py + 6, 16, 2, kWood + 1);
        FillBox(b, px, py + 11, 16, 2, kWood + 1);
        FillBox(b, px + 2, py + 3, 3, 13, kWood);
        FillBox(b, px + 11, py + 3, 3, 13, kWood);
    }
}

// One figure frame, 24 x 32, its feet at the bottom.
void DrawFigure(TBitmap& b, int32_t px, int32_t py, int32_t figure, int32_t direction,
                int32_t step) {
    // `figure` must be 0 to 7: figure 7 in its darkest shade is index 96, the last cloth entry.
    // Hair has just six colours, so figures 6 and 7 share theirs with 0 and 1.
    const uint8_t cloth = static_cast<uint8_t>(kCloth + 4 * figure);
    const uint8_t hair = static_cast<uint8_t>(kHair + figure % 6);
    // Step 1 is the standing pose, and steps 0 and 2 are opposite strides. Sideways figures move
    // their legs apart or together by this amount.
    const int32_t swing = step == 0 ? -2 : step == 2 ? 2 : 0;
    // Legs.
    FillBox(b, px + 8 + (direction % 2 ? swing : 0), py + 24, 3, 7, kCloth + 4 * figure + 3);
    FillBox(b, px + 13 - (direction % 2 ? swing : 0), py + 24, 3, 7, kCloth + 4 * figure + 3);
    if (direction % 2 == 0) {
        // Seen from the front or the back, a stride shows as one leg reaching a pixel lower. That
        // leg ends at row 31, the last of the cell.
        FillBox(b, px + 8, py + 24 + (swing < 0 ? 1 : 0), 3, 7, kCloth + 4 * figure + 3);
        FillBox(b, px + 13, py + 24 + (swing > 0 ? 1 : 0), 3, 7, kCloth + 4 * figure + 3);
    }
    // Body and arms.
    FillBox(b, px + 6, py + 15, 12, 10, cloth);
    FillBox(b, px + 7, py + 16, 10, 2, static_cast<uint8_t>(cloth + 1));
    FillBox(b, px + 4, py + 16 + (step == 1 ? 0 : 1), 2, 7, kSkin + 1);
    FillBox(b, px + 18, py + 16 + (step == 1 ? 1 : 0), 2, 7, kSkin + 1);
    // Head, hair and eyes by direction (0 up, 1 right, 2 down, 3 left).
    Disc(b, px + 12, py + 9, 6.5, kSkin);
    if (direction == 0) {
        Disc(b, px + 12, py + 9, 6.5, hair);
    } else {
        Disc(b, px + 12, py + 6, 6.0, hair);
        FillBox(b, px + 6, py + 7, 12, 1, 0);
        Disc(b, px + 12 + (direction == 1 ? 1 : direction == 3 ? -1 : 0), py + 10, 4.6, kSkin);
        // A figure in profile shows one eye: facing left skips this one and facing right skips the
        // next.
        if (direction != 3) FillBox(b, px + (direction == 1 ? 15 : 14), py + 9, 1, 2, kShadow);
        if (direction != 1) FillBox(b, px + (direction == 3 ? 9 : 10), py + 9, 1, 2, kShadow);
    }
}

void DrawBurstCell(TBitmap& b, int32_t px, int32_t py, int32_t stage) {
    // The radius grows from 10 at stage 0 to 42 at stage 4, which still fits a 96 pixel cell
    // measured from its centre at 47.5. A sixth stage would reach 50 and be cut off.
    const double r = 10 + 8 * stage;
    for (int32_t y = 0; y < 96; ++y) {
        for (int32_t x = 0; x < 96; ++x) {
            const double dx = x - 47.5, dy = y - 47.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            // The cosine of eight times the angle makes eight points, with the outline moving
            // between half of r and r. `stage` also turns the shape a little, and since r is at
            // least 10 the division by `spike` below cannot hit zero.
            const double spike = r * (0.75 + 0.25 * std::cos(8 * a + stage));
            if (d > spike) continue;
            // The colour runs from white in the middle to orange at the rim, and later stages
            // start further along. Halfway out at stage 4 it is 7.5 + 4, so shade 11; the clamp
            // keeps the rim inside the burst range.
            const int shade = std::clamp(static_cast<int>(15 * d / spike + stage), 0, 15);
            PutPixel(b, px + x, py + y, static_cast<uint8_t>(kBurst + shade));
        }
    }
}

}  // namespace

TBitmap DemoChipSetPicture() {
    TBitmap b = NewPicture(480, 256);
    DrawWater(b);
    DrawAnimated(b);
    // Block corners in units of 8 pixels, so that they fit an int8_t: {18, 24} is (144, 192). The
    // order matters, because DrawTerrainBlock takes the material and the surroundings from the
    // position in this list.
    const int8_t blocks[12][2] = {{0, 16}, {6, 16}, {0, 24},  {6, 24},  {12, 0},  {18, 0},
                                  {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24}};
    for (int32_t k = 0; k < 12; ++k) DrawTerrainBlock(b, blocks[k][0] * 8, blocks[k][1] * 8, k);
    for (int32_t n = 0; n < 144; ++n) {
        // The place of a tile comes from LowerTileOrigin, so the sheet's layout rule is not
        // repeated here.
        const TPoint o = LowerTileOrigin(n);
        DrawPlainTile(b, o.X, o.Y, n);
    }
    for (int32_t u = 0; u < 144; ++u) {
        const TPoint o = UpperTileOrigin(u);
        DrawUpperTile(b, o.X, o.Y, u);
    }
    return b;
}

TBitmap DemoCharSetPicture() {
    TBitmap b = NewPicture(288, 256);
    for (int32_t c = 0; c < 8; ++c)
        for (int32_t d = 0; d < 4; ++d)
            for (int32_t s = 0; s < 3; ++s)
                DrawFigure(b, (c % 4) * 72 + s * 24, (c / 4) * 128 + d * 32, c, d, s);
    return b;
}

TBitmap DemoSkinPicture() {
    TBitmap b = NewPicture(160, 80);
    // Background: a vertical gradient with a little texture.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            PutPixel(
                b, x, y,
                static_cast<uint8_t>(kWindow + std::min(15, y / 2 + (Hash(x, y, 5) % 5 == 0))));
    // Frame: a light double line, corners rounded.
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t dx = std::min(x, 31 - x), dy = std::min(y, 31 - y);
            const int32_t d = std::min(dx, dy);
            uint8_t c = 0;
            // Drops the three outermost pixels of each corner, (0,0), (1,0) and (0,1) at the top
            // left, which rounds the frame.
            if (dx + dy >= 2) {
                if (d == 0)
                    c = kFrame + 3;
                else if (d == 1)
                    c = kFrame;
                else if (d == 2)
                    c = kFrame + 2;
            }
            // Index 0 is written to the whole inside of the frame, so the arrows have to be drawn
            // after this loop.
            PutPixel(b, 32 + x, y, c);
        }
    }
    // Arrows inside the frame, 16 x 8 each.
    for (int32_t i = 0; i < 4; ++i) {
        // The rows are 2, 4, 6 and 8 pixels wide and centred on x = 48. The upper arrow widens
        // going down, and the lower one is its mirror image.
        FillBox(b, 40 + 8 - i - 1, 8 + 2 + i, 2 * i + 2, 1, kFrame);   // up
        FillBox(b, 40 + 8 - i - 1, 16 + 5 - i, 2 * i + 2, 1, kFrame);  // down
    }
    // Cursors: a golden rounded frame, the second one lighter.
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t dx = std::min(x, 31 - x), dy = std::min(y, 31 - y);
                const int32_t d = std::min(dx, dy);
                uint8_t c = 0;
                // The first cursor uses indices 117 and 118, the second 119 and 120, with the
                // first of each pair on the outside. Only the corner pixel itself is left out.
                if (dx + dy >= 1 && d < 2) c = static_cast<uint8_t>(kCursor + d + 2 * f);
                PutPixel(b, 64 + 32 * f + x, y, c);
            }
    // Background colour and text shadow pixels.
    PutPixel(b, 0, 32, kWindow + 8);
    PutPixel(b, 16, 32, kShadow);
    // Timer digits: seven-segment shapes, 8 x 16 each, and the colon.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (int32_t d = 0; d < 10; ++d) {
        const int32_t x = 32 + 8 * d, y = 32;
        const uint8_t s = kSegments[d];
        // The bits go clockwise from the top bar: upper right, lower right, bottom, lower left,
        // upper left, and last the middle bar.
        if (s & 0x01) FillBox(b, x + 2, y + 1, 4, 2, kDigit);
        if (s & 0x02) FillBox(b, x + 5, y + 2, 2, 6, kDigit);
        if (s & 0x04) FillBox(b, x + 5, y + 8, 2, 6, kDigit);
        if (s & 0x08) FillBox(b, x + 2, y + 13, 4, 2, kDigit);
        if (s & 0x10) FillBox(b, x + 1, y + 8, 2, 6, kDigit);
        if (s & 0x20) FillBox(b, x + 1, y + 2, 2, 6, kDigit);
        if (s & 0x40) FillBox(b, x + 2, y + 7, 4, 2, kDigit);
    }
    // The colon stands in the cell after digit 9, which starts at x = 32 + 80 = 112.
    FillBox(b, 115, 36, 2, 2, kDigit);
    FillBox(b, 115, 42, 2, 2, kDigit);
    // Vehicle shadow: an ellipse over the two pieces.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // Centred at (7.5, 11.5) with radii 7.5 and 3.5, so the shadow lies in the lower half
            // of its 16 x 16 area.
            const double dx = (x - 7.5) / 7.5, dy = (y - 11.5) / 3.5;
            if (dx * dx + dy * dy <= 1) PutPixel(b, 128 + x, 32 + y, kVehicleShadow);
        }
    // Text colours: each 12 x 12 area a two-tone gradient from top to bottom.
    for (int32_t c = 0; c < 20; ++c) {
        // Ten colours to a row. Colour 13 lands at (48, 64) and uses index 154 for its first ten
        // rows and 155 for the other six.
        const int32_t x = 16 * (c % 10), y = 48 + 16 * (c / 10);
        for (int32_t j = 0; j < 16; ++j)
            FillBox(b, x, y + j, 16, 1, static_cast<uint8_t>(kText + 2 * c + (j >= 10 ? 1 : 0)));
    }
    return b;
}

TBitmap DemoBattlePicture() {
    TBitmap b = NewPicture(480, 96);
    for (int32_t s = 0; s < 5; ++s) DrawBurstCell(b, 96 * s, 0, s);
    return b;
}

// A side counts as an edge when that neighbour is missing. The edges form a bit mask, north 1,
// east 2, south 4 and west 8, which selects a group of patterns; the inner corners that can still
// occur choose within the group. A tile without north and west but with the rest has mask 9 and no
// open corner, giving 34.
int32_t AutotilePattern(const TNeighbours& n) {
    const bool north = !n.N, east = !n.E, south = !n.S, west = !n.W;
    // Inner corners: both sides the same but the diagonal not.
    const bool tl = n.N && n.W && !n.NW, tr = n.N && n.E && !n.NE;
    const bool br = n.S && n.E && !n.SE, bl = n.S && n.W && !n.SW;
    const int edges = (north ? 1 : 0) | (east ? 2 : 0) | (south ? 4 : 0) | (west ? 8 : 0);
    switch (edges) {
        case 0:
            return (tl ? 1 : 0) | (tr ? 2 : 0) | (br ? 4 : 0) | (bl ? 8 : 0);
        case 8:
            // With a west edge the two left corners are gone, so just the right ones are left to
            // tell apart. The other single edges work the same way.
            return 16 + (tr ? 1 : 0) + (br ? 2 : 0);
        case 1:
            return 20 + (br ? 1 : 0) + (bl ? 2 : 0);
        case 2:
            return 24 + (bl ? 1 : 0) + (tl ? 2 : 0);
        case 4:
            return 28 + (tl ? 1 : 0) + (tr ? 2 : 0);
        case 10:
            // Opposite edges, here east and west, touch all four corners, so no inner corner can
            // occur and one pattern is enough.
            return 32;
        case 5:
            return 33;
        case 9:
            // Two adjacent edges leave one free corner, the one facing away from both; for north
            // and west it is the bottom right.
            return 34 + (br ? 1 : 0);
        case 3:
            return 36 + (bl ? 1 : 0);
        case 6:
            return 38 + (tl ? 1 : 0);
        case 12:
            return 40 + (tr ? 1 : 0);
        case 11:
            return 42;
        case 13:
            return 43;
        case 14:
            return 44;
        case 7:
            return 45;
        default:
            return 46;
    }
}

TNeighbours AreaNeighbours(int32_t x, int32_t y, int32_t width, int32_t height,
                           bool (*same)(int32_t, int32_t)) {
    auto s = [&](int32_t dx, int32_t dy) {
        const int32_t nx = x + dx, ny = y + dy;
        // Answers before `same` is called, so `same` receives coordinates on the map only. A path
        // that runs off the map thus gets no edge at the border.
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) return true;
        return same(nx, ny);
    };
    TNeighbours n;
    n.N = s(0, -1), n.E = s(1, 0), n.S = s(0, 1), n.W = s(-1, 0);
    n.NE = s(1, -1), n.SE = s(1, 1), n.SW = s(-1, 1), n.NW = s(-1, -1);
    return n;
}

// The names are what the chip set, figures, skin and animation of the demo game refer to, so a
// rename here must also be made there.
void WriteDemoPictures(const std::filesystem::path& folder) {
    WritePicture(folder, "ChipSet", "DemoTiles", DemoChipSetPicture());
    WritePicture(folder, "CharSet", "People", DemoCharSetPicture());
    WritePicture(folder, "System", "DemoSkin", DemoSkinPicture());
    WritePicture(folder, "Battle", "Burst", DemoBattlePicture());
}

TQorEventPageItem* AddFigure(TQorMap& map, int32_t x, int32_t y, int32_t index, int32_t direction,
                             int32_t pattern) {
    // The page belongs to the event inside `map`, so the returned pointer gives access to the
    // map's own data, not a copy. The sheet has figures 0 to 7, directions 0 to 3 and steps 0 to
    // 2.
    TQorEventItem* e = map.Events.AddItem();
    e->X = x;
    e->Y = y;
    TQorEventPageItem* page = e->Pages.GetOrCreateItem(1);
    page->GraphicName = "People";
    page->GraphicIndex = index;
    page->Direction = static_cast<uint8_t>(direction);
    page->Pattern = pattern;
    return page;
}
