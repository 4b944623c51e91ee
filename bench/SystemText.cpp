// Text drawing with the system font: a message line of Korean and Latin
// text into a window sheet once the glyphs are cached, the first rendering
// of glyphs, and a window background with its frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/GR_System.h"
#include "platform/CodePage.h"

namespace {

const std::string& SampleLine() {
    static const std::string line = Utf8ToCp949("HP 100/999 공격력 방어력 마법 $A 가나다라");
    return line;
}

bool HaveFont(benchmark::State& state) {
    try {
        SystemFont();
        return true;
    } catch (const ESystemFontError& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

void BM_DrawTextCached(benchmark::State& state) {
    if (!HaveFont(state)) return;
    TQorSystemGraphic graphic;
    graphic.Skin.FillRect(Rect(0, 48, 160, 80), 7);
    graphic.Skin.ScanLine(32)[16] = 3;  // with a shadow
    TGlimraSheet sheet;
    sheet.SetSize(320, 80);
    graphic.DrawText(sheet, 8, 8, SampleLine(), 0);  // fills the cache
    for (auto _ : state) {
        graphic.DrawText(sheet, 8, 8, SampleLine(), 0);
        benchmark::DoNotOptimize(sheet.Pixels());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleLine().size()));
}
BENCHMARK(BM_DrawTextCached);

void BM_RenderGlyphsUncached(benchmark::State& state) {
    if (!HaveFont(state)) return;
    // A fresh font each round, so every glyph is rendered anew.
    const std::string line = SampleLine();
    for (auto _ : state) {
        state.PauseTiming();
        TSystemFont font;
        state.ResumeTiming();
        for (size_t k = 0; k < line.size();) {
            const size_t n = CharLengthAt(line, k);
            benchmark::DoNotOptimize(font.Glyph(0, std::string_view(line).substr(k, n)));
            k += n;
        }
    }
}
BENCHMARK(BM_RenderGlyphsUncached);

void BM_DrawWindowBack(benchmark::State& state) {
    TQorSystemGraphic graphic;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) graphic.Skin.ScanLine(y)[x] = static_cast<uint8_t>(x + y);
    graphic.TileBackground = static_cast<int32_t>(state.range(0));
    TGlimraSheet sheet;
    sheet.SetSize(320, 80);
    for (auto _ : state) {
        graphic.DrawWindowBack(sheet, 0, 0, 320, 80);
        benchmark::DoNotOptimize(sheet.Pixels());
    }
}
BENCHMARK(BM_DrawWindowBack)->Arg(0)->Arg(1);

}  // namespace
