// Items: one record type for everything the party can carry, from plain
// items and the five kinds of equipment to medicine, skill books, stat
// raisers, skill items and switch items. Each field matters only for some
// kinds; the inventory, the actors, the shop, the menu and the battle read them.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

enum TQorItemType : uint8_t {
    itPlain = 0,
    itWeapon = 1,
    itShield = 2,
    itArmor = 3,
    itHelmet = 4,
    itAccessory = 5,
    itMedicine = 6,
    itSkillBook = 7,
    itStatRaise = 8,
    itSkillItem = 9,
    itSwitchItem = 10,
};

class TQorItemItem : public TCatalogItem {
  public:
    explicit TQorItemItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Cuts the condition and attribute tables to what the database can use
    // before writing; the player itself never writes the database.
    void SaveToStream(TStream& stream) override;

    // Actors beyond the stored table may equip or use the item.
    bool UsableBy(int32_t actorId) const { return UsableByTable.Get(actorId) != 0; }
    bool HasCondition(int32_t conditionId) const { return Conditions.Get(conditionId) != 0; }
    bool HasAttribute(int32_t attributeId) const { return Attributes.Get(attributeId) != 0; }
    void SetConditionCount(int32_t n) { Conditions.Resize(n, 0); }
    void SetAttributeCount(int32_t n) { Attributes.Resize(n, 0); }

    // Equipment slot 0..4 for weapon, shield, armour, helmet and accessory; -1 otherwise.
    int32_t EquipSlot() const;
    bool IsWeapon() const { return ItemType == itWeapon; }
    bool IsArmor() const { return ItemType >= itShield && ItemType <= itAccessory; }
    // Only the exact byte 1 makes a weapon two-handed.
    bool IsTwoHanded() const { return IsWeapon() && TwoHanded == 1; }

    AnsiString Description;
    uint8_t ItemType;
    int32_t Price;
    int32_t Uses;
    int32_t AttackBonus;
    int32_t DefenseBonus;
    int32_t SpiritBonus;
    int32_t AgilityBonus;
    uint8_t TwoHanded;
    int32_t AttackSPCost;
    int32_t WeaponHitRate;
    int32_t CriticalBonus;
    int32_t AttackAnimation;
    bool WeaponFirstStrike;
    bool DoubleAttack;
    bool AttackAll;
    bool IgnoreEvasion;
    bool PreventCritical;
    bool RaiseEvasion;
    bool HalfSPCost;
    bool NoTerrainDamage;
    uint8_t MedicineScope;
    int32_t RecoverHPPercent;
    int32_t RecoverHP;
    int32_t RecoverSPPercent;
    int32_t RecoverSP;
    bool MapOnly;
    bool FallenOnly;
    int32_t GainMaxHP;
    int32_t GainMaxSP;
    int32_t GainAttack;
    int32_t GainDefense;
    int32_t GainSpirit;
    int32_t GainAgility;
    uint8_t UseSkillMessages;
    int32_t SkillId;
    int32_t SwitchId;
    bool SwitchOnMap;
    bool SwitchInBattle;
    TCatalogByteTable UsableByTable{1};  // byte per actor
    TCatalogByteTable Conditions{0};     // byte per condition
    TCatalogByteTable Attributes{0};     // byte per attribute
    int32_t ConditionChance;
};

class TQorItem : public TCatalogOf<TQorItemItem> {
  public:
    TQorItemItem* ItemById(int32_t id) const { return RequireById(id, "Item %d not found"); }
};
