// Draws the player's built-in pictures: the 52 special glyphs and the three
// logo cards, and the small seed images of the image-reader fuzz targets.
// Everything is drawn from the tables and formulas below, so the output is
// the same on every run.
//
//   tessark_imagegen resources <dir>   exfont.png, logo1.xyz .. logo3.xyz
//   tessark_imagegen seeds <dir>       <dir>/ImagePng, ImageXyz, ImageBitmap
//   tessark_imagegen preview <dir>     the same pictures as PNG files to look at

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/GlimraPng.h"
#include "engine/GlimraXyz.h"
#include "pictures/PictureCanvas.h"
#include "platform/Bitmap.h"

namespace {

// ---- The glyphs -------------------------------------------------------------

using TGlyph = std::vector<std::string>;  // 12 rows of 12, '#' set

// The transforms below start from this cell and write just the first 11 rows and columns, so
// whatever they leave alone stays clear, the empty twelfth row and column included.
TGlyph Blank() {
    return TGlyph(12, std::string(12, '.'));
}

// Every glyph is drawn in the cell's first 11 columns and rows: the last
// column and row stay empty, so glyphs side by side or one above another
// do not touch. Pad makes an 11 x 11 drawing a cell.
TGlyph Pad(TGlyph g) {
    // The rows are widened first; the row added next is already 12 wide. A row of 11 characters
    // gains one '.', while one longer than 12 would be cut without notice.
    for (std::string& row : g) row.resize(12, '.');
    g.resize(12, std::string(12, '.'));
    return g;
}
// Mirrors about the diagonal: the pixel in column x of row y goes to column y of row x. The tip of
// the up arrow, in column 5 of row 0, lands in column 0 of row 5, which makes it a left arrow. The
// result is a full cell, so an unpadded drawing needs no Pad afterwards.
TGlyph Transpose(const TGlyph& g) {
    TGlyph t = Blank();
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) t[x][y] = g[y][x];
    return t;
}
TGlyph FlipV(const TGlyph& g) {
    TGlyph t = Blank();
    // Whole rows are copied, so rows of an unpadded 11 x 11 drawing stay 11 characters wide.
    // Reading such a row at index 11 gives the string's terminating zero, which GlyphSheet takes
    // as a clear pixel because it is not '#'.
    for (int y = 0; y < 11; ++y) t[y] = g[10 - y];
    return t;
}
// Mirrors about column 5, the middle of the 11 used columns and not of the 12 in the cell, so the
// empty column stays on the right: column 0 swaps with column 10.
TGlyph FlipH(const TGlyph& g) {
    TGlyph t = Blank();
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) t[y][x] = g[y][10 - x];
    return t;
}

// A glyph from a rule over the pixel centres of the 11 x 11 area, the
// origin at its middle pixel.
template <class F>
TGlyph Shape(F inside) {
    // The rule gets whole-number coordinates from -5 to 5, with y growing downwards: the top left
    // pixel is (-5, -5). Because they are whole, rules may compare them with == although they are
    // doubles.
    TGlyph g = Blank();
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if (inside(x - 5.0, y - 5.0)) g[y][x] = '#';
    return g;
}

// Compares squares, so no root is needed, and a point exactly on the edge counts as inside.
bool Disc(double x, double y, double r) {
    return x * x + y * y <= r * r;
}
// A line about one pixel thick, left when a smaller disc is taken out of a larger one. On the
// middle row x = 5 is set (25 is within 29.16 but beyond 19.36) and x = 4 is not (16 is within
// both). The radius of 5.4 also admits (5, 2), at 29, so each side ends in a flat run of five
// pixels where a radius of 5 would leave a single one.
bool Ring(double x, double y) {
    return Disc(x, y, 5.4) && !Disc(x, y, 4.4);
}

// 5 x 7 letters and digits, five bits a row, the leftmost pixel highest.
const uint8_t kFont[][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // ?
};

// Maps a character to its row of kFont, which relies on the table's order: letters at 0 to 25,
// digits at 26 to 35, then '!' and '?'. '7' gives 26 + 7 = 33. A glyph inserted in the middle of
// the table would shift these indices. Lower case, spaces and other characters give null.
const uint8_t* FontChar(char c) {
    if (c >= 'A' && c <= 'Z') return kFont[c - 'A'];
    if (c >= '0' && c <= '9') return kFont[26 + c - '0'];
    if (c == '!') return kFont[36];
    if (c == '?') return kFont[37];
    return nullptr;
}

// A character of the 5 x 7 font inside a ring.
TGlyph Circled(char c) {
    TGlyph g = Shape([](double x, double y) { return Ring(x, y); });
    // The result is used without a null check, so c has to be a character that FontChar knows.
    const uint8_t* rows = FontChar(c);
    // The offsets 3 and 2 put the 5 x 7 character in columns 3 to 7 and rows 2 to 8, centred on
    // the ring's middle pixel (5, 5). Bit 0x10 is the leftmost column, so a row of 0x0E sets
    // columns 4, 5 and 6 of the cell.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[y] & (0x10 >> x)) g[2 + y][3 + x] = '#';
    return g;
}

// The drawn glyphs, 11 x 11 each.
// clang-format off
const TGlyph kUpArrow = {
    ".....#.....",
    "....###....",
    "...#####...",
    "..#######..",
    ".#########.",
    "###########",
    "....###....",
    "....###....",
    "....###....",
    "....###....",
    "....###....",
};
// The same upside down, so it needs no FlipV; Glyphs gets the left-right arrow from it by
// Transpose alone. Like the other drawings it must have 11 rows of 11 characters, since the
// transforms index up to 10 without checking.
const TGlyph kUpDownArrow = {
    ".....#.....",
    "....###....",
    "...#####...",
    "..#######..",
    ".....#.....",
    ".....#.....",
    ".....#.....",
    "..#######..",
    "...#####...",
    "....###....",
    ".....#.....",
};
const TGlyph kHeart = {
    "...........",
    ".###...###.",
    "#####.#####",
    "###########",
    "###########",
    "###########",
    ".#########.",
    "..#######..",
    "...#####...",
    "....###....",
    ".....#.....",
};
const TGlyph kStar = {
    ".....#.....",
    ".....#.....",
    "....###....",
    "....###....",
    "###########",
    ".#########.",
    "..#######..",
    "...#####...",
    "..###.###..",
    "..##...##..",
    ".##.....##.",
};
const TGlyph kNote = {
    ".....##....",
    ".....###...",
    ".....####..",
    ".....##.##.",
    ".....##..#.",
    ".....##....",
    ".....##....",
    "..#####....",
    ".######....",
    ".######....",
    "..####.....",
};
const TGlyph kTwoNotes = {
    "...........",
    "..########.",
    "..########.",
    "..##....##.",
    "..##....##.",
    "..##....##.",
    "..##....##.",
    "####..####.",
    "####..####.",
    ".##....##..",
    "...........",
};
const TGlyph kCheck = {
    "...........",
    "..........#",
    ".........##",
    "........##.",
    ".......##..",
    "#.....##...",
    "##...##....",
    ".##.##.....",
    "..###......",
    "...#.......",
    "...........",
};
const TGlyph kSun = {
    ".....#.....",
    ".#...#...#.",
    "..#.....#..",
    "....###....",
    "...#####...",
    "##.#####.##",
    "...#####...",
    "....###....",
    "..#.....#..",
    ".#...#...#.",
    ".....#.....",
};
const TGlyph kMoon = {
    "....####...",
    "..####.....",
    ".###.......",
    ".###.......",
    "###........",
    "###........",
    "###........",
    ".###.......",
    ".###.......",
    "..####.....",
    "....####...",
};
const TGlyph kDrop = {
    ".....#.....",
    ".....#.....",
    "....###....",
    "...#####...",
    "..#######..",
    ".#########.",
    ".#########.",
    ".#########.",
    ".#########.",
    "..#######..",
    "...#####...",
};
const TGlyph kFace = {
    "...#####...",
    "..#.....#..",
    ".#.......#.",
    "#..#...#..#",
    "#..#...#..#",
    "#.........#",
    "#.#.....#.#",
    "#..#...#..#",
    ".#..###..#.",
    "..#.....#..",
    "...#####...",
};
const TGlyph kLightning = {
    "......####.",
    ".....####..",
    "....####...",
    "...####....",
    "..#######..",
    ".#######...",
    "....###....",
    "...###.....",
    "..###......",
    "..##.......",
    ".##........",
};
const TGlyph kKey = {
    ".###.......",
    "#...#......",
    "#...#......",
    "#...#......",
    ".#####.....",
    "....##.....",
    "....####...",
    "....##.....",
    "....###....",
    "....##.....",
    "...........",
};
const TGlyph kSword = {
    ".........##",
    "........###",
    ".......###.",
    "......###..",
    ".....###...",
    "....###....",
    "#..###.....",
    ".####......",
    "..##.......",
    ".#..#......",
    "##.........",
};
const TGlyph kSpade = {
    ".....#.....",
    "....###....",
    "...#####...",
    "..#######..",
    ".#########.",
    "###########",
    "###########",
    ".###.#.###.",
    ".....#.....",
    "....###....",
    "...........",
};
const TGlyph kClub = {
    "....###....",
    "...#####...",
    "...#####...",
    "....###....",
    ".##..#..##.",
    "###########",
    "###########",
    ".##..#..##.",
    ".....#.....",
    "....###....",
    "...........",
};
// Has the same silhouette as kHeart, so a change to the edge of one calls for the same change in
// the other.
const TGlyph kHeartOutline = {
    "...........",
    ".###...###.",
    "#...#.#...#",
    "#....#....#",
    "#.........#",
    "#.........#",
    ".#.......#.",
    "..#.....#..",
    "...#...#...",
    "....#.#....",
    ".....#.....",
};
const TGlyph kStarOutline = {
    ".....#.....",
    "....#.#....",
    "....#.#....",
    "....#.#....",
    "####...####",
    "#.........#",
    ".#.......#.",
    "..#.....#..",
    "..#..#..#..",
    ".#..#.#..#.",
    ".###...###.",
};
const TGlyph kHouse = {
    ".....#.....",
    "....###....",
    "...##.##...",
    "..##...##..",
    ".##.....##.",
    "###########",
    ".#.......#.",
    ".#.##....#.",
    ".#.##.##.#.",
    ".#.##.##.#.",
    ".#########.",
};
const TGlyph kFlag = {
    ".#.........",
    ".######....",
    ".#########.",
    ".#########.",
    ".######....",
    ".#.........",
    ".#.........",
    ".#.........",
    ".#.........",
    ".#.........",
    "###........",
};
const TGlyph kBell = {
    ".....#.....",
    "....###....",
    "...#...#...",
    "..#.....#..",
    "..#.....#..",
    "..#.....#..",
    "..#.....#..",
    ".#.......#.",
    "#.........#",
    "###########",
    ".....#.....",
};
const TGlyph kClock = {
    "...#####...",
    "..#.....#..",
    ".#...#...#.",
    "#....#....#",
    "#....#....#",
    "#....####.#",
    "#.........#",
    "#.........#",
    ".#.......#.",
    "..#.....#..",
    "...#####...",
};
const TGlyph kCoin = {
    "...#####...",
    "..#######..",
    ".##.....##.",
    "##..###..##",
    "##.#...#.##",
    "##.#...#.##",
    "##.#...#.##",
    "##..###..##",
    ".##.....##.",
    "..#######..",
    "...#####...",
};
const TGlyph kHourglass = {
    "###########",
    ".#.......#.",
    "..#.....#..",
    "...#.#.#...",
    "....###....",
    ".....#.....",
    "....#.#....",
    "...#...#...",
    "..#..#..#..",
    ".#.#####.#.",
    "###########",
};
const TGlyph kShield = {
    "###########",
    "#.........#",
    "#.#######.#",
    "#.#######.#",
    "#.#######.#",
    ".#.#####.#.",
    ".#.#####.#.",
    "..#.###.#..",
    "...#.#.#...",
    "....#.#....",
    ".....#.....",
};
const TGlyph kCrown = {
    "...........",
    "#....#....#",
    "##..###..##",
    "###.###.###",
    "###########",
    "###########",
    "###########",
    "###########",
    ".#########.",
    "...........",
    ".#########.",
};
// clang-format on

std::vector<TGlyph> Glyphs() {
    // With the absolute values, the larger of the two describes squares around the centre and
    // their sum describes diamonds.
    auto m = [](double v) { return std::fabs(v); };
    // The order of the pushes is the order of the characters: entries 0 to 25 are "A" to "Z" and
    // 26 to 51 are "a" to "z". GlyphSheet places a glyph by its index alone, so one added or
    // removed in the middle moves all later ones to another character.
    std::vector<TGlyph> g;
    // "A" to "Z"
    g.push_back(Pad(kUpArrow));
    g.push_back(FlipV(kUpArrow));
    // Transposing turns the up arrow to the left, and flipping that sideways turns it to the
    // right, so one drawing serves all four directions.
    g.push_back(Transpose(kUpArrow));
    g.push_back(FlipH(Transpose(kUpArrow)));
    for (const TGlyph* d : {&kHeart, &kStar, &kNote, &kTwoNotes}) g.push_back(Pad(*d));
    g.push_back(Shape([](double x, double y) { return Ring(x, y); }));
    // The outer radius of Ring, so the filled and the outlined circle have the same silhouette.
    g.push_back(Shape([](double x, double y) { return Disc(x, y, 5.4); }));
    // The outline of a 9 x 9 square, from -4 to 4, which leaves one clear pixel on every side of
    // the 11 x 11 area. The next rule fills the same square.
    g.push_back(Shape([&](double x, double y) { return std::max(m(x), m(y)) == 4; }));
    g.push_back(Shape([&](double x, double y) { return std::max(m(x), m(y)) <= 4; }));
    // Triangles, apex up: the half width grows by a pixel every two rows.
    g.push_back(Shape([&](double x, double y) {
        // The rows from -5 to 4 have half widths of 0, 0.5, 1, 1.5 and so on up to 4.5, so the
        // base spans x from -4 to 4. Above the base a pixel is kept only within one pixel of the
        // slope: at y = -3 half is 1, which keeps x = -1 and 1 and drops 0. The y == 4 case closes
        // the base.
        double half = (y + 5) / 2;
        return y <= 4 && m(x) <= half && (y == 4 || m(x) > half - 1);
    }));
    // The rule above without its inner cut, so both triangles have the same outer edge.
    g.push_back(Shape([&](double x, double y) { return y <= 4 && m(x) <= (y + 5) / 2; }));
    // A diamond whose four corners touch the edges of the 11 x 11 area, such as (5, 0); the next
    // rule fills it.
    g.push_back(Shape([&](double x, double y) { return m(x) + m(y) == 5; }));
    g.push_back(Shape([&](double x, double y) { return m(x) + m(y) <= 5; }));
    g.push_back(Shape([&](double x, double y) {  // cross
        // The two diagonals, each widened by one pixel to either side along a row. The first
        // condition trims them to the 9 x 9 area of the squares.
        return std::max(m(x), m(y)) <= 4 && (m(x - y) <= 1 || m(x + y) <= 1);
    }));
    g.push_back(Shape([&](double x, double y) {  // plus
        return std::max(m(x), m(y)) <= 4 && (m(x) <= 1 || m(y) <= 1);
    }));
    for (const TGlyph* d : {&kCheck, &kSun, &kMoon, &kDrop, &kFace, &kLightning, &kKey, &kSword})
        g.push_back(Pad(*d));
    // "a" to "j": the digits 0 to 9 in rings
    for (char d = '0'; d <= '9'; ++d) g.push_back(Circled(d));
    // "k" to "z"
    for (const TGlyph* d : {&kSpade, &kClub, &kHeartOutline, &kStarOutline}) g.push_back(Pad(*d));
    g.push_back(Pad(kUpDownArrow));
    // The vertical arrow is symmetrical, so swapping rows and columns is enough and no flip is
    // needed.
    g.push_back(Transpose(kUpDownArrow));
    g.push_back(Circled('!'));
    g.push_back(Circled('?'));
    for (const TGlyph* d :
         {&kHouse, &kFlag, &kBell, &kClock, &kCoin, &kHourglass, &kShield, &kCrown})
        g.push_back(Pad(*d));
    return g;
}

// Sets the glyphs out 13 to a row in cells of 12 x 12: 13 * 12 = 156 wide and, for 52 glyphs, 4 *
// 12 = 48 high. Clear pixels keep index 0, which BlankPicture leaves black. A 53rd glyph would
// start at y = 48 and be clipped away without an error, so the size has to grow with the list.
TBitmap GlyphSheet() {
    TBitmap bm = BlankPicture(156, 48);
    bm.Palette[1] = {255, 255, 255, 0};
    std::vector<TGlyph> glyphs = Glyphs();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Glyph 27, the "b", goes to column 27 % 13 = 1 and row 27 / 13 = 2, so its cell starts at
        // (12, 24).
        const int ox = static_cast<int>(i % 13) * 12;
        const int oy = static_cast<int>(i / 13) * 12;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (glyphs[i][y][x] == '#') PutPixel(bm, ox + x, oy + y, 1);
    }
    return bm;
}

// ---- The logo cards ---------------------------------------------------------

// Text of the 5 x 7 font, each pixel a `scale` square, one pixel column
// between letters, centred on cx.
void DrawText(TBitmap& bm, const char* text, int cx, int y, int scale, uint8_t c) {
    const int n = static_cast<int>(std::strlen(text));
    // A letter takes 5 pixels and a gap of 1, and the last gap is not counted. "TESSARK" at scale
    // 6 is (7 * 6 - 1) * 6 = 246 wide, so centred on 160 it starts at x = 37.
    const int width = (n * 6 - 1) * scale;
    int x = cx - width / 2;
    // The step to the next letter is in the loop header, so the continue below still advances: the
    // space in "GAME PLAYER" has no font rows and leaves an empty cell of full width.
    for (const char* p = text; *p; ++p, x += 6 * scale) {
        const uint8_t* rows = FontChar(*p);
        if (!rows) continue;
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 5; ++i)
                if (rows[j] & (0x10 >> i))
                    FillBox(bm, x + i * scale, y + j * scale, scale, scale, c);
    }
}

// Fills `count` palette entries from `first` on, blending evenly from a to b. Both ends are met
// exactly, at i = 0 and i = count - 1. The count must be at least 2, since the blend divides by
// count - 1.
void Ramp(TBitmap& bm, int first, int count, TBitmapPaletteEntry a, TBitmapPaletteEntry b) {
    for (int i = 0; i < count; ++i) {
        auto mix = [&](uint8_t u, uint8_t v) {
            // The difference is taken as int, so a channel may also fall, as red does from 60 to 6
            // on the third card. The product comes before the division to keep the fraction: from
            // 8 to 16 over 64 entries, i = 32 gives 8 + 256 / 63 = 12.
            return static_cast<uint8_t>(u + (v - u) * i / (count - 1));
        };
        bm.Palette[first + i] = {mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue), 0};
    }
}

// Indices 16..79 hold a background ramp; 1 text, 2 shadow, 3 accent.
TBitmap Logo(int which) {
    // Numbers 1 and 2 have cards of their own; every other number gets the third one.
    TBitmap bm = BlankPicture(320, 240);
    if (which == 1) {
        Ramp(bm, 16, 64, {8, 16, 48, 0}, {16, 96, 112, 0});
        bm.Palette[1] = {240, 244, 250, 0};
        bm.Palette[2] = {4, 8, 24, 0};
        bm.Palette[3] = {120, 200, 210, 0};
        // Row 0 gets index 16 and row 239 gets 16 + 63 = 79, so the gradient uses the whole ramp
        // and stays inside it.
        for (int y = 0; y < 240; ++y)
            FillBox(bm, 0, y, 320, 1, static_cast<uint8_t>(16 + y * 64 / 240));
        // A frame 12 pixels in from each edge. The far lines are at 12 + 216 - 1 = 227 and 12 +
        // 296 - 1 = 307, so the four lines meet at the corners.
        FillBox(bm, 12, 12, 296, 1, 3);
        FillBox(bm, 12, 227, 296, 1, 3);
        FillBox(bm, 12, 12, 1, 216, 3);
        FillBox(bm, 307, 12, 1, 216, 3);
        // The shadow is drawn first, 3 pixels right and down. In the other order it would cover
        // parts of the letters.
        DrawText(bm, "TESSARK", 163, 102, 6, 2);
        DrawText(bm, "TESSARK", 160, 99, 6, 1);
    } else if (which == 2) {
        Ramp(bm, 16, 64, {0, 0, 0, 0}, {40, 30, 10, 0});
        bm.Palette[1] = {250, 210, 90, 0};
        bm.Palette[2] = {60, 40, 0, 0};
        bm.Palette[3] = {200, 190, 170, 0};
        for (int y = 0; y < 240; ++y) {
            // The distance from the middle row, where the glow is brightest: row 120 gets index 79
            // and row 0, at distance 120, gets 16.
            int d = std::abs(y - 120);
            FillBox(bm, 0, y, 320, 1, static_cast<uint8_t>(16 + 63 - std::min(63, d * 63 / 120)));
        }
        DrawText(bm, "TESSARK", 162, 88, 5, 2);
        DrawText(bm, "TESSARK", 160, 86, 5, 1);
        // 180 wide from x = 70, so it is centred on 160 like the text above and below it.
        FillBox(bm, 70, 134, 180, 2, 1);
        DrawText(bm, "GAME PLAYER", 160, 146, 2, 3);
    } else {
        Ramp(bm, 16, 64, {60, 10, 40, 0}, {6, 2, 10, 0});
        bm.Palette[1] = {255, 255, 255, 0};
        bm.Palette[2] = {20, 0, 16, 0};
        bm.Palette[3] = {230, 120, 180, 0};
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // Scaling y by 1.3 makes the glow an ellipse that is wider than it is high. At the
                // corner (0, 0) d is about 1.12, which would give 16 + 70 = 86, past the end of
                // the ramp; the cap of 63 below keeps such pixels on index 79.
                double d = std::hypot(x - 160.0, (y - 120.0) * 1.3) / 200.0;
                PutPixel(bm, x, y,
                         static_cast<uint8_t>(16 + std::min(63, static_cast<int>(d * 63))));
            }
        for (int y = -22; y <= 22; ++y)  // a diamond emblem
            for (int x = -22; x <= 22; ++x) {
                // The sum of the distances makes diamonds: up to 10 is the solid core, 11 to 17 a
                // gap that shows the background, and 18 to 22 the rim.
                int m = std::abs(x) + std::abs(y);
                if (m <= 22 && (m >= 18 || m <= 10)) PutPixel(bm, 160 + x, 70 + y, 3);
            }
        DrawText(bm, "MADE WITH", 160, 112, 2, 3);
        DrawText(bm, "TESSARK", 162, 138, 4, 2);
        DrawText(bm, "TESSARK", 160, 136, 4, 1);
    }
    return bm;
}

// ---- Output -----------------------------------------------------------------

void Save(const std::string& path, const TBitmap& bm, char format,
          TBitmapWriteOptions options = {}) {
    // The picture is encoded in memory first, so an exception from a writer leaves the function
    // before the file at `path` is touched. A format other than 'p' and 'x' means a bitmap, the
    // only one that uses the options.
    TMemoryStream s;
    if (format == 'p')
        WritePng(bm, s);
    else if (format == 'x')
        WriteXyz(bm, s);
    else
        WriteBitmap(bm, s, options);
    s.SaveToFile(path);
    std::printf("%s (%lld bytes)\n", path.c_str(), static_cast<long long>(s.Size()));
}

// Makes one level only, so a parent has to be made before its sub-folders. The result is not
// looked at, which lets the tool run again into a directory that exists.
void MakeDir(const std::string& path) {
    mkdir(path.c_str(), 0755);
}

// A small picture with a fixed pattern for the seeds. The depth is set before RowBytes is called,
// because the pixels from BlankPicture are laid out at one byte each and have to be replaced for
// 24 bits.
TBitmap Small(int w, int h, int bits) {
    TBitmap bm = BlankPicture(w, h);
    bm.BitsPerPixel = bits;
    bm.Pixels.assign(static_cast<size_t>(bm.RowBytes() * h), 0);
    // The bytes repeat 0, 2, 4, 6, 1, 3, 5, so neighbours differ and, at 8 bits, each is a valid
    // index into the 8 palette entries set below.
    for (size_t i = 0; i < bm.Pixels.size(); ++i) bm.Pixels[i] = static_cast<uint8_t>(i * 37 % 7);
    for (int i = 0; i < 8; ++i)
        bm.Palette[i] = {static_cast<uint8_t>(i * 30), static_cast<uint8_t>(255 - i * 30), 128, 0};
    // Replaces the 256 from BlankPicture: 8-bit pictures use the eight colours just set, and other
    // depths carry no palette.
    bm.PaletteCount = bits == 8 ? 8 : 0;
    return bm;
}

}  // namespace

// Returns 0 when all files are written, 1 when a writer throws and 2 for a wrong argument count or
// an unknown mode.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s resources|seeds|preview <dir>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string dir = argv[2];
    // Comes before the modes because the seed folders are made inside it.
    MakeDir(dir);
    try {
        if (mode == "resources" || mode == "preview") {
            // A preview differs just in the logos, written as PNG instead of XYZ; the glyph sheet
            // is a PNG either way.
            const bool preview = mode == "preview";
            Save(dir + "/exfont.png", GlyphSheet(), 'p');
            for (int i = 1; i <= 3; ++i)
                Save(dir + "/logo" + std::to_string(i) + (preview ? ".png" : ".xyz"), Logo(i),
                     preview ? 'p' : 'x');
        } else if (mode == "seeds") {
            // The seeds vary one property at a time: palette or 24-bit colour, an XYZ of zero
            // width, and for bitmaps run-length packing and top-down rows.
            MakeDir(dir + "/ImagePng");
            MakeDir(dir + "/ImageXyz");
            MakeDir(dir + "/ImageBitmap");
            Save(dir + "/ImagePng/palette.png", Small(5, 3, 8), 'p');
            Save(dir + "/ImagePng/rgb.png", Small(3, 2, 24), 'p');
            Save(dir + "/ImageXyz/small.xyz", Small(5, 3, 8), 'x');
            Save(dir + "/ImageXyz/empty.xyz", Small(0, 2, 8), 'x');
            Save(dir + "/ImageBitmap/plain.bmp", Small(5, 3, 8), 'b');
            Save(dir + "/ImageBitmap/rle8.bmp", Small(9, 4, 8), 'b', {.Rle8 = true});
            Save(dir + "/ImageBitmap/topdown.bmp", Small(3, 3, 8), 'b', {.TopDown = true});
            Save(dir + "/ImageBitmap/rgb.bmp", Small(2, 2, 24), 'b');
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
