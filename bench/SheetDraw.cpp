// Composing a frame draws full-screen sheets onto the 320x240 screen board
// (backdrops, panoramas, pictures, fades): each pixel mode against a plain
// copy of the board's bytes, plus the rotated, zoomed and waved draws that
// pictures use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/GlimraBoard.h"
#include "engine/GlimraPixelRows.h"

namespace {

constexpr int kW = 320, kH = 240;

// A picture with a little of everything: index 0 spread over a quarter of
// the pixels, the rest varied, a palette with all channels in use.
void MakeScreenSheet(TGlimraSheet& s) {
    s.SetSize(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            s.ScanLine(y)[x] = ((x ^ y) & 3) == 0 ? 0 : static_cast<uint8_t>((x * 7 + y * 13) | 1);
    for (int i = 0; i < 256; ++i)
        s.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                          static_cast<uint8_t>(255 - i));
    s.UpdatePalette();
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kW * kH);
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_MemcpyBoard(benchmark::State& state) {
    TGlimraBoard src, dst;
    src.SetSize(kW, kH);
    dst.SetSize(kW, kH);
    const size_t bytes = static_cast<size_t>(src.RowStride) * kH;
    for (auto _ : state) {
        std::memcpy(dst.Bits(), src.Bits(), bytes);
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}
BENCHMARK(BM_MemcpyBoard);

// Mode 0 opaque, 1 transparent, 2 blended (opacity 128); kernel 0 portable,
// 1 256-bit, 2 512-bit, 3 512-bit with byte permutes (skipped when the
// processor lacks them).
void BM_DrawFullSheet(benchmark::State& state) {
    const TPixelKernel before = PixelKernel();
    if (!SetPixelKernel(static_cast<TPixelKernel>(state.range(1)))) {
        state.SkipWithError("processor lacks these instructions");
        return;
    }
    TGlimraSheet s;
    MakeScreenSheet(s);
    s.Transparent = state.range(0) == 1;
    s.Opacity = state.range(0) == 2 ? 128 : 255;
    TGlimraBoard b;
    b.SetSize(kW, kH);
    for (auto _ : state) {
        b.Draw(0, 0, s, s.BoundsRect());
        benchmark::ClobberMemory();
    }
    SetPixels(state);
    SetPixelKernel(before);
}
BENCHMARK(BM_DrawFullSheet)->ArgNames({"mode", "kernel"})->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}});

// A transparent screen sheet drawn onto the screen board by `draw` once an
// iteration.
template <class Draw>
void DrawTransparentSheet(benchmark::State& state, Draw draw) {
    TGlimraSheet s;
    MakeScreenSheet(s);
    s.Transparent = true;
    TGlimraBoard b;
    b.SetSize(kW, kH);
    for (auto _ : state) {
        draw(b, s);
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}

void BM_DrawZoomed(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    DrawTransparentSheet(state, [&](TGlimraBoard& b, TGlimraSheet& s) {
        b.DrawZoomed(kW / 2, kH / 2, s, s.BoundsRect(), kW / 2, kH / 2, zoom);
    });
}
BENCHMARK(BM_DrawZoomed)->ArgName("percent")->Arg(50)->Arg(150);

void BM_DrawRotated(benchmark::State& state) {
    uint8_t angle = 0;
    DrawTransparentSheet(state, [&](TGlimraBoard& b, TGlimraSheet& s) {
        b.DrawRotated(kW / 2, kH / 2, s, s.BoundsRect(), kW / 2, kH / 2, angle, 1.0);
        angle = static_cast<uint8_t>(angle + 7);
    });
}
BENCHMARK(BM_DrawRotated);

void BM_DrawWaved(benchmark::State& state) {
    uint8_t phase = 0;
    DrawTransparentSheet(state, [&](TGlimraBoard& b, TGlimraSheet& s) {
        b.DrawWaved(kW / 2, kH / 2, s, s.BoundsRect(), kW / 2, kH / 2, 40, 32, phase, 1.0);
        phase = static_cast<uint8_t>(phase + 8);
    });
}
BENCHMARK(BM_DrawWaved);

}  // namespace
