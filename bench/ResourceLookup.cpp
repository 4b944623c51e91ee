// Cost of finding a resource whose first extensions are missing, in a folder
// of many files: each miss of the exact name lists the folder once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/RuntimeData.h"

namespace {
struct GameFolderFixture {
    explicit GameFolderFixture(int files) {
        dir = std::filesystem::temp_directory_path() /
              ("tessark_bench_" + std::to_string(getpid()) + "_" + std::to_string(files));
        std::filesystem::create_directories(dir / "CharSet");
        for (int i = 0; i < files; ++i)
            std::ofstream(dir / "CharSet" / ("Actor" + std::to_string(i) + ".png")) << "x";
        SetGameFolder(dir.string());
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    ~GameFolderFixture() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

void BM_FindPngAfterMissingBmp(benchmark::State& state) {
    GameFolderFixture game(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateResourceFile("Actor7", "CharSet", PictureFileExts));
}
BENCHMARK(BM_FindPngAfterMissingBmp)->Arg(10)->Arg(500);

void BM_FindPngOtherCase(benchmark::State& state) {
    GameFolderFixture game(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateResourceFile("ACTOR7", "charset", PictureFileExts));
}
BENCHMARK(BM_FindPngOtherCase)->Arg(10)->Arg(500);
}  // namespace
