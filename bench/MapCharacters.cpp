// One field frame of the map characters: every event (random movers and
// custom routes, some on each other's way), the hero and the vehicles
// updated once. Collision tests walk the whole character list and the tile
// events, so a frame grows with the square of the events on the map.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/RunTime.h"
#include "world/EventWorld.h"

static void BM_CharacterFrame(benchmark::State& state) {
    const auto events = static_cast<int32_t>(state.range(0));
    eventfix::EventWorld world;
    TQorMap& map = world.Map(1, 80, 60);
    for (int32_t id = 1; id <= events; ++id) {
        TQorEventPageItem& page = world.AddEvent(map, id, id * 7 % 80, id * 13 % 60);
        page.Layer = elSame;
        page.MoveFrequency = 8;
        page.MoveSpeed = 4;
        if (id % 2 == 0) {
            page.MoveType = mtRandom;
        } else {
            page.MoveType = mtCustom;
            page.MoveRoute.AddCommand(drRight);
            page.MoveRoute.AddCommand(drDown);
            page.MoveRoute.AddCommand(drLeft);
            page.MoveRoute.AddCommand(drUp);
            page.MoveRoute.Repeat = true;
            page.MoveRoute.Encode();
        }
    }
    RandSeed = 12345;
    world.Enter(1, 40, 30);
    for (auto _ : state) world.Frame();
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_CharacterFrame)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
