// The interpreter's own cost: field passes of 10000 steps, over simple
// variable operations and over a mixed 2000-line script (branches, loops
// with breaks, label jumps, comments, switches, operands of every kind,
// gold and items). Reported per step. Goals: a pass of simple commands in
// at most 0.33 ms (30 million a second), a mixed pass in at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "data/QD_Item.h"
#include "platform/RunTime.h"
#include "script/ScriptWorld.h"

namespace {

struct TBenchWorld : scriptfix::ScriptWorld {
    void TestBody() override {}
};

void AddBlock(TQorEventScriptList& s, int32_t i) {
    const int32_t v = 1 + i % 50;
    AddLine(s, 10220, 1, {}, {0, v, 0, 1, 0, 3});         // V[v] += 3
    AddLine(s, 10220, 1, {}, {0, v + 1, 0, 3, 1, v});     // V[v+1] *= V[v]
    AddLine(s, 10220, 1, {}, {1, 60, 64, 0, 3, 1, 100});  // random on a range
    AddLine(s, 10220, 1, {}, {0, 70, 0, 5, 1, v});        // mod
    AddLine(s, 10210, 1, {}, {0, 1 + i % 20, 0, 2});      // toggle a switch
    AddLine(s, 12010, 1, {}, {1, v, 0, 500, 1});          // if V[v] >= 500
    AddLine(s, 10220, 2, {}, {0, v, 0, 0, 0, 0});         //   V[v] := 0
    AddLine(s, 22010, 1);                                 // else
    AddLine(s, 10220, 2, {}, {0, v, 0, 1, 0, 1});         //   V[v] += 1
    AddLine(s, 22011, 1);                                 // end
    AddLine(s, 12410, 1, "note");
    AddLine(s, 22410, 1, "more");
    AddLine(s, 12210, 1);  // loop
    AddLine(s, 10220, 2, {}, {0, 80, 0, 1, 0, 1});
    AddLine(s, 12010, 2, {}, {0, 1 + i % 20, 0});  //   if switch on
    AddLine(s, 12220, 3);                          //     break
    AddLine(s, 22011, 2);
    AddLine(s, 10210, 2, {}, {0, 1 + i % 20, 0, 0});  //   switch on
    AddLine(s, 22210, 1);                             // loop end
    AddLine(s, 10310, 1, {}, {i % 2, 0, 5});          // gold +/- 5
    AddLine(s, 10320, 1, {}, {0, 0, 1, 0, 1});        // one item 1
    AddLine(s, 12120, 1, {}, {i});                    // jump to the label
    AddLine(s, 10220, 1, {}, {0, 90, 0, 1, 0, 1});    // (skipped)
    AddLine(s, 12110, 1, {}, {i});                    // label
}

void RunPasses(benchmark::State& state, TQorEventScriptList& script) {
    TBenchWorld world;
    DbItems->GetOrCreateItem(1);
    FieldScripter->PushScript(script);
    for (auto _ : state) FieldScripter->Update();
    if (!FieldScripter->IsRunning()) state.SkipWithError("the script ended");
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kMaxStepsPerPass,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kMaxStepsPerPass);
}

}  // namespace

static void BM_SimpleVariablePass(benchmark::State& state) {
    TQorEventScriptList script;
    AddLine(script, 12210, 0);
    for (int32_t i = 0; i < 8; ++i) AddLine(script, 10220, 1, {}, {0, 1 + i, 0, 1, 0, 1});
    AddLine(script, 22210, 0);
    AddLine(script, 0, 0);
    RunPasses(state, script);
}
BENCHMARK(BM_SimpleVariablePass)->Unit(benchmark::kMicrosecond);

static void BM_MixedPass(benchmark::State& state) {
    TQorEventScriptList script;
    AddLine(script, 12210, 0);
    int32_t i = 0;
    while (script.Count() < 2000) AddBlock(script, i++);
    AddLine(script, 22210, 0);
    AddLine(script, 0, 0);
    RandSeed = 1;
    RunPasses(state, script);
}
BENCHMARK(BM_MixedPass)->Unit(benchmark::kMicrosecond);
