#include "data/QD_Animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/RecordChunks.h"

namespace {

using Timing = TQorAnimationTimingItem;
using Cell = TQorAnimationCellItem;

TEST(QD_Animation, ChunkTablesAndStartValues) {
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
    EXPECT_EQ(WrittenChunkIds(SavedBytes(cell)), std::vector<int32_t>{});
    Timing timing(1);
    EXPECT_EQ(timing.Sound.FileName, "(OFF)");
    EXPECT_EQ(WrittenChunkIds(SavedBytes(timing)), (std::vector<int32_t>{2, 3}));
}

TEST(QD_Animation, NewAnimationHasTwentyEmptyFrames) {
    TQorAnimationItem anim(1);
    EXPECT_EQ(anim.FrameCount(), 20);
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
    anim.Position = 0;
    anim.Frames.Clear();
    anim.Frames.AddItem();
    TQorAnimationPatternItem* frame = anim.Frames.AddItem();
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
    t->FlashGreen = 0;
}

TEST(QD_Animation, SurvivesWritingAndReading) {
    TQorAnimationItem anim(7);
    Fill(anim);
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
    source.Items(2)->Name = "Ice";
    TByteVec bytes = SavedBytes(source);

    TQorAnimation list;
    for (int32_t id = 1; id <= 5; ++id) list.GetOrCreateItem(id)->Name = "old";
    for (int pass = 0; pass < 2; ++pass) {
        TMemoryStream m(bytes);
        list.LoadFromStream(m);
        EXPECT_EQ(m.Position(), m.Size());
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.ItemById(1)->Name, "Fire");
        EXPECT_EQ(list.ItemAt(2)->Name, "Ice");
        EXPECT_EQ(list.ItemById(3)->Frames.Items(1)->Cells.Count(), 2);
    }
    EXPECT_THROW(list.ItemById(4), Exception);
    EXPECT_THROW(list.ItemAt(3), Exception);
}

}  // namespace
