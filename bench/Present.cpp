// Cost of showing one frame: the display's Present on the headless machine,
// on SDL's offscreen driver (software renderer) and in a real X window, in a
// window of 320 by 240 (argument 0) or zoomed to 640 by 480 (argument 1),
// against a plain copy of the board's bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/GlimraDraw.h"
#include "platform/HeadlessBackend.h"
#include "platform/SdlBackend.h"
#include "support/BoardPattern.h"

namespace {

std::unique_ptr<TGlimraDraw> MakeDraw(bool zoom) {
    auto d = std::make_unique<TGlimraDraw>();
    d->SetFrameRate(60);
    d->SetScreenZoom(zoom);
    d->SetScreenMode(smWindow);
    d->Initialize();
    FillBoardPattern(*d->Board);
    return d;
}

void BM_BoardMemcpy(benchmark::State& state) {
    TGlimraBoard board;
    FillBoardPattern(board);
    const size_t bytes = static_cast<size_t>(board.RowStride) * board.Height();
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), board.Bits(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BoardMemcpy);

void BM_PresentHeadless(benchmark::State& state) {
    UseHeadlessPlatform();
    {
        auto d = MakeDraw(state.range(0) != 0);
        for (auto _ : state) d->Present();
    }
    SetPlatform(nullptr);
}
BENCHMARK(BM_PresentHeadless)->Arg(0)->Arg(1);

void PresentSdl(benchmark::State& state, const char* driver) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    try {
        SetPlatform(CreateSdlPlatform());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    {
        auto d = MakeDraw(state.range(0) != 0);
        TPlatformEvent e;
        while (Platform().PollEvent(e)) {
        }
        for (auto _ : state) d->Present();
    }
    SetPlatform(nullptr);
}

void BM_PresentSdlOffscreen(benchmark::State& state) {
    PresentSdl(state, "offscreen");
}
BENCHMARK(BM_PresentSdlOffscreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A real window on the X display in DISPLAY, with the renderer SDL picks.
void BM_PresentSdlWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        state.SkipWithError("no X display");
        return;
    }
    PresentSdl(state, "x11");
}
BENCHMARK(BM_PresentSdlWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
