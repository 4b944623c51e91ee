/*
 * Checks the animation records: the chunks a timing, a cell and a whole animation are written as,
 * and how a list reads a stream over entries it already holds. Single records go out through
 * SavedBytes and come back through LoadBytes into a second object, whose fields are then compared
 * with what was put in. Fill supplies a populated animation, and ListBytes composes a list stream
 * by hand so that Ids can come unsorted or twice. The list cases depend on what the list held
 * before reading, so each of them fills it first.
 */
#include "data/QD_Animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using Timing = TQorAnimationTimingItem;
using Cell = TQorAnimationCellItem;

TEST(QD_Animation, ChunkTablesAndStartValues) {
    // A row holds chunk number, field, start value and label. The fields in the third group are
    // written even at their start value, which is why FlashScope stands apart from the other
    // numbers.
    ExpectChunkTable<Timing>([] { return std::make_unique<Timing>(1); },
                             {
                                 {1, &Timing::Frame, 0, "Frame"},
                                 {4, &Timing::FlashRed, 31, "FlashRed"},
                                 {5, &Timing::FlashGreen, 31, "FlashGreen"},
                                 {6, &Timing::FlashBlue, 31, "FlashBlue"},
                                 {7, &Timing::FlashStrength, 31, "FlashStrength"},
                                 {8, &Timing::TimingValue8, 0, "TimingValue8"},
                             },
                             {}, {{3, &Timing::FlashScope, 0, "FlashScope"}});
    ExpectChunkTable<Cell>([] { return std::make_unique<Cell>(1); },
                           {
                               {2, &Cell::CellIndex, 0, "CellIndex"},
                               {3, &Cell::X, 0, "X"},
                               {4, &Cell::Y, 0, "Y"},
                               {5, &Cell::Zoom, 100, "Zoom"},
                               {6, &Cell::Red, 100, "Red"},
                               {7, &Cell::Green, 100, "Green"},
                               {8, &Cell::Blue, 100, "Blue"},
                               {9, &Cell::Saturation, 100, "Saturation"},
                               {10, &Cell::Transparency, 0, "Transparency"},
                           },
                           {{1, &Cell::Visible, true, "Visible"}}, {});
    Cell cell(1);
    // A cell has nothing in the third group, so with its start values it writes no chunk at all.
    EXPECT_EQ(WrittenChunkIds(SavedBytes(cell)), std::vector<int32_t>{});
    Timing timing(1);
    EXPECT_EQ(timing.Sound.FileName, "(OFF)");
    EXPECT_EQ(WrittenChunkIds(SavedBytes(timing)), (std::vector<int32_t>{2, 3}));
}

TEST(QD_Animation, NewAnimationHasTwentyEmptyFrames) {
    TQorAnimationItem anim(1);
    EXPECT_EQ(anim.FrameCount(), 20);
    // Ids count from 1 while Items takes a position from 0, so position 0 holds Id 1 and position
    // 19 holds Id 20.
    for (int i = 0; i < anim.FrameCount(); ++i) {
        EXPECT_EQ(anim.Frames.Items(i)->Id, i + 1);
        EXPECT_EQ(anim.Frames.Items(i)->Cells.Count(), 0);
    }
    EXPECT_EQ(anim.Timings.Count(), 0);
    EXPECT_EQ(anim.Scope, 0);
    EXPECT_EQ(anim.Position, 2);
    EXPECT_EQ(WrittenChunkIds(SavedBytes(anim)), (std::vector<int32_t>{6, 9, 10, 12}));
}

// An animation of two frames, the second placing two cells, and one timing.
void Fill(TQorAnimationItem& anim) {
    anim.Name = "Fire";
    anim.GraphicName = "Flames";
    anim.Scope = 1;
    // Differs from the start value 2; if the field were lost in writing, the reader would show 2
    // and not 0.
    anim.Position = 0;
    // A new animation already has twenty frames. Without clearing them the two added here would
    // come on top, and the frame count of 2 expected after reading would not hold.
    anim.Frames.Clear();
    anim.Frames.AddItem();
    TQorAnimationPatternItem* frame = anim.Frames.AddItem();
    // Cell 1 gets index 7, X -20 and is visible; cell 2 gets index 8, X -40 and is hidden. The
    // differing values let the reader's checks tell the two apart.
    for (int32_t i = 1; i <= 2; ++i) {
        Cell* c = frame->Cells.GetOrCreateItem(i);
        c->CellIndex = 6 + i;
        c->X = -20 * i;
        c->Visible = i == 1;
        c->Transparency = 30;
    }
    Timing* t = anim.Timings.GetOrCreateItem(1);
    t->Frame = 2;
    t->Sound.FileName = "Blaze";
    t->Sound.Volume = 80;
    t->FlashScope = 2;
    // Changed from 31 to 0 while FlashRed stays untouched, so the round trip covers both a stored
    // zero and a value that comes back as its start value.
    t->FlashGreen = 0;
}

TEST(QD_Animation, SurvivesWritingAndReading) {
    TQorAnimationItem anim(7);
    Fill(anim);
    // Starts with twenty frames of its own, so finding two after reading also shows that the
    // stored frames replace them.
    TQorAnimationItem back(7);
    LoadBytes(back, SavedBytes(anim));
    EXPECT_EQ(back.Name, "Fire");
    EXPECT_EQ(back.GraphicName, "Flames");
    EXPECT_EQ(back.Scope, 1);
    EXPECT_EQ(back.Position, 0);
    ASSERT_EQ(back.FrameCount(), 2);
    EXPECT_EQ(back.Frames.Items(0)->Cells.Count(), 0);
    const TQorAnimationCell& cells = back.Frames.Items(1)->Cells;
    ASSERT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.Items(1)->CellIndex, 8);
    EXPECT_EQ(cells.Items(1)->X, -40);
    EXPECT_FALSE(cells.Items(1)->Visible);
    EXPECT_EQ(cells.Items(0)->Transparency, 30);
    ASSERT_EQ(back.Timings.Count(), 1);
    const Timing* t = back.Timings.Items(0);
    EXPECT_EQ(t->Frame, 2);
    EXPECT_EQ(t->Sound.FileName, "Blaze");
    EXPECT_EQ(t->Sound.Volume, 80);
    EXPECT_EQ(t->FlashScope, 2);
    EXPECT_EQ(t->FlashGreen, 0);
    EXPECT_EQ(t->FlashRed, 31);
}

TEST(QD_Animation, ListReloadsWholeAndDropsWhatTheStreamLacks) {
    TQorAnimation source;
    for (int32_t id = 1; id <= 3; ++id) Fill(*source.GetOrCreateItem(id));
    // Position 2 is the entry with Id 3, not Id 2. The checks below find "Ice" by the same
    // position and "Fire" under Id 1.
    source.Items(2)->Name = "Ice";
    TByteVec bytes = SavedBytes(source);

    TQorAnimation list;
    // Ids 4 and 5 have no counterpart among the three stored entries and must be gone after
    // reading.
    for (int32_t id = 1; id <= 5; ++id) list.GetOrCreateItem(id)->Name = "old";
    // The second pass reads the same bytes over the entries just loaded; the cell count staying at
    // 2 shows that nested lists do not pile up.
    for (int pass = 0; pass < 2; ++pass) {
        TMemoryStream m(bytes);
        list.LoadFromStream(m);
        // The list must consume its stream exactly, since a byte too many or too few would shift
        // whatever is read after it.
        EXPECT_EQ(m.Position(), m.Size());
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.ItemById(1)->Name, "Fire");
        EXPECT_EQ(list.ItemAt(2)->Name, "Ice");
        EXPECT_EQ(list.ItemById(3)->Frames.Items(1)->Cells.Count(), 2);
    }
    // Id 4 was dropped, and position 3 is one past the end, as three entries occupy positions 0 to
    // 2.
    EXPECT_THROW(list.ItemById(4), Exception);
    EXPECT_THROW(list.ItemAt(3), Exception);
}

// A list stream holding the given Ids in that order, each an animation
// named after its Id.
TByteVec ListBytes(std::initializer_list<int32_t> ids) {
    TMemoryStream m;
    // The count comes first, then for each entry its Id followed by the record. The Id has to be
    // written here because the record's own chunks do not carry it.
    WriteBerInt(m, static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) {
        TQorAnimationItem anim(id);
        anim.Name = "new" + std::to_string(id);
        WriteBerInt(m, id);
        anim.SaveToStream(m);
    }
    return m.Bytes();
}

TEST(QD_Animation, ListReadsIntoWhatItHoldsAfterCuttingToTheStoredCount) {
    struct Case {
        const char* what;
        std::vector<int32_t> before;  // entries named "old"
        std::initializer_list<int32_t> stored;
        std::vector<std::pair<int32_t, std::string>> after;
    };
    // Reading first cuts the list to the stored count, then fills entries by Id. In "cut from the
    // end", five entries shrink to Ids 1 and 2; stored Id 2 overwrites, Id 4 is created, and Id 1
    // stays "old", leaving three entries for a stored count of two. A repeated Id, such as 4 in
    // the descending case, lands in the same entry.
    const Case cases[] = {
        {"after a reset", {1}, {2, 5}, {{1, "old"}, {2, "new2"}, {5, "new5"}}},
        {"cut from the end", {1, 2, 3, 4, 5}, {2, 4}, {{1, "old"}, {2, "new2"}, {4, "new4"}}},
        {"not numbered 1..n", {1, 2, 5}, {9}, {{1, "old"}, {9, "new9"}}},
        {"Ids out of order", {1, 2, 3}, {3, 1}, {{1, "new1"}, {2, "old"}, {3, "new3"}}},
        {"descending Ids", {1}, {7, 4, 2, 4}, {{1, "old"}, {2, "new2"}, {4, "new4"}, {7, "new7"}}},
        {"nothing stored", {1, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQorAnimation list;
        for (int32_t id : c.before) list.GetOrCreateItem(id)->Name = "old";
        TByteVec bytes = ListBytes(c.stored);
        TMemoryStream m(bytes);
        list.LoadFromStream(m);
        EXPECT_EQ(m.Position(), m.Size());
        std::vector<std::pair<int32_t, std::string>> got;
        // Collected by position, so the comparison also requires ascending Ids whatever order the
        // stream had.
        for (int i = 0; i < list.Count(); ++i)
            got.emplace_back(list.Items(i)->Id, list.Items(i)->Name);
        EXPECT_EQ(got, c.after);
    }
}

TEST(QD_Animation, ListIsEmptiedWhenReadingFails) {
    TByteVec bytes = ListBytes({2, 3});
    // Without its last byte the record of Id 3 is incomplete, while that of Id 2 can still be read
    // whole.
    bytes.resize(bytes.size() - 1);
    TQorAnimation list;
    list.GetOrCreateItem(1)->Name = "old";
    TMemoryStream m(bytes);
    EXPECT_THROW(list.LoadFromStream(m), EReadError);
    // Neither the old entry nor the one already read may remain, so a caller that catches the
    // error finds no half-loaded list.
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
