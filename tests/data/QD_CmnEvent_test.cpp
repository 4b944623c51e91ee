/*
 * Checks the common event record: its start values, a round trip of its trigger, switch and
 * script, and the lookups of its list. The script exists both as bytes and as parsed lines, and
 * the cases check that the two agree after reading.
 */
#include "data/QD_CmnEvent.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using R = TQorCommonEventItem;

TEST(QD_CmnEvent, ChunkTableAndStartValues) {
    ExpectChunkTable<R>([] { return std::make_unique<R>(1); }, {{13, &R::SwitchId, 1, "SwitchId"}},
                        {{12, &R::SwitchFlag, false, "SwitchFlag"}},
                        {{11, &R::Trigger, 5, "Trigger"}});
    R fresh(1);
    EXPECT_EQ(fresh.ScriptSize, 4);
    // Four zero bytes make one line with code 0, an empty text and no parameters.
    EXPECT_EQ(fresh.Script, Bytes({0, 0, 0, 0}));
    ASSERT_EQ(fresh.Lines.Count(), 1);
    EXPECT_EQ(fresh.Lines.Lines(0)->Code, 0);
    // The script size differs from its chunk default 0 and is always written.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(fresh)), (std::vector<int32_t>{11, 21, 22}));
}

TEST(QD_CmnEvent, ScriptAndFieldsSurviveWritingAndReading) {
    R event(4);
    event.Name = "Clock";
    event.Trigger = etParallel;
    event.SwitchFlag = true;
    event.SwitchId = 9;
    event.Lines.Clear();
    event.Lines.Add(11410, 0, "", {30});
    event.Lines.Add(10220, 0, "", {0, 5, 5, 1, 0, -1});
    event.Lines.Add(0, 0);
    R back(4);
    LoadBytes(back, SavedBytes(event));
    EXPECT_EQ(back.Name, "Clock");
    EXPECT_EQ(back.Trigger, etParallel);
    EXPECT_TRUE(back.SwitchFlag);
    EXPECT_EQ(back.SwitchId, 9);
    ASSERT_EQ(back.Lines.Count(), 3);
    EXPECT_EQ(back.Lines.Lines(1)->Param(5), -1);
    // Size and bytes must describe the same script, because both are written as separate chunks.
    EXPECT_EQ(back.ScriptSize, static_cast<int32_t>(back.Script.size()));

    // A record read without its script chunks runs the empty script.
    LoadBytes(back, RecordBytes({TextChunk(1, "Called")}));
    // The object still held the parallel trigger and three lines from the previous read, so this
    // shows that reading starts from fresh values.
    EXPECT_EQ(back.Trigger, etNone);
    ASSERT_EQ(back.Lines.Count(), 1);
}

TEST(QD_CmnEvent, LookupsRaiseWhenMissing) {
    TQorCommonEvent list;
    list.GetOrCreateItem(1);
    list.GetOrCreateItem(3);
    // Positions ignore gaps in the Ids: position 1 holds Id 3.
    EXPECT_EQ(list.ItemAt(1)->Id, 3);
    EXPECT_EQ(list.ItemById(3)->Id, 3);
    EXPECT_THROW(list.ItemById(2), Exception);
    EXPECT_THROW(list.ItemAt(2), Exception);
}

}  // namespace
