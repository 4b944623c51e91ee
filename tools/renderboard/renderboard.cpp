// Renders one screen of a map to a PNG file through the game's own graphics:
// the map's tiles from its chip set, the events' figures from their
// character sheets, a message window with text in the system skin, and a
// battle-animation frame.
//
//   tessark_renderboard <out.png> [--zoom N] [--counter N] [--anim-frame N]
//                       [--game DIR --map ID] [--demo DIR]
//
// Without --game a small demo game (pictures drawn in code, written with the
// game writer) is made in DIR (--demo) or in a temporary folder and loaded
// back like any game folder. --counter is the frame counter that animates
// water and animated tiles.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoPictures.h"
#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Map.h"
#include "engine/GR_Animation.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "engine/GR_System.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraPng.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

namespace fs = std::filesystem;

namespace {

// The screen is 20 x 15 tiles of 16 pixels, exactly the size of the demo map.
constexpr int32_t kScreenW = 320;
constexpr int32_t kScreenH = 240;

// An empty Game means that a demo game is made first, and an empty Demo then sends it to a
// temporary folder. MapId 1 is also the number the demo map gets.
struct TOptions {
    std::string Out;
    int32_t Zoom = 2;
    int32_t Counter = 30;
    int32_t AnimFrame = 3;
    std::string Game;
    int32_t MapId = 1;
    std::string Demo;
};

// ---- The demo game ------------------------------------------------------------

bool InLake(int32_t x, int32_t y) {
    // An ellipse around (4.5, 3.5), between tiles, so the lake is symmetrical: it covers columns 1
    // to 8 and rows 1 to 6 at its widest.
    const double dx = (x - 4.5) / 4.4, dy = (y - 3.5) / 2.9;
    return dx * dx + dy * dy <= 1.0;
}
bool InDeep(int32_t x, int32_t y) {
    // Columns 3 to 6 of rows 3 and 4, wholly inside the lake. InLake is true here too, so the
    // shallow tiles around it form no shore against the deep water.
    const double dx = (x - 4.5) / 2.2, dy = (y - 3.5) / 1.2;
    return dx * dx + dy * dy <= 1.0;
}
bool InPond(int32_t x, int32_t y) {
    return x >= 1 && x <= 4 && y >= 8 && y <= 9;
}
bool OnPath(int32_t x, int32_t y) {
    return (y >= 7 && y <= 8 && x >= 8) || (x >= 12 && x <= 13 && y <= 8);
}
bool OnPlaza(int32_t x, int32_t y) {
    return x >= 15 && x <= 19 && y >= 2 && y <= 5;
}

TNeighbours NeighboursOf(int32_t x, int32_t y, bool (*same)(int32_t, int32_t)) {
    // 20 and 15 must match the map size MakeDemoGame fills, or tiles at the border would get wrong
    // edges.
    return AreaNeighbours(x, y, 20, 15, same);
}

// The first match wins, so the order is the priority: water, then path, wall and plaza, single
// decorations, and grass for whatever is left. Autotile numbers are a base per area plus the
// pattern: the pond's top left tile lacks north and west, which is pattern 34 and so tile 1034.
uint16_t DemoLowerTile(int32_t x, int32_t y) {
    if (InLake(x, y)) {
        if (InDeep(x, y)) return 2000;  // deep water, centre
        return static_cast<uint16_t>(AutotilePattern(NeighboursOf(x, y, InLake)));
    }
    if (InPond(x, y))
        return static_cast<uint16_t>(1000 + AutotilePattern(NeighboursOf(x, y, InPond)));
    if (OnPath(x, y))
        return static_cast<uint16_t>(4000 + AutotilePattern(NeighboursOf(x, y, OnPath)));
    // Adding 24 reaches the brick tiles of DrawPlainTile, and 18 below reaches its stone slabs; x
    // % 6 walks through the six variants.
    if (y == 1 && x >= 15) return static_cast<uint16_t>(5000 + 24 + x % 6);  // brick wall
    if (OnPlaza(x, y)) return static_cast<uint16_t>(5000 + 18 + (x + y) % 6);
    if (x == 11 && y == 4) return 3050;  // campfire
    if (x == 16 && y == 9) return 3100;  // spring
    if ((x == 6 && y == 9) || (x == 19 && y == 9) || (x == 11 && y == 1)) return 3000;
    // Scatters flowered grass in a fixed pattern, about one tile in eleven; the last line varies
    // the plain grass.
    if ((x * 7 + y * 3) % 11 == 0) return static_cast<uint16_t>(5000 + 6 + (x + y) % 6);
    return static_cast<uint16_t>(5000 + (x * 5 + y * 3) % 6);
}

uint16_t DemoUpperTile(int32_t x, int32_t y) {
    // Trees stand in pairs with a gap at each third column. The factor 4 keeps the number in the
    // tree family: 10001 and 10005 are upper tiles 1 and 5.
    if (y == 0 && x % 3 != 2 && x < 11) return 10001 + 4 * (x % 3);  // trees
    if (x == 0 && y == 9) return 10005;
    if (y == 7 && x >= 15) return 10004;                           // fence below the plaza
    if ((x == 9 && y == 3) || (x == 16 && y == 13)) return 10002;  // rocks
    if (x == 11 && y == 12) return 10003;                          // flowers
    if (x == 14 && y == 9) return 10007;
    // Upper tile 0, which DrawUpperTile leaves empty, so the lower layer stays visible.
    return 10000;
}

// Fills the database and map 1 in memory, writes them to the folder and adds the pictures. The
// graphic names set here must be those WriteDemoPictures uses.
void MakeDemoGame(const fs::path& folder) {
    TGameFolderWriter game;
    TQorChipSetItem* chipSet = game.Db->ChipSets->GetOrCreateItem(1);
    chipSet->Name = "Demo";
    chipSet->GraphicName = "DemoTiles";
    chipSet->WaterAnimationType = 0;
    game.Db->System->SystemGraphic = "DemoSkin";
    TQorAnimationItem* anim = game.Db->Animations->GetOrCreateItem(1);
    anim->GraphicName = "Burst";
    anim->Frames.Clear();
    // A burst that grows and fades over six frames, with a smaller one
    // beside it, tinted red.
    for (int32_t f = 0; f < 6; ++f) {
        TQorAnimationPatternItem* frame = anim->Frames.AddItem();
        TQorAnimationCellItem* cell = frame->Cells.AddItem();
        // The picture has five cells, so the sixth frame shows the last one again, larger and more
        // transparent: zoom 110 and transparency 50.
        cell->CellIndex = std::min(f, 4);
        cell->Zoom = 60 + 10 * f;
        cell->Transparency = 10 * f;
        TQorAnimationCellItem* spark = frame->Cells.AddItem();
        // The small burst lags two frames behind: it shows cells 0, 0, 0, 1, 2 and 3.
        spark->CellIndex = std::max(0, f - 2);
        spark->X = 28;
        spark->Y = -20;
        spark->Zoom = 40;
        spark->Red = 160;
        spark->Blue = 60;
    }

    TQorMap& map = game.AddMap(1);
    map.Clear();
    for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // Tiles are stored row by row, so (x, y) is at y * 20 + x.
            map.LowerLayer.Tiles[y * 20 + x] = DemoLowerTile(x, y);
            map.UpperLayer.Tiles[y * 20 + x] = DemoUpperTile(x, y);
        }
    }
    struct TFigure {
        int32_t X, Y, Index, Direction, Pattern;
        uint8_t Transparent;
    };
    // Order matters: DrawEvents puts the second and the seventh event in a bush by their position
    // in the list, so inserting a figure earlier moves the effect to another one.
    const TFigure figures[] = {
        {10, 6, 0, 2, 1, 0}, {9, 8, 1, 1, 0, 0}, {16, 3, 2, 2, 2, 0}, {18, 4, 3, 3, 1, 0},
        {14, 2, 4, 0, 1, 0}, {4, 7, 5, 2, 0, 1}, {11, 9, 6, 1, 1, 0}, {17, 8, 7, 3, 2, 0},
    };
    for (const TFigure& f : figures)
        AddFigure(map, f.X, f.Y, f.Index, f.Direction, f.Pattern)->Transparent = f.Transparent;
    game.Write(folder.string());

    WriteDemoPictures(folder);
}

// ---- Rendering --------------------------------------------------------------------

void DrawMap(TGlimraBoard& board, TQorMap& map, int32_t counter) {
    TQorChipSetGraphic& tiles = map.ChipSetGraphic;
    tiles.SetTransparent(true);
    for (int32_t y = 0; y < kScreenH / 16; ++y)
        for (int32_t x = 0; x < kScreenW / 16; ++x) {
            const int32_t id = map.LowerLayer.GetTile(x, y);
            if (id >= 0) tiles.DrawChip(board, x * 16, y * 16, 16, id, counter);
        }
    for (int32_t y = 0; y < kScreenH / 16; ++y)
        for (int32_t x = 0; x < kScreenW / 16; ++x) {
            const int32_t id = map.UpperLayer.GetTile(x, y);
            if (id >= 0) tiles.DrawChip(board, x * 16, y * 16, 16, id, counter);
        }
}

// Every event's first page figure, feet on its tile. The second event
// stands in a shallow bush, the seventh in a deep one; a page marked
// transparent is drawn translucent.
void DrawEvents(TGlimraBoard& board, TQorMap& map) {
    TQorCharSetGraphic& figures = map.CharSetGraphic;
    figures.Transparent = true;
    for (int32_t i = 0; i < map.Events.Count(); ++i) {
        const TQorEventItem* e = map.Events.Items(i);
        // Skipped events still count in `i`, so the bush positions refer to the event list, not to
        // the figures drawn.
        if (e->Pages.Count() == 0) continue;
        const TQorEventPageItem* page = e->Pages.Items(0);
        if (page->GraphicName.empty()) continue;
        // A sheet is acquired just when it is not found yet, so events that share a graphic name
        // reuse one sheet.
        int32_t sheet = figures.IndexOf(page->GraphicName);
        if (sheet < 0) sheet = figures.Acquire(page->GraphicName);
        // Set anew for each figure, because the level is kept in the shared graphic; the reset
        // after the loop stops the last value from reaching later drawing.
        figures.TransparencyLevel = page->Transparent ? 3 : 0;
        const int32_t mode = i == 1 ? 1 : i == 6 ? 2 : 0;
        // The anchor is the middle of the tile's bottom edge: an event at (10, 6) is drawn at
        // (168, 112). The figure is taller than a tile and reaches up into the one above.
        figures.DrawCharacter(board, e->X * 16 + 8, e->Y * 16 + 16, sheet, page->GraphicIndex,
                              page->Direction, page->Pattern, mode);
    }
    figures.TransparencyLevel = 0;
}

// Builds the window on a sheet of its own and then copies it to the bottom of the board. The skin
// must already be loaded, since the sheet takes over its palette.
void DrawMessageWindow(TGlimraBoard& board, TQorSystemGraphic& system) {
    TGlimraSheet window;
    window.SetSize(kScreenW, 80);
    window.Palette = system.Skin.Palette;
    window.UpdatePalette();
    system.DrawWindowBack(window, 0, 0, kScreenW, 80);
    const std::vector<std::pair<std::string, int32_t>> lines = {
        {"Tessark renderboard $A$B$C$D \x01|\x01 $$ 1,234 G", 0},
        {"안녕하세요! 마을에 오신 것을 환영합니다.", 3},
        {"HP 120/150  SP 30/45  공격력 57", 1},
        {"The fit rule drops what would reach the last six pixels: ABCDEFGHIJKLMNOP", 5},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        // The literals are UTF-8, while the text passed to DrawText is in code page 949, so each
        // line is converted first.
        const AnsiString text = Utf8ToCp949(lines[i].first);
        system.DrawText(window, 8, 6 + 16 * static_cast<int32_t>(i), text, lines[i].second);
    }
    // Surrounds the third line, from y = 38 to 56.
    system.DrawCursor(window, Rect(4, 6 + 16 * 2, 4 + 120, 6 + 16 * 3 + 2), 0);
    board.Draw(0, kScreenH - 80, window, window.BoundsRect());
    // Drawn on the board after the window has been copied there, otherwise the window would cover
    // it.
    system.DrawDownArrow(board, kScreenW / 2 - 8, kScreenH - 8);
}

// Enlarges by repeating each pixel `zoom` times in both directions and turns 16-bit colour into
// 24-bit, stored as blue, green, red. Rows follow each other without padding. `zoom` must be at
// least 1, which ParseOptions ensures.
void SavePng(const TGlimraBoard& board, int32_t zoom, const std::string& path) {
    TBitmap out;
    out.Width = board.Width() * zoom;
    out.Height = board.Height() * zoom;
    out.BitsPerPixel = 24;
    out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height * 3);
    for (int32_t y = 0; y < out.Height; ++y) {
        const uint16_t* src = board.ScanLine(y / zoom);
        uint8_t* dst = out.Pixels.data() + static_cast<size_t>(y) * out.Width * 3;
        for (int32_t x = 0; x < out.Width; ++x) {
            const uint16_t c = src[x / zoom];
            const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
            // Repeating the high bits in the low ones stretches the range fully: 31 becomes 248 +
            // 7 = 255, where a plain shift would stop at 248.
            dst[3 * x + 0] = static_cast<uint8_t>(b << 3 | b >> 2);
            dst[3 * x + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
            dst[3 * x + 2] = static_cast<uint8_t>(r << 3 | r >> 2);
        }
    }
    TMemoryStream m;
    WritePng(out, m);
    m.SaveToFile(path);
}

// The first argument is the output path, and the rest are read as pairs of option and value. An
// unknown option or one without a value gives false, which makes main print the usage and return
// 2.
bool ParseOptions(int argc, char** argv, TOptions& o) {
    if (argc < 2) return false;
    o.Out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        // atoi gives 0 for text that is not a number, and the clamp turns that into zoom 1.
        if (a == "--zoom")
            o.Zoom = std::max(1, std::min(8, std::atoi(v)));
        else if (a == "--counter")
            o.Counter = std::atoi(v);
        else if (a == "--anim-frame")
            o.AnimFrame = std::atoi(v);
        else if (a == "--game")
            o.Game = v;
        else if (a == "--map")
            o.MapId = std::atoi(v);
        else if (a == "--demo")
            o.Demo = v;
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s <out.png> [--zoom N] [--counter N] [--anim-frame N]\n"
                     "       [--game DIR --map ID] [--demo DIR]\n",
                     argv[0]);
        return 2;
    }
    // Stays empty unless a temporary folder is used, and so also tells the clean-up whether to
    // delete anything. Folders given with --game or --demo are never removed.
    fs::path temp;
    try {
        std::string folder = options.Game;
        if (folder.empty()) {
            if (options.Demo.empty()) {
                // The process number keeps runs at the same time out of each other's folder.
                temp =
                    fs::temp_directory_path() / ("tessark_renderboard_" + std::to_string(getpid()));
                folder = temp.string();
            } else {
                folder = options.Demo;
            }
            MakeDemoGame(folder);
        }
        // Comes before the loading below, so that database, map and pictures are looked up in the
        // chosen folder. A demo game takes the same route as a real one from here on.
        SetGameFolder(folder);
        TQorDataBase db;
        db.Load();
        TQorMap map(0);
        map.LoadMap(options.MapId);

        TGlimraBoard board;
        board.SetSize(kScreenW, kScreenH);
        // The drawing order is the stacking order: map, figures, message window, timer, and the
        // animation on top.
        DrawMap(board, map, options.Counter);
        DrawEvents(board, map);

        TQorSystemGraphic system;
        system.TileBackground = DbSystem->SystemGraphicOption;
        system.SetFontFace(DbSystem->SystemGraphicFont);
        system.LoadGraphic(DbSystem->SystemGraphic);
        DrawMessageWindow(board, system);
        system.DrawTimer(board, kScreenW - 48, 4, 60 * 83 + 45);

        // An animation frame over the middle of the map.
        if (DbAnimations->Count() > 0) {
            TQorAnimationGraphic animation;
            animation.SetAnimation(DbAnimations->Items(0), false);
            animation.DrawFrame(board, 4 * 16 + 8, 4 * 16, options.AnimFrame);
        }

        SavePng(board, options.Zoom, options.Out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Removes the temporary folder on failure too; the objects created inside the try block
        // are already destroyed at this point.
        if (!temp.empty()) fs::remove_all(temp);
        return 1;
    }
    if (!temp.empty()) fs::remove_all(temp);
    return 0;
}
