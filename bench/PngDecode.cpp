// PNG decoding of 8-bit palette pictures the size of a tile set (480 x 256)
// and of a large backdrop (640 x 480): our reader against libpng on the
// same bytes. The files are written by libpng with its adaptive filter
// choice, as picture editors write them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/GlimraPng.h"
#include "engine/LibPng.h"
#include "pictures/PictureCanvas.h"

namespace {

// Flat areas, gradients and a little noise, like drawn game graphics.
TBitmap Picture(int w, int h) {
    TBitmap bm = BlankPicture(w, h);
    for (int i = 0; i < 256; ++i)
        bm.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                         static_cast<uint8_t>(255 - i), 0};
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int block = (x / 16 + y / 16) % 4;
            uint8_t v = block == 0   ? 7
                        : block == 1 ? static_cast<uint8_t>(x % 16 + y % 16)
                        : block == 2 ? static_cast<uint8_t>(40 + (seed >> 28))
                                     : static_cast<uint8_t>((x * y) >> 4);
            bm.Pixels[static_cast<size_t>(y) * w + x] = v;
        }
    return bm;
}

const std::vector<uint8_t>& File(int w, int h) {
    static std::vector<uint8_t> files[2];
    std::vector<uint8_t>& f = files[w == 480 ? 0 : 1];
    if (f.empty()) {
        TBitmap bm = Picture(w, h);
        const TLibPng* lib = TLibPng::Get();
        if (!lib || !lib->Write(bm, PNG_ALL_FILTERS, 6, 256, f)) {
            TMemoryStream s;
            WritePng(bm, s);
            f = s.Bytes();
        }
    }
    return f;
}

void BM_OursPng(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t>& f = File(w, h);
    TBitmap bm;
    for (auto _ : state) {
        TBytesStream s(f.data(), f.size());
        ReadPng(bm, s);
        benchmark::DoNotOptimize(bm.Pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{w} * h);
}

void BM_LibPng(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t>& f = File(w, h);
    const TLibPng* lib = TLibPng::Get();
    if (!lib) {
        state.SkipWithError("libpng16 is not installed");
        return;
    }
    std::vector<uint8_t> pixels(size_t(w) * h);
    png_color palette[256];
    for (auto _ : state) {
        if (!lib->ReadIndexed(f.data(), f.size(), pixels.data(), palette)) {
            state.SkipWithError("libpng refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{w} * h);
}

}  // namespace

BENCHMARK(BM_OursPng)->Args({480, 256})->Args({640, 480});
BENCHMARK(BM_LibPng)->Args({480, 256})->Args({640, 480});
