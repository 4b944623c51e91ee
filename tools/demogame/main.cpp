// make-demo-game DIR: writes a small game into DIR (created when missing):
// the database, the map tree and one map written by the game writer, an
// ini file with the game's title that marks the folder as holding every
// file it uses, and pictures drawn in code.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoPictures.h"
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
        {'V', {17, 17, 17, 17, 17, 10, 4}},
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

// ---- The map ----------------------------------------------------------------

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

uint16_t UpperTile(int32_t x, int32_t y) {
    if (y == 0 || y == kMapHeight - 1 || x == 0 || x == kMapWidth - 1) {
        if ((x + y) % 3 != 2) return 10001;  // trees round the edge
    }
    if ((x == 5 && y == 4) || (x == 13 && y == 3)) return 10002;   // rocks
    if ((x == 4 && y == 10) || (x == 12 && y == 9)) return 10003;  // flowers
    return 10000;
}

void MakeDemoGame(const fs::path& folder) {
    TGameFolderWriter game;
    TQorDataBase& db = *game.Db;

    TQorChipSetItem* tiles = db.ChipSets->GetOrCreateItem(1);
    tiles->Name = "Meadow";
    tiles->GraphicName = "DemoTiles";

    const char* const names[] = {"Aren", "Mira"};
    for (int32_t id = 1; id <= 2; ++id) {
        TQorPlayerItem* a = db.Actors->GetOrCreateItem(id);
        a->Name = names[id - 1];
        a->GraphicName = "People";
        a->GraphicIndex = id - 1;
    }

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
    const TFigure figures[] = {{6, 6, 2, 2}, {12, 8, 3, 1}, {15, 5, 4, 2}};
    for (const TFigure& f : figures) AddFigure(map, f.X, f.Y, f.Index, f.Direction, 1);
    game.Tree.ItemById(1)->Name = "Meadow";
    game.Tree.StartPosition.PartyMapId = 1;
    game.Tree.StartPosition.PartyX = 9;
    game.Tree.StartPosition.PartyY = 7;

    game.Write(folder.string());
    std::ofstream(folder / "Tessark.ini", std::ios::binary)
        << "[Tessark]\r\nGameTitle=Tessark Demo\r\nFullPackageFlag=1\r\n";

    WriteDemoPictures(folder);
    WritePicture(folder, "Title", "Title", TitlePicture());
    WritePicture(folder, "GameOver", "GameOver", GameOverPicture());
    WritePicture(folder, "Backdrop", "Meadow", BackdropPicture());
    WritePicture(folder, "Monster", "Slime", EnemyPicture());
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
