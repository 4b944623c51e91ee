/*
 * Checks how enemy records and their action entries start, load, save and answer lookups. Table
 * checks cover the plain fields; after that, hand-built chunk bytes go in through LoadBytes and
 * come out again through SavedBytes, so reader and writer are tested against known layouts as well
 * as against each other. The rank tables depend on two chunks, a count and a byte block, and
 * saving shortens them, further still when a database is in scope. The last tests cover the rate
 * and percentage arithmetic and the lookup that throws on a missing id.
 */
#include "data/QD_Monster.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"

namespace {

using R = TQorMonsterItem;
using A = TQorMonsterActItem;

TEST(QD_Monster, ChunkTableAndStartValues) {
    // A row gives the chunk id, the member it fills, the start value and a name. Integers come
    // first and flags second; the third list is empty for enemies and used for actions below.
    ExpectChunkTable<R>([] { return std::make_unique<R>(1); },
                        {
                            {3, &R::Hue, 0, "Hue"},
                            {4, &R::MaxHP, 10, "MaxHP"},
                            {5, &R::MaxSP, 10, "MaxSP"},
                            {6, &R::Attack, 10, "Attack"},
                            {7, &R::Defense, 10, "Defense"},
                            {8, &R::Spirit, 10, "Spirit"},
                            {9, &R::Agility, 10, "Agility"},
                            {11, &R::Exp, 0, "Exp"},
                            {12, &R::Gold, 0, "Gold"},
                            {13, &R::DropItemId, 0, "DropItemId"},
                            {14, &R::DropChance, 100, "DropChance"},
                            {22, &R::CriticalChance, 30, "CriticalChance"},
                        },
                        {
                            {10, &R::Transparent, false, "Transparent"},
                            {21, &R::CriticalHits, false, "CriticalHits"},
                            {26, &R::OftenMisses, false, "OftenMisses"},
                            {28, &R::MonsterFlag28, false, "MonsterFlag28"},
                        },
                        {});
    ExpectChunkTable<A>([] { return std::make_unique<A>(1); },
                        {
                            {3, &A::SkillId, 1, "SkillId"},
                            {4, &A::TransformId, 1, "TransformId"},
                            {6, &A::ConditionA, 0, "ConditionA"},
                            {7, &A::ConditionB, 0, "ConditionB"},
                            {8, &A::ConditionSwitch, 1, "ConditionSwitch"},
                            {10, &A::SwitchOnId, 1, "SwitchOnId"},
                            {12, &A::SwitchOffId, 1, "SwitchOffId"},
                            {13, &A::Rating, 50, "Rating"},
                        },
                        {
                            {9, &A::SwitchOnFlag, false, "SwitchOnFlag"},
                            {11, &A::SwitchOffFlag, false, "SwitchOffFlag"},
                        },
                        {
                            {1, &A::ActionKind, 0, "ActionKind"},
                            {2, &A::BasicAction, 0, "BasicAction"},
                            {5, &A::ConditionKind, 0, "ConditionKind"},
                        });
    A act(1);
    // Chunks 1, 2 and 5 are written although their fields are still 0, while the fields of the
    // other two lists are left out at their start values.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(act)), (std::vector<int32_t>{1, 2, 5}));
}

TEST(QD_Monster, FreshEnemyHasOneAttackAction) {
    R enemy(1);
    // Both rank blocks (32 and 34) and the action list (42) are written for an untouched enemy,
    // while the rank counts 31 and 33 are left out at zero.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(enemy)), (std::vector<int32_t>{32, 34, 42}));
    ASSERT_EQ(enemy.Actions.Count(), 1);
    const A* act = enemy.Actions.Items(0);
    EXPECT_EQ(act->Id, 1);
    EXPECT_EQ(act->ActionKind, 0);
    EXPECT_EQ(act->BasicAction, 0);
    EXPECT_EQ(act->ConditionKind, acAlways);
    EXPECT_EQ(act->Rating, 50);
    EXPECT_EQ(enemy.Actions.Items(1), nullptr);

    // A record that stores its own actions replaces the default one.
    TMemoryStream actions;
    // Chunk 42 holds a count and then, for each action, its id followed by its record. Ids 2 and 5
    // are not consecutive, which shows that Items takes a position: Items(1) is the action with id
    // 5.
    WriteBerInt(actions, 2);
    for (int32_t id : {2, 5}) {
        WriteBerInt(actions, id);
        A a(id);
        a.Rating = id * 10;
        a.SaveToStream(actions);
    }
    LoadBytes(enemy, RecordBytes({RawChunk(42, actions.Bytes())}));
    ASSERT_EQ(enemy.Actions.Count(), 2);
    EXPECT_EQ(enemy.Actions.Items(0)->Rating, 20);
    EXPECT_EQ(enemy.Actions.Items(1)->Id, 5);
    // Loading first returns the enemy to its start values, so a record without chunk 42 drops the
    // two loaded actions and brings the single default one back.
    LoadBytes(enemy, RecordBytes({}));
    EXPECT_EQ(enemy.Actions.Count(), 1);
}

TEST(QD_Monster, RanksOutsideTheStoredBytesReadAsBAndC) {
    R enemy(1);
    // Condition count 4 with only 2 bytes stored; attribute count 1 with 3 bytes.
    LoadBytes(enemy, RecordBytes({IntChunk(31, 4), RawChunk(32, Bytes({0, 4})), IntChunk(33, 1),
                                  RawChunk(34, Bytes({3, 0, 0}))}));
    struct Case {
        int32_t id, condition, attribute;
    };
    // Ids count from 1 and must lie inside both the count and the stored bytes. Condition 3 is
    // counted but has no byte, so it reads as 1; attribute 2 has a byte but lies past the count,
    // so it reads as 2.
    for (Case c : {Case{-1, 1, 2}, Case{0, 1, 2}, Case{1, 0, 3}, Case{2, 4, 2}, Case{3, 1, 2},
                   Case{4, 1, 2}, Case{5, 1, 2}}) {
        EXPECT_EQ(enemy.ConditionRank(c.id), c.condition) << c.id;
        EXPECT_EQ(enemy.AttributeRank(c.id), c.attribute) << c.id;
    }
    enemy.Clear();
    EXPECT_EQ(enemy.ConditionRanks.Count, 0);
    EXPECT_EQ(enemy.ConditionRank(1), 1);
    EXPECT_EQ(enemy.AttributeRank(1), 2);
}

TEST(QD_Monster, WritingCutsRankTablesToTheDatabase) {
    R enemy(1);
    enemy.SetConditionRankCount(6);
    enemy.SetAttributeRankCount(5);
    // New entries are filled with the default of their table, 1 or 2, and not with 0, which is a
    // rank of its own.
    EXPECT_EQ(enemy.ConditionRank(6), 1);
    EXPECT_EQ(enemy.AttributeRank(5), 2);
    enemy.ConditionRanks.Set(2, 0);
    enemy.ConditionRanks.Set(4, 3);
    enemy.AttributeRanks.Set(1, 4);

    R back(1);
    // The conditions are now 1, 0, 1, 3, 1, 1. The two trailing 1s go and four entries stay; the 1
    // at id 3 must stay because position gives the id. The attributes 4, 2, 2, 2, 2 shrink to one
    // entry.
    LoadBytes(back, SavedBytes(enemy));  // no database: trailing defaults only
    EXPECT_EQ(back.ConditionRanks.Count, 4);
    EXPECT_EQ(back.ConditionRank(4), 3);
    EXPECT_EQ(back.AttributeRanks.Count, 1);

    enemy.SetConditionRankCount(6);
    enemy.ConditionRanks.Set(4, 3);
    {
        TScopedDataBase db;
        db.SetCounts(3, 0);
        // The save has to run while db is in scope. The limit of three removes the rank at id 4,
        // and the default 1 now ending the table is not trimmed again, so the count is 3 and not
        // 2.
        LoadBytes(back, SavedBytes(enemy));
    }
    EXPECT_EQ(back.ConditionRanks.Count, 3);
    EXPECT_EQ(back.ConditionRank(2), 0);
    EXPECT_EQ(back.ConditionRank(4), 1);
    EXPECT_EQ(back.AttributeRanks.Count, 0);

    // A count chunk far beyond its block costs nothing to write.
    LoadBytes(enemy, RecordBytes({IntChunk(31, 2000000000), RawChunk(32, Bytes({1, 2}))}));
    // Two bytes back the huge count, so two entries are written. The last one is 2, which differs
    // from the default 1, so nothing is trimmed.
    LoadBytes(back, SavedBytes(enemy));
    EXPECT_EQ(back.ConditionRanks.Count, 2);
    EXPECT_EQ(back.ConditionRank(2), 2);
}

TEST(QD_Monster, CriticalRateNeverDividesByZero) {
    struct Case {
        bool hits;
        int32_t chance;
        double rate;
    };
    // The rate is 100 / chance in floating point, so a chance of 4 gives 25. With the flag off, or
    // a chance of zero or less, it is 0.
    for (Case c : {Case{true, 4, 25.0}, Case{true, 30, 100.0 / 30}, Case{true, 1, 100.0},
                   Case{false, 4, 0.0}, Case{true, 0, 0.0}, Case{true, -5, 0.0}}) {
        R enemy(1);
        enemy.CriticalHits = c.hits;
        enemy.CriticalChance = c.chance;
        EXPECT_DOUBLE_EQ(enemy.CriticalRate(), c.rate) << c.hits << " " << c.chance;
    }
}

TEST(QD_Monster, PercentOfMax) {
    struct Case {
        int32_t value, maximum, percent;
    };
    // Division truncates toward zero, giving 33 for 1/3 and -33 for -1/3, and a maximum of zero or
    // less gives 0. In the last case 2147483700 wraps to -2147483596, and dividing that by
    // 21474837 gives -99.
    for (Case c : {Case{5, 10, 50}, Case{1, 3, 33}, Case{10, 10, 100}, Case{0, 10, 0},
                   Case{-1, 3, -33}, Case{5, 0, 0}, Case{5, -10, 0},
                   // value × 100 wraps in 32 bits
                   Case{21474837, 21474837, -99}}) {
        EXPECT_EQ(PercentOfMax(c.value, c.maximum), c.percent) << c.value << "/" << c.maximum;
    }
}

TEST(QD_Monster, MissingEnemyRaises) {
    TQorMonster list;
    // Creating id 2 does not fill in id 1, so the lookup below has a real gap to report.
    list.GetOrCreateItem(2);
    EXPECT_EQ(list.ItemById(2)->Id, 2);
    EXPECT_THROW(list.ItemById(1), Exception);
}

}  // namespace
