// Lookups by Id happen every frame (items, skills, switches); loading and
// saving lists happens with every map and save file.
#include <benchmark/benchmark.h>

#include "data/QD_Event.h"
#include "data/QD_Switch.h"

static void BM_FindItemDense(benchmark::State& state) {
    TQorSwitch list;
    for (int i = 0; i < state.range(0); ++i) list.AddItem();
    // Ids step through 1..N and wrap: with N = 100, 99 gives 100 and 100 gives 100 % 100 + 1 = 1.
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindItem(id));
        id = id % static_cast<int32_t>(state.range(0)) + 1;
    }
}
BENCHMARK(BM_FindItemDense)->Arg(100)->Arg(5000);

static void BM_FindItemSparse(benchmark::State& state) {
    TQorSwitch list;
    // Odd Ids only (1, 3, 5...), so an Id is never one more than its place in the list, as it
    // would be in a gapless one.
    for (int i = 0; i < state.range(0); ++i) list.GetOrCreateItem(2 * i + 1);
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindItem(id));
        // The modulus 2N is even, so the Id stays odd and names an existing item: with N = 100,
        // 199 + 2 = 201 wraps to 1.
        id = (id + 2) % static_cast<int32_t>(2 * state.range(0));
    }
}
BENCHMARK(BM_FindItemSparse)->Arg(100)->Arg(5000);

static TMemoryStream EventListBytes(int events) {
    TQorEvent list;
    for (int i = 0; i < events; ++i) {
        TQorEventItem* e = list.AddItem();
        TQorEventPageItem* p = e->Pages.ItemById(1);
        // Emptied first so that the page holds just the 21 lines added here, whatever a new page
        // starts with.
        p->Lines.Clear();
        for (int l = 0; l < 20; ++l) p->Lines.Add(10110, 0, "Some message text", {0, 1, 2});
        p->Lines.Add(0, 0);
        p->MoveRoute.AddCommand(0);
        p->MoveRoute.AddCommand(2);
    }
    TMemoryStream m;
    list.SaveToStream(m);
    return m;
}

static void BM_LoadEventList(benchmark::State& state) {
    TMemoryStream m = EventListBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TQorEvent list;
        // Saving, and then each load, moves the stream position, so every pass has to rewind. The
        // list is new each time, which puts its construction and destruction in the timing too.
        m.SetPosition(0);
        list.LoadFromStream(m);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * m.Size());
}
BENCHMARK(BM_LoadEventList)->Arg(200);

static void BM_SaveEventList(benchmark::State& state) {
    TMemoryStream bytes = EventListBytes(static_cast<int>(state.range(0)));
    TQorEvent list;
    bytes.SetPosition(0);
    list.LoadFromStream(bytes);
    for (auto _ : state) {
        // A fresh stream per pass makes each save grow its buffer from empty.
        TMemoryStream m;
        list.SaveToStream(m);
        benchmark::DoNotOptimize(m.Size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.Size());
}
BENCHMARK(BM_SaveEventList)->Arg(200);
