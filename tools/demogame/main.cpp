// make-demo-game DIR: writes a small game into DIR (created when missing):
// the database, the map tree and two maps written by the game writer, an
// ini file with the game's title that marks the folder as holding every
// file it uses, pictures drawn in code (the shared demo tile sheet with the
// house's own floor, walls and furniture drawn in), a short title tune
// written as MIDI and a sound effect synthesised in code.
//
// The game: the title with its music; a meadow with a villager who talks
// (a face and a choice; one answer puts up a picture), a chest that gives an
// item and gold once (switch 1 remembers it, with a sound), and a door to a
// house, a walled room with a host, whose parallel event dims the screen to
// lamplight; the way out leads back and the daylight returns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DemoPictures.h"
#include "data/QD_ChipSet.h"
#include "engine/GR_ChipSet.h"
#include "gamewriter/GameWriter.h"
#include "pictures/PictureCanvas.h"
#include "platform/Bitmap.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMapWidth = 20;
constexpr int32_t kMapHeight = 15;

// ---- Pictures of our own: an 8-bit canvas with a few colour ramps -----------

class TCanvas {
  public:
    TCanvas(int32_t width, int32_t height) : FBitmap(BlankPicture(width, height)) {}
    explicit TCanvas(TBitmap bitmap) : FBitmap(std::move(bitmap)) {}
    void Colour(int index, int r, int g, int b) { Ramp(index, 1, r, g, b, r, g, b); }
    // `count` entries from `first`, from one colour to the other.
    void Ramp(int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
        for (int i = 0; i < count; ++i) {
            const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
            TBitmapPaletteEntry& e = FBitmap.Palette[first + i];
            e.Red = static_cast<uint8_t>(std::lround(r0 + (r1 - r0) * t));
            e.Green = static_cast<uint8_t>(std::lround(g0 + (g1 - g0) * t));
            e.Blue = static_cast<uint8_t>(std::lround(b0 + (b1 - b0) * t));
        }
    }
    void Set(int32_t x, int32_t y, uint8_t index) { PutPixel(FBitmap, x, y, index); }
    // From (x0, y0) up to but not including (x1, y1).
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
        FillBox(FBitmap, x0, y0, x1 - x0, y1 - y0, index);
    }
    void Disc(double cx, double cy, double r, uint8_t index) {
        for (int32_t y = static_cast<int32_t>(cy - r); y <= cy + r; ++y)
            for (int32_t x = static_cast<int32_t>(cx - r); x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, index);
    }
    uint8_t At(int32_t x, int32_t y) const {
        return FBitmap.Pixels[static_cast<size_t>(y) * FBitmap.Width + x];
    }
    int32_t Width() const { return FBitmap.Width; }
    int32_t Height() const { return FBitmap.Height; }
    const TBitmap& Bitmap() const { return FBitmap; }

  private:
    TBitmap FBitmap;
};

// Capital letters and a few signs in 5 by 7 cells, one row a byte (bit 4
// the leftmost column).
const uint8_t* Glyph(char c) {
    static const uint8_t kBlank[7] = {0, 0, 0, 0, 0, 0, 0};
    static const struct {
        char C;
        uint8_t Rows[7];
    } kGlyphs[] = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
        {'E', {31, 16, 16, 30, 16, 16, 31}}, {'G', {14, 17, 16, 23, 17, 17, 15}},
        {'K', {17, 18, 20, 24, 20, 18, 17}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
        {'O', {14, 17, 17, 17, 17, 17, 14}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
        {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
        {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 27, 17}},
        {'H', {17, 17, 17, 31, 17, 17, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
        {'N', {17, 25, 21, 19, 17, 17, 17}}, {'U', {17, 17, 17, 17, 17, 17, 14}},
    };
    for (const auto& g : kGlyphs)
        if (g.C == c) return g.Rows;
    return kBlank;
}

// Block letters `scale` pixels a dot, with a shadow one dot down-right.
void Text(TCanvas& c, int32_t x, int32_t y, const std::string& text, int32_t scale, uint8_t ink,
          uint8_t shadow) {
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t off = pass == 0 ? scale / 2 + 1 : 0;
        const uint8_t index = pass == 0 ? shadow : ink;
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = Glyph(text[i]);
            for (int32_t row = 0; row < 7; ++row)
                for (int32_t col = 0; col < 5; ++col)
                    if ((rows[row] >> (4 - col)) & 1) {
                        const int32_t px = x + static_cast<int32_t>(i) * 6 * scale + col * scale;
                        c.Fill(px + off, y + row * scale + off, px + off + scale,
                               y + (row + 1) * scale + off, index);
                    }
        }
    }
}

int32_t TextWidth(const std::string& text, int32_t scale) {
    return static_cast<int32_t>(text.size()) * 6 * scale - scale;
}

// Evening sky over layered hills, a low sun and the game's name.
TBitmap TitlePicture() {
    TCanvas c(320, 240);
    c.Ramp(0, 64, 32, 24, 88, 250, 150, 110);     // sky, top to horizon
    c.Ramp(64, 8, 255, 236, 170, 255, 200, 120);  // sun
    c.Ramp(72, 4, 70, 60, 120, 40, 36, 80);       // far to near hills
    c.Ramp(76, 4, 30, 70, 60, 12, 40, 30);        // forest
    c.Ramp(80, 2, 255, 244, 214, 60, 20, 40);     // letters, shadow
    for (int32_t y = 0; y < 240; ++y)
        c.Fill(0, y, 320, y + 1, static_cast<uint8_t>(y * 64 / 170 > 63 ? 63 : y * 64 / 170));
    for (int r = 7; r >= 0; --r) c.Disc(230, 150, 14 + r * 2.5, static_cast<uint8_t>(64 + 7 - r));
    for (int layer = 0; layer < 4; ++layer) {
        const double base = 150 + layer * 22;
        for (int32_t x = 0; x < 320; ++x) {
            const double h = base - 14 * std::sin(x * (0.013 + layer * 0.006) + layer * 1.7) -
                             6 * std::sin(x * 0.041 + layer);
            c.Fill(x, static_cast<int32_t>(h), x + 1, 240, static_cast<uint8_t>(72 + layer));
        }
    }
    for (int32_t x = 0; x < 320; x += 7) {  // fir trees on the nearest hill
        const int32_t foot = 226 + static_cast<int32_t>(4 * std::sin(x * 0.3));
        for (int32_t k = 0; k < 18; ++k)
            c.Fill(x + 3 - k / 5, foot - k, x + 4 + k / 5 - 0, foot - k + 1, 79);
    }
    const std::string name = "TESSARK";
    Text(c, (320 - TextWidth(name, 5)) / 2, 36, name, 5, 80, 81);
    const std::string demo = "DEMO";
    Text(c, (320 - TextWidth(demo, 2)) / 2, 84, demo, 2, 80, 81);
    return c.Bitmap();
}

TBitmap GameOverPicture() {
    TCanvas c(320, 240);
    c.Ramp(0, 32, 0, 0, 0, 70, 8, 16);
    c.Ramp(32, 2, 230, 60, 50, 20, 0, 0);
    for (int32_t y = 0; y < 240; ++y) {
        const int32_t d = std::abs(y - 120);
        c.Fill(0, y, 320, y + 1, static_cast<uint8_t>(31 - std::min(31, d / 4)));
    }
    const std::string text = "GAME OVER";
    Text(c, (320 - TextWidth(text, 4)) / 2, 106, text, 4, 32, 33);
    return c.Bitmap();
}

// A meadow under a blue sky, 320 by 160.
TBitmap BackdropPicture() {
    TCanvas c(320, 160);
    c.Ramp(0, 32, 90, 140, 230, 200, 225, 250);
    c.Ramp(32, 8, 110, 170, 80, 40, 100, 40);
    for (int32_t y = 0; y < 160; ++y)
        c.Fill(0, y, 320, y + 1, static_cast<uint8_t>(std::min(31, y / 3)));
    for (int32_t x = 0; x < 320; ++x) {
        const int32_t top = 96 + static_cast<int32_t>(8 * std::sin(x * 0.02));
        for (int32_t y = top; y < 160; ++y)
            c.Set(x, y, static_cast<uint8_t>(32 + std::min(7, (y - top) / 8)));
    }
    return c.Bitmap();
}

// A round green creature on a transparent background (index 0).
TBitmap EnemyPicture() {
    TCanvas c(48, 40);
    c.Ramp(1, 6, 150, 240, 120, 30, 110, 40);
    c.Ramp(7, 2, 255, 255, 255, 20, 20, 20);
    for (int r = 5; r >= 0; --r) c.Disc(24, 26, 8 + r * 2.4, static_cast<uint8_t>(6 - r));
    c.Disc(18, 22, 3, 7);
    c.Disc(30, 22, 3, 7);
    c.Disc(19, 23, 1.2, 8);
    c.Disc(31, 23, 1.2, 8);
    return c.Bitmap();
}

// Sixteen faces of 48 x 48 in a 192 x 192 sheet: skin, hair of a colour of
// their own, eyes and a mouth.
TBitmap FacePicture() {
    TCanvas c(192, 192);
    c.Ramp(1, 2, 250, 214, 180, 200, 150, 120);  // skin, shade
    c.Ramp(3, 1, 30, 24, 30, 30, 24, 30);        // eyes
    c.Ramp(4, 1, 170, 60, 60, 170, 60, 60);      // mouth
    c.Ramp(5, 1, 60, 90, 140, 60, 90, 140);      // background
    c.Ramp(16, 16, 40, 30, 20, 240, 200, 90);    // hair, dark to fair
    for (int32_t cell = 0; cell < 16; ++cell) {
        const int32_t x = cell % 4 * 48, y = cell / 4 * 48;
        const uint8_t hair = static_cast<uint8_t>(16 + cell);
        c.Fill(x, y, x + 48, y + 48, 5);
        c.Disc(x + 24, y + 22, 18, hair);
        c.Disc(x + 24, y + 29, 14, 2);
        c.Disc(x + 24, y + 28, 13, 1);
        c.Fill(x + 10, y + 8, x + 38, y + 18, hair);
        c.Fill(x + 17, y + 25, x + 20, y + 29, 3);
        c.Fill(x + 28, y + 25, x + 31, y + 29, 3);
        c.Fill(x + 20, y + 35, x + 28, y + 37, 4);
    }
    return c.Bitmap();
}

// A chest in every cell: figure 0 closed, figure 1 open (on the
// character-sheet grid of 24 x 32 cells, three steps in four directions).
TBitmap ChestPicture() {
    TCanvas c(288, 256);
    c.Ramp(1, 3, 150, 90, 40, 70, 40, 20);     // wood, light to dark
    c.Ramp(4, 2, 250, 210, 80, 180, 130, 40);  // brass
    c.Ramp(6, 1, 20, 12, 8, 20, 12, 8);        // inside
    for (int32_t figure = 0; figure < 2; ++figure)
        for (int32_t cell = 0; cell < 12; ++cell) {
            const int32_t x = figure * 72 + cell % 3 * 24, y = cell / 3 * 32;
            if (figure == 0) {
                c.Fill(x + 3, y + 14, x + 21, y + 19, 1);  // lid
                c.Fill(x + 3, y + 19, x + 21, y + 30, 2);
            } else {
                c.Fill(x + 3, y + 10, x + 21, y + 14, 3);  // lid, thrown back
                c.Fill(x + 3, y + 16, x + 21, y + 19, 6);
                c.Fill(x + 3, y + 19, x + 21, y + 30, 2);
            }
            c.Fill(x + 3, y + 29, x + 21, y + 30, 3);
            c.Fill(x + 11, y + 18, x + 13, y + 22, 4);
            c.Fill(x + 3, y + 19, x + 21, y + 20, 5);
        }
    return c.Bitmap();
}

// The picture the villager puts up: a banner with the place's name.
TBitmap BannerPicture() {
    TCanvas c(200, 40);
    c.Ramp(1, 2, 120, 40, 40, 60, 16, 20);
    c.Ramp(3, 2, 255, 240, 200, 40, 10, 10);
    c.Fill(0, 0, 200, 40, 2);
    c.Fill(3, 3, 197, 37, 1);
    const std::string name = "MEADOW";
    Text(c, (200 - TextWidth(name, 3)) / 2, 10, name, 3, 3, 4);
    return c.Bitmap();
}

// ---- The house's tiles, drawn over free places of the shared tile sheet -----

// Colours of the house, on palette entries the shared sheet leaves free.
enum : uint8_t {
    kPlank = 192,    // 192..197 honey-coloured boards, light to dark
    kPlaster = 198,  // 198..201
    kBeam = 202,     // 202..205 dark timber
    kVoid = 206,
    kGlass = 207,    // 207..209
    kRug = 210,      // 210..213
    kTrim = 214,     // 214..215 gold
    kLinen = 216,    // 216..218
    kBlanket = 219,  // 219..221
    kBook = 222,     // 222..226 five bindings
    kPlant = 227,    // 227..229
    kPot = 230,      // 230..231
    kStep = 232,     // 232..234
    kFlame = 235,    // 235..236
};

void HousePalette(TCanvas& c) {
    c.Ramp(kPlank, 4, 214, 166, 108, 170, 124, 74);   // the boards' shades
    c.Ramp(kPlank + 4, 2, 132, 92, 54, 100, 66, 40);  // joints, gaps
    c.Ramp(kPlaster, 4, 238, 226, 198, 190, 172, 142);
    c.Ramp(kBeam, 4, 132, 90, 56, 46, 30, 22);
    c.Colour(kVoid, 16, 12, 16);
    c.Ramp(kGlass, 3, 190, 226, 248, 86, 136, 196);
    c.Ramp(kRug, 4, 196, 64, 56, 96, 22, 32);
    c.Ramp(kTrim, 2, 236, 196, 96, 170, 124, 48);
    c.Ramp(kLinen, 3, 248, 248, 252, 176, 186, 212);
    c.Ramp(kBlanket, 3, 84, 118, 196, 40, 58, 120);
    const int bindings[5][3] = {
        {176, 48, 44}, {52, 120, 70}, {56, 86, 170}, {206, 160, 52}, {118, 64, 140}};
    for (int i = 0; i < 5; ++i) c.Colour(kBook + i, bindings[i][0], bindings[i][1], bindings[i][2]);
    c.Ramp(kPlant, 3, 110, 190, 90, 30, 96, 44);
    c.Ramp(kPot, 2, 206, 116, 72, 146, 70, 40);
    c.Ramp(kStep, 3, 196, 192, 184, 116, 112, 110);
    c.Ramp(kFlame, 2, 255, 240, 150, 250, 150, 40);
}

uint32_t Noise(int32_t x, int32_t y, int32_t seed) {
    uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                 (static_cast<uint32_t>(seed) * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Plain lower tiles of the house (ids 5000 + n) and its upper tiles (ids
// 10000 + u); the meadow uses none of these places. The lower tiles from
// the threshold on and the upper ones from the table on block the way.
enum THouseLower : int32_t {
    hlPlanks = 128,
    hlPlanksOffset,  // the same boards with their joints elsewhere
    hlDoormat,
    hlThreshold,  // the first that blocks
    hlWallTop,    // the wall's face under the ceiling beam
    hlWindow,
    hlWallFoot,  // the face above the floor, with its skirting board
    hlVoid,
    hlRimTop,  // wall tops seen from above, named by their side of the room
    hlRimLeft,
    hlRimRight,
    hlRimBottom,
    hlCornerTopLeft,
    hlCornerTopRight,
    hlCornerBottomLeft,
    hlCornerBottomRight,
};
enum THouseUpper : int32_t {
    huRug = 130,    // three by two, row by row
    huTable = 136,  // two by one
    huBed = 138,    // one by two: head, foot
    huShelf = 140,  // one by two: top, bottom
    huPlant = 142,
    huStool = 143,
};

// `piece` cut into tiles, row by row, into the places from `first` on.
void PutTiles(TCanvas& sheet, TPoint (*origin)(int32_t), int32_t first, const TCanvas& piece) {
    const int32_t columns = piece.Width() / 16;
    for (int32_t row = 0; row < piece.Height() / 16; ++row)
        for (int32_t col = 0; col < columns; ++col) {
            const TPoint o = origin(first + row * columns + col);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    sheet.Set(o.X + x, o.Y + y, piece.At(col * 16 + x, row * 16 + y));
        }
}

// Boards four pixels wide with a grain, each broken by one joint.
void Planks(TCanvas& c, int32_t layout) {
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t board = y / 4;
            const int32_t joint = (board * 7 + layout * 5 + 2) % 16;
            const int32_t piece = x < joint ? 0 : 1;
            int32_t shade = (board + piece * 2 + layout) % 3;
            if (Noise(x / 3 + piece * 11, y + layout * 16, 5) % 5 == 0) ++shade;
            if (y % 4 == 0 && shade > 0) --shade;
            if (x == joint) shade = 4;
            if (y % 4 == 3) shade = 5;
            c.Set(x, y, static_cast<uint8_t>(kPlank + shade));
        }
}

void Plaster(TCanvas& c, int32_t fromY, int32_t toY, int32_t seed) {
    for (int32_t y = fromY; y < toY; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t n = Noise(x, y, seed) % 9;
            c.Set(x, y, static_cast<uint8_t>(kPlaster + (n == 0 ? 1 : n == 1 && y > 8 ? 2 : 0)));
        }
}

// The face under the ceiling beam; `window` puts a small window in it.
void WallTop(TCanvas& c, bool window) {
    Plaster(c, 0, 16, 3);
    c.Fill(0, 0, 16, 1, kBeam);
    c.Fill(0, 1, 16, 3, kBeam + 1);
    c.Fill(0, 3, 16, 4, kBeam + 3);
    if (!window) return;
    c.Fill(3, 5, 13, 15, kBeam + 1);
    for (int32_t y = 6; y < 13; ++y)
        c.Fill(4, y, 12, y + 1, static_cast<uint8_t>(kGlass + (y - 6) / 3));
    c.Fill(7, 6, 9, 13, kBeam + 1);
    c.Fill(4, 9, 12, 10, kBeam + 1);
    for (int32_t i = 0; i < 2; ++i) c.Set(5 + i, 8 - i, kLinen);
    c.Set(10, 7, kLinen);
    c.Fill(2, 13, 14, 15, kPlank + 1);
    c.Fill(2, 15, 14, 16, kPlank + 4);
}

void WallFoot(TCanvas& c) {
    Plaster(c, 0, 12, 4);
    c.Fill(0, 11, 16, 12, kPlaster + 3);
    c.Fill(0, 12, 16, 13, kBeam);
    c.Fill(0, 13, 16, 15, kBeam + 1);
    c.Fill(0, 15, 16, 16, kBeam + 3);
}

// Sides as bits: 1 north, 2 east, 4 south, 8 west. Along the void a dark
// line; where the room is, a lit edge and the shadow the wall throws.
void Rim(TCanvas& c, int32_t room, int32_t outside) {
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t distance[4] = {y, 15 - x, 15 - y, x};
            uint8_t index = static_cast<uint8_t>(kBeam + 1 + (Noise(x, y, 9) % 6 == 0 ? 1 : 0));
            for (int32_t side = 0; side < 4; ++side) {
                if ((outside >> side & 1) && distance[side] == 0) index = kBeam + 3;
                if ((room >> side & 1) && distance[side] <= 1)
                    index = distance[side] == 0 ? kBeam + 3 : kBeam;
            }
            c.Set(x, y, index);
        }
}

// A stone step between the door posts.
void Threshold(TCanvas& c) {
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            c.Set(x, y, static_cast<uint8_t>(kStep + (Noise(x, y, 6) % 5 == 0 ? 2 : 1)));
    c.Fill(0, 0, 16, 2, kStep);
    c.Fill(0, 13, 16, 16, kStep + 2);
    c.Fill(0, 0, 2, 16, kBeam + 1);
    c.Fill(14, 0, 16, 16, kBeam + 1);
    c.Fill(0, 15, 16, 16, kBeam + 3);
}

void Doormat(TCanvas& c) {
    Planks(c, 0);
    c.Fill(1, 5, 15, 12, kBeam + 2);
    for (int32_t y = 6; y < 11; ++y)
        c.Fill(2, y, 14, y + 1, static_cast<uint8_t>(y % 2 ? kTrim + 1 : kPot + 1));
}

TCanvas Rug() {
    TCanvas c(48, 32);
    for (int32_t y = 4; y < 28; y += 2) {  // fringes at both ends
        c.Fill(0, y, 2, y + 1, kLinen + 1);
        c.Fill(46, y, 48, y + 1, kLinen + 1);
    }
    c.Fill(2, 3, 46, 29, kTrim + 1);
    c.Fill(3, 4, 45, 28, kTrim);
    c.Fill(5, 6, 43, 26, kRug + 3);
    for (int32_t y = 7; y < 25; ++y)
        for (int32_t x = 6; x < 42; ++x) {
            const int32_t m = std::abs(x - 24) + std::abs(y - 16) * 2;
            uint8_t index = Noise(x, y, 8) % 7 == 0 ? kRug + 2 : kRug + 1;
            if (m <= 14) index = m % 5 == 0 ? kTrim : kRug;
            c.Set(x, y, index);
        }
    return c;
}

// A table in front view from above, a candle and a cup on it.
TCanvas Table() {
    TCanvas c(32, 16);
    c.Fill(1, 1, 31, 13, kBeam + 3);
    for (int32_t y = 2; y < 10; ++y) c.Fill(2, y, 30, y + 1, y % 3 == 1 ? kBeam + 1 : kBeam);
    c.Fill(2, 10, 30, 12, kBeam + 2);
    c.Fill(3, 13, 5, 16, kBeam + 3);
    c.Fill(27, 13, 29, 16, kBeam + 3);
    c.Disc(22, 7, 2.5, kTrim + 1);
    c.Fill(21, 3, 23, 7, kLinen);
    c.Fill(21, 1, 23, 3, kFlame + 1);
    c.Set(21, 1, kFlame);
    c.Disc(9, 6, 2.5, kLinen + 1);
    c.Disc(9, 6, 1.2, kPot + 1);
    return c;
}

TCanvas Stool() {
    TCanvas c(16, 16);
    c.Fill(4, 9, 6, 15, kBeam + 3);
    c.Fill(10, 9, 12, 15, kBeam + 3);
    c.Disc(8, 7, 5.5, kBeam + 2);
    c.Disc(8, 6, 4.5, kBeam);
    return c;
}

TCanvas Bed() {
    TCanvas c(16, 32);
    c.Fill(0, 0, 16, 32, kBeam + 2);
    c.Fill(0, 0, 16, 1, kBeam);
    c.Fill(1, 1, 15, 4, kBeam + 1);
    c.Fill(1, 5, 15, 29, kLinen + 1);
    c.Fill(3, 6, 13, 12, kLinen);
    c.Fill(3, 11, 13, 12, kLinen + 2);
    c.Fill(1, 13, 15, 15, kLinen);
    c.Fill(1, 15, 15, 29, kBlanket);
    c.Fill(1, 15, 15, 16, kBlanket + 2);
    c.Fill(1, 21, 15, 22, kBlanket + 1);
    c.Fill(0, 29, 16, 32, kBeam + 1);
    c.Fill(0, 31, 16, 32, kBeam + 3);
    return c;
}

// Two shelves of books over a cupboard, standing against the wall.
TCanvas Shelf() {
    TCanvas c(16, 32);
    c.Fill(1, 0, 15, 32, kBeam + 1);
    c.Fill(2, 2, 14, 21, kBeam + 3);
    for (int32_t shelf = 0; shelf < 2; ++shelf) {
        const int32_t floor = 10 + shelf * 10;
        c.Fill(2, floor, 14, floor + 1, kBeam);
        for (int32_t x = 2; x < 14; x += 2) {
            const uint32_t n = Noise(x, shelf, 12);
            const int32_t top = floor - 6 - static_cast<int32_t>(n % 3);
            const uint8_t binding = static_cast<uint8_t>(kBook + n / 3 % 5);
            c.Fill(x, top, x + 2, floor, binding);
            c.Set(x, top + 2, kTrim);
        }
    }
    c.Fill(2, 22, 14, 31, kBeam);
    c.Fill(7, 22, 9, 31, kBeam + 2);
    c.Set(6, 26, kTrim);
    c.Set(9, 26, kTrim);
    c.Fill(1, 31, 15, 32, kBeam + 3);
    return c;
}

TCanvas Plant() {
    TCanvas c(16, 16);
    c.Fill(4, 10, 12, 16, kPot + 1);
    c.Fill(3, 9, 13, 11, kPot);
    c.Disc(8, 6, 4.5, kPlant + 1);
    c.Disc(5, 4, 2.5, kPlant);
    c.Disc(11, 5, 2.5, kPlant);
    c.Disc(8, 2, 2, kPlant);
    c.Set(7, 7, kPlant + 2);
    c.Set(10, 8, kPlant + 2);
    return c;
}

// The shared tile sheet with the house's tiles drawn in.
TBitmap HouseChipSetPicture() {
    TCanvas sheet(DemoChipSetPicture());
    HousePalette(sheet);
    const auto lower = [&](int32_t n, auto draw) {
        TCanvas tile(16, 16);
        draw(tile);
        PutTiles(sheet, LowerTileOrigin, n, tile);
    };
    lower(hlPlanks, [](TCanvas& c) { Planks(c, 0); });
    lower(hlPlanksOffset, [](TCanvas& c) { Planks(c, 1); });
    lower(hlDoormat, Doormat);
    lower(hlThreshold, Threshold);
    lower(hlWallTop, [](TCanvas& c) { WallTop(c, false); });
    lower(hlWindow, [](TCanvas& c) { WallTop(c, true); });
    lower(hlWallFoot, WallFoot);
    lower(hlVoid, [](TCanvas& c) { c.Fill(0, 0, 16, 16, kVoid); });
    const struct {
        int32_t Tile, Room, Outside;
    } rims[] = {
        {hlRimTop, 4, 1},
        {hlRimLeft, 2, 8},
        {hlRimRight, 8, 2},
        {hlRimBottom, 1, 4},
        {hlCornerTopLeft, 0, 9},
        {hlCornerTopRight, 0, 3},
        {hlCornerBottomLeft, 0, 12},
        {hlCornerBottomRight, 0, 6},
    };
    for (const auto& r : rims) lower(r.Tile, [&](TCanvas& c) { Rim(c, r.Room, r.Outside); });
    PutTiles(sheet, UpperTileOrigin, huRug, Rug());
    PutTiles(sheet, UpperTileOrigin, huTable, Table());
    PutTiles(sheet, UpperTileOrigin, huBed, Bed());
    PutTiles(sheet, UpperTileOrigin, huShelf, Shelf());
    PutTiles(sheet, UpperTileOrigin, huPlant, Plant());
    PutTiles(sheet, UpperTileOrigin, huStool, Stool());
    return sheet.Bitmap();
}

// Walls, the void around them and the furniture block the way; floor,
// doormat and rug do not.
void SetHousePassages(TQorChipSetItem& chipSet) {
    for (int32_t n = hlThreshold; n <= hlCornerBottomRight; ++n)
        chipSet.LowerFlags[TileIndex(5000 + n)] = 0;
    for (int32_t u = huTable; u <= huStool; ++u) chipSet.UpperFlags[TileIndex(10000 + u)] = 0;
}

// ---- Sound of our own ---------------------------------------------------------

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
void PutBe(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A short bright chime: two sines a fifth apart, fading out, 16-bit mono.
std::string ChimeWave() {
    constexpr int32_t kRate = 22050;
    constexpr int32_t kFrames = kRate / 4;
    std::string samples;
    for (int32_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double fade = std::exp(-t * 14);
        const double v =
            0.35 * fade * (std::sin(2 * M_PI * 880 * t) + std::sin(2 * M_PI * 1320 * t));
        PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
    }
    std::string wave = "RIFF";
    PutLe(wave, static_cast<uint32_t>(36 + samples.size()), 4);
    wave += "WAVEfmt ";
    PutLe(wave, 16, 4);
    PutLe(wave, 1, 2);  // PCM
    PutLe(wave, 1, 2);  // mono
    PutLe(wave, kRate, 4);
    PutLe(wave, kRate * 2, 4);
    PutLe(wave, 2, 2);
    PutLe(wave, 16, 2);
    wave += "data";
    PutLe(wave, static_cast<uint32_t>(samples.size()), 4);
    return wave + samples;
}

// The title tune: eight bars of a calm melody over held chords, one track.
std::string TitleTune() {
    std::string track;
    const auto delta = [&](uint32_t ticks) {
        // A variable-length quantity, most significant group first.
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<uint8_t>(ticks & 0x7f);
            ticks >>= 7;
        } while (ticks != 0);
        while (n-- > 0) track += static_cast<char>(groups[n] | (n > 0 ? 0x80 : 0));
    };
    const auto event = [&](uint32_t ticks, std::initializer_list<int> bytes) {
        delta(ticks);
        for (int b : bytes) track += static_cast<char>(b);
    };
    event(0, {0xff, 0x51, 0x03, 0x09, 0x27, 0xc0});  // 90 beats a minute
    event(0, {0xc0, 46});                            // harp
    event(0, {0xc1, 48});                            // strings
    const int melody[] = {64, 67, 72, 71, 69, 67, 64, 62, 60, 62, 64, 67, 65, 64, 62, 60};
    const int chords[] = {48, 53, 55, 48, 45, 53, 55, 48};
    constexpr uint32_t kBeat = 96;
    for (int bar = 0; bar < 8; ++bar) {
        event(0, {0x91, chords[bar], 60});
        event(0, {0x91, chords[bar] + 7, 50});
        for (int half = 0; half < 2; ++half) {
            const int note = melody[bar * 2 + half];
            event(0, {0x90, note, 90});
            event(kBeat * 2, {0x80, note, 0});
        }
        event(0, {0x81, chords[bar], 0});
        event(0, {0x81, chords[bar] + 7, 0});
    }
    event(0, {0xff, 0x2f, 0x00});
    std::string midi = "MThd";
    PutBe(midi, 6, 4);
    PutBe(midi, 0, 2);  // one track
    PutBe(midi, 1, 2);
    PutBe(midi, kBeat, 2);
    midi += "MTrk";
    PutBe(midi, static_cast<uint32_t>(track.size()), 4);
    return midi + track;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// ---- The maps ---------------------------------------------------------------

bool OnPath(int32_t x, int32_t y) {
    return (y == 7 && x >= 3) || (x == 9 && y >= 3 && y <= 12);
}
bool InPond(int32_t x, int32_t y) {
    const double dx = (x - 15.5) / 3.2, dy = (y - 11.0) / 2.2;
    return dx * dx + dy * dy <= 1.0;
}

TNeighbours Around(int32_t x, int32_t y, bool (*same)(int32_t, int32_t)) {
    return AreaNeighbours(x, y, kMapWidth, kMapHeight, same);
}

uint16_t LowerTile(int32_t x, int32_t y) {
    if (InPond(x, y)) return static_cast<uint16_t>(AutotilePattern(Around(x, y, InPond)));
    if (OnPath(x, y)) return static_cast<uint16_t>(4000 + AutotilePattern(Around(x, y, OnPath)));
    return static_cast<uint16_t>(5000 + (x * 5 + y * 3) % 6);
}

// The meadow's upper tiles on the shared sheet, past the empty one.
enum TMeadowUpper : int32_t {
    muTree = 1,
    muRock,
    muFlowers,
};

uint16_t UpperTile(int32_t x, int32_t y) {
    if (y == 0 || y == kMapHeight - 1 || x == 0 || x == kMapWidth - 1) {
        if ((x + y) % 3 != 2) return 10000 + muTree;  // round the edge
    }
    if ((x == 5 && y == 4) || (x == 13 && y == 3)) return 10000 + muRock;
    if ((x == 4 && y == 10) || (x == 12 && y == 9)) return 10000 + muFlowers;
    return 10000;
}

// Trees, rocks and the pond block the way; its shore is drawn on the water
// tiles' own edges, so blocking the water blocks the rim with it. Grass, the
// path and the flowers keep every side open.
void SetMeadowPassages(TQorChipSetItem& chipSet) {
    chipSet.LowerFlags[TileIndex(0)] = 0;
    for (int32_t u : {muTree, muRock}) chipSet.UpperFlags[TileIndex(10000 + u)] = 0;
}

// Script lines of the demo's events; block ends are lines of code 10, which
// does nothing.
enum TDemoCode : int32_t {
    kBlockEnd = 10,
    kShowMessage = 10110,
    kMessageLine = 20110,
    kSetFace = 10130,
    kShowChoices = 10140,
    kChoiceCase = 20140,
    kSwitches = 10210,
    kGold = 10310,
    kItems = 10320,
    kTeleport = 10810,
    kTint = 11030,
    kShowPicture = 11110,
    kErasePicture = 11130,
    kPlaySound = 11550,
    kEraseEvent = 12320,
};

constexpr int32_t kChestSwitch = 1;
constexpr int32_t kMeadow = 1;
constexpr int32_t kHouse = 2;

TQorEventItem& AddEvent(TQorMap& map, int32_t x, int32_t y) {
    TQorEventItem* e = map.Events.AddItem();
    e->X = x;
    e->Y = y;
    return *e;
}

void AddVillager(TQorMap& map) {
    TQorEventPageItem* page = AddFigure(map, 6, 6, 2, 2, 1);
    page->Trigger = 0;  // the action key
    page->Layer = 1;
    TQorEventScriptList s;
    AddLine(s, kSetFace, 0, "Faces", {5, 0, 0});
    AddLine(s, kShowMessage, 0, "Welcome, traveller!");
    AddLine(s, kMessageLine, 0, "The chest by the pond is yours.");
    AddLine(s, kShowMessage, 0, "Shall I show you where you are?");
    AddLine(s, kShowChoices, 0, "", {2});
    AddLine(s, kChoiceCase, 0, "Yes, please", {0});
    AddLine(s, kShowPicture, 1, "Banner", {1, 0, 160, 40, 0, 100, 0, 1, 100, 100, 100, 100, 0, 0});
    AddLine(s, kShowMessage, 1, "This is the meadow. Enjoy it!");
    AddLine(s, kChoiceCase, 0, "No, thanks", {1});
    AddLine(s, kErasePicture, 1, "", {1});
    AddLine(s, kShowMessage, 1, "Safe travels, then.");
    AddLine(s, kBlockEnd, 0);
    SetScript(*page, s);
}

void AddChest(TQorMap& map, int32_t x, int32_t y) {
    TQorEventItem& chest = AddEvent(map, x, y);
    TQorEventPageItem* closed = chest.Pages.GetOrCreateItem(1);
    closed->GraphicName = "Chest";
    closed->GraphicIndex = 0;
    closed->Layer = 1;
    closed->Trigger = 0;
    closed->AnimationType = 4;  // a fixed picture
    TQorEventScriptList give;
    AddLine(give, kPlaySound, 0, "Chime", {100, 100, 50});
    AddLine(give, kItems, 0, "", {0, 0, 1, 0, 1});
    AddLine(give, kGold, 0, "", {0, 0, 100});
    AddLine(give, kSwitches, 0, "", {0, kChestSwitch, kChestSwitch, 0});
    AddLine(give, kShowMessage, 0, "You found a Potion and 100 G!");
    SetScript(*closed, give);

    TQorEventPageItem* open = chest.Pages.GetOrCreateItem(2);
    open->GraphicName = "Chest";
    open->GraphicIndex = 1;
    open->Layer = 1;
    open->Trigger = 0;
    open->AnimationType = 4;
    open->Condition.Flags = 0x01;
    open->Condition.SwitchA = kChestSwitch;
    TQorEventScriptList empty;
    AddLine(empty, kShowMessage, 0, "The chest is empty.");
    SetScript(*open, empty);
}

// A door: stepping on it takes the party to (x, y) of `mapId`.
void AddDoor(TQorMap& map, int32_t x, int32_t y, int32_t mapId, int32_t toX, int32_t toY) {
    TQorEventPageItem* page = AddEvent(map, x, y).Pages.GetOrCreateItem(1);
    page->Trigger = 1;  // the hero's touch
    page->Layer = 0;
    TQorEventScriptList s;
    AddLine(s, kTeleport, 0, "", {mapId, toX, toY});
    SetScript(*page, s);
}

// A parallel event that brings the screen's tone to (r, g, b) over a
// second, then erases itself; it runs again each time the map is entered.
void AddTone(TQorMap& map, int32_t red, int32_t green, int32_t blue) {
    TQorEventPageItem* page = AddEvent(map, 0, 0).Pages.GetOrCreateItem(1);
    page->Trigger = 4;
    TQorEventScriptList s;
    AddLine(s, kTint, 0, "", {red, green, blue, 100, 10, 1});
    AddLine(s, kEraseEvent, 0);
    SetScript(*page, s);
}

// A room of ten by ten tiles: the wall's face along the top, wall tops on
// the other sides with the doorway at the bottom, dark outside.
uint16_t HouseLowerTile(int32_t x, int32_t y) {
    const bool inX = x >= 5 && x <= 14;
    int32_t n = hlVoid;
    if (inX && y >= 3 && y <= 12)
        n = x == 9 && y == 12 ? hlDoormat : (x + y * 3) % 4 == 1 ? hlPlanksOffset : hlPlanks;
    else if (inX && y == 1)
        n = x == 7 || x == 12 ? hlWindow : hlWallTop;
    else if (inX && y == 2)
        n = hlWallFoot;
    else if (inX && y == 0)
        n = hlRimTop;
    else if (inX && y == 13)
        n = x == 9 ? hlThreshold : hlRimBottom;
    else if ((x == 4 || x == 15) && y >= 0 && y <= 13)
        n = y == 0    ? (x == 4 ? hlCornerTopLeft : hlCornerTopRight)
            : y == 13 ? (x == 4 ? hlCornerBottomLeft : hlCornerBottomRight)
            : x == 4  ? hlRimLeft
                      : hlRimRight;
    return static_cast<uint16_t>(5000 + n);
}

void MakeHouse(TQorMap& house) {
    house.Clear();
    house.ChipSetId = 1;
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x) {
            house.LowerLayer.Tiles[y * kMapWidth + x] = HouseLowerTile(x, y);
            house.UpperLayer.Tiles[y * kMapWidth + x] = 10000;
        }
    const struct {
        int32_t X, Y, First, Columns, Rows;
    } furniture[] = {
        {5, 2, huShelf, 1, 2},   {14, 3, huBed, 1, 2}, {6, 7, huTable, 2, 1},
        {8, 7, huStool, 1, 1},   {8, 8, huRug, 3, 2},  {5, 12, huPlant, 1, 1},
        {14, 12, huPlant, 1, 1},
    };
    for (const auto& f : furniture)
        for (int32_t row = 0; row < f.Rows; ++row)
            for (int32_t col = 0; col < f.Columns; ++col)
                house.UpperLayer.Tiles[(f.Y + row) * kMapWidth + f.X + col] =
                    static_cast<uint16_t>(10000 + f.First + row * f.Columns + col);
    AddDoor(house, 9, 12, kMeadow, 9, 4);
    AddTone(house, 110, 85, 60);
    TQorEventPageItem* host = AddFigure(house, 11, 6, 5, 2, 1);
    host->Trigger = 0;
    host->Layer = 1;
    TQorEventScriptList s;
    AddLine(s, kShowMessage, 0, "Make yourself at home.");
    SetScript(*host, s);
}

void MakeDemoGame(const fs::path& folder) {
    TGameFolderWriter game;
    TQorDataBase& db = *game.Db;

    TQorChipSetItem* tiles = db.ChipSets->GetOrCreateItem(1);
    tiles->Name = "Meadow";
    tiles->GraphicName = "DemoTiles";
    SetHousePassages(*tiles);
    SetMeadowPassages(*tiles);

    const char* const names[] = {"Aren", "Mira"};
    for (int32_t id = 1; id <= 2; ++id) {
        TQorPlayerItem* a = db.Actors->GetOrCreateItem(id);
        a->Name = names[id - 1];
        a->GraphicName = "People";
        a->GraphicIndex = id - 1;
        a->FaceName = "Faces";
        a->FaceIndex = id - 1;
    }
    TQorItemItem* potion = db.Items->GetOrCreateItem(1);
    potion->Name = "Potion";

    TQorMonsterItem* slime = db.Enemies->GetOrCreateItem(1);
    slime->Name = "Slime";
    slime->GraphicName = "Slime";
    TQorMonGroupItem* troop = db.Troops->GetOrCreateItem(1);
    troop->Name = "Slime";
    troop->Members.Clear();
    TQorMonGroupMonsterItem* member = troop->Members.AddItem();
    member->MonsterId = 1;
    member->X = 160;
    member->Y = 100;

    TQorSystem& sys = *db.System;
    sys.SystemGraphic = "DemoSkin";
    sys.TitleGraphic = "Title";
    sys.GameOverGraphic = "GameOver";
    sys.BattleTestBackdrop = "Meadow";
    sys.SetParty({1, 2});
    sys.TitleMusic.FileName = "Title";
    sys.DecisionSound.FileName = "Chime";
    sys.TestParty.Clear();
    for (int32_t id = 1; id <= 2; ++id) {
        TQorTestPlayerItem* tester = sys.TestParty.AddItem();
        tester->ActorId = id;
        tester->Level = 5;
    }

    TQorVocabulary& words = *db.Vocabulary;
    words.TitleNewGame = "New Game";
    words.TitleContinue = "Continue";
    words.TitleShutdown = "Shut Down";
    words.CommandFight = "Fight";
    words.CommandAuto = "Auto";
    words.CommandEscape = "Escape";
    words.CommandAttack = "Attack";
    words.CommandDefend = "Defend";
    words.CommandItem = "Item";
    words.CommandSkill = "Skill";
    words.MenuEquipment = "Equipment";
    words.MenuSave = "Save";
    words.MenuQuit = "Quit";
    words.Currency = "G";
    words.EnemyAppears = " appears!";
    words.Victory = "Victory!";
    words.Defeat = "The party has fallen.";
    words.FileLabel = "File";
    words.LevelLabel = "Lv";
    words.HPLabel = "HP";
    words.SavePrompt = "Save to which file?";
    words.LoadPrompt = "Load which file?";

    TQorMap& map = game.AddMap(1);
    map.Clear();
    map.ChipSetId = 1;
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x) {
            map.LowerLayer.Tiles[y * kMapWidth + x] = LowerTile(x, y);
            map.UpperLayer.Tiles[y * kMapWidth + x] = UpperTile(x, y);
        }
    struct TFigure {
        int32_t X, Y, Index, Direction;
    };
    const TFigure figures[] = {{15, 5, 4, 2}};
    for (const TFigure& f : figures) AddFigure(map, f.X, f.Y, f.Index, f.Direction, 1);
    AddVillager(map);
    AddChest(map, 12, 8);
    AddDoor(map, 9, 3, kHouse, 9, 11);
    AddTone(map, 100, 100, 100);
    game.Tree.ItemById(1)->Name = "Meadow";
    MakeHouse(game.AddMap(kHouse));
    game.Tree.ItemById(kHouse)->Name = "House";
    game.Tree.StartPosition.PartyMapId = 1;
    game.Tree.StartPosition.PartyX = 9;
    game.Tree.StartPosition.PartyY = 7;

    game.Write(folder.string());
    std::ofstream(folder / "Tessark.ini", std::ios::binary)
        << "[Tessark]\r\nGameTitle=Tessark Demo\r\nFullPackageFlag=1\r\n";

    WritePicture(folder, "ChipSet", "DemoTiles", HouseChipSetPicture());
    WritePicture(folder, "CharSet", "People", DemoCharSetPicture());
    WritePicture(folder, "System", "DemoSkin", DemoSkinPicture());
    WritePicture(folder, "Battle", "Burst", DemoBattlePicture());
    WritePicture(folder, "Title", "Title", TitlePicture());
    WritePicture(folder, "GameOver", "GameOver", GameOverPicture());
    WritePicture(folder, "Backdrop", "Meadow", BackdropPicture());
    WritePicture(folder, "Monster", "Slime", EnemyPicture());
    WritePicture(folder, "FaceSet", "Faces", FacePicture());
    WritePicture(folder, "CharSet", "Chest", ChestPicture());
    WritePicture(folder, "Picture", "Banner", BannerPicture());
    WriteBytes(folder / "Sound" / "Chime.wav", ChimeWave());
    WriteBytes(folder / "Music" / "Title.mid", TitleTune());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "Usage: %s DIR\nWrites the demo game into DIR.\n",
                     argc > 0 ? argv[0] : "make-demo-game");
        return argc == 2 ? 0 : 2;
    }
    try {
        MakeDemoGame(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-game: %s\n", e.what());
        return 1;
    }
    return 0;
}
