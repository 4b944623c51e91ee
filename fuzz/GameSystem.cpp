// The system state of a saved game read from the fuzzer's bytes. It may be
// refused with the read error (or, for a face or system graphic that is not
// there, the file-open error), never crash, hang or allocate beyond the
// input; what loads keeps its switch and variable tables in step with their
// counts and writes a form that reads back the same.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "data/DataBaseObj.h"
#include "main/QGD_System.h"
#include "platform/RunTime.h"

namespace {

volatile int64_t sink;

bool Load(TQorgSystem& sys, const uint8_t* data, size_t size) {
    return LoadRefusing<Exception>(sys, data, size);
}

void CheckTables(TQorgSystem& sys) {
    if (sys.SwitchCount < 0 || static_cast<size_t>(sys.SwitchCount) != sys.Switches.size())
        FuzzFail("switch count and table disagree");
    if (sys.VariableCount < 0 || static_cast<size_t>(sys.VariableCount) * 4 != sys.Variables.size())
        FuzzFail("variable count and table disagree");
    for (int32_t n : {-1, 0, 1, sys.SwitchCount, WrapAdd(sys.SwitchCount, 1), 2147483647})
        sink = sys.GetSwitch(n);
    for (int32_t n : {-1, 0, 1, sys.VariableCount, WrapAdd(sys.VariableCount, 1), 2147483647})
        sink = sys.GetVariable(n);
    sink = int64_t{sys.TeleportEraseTransition()} + sys.BattleEndShowTransition() +
           sys.SystemGraphicFont() + static_cast<int64_t>(sys.BuzzerSound().FileName.size()) +
           static_cast<int64_t>(sys.GameOverMusic().FileName.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Resource lookups open the run-time package key; keep it out of the
    // user's own configuration.
    MakeFuzzFolderWithConfig("tessark-fuzz-system");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TQorDataBase* db = new TQorDataBase;
    static TQorgSystem* first = new TQorgSystem;
    (void)db;
    if (!Load(*first, data, size)) return 0;
    CheckTables(*first);
    TMemoryStream once, twice;
    first->SaveToStream(once);
    TQorgSystem second;
    if (!Load(second, once.Bytes().data(), once.Bytes().size()))
        FuzzFail("written form does not read back");
    CheckTables(second);
    second.SaveToStream(twice);
    if (once.Bytes() != twice.Bytes()) FuzzFail("written form does not read back the same");
    return 0;
}
