/*
 * Gives enemy records and their battle actions their starting values, ties field numbers to
 * members, and works out percentages for battle rules. The constructors go through Clear, so a new
 * record and a cleared one start alike. DescribeField then hands the catalog code the member
 * behind a field number, mostly with that same starting value. Saving trims the rank tables first,
 * so it also changes the record in memory.
 */
#include "data/QD_Monster.h"

#include "data/QD_DbCounts.h"

// Multiplies before dividing, so the fraction is cut only once: 50 of 200 gives 5000 / 200 = 25,
// while 1 of 300 gives 100 / 300 = 0 although something is left.
int32_t PercentOfMax(int32_t value, int32_t maximum) {
    if (maximum <= 0) return 0;
    // The product wraps in 32 bits, like all of the battle rules' integer arithmetic.
    int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(value) * 100u);
    // A value of 21474837 wraps to -2147483596 above, so the result can be negative for a positive
    // value.
    return scaled / maximum;
}

// Starts as basic action 0 with no condition. The skill, transform and switch ids start at 1 even
// while the kind or flag that uses them is off.
void TQorMonsterActItem::Clear() {
    ActionKind = 0;
    BasicAction = 0;
    SkillId = 1;
    TransformId = 1;
    ConditionKind = acAlways;
    ConditionA = 0;
    ConditionB = 0;
    ConditionSwitch = 1;
    SwitchOnFlag = false;
    SwitchOnId = 1;
    SwitchOffFlag = false;
    SwitchOffId = 1;
    Rating = 50;
}

// The second argument of SetInteger and SetBoolean repeats the value from Clear, so the two must
// change together. For SetFixed it is a size in bytes: ActionKind starts at 0, not 1.
void TQorMonsterActItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetFixed(&ActionKind, 1);
            break;
        case 2:
            v.SetFixed(&BasicAction, 1);
            break;
        case 3:
            v.SetInteger(&SkillId, 1);
            break;
        case 4:
            v.SetInteger(&TransformId, 1);
            break;
        case 5:
            v.SetFixed(&ConditionKind, 1);
            break;
        case 6:
            v.SetInteger(&ConditionA, 0);
            break;
        case 7:
            v.SetInteger(&ConditionB, 0);
            break;
        case 8:
            v.SetInteger(&ConditionSwitch, 1);
            break;
        case 9:
            v.SetBoolean(&SwitchOnFlag, false);
            break;
        case 10:
            v.SetInteger(&SwitchOnId, 1);
            break;
        case 11:
            v.SetBoolean(&SwitchOffFlag, false);
            break;
        case 12:
            v.SetInteger(&SwitchOffId, 1);
            break;
        case 13:
            v.SetInteger(&Rating, 50);
            break;
    }
}

TQorMonsterItem::TQorMonsterItem(int32_t id)
    : TCatalogItem(id),
      ConditionRanks(kDefaultConditionRank),
      AttributeRanks(kDefaultAttributeRank) {
    Clear();
}

void TQorMonsterItem::Clear() {
    Name.clear();
    GraphicName.clear();
    Hue = 0;
    MaxHP = 10;
    MaxSP = 10;
    Attack = 10;
    Defense = 10;
    Spirit = 10;
    Agility = 10;
    Transparent = false;
    Exp = 0;
    Gold = 0;
    DropItemId = 0;
    DropChance = 100;
    CriticalHits = false;
    CriticalChance = 30;
    OftenMisses = false;
    MonsterFlag28 = false;
    ConditionRanks.Clear();
    AttributeRanks.Clear();
    Actions.Clear();
    // Must come after Actions.Clear(), which would drop it again; a cleared enemy thus has an
    // action with id 1.
    Actions.GetOrCreateItem(1);
}

void TQorMonsterItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&GraphicName, true);
            break;
        case 3:
            v.SetInteger(&Hue, 0);
            break;
        case 4:
            v.SetInteger(&MaxHP, 10);
            break;
        case 5:
            v.SetInteger(&MaxSP, 10);
            break;
        case 6:
            v.SetInteger(&Attack, 10);
            break;
        case 7:
            v.SetInteger(&Defense, 10);
            break;
        case 8:
            v.SetInteger(&Spirit, 10);
            break;
        case 9:
            v.SetInteger(&Agility, 10);
            break;
        case 10:
            v.SetBoolean(&Transparent, false);
            break;
        case 11:
            v.SetInteger(&Exp, 0);
            break;
        case 12:
            v.SetInteger(&Gold, 0);
            break;
        case 13:
            v.SetInteger(&DropItemId, 0);
            break;
        case 14:
            v.SetInteger(&DropChance, 100);
            break;
        case 21:
            v.SetBoolean(&CriticalHits, false);
            break;
        case 22:
            v.SetInteger(&CriticalChance, 30);
            break;
        case 26:
            v.SetBoolean(&OftenMisses, false);
            break;
        case 28:
            v.SetBoolean(&MonsterFlag28, false);
            break;
        case 31:
            ConditionRanks.DescribeCount(v);
            break;
        case 32:
            ConditionRanks.DescribeBytes(v);
            break;
        case 33:
            AttributeRanks.DescribeCount(v);
            break;
        case 34:
            AttributeRanks.DescribeBytes(v);
            break;
        case 42:
            v.SetList(&Actions);
            break;
    }
}

void TQorMonsterItem::SaveToStream(TStream& stream) {
    // The rank passed here must equal the table's own default, so that dropped entries read the
    // same afterwards: condition ranks 1, 3, 1, 1 shrink to 1, 3 and the last two still read as 1.
    TrimByteTable(ConditionRanks, kDefaultConditionRank, DbConditionCount());
    TrimByteTable(AttributeRanks, kDefaultAttributeRank, DbAttributeCount());
    TCatalogItem::SaveToStream(stream);
}

double TQorMonsterItem::CriticalRate() const {
    if (!CriticalHits || CriticalChance <= 0) return 0.0;
    // Dividing 100.0 keeps the fraction: a chance of 30 gives about 3.33, not 3.
    return 100.0 / CriticalChance;
}

TQorMonsterItem* TQorMonster::ItemById(int32_t id) const {
    return RequireById(id, "Enemy %d does not exist");
}
