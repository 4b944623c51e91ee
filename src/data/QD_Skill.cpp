/*
 * Gives skill records their starting values, describes their fields to the catalog code by number,
 * and shortens their condition and attribute tables before saving. Construction goes through
 * Clear, and the defaults in DescribeField repeat the values set there. The two tables are each
 * described by a pair of fields, a count and the bytes.
 */
#include "data/QD_Skill.h"

#include "data/QD_DbCounts.h"

TQorSkillItem::TQorSkillItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

// A cleared skill targets one enemy and costs no SP, and all its Affect flags are off, so it has
// to be told which values it changes.
void TQorSkillItem::Clear() {
    Name.clear();
    Description.clear();
    UseMessage1.clear();
    UseMessage2.clear();
    FailureMessage = 0;
    SkillType = stNormal;
    SPCost = 0;
    Scope = ssOneEnemy;
    SwitchId = 1;
    AnimationId = 1;
    Sound.Clear();
    // These two defaults are opposites, so they cannot be merged: a cleared skill has the map flag
    // on and the battle flag off.
    UsableOnMap = true;
    UsableInBattle = false;
    PhysicalInfluence = 0;
    MagicInfluence = 3;
    Variance = 4;
    Power = 0;
    SuccessRate = 100;
    AffectHP = false;
    AffectSP = false;
    AffectAttack = false;
    AffectDefense = false;
    AffectSpirit = false;
    AffectAgility = false;
    Absorb = false;
    IgnoreDefense = false;
    Conditions.Clear();
    Attributes.Clear();
    ChangesResistance = false;
}

// An id with no case leaves v untouched. The numbers have gaps, such as 5, 6 and 26 to 30, and
// identify the fields, so renumbering a case would tie stored data to another member.
void TQorSkillItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&Description, true);
            break;
        case 3:
            v.SetString(&UseMessage1, true);
            break;
        case 4:
            v.SetString(&UseMessage2, true);
            break;
        case 7:
            v.SetInteger(&FailureMessage, 0);
            break;
        case 8:
            // The 1 is a size in bytes, not a default; the starting type stNormal comes from Clear
            // alone. Scope below works the same way.
            v.SetFixed(&SkillType, 1);
            break;
        case 11:
            v.SetInteger(&SPCost, 0);
            break;
        case 12:
            v.SetFixed(&Scope, 1);
            break;
        case 13:
            v.SetInteger(&SwitchId, 1);
            break;
        case 14:
            v.SetInteger(&AnimationId, 1);
            break;
        case 16:
            // Sound is a record with fields of its own, so it is passed on whole instead of being
            // listed here.
            v.SetRecord(&Sound);
            break;
        case 18:
            v.SetBoolean(&UsableOnMap, true);
            break;
        case 19:
            v.SetBoolean(&UsableInBattle, false);
            break;
        case 21:
            v.SetInteger(&PhysicalInfluence, 0);
            break;
        case 22:
            v.SetInteger(&MagicInfluence, 3);
            break;
        case 23:
            v.SetInteger(&Variance, 4);
            break;
        case 24:
            v.SetInteger(&Power, 0);
            break;
        case 25:
            v.SetInteger(&SuccessRate, 100);
            break;
        case 31:
            v.SetBoolean(&AffectHP, false);
            break;
        case 32:
            v.SetBoolean(&AffectSP, false);
            break;
        case 33:
            v.SetBoolean(&AffectAttack, false);
            break;
        case 34:
            v.SetBoolean(&AffectDefense, false);
            break;
        case 35:
            v.SetBoolean(&AffectSpirit, false);
            break;
        case 36:
            v.SetBoolean(&AffectAgility, false);
            break;
        case 37:
            v.SetBoolean(&Absorb, false);
            break;
        case 38:
            v.SetBoolean(&IgnoreDefense, false);
            break;
        case 41:
            // The count has its own field beside the bytes, so both cases must refer to the same
            // table.
            Conditions.DescribeCount(v);
            break;
        case 42:
            Conditions.DescribeBytes(v);
            break;
        case 43:
            Attributes.DescribeCount(v);
            break;
        case 44:
            Attributes.DescribeBytes(v);
            break;
        case 45:
            v.SetBoolean(&ChangesResistance, false);
            break;
        default:
            break;
    }
}

void TQorSkillItem::SaveToStream(TStream& stream) {
    // Entries here default to 0, not to a rank as for actors and enemies: 0, 1, 0, 0 shrinks to 0,
    // 1. Trimming has to come before the base class writes, or the untrimmed counts and bytes
    // would be stored.
    TrimByteTable(Conditions, 0, DbConditionCount());
    TrimByteTable(Attributes, 0, DbAttributeCount());
    TCatalogItem::SaveToStream(stream);
}
