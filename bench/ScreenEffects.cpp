// The field scene draws the weather and the twenty picture slots over the
// map every frame: a frame of strength-2 rain or snow (100 particles, each
// drawn twelve times to tile the screen) and twenty pictures zoomed, turned
// and waved, beside a plain copy of the whole board for scale.
#include <benchmark/benchmark.h>

#include "engine/GlimraBoard.h"
#include "platform/RunTime.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"

namespace {

constexpr int kW = 320, kH = 240;

void BM_CopyBoard(benchmark::State& state) {
    TGlimraBoard src, dst;
    src.SetSize(kW, kH);
    dst.SetSize(kW, kH);
    for (auto _ : state) {
        dst.CopyFrom(0, 0, src, TRect{0, 0, kW, kH});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBoard);

// Kind 1 rain, 2 snow; the particles updated each frame as in play.
void BM_WeatherFrame(benchmark::State& state) {
    RandSeed = 1;
    TQorgScreen screen;
    screen.SetWeather(static_cast<int32_t>(state.range(0)), 2);
    screen.SetTone(120, 80, 100, 60, 0);
    for (int i = 0; i < 60; ++i) screen.UpdateWeather();
    TGlimraBoard board;
    board.SetSize(kW, kH);
    for (auto _ : state) {
        screen.UpdateWeather();
        screen.DrawWeather(board);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TQorgScreen::kParticleCount * 12);
}
BENCHMARK(BM_WeatherFrame)->Arg(1)->Arg(2);

// Twenty 96 x 96 pictures across the screen: a third plain and zoomed, a
// third turning, a third waving, all toned and half transparent.
void BM_TwentyPictures(benchmark::State& state) {
    TQorgPicture pictures;
    for (int32_t id = 1; id <= TQorgPicture::kSlotCount; ++id) {
        TQorgPictureItem& p = *pictures.GetPicture(id);
        p.Sheet.SetSize(96, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                p.Sheet.ScanLine(y)[x] = static_cast<uint8_t>((x * 5 + y * 3 + id) | 1);
        for (int i = 0; i < 256; ++i)
            p.Sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i * 3));
        p.CurrentX = p.TargetX = 30 + (id - 1) % 5 * 65;
        p.CurrentY = p.TargetY = 30 + (id - 1) / 5 * 60;
        p.Magnification = p.TargetMagnification = 80 + id * 5;
        p.Transparency = p.TargetTransparency = 50;
        p.Red = p.TargetRed = 120;
        p.Effect = id % 3;
        p.EffectPower = p.TargetEffectPower = id % 3 == 0 ? 0 : 6;
    }
    TGlimraBoard board;
    board.SetSize(kW, kH);
    for (auto _ : state) {
        pictures.UpdateAll();
        pictures.DrawAll(board);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TQorgPicture::kSlotCount);
}
BENCHMARK(BM_TwentyPictures);

}  // namespace
