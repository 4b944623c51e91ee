// The actors of a saved game read from the fuzzer's bytes, against a
// database of three actors with learning lists, conditions and items. A
// load may be refused with a read error, never crash, hang or allocate
// beyond the input; what loads holds one entry per database actor, each
// with skill and condition counts that agree with their tables and a
// level within the cap, answers every query (which may only grow its condition table), and writes a
// form whose second and third writes agree.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "data/DataBaseObj.h"
#include "platform/RunTime.h"
#include "world/QGD_Player.h"

namespace {

volatile int64_t sink;

void BuildDataBase() {
    for (int i = 0; i < 2; ++i) {
        DbActors->AddItem();
        DbConditions->AddItem();
        DbItems->AddItem()->ItemType = static_cast<uint8_t>(i + 1);
        DbSkills->AddItem();
    }
    TQorPlayerLearningItem& learn = *DbActors->FindItem(2)->Learning.AddItem();
    learn.Level = 3;
    learn.SkillId = 2;
    DbActors->FindItem(3)->FinalLevel = 2147483647;
}

void Probe(TQorgPlayerItem& a) {
    if (a.SkillCount < 0 || static_cast<size_t>(a.SkillCount) * 2 != a.Skills.size())
        FuzzFail("skill count and table disagree");
    if (a.Level < 1 || a.Level > TQorgPlayerItem::kMaxLevel) FuzzFail("level outside the cap");
    int64_t s = int64_t{a.GetMaxHP()} + a.GetMaxSP() + a.GetAttack() + a.GetDefense() +
                a.GetSpirit() + a.GetAgility() + a.GetTopCondition() + a.GetNextLevelExp() +
                a.GetMaxLevel();
    s += static_cast<int64_t>(a.GetName().size()) + a.GetCharsetIndex() + a.GetFaceIndex();
    for (int32_t slot = 0; slot < TQorgPlayerItem::kSlotCount; ++slot) s += a.GetEquipment(slot);
    s += int64_t{a.GetBaseAttributeRank(1)} + a.GetHitRate() + a.HasFirstStrike() +
         a.GetAttackSPCost();
    if (a.ConditionCount() < DbConditions->Count())
        FuzzFail("conditions did not grow to the database");
    sink = s;
}

void Prepare(TQorgPlayer& actors) {
    if (actors.Count() != DbActors->Count()) FuzzFail("not one entry per database actor");
    for (int i = 0; i < actors.Count(); ++i) {
        if (actors.Items(i)->Id != DbActors->Items(i)->Id) FuzzFail("entry without its actor");
        Probe(*actors.Items(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeFuzzFolderWithConfig("tessark-fuzz-actors");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TQorDataBase* db = [] {
        auto* d = new TQorDataBase;
        BuildDataBase();
        return d;
    }();
    (void)db;
    LoadAndRoundTrip<TQorgPlayer>(data, size, Prepare);
    return 0;
}
