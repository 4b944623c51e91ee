/*
 * Describes an item record, which holds the fields of every item type side by side, whatever
 * ItemType says. Clear sets the start values and DescribeField links the fields to chunk ids, and
 * the two must agree on defaults. Three byte tables take two chunks each, a count and the bytes.
 * SaveToStream shortens two of them to the current database before the base class writes the
 * record, so saving can change the object itself.
 */
#include "data/QD_Item.h"

#include "data/QD_DbCounts.h"

TQorItemItem::TQorItemItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

// A field whose chunk is absent keeps the value set here. Most start at zero or false, but Uses,
// AttackAnimation, SkillId and SwitchId start at 1, WeaponHitRate at 90 and SwitchOnMap at true. A
// new field needs a line here as well as a case in DescribeField.
void TQorItemItem::Clear() {
    Name.clear();
    Description.clear();
    ItemType = itPlain;
    Price = 0;
    Uses = 1;
    AttackBonus = 0;
    DefenseBonus = 0;
    SpiritBonus = 0;
    AgilityBonus = 0;
    TwoHanded = 0;
    AttackSPCost = 0;
    WeaponHitRate = 90;
    CriticalBonus = 0;
    AttackAnimation = 1;
    WeaponFirstStrike = false;
    DoubleAttack = false;
    AttackAll = false;
    IgnoreEvasion = false;
    PreventCritical = false;
    RaiseEvasion = false;
    HalfSPCost = false;
    NoTerrainDamage = false;
    MedicineScope = 0;
    RecoverHPPercent = 0;
    RecoverHP = 0;
    RecoverSPPercent = 0;
    RecoverSP = 0;
    MapOnly = false;
    FallenOnly = false;
    GainMaxHP = 0;
    GainMaxSP = 0;
    GainAttack = 0;
    GainDefense = 0;
    GainSpirit = 0;
    GainAgility = 0;
    UseSkillMessages = 0;
    SkillId = 1;
    SwitchId = 1;
    SwitchOnMap = true;
    SwitchInBattle = false;
    UsableByTable.Clear();
    Conditions.Clear();
    Attributes.Clear();
    ConditionChance = 0;
}

void TQorItemItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&Description, true);
            break;
        case 3:
            v.SetFixed(&ItemType, 1);
            break;
        case 5:
            v.SetInteger(&Price, 0);
            break;
        case 6:
            v.SetInteger(&Uses, 1);
            break;
        case 11:
            v.SetInteger(&AttackBonus, 0);
            break;
        case 12:
            v.SetInteger(&DefenseBonus, 0);
            break;
        case 13:
            v.SetInteger(&SpiritBonus, 0);
            break;
        case 14:
            v.SetInteger(&AgilityBonus, 0);
            break;
        case 15:
            v.SetFixed(&TwoHanded, 1);
            break;
        case 16:
            v.SetInteger(&AttackSPCost, 0);
            break;
        case 17:
            // A rate of 90 is left out on writing and restored by Clear, while a rate of 0 differs
            // from the default and is written.
            v.SetInteger(&WeaponHitRate, 90);
            break;
        case 18:
            v.SetInteger(&CriticalBonus, 0);
            break;
        case 20:
            v.SetInteger(&AttackAnimation, 1);
            break;
        case 21:
            v.SetBoolean(&WeaponFirstStrike, false);
            break;
        case 22:
            v.SetBoolean(&DoubleAttack, false);
            break;
        case 23:
            v.SetBoolean(&AttackAll, false);
            break;
        case 24:
            v.SetBoolean(&IgnoreEvasion, false);
            break;
        case 25:
            v.SetBoolean(&PreventCritical, false);
            break;
        case 26:
            v.SetBoolean(&RaiseEvasion, false);
            break;
        case 27:
            v.SetBoolean(&HalfSPCost, false);
            break;
        case 28:
            v.SetBoolean(&NoTerrainDamage, false);
            break;
        case 31:
            v.SetFixed(&MedicineScope, 1);
            break;
        case 32:
            v.SetInteger(&RecoverHPPercent, 0);
            break;
        case 33:
            v.SetInteger(&RecoverHP, 0);
            break;
        case 34:
            v.SetInteger(&RecoverSPPercent, 0);
            break;
        case 35:
            v.SetInteger(&RecoverSP, 0);
            break;
        case 37:
            v.SetBoolean(&MapOnly, false);
            break;
        case 38:
            v.SetBoolean(&FallenOnly, false);
            break;
        case 41:
            v.SetInteger(&GainMaxHP, 0);
            break;
        case 42:
            v.SetInteger(&GainMaxSP, 0);
            break;
        case 43:
            v.SetInteger(&GainAttack, 0);
            break;
        case 44:
            v.SetInteger(&GainDefense, 0);
            break;
        case 45:
            v.SetInteger(&GainSpirit, 0);
            break;
        case 46:
            v.SetInteger(&GainAgility, 0);
            break;
        case 51:
            v.SetFixed(&UseSkillMessages, 1);
            break;
        case 53:
            v.SetInteger(&SkillId, 1);
            break;
        case 55:
            v.SetInteger(&SwitchId, 1);
            break;
        case 57:
            // True is the value left out here, so switching this off is what gets stored, the
            // reverse of SwitchInBattle below.
            v.SetBoolean(&SwitchOnMap, true);
            break;
        case 58:
            v.SetBoolean(&SwitchInBattle, false);
            break;
        case 61:
            // The count is a chunk of its own and may differ from the number of bytes stored. Ids
            // past the stored bytes read as the table's default.
            UsableByTable.DescribeCount(v);
            break;
        case 62:
            UsableByTable.DescribeBytes(v);
            break;
        case 63:
            Conditions.DescribeCount(v);
            break;
        case 64:
            Conditions.DescribeBytes(v);
            break;
        case 65:
            Attributes.DescribeCount(v);
            break;
        case 66:
            Attributes.DescribeBytes(v);
            break;
        case 67:
            v.SetInteger(&ConditionChance, 0);
            break;
        default:
            break;
    }
}

void TQorItemItem::SaveToStream(TStream& stream) {
    // Trimming comes before the write so that the count and byte chunks both describe the
    // shortened table. Bytes 0, 1, 0, 0 shrink to two entries, or to one if the database has a
    // single condition. With no database the limit is -1, and just the trailing zeros go.
    // UsableByTable is written at its full length.
    TrimByteTable(Conditions, 0, DbConditionCount());
    TrimByteTable(Attributes, 0, DbAttributeCount());
    TCatalogItem::SaveToStream(stream);
}

// Gives slots 0 to 4 for the five kinds of equipment. Any other type, itPlain included, gives -1,
// so a caller must test for that before using the result as an index.
int32_t TQorItemItem::EquipSlot() const {
    switch (ItemType) {
        case itWeapon:
            return 0;
        case itShield:
            return 1;
        case itArmor:
            return 2;
        case itHelmet:
            return 3;
        case itAccessory:
            return 4;
        default:
            return -1;
    }
}
