#include "engine/GR_Animation.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/GlimraPng.h"
#include "engine/RuntimeData.h"
#include "platform/RunTime.h"
#include "platform/Streams.h"
#include "support/CantivaRecorder.h"
#include "support/TempFolderFixture.h"

namespace {

struct TimingSpec {
    int32_t frame;
    uint8_t scope;
    int32_t strength = 31;
    int32_t red = 31, green = 31, blue = 31;
};

void AddTiming(TQorAnimationItem& a, const TimingSpec& t) {
    TQorAnimationTimingItem* item = a.Timings.AddItem();
    item->Frame = t.frame;
    item->FlashScope = t.scope;
    item->FlashStrength = t.strength;
    item->FlashRed = t.red;
    item->FlashGreen = t.green;
    item->FlashBlue = t.blue;
}

std::vector<int32_t> Levels(const std::vector<TQorAnimationFlash>& table) {
    std::vector<int32_t> v;
    for (const TQorAnimationFlash& f : table) v.push_back(f.Level);
    return v;
}

// A game folder and config folder of its own; the cell picture at
// Battle/Cells.png is 480 x 192: cell c filled with index c + 1, each index
// a colour of its own.
class AnimationTest : public testing::Test {
  protected:
    AnimationTest() : config_("XDG_CONFIG_HOME", config.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(game.Path());
        TBitmap bm;
        bm.Width = 480;
        bm.Height = 192;
        bm.PaletteCount = 256;
        bm.Pixels.assign(480 * 192, 0);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 480; ++x)
                bm.Pixels[y * 480 + x] = uint8_t(1 + x / 96 + 5 * (y / 96));
        for (int i = 0; i < 256; ++i)
            bm.Palette[i] = {uint8_t((i & 7) << 5), uint8_t(((i >> 3) & 7) << 5), 128, 0};
        TMemoryStream png;
        WritePng(bm, png);
        game.Write("Battle/Cells.png", png.AsString());
        board.SetSize(320, 240);
    }
    ~AnimationTest() override {
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
    }
    TQorAnimationCellItem* AddCell(int frame, int32_t index) {
        TQorAnimationCellItem* c = anim.Frames.Items(frame)->Cells.AddItem();
        c->CellIndex = index;
        return c;
    }
    uint16_t Px(int x, int y) const { return board.ScanLine(y)[x]; }
    bool Blank() const {
        for (int y = 0; y < board.Height(); ++y)
            for (int x = 0; x < board.Width(); ++x)
                if (Px(x, y) != 0) return false;
        return true;
    }

    TTempFolder game, config;
    TQorAnimationItem anim{1};
    TQorAnimationGraphic graphic;
    TGlimraBoard board;

  private:
    TScopedEnv config_;
};

// ---- Flash tables ------------------------------------------------------------------

TEST_F(AnimationTest, FlashFadesOverSixFramesFromTheTimingsFrame) {
    struct Case {
        const char* name;
        std::vector<TimingSpec> timings;
        std::vector<int32_t> target;  // levels of frames 0..7
        std::vector<int32_t> screen;
    };
    const std::vector<int32_t> none(8, 0);
    const std::vector<Case> cases = {
        {"strength 12 at frame 1", {{1, 1, 12}}, {14, 12, 10, 8, 6, 4, 0, 0}, none},
        {"default strength", {{1, 1}}, {31, 31, 25, 20, 15, 10, 0, 0}, none},
        {"on the screen", {{3, 2}}, none, {0, 0, 31, 31, 25, 20, 15, 10}},
        {"no scope", {{1, 0}}, none, none},
        {"the later entry overwrites", {{1, 1}, {3, 1, 12}}, {31, 31, 14, 12, 10, 8, 6, 4}, none},
        {"scopes apart",
         {{1, 1}, {2, 2, 6}},
         {31, 31, 25, 20, 15, 10, 0, 0},
         {0, 7, 6, 5, 4, 3, 2, 0}},
        {"frame 0 starts inside the table", {{0, 1, 6}}, {6, 5, 4, 3, 2, 0, 0, 0}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anim.Timings.Clear();
        for (const TimingSpec& t : c.timings) AddTiming(anim, t);
        graphic.SetAnimation(&anim, false);
        ASSERT_EQ(graphic.TargetFlash.size(), 30u);  // 20 frames + 10
        ASSERT_EQ(graphic.ScreenFlash.size(), 30u);
        std::vector<int32_t> target = Levels(graphic.TargetFlash),
                             screen = Levels(graphic.ScreenFlash);
        EXPECT_EQ(std::vector<int32_t>(target.begin(), target.begin() + 8), c.target);
        EXPECT_EQ(std::vector<int32_t>(screen.begin(), screen.begin() + 8), c.screen);
        EXPECT_EQ(std::vector<int32_t>(target.begin() + 8, target.end()),
                  std::vector<int32_t>(22, 0));
    }
}

TEST_F(AnimationTest, FlashCarriesItsColourAndIsReadOnlyInsideTheTable) {
    AddTiming(anim, {2, 1, 31, 4, 5, 6});
    AddTiming(anim, {29, 2});         // reaches past the table's end
    AddTiming(anim, {INT32_MAX, 1});  // entirely outside
    AddTiming(anim, {INT32_MIN, 2});
    AddTiming(anim, {4, 2, INT32_MAX});  // the product wraps, as integers do
    graphic.SetAnimation(&anim, false);
    EXPECT_EQ(graphic.GetTargetFlash(1), (TQorAnimationFlash{4, 5, 6, 31}));
    EXPECT_EQ(graphic.GetScreenFlash(29), (TQorAnimationFlash{31, 31, 31, 31}));
    EXPECT_EQ(graphic.GetScreenFlash(28), (TQorAnimationFlash{31, 31, 31, 31}));
    EXPECT_EQ(graphic.GetScreenFlash(3).Level, std::min(31, WrapMul(INT32_MAX, 7) / 6));
    for (int32_t frame : {-1, 30, 31, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(graphic.GetTargetFlash(frame), TQorAnimationFlash{});
        EXPECT_EQ(graphic.GetScreenFlash(frame), TQorAnimationFlash{});
    }
}

TEST_F(AnimationTest, NoFlashAndNoAnimationLeaveNothingToRead) {
    AddTiming(anim, {1, 1});
    AddTiming(anim, {1, 2});
    graphic.SetAnimation(&anim, true);
    EXPECT_EQ(graphic.TargetFlash, std::vector<TQorAnimationFlash>(30));
    EXPECT_EQ(graphic.ScreenFlash, std::vector<TQorAnimationFlash>(30));

    graphic.SetAnimation(&anim, false);
    ASSERT_EQ(graphic.GetTargetFlash(0).Level, 31);
    graphic.SetAnimation(nullptr, false);
    EXPECT_EQ(graphic.GetTargetFlash(0), TQorAnimationFlash{});
    EXPECT_EQ(graphic.LastCueFrame(), 0);
}

TEST_F(AnimationTest, LastCueFrameIsTheLastEntrysFrameAtMostTwenty) {
    EXPECT_EQ(graphic.LastCueFrame(), 0);
    graphic.SetAnimation(&anim, false);
    EXPECT_EQ(graphic.LastCueFrame(), 0);
    AddTiming(anim, {7, 0});
    AddTiming(anim, {3, 0});
    EXPECT_EQ(graphic.LastCueFrame(), 3);  // the list's last, not the largest
    AddTiming(anim, {25, 0});
    EXPECT_EQ(graphic.LastCueFrame(), 20);
}

// ---- Sounds ------------------------------------------------------------------------

TEST_F(AnimationTest, CueSoundsPlayAtTheirOneBasedFrame) {
    const std::string hit = game.Write("Sound/Hit.wav", "RIFF");
    auto add = [&](int32_t frame, const char* name) {
        TQorAnimationTimingItem* t = anim.Timings.AddItem();
        t->Frame = frame;
        t->Sound.FileName = name;
        t->Sound.Volume = 80;
        t->Sound.Tempo = 120;
        t->Sound.Balance = 30;
    };
    add(2, "hit");
    add(2, "(OFF)");
    add(2, "Missing");
    add(3, "Hit");
    graphic.SetAnimation(&anim, true);  // sounds play without the flash too

    TCantivaRecorder* rec = InstallCantivaRecorder();
    graphic.PlayCueSounds(1);
    EXPECT_EQ(rec->Joined(),
              "PlaySoundEx(" + hit + ", 80, 120, 30); PlaySoundEx(Missing, 80, 120, 30)");
    rec->Clear();
    graphic.PlayCueSounds(0);
    graphic.PlayCueSounds(INT32_MAX);
    EXPECT_EQ(rec->Joined(), "");
}

// ---- Drawing -----------------------------------------------------------------------

TEST_F(AnimationTest, CellsAreDrawnCentredZoomedAndFaded) {
    anim.GraphicName = "Cells";
    TQorAnimationCellItem* a = AddCell(0, 7);  // column 2, row 1
    a->X = 10;
    a->Y = -5;
    graphic.SetAnimation(&anim, false);
    ASSERT_EQ(graphic.Sheet.Width(), 480);
    const uint16_t c8 = graphic.Sheet.DisplayPalette[8];

    graphic.DrawFrame(board, 100, 100, 0);
    // 96 x 96 around (110, 95).
    EXPECT_EQ(Px(62, 47), c8);
    EXPECT_EQ(Px(157, 142), c8);
    EXPECT_EQ(Px(61, 47), 0);
    EXPECT_EQ(Px(158, 142), 0);
    EXPECT_EQ(Px(62, 46), 0);

    // Zoom 200: 192 x 192 around the same centre.
    board.Clear();
    a->Zoom = 200;
    graphic.DrawFrame(board, 100, 100, 0);
    EXPECT_EQ(Px(14, 0), c8);
    EXPECT_EQ(Px(205, 190), c8);
    EXPECT_EQ(Px(13, 10), 0);
    EXPECT_EQ(Px(206, 190), 0);
    EXPECT_EQ(Px(100, 191), 0);

    // Half transparent: a blend; fully transparent, or more: nothing.
    a->Zoom = 100;
    a->Transparency = 50;
    board.Clear();
    graphic.DrawFrame(board, 100, 100, 0);
    EXPECT_NE(Px(110, 95), 0);
    EXPECT_NE(Px(110, 95), c8);
    for (int32_t t : {100, 150, INT32_MAX}) {
        SCOPED_TRACE(t);
        a->Transparency = t;
        board.Clear();
        graphic.DrawFrame(board, 100, 100, 0);
        EXPECT_TRUE(Blank());
    }
    // Negative transparency is solid, not an overflowing opacity.
    a->Transparency = INT32_MIN;
    board.Clear();
    graphic.DrawFrame(board, 100, 100, 0);
    EXPECT_EQ(Px(110, 95), c8);
    EXPECT_EQ(graphic.Sheet.Opacity, 255);
}

TEST_F(AnimationTest, CellsInListOrderWithToneAndTheScreenFlash) {
    anim.GraphicName = "Cells";
    AddCell(0, 0);
    AddTiming(anim, {1, 2, 31, 31, 0, 0});
    graphic.SetAnimation(&anim, true);
    graphic.DrawFrame(board, 100, 100, 0);
    const uint16_t alone = Px(60, 100);
    ASSERT_NE(alone, 0);

    TQorAnimationCellItem* top = AddCell(0, 1);
    top->X = 48;  // covers the right half of the first
    top->Red = 0;
    TQorAnimationCellItem* hidden = AddCell(0, 3);
    hidden->X = -48;  // would cover the left half
    hidden->Visible = false;
    board.Clear();
    graphic.DrawFrame(board, 100, 100, 0);
    EXPECT_EQ(Px(60, 100), alone);
    EXPECT_NE(Px(140, 100), 0);
    EXPECT_NE(Px(140, 100), alone);
    EXPECT_EQ(graphic.Sheet.Tone1.Red, 0);  // the last drawn cell's tone
    EXPECT_EQ(graphic.Sheet.Tone2.FlashLevel, 0);

    // With the flash, frame 0 tints the cells red.
    graphic.SetAnimation(&anim, false);
    board.Clear();
    graphic.DrawFrame(board, 100, 100, 0);
    EXPECT_EQ(graphic.Sheet.Tone2.FlashRed, 31);
    EXPECT_EQ(graphic.Sheet.Tone2.FlashLevel, 31);
    EXPECT_NE(Px(60, 100), alone);
}

TEST_F(AnimationTest, FramesAndCellsOutsideTheRecordOrPictureDrawNothing) {
    anim.GraphicName = "Cells";
    for (int32_t index : {10, 50, -1, -5, INT32_MAX, INT32_MIN}) AddCell(1, index);
    graphic.SetAnimation(&anim, false);
    for (int32_t frame : {1, 20, 21, -1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(frame);
        graphic.DrawFrame(board, 100, 100, frame);
        EXPECT_TRUE(Blank());
    }
    // Far-off anchors and huge zooms stay on the board.
    TQorAnimationCellItem* c = AddCell(2, 4);
    for (int32_t zoom : {INT32_MAX, 1, 0, -100}) {
        c->Zoom = zoom;
        c->X = INT32_MAX;
        graphic.DrawFrame(board, INT32_MAX, 0, 2);
        c->X = 0;
        graphic.DrawFrame(board, 160, 120, 2);
    }
    graphic.SetAnimation(nullptr, false);
    graphic.DrawFrame(board, 100, 100, 0);
}

// ---- Loading -------------------------------------------------------------------------

TEST_F(AnimationTest, PictureIsLoadedOncePerNameAndMissingOnesRaise) {
    graphic.LoadGraphic("Cells");
    ASSERT_EQ(graphic.Sheet.Width(), 480);
    graphic.Sheet.ScanLine(0)[0] = 99;
    graphic.LoadGraphic("Cells");  // the same name: kept as it is
    EXPECT_EQ(graphic.Sheet.ScanLine(0)[0], 99);
    graphic.LoadGraphic("cells");  // another name, the same file: read again
    EXPECT_EQ(graphic.Sheet.ScanLine(0)[0], 1);

    try {
        graphic.LoadGraphic("Nothing");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Nothing");
    }
    EXPECT_EQ(graphic.Sheet.ScanLine(0)[0], 0);

    graphic.LoadGraphic("Cells");
    graphic.Clear();
    EXPECT_EQ(graphic.FileName, "");
    EXPECT_EQ(graphic.Sheet.ScanLine(0)[0], 0);
}

}  // namespace
