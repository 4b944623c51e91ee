// Reading a large database and a large map from memory, against a plain
// copy of the same bytes measured in the same run: the "x_copy" counter is
// the time of one parse in copies of the same bytes, which stays meaningful
// on a noisy machine. Goal: at least 100 MB/s parsed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/StreamUtils.h"
#include "gamewriter/GameWriter.h"
#include "gamewriter/SampleGame.h"

namespace {

struct TBigGame {
    std::vector<uint8_t> DataBase;
    std::vector<uint8_t> Map;

    TBigGame() {
        TSampleGameSize size;
        size.Actors = 5000;
        size.Items = 5000;
        size.Skills = 2000;
        size.Troops = 1000;
        size.CommonEvents = 5000;
        size.ScriptLines = 50;
        size.Enemies = 500;
        size.Animations = 200;
        size.Switches = 2000;
        size.Variables = 2000;
        size.Maps = 1;
        size.MapWidth = 500;
        size.MapHeight = 500;
        size.EventsPerMap = 200;
        TGameFolderWriter game;
        BuildSampleGame(game, size);
        DataBase = DataBaseBytes(*game.Db);
        Map = MapBytes(game.Map(1));
    }
};

const TBigGame& Game() {
    static const TBigGame game;
    return game;
}

double SecondsOf(auto&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `parse` once per iteration, and a plain copy of the same bytes beside
// it, so that the two times come from the same moments of the machine.
template <class TParse>
void ParseAgainstCopy(benchmark::State& state, const std::vector<uint8_t>& bytes, TParse parse) {
    std::vector<uint8_t> copy(bytes.size());
    double parseTime = 0, copyTime = 0;
    for (auto _ : state) {
        parseTime += SecondsOf([&] { parse(bytes); });
        state.PauseTiming();
        copyTime += SecondsOf([&] {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["x_copy"] = copyTime > 0 ? parseTime / copyTime : 0;
}

void BM_LoadDataBase(benchmark::State& state) {
    TQorDataBase db;
    // The player reads the file into memory and parses it there.
    TMemoryStream file(Game().DataBase);
    ParseAgainstCopy(state, Game().DataBase, [&](const std::vector<uint8_t>&) {
        file.SetPosition(0);
        db.LoadFromStream(file);
    });
    if (db.Actors->Count() != 5000 || db.CommonEvents->Count() != 5000) {
        state.SkipWithError("database did not load whole");
    }
}
BENCHMARK(BM_LoadDataBase)->Unit(benchmark::kMillisecond);

void BM_LoadMap(benchmark::State& state) {
    TQorMap map(1);
    ParseAgainstCopy(state, Game().Map, [&](const std::vector<uint8_t>& bytes) {
        TBytesStream s(bytes.data(), bytes.size());
        map.Clear();
        ReadBerString(s);
        map.LoadFromStream(s);
    });
    if (map.LowerLayer.Width != 500) state.SkipWithError("map did not load whole");
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

void BM_CopyDataBaseBytes(benchmark::State& state) {
    const auto& bytes = Game().DataBase;
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CopyDataBaseBytes)->Unit(benchmark::kMillisecond);

}  // namespace
