/*
 * Checks the skill record, from its plain fields to a nested sound record and two tables that mark
 * conditions and attributes. Chunks are loaded into a skill and read through its members or
 * through the HasCondition and HasAttribute lookups. The last test also saves with a database in
 * scope, because its counts limit how much of each table is written.
 */
#include "data/QD_Skill.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"

namespace {

using R = TQorSkillItem;

// Gives the table check a way to build skills with id 1 in their start state.
std::unique_ptr<R> NewSkill() {
    return std::make_unique<R>(1);
}

TEST(QD_Skill, ChunkTableAndStartValues) {
    ExpectChunkTable<R>(NewSkill,
                        {
                            {7, &R::FailureMessage, 0, "FailureMessage"},
                            {11, &R::SPCost, 0, "SPCost"},
                            {13, &R::SwitchId, 1, "SwitchId"},
                            {14, &R::AnimationId, 1, "AnimationId"},
                            {21, &R::PhysicalInfluence, 0, "PhysicalInfluence"},
                            {22, &R::MagicInfluence, 3, "MagicInfluence"},
                            {23, &R::Variance, 4, "Variance"},
                            {24, &R::Power, 0, "Power"},
                            {25, &R::SuccessRate, 100, "SuccessRate"},
                        },
                        {
                            {18, &R::UsableOnMap, true, "UsableOnMap"},
                            {19, &R::UsableInBattle, false, "UsableInBattle"},
                            {31, &R::AffectHP, false, "AffectHP"},
                            {32, &R::AffectSP, false, "AffectSP"},
                            {33, &R::AffectAttack, false, "AffectAttack"},
                            {34, &R::AffectDefense, false, "AffectDefense"},
                            {35, &R::AffectSpirit, false, "AffectSpirit"},
                            {36, &R::AffectAgility, false, "AffectAgility"},
                            {37, &R::Absorb, false, "Absorb"},
                            {38, &R::IgnoreDefense, false, "IgnoreDefense"},
                            {45, &R::ChangesResistance, false, "ChangesResistance"},
                        },
                        {
                            {8, &R::SkillType, 0, "SkillType"},
                            {12, &R::Scope, 0, "Scope"},
                        });
    R skill(1);
    // Chunks 8 and 12, the fields of the third list, are written even at 0. So are the sound
    // record (16) and both table blocks (42 and 44), while the table counts 41 and 43 are left
    // out.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(skill)), (std::vector<int32_t>{8, 12, 16, 42, 44}));
    // Chunk 5 matches no field. The reader has to skip it by its length without disturbing the
    // texts loaded before it.
    LoadBytes(skill, RecordBytes({TextChunk(1, "Fire"), TextChunk(2, "Burns"),
                                  TextChunk(3, " casts Fire!"), TextChunk(4, "Hot"),
                                  TextChunk(5, "not a field")}));
    EXPECT_EQ(skill.Name, "Fire");
    EXPECT_EQ(skill.Description, "Burns");
    EXPECT_EQ(skill.UseMessage1, " casts Fire!");
    EXPECT_EQ(skill.UseMessage2, "Hot");
}

TEST(QD_Skill, SoundSubRecord) {
    R skill(1);
    EXPECT_EQ(skill.Sound.FileName, "(OFF)");
    LoadBytes(skill,
              RecordBytes({RawChunk(16, RecordBytes({TextChunk(1, "Warp"), IntChunk(3, 80)}))}));
    EXPECT_EQ(skill.Sound.FileName, "Warp");
    EXPECT_EQ(skill.Sound.Volume, 80);
    // Clear has to reach into the nested sound, or the loaded name and volume would survive it.
    skill.Clear();
    EXPECT_EQ(skill.Sound.FileName, "(OFF)");
    EXPECT_EQ(skill.Sound.Volume, 100);
}

TEST(QD_Skill, ConditionAndAttributeTables) {
    R skill(1);
    // Ids count from 1, so byte 3 belongs to condition 2; a nonzero byte counts as set, not just
    // 1. Attributes are counted as five with one byte stored, so ids 2 to 5 read as not set.
    LoadBytes(skill, RecordBytes({IntChunk(41, 2), RawChunk(42, Bytes({0, 3})), IntChunk(43, 5),
                                  RawChunk(44, Bytes({1}))}));
    EXPECT_FALSE(skill.HasCondition(0));
    EXPECT_FALSE(skill.HasCondition(1));
    EXPECT_TRUE(skill.HasCondition(2));
    EXPECT_FALSE(skill.HasCondition(3));
    EXPECT_TRUE(skill.HasAttribute(1));
    EXPECT_FALSE(skill.HasAttribute(2));  // counted but not stored
    EXPECT_FALSE(skill.HasAttribute(6));

    R back(1);
    {
        TScopedDataBase db;  // one condition, and attributes enough to keep Id 1
        db.SetCounts(1, 2);
        // Condition 2 is the last one set, but the limit of one removes it. The entry left holds 0
        // and is still written, which is why the count is 1 and not 0. The attribute limit of two
        // does not pad the single stored byte.
        LoadBytes(back, SavedBytes(skill));
    }
    EXPECT_EQ(back.Conditions.Count, 1);  // the database has one condition
    EXPECT_FALSE(back.HasCondition(2));
    EXPECT_EQ(back.Attributes.Count, 1);
    EXPECT_TRUE(back.HasAttribute(1));
}

}  // namespace
