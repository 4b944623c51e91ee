// The interpreter's saved record from the fuzzer's bytes: the frame stack
// (each frame's packed script, line, event, decision flag and result
// bytes), the waits and the key settings. A damaged record is refused with
// EReadError, never a crash, a hang or an allocation beyond the input;
// whatever loads writes a form that reads back the same (the second and the
// third writes agree), with every frame numbered by its place in the stack
// and every count within its block.
#include "FuzzCheck.h"
#include "data/QD_Map.h"
#include "main/QGD_System.h"
#include "script/QGD_Scripter.h"
#include "world/QGD_Party.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The record is read only for the map file it was saved with.
    GameSystem = new TQorgSystem;
    GameParty = new TQorgParty;
    CurrentMap = new TQorMap(0);
    CurrentMap->SaveCounter = GameParty->MapSaveCount;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadAndRoundTrip<TQorgScripter>(data, size, [](TQorgScripter& s) {
        for (int i = 0; i < s.Frames.Count(); ++i) {
            const TQorgScriptData& f = *s.Frames.Items(i);
            if (f.Id != i + 1) FuzzFail("frames not numbered by position");
            if (f.BranchCount != static_cast<int32_t>(f.BranchResults->size()))
                FuzzFail("result count differs from its block");
            if (f.ScriptSize != static_cast<int32_t>(f.ScriptBlock.size()))
                FuzzFail("script size differs from its block");
        }
        if (s.KeyVariable < 0 || s.KeyVariable > 255) FuzzFail("key variable beyond one byte");
    });
    return 0;
}
