/*
 * Keeps the live state of the playable actors: each one lays saved values over its database
 * record, and the record fills in where no override is stored. Level, experience, curves and
 * modifiers feed the limits on HP and SP, so code that changes them ends by capping both. Skills
 * and equipment are held as packed 16-bit ids and read through small accessors that return 0
 * outside the range. Changing equipment trades items with the party inventory, and in battle an
 * actor can rate its skills and its plain attack to pick an action by itself. The catalogue at the
 * end keeps its entries in step with the actor database, both on a new game and after loading.
 */
#include "world/QGD_Player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "data/DataBaseObj.h"
#include "engine/HelperUtils.h"
#include "platform/RunTime.h"
#include "windows/GameMessage.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Screen.h"

// Starts out null, so code that can run before the list is created has to test it.
TQorgPlayer* GameActors = nullptr;

// Stands for "use the database text" in the name and title overrides. A separate marker is needed
// because a blank name is a legitimate override; the graphic overrides use the empty string for
// this instead.
const AnsiString TQorgPlayerItem::kDatabaseMarker = "\x01";

namespace {

// The container's default for "always written" integers.
constexpr int32_t kAlways = 2147483647;
// Bound on either side for the permanent stat modifiers that ChangeParam adds up.
constexpr int32_t kMaxModifier = 999;
// The largest id that fits in the two bytes used for skills and equipment.
constexpr int32_t kMaxId = 65535;

// Takes the sum in 64 bits and narrows it after the range check. Callers widen the first operand
// themselves, since 2147483647 + 1 must reach this point as a large number and not as an already
// overflowed one.
int32_t Clamp64(int64_t value, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(EnsureRange(value, int64_t{lo}, int64_t{hi}));
}

int32_t ClampToInt32(int64_t value) {
    return Clamp64(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The index counts pairs, not bytes: index 1 reads bytes 2 and 3, and the bytes 44, 1 give 44 +
// 256 = 300. There is no range check here, so the caller must have compared the index with the
// count first.
int32_t GetLE16(const std::vector<uint8_t>& bytes, size_t index) {
    return bytes[index * 2] | (bytes[index * 2 + 1] << 8);
}

// Low byte first, matching GetLE16. Bits above the sixteenth are dropped, so ids have to be
// checked against kMaxId beforehand if they come from outside.
void SetLE16(uint8_t* at, int32_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A block of `count` 16-bit values as the container sizes it.
int32_t BlockSize(int32_t count) {
    // Doubling happens in 64 bits: a damaged count of 1500000000 would overflow as a 32-bit
    // product, and a negative count gives a size of 0.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} * 2, 0, kAlways));
}

// The curve's reals are kept as 8-byte doubles between steps. Values far
// beyond any requirement are held at a finite bound, so that a damaged
// curve neither overflows nor stops the game.
double StoreCurveReal(long double x) {
    constexpr long double kBound = 1e300L;
    // Has to come before the clamp, because comparisons with NaN are false and std::clamp would
    // hand it back unchanged.
    if (std::isnan(x)) return 0.0;
    return static_cast<double>(std::clamp(x, -kBound, kBound));
}

// Truncation toward zero, held within a range no sum of 99 steps can leave.
int64_t TruncWide(double d) {
    // Converting a double outside the int64_t range is undefined, so the bound is applied before
    // the cast. Even 99 terms of 1e15 add up to about 1e17, far below the 64-bit limit.
    constexpr long double kBound = 1e15L;
    return static_cast<int64_t>(
        std::clamp(std::trunc(static_cast<long double>(d)), -kBound, kBound));
}

// A missing item table and an unknown id look the same to callers: both are treated as no item.
const TQorItemItem* FindDbItem(int32_t itemId) {
    return DbItems != nullptr ? DbItems->FindItem(itemId) : nullptr;
}

// A member of the party by position, nullptr outside it.
TQorgPlayerItem* PartyMember(int32_t index) {
    return GamePartyInfo != nullptr ? GamePartyInfo->GetMember(index) : nullptr;
}

int32_t PartyCount() {
    return GamePartyInfo != nullptr ? GamePartyInfo->MemberCount : 0;
}

}  // namespace

// ---- TQorgPlayerItem

TQorgPlayerItem::TQorgPlayerItem(int32_t id) : TQorgUnitItem(id) {
    // Clear looks up the database record by Id, so the base constructor has to run first, as it
    // does here.
    Clear();
}

// Looked up again on each call and not cached, so the result follows the current actor table. It
// can be nullptr, and the callers each have their own fallback for that.
const TQorPlayerItem* TQorgPlayerItem::Record() const {
    return DbActors != nullptr ? DbActors->FindItem(Id) : nullptr;
}

// Ties a field id to the member that holds it and to the default the container works with. Reading
// and writing share this one table, so an id must keep its meaning or existing saves would load
// into the wrong member.
void TQorgPlayerItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&NameOverride, false);
            break;
        case 2:
            v.SetString(&TitleOverride, false);
            break;
        case 11:
            v.SetString(&CharsetOverride, true);
            break;
        case 12:
            v.SetInteger(&CharsetIndexOverride, 0);
            break;
        case 13:
            v.SetInteger(&CharsetTransparency, 0);
            break;
        case 21:
            v.SetString(&FaceOverride, true);
            break;
        case 22:
            v.SetInteger(&FaceIndexOverride, 0);
            break;
        case 31:
            v.SetInteger(&Level, kAlways);
            break;
        case 32:
            v.SetInteger(&Exp, kAlways);
            break;
        case 33:
            v.SetInteger(&MaxHPPlus, kAlways);
            break;
        case 34:
            v.SetInteger(&MaxSPPlus, kAlways);
            break;
        case 41:
            v.SetInteger(&AttackPlus, 0);
            break;
        case 42:
            v.SetInteger(&DefensePlus, 0);
            break;
        case 43:
            v.SetInteger(&SpiritPlus, 0);
            break;
        case 44:
            v.SetInteger(&AgilityPlus, 0);
            break;
        case 51:
            v.SetInteger(&SkillCount, kAlways);
            break;
        case 52:
            // The size follows SkillCount at the moment of the call, so the count and the byte
            // vector must agree whenever the actor is written. LearnSkill and ForgetSkill change
            // both together.
            v.SetBlock(&Skills, BlockSize(SkillCount));
            break;
        case 61:
            v.SetFixed(Equipment, sizeof(Equipment));
            break;
        case 71:
            v.SetInteger(&HP, kAlways);
            break;
        case 72:
            v.SetInteger(&SP, kAlways);
            break;
        case 81:
            v.SetInteger(&FConditionCount, 0);
            break;
        case 82:
            // Sized from FConditionCount in the same way as the skills.
            v.SetBlock(&FConditions, BlockSize(FConditionCount));
            break;
        default:
            break;
    }
}

// Puts the actor back to its starting state. Without a record it ends at level 1 with no
// experience, HP, SP, skills or equipment. The order matters: Level is needed by the experience
// and curve lookups, and the old skills must be gone before the starting ones are learned.
void TQorgPlayerItem::Clear() {
    TQorgUnitItem::Clear();
    NameOverride = kDatabaseMarker;
    TitleOverride = kDatabaseMarker;
    CharsetOverride.clear();
    CharsetIndexOverride = 0;
    CharsetTransparency = 0;
    FaceOverride.clear();
    FaceIndexOverride = 0;
    MaxHPPlus = MaxSPPlus = AttackPlus = DefensePlus = SpiritPlus = AgilityPlus = 0;
    SkillCount = 0;
    Skills.clear();
    std::fill(std::begin(Equipment), std::end(Equipment), uint8_t{0});
    const TQorPlayerItem* r = Record();
    // The record's level is held in range because the curves and the experience loop depend on it.
    Level = r != nullptr ? std::clamp(r->InitialLevel, 1, kMaxLevel) : 1;
    Exp = GetExpForLevel(Level);
    // The modifiers were zeroed above, so the bare curve value is the starting amount.
    HP = Curve(0);
    SP = Curve(1);
    if (r == nullptr) return;
    for (int i = 0; i < r->Learning.Count(); ++i) {
        const TQorPlayerLearningItem* entry = r->Learning.Items(i);
        // Learning entries at or below the starting level count as already reached.
        if (entry->Level <= Level) LearnSkill(entry->SkillId);
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const int32_t itemId = r->InitialEquipment(slot);
        // Starting equipment is written straight into the slot and does not come out of the party
        // inventory. An item the actor may not wear leaves the slot empty.
        SetSlot(slot, CanEquip(slot, itemId) ? itemId : 0);
    }
}

// Repairs what the stream delivered before other methods rely on it. With a stored count of 4 but
// just 5 bytes of skills, two whole pairs are held, so the count becomes 2 and the vector is cut
// to 4 bytes. GetSkill trusts the count alone and would otherwise read past the end.
void TQorgPlayerItem::LoadFromStream(TStream& stream) {
    TQorgUnitItem::LoadFromStream(stream);
    const int64_t held = static_cast<int64_t>(Skills.size() / 2);
    SkillCount = static_cast<int32_t>(std::clamp<int64_t>(SkillCount, 0, held));
    Skills.resize(static_cast<size_t>(SkillCount) * 2);
    FitConditionsToCount();
    // Keeps curve lookups and the level loops within the supported levels.
    Level = std::clamp(Level, 1, kMaxLevel);
}

// ---- Identity and graphics

AnsiString TQorgPlayerItem::GetName() {
    if (NameOverride != kDatabaseMarker) return NameOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->Name : AnsiString();
}

AnsiString TQorgPlayerItem::GetTitle() {
    if (TitleOverride != kDatabaseMarker) return TitleOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->Title : AnsiString();
}

// A name equal to the database's is stored as the marker and not as a copy, so the actor goes on
// following the record if its text changes later. SetTitle works the same way.
void TQorgPlayerItem::SetName(const AnsiString& name) {
    const TQorPlayerItem* r = Record();
    NameOverride = r != nullptr && name == r->Name ? kDatabaseMarker : name;
}

void TQorgPlayerItem::SetTitle(const AnsiString& title) {
    const TQorPlayerItem* r = Record();
    TitleOverride = r != nullptr && title == r->Title ? kDatabaseMarker : title;
}

AnsiString TQorgPlayerItem::GetCharsetName() {
    if (!CharsetOverride.empty()) return CharsetOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->GraphicName : AnsiString();
}

int32_t TQorgPlayerItem::GetCharsetIndex() {
    // The graphic's name decides for the index and the transparency too. An index override without
    // a name override has no effect, which keeps a number from one graphic from being applied to
    // another.
    if (!CharsetOverride.empty()) return CharsetIndexOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->GraphicIndex : 0;
}

int32_t TQorgPlayerItem::GetCharsetTransparency() {
    if (!CharsetOverride.empty()) return CharsetTransparency;
    const TQorPlayerItem* r = Record();
    // Transparency is held as a number, 3 for a see-through graphic and 0 for a solid one, the
    // same two values that SetCharset stores.
    return r != nullptr && r->Transparent ? 3 : 0;
}

void TQorgPlayerItem::SetCharset(const AnsiString& name, int32_t index, bool transparent) {
    CharsetOverride = name;
    CharsetIndexOverride = index;
    CharsetTransparency = transparent ? 3 : 0;
    const TQorPlayerItem* r = Record();
    // All three parts must match the record before the override is dropped. If just the index
    // differs, the name has to stay stored, since the getters consult the index override through
    // it.
    if (r != nullptr && name == r->GraphicName && index == r->GraphicIndex &&
        transparent == r->Transparent) {
        CharsetOverride.clear();
        CharsetIndexOverride = 0;
        CharsetTransparency = 0;
    }
}

AnsiString TQorgPlayerItem::GetFaceName() {
    if (!FaceOverride.empty()) return FaceOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->FaceName : AnsiString();
}

int32_t TQorgPlayerItem::GetFaceIndex() {
    if (!FaceOverride.empty()) return FaceIndexOverride;
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->FaceIndex : 0;
}

void TQorgPlayerItem::SetFace(const AnsiString& name, int32_t index) {
    FaceOverride = name;
    FaceIndexOverride = index;
    const TQorPlayerItem* r = Record();
    // Name and index are compared together, for the same reason as in SetCharset.
    if (r != nullptr && name == r->FaceName && index == r->FaceIndex) {
        FaceOverride.clear();
        FaceIndexOverride = 0;
    }
}

// ---- Levels

int32_t TQorgPlayerItem::GetExpForLevel(int32_t level) {
    const TQorPlayerItem* r = Record();
    // One level past the cap still has its own requirement: an actor at
    // the cap asks for it (next level, a level-up command).
    const int32_t target = std::min(level, kMaxLevel + 1);
    if (r == nullptr || target <= 1) return 0;
    int64_t sum = 0;
    double d = static_cast<double>(r->ExpBase);
    double e = StoreCurveReal(r->ExpAcceleration * 0.01L + 1.5L);
    for (int32_t step = 1; step < target; ++step) {
        sum += r->ExpExtra + TruncWide(d);
        d = StoreCurveReal(static_cast<long double>(d) * e);
        // The target level itself is part of the factor, so the steps differ from one target to
        // the next. A running total for level 10 can't be extended to level 11; the whole sum has
        // to be worked out anew.
        e = StoreCurveReal((target * 0.002L + 0.8L) * (static_cast<long double>(e) - 1) + 1);
        // One above the cap marks the level as out of reach, because GainExp64 holds Exp at
        // kMaxExp. Leaving early also keeps the sum small.
        if (sum > kMaxExp) return kMaxExp + 1;
    }
    return ClampToInt32(sum);
}

// Searches downward from the record's final level for the first one whose requirement fits under
// the experience cap. A steep curve can therefore end an actor's growth before FinalLevel.
int32_t TQorgPlayerItem::GetMaxLevel() {
    const TQorPlayerItem* r = Record();
    if (r == nullptr) return 1;
    for (int32_t level = std::clamp(r->FinalLevel, 1, kMaxLevel); level > 1; --level) {
        if (GetExpForLevel(level) <= kMaxExp) return level;
    }
    return 1;
}

int32_t TQorgPlayerItem::GetNextLevelExp() {
    return GetExpForLevel(Level + 1);
}

// Lowers HP and SP to their limits but does not raise them, so a larger maximum alone heals
// nothing. Call it after Level or a modifier has changed.
void TQorgPlayerItem::CapHPSP() {
    HP = std::min(HP, GetMaxHP());
    SP = std::min(SP, GetMaxSP());
}

void TQorgPlayerItem::GainExp(int32_t n, bool messages) {
    GainExp64(n, messages);
}

// Adds experience and climbs as many levels as the new total covers. If levels 2, 3 and 4 need 30,
// 90 and 198, a level 1 actor going from 20 to 120 arrives at level 3. At the highest level,
// experience still grows up to the cap. The wide parameter lets LevelUp pass a difference without
// overflow.
void TQorgPlayerItem::GainExp64(int64_t n, bool messages) {
    Exp = Clamp64(int64_t{Exp} + n, 0, kMaxExp);
    const int32_t oldLevel = Level;
    const int32_t maxLevel = GetMaxLevel();
    while (Level < maxLevel && Exp >= GetExpForLevel(Level + 1)) ++Level;
    if (Level > oldLevel) {
        // Without a message pool the level-up still takes full effect, just silently.
        const bool toQueue = messages && MessagePool != nullptr;
        if (toQueue && DbVocabulary != nullptr) {
            MessagePool->Add(GetName() + " : " + DbVocabulary->LevelTerm + "\x01" +
                             std::to_string(Level) + "\x01" + DbVocabulary->LevelUp);
        }
        if (const TQorPlayerItem* r = Record()) {
            for (int i = 0; i < r->Learning.Count(); ++i) {
                const TQorPlayerLearningItem* entry = r->Learning.Items(i);
                // Takes the entries above the old level up to and including the new one, so a jump
                // of several levels skips none. Entries from earlier levels are left out, which
                // means a skill forgotten since does not come back.
                if (entry->Level <= oldLevel || entry->Level > Level) continue;
                LearnSkill(entry->SkillId);
                if (toQueue && DbVocabulary != nullptr)
                    MessagePool->Add(DbSkills->ItemById(entry->SkillId)->Name +
                                     DbVocabulary->SkillLearned);
            }
        }
        if (toQueue) MessagePool->Add(AnsiString());
    }
    CapHPSP();
}

// Removes experience and steps the level down until the total suffices again, stopping at 1.
// Skills learned at the lost levels stay known.
void TQorgPlayerItem::LoseExp(int32_t n) {
    Exp = Clamp64(int64_t{Exp} - n, 0, kMaxExp);
    while (Level > 1 && Exp < GetExpForLevel(Level)) --Level;
    CapHPSP();
}

// Levels follow from experience, so this gains exactly what is missing to the target's
// requirement. At level 1 with 20 points and a requirement of 30 for level 2, going up by one adds
// 10. A target beyond the cap is handled by GetExpForLevel.
void TQorgPlayerItem::LevelUp(int32_t n, bool messages) {
    GainExp64(int64_t{GetExpForLevel(ClampToInt32(int64_t{Level} + n))} - Exp, messages);
}

// The counterpart of LevelUp: experience drops to the bare requirement of the lower level, and
// progress made within the current level is lost. A target below 1 needs 0, which leads to level
// 1.
void TQorgPlayerItem::LevelDown(int32_t n) {
    LoseExp(ClampToInt32(int64_t{Exp} - GetExpForLevel(ClampToInt32(int64_t{Level} - n))));
}

// ---- Stats

int32_t TQorgPlayerItem::Curve(int32_t stat) const {
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->Curve(stat, Level) : 0;
}

// The lower bound is 1 here but 0 for SP: an actor may have no SP at all, while a maximum of 0 HP
// would leave nothing to divide by.
int32_t TQorgPlayerItem::GetMaxHP() {
    return Clamp64(int64_t{Curve(0)} + MaxHPPlus, 1, 999);
}

int32_t TQorgPlayerItem::GetMaxSP() {
    return Clamp64(int64_t{Curve(1)} + MaxSPPlus, 0, 999);
}

// Adds the curve, the permanent modifier and one bonus from each worn item; the member pointer
// selects which bonus. Clamping waits until the end so that penalties count in full: 950 + 100 -
// 80 gives 970, whereas capping along the way would give 919.
int32_t TQorgPlayerItem::BaseStat(int32_t stat, int32_t TQorItemItem::*bonus, int32_t modifier) {
    int64_t value = int64_t{Curve(stat)} + modifier;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (const TQorItemItem* item = EquippedItem(slot)) value += item->*bonus;
    }
    return Clamp64(value, 1, 999);
}

// The numbers 2 to 5 passed by these four getters are curve indexes, and ChangeParam uses the same
// order for its modifiers.
int32_t TQorgPlayerItem::GetBaseAttack() {
    return BaseStat(2, &TQorItemItem::AttackBonus, AttackPlus);
}
int32_t TQorgPlayerItem::GetBaseDefense() {
    return BaseStat(3, &TQorItemItem::DefenseBonus, DefensePlus);
}
int32_t TQorgPlayerItem::GetBaseSpirit() {
    return BaseStat(4, &TQorItemItem::SpiritBonus, SpiritPlus);
}
int32_t TQorgPlayerItem::GetBaseAgility() {
    return BaseStat(5, &TQorItemItem::AgilityBonus, AgilityPlus);
}

int32_t TQorgPlayerItem::GetBaseAttributeRank(int32_t attributeId) {
    const TQorPlayerItem* r = Record();
    // Rank 2 is the neutral answer for an actor without a record.
    int32_t rank = r != nullptr ? r->AttributeRank(attributeId) : 2;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const TQorItemItem* item = EquippedItem(slot);
        if (item != nullptr && !item->IsWeapon() && item->HasAttribute(attributeId)) {
            ++rank;
            // Several protective items raise the rank by one step in total, not by one each.
            break;
        }
    }
    return std::clamp(rank, 0, 4);
}

int32_t TQorgPlayerItem::GetConditionRank(int32_t conditionId) {
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->ConditionRank(conditionId) : 2;
}

void TQorgPlayerItem::ChangeParam(int32_t stat, int32_t n) {
    // Order is significant: the position is the stat number, matching the curve index, with 0 for
    // HP and 1 for SP.
    int32_t* modifiers[] = {&MaxHPPlus,   &MaxSPPlus,  &AttackPlus,
                            &DefensePlus, &SpiritPlus, &AgilityPlus};
    if (stat >= 0 && stat < 6) {
        int32_t& m = *modifiers[stat];
        // The modifier itself is limited, so a gain beyond the bound is not remembered: 990 raised
        // by 20 becomes 999, and lowering it by 20 afterwards gives 979.
        m = Clamp64(int64_t{m} + n, -kMaxModifier, kMaxModifier);
    }
    CapHPSP();
}

void TQorgPlayerItem::ReduceParam(int32_t stat, int32_t n) {
    // Negated in 64 bits, because the smallest 32-bit integer has no positive counterpart of the
    // same width.
    ChangeParam(stat, ClampToInt32(-int64_t{n}));
}

int32_t TQorgPlayerItem::GetParamTotal() {
    return GetAttack() + GetDefense() + GetSpirit() + GetAgility();
}

// ---- Skills

int32_t TQorgPlayerItem::GetSkill(int32_t index) const {
    if (index < 0 || index >= SkillCount) return 0;
    return GetLE16(Skills, static_cast<size_t>(index));
}

bool TQorgPlayerItem::HasSkill(int32_t skillId) const {
    for (int32_t i = 0; i < SkillCount; ++i)
        if (GetSkill(i) == skillId) return true;
    return false;
}

// Inserts the id in ascending order and leaves known or out-of-range ids alone. With 3 and 7
// known, learning 5 stops at position 1 and writes at byte offset 2. Vector and count must change
// together.
void TQorgPlayerItem::LearnSkill(int32_t skillId) {
    if (skillId < 1 || skillId > kMaxId || HasSkill(skillId)) return;
    int32_t at = 0;
    while (at < SkillCount && GetSkill(at) < skillId) ++at;
    uint8_t bytes[2];
    SetLE16(bytes, skillId);
    Skills.insert(Skills.begin() + at * 2, bytes, bytes + 2);
    ++SkillCount;
}

void TQorgPlayerItem::ForgetSkill(int32_t skillId) {
    for (int32_t i = 0; i < SkillCount; ++i) {
        if (GetSkill(i) != skillId) continue;
        // One skill takes two bytes, so position i starts at i * 2. Returning right after the
        // removal matters, since the positions behind it have shifted.
        Skills.erase(Skills.begin() + i * 2, Skills.begin() + i * 2 + 2);
        --SkillCount;
        return;
    }
}

AnsiString TQorgPlayerItem::GetSkillCommandName() {
    const TQorPlayerItem* r = Record();
    if (r != nullptr && r->CustomSkillName) return r->SkillCommandName;
    return DbVocabulary != nullptr ? DbVocabulary->CommandSkill : AnsiString();
}

// ---- Equipment

int32_t TQorgPlayerItem::GetEquipment(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return 0;
    return Equipment[slot * 2] | (Equipment[slot * 2 + 1] << 8);
}

// Checks neither slot nor id; callers must have validated both. The inventory and the two-handed
// rule are not touched either.
void TQorgPlayerItem::SetSlot(int32_t slot, int32_t itemId) {
    SetLE16(Equipment + slot * 2, itemId);
}

// An empty slot and an id missing from the database both give nullptr, so the loops over equipment
// need a single test.
const TQorItemItem* TQorgPlayerItem::EquippedItem(int32_t slot) const {
    const int32_t itemId = GetEquipment(slot);
    return itemId != 0 ? FindDbItem(itemId) : nullptr;
}

// Filters out a shield in the second hand, so the weapon queries can walk both hands alike.
const TQorItemItem* TQorgPlayerItem::Weapon(int32_t slot) const {
    const TQorItemItem* item = EquippedItem(slot);
    return item != nullptr && item->IsWeapon() ? item : nullptr;
}

bool TQorgPlayerItem::IsEquipped(int32_t itemId) const {
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (GetEquipment(slot) == itemId) return true;
    return false;
}

bool TQorgPlayerItem::HasTwoWeapons() const {
    const TQorPlayerItem* r = Record();
    return r != nullptr && r->TwoWeapons;
}

bool TQorgPlayerItem::IsEquipmentLocked() const {
    const TQorPlayerItem* r = Record();
    return r != nullptr && r->LockEquipment;
}

bool TQorgPlayerItem::IsAutoBattle() const {
    const TQorPlayerItem* r = Record();
    return r != nullptr && r->AutoBattle;
}

bool TQorgPlayerItem::SlotTakes(int32_t slot, const TQorItemItem& item) const {
    switch (slot) {
        case 0:
            return item.ItemType == itWeapon;
        case 1:
            // The second hand takes a shield, or a weapon if the record allows two.
            return item.ItemType == itShield || (item.ItemType == itWeapon && HasTwoWeapons());
        case 2:
            return item.ItemType == itArmor;
        case 3:
            return item.ItemType == itHelmet;
        case 4:
            return item.ItemType == itAccessory;
        default:
            return false;
    }
}

bool TQorgPlayerItem::CanEquip(int32_t slot, int32_t itemId) {
    // A bad slot is an error here, whereas Equip returns quietly before it gets this far.
    if (slot < 0 || slot >= kSlotCount) throw EAssertionFailed("QGD_PLAYER", 707);
    // Id 0 means taking the item off, which is permitted in every slot.
    if (itemId == 0) return true;
    if (DbItems == nullptr || itemId > DbItems->Count()) return false;
    const TQorItemItem* item = FindDbItem(itemId);
    if (item == nullptr || !item->UsableBy(Id)) return false;
    return SlotTakes(slot, *item);
}

// One filled hand can't clash, so the test starts by requiring both. After that a two-handed item
// in either hand is enough.
bool TQorgPlayerItem::HandsClash() const {
    if (GetEquipment(0) == 0 || GetEquipment(1) == 0) return false;
    // The byte itself decides, whatever the item's type.
    for (int32_t slot : {0, 1}) {
        const TQorItemItem* item = EquippedItem(slot);
        if (item != nullptr && item->TwoHanded == 1) return true;
    }
    return false;
}

// Swaps an item with the party inventory: the old one goes back, the new one is taken out. An item
// that fails CanEquip changes nothing, and without a party just the slot is updated.
void TQorgPlayerItem::Equip(int32_t slot, int32_t itemId) {
    if (slot < 0 || slot >= kSlotCount) return;
    const int32_t old = GetEquipment(slot);
    if (itemId != old && CanEquip(slot, itemId)) {
        if (GamePartyInfo != nullptr && old != 0) GamePartyInfo->GainItem(old, 1);
        SetSlot(slot, itemId);
        if (GamePartyInfo != nullptr) GamePartyInfo->LoseItem(itemId, 1);
    }
    if (!HandsClash()) return;
    // The hand just filled wins and the other is emptied. Unequip calls Equip again with 0, which
    // returns that item to the party; with one hand then empty, HandsClash is false and the
    // recursion ends after one level.
    if (slot == 0) Unequip(1);
    if (slot == 1) Unequip(0);
}

void TQorgPlayerItem::Unequip(int32_t slot) {
    Equip(slot, 0);
}

// Writes the slot without asking CanEquip and without moving anything in or out of the inventory.
// When hands clash, the other hand is simply cleared, so its item does not return to the party as
// it would through Equip.
void TQorgPlayerItem::SetEquipmentDirect(int32_t slot, int32_t itemId) {
    if (slot < 0 || slot >= kSlotCount) throw EAssertionFailed("QGD_PLAYER", 745);
    if (itemId < 0 || itemId > kMaxId) return;
    SetSlot(slot, itemId);
    if (!HandsClash()) return;
    if (slot == 0) SetSlot(1, 0);
    if (slot == 1) SetSlot(0, 0);
}

// Decides what an equipment list offers for a slot. Slots 1 to 4 map to the item type slot + 1.
// For an actor with two weapons, slot 1 lists weapons alone, which is narrower than what SlotTakes
// accepts.
bool TQorgPlayerItem::SlotListsItem(int32_t slot, int32_t itemId) const {
    const uint8_t type = slot == 1 && HasTwoWeapons()
                             ? uint8_t{itWeapon}
                             : static_cast<uint8_t>(slot == 0 ? itWeapon : slot + 1);
    const TQorItemItem* item = FindDbItem(itemId);
    return item != nullptr && item->ItemType == type && item->UsableBy(Id);
}

// Begins at 1 for the extra choice of wearing nothing. With two fitting items the count is 3:
// positions 0 and 1 return them from GetEquippable, and position 2 returns 0.
int32_t TQorgPlayerItem::GetEquippableCount(int32_t slot) {
    if (GamePartyInfo == nullptr || slot < 0 || slot >= kSlotCount) return 1;
    // One walk of the inventory: a saved inventory can be long.
    int32_t count = 1;
    for (int32_t i = 0; i < GamePartyInfo->ItemCount; ++i)
        if (SlotListsItem(slot, GamePartyInfo->GetItemId(i))) ++count;
    return count;
}

// Must walk the inventory in the same order and with the same test as GetEquippableCount, or
// positions and count would drift apart.
int32_t TQorgPlayerItem::GetEquippable(int32_t slot, int32_t n) {
    if (GamePartyInfo == nullptr || slot < 0 || slot >= kSlotCount || n < 0) return 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < GamePartyInfo->ItemCount; ++i) {
        const int32_t itemId = GamePartyInfo->GetItemId(i);
        if (!SlotListsItem(slot, itemId)) continue;
        if (seen++ == n) return itemId;
    }
    return 0;
}

// ---- Battler operations

bool TQorgPlayerItem::HasWeaponAttribute(int32_t attributeId) {
    for (int32_t slot : {0, 1}) {
        const TQorItemItem* w = Weapon(slot);
        if (w != nullptr && w->HasAttribute(attributeId)) return true;
    }
    return false;
}

int32_t TQorgPlayerItem::GetWeaponConditionChance(int32_t conditionId) {
    bool any = false;
    int32_t best = 0;
    for (int32_t slot : {0, 1}) {
        const TQorItemItem* w = Weapon(slot);
        if (w == nullptr || !w->HasCondition(conditionId)) continue;
        // The first matching weapon sets the value as it stands and later ones can just raise it.
        // Starting from a plain maximum with 0 would hide a negative chance.
        best = any ? std::max(best, w->ConditionChance) : w->ConditionChance;
        any = true;
    }
    return best;
}

// The same search as for weapons, but over the non-weapon items in all slots.
int32_t TQorgPlayerItem::GetArmorConditionGuard(int32_t conditionId) {
    bool any = false;
    int32_t best = 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const TQorItemItem* item = EquippedItem(slot);
        if (item == nullptr || item->IsWeapon() || !item->HasCondition(conditionId)) continue;
        best = any ? std::max(best, item->ConditionChance) : item->ConditionChance;
        any = true;
    }
    return best;
}

double TQorgPlayerItem::GetCriticalRate() {
    const TQorPlayerItem* r = Record();
    double rate = r != nullptr ? r->CriticalRate() : 0.0;
    bool any = false;
    int32_t bonus = 0;
    for (int32_t slot : {0, 1}) {
        const TQorItemItem* w = Weapon(slot);
        if (w == nullptr) continue;
        // The better of two weapon bonuses counts; they do not add up.
        bonus = any ? std::max(bonus, w->CriticalBonus) : w->CriticalBonus;
        any = true;
    }
    return rate + bonus;
}

int32_t TQorgPlayerItem::GetHitRate() {
    bool any = false;
    // Applies with bare hands. A single weapon with a rate of 60 gives 60 and not 90, because the
    // first one found replaces this value.
    int32_t best = 90;
    for (int32_t slot : {0, 1}) {
        const TQorItemItem* w = Weapon(slot);
        if (w == nullptr) continue;
        best = any ? std::max(best, w->WeaponHitRate) : w->WeaponHitRate;
        any = true;
    }
    return best;
}

bool TQorgPlayerItem::HasStrongDefense() {
    const TQorPlayerItem* r = Record();
    return r != nullptr && r->StrongDefense;
}

// The member pointer names the flag to test, which lets the four weapon queries below share one
// loop. AnyArmorFlag does the same for items that are not weapons.
bool TQorgPlayerItem::AnyWeaponFlag(bool TQorItemItem::*flag) const {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const TQorItemItem* item = EquippedItem(slot);
        if (item != nullptr && item->IsWeapon() && item->*flag) return true;
    }
    return false;
}

bool TQorgPlayerItem::AnyArmorFlag(bool TQorItemItem::*flag) const {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const TQorItemItem* item = EquippedItem(slot);
        if (item != nullptr && !item->IsWeapon() && item->*flag) return true;
    }
    return false;
}

bool TQorgPlayerItem::HasFirstStrike() {
    return AnyWeaponFlag(&TQorItemItem::WeaponFirstStrike);
}
bool TQorgPlayerItem::HasDoubleAttack() {
    return AnyWeaponFlag(&TQorItemItem::DoubleAttack);
}
bool TQorgPlayerItem::HasAttackAll() {
    return AnyWeaponFlag(&TQorItemItem::AttackAll);
}
bool TQorgPlayerItem::IgnoresEvasion() {
    return AnyWeaponFlag(&TQorItemItem::IgnoreEvasion);
}
bool TQorgPlayerItem::PreventsCritical() {
    return AnyArmorFlag(&TQorItemItem::PreventCritical);
}
bool TQorgPlayerItem::RaisesEvasion() {
    return AnyArmorFlag(&TQorItemItem::RaiseEvasion);
}
bool TQorgPlayerItem::HalvesSPCost() {
    return AnyArmorFlag(&TQorItemItem::HalfSPCost);
}
bool TQorgPlayerItem::PreventsTerrainDamage() {
    return AnyArmorFlag(&TQorItemItem::NoTerrainDamage);
}

int32_t TQorgPlayerItem::GetAttackSPCost() {
    int32_t cost = 0;
    // Costs of both weapons add up, unlike hit rate and critical bonus, where the better one
    // counts.
    for (int32_t slot : {0, 1})
        if (const TQorItemItem* w = Weapon(slot)) cost = WrapAdd(cost, w->AttackSPCost);
    return cost;
}

bool TQorgPlayerItem::IsSameSide(TQorgUnitItem& other) {
    return other.IsActor();
}

bool TQorgPlayerItem::CanUseItem(int32_t itemId) {
    if (itemId == 0) return false;
    const TQorItemItem* item = FindDbItem(itemId);
    if (item == nullptr) return false;
    // Medicine skips the per-actor permission; other types need it. The party then has the final
    // say on whether the item can be used now.
    if (item->ItemType != itMedicine && !item->UsableBy(Id)) return false;
    return GamePartyInfo != nullptr && GamePartyInfo->CanUseItem(itemId);
}

bool TQorgPlayerItem::CanChooseCommand() {
    return CanAct() && !IsAutoBattle() && !IsBerserk() && !IsConfused();
}

// Tries the first hand, then the second for actors with two weapons, then the record's bare-handed
// animation.
int32_t TQorgPlayerItem::GetAttackAnimation() {
    if (const TQorItemItem* w = Weapon(0)) return w->AttackAnimation;
    if (HasTwoWeapons()) {
        if (const TQorItemItem* w = Weapon(1)) return w->AttackAnimation;
    }
    const TQorPlayerItem* r = Record();
    return r != nullptr ? r->UnarmedAnimation : 0;
}

// Returns 0 unless both hands are filled and the second holds a weapon, so a lone weapon in the
// second hand is played as the first attack.
int32_t TQorgPlayerItem::GetSecondAttackAnimation() {
    if (!HasTwoWeapons() || GetEquipment(0) == 0 || GetEquipment(1) == 0) return 0;
    const TQorItemItem* w = Weapon(1);
    return w != nullptr ? w->AttackAnimation : 0;
}

// ---- Automatic battle action

long double TQorgPlayerItem::RateSkillOn(int32_t skillId, TQorgUnitItem& target) {
    const TQorSkillItem& s = *DbSkills->ItemById(skillId);
    const int32_t userMaxSP = GetMaxSP();
    if (s.Scope >= ssSelf && s.Scope <= ssAllAllies) {
        if (target.HP == 0) {
            // A fallen ally can be helped just by a skill that deals with the death condition.
            // Power 500 rates 1.5, above the 1.0 that healing can reach at most.
            return s.HasCondition(TQorStatusItem::kDeathId) ? s.Power / 1000.0L + 1 : 0.0L;
        }
        if (!s.AffectHP) return 0.0L;
        const int32_t targetMaxHP = target.GetMaxHP();
        const int64_t missing = int64_t{targetMaxHP} - target.HP;
        // Healing beyond the missing HP earns nothing. At 40 of 100 HP an effect of 80 counts as
        // 60, so the share is 0.6; a cost of 10 from 100 SP then takes off 0.0125.
        const int64_t a = std::min<int64_t>(GetSkillEffect(skillId, target), missing);
        if (targetMaxHP <= 0) return 0.0L;
        long double r = static_cast<long double>(a) / targetMaxHP;
        if (userMaxSP > 0)
            r = std::max(r - static_cast<long double>(s.SPCost) / userMaxSP / 8, 0.0L);
        return r;
    }
    if (s.Scope <= ssAllEnemies) {
        if (!target.IsAlive() || !s.AffectHP) return 0.0L;
        const int32_t a = std::min(GetSkillEffect(skillId, target), target.HP);
        long double r = static_cast<long double>(a) / target.HP;
        // Damage is capped at the target's HP, so a killing blow gives exactly 1 and the equality
        // test is reliable. The raised value makes a kill stand out from heavy damage.
        if (r == 1.0L) r = 1.5L;
        if (userMaxSP > 0)
            r = std::max(r - static_cast<long double>(s.SPCost) / userMaxSP / 4, 0.0L);
        // Favours the first living enemy, which concentrates the party's attacks. A rating of
        // 0.475 becomes 0.475 * 1.5 + 0.5 = 1.2125.
        if (TroopMember(FirstLivingEnemyIndex()) == &target) r = r * 1.5L + 0.5L;
        return r;
    }
    return 0.0L;
}

long double TQorgPlayerItem::RateSkill(int32_t skillId) {
    if (!CanUseSkill(skillId)) return 0.0L;
    const TQorSkillItem& s = *DbSkills->ItemById(skillId);
    if (s.SkillType != stNormal) return 0.0L;
    long double r = 0.0L;
    switch (s.Scope) {
        case ssOneEnemy:
        case ssAllEnemies:
            for (int32_t i = 0; i < TroopMemberCount(); ++i) {
                TQorgUnitItem* enemy = TroopMember(i);
                if (enemy == nullptr) continue;
                const long double on = RateSkillOn(skillId, *enemy);
                // A skill on a single target is worth its best target; one that hits the group is
                // worth the sum over it.
                r = s.Scope == ssOneEnemy ? std::max(r, on) : r + on;
            }
            break;
        case ssSelf:
            r = RateSkillOn(skillId, *this);
            break;
        case ssOneAlly:
        case ssAllAllies:
            for (int32_t i = 0; i < PartyCount(); ++i) {
                TQorgPlayerItem* member = PartyMember(i);
                if (member == nullptr) continue;
                const long double on = RateSkillOn(skillId, *member);
                r = s.Scope == ssOneAlly ? std::max(r, on) : r + on;
            }
            break;
        default:
            break;
    }
    // Chance varies the choice between useful skills. Adding it to a rating of 0 would let a
    // pointless skill be chosen.
    if (r > 0) r += Random(100) / 100.0L;
    return r;
}

// Rates a plain attack on the scale of RateSkillOn, without an SP cost. Taking 20 of 40 HP gives
// 0.5, or 0.75 after the final factor, plus the random part. Each call draws a new random number,
// so two calls for the same enemy can differ.
long double TQorgPlayerItem::RateAttackOn(TQorgUnitItem& enemy) {
    if (!enemy.IsAlive()) return 0.0L;
    const int32_t a = std::min(GetAttackDamage(enemy), enemy.HP);
    long double r = static_cast<long double>(a) / enemy.HP;
    if (r == 1.0L) r = 1.5L;
    if (TroopMember(FirstLivingEnemyIndex()) == &enemy) r = r * 1.5L + 0.5L;
    if (r > 0) r = Random(100) / 100.0L + r * 1.5L;
    return r;
}

long double TQorgPlayerItem::RateAttack() {
    long double best = 0.0L;
    for (int32_t i = 0; i < TroopMemberCount(); ++i) {
        if (TQorgUnitItem* enemy = TroopMember(i)) best = std::max(best, RateAttackOn(*enemy));
    }
    return best;
}

// Runs through the whole party, so the last match wins; an actor outside it gets 0.
int32_t TQorgPlayerItem::LastPartyPosition() {
    int32_t position = 0;
    for (int32_t i = 0; i < PartyCount(); ++i) {
        if (GamePartyInfo->GetMemberId(i) == Id) position = i;
    }
    return position;
}

// Fills in Action for an actor that is not commanded by the player. States that take control away
// come first: unable to act, then berserk, then confused. After that the best skill competes with
// the plain attack.
void TQorgPlayerItem::ChooseAction() {
    Action.Clear();
    if (!CanAct()) {
        Action.Kind = akNone;
        return;
    }
    if (IsBerserk()) {
        Action.Kind = akBasic;
        Action.BasicType = baAttack;
        Action.TargetScope = tsOneEnemy;
        Action.TargetIndex = Random(TroopMemberCount());
        return;
    }
    if (IsConfused()) {
        Action.Kind = akBasic;
        Action.BasicType = baAttack;
        // Confusion turns the attack on the actor's own party, at a random position.
        Action.TargetScope = tsOneActor;
        Action.TargetIndex = Random(PartyCount());
        return;
    }
    // Ratings are stored because RateSkill includes chance: computing one again to find the winner
    // would give another number, and the exact comparison below would fail.
    std::vector<long double> ratings;
    long double best = 0.0L;
    for (int32_t i = 0; i < SkillCount; ++i) {
        ratings.push_back(RateSkill(GetSkill(i)));
        best = std::max(best, ratings.back());
    }
    int32_t chosen = 0;
    // A skill must beat the attack outright. On a tie, including both at 0, the actor attacks and
    // saves its SP.
    if (RateAttack() < best) {
        for (int32_t i = 0; i < SkillCount; ++i) {
            if (ratings[static_cast<size_t>(i)] == best) {
                chosen = GetSkill(i);
                break;
            }
        }
    }
    if (chosen != 0) {
        Action.Kind = akSkill;
        Action.SkillId = chosen;
        const TQorSkillItem& s = *DbSkills->ItemById(chosen);
        // The first position with the largest rating; none above 0 keeps 0.
        auto bestPosition = [&](int32_t count, auto member) {
            long double top = 0.0L;
            int32_t index = 0;
            for (int32_t i = 0; i < count; ++i) {
                TQorgUnitItem* target = member(i);
                if (target == nullptr) continue;
                // Uses the rating without the random part, so the target is chosen on merit even
                // though chance influenced the choice of skill.
                const long double on = RateSkillOn(chosen, *target);
                if (on > top) {
                    top = on;
                    index = i;
                }
            }
            return index;
        };
        switch (s.Scope) {
            case ssOneEnemy:
                Action.TargetScope = tsOneEnemy;
                Action.TargetIndex = bestPosition(TroopMemberCount(), TroopMember);
                break;
            case ssAllEnemies:
                Action.TargetScope = tsAllEnemies;
                break;
            case ssSelf:
                Action.TargetScope = tsOneActor;
                // Actor targets are party positions, so a skill on oneself needs the actor's own
                // place in the party.
                Action.TargetIndex = LastPartyPosition();
                break;
            case ssOneAlly:
                Action.TargetScope = tsOneActor;
                Action.TargetIndex = bestPosition(
                    PartyCount(), [](int32_t i) -> TQorgUnitItem* { return PartyMember(i); });
                break;
            default:
                Action.TargetScope = tsAllActors;
                break;
        }
        return;
    }
    Action.Kind = akBasic;
    Action.BasicType = baAttack;
    if (HasAttackAll()) {
        Action.TargetScope = tsAllEnemies;
        return;
    }
    Action.TargetScope = tsOneEnemy;
    long double top = 0.0L;
    for (int32_t i = 0; i < TroopMemberCount(); ++i) {
        TQorgUnitItem* enemy = TroopMember(i);
        if (enemy == nullptr) continue;
        // Rolled afresh and not carried over from RateAttack, so the target need not be the enemy
        // that gave the attack its rating there.
        const long double on = RateAttackOn(*enemy);
        if (on > top) {
            top = on;
            Action.TargetIndex = i;
        }
    }
}

// ---- Map

void TQorgPlayerItem::ApplyWalkDamage() {
    const int32_t steps = GamePartyInfo != nullptr ? GamePartyInfo->Steps : 0;
    const auto flash = [] {
        if (GameScreen != nullptr) GameScreen->SetFlash(31, 10, 10, 20, 6);
    };
    const int32_t count = DbConditions != nullptr ? DbConditions->Count() : 0;
    for (int32_t id = 1; id <= count; ++id) {
        if (GetCondition(id) == 0) continue;
        const TQorStatusItem* c = ConditionRecord(id);
        if (c == nullptr) continue;
        // The interval is tested first, since 0 switches the effect off and would be a division by
        // zero in the remainder.
        if (c->StepHPInterval > 0 && steps % c->StepHPInterval == 0) {
            LoseHP(c->StepHP, false);
            flash();
        }
        if (c->StepSPInterval > 0 && steps % c->StepSPInterval == 0) {
            LoseSP(c->StepSP);
            flash();
        }
    }
}

// ---- TQorgPlayer

TQorgPlayer::TQorgPlayer() {
    Reset();
}

// Prepares the actors for a new game. If ids and order already match the database, the entries are
// reset in place and pointers to them stay valid; otherwise the list is rebuilt and earlier
// pointers must not be used.
void TQorgPlayer::Reset() {
    const int32_t count = DbActors != nullptr ? DbActors->Count() : 0;
    bool same = Count() == count;
    // Indexing both lists is possible because equal counts were established first; the loop stops
    // at the first difference.
    for (int32_t i = 0; same && i < count; ++i) same = Items(i)->Id == DbActors->Items(i)->Id;
    if (!same) {
        TCatalog::Clear();
        for (int32_t i = 0; i < count; ++i) GetOrCreateItem(DbActors->Items(i)->Id);
        return;
    }
    for (int32_t i = 0; i < count; ++i) Items(i)->Clear();
}

// Reads into a temporary list first, so a failure while reading leaves the current actors
// untouched. The list is then rebuilt in database order: saved actors that the database no longer
// has are dropped, and new ones keep their starting state.
void TQorgPlayer::LoadFromStream(TStream& stream) {
    TCatalogOf<TQorgPlayerItem> loaded;
    loaded.LoadFromStream(stream);
    TCatalog::Clear();
    const int32_t count = DbActors != nullptr ? DbActors->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = DbActors->Items(i)->Id;
        TQorgPlayerItem* entry = GetOrCreateItem(id);
        if (TQorgPlayerItem* saved = loaded.FindItem(id)) entry->Assign(*saved);
    }
}

// Takes a place in the list, which follows database order, and not an actor id; use GetActor for
// ids.
TQorgPlayerItem* TQorgPlayer::GetItem(int32_t index) const {
    return RequireAt(index, "No actor at position %d");
}

TQorgPlayerItem* TQorgPlayer::GetActor(int32_t actorId) const {
    return RequireById(actorId, "Actor %d is not in the game");
}
