/*
 * Holds the state and arithmetic shared by battle units: HP and SP, stat modifiers, attribute
 * shifts, conditions, and the formulas for attack damage and skill effect. Stats run from base
 * value plus modifier through EffectiveStat into GetAttackDamage, GetSkillEffect and
 * RollInitiative. Conditions tie the rest together: they halve stats, restrict actions, seal
 * skills and, through death, are bound to HP. AddCondition and RemoveCondition keep HP and the
 * chosen action in step with them, whereas SetCondition writes just the stored value. The shift
 * and condition tables grow on access to the size of the database lists.
 */
#include "world/QGD_Unit.h"

#include <algorithm>

#include "data/DataBaseObj.h"
#include "engine/HelperUtils.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_Monster.h"
#include "world/QGD_Party.h"
#include "world/QGD_Teleport.h"

namespace {

constexpr int32_t kDeath = TQorStatusItem::kDeathId;

int32_t ConditionListCount() {
    return DbConditions != nullptr ? DbConditions->Count() : 0;
}

int32_t AttributeListCount() {
    return DbAttributes != nullptr ? DbAttributes->Count() : 0;
}

bool InBattle() {
    return GameSystem != nullptr && GameSystem->Scene == scBattle;
}

// Callers form their sums in 64 bits, so two large 32-bit values are clamped instead of
// overflowing.
int32_t Clamp64(int64_t value, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(EnsureRange(value, int64_t{lo}, int64_t{hi}));
}

// The largest rate among the physical attributes that `carries` names, then
// the largest among the magical ones, each applied when there was one.
template <class Carries>
int32_t ScaleByAttributes(int32_t value, TQorgUnitItem& target, Carries carries) {
    // The two kinds multiply: value 80 with a best physical rate of 150 becomes 120, and a best
    // magical rate of 50 then makes it 60. A kind without a matching attribute leaves the value
    // alone.
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        bool found = false;
        int32_t best = 0;
        for (int32_t id = 1; id <= AttributeListCount(); ++id) {
            const TQorAttribItem* a = DbAttributes->FindItem(id);
            if (a == nullptr || a->AttributeKind != kind || !carries(id)) continue;
            const int32_t rate = a->Rate(target.GetAttributeRank(id));
            // The flag marks the first match, so a lone rate of 0 or below still counts and is not
            // replaced by the starting 0.
            if (!found || rate > best) best = rate;
            found = true;
        }
        if (found) value = WrapMul(value, best) / 100;
    }
    return value;
}

}  // namespace

const TQorStatusItem* ConditionRecord(int32_t conditionId) {
    return DbConditions != nullptr ? DbConditions->FindItem(conditionId) : nullptr;
}

int32_t TroopMemberCount() {
    return GameTroop != nullptr ? GameTroop->Count() : 0;
}

TQorgUnitItem* TroopMember(int32_t index) {
    return GameTroop != nullptr ? GameTroop->FindAt(index) : nullptr;
}

// Gives the lowest position that holds a living enemy, or -1 when there is none, which also covers
// a missing troop.
int32_t FirstLivingEnemyIndex() {
    for (int32_t i = 0; i < TroopMemberCount(); ++i) {
        TQorgUnitItem* e = TroopMember(i);
        if (e != nullptr && e->IsAlive()) return i;
    }
    return -1;
}

bool MapMoveSkillPossible(uint8_t skillType) {
    if (GameSystem == nullptr) return false;
    const bool flying = GameParty != nullptr && GameParty->Flying;
    if (skillType == stTeleport) {
        const int32_t destinations = GameTeleports != nullptr ? GameTeleports->Count() : 0;
        // The count includes the escape target, item 0, so a count of 1 means that no teleport
        // destination is registered.
        return GameSystem->TeleportAllowed && destinations > 1 && !flying;
    }
    if (skillType == stEscape) {
        const int32_t mapId =
            GameTeleports != nullptr ? GameTeleports->GetEscapeTarget()->MapId : 0;
        // The escape item always exists, so its MapId tells whether a target was set: a cleared
        // one has 0.
        return GameSystem->EscapeAllowed && mapId > 0 && !flying;
    }
    return false;
}

// ---- TQorgUnitActItem

void TQorgUnitActItem::Clear() {
    Kind = akNone;
    BasicType = baAttack;
    SkillId = 0;
    TransformId = 0;
    ItemId = 0;
    SkillTopRow = 0;
    SwitchOnId = 0;
    SwitchOffId = 0;
    TargetScope = tsNone;
    TargetIndex = 0;
}

// ---- TQorgUnitItem

TQorgUnitItem::TQorgUnitItem(int32_t id) : TCatalogItem(id) {
    Present = true;
    HP = SP = 0;
    AttackModifier = DefenseModifier = SpiritModifier = AgilityModifier = 0;
    Initiative = 0;
    Charged = false;
}

TQorgUnitItem::~TQorgUnitItem() = default;

void TQorgUnitItem::DescribeField(int32_t, TCatalogVarData&, bool) {}

void TQorgUnitItem::Clear() {
    Name.clear();
    Present = true;
    Action.Clear();
    HP = SP = 0;
    AttackModifier = DefenseModifier = SpiritModifier = AgilityModifier = 0;
    FAttributeShifts.clear();
    FConditionCount = 0;
    FConditions.clear();
    Initiative = 0;
    Charged = false;
}

// From here to CanUseItem the answers are neutral: no bonus, no guard, no cost. With no weapon
// attribute, for instance, GetAttackDamage leaves its base damage unscaled.
bool TQorgUnitItem::HasWeaponAttribute(int32_t) {
    return false;
}
int32_t TQorgUnitItem::GetWeaponConditionChance(int32_t) {
    return 0;
}
int32_t TQorgUnitItem::GetArmorConditionGuard(int32_t) {
    return 0;
}
bool TQorgUnitItem::HasStrongDefense() {
    return false;
}
bool TQorgUnitItem::HasFirstStrike() {
    return false;
}
bool TQorgUnitItem::HasDoubleAttack() {
    return false;
}
bool TQorgUnitItem::HasAttackAll() {
    return false;
}
bool TQorgUnitItem::IgnoresEvasion() {
    return false;
}
bool TQorgUnitItem::PreventsCritical() {
    return false;
}
bool TQorgUnitItem::RaisesEvasion() {
    return false;
}
bool TQorgUnitItem::HalvesSPCost() {
    return false;
}
bool TQorgUnitItem::PreventsTerrainDamage() {
    return false;
}
int32_t TQorgUnitItem::GetAttackSPCost() {
    return 0;
}
bool TQorgUnitItem::CanUseItem(int32_t) {
    return false;
}

// ---- HP, SP and modifiers

int32_t TQorgUnitItem::GainHP(int32_t n) {
    // A dead unit is not healed here; the death condition has to be removed first, which brings HP
    // back to 1.
    if (HP == 0) return 0;
    const int32_t old = HP;
    // The lower bound of 1 keeps a negative n from killing. The result is the real change: at HP
    // 90 of 100, a gain of 50 returns 10.
    HP = Clamp64(int64_t{HP} + n, 1, GetMaxHP());
    return WrapSub(HP, old);
}

int32_t TQorgUnitItem::LoseHP(int32_t n, bool mayKill) {
    if (HP == 0) return 0;
    const int32_t old = HP;
    HP = Clamp64(int64_t{HP} - n, 0, GetMaxHP());
    // Death goes through AddCondition so that its side effects run too. At HP 30, a loss of 50
    // returns 30 when it may kill; otherwise HP stays at 1 and 29 is returned.
    if (HP == 0) {
        if (mayKill)
            AddCondition(kDeath);
        else
            HP = 1;
    }
    return WrapSub(old, HP);
}

int32_t TQorgUnitItem::GainSP(int32_t n) {
    const int32_t old = SP;
    SP = Clamp64(int64_t{SP} + n, 0, GetMaxSP());
    return WrapSub(SP, old);
}

int32_t TQorgUnitItem::LoseSP(int32_t n) {
    const int32_t old = SP;
    SP = Clamp64(int64_t{SP} - n, 0, GetMaxSP());
    return WrapSub(old, SP);
}

int32_t TQorgUnitItem::BaseOf(int32_t code) {
    switch (code) {
        case 2:
            return GetBaseAttack();
        case 3:
            return GetBaseDefense();
        case 4:
            return GetBaseSpirit();
        case 5:
            return GetBaseAgility();
        default:
            return 0;
    }
}

// Covers codes 2 to 5 and gives null for others. ChangeBattleParam tests for that, but
// EffectiveStat does not, so it must be called with 2 to 5.
int32_t* TQorgUnitItem::ModifierOf(int32_t code) {
    switch (code) {
        case 2:
            return &AttackModifier;
        case 3:
            return &DefenseModifier;
        case 4:
            return &SpiritModifier;
        case 5:
            return &AgilityModifier;
        default:
            return nullptr;
    }
}

int32_t TQorgUnitItem::ChangeBattleParam(int32_t code, int32_t n) {
    int32_t* modifier = ModifierOf(code);
    if (modifier == nullptr) return 0;
    // The modifier is held between minus half the base and the whole base, so base 100 allows
    // totals from 50 to 200. With a modifier of 80, adding 50 stops at 100 and returns 20.
    const int32_t base = BaseOf(code);
    const int32_t old = *modifier;
    *modifier = Clamp64(int64_t{old} + n, -(base / 2), base);
    return WrapSub(*modifier, old);
}

int32_t TQorgUnitItem::ReduceBattleParam(int32_t code, int32_t n) {
    // Both signs are turned, so the caller gets the reduction as a positive number: base 100,
    // modifier -40 and n 30 end at -50 and return 10.
    return WrapNeg(ChangeBattleParam(code, WrapNeg(n)));
}

// Walks the database's condition Ids, which start at 1, and skips those without a record. The test
// is a plain function pointer, so the lambdas passed in cannot capture.
bool TQorgUnitItem::AnyInflicted(bool (*test)(const TQorStatusItem&)) {
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        if (c != nullptr && test(*c)) return true;
    }
    return false;
}

int32_t TQorgUnitItem::EffectiveStat(int32_t code) {
    // The limits apply before halving, and several halving conditions still halve once. Base 100
    // with modifier 20 gives 120, or 60 when halved; a value of 1 is halved to 0.
    int32_t value = Clamp64(int64_t{BaseOf(code)} + *ModifierOf(code), 1, 9999);
    bool halved = false;
    switch (code) {
        case 2:
            halved = AnyInflicted([](const TQorStatusItem& c) { return c.HalveAttack; });
            break;
        case 3:
            halved = AnyInflicted([](const TQorStatusItem& c) { return c.HalveDefense; });
            break;
        case 4:
            halved = AnyInflicted([](const TQorStatusItem& c) { return c.HalveSpirit; });
            break;
        default:
            halved = AnyInflicted([](const TQorStatusItem& c) { return c.HalveAgility; });
            break;
    }
    return halved ? value / 2 : value;
}

int32_t TQorgUnitItem::GetAttack() {
    return EffectiveStat(2);
}
int32_t TQorgUnitItem::GetDefense() {
    return EffectiveStat(3);
}
int32_t TQorgUnitItem::GetSpirit() {
    return EffectiveStat(4);
}
int32_t TQorgUnitItem::GetAgility() {
    return EffectiveStat(5);
}

// ---- Attribute shifts

void TQorgUnitItem::GrowAttributeShifts() {
    // Entries are stored as shift plus 1, so the fill value 1 means no shift. The table never
    // shrinks here, which keeps entries beyond the database list.
    const int32_t count = AttributeListCount();
    if (static_cast<int32_t>(FAttributeShifts.size()) < count)
        FAttributeShifts.resize(static_cast<size_t>(count), 1);
}

int32_t TQorgUnitItem::GetAttributeShift(int32_t attributeId) {
    GrowAttributeShifts();
    if (attributeId < 1 || attributeId > AttributeShiftCount()) return 0;
    return int32_t{FAttributeShifts[static_cast<size_t>(attributeId - 1)]} - 1;
}

void TQorgUnitItem::SetAttributeShift(int32_t attributeId, int32_t shift) {
    GrowAttributeShifts();
    if (attributeId < 1 || attributeId > AttributeShiftCount()) return;
    // Shifts are meant to stay within -1 to 1, stored as 0 to 2. A shift of -2 would be stored as
    // 65535 and read back as 65534, so callers check the range first.
    FAttributeShifts[static_cast<size_t>(attributeId - 1)] =
        static_cast<uint16_t>(static_cast<uint32_t>(shift) + 1u);
}

void TQorgUnitItem::SetAttributeShiftCount(int32_t count) {
    // A negative count is taken as 0; entries added here start without a shift.
    FAttributeShifts.resize(static_cast<size_t>(std::max(count, 0)), 1);
}

int32_t TQorgUnitItem::GetAttributeRank(int32_t attributeId) {
    return WrapAdd(GetBaseAttributeRank(attributeId), GetAttributeShift(attributeId));
}

bool TQorgUnitItem::AttributeRankDown(int32_t attributeId) {
    const int32_t shift = GetAttributeShift(attributeId);
    // The base rank is tested, not the shifted one, and one step below the base is the limit. Base
    // 1 can go to rank 0, base 0 is refused, and a unit already shifted up first returns to its
    // base.
    if (GetBaseAttributeRank(attributeId) < 1 || shift < 0) return false;
    SetAttributeShift(attributeId, shift - 1);
    return true;
}

bool TQorgUnitItem::AttributeRankUp(int32_t attributeId) {
    const int32_t shift = GetAttributeShift(attributeId);
    // The mirror of AttributeRankDown: base 3 can go to rank 4, while base 4 is refused.
    if (GetBaseAttributeRank(attributeId) > 3 || shift > 0) return false;
    SetAttributeShift(attributeId, shift + 1);
    return true;
}

// ---- Conditions

void TQorgUnitItem::GrowConditions() {
    const int32_t count = ConditionListCount();
    // Grows only, so a count larger than the database list is kept.
    if (FConditionCount < count) SetConditionCount(count);
}

void TQorgUnitItem::FitConditionsToCount() {
    // Two bytes make one condition, so the count is cut to the whole pairs held and the bytes are
    // then cut to the count. A count of 5 with 7 bytes becomes 3 conditions in 6 bytes.
    const int64_t held = static_cast<int64_t>(FConditions.size() / 2);
    FConditionCount = static_cast<int32_t>(std::clamp<int64_t>(FConditionCount, 0, held));
    FConditions.resize(static_cast<size_t>(FConditionCount) * 2);
}

void TQorgUnitItem::SetConditionCount(int32_t count) {
    FConditionCount = std::max(count, 0);
    FConditions.resize(static_cast<size_t>(FConditionCount) * 2, 0);
}

int32_t TQorgUnitItem::GetCondition(int32_t conditionId) {
    GrowConditions();
    if (conditionId < 1 || conditionId > FConditionCount) return 0;
    const size_t at = static_cast<size_t>(conditionId - 1) * 2;
    // The low byte comes first: 300 is held as 44 and 1, and 44 + 1 * 256 gives 300 again. Ids out
    // of range read as 0, not inflicted.
    return FConditions[at] | (FConditions[at + 1] << 8);
}

void TQorgUnitItem::SetCondition(int32_t conditionId, int32_t value) {
    GrowConditions();
    if (conditionId < 1 || conditionId > FConditionCount) return;
    const size_t at = static_cast<size_t>(conditionId - 1) * 2;
    // Just the low 16 bits are kept, so 65536 would read back as 0, not inflicted.
    FConditions[at] = static_cast<uint8_t>(value & 0xFF);
    FConditions[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void TQorgUnitItem::AddCondition(int32_t conditionId) {
    SetCondition(conditionId, 1);
    if (conditionId == kDeath) HP = 0;
    int64_t top = 0;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        const TQorStatusItem* c = ConditionRecord(id);
        if (c != nullptr && GetCondition(id) != 0) top = std::max<int64_t>(top, c->Priority);
    }
    // Conditions at least 10 below the highest priority are dropped: with a top of 50, priority 40
    // goes and 41 stays. The condition just added can be dropped too when a held one outranks it.
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        const TQorStatusItem* c = ConditionRecord(id);
        if (c != nullptr && GetCondition(id) != 0 && c->Priority <= top - 10) RemoveCondition(id);
    }
    if (!InBattle()) return;
    // A unit that has lost control gets a new action at once. One that is already automatic keeps
    // its action, so that further conditions do not choose again.
    if ((IsBerserk() || IsConfused()) && Action.Kind != akAutomatic) {
        Charged = false;
        ChooseAction();
    }
    // Tested after ChooseAction, so that a unit which cannot act also loses the action just chosen
    // for it.
    if (!CanAct()) {
        Charged = false;
        Action.Kind = akNone;
    }
    // The new condition may seal the skill chosen earlier, so that choice is checked again.
    if (Action.Kind == akSkill && !CanUseSkill(Action.SkillId)) {
        Charged = false;
        Action.Kind = akNone;
    }
    // An emptied shift table counts as no shifts, because GrowAttributeShifts refills it with
    // neutral entries.
    if (HP == 0) {
        AttackModifier = DefenseModifier = SpiritModifier = AgilityModifier = 0;
        FAttributeShifts.clear();
        Charged = false;
    }
}

void TQorgUnitItem::RemoveCondition(int32_t conditionId) {
    // Taken before the change, because another condition may keep the unit berserk or confused.
    // The action is dropped only when that state really ends.
    const bool wasBerserk = IsBerserk();
    const bool wasConfused = IsConfused();
    SetCondition(conditionId, 0);
    // Keeps HP and the death condition in agreement: a revived unit has at least 1 HP.
    if (conditionId == kDeath) HP = std::max(HP, 1);
    if (!InBattle()) return;
    if ((wasBerserk && !IsBerserk()) || (wasConfused && !IsConfused())) Action.Kind = akNone;
}

int32_t TQorgUnitItem::GetTopCondition() {
    int32_t top = 0;
    int32_t topPriority = 0;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        if (c == nullptr) continue;
        // On equal priority the higher Id wins: of conditions 3 and 5, both at 50, 5 is returned.
        // The test for 0 lets the first condition in even when its priority is negative.
        if (top == 0 || c->Priority >= topPriority) {
            top = id;
            topPriority = c->Priority;
        }
    }
    return top;
}

AnsiString TQorgUnitItem::GetConditionName() {
    const TQorStatusItem* c = ConditionRecord(GetTopCondition());
    if (c != nullptr) return c->Name;
    return DbVocabulary != nullptr ? DbVocabulary->NormalStatus : AnsiString();
}

int32_t TQorgUnitItem::GetConditionColor() {
    const TQorStatusItem* c = ConditionRecord(GetTopCondition());
    return c != nullptr ? c->Color : 0;
}

int32_t TQorgUnitItem::GetConditionHitRate() {
    int32_t rate = 100;
    bool any = false;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        if (c == nullptr) continue;
        // The first condition's rate replaces the 100 instead of being capped by it, so a single
        // rate of 120 stays 120. With more conditions the lowest rate counts.
        rate = any ? std::min(rate, c->HitRate) : c->HitRate;
        any = true;
    }
    return rate;
}

int32_t TQorgUnitItem::GetHPColor() {
    if (HP == 0) return 5;
    // The quarter is rounded down: with a maximum of 100, HP 25 gives 4 and HP 26 gives 0.
    return HP <= GetMaxHP() / 4 ? 4 : 0;
}

int32_t TQorgUnitItem::GetSPColor() {
    const int32_t maxSP = GetMaxSP();
    // A unit whose maximum is 0 keeps color 0, although its SP would pass the quarter test.
    return maxSP > 0 && SP <= maxSP / 4 ? 4 : 0;
}

void TQorgUnitItem::FullRecover() {
    // Clears the stored values directly, death included, and so bypasses RemoveCondition: the
    // chosen action stays, as do modifiers and shifts. HP is set outright, which works from 0
    // where GainHP would not.
    std::fill(FConditions.begin(), FConditions.end(), uint8_t{0});
    HP = GetMaxHP();
    SP = GetMaxSP();
}

void TQorgUnitItem::RollInitiative() {
    const int32_t agility = GetAgility();
    // The added 3 keeps the argument of Random above 0 even for agility 0; agility 100 passes 28.
    Initiative = WrapAdd(agility, Random(agility / 4 + 3));
    // The bonus depends on the chosen action, so actions have to be settled before the roll. 9999
    // is also the highest agility that EffectiveStat can give.
    if (HasFirstStrike() && Action.Kind == akBasic && Action.BasicType == baAttack)
        Initiative = WrapAdd(Initiative, 9999);
}

bool TQorgUnitItem::CanAct() {
    // HP is not tested: death stops a unit here through the restriction in its condition record.
    return !AnyInflicted([](const TQorStatusItem& c) { return c.Restriction == rsCannotAct; });
}

bool TQorgUnitItem::IsBerserk() {
    return AnyInflicted([](const TQorStatusItem& c) { return c.Restriction == rsAttackEnemies; });
}

bool TQorgUnitItem::IsConfused() {
    return AnyInflicted([](const TQorStatusItem& c) { return c.Restriction == rsAttackAllies; });
}

bool TQorgUnitItem::CanChooseCommand() {
    return CanAct() && !IsBerserk() && !IsConfused();
}

bool TQorgUnitItem::IsHeldByCondition() {
    return AnyInflicted([](const TQorStatusItem& c) {
        return c.Restriction == rsCannotAct && c.ReleaseChance == 0;
    });
}

void TQorgUnitItem::ResetBattleState() {
    Action.Clear();
    AttackModifier = DefenseModifier = SpiritModifier = AgilityModifier = 0;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        // What stays is a condition of another kind whose ReleaseChance is 0 or less. Going
        // through RemoveCondition means that HP becomes at least 1 if death is among those
        // removed.
        if (c != nullptr && (c->StatusKind == 0 || c->ReleaseChance > 0)) RemoveCondition(id);
    }
    FAttributeShifts.clear();
    Charged = false;
}

// ---- Skills

bool TQorgUnitItem::CanUseSkill(int32_t skillId) {
    // Id 0 stands for no skill; other Ids must exist in the database, since the record is used
    // without a test.
    if (skillId == 0) return false;
    const TQorSkillItem& s = *DbSkills->ItemById(skillId);
    int32_t cost = s.SPCost;
    // Half the cost is rounded up, so 7 becomes 4 and a cost of 1 stays 1.
    if (HalvesSPCost()) cost = static_cast<int32_t>((int64_t{cost} + 1) / 2);
    if (cost > SP) return false;
    // The lowest seal level counts, and influences at or above it are blocked: seals of 5 and 3
    // block influence 3 and let 2 pass. Without a seal the limit of 11 lets influences up to 10
    // through.
    int32_t physicalSeal = 11;
    int32_t magicSeal = 11;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        if (c == nullptr) continue;
        if (c->SealPhysical && c->SealPhysicalLevel < physicalSeal)
            physicalSeal = c->SealPhysicalLevel;
        if (c->SealMagic && c->SealMagicLevel < magicSeal) magicSeal = c->SealMagicLevel;
    }
    if (s.PhysicalInfluence >= physicalSeal || s.MagicInfluence >= magicSeal) return false;
    // An actor's weapon must carry all physical attributes of the skill, not just one. Skills that
    // change resistance are exempt, as their attributes name what is changed.
    if (IsActor() && !s.ChangesResistance) {
        for (int32_t id = 1; id <= AttributeListCount(); ++id) {
            const TQorAttribItem* a = DbAttributes->FindItem(id);
            if (a != nullptr && a->AttributeKind == 0 && s.HasAttribute(id) &&
                !HasWeaponAttribute(id))
                return false;
        }
    }
    const uint8_t scene = GameSystem != nullptr ? GameSystem->Scene : 0;
    if (scene == scMenu) {
        switch (s.SkillType) {
            case stTeleport:
            case stEscape:
                return MapMoveSkillPossible(s.SkillType);
            case stSwitch:
                return s.UsableOnMap;
            case stNormal: {
                // In the menu a normal skill needs an allied target and something to restore: HP,
                // SP or a condition of kind 1, which ResetBattleState can leave in place after a
                // battle.
                if (s.Scope < ssSelf || s.Scope > ssAllAllies) return false;
                if (s.AffectHP || s.AffectSP) return true;
                for (int32_t id = 1; id <= ConditionListCount(); ++id) {
                    const TQorStatusItem* c = ConditionRecord(id);
                    if (c != nullptr && c->StatusKind == 1 && s.HasCondition(id)) return true;
                }
                return false;
            }
            default:
                return false;
        }
    }
    if (scene == scBattle) {
        // Teleport and escape skills fall through to false in battle.
        return s.SkillType == stNormal || (s.SkillType == stSwitch && s.UsableInBattle);
    }
    return false;
}

int32_t TQorgUnitItem::GetAttackDamage(TQorgUnitItem& target) {
    // Attack 100 against defense 60 gives 50 - 15 = 35; attack 20 against defense 80 would give
    // -10 and becomes 0. Both stats already include modifiers and halving.
    const int32_t d = std::max(0, GetAttack() / 2 - target.GetDefense() / 4);
    return ScaleByAttributes(d, target, [this](int32_t id) { return HasWeaponAttribute(id); });
}

int32_t TQorgUnitItem::GetSkillEffect(int32_t skillId, TQorgUnitItem& target) {
    const TQorSkillItem& s = *DbSkills->ItemById(skillId);
    // Power 20, attack 100 with physical influence 10 and spirit 80 with magic influence 5 give 20
    // + 50 + 10 = 80.
    int32_t e = WrapAdd(WrapAdd(s.Power, WrapMul(GetAttack(), s.PhysicalInfluence) / 20),
                        WrapMul(GetSpirit(), s.MagicInfluence) / 40);
    // Enemy scopes alone are reduced by the target's stats, so help for allies keeps its full
    // strength. Continuing the example, defense 60 takes 15 and spirit 40 takes 2, leaving 63.
    if (s.Scope <= ssAllEnemies && !s.IgnoreDefense) {
        e = WrapSub(e, WrapAdd(WrapMul(target.GetDefense(), s.PhysicalInfluence) / 40,
                               WrapMul(target.GetSpirit(), s.MagicInfluence) / 80));
    }
    // Raised to 0 before scaling, so that a high rate cannot enlarge a negative effect.
    e = std::max(e, 0);
    e = ScaleByAttributes(e, target, [&s](int32_t id) { return s.HasAttribute(id); });
    if (s.Variance >= 1) {
        // Effect 63 with variance 4 gives a spread of 25: Random is passed 26 and half the spread,
        // 12, is taken off, which places the roll around 63. The spread is at least 1, so small
        // effects vary too.
        const int32_t h = std::max(1, WrapMul(e, s.Variance) / 10);
        e = WrapSub(WrapAdd(e, Random(WrapAdd(h, 1))), h / 2);
    }
    return e;
}

// This unit is the target, not the user; the skill's cost and seals are not looked at.
bool TQorgUnitItem::IsSkillEffectiveOn(int32_t skillId) {
    const TQorSkillItem& s = *DbSkills->ItemById(skillId);
    switch (s.SkillType) {
        case stSwitch:
            return true;
        case stNormal:
            break;
        default:
            return false;
    }
    if (s.Scope <= ssAllEnemies) return IsAlive();
    if (s.Scope > ssAllAllies) return false;
    // A dead ally can be helped only by a skill that names the death condition, whatever else the
    // skill restores.
    if (HP == 0) return s.HasCondition(kDeath);
    // Current values are not compared, so a healing skill counts as effective at full HP too.
    if (s.AffectHP || s.AffectSP || s.AffectAttack || s.AffectDefense || s.AffectSpirit ||
        s.AffectAgility)
        return true;
    for (int32_t id = 1; id <= ConditionListCount(); ++id) {
        // A skill that just cures needs at least one of its conditions to be inflicted on this
        // unit.
        if (s.HasCondition(id) && GetCondition(id) != 0) return true;
    }
    if (s.ChangesResistance) {
        for (int32_t id = 1; id <= AttributeListCount(); ++id) {
            // One named attribute is enough; whether the rank can still move is not tested here.
            if (s.HasAttribute(id)) return true;
        }
    }
    return false;
}
