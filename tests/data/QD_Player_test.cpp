/*
 * Checks the actor record: its plain fields, its six level curves, five equipment slots, two rank
 * tables and list of learned skills. Most tests load a record made of a few hand-built chunks and
 * read it through the bounded lookups, which return a default for an index outside their range.
 * Saving is tested by loading the result into a second actor, since the rank tables come back
 * shorter than they were set.
 */
#include "data/QD_Player.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"

namespace {

using R = TQorPlayerItem;

// Passed as the factory to the table check, which can thus build actors in their start state.
std::unique_ptr<R> NewActor() {
    return std::make_unique<R>(1);
}

TEST(QD_Player, ChunkTableAndStartValues) {
    ExpectChunkTable<R>(NewActor,
                        {
                            {4, &R::GraphicIndex, 0, "GraphicIndex"},
                            {7, &R::InitialLevel, 1, "InitialLevel"},
                            {8, &R::FinalLevel, 50, "FinalLevel"},
                            {10, &R::CriticalChance, 30, "CriticalChance"},
                            {16, &R::FaceIndex, 0, "FaceIndex"},
                            {41, &R::ExpBase, 30, "ExpBase"},
                            {42, &R::ExpAcceleration, 30, "ExpAcceleration"},
                            {43, &R::ExpExtra, 0, "ExpExtra"},
                            {56, &R::UnarmedAnimation, 1, "UnarmedAnimation"},
                        },
                        {
                            {5, &R::Transparent, false, "Transparent"},
                            {9, &R::CriticalHits, true, "CriticalHits"},
                            {21, &R::TwoWeapons, false, "TwoWeapons"},
                            {22, &R::LockEquipment, false, "LockEquipment"},
                            {23, &R::AutoBattle, false, "AutoBattle"},
                            {24, &R::StrongDefense, false, "StrongDefense"},
                            {66, &R::CustomSkillName, false, "CustomSkillName"},
                        },
                        {});
    R actor(1);
    // The curve, equipment, learning and rank blocks are written even for an untouched actor. The
    // rank counts 71 and 73 are left out at zero.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(actor)), (std::vector<int32_t>{31, 51, 63, 72, 74}));
    LoadBytes(actor,
              RecordBytes({TextChunk(1, "Ari"), TextChunk(2, "Knight"), TextChunk(3, "Hero1"),
                           TextChunk(15, "Face1"), TextChunk(67, "Magic")}));
    EXPECT_EQ(actor.Name, "Ari");
    EXPECT_EQ(actor.Title, "Knight");
    EXPECT_EQ(actor.GraphicName, "Hero1");
    EXPECT_EQ(actor.FaceName, "Face1");
    EXPECT_EQ(actor.SkillCommandName, "Magic");
}

TEST(QD_Player, DefaultCurvesAndTheirBounds) {
    R actor(3);
    const int32_t level1[6] = {40, 40, 15, 15, 20, 20};
    const int32_t level50[6] = {600, 600, 150, 150, 300, 300};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(actor.Curve(p, 1), level1[p]) << p;
        EXPECT_EQ(actor.Curve(p, 50), level50[p]) << p;
    }
    // The default curves are not straight lines: from 40 to 600 a line would give about 314 at
    // level 25, but the value is 215.
    EXPECT_EQ(actor.Curve(0, 25), 215);
    EXPECT_EQ(actor.Curve(2, 25), 58);
    EXPECT_EQ(actor.Curve(5, 25), 108);
    // Parameters run from 0 to 5 and levels from 1 to 50. Each pair here is just outside one
    // bound, reads as 0 and must not be written; the first and last cells are checked afterwards
    // for stray writes.
    for (auto [p, level] : {std::pair{6, 1}, {-1, 1}, {0, 0}, {0, 51}}) {
        EXPECT_EQ(actor.Curve(p, level), 0) << p << "/" << level;
        actor.SetCurve(p, level, 7);  // ignored
    }
    EXPECT_EQ(actor.Curve(0, 1), 40);
    EXPECT_EQ(actor.Curve(5, 50), 300);
}

TEST(QD_Player, CurveChunkIsParameterMajorLittleEndianAndOnlyTakenWhole) {
    // The block is 6 parameters × 50 levels × 2 bytes = 600 bytes. Parameter p at a given level
    // starts at 100 * p + 2 * (level - 1), so attack at level 10 is at 218, low byte first.
    TByteVec curves(600, 0);
    curves[100 * 2 + 2 * 9] = 0x34;  // attack at level 10
    curves[100 * 2 + 2 * 9 + 1] = 0x12;
    curves[100 * 5 + 98] = 0xFF;  // agility at level 50
    curves[100 * 5 + 99] = 0xFF;
    R actor(1);
    LoadBytes(actor, RecordBytes({RawChunk(31, curves)}));
    EXPECT_EQ(actor.Curve(2, 10), 0x1234);
    // Values are unsigned 16-bit; a signed read would give -1 here.
    EXPECT_EQ(actor.Curve(5, 50), 65535);
    EXPECT_EQ(actor.Curve(0, 1), 0);

    // A block of 300 bytes is ignored as a whole and not used for the first three parameters. The
    // values from the load before are gone too, so the default curves show again.
    LoadBytes(actor, RecordBytes({RawChunk(31, TByteVec(300, 9))}));
    EXPECT_EQ(actor.Curve(0, 1), 40);
    EXPECT_EQ(actor.Curve(2, 10), 28);
}

TEST(QD_Player, InitialEquipmentSlots) {
    R actor(1);
    // Five slots of two bytes each, low byte first: 0x2C 0x01 is 300.
    LoadBytes(actor, RecordBytes({RawChunk(51, Bytes({1, 0, 0, 0, 0x2C, 0x01, 0, 0, 9, 0}))}));
    const int32_t expected[] = {1, 0, 300, 0, 9};
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(actor.InitialEquipment(slot), expected[slot]);
    EXPECT_EQ(actor.InitialEquipment(5), 0);
    EXPECT_EQ(actor.InitialEquipment(-1), 0);
}

TEST(QD_Player, RanksDefaultToCOutsideTheirTables) {
    R actor(1);
    EXPECT_EQ(actor.ConditionRank(1), 2);
    EXPECT_EQ(actor.AttributeRank(7), 2);
    // Two condition bytes stand against a count of three, so id 3 falls back to 2. Actors use 2 as
    // the default for both tables, unlike enemies, whose condition default is 1.
    LoadBytes(actor, RecordBytes({IntChunk(71, 3), RawChunk(72, Bytes({0, 4})), IntChunk(73, 1),
                                  RawChunk(74, Bytes({1}))}));
    EXPECT_EQ(actor.ConditionRank(0), 2);
    EXPECT_EQ(actor.ConditionRank(1), 0);
    EXPECT_EQ(actor.ConditionRank(2), 4);
    EXPECT_EQ(actor.ConditionRank(3), 2);  // counted but not stored
    EXPECT_EQ(actor.AttributeRank(1), 1);
    EXPECT_EQ(actor.AttributeRank(2), 2);
    // Growing the table keeps the stored rank at id 1 and fills the new entries with 2.
    actor.SetAttributeRankCount(3);
    EXPECT_EQ(actor.AttributeRank(1), 1);
    EXPECT_EQ(actor.AttributeRank(3), 2);
}

TEST(QD_Player, WritingCutsRankTablesAtTheLastRankThatIsNotC) {
    R actor(1);
    actor.SetConditionRankCount(5);
    actor.ConditionRanks.Set(2, 0);
    actor.SetAttributeRankCount(4);
    // Setting the default value explicitly does not protect an entry: all four attributes are 2,
    // so nothing is left after the save.
    actor.AttributeRanks.Set(1, 2);
    R back(1);
    LoadBytes(back, SavedBytes(actor));
    EXPECT_EQ(back.ConditionRanks.Count, 2);
    EXPECT_EQ(back.ConditionRank(2), 0);
    EXPECT_EQ(back.AttributeRanks.Count, 0);

    {
        TScopedDataBase db;
        db.SetCounts(1, 1);
        // Trimming alone would keep two conditions, because id 2 holds 0. The database limit of
        // one then cuts that rank as well.
        LoadBytes(back, SavedBytes(actor));
    }
    EXPECT_EQ(back.ConditionRanks.Count, 1);
}

TEST(QD_Player, LearningListReadsInIdOrder) {
    R actor(1);
    // Entry 2 is stored before entry 1, and each gives only one field. The other keeps its start
    // value, so entry 1 has level 1 and entry 2 has skill id 1.
    TByteVec learning = Concat({BerBytes(2), BerBytes(2), RecordBytes({IntChunk(1, 10)}),
                                BerBytes(1), RecordBytes({IntChunk(2, 4)})});
    LoadBytes(actor, RecordBytes({RawChunk(63, learning)}));
    ASSERT_EQ(actor.Learning.Count(), 2);
    EXPECT_EQ(actor.Learning.Items(0)->Id, 1);
    EXPECT_EQ(actor.Learning.Items(0)->Level, 1);
    EXPECT_EQ(actor.Learning.Items(0)->SkillId, 4);
    EXPECT_EQ(actor.Learning.Items(1)->Level, 10);
    EXPECT_EQ(actor.Learning.Items(1)->SkillId, 1);
    EXPECT_EQ(actor.Learning.Items(2), nullptr);
}

TEST(QD_Player, CriticalRateNeverDividesByZero) {
    struct Case {
        bool hits;
        int32_t chance;
        double rate;
    };
    // A chance of 4 gives 100 / 4 = 25. Zero and negative chances give 0 even with the flag on, so
    // no infinite or negative rate can come out.
    for (Case c : {Case{true, 30, 100.0 / 30}, Case{true, 4, 25.0}, Case{false, 4, 0.0},
                   Case{true, 0, 0.0}, Case{true, -5, 0.0}}) {
        R actor(1);
        actor.CriticalHits = c.hits;
        actor.CriticalChance = c.chance;
        EXPECT_DOUBLE_EQ(actor.CriticalRate(), c.rate) << c.chance;
    }
}

}  // namespace
