// A screen transition composes a whole 320 by 240 frame 41 times; each of
// those frames has to fit well inside the 16.7 ms slot of 60 frames a
// second. Run on the headless machine, whose frame waits cost nothing, so
// the figure is the drawing alone (per transition; divide by 41 for a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/GlimraDraw.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"

namespace {

class TBenchScene : public TQorScene {
  public:
    void Draw() override {}
};

struct TDisplay {
    TDisplay() {
        UseHeadlessPlatform();
        draw = std::make_unique<TGlimraDraw>();
        draw->SetFrameRate(60);
        draw->SetMaxLag(20);
        draw->SetScreenMode(smWindow);
        MainDraw = draw.get();
        draw->Initialize();
        draw->ProcessMessages();
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                scene.BeforeBoard.ScanLine(y)[x] = static_cast<uint16_t>(x * 7 + y);
                scene.AfterBoard.ScanLine(y)[x] = static_cast<uint16_t>(x + y * 13);
            }
    }
    ~TDisplay() {
        MainDraw = nullptr;
        draw.reset();
        SetPlatform(nullptr);
    }
    std::unique_ptr<TGlimraDraw> draw;
    TBenchScene scene;
};

void BM_Transition(benchmark::State& state) {
    TDisplay d;
    const auto kind = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        d.draw->ResetTiming();
        d.scene.RunTransition(true, kind);
    }
}
BENCHMARK(BM_Transition)
    ->ArgName("kind")
    ->Arg(trDissolve)
    ->Arg(trBlinds)
    ->Arg(trScrollUp)
    ->Arg(trSplitQuarters)
    ->Arg(trZoom)
    ->Arg(trMosaic)
    ->Arg(trWave)
    ->Arg(trNone)
    ->Unit(benchmark::kMillisecond);

void BM_CrossFade(benchmark::State& state) {
    TDisplay d;
    for (auto _ : state) {
        d.draw->ResetTiming();
        d.scene.CrossFade();
    }
}
BENCHMARK(BM_CrossFade)->Unit(benchmark::kMillisecond);

}  // namespace
