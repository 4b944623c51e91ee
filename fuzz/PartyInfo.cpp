// The party of a saved game read from the fuzzer's bytes, against a
// database of three actors without faces. A load may be refused with an
// error of the program's (a read error, a member the game has no actor
// for), never crash, hang or allocate beyond the input; what loads has
// counts that agree with their blocks and at most four members, answers
// every query, and writes a form whose second and third writes agree.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "data/DataBaseObj.h"
#include "main/QGD_System.h"
#include "world/QGD_PartyInfo.h"

namespace {

volatile int64_t sink;

bool Load(TQorgPartyInfo& party, const uint8_t* data, size_t size) {
    return LoadRefusing<Exception>(party, data, size);
}

void Check(TQorgPartyInfo& p) {
    if (p.MemberCount < 0 || p.MemberCount > TQorgPartyInfo::kMaxMembers ||
        static_cast<size_t>(p.MemberCount) * 2 != p.Members.size())
        FuzzFail("member count and block disagree");
    const size_t n = static_cast<size_t>(p.ItemCount);
    if (p.ItemCount < 0 || p.ItemIds.size() != n * 2 || p.ItemCounts.size() != n ||
        p.ItemUses.size() != n)
        FuzzFail("item count and blocks disagree");
    int64_t s = p.GetExhaustionPercent() + p.GetAverageAgility() + p.GetAverageLevel() +
                p.AnyMemberCanAct() + p.IsTurn(3, 1) + p.GetTimerSeconds();
    for (int32_t i = -1; i <= p.ItemCount; ++i) s += int64_t{p.GetItemId(i)} + p.GetItemCountAt(i);
    for (int32_t id : {0, 1, 2, 65535, 70000}) s += int64_t{p.HasItem(id)} + p.GetEquippedCount(id);
    p.GainItem(2, 5);
    p.LoseItem(2, 5);
    p.UpdateTimer();
    sink = s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeFuzzFolderWithConfig("tessark-fuzz-partyinfo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TQorDataBase* db = [] {
        auto* d = new TQorDataBase;
        DbActors->AddItem();
        DbActors->AddItem();
        DbItems->AddItem();
        return d;
    }();
    static TQorgSystem* sys = GameSystem = new TQorgSystem;
    static TQorgPlayer* actors = GameActors = new TQorgPlayer;
    (void)db;
    (void)sys;
    (void)actors;
    TQorgPartyInfo first;
    if (!Load(first, data, size)) return 0;
    Check(first);
    CheckWrittenForm(first, Load, Check);
    return 0;
}
