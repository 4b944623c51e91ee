// One field frame, update and draw, on the headless platform: the demo
// game's map with its events (make-demo-game writes it), a message up, four
// pictures and rain; and a 500 x 500 map with 300 walking events. Each runs beside a plain copy of
// the screen board, so the frame can be read against the cheapest thing a frame does.
//
// Goals: the small frame within 1/200 of a 60 Hz slot (83 us), the large one
// within 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/GlimraBoard.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "scenes/QS_Field.h"
#include "support/FieldWorld.h"
#include "windows/GameMessage.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"

namespace {

using namespace fieldfix;

void Figure(TQorEventPageItem& page, int32_t index) {
    page.GraphicName = "People";
    page.GraphicIndex = index % 8;
    page.Layer = elSame;
    page.MoveType = mtRandom;
    page.MoveFrequency = 6;
    page.MoveSpeed = 3;
}

void RunFrames(benchmark::State& state) {
    for (auto _ : state) {
        GameSystem->FrameCount = WrapAdd(GameSystem->FrameCount, 1);
        FieldScene->Update();
        FieldScene->Draw();
        benchmark::DoNotOptimize(ScreenBoard().Bits());
    }
}

void BM_FieldFrameDemoMap(benchmark::State& state) {
    // The tool is built beside the benchmarks.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path tool = self.parent_path() / "tools/demogame/make-demo-game";
    TTempFolder folder;
    const std::string demo = folder / "demo";
    if (!std::filesystem::exists(tool) ||
        std::system(("'" + tool.string() + "' '" + demo + "' > /dev/null").c_str()) != 0) {
        state.SkipWithError("make-demo-game is not built");
        return;
    }
    TFieldWorld w(demo);
    // A message that waits for a key, rain and four pictures as scripts
    // mostly show them: unturned, one half transparent, one zoomed, one
    // toned. (Turning and waving pictures cost what the picture drawing
    // costs; its own benchmarks measure that.)
    w.RunOnField({Line(10110, {}, "A message that stays up."), Line(11410, {1})}, 40);
    struct TPicture {
        int32_t X, Y, Zoom, Transparency, Red;
    };
    const TPicture pictures[] = {{160, 30, 100, 0, 100},
                                 {80, 90, 100, 50, 100},
                                 {240, 90, 150, 0, 100},
                                 {160, 130, 100, 0, 60}};
    for (int32_t i = 0; i < 4; ++i) {
        const TPicture& p = pictures[i];
        GamePictures->GetPicture(i + 1)->Show("Banner", p.X, p.Y, false, p.Zoom, p.Transparency,
                                              true, p.Red, 100, 100, 100, 0, 0);
    }
    GameScreen->SetWeather(1, 2);
    RunFrames(state);
}
BENCHMARK(BM_FieldFrameDemoMap)->Unit(benchmark::kMicrosecond);

void BM_FieldFrameLargeMap(benchmark::State& state) {
    constexpr int32_t kSize = 500;
    TFieldWorld w([](TGameFolderWriter& g) {
        TQorMap& m = g.Map(1);
        m.Width = kSize;
        m.Height = kSize;
        m.LowerLayer.Resize(kSize, kSize);
        m.UpperLayer.Resize(kSize, kSize);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                m.LowerLayer.Tiles[static_cast<size_t>(y * kSize + x)] =
                    static_cast<uint16_t>(5000 + (x + 3 * y) % 12);
                m.UpperLayer.Tiles[static_cast<size_t>(y * kSize + x)] =
                    (x * 7 + y * 5) % 23 == 0 ? kStarTile : 10000;
            }
        // 300 events, the first ones around the hero so that many are seen.
        for (int32_t id = 1; id <= 300; ++id) {
            const int32_t x = id <= 60 ? 240 + (id * 7) % 20 : (id * 97) % kSize;
            const int32_t y = id <= 60 ? 243 + (id * 3) % 15 : (id * 61) % kSize;
            Figure(AddEvent(m, id, x, y), id);
        }
        g.Tree.StartPosition.PartyX = 250;
        g.Tree.StartPosition.PartyY = 250;
    });
    RunFrames(state);
}
BENCHMARK(BM_FieldFrameLargeMap)->Unit(benchmark::kMicrosecond);

// The reference: the screen board copied once, as plainly as it goes.
void BM_BoardCopy(benchmark::State& state) {
    TGlimraBoard source, target;
    source.SetSize(TQorScene::kScreenWidth, TQorScene::kScreenHeight);
    target.SetSize(TQorScene::kScreenWidth, TQorScene::kScreenHeight);
    const TRect all{0, 0, TQorScene::kScreenWidth, TQorScene::kScreenHeight};
    for (auto _ : state) {
        target.CopyFrom(0, 0, source, all);
        benchmark::DoNotOptimize(target.Bits());
    }
}
BENCHMARK(BM_BoardCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
