// The run-time actors: the saved form byte for byte and its repair of
// damaged payloads, the experience curve (also for damaged levels), the
// level-up lines, names and graphics, equipment with the two-handed rule,
// the actor's battler rules, and the draws of the automatic battle action.
#include "world/QGD_Player.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"
#include "world/QGD_Screen.h"
#include "world/WorldFixtures.h"

namespace {

class PlayerTest : public worldfix::WorldTest {
  protected:
    // Actor 1 with small round curves: max HP 50, max SP 20, stats 10.
    void SetUp() override {
        // The base set-up must come first, because the lines below already look up actor 1 in the
        // database.
        WorldTest::SetUp();
        TQorPlayerItem& a = *DbActors->FindItem(1);
        a.Name = "Hero";
        for (int32_t level = 1; level <= 50; ++level) {
            // The two maxima grow by one per level, so level 1 has 50 HP and level 2 has 51, while
            // the other four curves stay at 10. A test can then tell a level change from its HP.
            a.SetCurve(0, level, 50 + level - 1);
            a.SetCurve(1, level, 20 + level - 1);
            for (int32_t p = 2; p < 6; ++p) a.SetCurve(p, level, 10);
        }
        // Run-time actors take their start values when they are created, so they have to be built
        // again after the curves change. Tests that alter start levels or add actors call it once
        // more for the same reason.
        Restart();
    }
    TQorPlayerItem& Db(int32_t id = 1) { return *DbActors->FindItem(id); }
};

// Each chunk is a number, a length and its data, and a single zero ends the record. The equipment
// block has 10 bytes for five slots of two bytes each. The condition block 0x52 is written with
// length 0 and no count chunk 0x51 before it, which is the state of an actor whose conditions were
// not looked at yet.
TByteVec FreshActorBytes() {
    return Bytes({0x01, 0x01, 0x01,                                      // name: the marker
                  0x02, 0x01, 0x01,                                      // title: the marker
                  0x1F, 0x01, 0x01,                                      // level 1
                  0x20, 0x01, 0x00,                                      // exp 0
                  0x21, 0x01, 0x00, 0x22, 0x01, 0x00,                    // max HP and SP plus
                  0x33, 0x01, 0x00, 0x34, 0x00,                          // no skills
                  0x3D, 0x0A, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0,  // no equipment
                  0x47, 0x01, 50,   0x48, 0x01, 20,                      // HP, SP
                  0x52, 0x00,                                            // conditions
                  0x00});
}

TEST_F(PlayerTest, FreshActorWritesTheStartRecord) {
    EXPECT_EQ(SavedBytes(Actor()), FreshActorBytes());
}

TEST_F(PlayerTest, QueryingConditionsGrowsTheSavedTable) {
    // Asking for the top condition grows the table to one two-byte entry per database condition,
    // here one. The save then gains the count chunk 0x51 and two zero bytes, although the actor
    // has no condition.
    Actor().GetTopCondition();
    const TByteVec bytes = SavedBytes(Actor());
    const TByteVec tail = Bytes({0x51, 0x01, 0x01, 0x52, 0x02, 0x00, 0x00, 0x00});
    // Guards the iterator arithmetic below, which would start before the buffer if the save were
    // shorter than the expected tail.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(TByteVec(bytes.end() - static_cast<ptrdiff_t>(tail.size()), bytes.end()), tail);
}

TEST_F(PlayerTest, LoadThenSaveIsIdentical) {
    // Adds skill 2 so that both ids learned below exist, and the next line makes item 1 a weapon,
    // so that it fits slot 0.
    DbSkills->AddItem();
    DbItems->FindItem(1)->ItemType = itWeapon;
    TQorgPlayerItem& a = Actor();
    a.SetName("Bob");
    a.SetCharset("Other", 3, true);
    a.SetFace("Faces", 2);
    a.GainExp(500, false);
    a.ChangeParam(3, -7);
    // Skill 2 is learned before skill 1, yet the loaded actor has skill 1 at index 0: the list is
    // kept by id and not by the order of learning.
    a.LearnSkill(2);
    a.LearnSkill(1);
    a.SetEquipmentDirect(0, 1);
    a.AddCondition(1);
    const TByteVec saved = SavedBytes(*GameActors);
    TQorgPlayer other;
    LoadBytes(other, saved);
    EXPECT_EQ(SavedBytes(other), saved);
    EXPECT_EQ(other.GetActor(1)->GetName(), "Bob");
    EXPECT_EQ(other.GetActor(1)->GetSkill(0), 1);
    EXPECT_EQ(other.GetActor(1)->GetEquipment(0), 1);
}

TEST_F(PlayerTest, DamagedRecordsLoadConsistent) {
    // Counts and blocks must agree after loading, and the smaller side wins: a count of 5 with 2
    // bytes leaves one skill, and a count of 1 with 6 bytes leaves one condition. Numbers use
    // seven bits per byte with the high group first, so 8F FF FF FF 7F is -1 and gives no entries
    // or level 1, while 87 FF FF FF 7F is INT32_MAX and is cut to level 99.
    struct Case {
        const char* What;
        TByteVec Payload;
        int32_t Skills, Conditions, Level;
    } cases[] = {
        {"skill count beyond its block", Bytes({0x33, 0x01, 0x05, 0x34, 0x02, 0x07, 0x00, 0x00}), 1,
         0, 1},
        {"negative counts",
         Bytes({0x33, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x51, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F,
                0x00}),
         0, 0, 1},
        {"condition block longer than its count",
         Bytes({0x51, 0x01, 0x01, 0x52, 0x06, 1, 0, 2, 0, 3, 0, 0x00}), 0, 1, 1},
        {"huge level", Bytes({0x1F, 0x05, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}), 0, 0, 99},
        {"negative level", Bytes({0x1F, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TQorgPlayerItem a(1);
        LoadBytes(a, c.Payload);
        EXPECT_EQ(a.SkillCount, c.Skills);
        EXPECT_EQ(a.Skills.size(), static_cast<size_t>(c.Skills) * 2);
        EXPECT_EQ(a.ConditionCount(), c.Conditions);
        EXPECT_EQ(a.Level, c.Level);
        // The repair has to be finished after one load: saving the repaired actor, loading it
        // again and saving once more may not change a byte.
        TQorgPlayerItem b(1);
        LoadBytes(b, SavedBytes(a));
        EXPECT_EQ(SavedBytes(b), SavedBytes(a));
    }
}

TEST_F(PlayerTest, ListHasOneEntryPerDatabaseActorWithItsId) {
    DbActors->GetOrCreateItem(5)->Name = "Five";  // ids 1 and 5: a gap
    Restart();
    ASSERT_EQ(GameActors->Count(), 2);
    // GetItem takes a position from 0 and GetActor takes a database id, so with ids 1 and 5 the
    // second entry is position 1 but actor 5. Number 2 fails for both, once as the gap and once as
    // the position past the end.
    EXPECT_EQ(GameActors->GetItem(1)->Id, 5);
    EXPECT_EQ(GameActors->GetActor(5)->GetName(), "Five");
    EXPECT_THROW(GameActors->GetActor(2), Exception);
    EXPECT_THROW(GameActors->GetItem(2), Exception);
    // A save with an actor the database lost and without one it gained.
    const TByteVec save =
        Concat({Bytes({0x02, 0x01}), FreshActorBytes(), Bytes({0x09}), FreshActorBytes()});
    // The save holds actors 1 and 9. Actor 9 has no database entry and is dropped, and actor 5,
    // absent from the save, is still there afterwards, so the list follows the database and not
    // the file.
    LoadBytes(*GameActors, save);
    ASSERT_EQ(GameActors->Count(), 2);
    EXPECT_EQ(GameActors->GetItem(0)->Id, 1);
    EXPECT_EQ(GameActors->GetItem(1)->Id, 5);
    EXPECT_EQ(GameActors->GetActor(5)->GetName(), "Five");
}

// With base 30 and acceleration 30, level 2 needs 30 and level 3 adds 54, which makes 84. The
// extra value is added once per step, so 5 gives 84 + 2 * 5 = 94. Results stop at 1000000 above
// and at the smallest 32-bit number below. With an extra of 1 alone, level 99 needs 98 and level
// 100 needs 99, and INT32_MAX gives 99 as well, so the steps are bounded.
TEST_F(PlayerTest, ExperienceCurve) {
    TQorgPlayerItem& a = Actor();
    // The level past the cap is a level of its own; beyond it all count as it.
    struct Case {
        int32_t Base, Acceleration, Extra, Level, Exp;
    } cases[] = {
        {30, 30, 0, 1, 0},
        {30, 30, 0, 0, 0},
        {30, 30, 0, -5, 0},
        {30, 30, 0, 2, 30},
        {30, 30, 0, 3, 84},
        {30, 30, 5, 3, 94},
        {500000, 0, 0, 3, 1000000},
        {30, 30, 0, std::numeric_limits<int32_t>::max(), 1000000},
        {0, 0, 0, 2000000000, 0},
        {-2000000000, 50, 0, 99, -2147483647 - 1},
        {0, 0, 1, 99, 98},
        {0, 0, 1, 100, 99},
        {0, 0, 1, std::numeric_limits<int32_t>::max(), 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        // The actor is not rebuilt between cases, because the curve is computed from the database
        // values at each call.
        Db().ExpBase = c.Base;
        Db().ExpAcceleration = c.Acceleration;
        Db().ExpExtra = c.Extra;
        EXPECT_EQ(a.GetExpForLevel(c.Level), c.Exp);
    }
}

TEST_F(PlayerTest, DamagedLevelsFinishAtOnce) {
    Db().InitialLevel = std::numeric_limits<int32_t>::max();
    Db().FinalLevel = std::numeric_limits<int32_t>::max();
    Db().ExpBase = 0;
    Db().ExpAcceleration = 0;
    Restart();
    TQorgPlayerItem& a = Actor();
    EXPECT_EQ(a.Level, TQorgPlayerItem::kMaxLevel);
    EXPECT_EQ(a.GetMaxLevel(), TQorgPlayerItem::kMaxLevel);
    // A level change works through the experience. When every level needs 0, the actor always
    // meets the highest one, so neither call can move it from there.
    a.LevelUp(std::numeric_limits<int32_t>::max(), false);
    a.LevelDown(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.Level, TQorgPlayerItem::kMaxLevel) << "every level needs 0 experience";
    Db().ExpBase = 30;
    // With base 30 just level 1 is reached with 0 experience, so the same call now goes all the
    // way down.
    a.LevelDown(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.Level, 1);
    EXPECT_EQ(a.Exp, 0);
}

TEST_F(PlayerTest, AtTheCapTheNextLevelKeepsItsOwnRequirement) {
    Db().InitialLevel = TQorgPlayerItem::kMaxLevel;
    Db().FinalLevel = TQorgPlayerItem::kMaxLevel;
    Db().ExpBase = 0;
    Db().ExpExtra = 1;  // level L needs L - 1
    Restart();
    TQorgPlayerItem& a = Actor();
    ASSERT_EQ(a.Exp, 98);
    // Level 100 cannot be reached but has a requirement of its own, 99 here. Had it been cut to
    // level 99's, the result would be 98 and LevelUp would leave the experience unchanged.
    EXPECT_EQ(a.GetNextLevelExp(), 99);
    a.LevelUp(1, false);
    EXPECT_EQ(a.Level, TQorgPlayerItem::kMaxLevel);
    EXPECT_EQ(a.Exp, 99) << "the command raises the experience to the next level's";
}

TEST_F(PlayerTest, GainExpQueuesItsLinesByteForByte) {
    DbVocabulary->LevelTerm = "Lv";
    DbVocabulary->LevelUp = "up!";
    DbVocabulary->SkillLearned = " learned";
    TQorSkillItem& fire = *DbSkills->FindItem(1);
    fire.Name = "Fire";
    DbSkills->AddItem()->Name = "Ice";
    auto learn = [&](int32_t level, int32_t skill) {
        TQorPlayerLearningItem& e = *Db().Learning.AddItem();
        e.Level = level;
        e.SkillId = skill;
    };
    // The entries are out of level order on purpose, and the third repeats skill 1 at a level that
    // is not reached by the first gain.
    learn(3, 2);
    learn(2, 1);
    learn(4, 1);
    Restart();
    TQorgPlayerItem& a = Actor();
    // 84 points lift the actor over two levels at once, yet one level line is queued, with the
    // final level. The skill lines follow the order of the learning table, so Ice from level 3
    // comes before Fire from level 2, and an empty line closes the block.
    a.GainExp(84, true);  // level 3
    ASSERT_EQ(Pool.Count(), 4);
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the 3 would become part of it.
    EXPECT_EQ(Pool.Lines[0], std::string("Hero : Lv\x01") + "3\x01up!");
    EXPECT_EQ(Pool.Lines[1], "Ice learned");
    EXPECT_EQ(Pool.Lines[2], "Fire learned");
    EXPECT_EQ(Pool.Lines[3], "");
    EXPECT_TRUE(a.HasSkill(1) && a.HasSkill(2));
    Pool.Clear();
    a.GainExp(1000000, false);
    EXPECT_EQ(Pool.Count(), 0);
    // 84 + 1000000 is cut to 999999, the most an actor can hold.
    EXPECT_EQ(a.Exp, 999999);
    EXPECT_EQ(a.Level, a.GetMaxLevel());
    a.LevelDown(200);
    EXPECT_EQ(a.Level, 1);
    EXPECT_EQ(a.Exp, 0);
    EXPECT_TRUE(a.HasSkill(1)) << "skills are not forgotten";
    // HP is set far above the maximum to show that a level change brings it back, here to 51 at
    // level 2. The three lines are the level, Fire again and the closing empty one.
    a.HP = 1000;
    a.LevelUp(1, true);
    EXPECT_EQ(Pool.Count(), 3) << "a known skill still gets its line";
    EXPECT_EQ(a.HP, a.GetMaxHP());
}

TEST_F(PlayerTest, NamesAndGraphicsFollowTheDatabaseUnlessOverridden) {
    Db().GraphicName = "Walk";
    Db().GraphicIndex = 2;
    Db().Transparent = true;
    TQorgPlayerItem& a = Actor();
    a.SetName("Hero");
    // Setting the very name the database has stores the marker and not the text, so the later
    // renaming shows through. An actor saved this way keeps following the database.
    EXPECT_EQ(a.NameOverride, TQorgPlayerItem::kDatabaseMarker);
    Db().Name = "Renamed";
    EXPECT_EQ(a.GetName(), "Renamed");
    a.SetName("");
    EXPECT_EQ(a.GetName(), "") << "an empty name is an override";
    a.SetCharset("Walk", 2, true);
    // Name, index and transparency all match the database, so no override is stored and the value
    // 3 comes from the database flag. A difference in the transparency alone is enough to store
    // the whole graphic as an override.
    EXPECT_TRUE(a.CharsetOverride.empty());
    EXPECT_EQ(a.GetCharsetTransparency(), 3);
    a.SetCharset("Walk", 2, false);
    EXPECT_EQ(a.CharsetOverride, "Walk");
    EXPECT_EQ(a.GetCharsetTransparency(), 0);
}

// Adds five items to the single one in the database, so their ids run from 2 to 6, and puts one of
// each into the inventory. The counts in the tests below therefore start at 1: a count of 0 means
// the item is worn, and 1 means it is in the bag.
class EquipmentTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        sword = &AddItem(itWeapon);  // 2
        axe = &AddItem(itWeapon);    // 3, two-handed
        axe->TwoHanded = 1;
        shield = &AddItem(itShield);  // 4
        odd = &AddItem(itShield);     // 5, a shield with the two-handed byte
        odd->TwoHanded = 1;
        helmet = &AddItem(itHelmet);  // 6
        for (TQorItemItem* item : {sword, axe, shield, odd, helmet})
            GamePartyInfo->GainItem(item->Id, 1);
    }
    TQorItemItem *sword, *axe, *shield, *odd, *helmet;
};

TEST_F(EquipmentTest, TwoHandedItemsEmptyTheOtherHandIntoTheInventory) {
    TQorgPlayerItem& a = Actor();
    a.Equip(1, shield->Id);
    a.Equip(0, axe->Id);
    EXPECT_EQ(a.GetEquipment(0), axe->Id);
    EXPECT_EQ(a.GetEquipment(1), 0);
    EXPECT_EQ(GamePartyInfo->GetItemCount(shield->Id), 1) << "the shield went back";
    EXPECT_EQ(GamePartyInfo->GetItemCount(axe->Id), 0);
    // The rule works in both directions: this shield carries the two-handed byte, so it empties
    // the weapon slot and the axe returns to the bag.
    a.Equip(1, odd->Id);
    EXPECT_EQ(a.GetEquipment(0), 0) << "the byte decides, whatever the type";
    EXPECT_EQ(GamePartyInfo->GetItemCount(axe->Id), 1);
    // The sword needs one hand, but the shield already worn needs two, so the item in the other
    // slot is checked as well as the new one.
    a.Equip(0, sword->Id);
    EXPECT_EQ(a.GetEquipment(1), 0);
    // An unknown item and a slot that does not exist are ignored without an error, and the helmet
    // slot stays empty.
    a.Equip(3, 999);
    a.Equip(7, helmet->Id);
    EXPECT_EQ(a.GetEquipment(3), 0);
    a.Equip(3, helmet->Id);
    // Equipping the worn helmet again must neither lose it nor add a copy, which the count of 1
    // after Unequip confirms.
    a.Equip(3, helmet->Id);
    EXPECT_EQ(a.GetEquipment(3), helmet->Id);
    a.Unequip(3);
    EXPECT_EQ(GamePartyInfo->GetItemCount(helmet->Id), 1);
    // The bag is now empty of helmets, and the count has to stop at 0 and not go to -1 when the
    // helmet is put on.
    GamePartyInfo->LoseItem(helmet->Id, 1);
    a.Equip(3, helmet->Id);
    EXPECT_EQ(a.GetEquipment(3), helmet->Id) << "equipping needs no held item";
    EXPECT_EQ(GamePartyInfo->GetItemCount(helmet->Id), 0);
}

TEST_F(EquipmentTest, DirectEquipmentBypassesTheInventory) {
    TQorgPlayerItem& a = Actor();
    a.SetEquipmentDirect(1, shield->Id);
    a.SetEquipmentDirect(0, axe->Id);
    EXPECT_EQ(a.GetEquipment(1), 0);
    // Both counts stay at their starting 1: the shield was not taken when worn, nor given back
    // when the axe pushed it out. The two-handed rule still applies.
    EXPECT_EQ(GamePartyInfo->GetItemCount(shield->Id), 1);
    EXPECT_EQ(GamePartyInfo->GetItemCount(axe->Id), 1);
    try {
        // There are five slots, 0 to 4, so 5 is the first bad one. Unlike Equip, which ignores
        // slot 7 above, this call and CanEquip raise an assertion for a bad slot.
        a.SetEquipmentDirect(5, 1);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("QGD_PLAYER"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("745"), std::string::npos) << e.what();
    }
    try {
        a.CanEquip(-1, 1);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("707"), std::string::npos) << e.what();
    }
}

// Item 0 stands for an empty slot and fits. The last two columns give the answer for a normal
// actor and for one who carries two weapons. Just one row differs: a weapon in slot 1, where a
// normal actor takes a shield alone.
TEST_F(EquipmentTest, SlotsTakeTheirTypesAndTwoWeaponActorsASecondWeapon) {
    TQorgPlayerItem& a = Actor();
    struct Case {
        int32_t Slot, Item;
        bool Plain, TwoWeapons;
    } cases[] = {
        {0, 0, true, true},          {0, sword->Id, true, true},    {1, sword->Id, false, true},
        {1, shield->Id, true, true}, {0, shield->Id, false, false}, {3, helmet->Id, true, true},
        {3, 99, false, false},       {3, -1, false, false},
    };
    for (bool twoWeapons : {false, true}) {
        Db().TwoWeapons = twoWeapons;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.Slot) + "/" + std::to_string(c.Item));
            EXPECT_EQ(a.CanEquip(c.Slot, c.Item), twoWeapons ? c.TwoWeapons : c.Plain);
        }
    }
    // One entry of 0 in the table shuts out actor 1. Before this the helmet passed the same check.
    helmet->UsableByTable.Resize(1, 0);
    EXPECT_FALSE(a.CanEquip(3, helmet->Id)) << "not usable by this actor";
    Db().TwoWeapons = true;
    // For an actor with two weapons the menu offers slot 1 just the weapons, although CanEquip
    // accepts a shield there too. The empty choice is counted and comes last, so index 2 returns
    // 0.
    EXPECT_EQ(a.GetEquippableCount(1), 3) << "empty, sword and axe";
    EXPECT_EQ(a.GetEquippable(1, 1), axe->Id);
    EXPECT_EQ(a.GetEquippable(1, 2), 0);
}

TEST_F(EquipmentTest, EquippableCountOfALongSavedInventoryTakesOneWalk) {
    // A damaged save may repeat an entry any number of times; the menu
    // counts them without walking the inventory once per entry.
    constexpr int32_t kEntries = 200000;
    TQorgPartyInfo& p = *GamePartyInfo;
    // The fields are filled directly and have to agree: ids take two bytes per entry with the low
    // byte first, while counts and uses take one element each.
    p.ItemCount = kEntries;
    p.ItemIds.assign(static_cast<size_t>(kEntries) * 2, 0);
    for (int32_t i = 0; i < kEntries; ++i)
        p.ItemIds[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(sword->Id);
    p.ItemCounts.assign(static_cast<size_t>(kEntries), 1);
    p.ItemUses.assign(static_cast<size_t>(kEntries), 0);
    TQorgPlayerItem& a = Actor();
    // Walking the inventory once per entry would take 200000 * 200000 = 4 * 10^10 steps. The extra
    // one is the empty choice, which again sits behind the last real entry.
    EXPECT_EQ(a.GetEquippableCount(0), kEntries + 1);
    EXPECT_EQ(a.GetEquippableCount(1), 1) << "no shields";
    EXPECT_EQ(a.GetEquippable(0, kEntries - 1), sword->Id);
    EXPECT_EQ(a.GetEquippable(0, kEntries), 0);
}

TEST_F(EquipmentTest, StatsRanksAndFlagsComeFromTheEquipment) {
    DbAttributes->FindItem(1)->AttributeKind = 0;
    sword->AttackBonus = 5;
    sword->WeaponHitRate = 70;
    sword->CriticalBonus = 4;
    sword->SetAttributeCount(1);
    sword->Attributes.Set(1, 1);
    helmet->DefenseBonus = 2000;
    helmet->SetAttributeCount(1);
    helmet->Attributes.Set(1, 1);
    helmet->HalfSPCost = true;
    TQorgPlayerItem& a = Actor();
    // Read while the weapon slot is empty: 90 is the rate of bare hands, and the sword's 70
    // replaces it and is not added to it.
    EXPECT_EQ(a.GetHitRate(), 90);
    EXPECT_FALSE(a.HasWeaponAttribute(1));
    a.SetEquipmentDirect(0, sword->Id);
    a.SetEquipmentDirect(3, helmet->Id);
    EXPECT_EQ(a.GetBaseAttack(), 15);
    // 10 from the curve and 2000 from the helmet make 2010, which is cut to 999.
    EXPECT_EQ(a.GetBaseDefense(), 999);
    EXPECT_EQ(a.GetHitRate(), 70);
    // The critical bonus of 4 is added in percentage points to the actor's own one in thirty, so
    // the rate is about 7.33.
    EXPECT_DOUBLE_EQ(a.GetCriticalRate(), 100.0 / 30 + 4);
    EXPECT_TRUE(a.HasWeaponAttribute(1));
    EXPECT_EQ(a.GetBaseAttributeRank(1), 3);
    EXPECT_TRUE(a.HalvesSPCost());
    EXPECT_FALSE(a.HasFirstStrike());
    // The stored change stops at -999. The maximum would then be 50 - 999, but it never falls
    // below 1, and the current HP follows it down at once.
    a.ChangeParam(0, -5000);
    EXPECT_EQ(a.MaxHPPlus, -999);
    EXPECT_EQ(a.GetMaxHP(), 1);
    EXPECT_EQ(a.HP, 1);
}

TEST_F(PlayerTest, PhysicalSkillsNeedTheWeaponsAttribute) {
    GameSystem->Scene = scBattle;
    DbAttributes->FindItem(1)->AttributeKind = 0;
    TQorSkillItem& slash = *DbSkills->FindItem(1);
    slash.SetAttributeCount(1);
    slash.Attributes.Set(1, 1);
    TQorgPlayerItem& a = Actor();
    // The skill has attribute 1 and the actor holds no weapon with it. A skill that changes
    // resistance is exempt, which the next check shows with the same empty hand.
    EXPECT_FALSE(a.CanUseSkill(1));
    slash.ChangesResistance = true;
    EXPECT_TRUE(a.CanUseSkill(1));
    worldfix::TTestEnemy& e = AddEnemy();
    // Takes the exemption away again, so that the enemy passes because it is an enemy and not
    // because of the flag.
    slash.ChangesResistance = false;
    EXPECT_TRUE(e.CanUseSkill(1)) << "enemies have no weapons to need";
}

// ---- Automatic actions and their draws

class AutoActionTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Db().AutoBattle = true;
        GameSystem->Scene = scBattle;
    }
    // The seed after `draws` draws from `seed`.
    static uint32_t After(uint32_t seed, int draws) {
        // The seed is put back before returning because After is called inside comparisons with
        // RandSeed itself. Each draw moves the seed by one step whatever its bound, so Random(2)
        // can stand in for the draws of the real code.
        const uint32_t keep = RandSeed;
        RandSeed = seed;
        for (int i = 0; i < draws; ++i) Random(2);
        const uint32_t result = RandSeed;
        RandSeed = keep;
        return result;
    }
};

TEST_F(AutoActionTest, RestrictedActorsDrawTheirTargetOnce) {
    const int32_t berserk = AddCondition(10, rsAttackEnemies).Id;
    const int32_t confused = AddCondition(10, rsAttackAllies).Id;
    const int32_t sleep = AddCondition(10, rsCannotAct).Id;
    for (int i = 0; i < 3; ++i) AddTroopEnemy();
    TQorgPlayerItem& a = Actor();
    struct Case {
        int32_t Condition;
        uint8_t Kind, Scope;
        int Draws;
    } cases[] = {
        {berserk, akBasic, tsOneEnemy, 1},
        {confused, akBasic, tsOneActor, 1},
        {sleep, akNone, tsNone, 0},
    };
    // Conditions that force a target cost one draw, and one that prevents acting costs none, so
    // the seed must stay at 99 for sleep. Counting the draws matters because one too many would
    // change every later random result of a battle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Condition);
        GameSystem->Scene = scField;
        a.Clear();
        a.AddCondition(c.Condition);
        GameSystem->Scene = scBattle;
        RandSeed = 99;
        a.ChooseAction();
        EXPECT_EQ(a.Action.Kind, c.Kind);
        EXPECT_EQ(a.Action.TargetScope, c.Scope);
        EXPECT_EQ(RandSeed, After(99, c.Draws));
        EXPECT_TRUE(a.Action.TargetIndex >= 0 && a.Action.TargetIndex < 3);
    }
}

TEST_F(AutoActionTest, AttackRatingsDrawOncePerLivingEnemyRatedAboveZero) {
    TQorgPlayerItem& a = Actor();  // attack 10: 5 damage before defense
    // The dead enemy is not rated and draws nothing, but it still takes up position 0. That is why
    // the chosen target is index 2 and not 1.
    AddTroopEnemy(0);              // dead
    AddTroopEnemy(100, 100);       // 0 damage, but the first living enemy: 0.5
    AddTroopEnemy(5, 0);           // a kill: 1.5
    RandSeed = 5;
    a.ChooseAction();
    // RateAttack rates the two living ones, the target pass rates them again.
    EXPECT_EQ(RandSeed, After(5, 4));
    EXPECT_EQ(a.Action.Kind, akBasic);
    EXPECT_EQ(a.Action.TargetScope, tsOneEnemy);
    EXPECT_EQ(a.Action.TargetIndex, 2);
}

TEST_F(AutoActionTest, SkillsAreRatedInListOrderAndTheTargetPassDrawsAfresh) {
    TQorSkillItem& bolt = *DbSkills->FindItem(1);
    bolt.AffectHP = true;
    // 1000 power against 50 HP kills whatever the variance adds or takes away, so the two enemies
    // differ just by the bonus for the first living one. The variance above 0 is what makes each
    // effect draw.
    bolt.Power = 1000;
    bolt.Variance = 1;
    bolt.IgnoreDefense = true;
    TQorgPlayerItem& a = Actor();
    a.LearnSkill(1);
    AddTroopEnemy(50);
    AddTroopEnemy(50);
    RandSeed = 42;
    a.ChooseAction();
    // Rating: two effects (one variance draw each) and the rating's own
    // draw; the attack: two ratings of 0.5 + 0 and 0, one draw for the
    // first; the target pass: two effects again.
    EXPECT_EQ(RandSeed, After(42, 2 + 1 + 1 + 2));
    EXPECT_EQ(a.Action.Kind, akSkill);
    EXPECT_EQ(a.Action.SkillId, 1);
    EXPECT_EQ(a.Action.TargetScope, tsOneEnemy);
    EXPECT_EQ(a.Action.TargetIndex, 0) << "the first living enemy rates highest";
}

TEST_F(AutoActionTest, WithoutEnemiesOrSkillsTheActorAttacksWithoutDrawing) {
    TQorgPlayerItem& a = Actor();
    a.LearnSkill(1);  // not affecting HP: rated 0
    RandSeed = 8;
    a.ChooseAction();
    // With nothing to rate above zero no number is drawn at all, and the action falls back to an
    // attack on enemy 0 even though the troop is empty.
    EXPECT_EQ(RandSeed, 8u);
    EXPECT_EQ(a.Action.Kind, akBasic);
    EXPECT_EQ(a.Action.TargetScope, tsOneEnemy);
    EXPECT_EQ(a.Action.TargetIndex, 0);
}

TEST_F(PlayerTest, WalkDamageFlashesOnTheStepsOfItsInterval) {
    worldfix::TScopedObject<TQorgScreen> screen(GameScreen);
    const auto flashes = [] { return GameScreen->FlashFrames; };
    TQorStatusItem& poison = AddCondition(10);
    poison.StepHPInterval = 2;
    poison.StepHP = 100;
    TQorgPlayerItem& a = Actor();
    a.AddCondition(poison.Id);
    // The interval is 2, so step 3 leaves a remainder and does nothing, while step 4 divides
    // evenly and causes both the damage and the flash.
    GamePartyInfo->Steps = 3;
    a.ApplyWalkDamage();
    EXPECT_EQ(flashes(), 0);
    GamePartyInfo->Steps = 4;
    a.ApplyWalkDamage();
    EXPECT_EQ(flashes(), 6);
    // Packs three colour values into one number for a single check: 31 * 10000 + 10 * 100 + 10 =
    // 311010, a strong red with little green and blue.
    EXPECT_EQ(GameScreen->FlashRed * 10000 + GameScreen->FlashGreen * 100 + GameScreen->FlashBlue,
              311010);
    EXPECT_EQ(GameScreen->GetFlashLevel(), 20);
    // The condition takes 100 HP from an actor who has 50, and the loss stops at 1.
    EXPECT_EQ(a.HP, 1) << "walking never kills";
}

TEST(GameActorsSeeds, CommittedSeedsLoad) {
    mainfix::TGameEnvironment env;
    std::map<std::string, TByteVec> seeds;
    {
        TQorgPlayer actors;
        // Taken before any change, so this payload is the plain start state. The one saved below
        // comes from the same list after naming, experience, a skill and a condition.
        seeds["start"] = SavedBytes(actors);
        TQorgPlayerItem& a = *actors.GetActor(1);
        a.SetName("Seed");
        a.GainExp(300, false);
        a.LearnSkill(1);
        a.AddCondition(1);
        seeds["game"] = SavedBytes(actors);
    }
    // One actor with counts that disagree with their blocks: 9 skills but bytes for one, and 3
    // conditions with an empty block. Level 127 lies above the cap of 99 and comes after chunks
    // with higher numbers, so the order is unusual too.
    seeds["counts"] = Concat({Bytes({0x01, 0x01, 0x33, 0x01, 0x09, 0x34, 0x02, 0x01, 0x00, 0x51,
                                     0x01, 0x03, 0x52, 0x00, 0x1F, 0x01, 0x7F, 0x00})});
    CheckSeedFolder(std::filesystem::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "GameActors",
                    seeds, [](const TByteVec& bytes) {
                        // A new list for each payload keeps one load from affecting the next.
                        TQorgPlayer actors;
                        LoadBytes(actors, bytes);
                    });
}

}  // namespace
