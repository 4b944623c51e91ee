/*
 * Checks the condition record, in which id 1 (death) differs from the others. It has its own start
 * values for kind, restriction, colour and priority, and it ignores two of the message chunks on
 * loading. The start values also steer writing, since a field equal to its start value is left out
 * and gets that value again when read. Reader and writer must therefore pick the same set of
 * values for an id.
 */
#include "data/QD_Status.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using R = TQorStatusItem;

TEST(QD_Status, ChunkTableAndStartValuesOfAnOrdinaryCondition) {
    // Id 2 is used because id 1 would fail the rows for StatusKind, Color, Priority and
    // Restriction.
    ExpectChunkTable<R>([] { return std::make_unique<R>(2); },
                        {
                            {3, &R::Color, 6, "Color"},
                            {4, &R::Priority, 50, "Priority"},
                            {11, &R::RateA, 100, "RateA"},
                            {12, &R::RateB, 80, "RateB"},
                            {13, &R::RateC, 60, "RateC"},
                            {14, &R::RateD, 30, "RateD"},
                            {15, &R::RateE, 0, "RateE"},
                            {21, &R::HoldTurns, 0, "HoldTurns"},
                            {22, &R::ReleaseChance, 0, "ReleaseChance"},
                            {23, &R::DamageReleaseChance, 0, "DamageReleaseChance"},
                            {35, &R::HitRate, 100, "HitRate"},
                            {42, &R::SealPhysicalLevel, 0, "SealPhysicalLevel"},
                            {44, &R::SealMagicLevel, 0, "SealMagicLevel"},
                            {61, &R::TurnHPPercent, 0, "TurnHPPercent"},
                            {62, &R::TurnHP, 0, "TurnHP"},
                            {63, &R::StepHPInterval, 0, "StepHPInterval"},
                            {64, &R::StepHP, 0, "StepHP"},
                            {65, &R::TurnSPPercent, 0, "TurnSPPercent"},
                            {66, &R::TurnSP, 0, "TurnSP"},
                            {67, &R::StepSPInterval, 0, "StepSPInterval"},
                            {68, &R::StepSP, 0, "StepSP"},
                        },
                        {
                            {31, &R::HalveAttack, false, "HalveAttack"},
                            {32, &R::HalveDefense, false, "HalveDefense"},
                            {33, &R::HalveSpirit, false, "HalveSpirit"},
                            {34, &R::HalveAgility, false, "HalveAgility"},
                            {41, &R::SealPhysical, false, "SealPhysical"},
                            {43, &R::SealMagic, false, "SealMagic"},
                        },
                        {
                            {2, &R::StatusKind, 0, "StatusKind"},
                            {5, &R::Restriction, 0, "Restriction"},
                        });
    R fresh(2);
    // Only the two fields of the third list are written at their start values; the other fields
    // rely on the reader to restore them.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(fresh)), (std::vector<int32_t>{2, 5}));
}

TEST(QD_Status, DeathStartsWithItsOwnValues) {
    struct TCase {
        int32_t Id;
        uint8_t Kind, Restriction;
        int32_t Color, Priority;
    };
    // Id 0 is treated as an ordinary condition, so the special values depend on the id being
    // exactly 1. RateB is 80 in each case, which shows that the rates checked here do not change
    // with it.
    for (TCase c : {TCase{1, 1, rsCannotAct, 5, 100}, TCase{2, 0, rsNone, 6, 50},
                    TCase{0, 0, rsNone, 6, 50}}) {
        R s(c.Id);
        EXPECT_EQ(s.StatusKind, c.Kind) << c.Id;
        EXPECT_EQ(s.Restriction, c.Restriction) << c.Id;
        EXPECT_EQ(s.Color, c.Color) << c.Id;
        EXPECT_EQ(s.Priority, c.Priority) << c.Id;
        EXPECT_EQ(s.RateB, 80) << c.Id;
        // An empty record read later gives the start values back.
        s.Color = 11;
        // The reset on loading goes by id: colour 11 turns back into 5 for death and into 6 for
        // the other two.
        LoadBytes(s, RecordBytes({}));
        EXPECT_EQ(s.Color, c.Color) << c.Id;
    }
}

TEST(QD_Status, DeathDropsTheAlreadyAndContinueMessages) {
    auto bytes = RecordBytes({TextChunk(51, "falls"), TextChunk(52, "is slain"),
                              TextChunk(53, "is already dead"), TextChunk(54, "lies still"),
                              TextChunk(55, "revives")});
    R death(1);
    // The same bytes go into both conditions, so the id alone explains the difference. Chunks 53
    // and 54 are skipped for death, and chunk 55 after them must still be read.
    LoadBytes(death, bytes);
    EXPECT_EQ(death.ActorMessage, "falls");
    EXPECT_EQ(death.EnemyMessage, "is slain");
    EXPECT_EQ(death.AlreadyMessage, "");
    EXPECT_EQ(death.ContinueMessage, "");
    EXPECT_EQ(death.ReleaseMessage, "revives");
    R poison(2);
    LoadBytes(poison, bytes);
    EXPECT_EQ(poison.AlreadyMessage, "is already dead");
    EXPECT_EQ(poison.ContinueMessage, "lies still");
}

TEST(QD_Status, DeathKeepsAnOrdinaryColourAndPriorityThroughWriting) {
    R death(1);
    // Colour 5 and priority 100 are death's own start values, so they are not written.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(death)), (std::vector<int32_t>{2, 5}));
    // 6 and 50 are the start values of an ordinary condition. If the writer compared against
    // those, it would leave both out, and reading them back into id 1 would give 5 and 100.
    death.Color = 6;
    death.Priority = 50;
    R back(1);
    LoadBytes(back, SavedBytes(death));
    EXPECT_EQ(back.Color, 6);
    EXPECT_EQ(back.Priority, 50);
}

}  // namespace
