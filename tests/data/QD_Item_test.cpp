/*
 * Checks the item record: its many plain chunks, its three tables indexed by Id, and the small
 * rules built on the item type. A table is stored as a count chunk followed by a block chunk, and
 * the tables differ in what an Id without an entry means. That difference carries through to
 * writing, where the condition and attribute tables may be shortened but the table of users may
 * not.
 */
#include "data/QD_Item.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"

namespace {

using R = TQorItemItem;

std::unique_ptr<R> NewItem() {
    return std::make_unique<R>(1);
}

TEST(QD_Item, ChunkTableAndStartValues) {
    // The groups are numbers, booleans and the bytes written at any value. Among the booleans
    // SwitchOnMap alone starts as true.
    ExpectChunkTable<R>(NewItem,
                        {
                            {5, &R::Price, 0, "Price"},
                            {6, &R::Uses, 1, "Uses"},
                            {11, &R::AttackBonus, 0, "AttackBonus"},
                            {12, &R::DefenseBonus, 0, "DefenseBonus"},
                            {13, &R::SpiritBonus, 0, "SpiritBonus"},
                            {14, &R::AgilityBonus, 0, "AgilityBonus"},
                            {16, &R::AttackSPCost, 0, "AttackSPCost"},
                            {17, &R::WeaponHitRate, 90, "WeaponHitRate"},
                            {18, &R::CriticalBonus, 0, "CriticalBonus"},
                            {20, &R::AttackAnimation, 1, "AttackAnimation"},
                            {32, &R::RecoverHPPercent, 0, "RecoverHPPercent"},
                            {33, &R::RecoverHP, 0, "RecoverHP"},
                            {34, &R::RecoverSPPercent, 0, "RecoverSPPercent"},
                            {35, &R::RecoverSP, 0, "RecoverSP"},
                            {41, &R::GainMaxHP, 0, "GainMaxHP"},
                            {42, &R::GainMaxSP, 0, "GainMaxSP"},
                            {43, &R::GainAttack, 0, "GainAttack"},
                            {44, &R::GainDefense, 0, "GainDefense"},
                            {45, &R::GainSpirit, 0, "GainSpirit"},
                            {46, &R::GainAgility, 0, "GainAgility"},
                            {53, &R::SkillId, 1, "SkillId"},
                            {55, &R::SwitchId, 1, "SwitchId"},
                            {67, &R::ConditionChance, 0, "ConditionChance"},
                        },
                        {
                            {21, &R::WeaponFirstStrike, false, "WeaponFirstStrike"},
                            {22, &R::DoubleAttack, false, "DoubleAttack"},
                            {23, &R::AttackAll, false, "AttackAll"},
                            {24, &R::IgnoreEvasion, false, "IgnoreEvasion"},
                            {25, &R::PreventCritical, false, "PreventCritical"},
                            {26, &R::RaiseEvasion, false, "RaiseEvasion"},
                            {27, &R::HalfSPCost, false, "HalfSPCost"},
                            {28, &R::NoTerrainDamage, false, "NoTerrainDamage"},
                            {37, &R::MapOnly, false, "MapOnly"},
                            {38, &R::FallenOnly, false, "FallenOnly"},
                            {57, &R::SwitchOnMap, true, "SwitchOnMap"},
                            {58, &R::SwitchInBattle, false, "SwitchInBattle"},
                        },
                        {
                            {3, &R::ItemType, 0, "ItemType"},
                            {15, &R::TwoHanded, 0, "TwoHanded"},
                            {31, &R::MedicineScope, 0, "MedicineScope"},
                            {51, &R::UseSkillMessages, 0, "UseSkillMessages"},
                        });
}

TEST(QD_Item, FreshItemWritesOnlyTheAlwaysWrittenChunks) {
    R item(1);
    // 3, 15, 31 and 51 are the bytes of the third group above. 62, 64 and 66 are the table blocks,
    // written even when empty, while their count chunks 61, 63 and 65 are left out at zero.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(item)), (std::vector<int32_t>{3, 15, 31, 51, 62, 64, 66}));
    LoadBytes(item, RecordBytes({TextChunk(1, "Potion"), TextChunk(2, "Heals"),
                                 TextChunk(4, "undescribed")}));
    EXPECT_EQ(item.Name, "Potion");
    EXPECT_EQ(item.Description, "Heals");
}

TEST(QD_Item, PerIdTablesAndTheirDefaults) {
    R item(1);
    // Id n reads entry n - 1. Users 0, 1 bar Id 1 and admit Id 2. Conditions 1, 0, 5 hold for Ids
    // 1 and 3, as any nonzero byte counts. The attribute count says 4 but two bytes are present,
    // so Ids 3 and 4 read as not set.
    LoadBytes(item, RecordBytes({IntChunk(61, 2), RawChunk(62, Bytes({0, 1})), IntChunk(63, 3),
                                 RawChunk(64, Bytes({1, 0, 5})), IntChunk(65, 4),
                                 RawChunk(66, Bytes({0, 1}))}));  // count above the block
    struct Case {
        int32_t id;
        bool usable, condition, attribute;
    };
    // Ids outside a table, including 0 and -1, count as usable but as having no condition and no
    // attribute.
    for (Case c :
         {Case{-1, true, false, false}, Case{0, true, false, false}, Case{1, false, true, false},
          Case{2, true, false, true}, Case{3, true, true, false}, Case{4, true, false, false},
          Case{5, true, false, false}}) {
        EXPECT_EQ(item.UsableBy(c.id), c.usable) << c.id;
        EXPECT_EQ(item.HasCondition(c.id), c.condition) << c.id;
        EXPECT_EQ(item.HasAttribute(c.id), c.attribute) << c.id;
    }
    // Growing from 3 to 5 keeps the existing entries and adds zeros, so Id 3 stays set and Id 5 is
    // not.
    item.SetConditionCount(5);
    EXPECT_TRUE(item.HasCondition(3));
    EXPECT_FALSE(item.HasCondition(5));
    item.Clear();
    EXPECT_TRUE(item.UsableBy(1));
    EXPECT_FALSE(item.HasCondition(1));
}

TEST(QD_Item, EquipSlotAndWeaponKinds) {
    struct Case {
        uint8_t type;
        int32_t slot;
        bool weapon, armor;
    };
    // Slots follow the types from weapon, 0, to accessory, 4. Other types, even an unknown 200,
    // give -1. Armor means slots 1 to 4, so a weapon is equipment but not armor.
    for (Case c : {Case{itPlain, -1, false, false}, Case{itWeapon, 0, true, false},
                   Case{itShield, 1, false, true}, Case{itArmor, 2, false, true},
                   Case{itHelmet, 3, false, true}, Case{itAccessory, 4, false, true},
                   Case{itMedicine, -1, false, false}, Case{itSwitchItem, -1, false, false},
                   Case{200, -1, false, false}}) {
        R item(1);
        item.ItemType = c.type;
        EXPECT_EQ(item.EquipSlot(), c.slot) << int(c.type);
        EXPECT_EQ(item.IsWeapon(), c.weapon) << int(c.type);
        EXPECT_EQ(item.IsArmor(), c.armor) << int(c.type);
    }
    R sword(1);
    sword.ItemType = itWeapon;
    sword.TwoHanded = 1;
    EXPECT_TRUE(sword.IsTwoHanded());
    // Exactly 1 marks a two-handed weapon; other nonzero values do not.
    sword.TwoHanded = 2;
    EXPECT_FALSE(sword.IsTwoHanded());
    R shield(1);
    shield.ItemType = itShield;
    // The mark has no effect on a type other than weapon.
    shield.TwoHanded = 1;
    EXPECT_FALSE(shield.IsTwoHanded());
}

TEST(QD_Item, WritingCutsConditionAndAttributeTablesButNotUsers) {
    R item(1);
    // Zero here means that the Id may not use the item, while a missing entry means that it may.
    // Cutting these trailing zeros would make the item usable by Ids 1 to 4, so the count must
    // survive.
    item.UsableByTable.Resize(4, 0);
    item.SetConditionCount(6);
    // Set takes the Id, counted from 1. With Ids 2 and 5 set, entry 6 is the one trailing zero,
    // which leaves a count of 5.
    item.Conditions.Set(2, 1);
    item.Conditions.Set(5, 1);
    item.SetAttributeCount(4);
    item.Attributes.Set(1, 1);

    R back(1);
    LoadBytes(back, SavedBytes(item));  // no database: only trailing zeros go
    EXPECT_EQ(back.UsableByTable.Count, 4);
    EXPECT_EQ(back.Conditions.Count, 5);
    EXPECT_EQ(back.Attributes.Count, 1);

    {
        TScopedDataBase db;
        // Limits conditions to 3 and attributes to 0. Saving has to happen inside this block,
        // while the counts are in force.
        db.SetCounts(3, 0);
        LoadBytes(back, SavedBytes(item));
    }
    // Cut to the database's count: Id 5 is lost and Id 2 kept. Entry 3 is zero and stays, so
    // trailing zeros are not removed in this case.
    EXPECT_EQ(back.Conditions.Count, 3);
    EXPECT_TRUE(back.HasCondition(2));
    EXPECT_EQ(back.Attributes.Count, 0);
    // The table of users keeps its length with or without a database.
    EXPECT_EQ(back.UsableByTable.Count, 4);
}

}  // namespace
