/*
 * Keeps what the party shares: its members, carried items, gold, a countdown timer and running
 * counters. Member and item ids sit as little-endian 16-bit pairs in byte vectors, the form
 * DescribeField hands over as blocks, and the small helpers at the top read, insert and erase
 * them. An item's id, quantity and use count lie at the same index of three vectors, which must
 * change together. Loading first makes counts and blocks agree in FitToBlocks, and only then
 * reloads the faces and the hero's graphic. Actor data stays in GameActors and is looked up by id
 * whenever a member is needed.
 */
#include "world/QGD_PartyInfo.h"

#include <algorithm>

#include "data/DataBaseObj.h"
#include "engine/HelperUtils.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"

TQorgPartyInfo* GamePartyInfo = nullptr;

namespace {

constexpr int32_t kAlways = 2147483647;
// The largest id a 16-bit entry can hold; a bigger one would lose its high bits in InsertLE16.
constexpr int32_t kMaxId = 65535;

// Callers do their sum in 64 bits and narrow it only here, so a huge amount is cut to the limit
// instead of overflowing first.
int32_t Clamp64(int64_t value, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(EnsureRange(value, int64_t{lo}, int64_t{hi}));
}

// The index counts entries, not bytes, and is not checked here, so callers test it first. Id 300
// is stored as the bytes 44 and 1 and reads back as 44 + 256.
int32_t GetLE16(const std::vector<uint8_t>& bytes, int32_t index) {
    const size_t at = static_cast<size_t>(index) * 2;
    return bytes[at] | (bytes[at + 1] << 8);
}

void InsertLE16(std::vector<uint8_t>& bytes, int32_t index, int32_t value) {
    const uint8_t pair[2] = {static_cast<uint8_t>(value & 0xFF),
                             static_cast<uint8_t>((value >> 8) & 0xFF)};
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(index) * 2, pair, pair + 2);
}

void EraseLE16(std::vector<uint8_t>& bytes, int32_t index) {
    const auto at = bytes.begin() + static_cast<ptrdiff_t>(index) * 2;
    bytes.erase(at, at + 2);
}

// The product is formed in 64 bits and held to the 32-bit range, so a negative count gives 0 and
// an enormous one cannot wrap to a small or negative size.
int32_t BlockSize(int32_t count, int32_t entrySize) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} * entrySize, 0, kAlways));
}

// Whether a normal skill used from an item in the menu would do anything:
// it must aim at the party, some member must be allowed the item and able
// to act, and it must touch HP, SP or a condition.
bool MenuSkillItemUsable(const TQorItemItem& item, const TQorSkillItem& skill,
                         const TQorgPartyInfo& party) {
    // Relies on the order of the scope values: everything up to ssAllEnemies is refused, so a new
    // scope has to go on the right side of it.
    if (skill.Scope <= ssAllEnemies) return false;
    bool someone = false;
    // The same member must pass both tests; one who may use the item but cannot act does not
    // combine with another who can act.
    for (int32_t i = 0; i < party.MemberCount && !someone; ++i) {
        TQorgPlayerItem* member = party.GetMember(i);
        someone = member != nullptr && item.UsableBy(member->Id) && member->CanAct();
    }
    if (!someone) return false;
    if (skill.AffectHP || skill.AffectSP) return true;
    // Condition ids start at 1, so the loop includes the count itself. Without a condition table
    // only HP and SP can make the skill useful.
    const int32_t conditions = DbConditions != nullptr ? DbConditions->Count() : 0;
    for (int32_t id = 1; id <= conditions; ++id)
        if (skill.HasCondition(id)) return true;
    return false;
}

}  // namespace

TQorgPartyInfo::TQorgPartyInfo() {
    // The sheets must exist before Clear runs, because Clear may add the starting members and
    // AddMember loads a face into its sheet at once.
    for (auto& sheet : FFaceSheets) {
        sheet = std::make_unique<TGlimraSheet>();
        sheet->SetSize(kFaceSize, kFaceSize);
        sheet->Transparent = true;
    }
    Clear();
}

// A block's size is worked out from its count field at the moment of the call, so the count must
// be right before its block is described. Three items give 6 bytes of ids and 3 bytes each of
// quantities and uses. Ids not listed leave v untouched.
void TQorgPartyInfo::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&MemberCount, kAlways);
            break;
        case 2:
            v.SetBlock(&Members, BlockSize(MemberCount, 2));
            break;
        case 11:
            v.SetInteger(&ItemCount, kAlways);
            break;
        case 12:
            v.SetBlock(&ItemIds, BlockSize(ItemCount, 2));
            break;
        case 13:
            v.SetBlock(&ItemCounts, BlockSize(ItemCount, 1));
            break;
        case 14:
            v.SetBlock(&ItemUses, BlockSize(ItemCount, 1));
            break;
        case 21:
            v.SetInteger(&Gold, 0);
            break;
        case 23:
            v.SetInteger(&TimerFrames, 0);
            break;
        case 24:
            v.SetBoolean(&TimerRunning, false);
            break;
        case 25:
            v.SetBoolean(&TimerVisible, false);
            break;
        case 26:
            v.SetBoolean(&TimerInBattle, false);
            break;
        case 32:
            v.SetInteger(&Battles, 0);
            break;
        case 33:
            v.SetInteger(&Defeats, 0);
            break;
        case 34:
            v.SetInteger(&Escapes, 0);
            break;
        case 41:
            v.SetInteger(&Turns, 0);
            break;
        case 42:
            v.SetInteger(&Steps, 0);
            break;
        default:
            break;
    }
}

void TQorgPartyInfo::Clear() {
    TCatalogBaseItem::Clear();
    MemberCount = 0;
    Members.clear();
    ItemCount = 0;
    ItemIds.clear();
    ItemCounts.clear();
    ItemUses.clear();
    Gold = 0;
    TimerFrames = 0;
    TimerRunning = TimerVisible = TimerInBattle = false;
    Battles = Victories = Defeats = Escapes = Turns = Steps = 0;
    // Without the system data or the actors the party stays empty, which is a valid state for the
    // other methods.
    if (DbSystem == nullptr || GameActors == nullptr) return;
    // Only the entries the starting-party block holds; a damaged size never
    // walks beyond them.
    const int64_t stored =
        std::min<int64_t>(DbSystem->PartySize, static_cast<int64_t>(DbSystem->Party.size() / 2));
    // Skipped entries do not use up a place: the loop counts stored entries, while the limit
    // applies to members really added.
    for (int32_t i = 0; i < stored && MemberCount < kMaxMembers; ++i) {
        const int32_t actorId = DbSystem->PartyMember(i);
        if (GameActors->FindItem(actorId) != nullptr) AddMember(actorId);
    }
}

// Afterwards each count matches its vectors exactly, which the item getters depend on, since they
// check an index against ItemCount alone. A MemberCount of 4 with a 5-byte block becomes 2 members
// and 4 bytes; the odd byte is dropped. For items the shortest of the three vectors decides, and a
// negative count becomes 0.
void TQorgPartyInfo::FitToBlocks() {
    const int64_t members = std::min<int64_t>(kMaxMembers, Members.size() / 2);
    MemberCount = static_cast<int32_t>(std::clamp<int64_t>(MemberCount, 0, members));
    Members.resize(static_cast<size_t>(MemberCount) * 2);
    const size_t items = std::min({ItemIds.size() / 2, ItemCounts.size(), ItemUses.size()});
    ItemCount =
        static_cast<int32_t>(std::clamp<int64_t>(ItemCount, 0, static_cast<int64_t>(items)));
    ItemIds.resize(static_cast<size_t>(ItemCount) * 2);
    ItemCounts.resize(static_cast<size_t>(ItemCount));
    ItemUses.resize(static_cast<size_t>(ItemCount));
}

void TQorgPartyInfo::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    FitToBlocks();
    // Faces are taken from GameActors as it stands at this moment. Positions past the last member
    // are turned away by RefreshFace itself.
    for (int32_t i = 0; i < kMaxMembers; ++i) RefreshFace(i);
    if (GameParty != nullptr && GameMap != nullptr) GameParty->RefreshGraphic();
}

// ---- Roster

int32_t TQorgPartyInfo::GetMemberId(int32_t index) const {
    // The size test matters during RemoveMember, where the block is already one entry shorter than
    // MemberCount. The result 0 means no member, as AddMember accepts no id below 1.
    if (index < 0 || index >= MemberCount || static_cast<size_t>(index) * 2 + 1 >= Members.size())
        return 0;
    return GetLE16(Members, index);
}

TQorgPlayerItem* TQorgPartyInfo::GetMember(int32_t index) const {
    if (index < 0 || index >= MemberCount || GameActors == nullptr) return nullptr;
    return GameActors->GetActor(GetMemberId(index));
}

bool TQorgPartyInfo::IsMember(int32_t actorId) const {
    for (int32_t i = 0; i < MemberCount; ++i)
        if (GetMemberId(i) == actorId) return true;
    return false;
}

// Does nothing when the party is full, the actor is already in it, or the id is out of range or
// unknown. The hero's map graphic is not refreshed here.
void TQorgPartyInfo::AddMember(int32_t actorId) {
    if (actorId < 1 || actorId > kMaxId || MemberCount >= kMaxMembers || IsMember(actorId)) return;
    if (GameActors == nullptr || GameActors->FindItem(actorId) == nullptr) return;
    // Brings the block to exactly the counted entries, so the insert below lands at its end.
    Members.resize(static_cast<size_t>(MemberCount) * 2);
    InsertLE16(Members, MemberCount, actorId);
    // The count must rise before the face is loaded, because RefreshFace refuses an index at or
    // beyond MemberCount.
    ++MemberCount;
    RefreshFace(MemberCount - 1);
}

void TQorgPartyInfo::RemoveMember(int32_t actorId) {
    for (int32_t i = 0; i < MemberCount; ++i) {
        if (GetMemberId(i) != actorId) continue;
        // Later members move up one position, and since faces belong to positions, each moved one
        // is loaded again. With members 1, 2, 3, removing 1 reloads positions 0 and 1 for actors 2
        // and 3.
        EraseLE16(Members, i);
        // The count drops only afterwards, so each moved position still
        // counts as a member while its face is loaded.
        for (int32_t j = i; j < MemberCount - 1; ++j) RefreshFace(j);
        --MemberCount;
        return;
    }
}

// The sheet stays owned by this object. The index is checked against the party's maximum size, not
// against the present members.
TGlimraSheet* TQorgPartyInfo::GetFaceSheet(int32_t index) {
    if (index < 0 || index >= kMaxMembers) return nullptr;
    return FFaceSheets[static_cast<size_t>(index)].get();
}

void TQorgPartyInfo::RefreshFace(int32_t index) {
    if (index < 0 || index >= MemberCount || index >= kMaxMembers) return;
    TQorgPlayerItem* member = GetMember(index);
    if (member == nullptr) return;
    LoadFaceCell(*FFaceSheets[static_cast<size_t>(index)], member->GetFaceName(),
                 member->GetFaceIndex());
}

// ---- Inventory

int32_t TQorgPartyInfo::GetItemId(int32_t index) const {
    if (index < 0 || index >= ItemCount) return 0;
    return GetLE16(ItemIds, index);
}

int32_t TQorgPartyInfo::GetItemCountAt(int32_t index) const {
    if (index < 0 || index >= ItemCount) return 0;
    return ItemCounts[static_cast<size_t>(index)];
}

int32_t TQorgPartyInfo::GetItemUsesAt(int32_t index) const {
    if (index < 0 || index >= ItemCount) return 0;
    return ItemUses[static_cast<size_t>(index)];
}

// Searches from the start and does not rely on the id order; -1 means the party carries none.
int32_t TQorgPartyInfo::FindEntry(int32_t itemId) const {
    for (int32_t i = 0; i < ItemCount; ++i)
        if (GetItemId(i) == itemId) return i;
    return -1;
}

int32_t TQorgPartyInfo::GetItemCount(int32_t itemId) const {
    // An item not carried gives index -1, which GetItemCountAt turns into 0.
    return GetItemCountAt(FindEntry(itemId));
}

// Counts slots, not members: one member wearing the item in two slots adds 2.
int32_t TQorgPartyInfo::GetEquippedCount(int32_t itemId) const {
    if (itemId < 1) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < MemberCount; ++i) {
        const TQorgPlayerItem* member = GetMember(i);
        for (int32_t slot = 0; member != nullptr && slot < TQorgPlayerItem::kSlotCount; ++slot)
            if (member->GetEquipment(slot) == itemId) ++count;
    }
    return count;
}

bool TQorgPartyInfo::HasItem(int32_t itemId) const {
    return GetItemCount(itemId) > 0 || GetEquippedCount(itemId) > 0;
}

// Keeps the entries in ascending id order with one entry per id. With ids 3 and 9, gaining 5 stops
// at index 1 and inserts there. The early stop depends on that order: were 5 stored behind 9, a
// second entry for 5 would appear.
void TQorgPartyInfo::GainItem(int32_t itemId, int32_t n) {
    if (itemId < 1 || itemId > kMaxId || n <= 0) return;
    int32_t at = 0;
    for (; at < ItemCount; ++at) {
        const int32_t id = GetItemId(at);
        if (id == itemId) {
            uint8_t& quantity = ItemCounts[static_cast<size_t>(at)];
            // Pieces beyond kMaxQuantity are lost without notice.
            quantity = static_cast<uint8_t>(Clamp64(int64_t{quantity} + n, 0, kMaxQuantity));
            return;
        }
        if (id > itemId) break;
    }
    InsertLE16(ItemIds, at, itemId);
    ItemCounts.insert(ItemCounts.begin() + at, static_cast<uint8_t>(std::min(n, kMaxQuantity)));
    ItemUses.insert(ItemUses.begin() + at, uint8_t{0});
    ++ItemCount;
}

// Takes the index unchecked and shifts all three vectors together, so indexes and references into
// them must not be used afterwards.
void TQorgPartyInfo::RemoveEntry(int32_t index) {
    EraseLE16(ItemIds, index);
    ItemCounts.erase(ItemCounts.begin() + index);
    ItemUses.erase(ItemUses.begin() + index);
    --ItemCount;
}

// Touches only carried items, never equipment. Losing more than is there simply empties the entry.
void TQorgPartyInfo::LoseItem(int32_t itemId, int32_t n) {
    if (n <= 0) return;
    const int32_t at = FindEntry(itemId);
    if (at < 0) return;
    uint8_t& quantity = ItemCounts[static_cast<size_t>(at)];
    quantity = static_cast<uint8_t>(Clamp64(int64_t{quantity} - n, 0, kMaxQuantity));
    // The use count belongs to the whole entry, not to one piece, so after any loss the remaining
    // pieces start unused.
    ItemUses[static_cast<size_t>(at)] = 0;
    // Removal comes last because quantity refers into the vector that RemoveEntry shortens.
    if (quantity == 0) RemoveEntry(at);
}

void TQorgPartyInfo::UseItem(int32_t itemId) {
    const TQorItemItem& item = *DbItems->ItemById(itemId);
    // An item with Uses 0 is never used up.
    if (item.Uses == 0) return;
    const int32_t at = FindEntry(itemId);
    if (at < 0) return;
    uint8_t& uses = ItemUses[static_cast<size_t>(at)];
    ++uses;
    // With Uses 3, the first two uses only raise the counter; the third takes one piece away, and
    // LoseItem sets the counter back to 0.
    if (uses >= item.Uses) LoseItem(itemId, 1);
}

// Judges the item's data and the current scene, not whether the party holds the item; callers
// check that separately. In a scene other than menu or battle the answer is always no.
bool TQorgPartyInfo::CanUseItem(int32_t itemId) {
    if (itemId == 0 || DbItems == nullptr || GameSystem == nullptr) return false;
    const TQorItemItem* item = DbItems->FindItem(itemId);
    if (item == nullptr) return false;
    // Stays null for other item types and when no skill is found, so both skill branches below
    // test it before use.
    const TQorSkillItem* skill = item->ItemType == itSkillItem && DbSkills != nullptr
                                     ? DbSkills->FindItem(item->SkillId)
                                     : nullptr;
    switch (GameSystem->Scene) {
        case scMenu:
            switch (item->ItemType) {
                case itMedicine:
                case itSkillBook:
                case itStatRaise:
                    return true;
                case itSwitchItem:
                    return item->SwitchOnMap;
                case itSkillItem:
                    if (skill == nullptr) return false;
                    switch (skill->SkillType) {
                        case stTeleport:
                        case stEscape:
                            return MapMoveSkillPossible(skill->SkillType);
                        case stSwitch:
                            return skill->UsableOnMap;
                        case stNormal:
                            return MenuSkillItemUsable(*item, *skill, *this);
                        default:
                            return false;
                    }
                default:
                    return false;
            }
        case scBattle:
            switch (item->ItemType) {
                case itMedicine:
                    return !item->MapOnly;
                case itSwitchItem:
                    return item->SwitchInBattle;
                case itSkillItem:
                    return skill != nullptr &&
                           (skill->SkillType == stNormal ||
                            (skill->SkillType == stSwitch && skill->UsableInBattle));
                default:
                    return false;
            }
        default:
            return false;
    }
}

// ---- Gold and timer

void TQorgPartyInfo::GainGold(int32_t n) {
    // A negative n takes gold away, and the result stays between 0 and kMaxGold.
    Gold = Clamp64(int64_t{Gold} + n, 0, kMaxGold);
}

void TQorgPartyInfo::LoseGold(int32_t n) {
    Gold = Clamp64(int64_t{Gold} - n, 0, kMaxGold);
}

void TQorgPartyInfo::SetTimer(int32_t seconds) {
    // The extra 59 frames make the first second last in full: 10 seconds become 659 frames, and 60
    // updates pass before 599 is reached. Negative seconds give 0.
    TimerFrames = Clamp64(int64_t{seconds} * 60 + 59, 0, kMaxTimerFrames);
}

// Leaves TimerFrames alone, as StopTimer does, so a stopped timer can go on from where it was. The
// time itself comes from SetTimer.
void TQorgPartyInfo::StartTimer(bool visible, bool inBattle) {
    TimerRunning = true;
    TimerVisible = visible;
    TimerInBattle = inBattle;
}

void TQorgPartyInfo::StopTimer() {
    TimerRunning = TimerVisible = TimerInBattle = false;
}

// Pages are refreshed only when the count crosses into a new second, as from 600 to 599, not on
// every frame.
void TQorgPartyInfo::UpdateTimer() {
    if (!TimerRunning || TimerFrames <= 0) return;
    --TimerFrames;
    // Pages may test the timer: the shown second changed.
    if (TimerFrames % 60 == 59 && GameMap != nullptr && GameMap->Events)
        GameMap->Events->RefreshPages();
    if (GetTimerSeconds() == 0) StopTimer();
}

// ---- Counters

void TQorgPartyInfo::AddBattle() {
    // Unlike gold, the counters below have no upper limit here.
    Battles = WrapAdd(Battles, 1);
}
void TQorgPartyInfo::AddVictory() {
    Victories = WrapAdd(Victories, 1);
}
void TQorgPartyInfo::AddDefeat() {
    Defeats = WrapAdd(Defeats, 1);
}
void TQorgPartyInfo::AddEscape() {
    Escapes = WrapAdd(Escapes, 1);
}
void TQorgPartyInfo::AddStep() {
    Steps = WrapAdd(Steps, 1);
}
void TQorgPartyInfo::AddTurn() {
    Turns = WrapAdd(Turns, 1);
}

// With every 3 and first 2 this holds on turns 2, 5, 8 and so on; the comparison with first keeps
// earlier turns out. With every 0 it holds on turn first alone, which also avoids a division by
// zero.
bool TQorgPartyInfo::IsTurn(int32_t every, int32_t first) const {
    if (every == 0) return Turns == first;
    return Turns >= first && Mod(Turns, every) == Mod(first, every);
}

// Divides by MemberCount and drops the fraction, so levels 5 and 8 give 6. A result of 0, as for
// an empty party, becomes 1, so callers may divide by it.
int32_t TQorgPartyInfo::AverageOver(int32_t (*value)(TQorgPlayerItem&)) {
    int64_t sum = 0;
    for (int32_t i = 0; i < MemberCount; ++i)
        if (TQorgPlayerItem* m = GetMember(i)) sum += value(*m);
    const int64_t average = MemberCount > 0 ? sum / MemberCount : 0;
    return average == 0 ? 1 : static_cast<int32_t>(average);
}

int32_t TQorgPartyInfo::GetAverageAgility() {
    return AverageOver([](TQorgPlayerItem& m) { return m.GetAgility(); });
}

int32_t TQorgPartyInfo::GetAverageLevel() {
    return AverageOver([](TQorgPlayerItem& m) { return m.GetLevel(); });
}

// HP weighs twice as much as SP, and both are summed over the party before dividing, so members
// with large maximums count for more. HP 50 of 100 with full SP gives (1 + 1) * 100 / 3, cut to
// 66, so the exhaustion is 34. An empty party gives 100.
int32_t TQorgPartyInfo::GetExhaustionPercent() {
    int64_t hp = 0, maxHP = 0, sp = 0, maxSP = 0;
    for (int32_t i = 0; i < MemberCount; ++i) {
        TQorgPlayerItem* m = GetMember(i);
        if (m == nullptr) continue;
        hp += m->HP;
        maxHP += m->GetMaxHP();
        sp += m->SP;
        maxSP += m->GetMaxSP();
    }
    // An empty party has no maximum to divide by, and HP above the maximum
    // (a lowered curve) overfills: both are held to the percent scale.
    if (maxHP <= 0) maxHP = 1;
    if (maxSP <= 0) maxSP = 1;
    long double fill =
        (static_cast<long double>(hp) / maxHP * 2 + static_cast<long double>(sp) / maxSP) * 100 / 3;
    // Bounds the value before Trunc, so an extreme ratio still fits the integer; the last clamp
    // then sets the real range of 0 to 100.
    fill = std::clamp(fill, -1000.0L, 1000.0L);
    return std::clamp(100 - Trunc(fill), 0, 100);
}

// Asks whether a member can be given a command, a different test from the CanAct used for menu
// items. An empty party gives false.
bool TQorgPartyInfo::AnyMemberCanAct() {
    for (int32_t i = 0; i < MemberCount; ++i) {
        TQorgPlayerItem* m = GetMember(i);
        if (m != nullptr && m->CanChooseCommand()) return true;
    }
    return false;
}
