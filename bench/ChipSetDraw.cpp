// The field draws the whole screen of tiles every frame: 20 x 15 lower tiles
// and as many upper tiles. One screen of each kind of tile (plain, upper
// over a transparent sheet, water and terrain autotiles in quarters,
// animated), and a screen of figures from the character-sheet cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/QD_ChipSet.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "engine/GlimraPixelRows.h"
#include "engine/RuntimeData.h"
#include "pictures/PictureCanvas.h"
#include "platform/Bitmap.h"

namespace {

namespace fs = std::filesystem;

// A game folder with one tile set and one character sheet, varied pixels
// with index 0 on a quarter of them.
struct TFolder {
    TFolder() {
        path = fs::temp_directory_path() / ("tessark_bench_chipset_" + std::to_string(getpid()));
        Write("ChipSet", "Tiles", 480, 256);
        Write("CharSet", "People", 288, 256);
        SetGameFolder(path.string());
    }
    ~TFolder() { fs::remove_all(path); }

    void Write(const char* sub, const char* name, int32_t w, int32_t h) {
        TBitmap b = BlankPicture(w, h);
        for (int i = 0; i < 256; ++i)
            b.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                            static_cast<uint8_t>(255 - i), 0};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b.Pixels[static_cast<size_t>(y) * w + x] =
                    ((x ^ y) & 3) == 0 ? 0 : static_cast<uint8_t>((x * 7 + y * 13) | 1);
        WritePicture(path, sub, name, b);
    }

    fs::path path;
};

TFolder& Folder() {
    static TFolder folder;
    return folder;
}

// Argument: the row kernel, 0 portable, 1 256-bit, 2 512-bit, 3 512-bit
// with byte permutes (skipped when the processor lacks them).
void BM_TileScreen(benchmark::State& state, int32_t firstId, int32_t step) {
    const TPixelKernel before = PixelKernel();
    if (!SetPixelKernel(static_cast<TPixelKernel>(state.range(0)))) {
        state.SkipWithError("processor lacks these instructions");
        return;
    }
    Folder();
    TQorChipSetItem record(1);
    record.GraphicName = "Tiles";
    TQorChipSetGraphic tiles;
    tiles.SetChipSet(&record);
    tiles.SetTransparent(true);
    TGlimraBoard board;
    board.SetSize(320, 240);
    int32_t counter = 0;
    for (auto _ : state) {
        int32_t id = firstId;
        for (int32_t y = 0; y < 15; ++y)
            for (int32_t x = 0; x < 20; ++x, id += step)
                tiles.DrawChip(board, x * 16, y * 16, 16, id, counter);
        ++counter;
        benchmark::DoNotOptimize(board.Bits());
    }
    state.SetItemsProcessed(state.iterations() * 300);
    SetPixelKernel(before);
}

void BM_PlainTiles(benchmark::State& state) {
    BM_TileScreen(state, 5000, 1);
}
void BM_UpperTiles(benchmark::State& state) {
    BM_TileScreen(state, 10001, 0);
}
// Pattern 1 needs four quarters; pattern 0 is one aligned block.
void BM_WaterQuarters(benchmark::State& state) {
    BM_TileScreen(state, 1, 0);
}
void BM_WaterBlock(benchmark::State& state) {
    BM_TileScreen(state, 0, 0);
}
void BM_TerrainQuarters(benchmark::State& state) {
    BM_TileScreen(state, 4201, 0);
}
void BM_AnimatedTiles(benchmark::State& state) {
    BM_TileScreen(state, 3000, 0);
}

void BM_Figures(benchmark::State& state) {
    Folder();
    TQorCharSetGraphic cache;
    const int32_t sheet = cache.Acquire("People");
    cache.Transparent = true;
    TGlimraBoard board;
    board.SetSize(320, 240);
    const int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < 40; ++i)
            cache.DrawCharacter(board, 12 + (i % 10) * 30, 40 + (i / 10) * 50, sheet, i % 8, i % 4,
                                i % 3, mode);
        benchmark::DoNotOptimize(board.Bits());
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

}  // namespace

BENCHMARK(BM_PlainTiles)->DenseRange(0, 3);
BENCHMARK(BM_UpperTiles)->DenseRange(0, 3);
BENCHMARK(BM_WaterQuarters)->DenseRange(0, 3);
BENCHMARK(BM_WaterBlock)->DenseRange(0, 3);
BENCHMARK(BM_TerrainQuarters)->DenseRange(0, 3);
BENCHMARK(BM_AnimatedTiles)->DenseRange(0, 3);
BENCHMARK(BM_Figures)->Arg(0)->Arg(1);
