/*
 * Drives an animation record through its player: flash tables, cue sounds, cell drawing and
 * picture loading. SetAnimation builds the two flash tables from the record's timings, and drawing
 * and sound calls then read the record for a given frame. Timings count frames from 1 while the
 * player's calls count from 0, so the expected indices are one lower than the timing's frame. The
 * fixture supplies a game folder with a cell picture and a board on which a pixel value of 0 means
 * nothing was drawn.
 */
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

// Scope 1 fills the target table, 2 the screen table and 0 neither. The defaults give the
// strongest white flash, so a case names just what it changes.
struct TTimingSpec {
    int32_t Frame;
    uint8_t Scope;
    int32_t Strength = 31;
    int32_t Red = 31, Green = 31, Blue = 31;
};

// Copies the numbers over without limiting them, which lets the tests feed extreme frames and
// strengths to the player.
void AddTiming(TQorAnimationItem& a, const TTimingSpec& t) {
    TQorAnimationTimingItem* item = a.Timings.AddItem();
    item->Frame = t.Frame;
    item->FlashScope = t.Scope;
    item->FlashStrength = t.Strength;
    item->FlashRed = t.Red;
    item->FlashGreen = t.Green;
    item->FlashBlue = t.Blue;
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
    // FConfig is declared before FConfigEnv, so its path exists when the variable is set. On the
    // way out the variable is restored before the folder goes.
    AnimationTest() : FConfigEnv("XDG_CONFIG_HOME", FConfig.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(FGame.Path());
        TBitmap bm;
        bm.Width = 480;
        bm.Height = 192;
        bm.PaletteCount = 256;
        bm.Pixels.assign(480 * 192, 0);
        // Pixel (200, 100) lies in column 2 and row 1, which is cell 7, and gets 1 + 2 + 5 = 8.
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 480; ++x)
                bm.Pixels[y * 480 + x] = uint8_t(1 + x / 96 + 5 * (y / 96));
        // The fixed 128 keeps all colours away from black, so a solidly drawn pixel can't be
        // mistaken for an empty one.
        for (int i = 0; i < 256; ++i)
            bm.Palette[i] = {uint8_t((i & 7) << 5), uint8_t(((i >> 3) & 7) << 5), 128, 0};
        TMemoryStream png;
        WritePng(bm, png);
        FGame.Write("Battle/Cells.png", png.AsString());
        FBoard.SetSize(320, 240);
    }
    // The library, the registry and the game folder are global. They are reset here, while the
    // folders still exist, so that the next test does not inherit them.
    ~AnimationTest() override {
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
    }
    // Frame counts from 0 and must already exist in the record. The list keeps ownership of the
    // returned cell, which tests go on changing between draws.
    TQorAnimationCellItem* AddCell(int frame, int32_t index) {
        TQorAnimationCellItem* c = FAnim.Frames.Items(frame)->Cells.AddItem();
        c->CellIndex = index;
        return c;
    }
    uint16_t Px(int x, int y) const { return FBoard.ScanLine(y)[x]; }
    bool Blank() const {
        for (int y = 0; y < FBoard.Height(); ++y)
            for (int x = 0; x < FBoard.Width(); ++x)
                if (Px(x, y) != 0) return false;
        return true;
    }

    TTempFolder FGame, FConfig;
    // FGraphic keeps referring to this record after SetAnimation, so it is declared first and
    // destroyed later.
    TQorAnimationItem FAnim{1};
    TQorAnimationGraphic FGraphic;
    TGlimraBoard FBoard;

  private:
    TScopedEnv FConfigEnv;
};

// ---- Flash tables ------------------------------------------------------------------

TEST_F(AnimationTest, FlashFadesOverSixFramesFromTheTimingsFrame) {
    struct TCase {
        const char* Name;
        std::vector<TTimingSpec> Timings;
        std::vector<int32_t> Target;  // levels of frames 0..7
        std::vector<int32_t> Screen;
    };
    const std::vector<int32_t> none(8, 0);
    // A flash at timing frame F starts at index F - 1, and step k from 0 to 5 has the level
    // min(31, strength * (7 - k) / 6) in whole numbers. Strength 12 gives 14, 12, 10, 8, 6, 4,
    // while 31 starts at 36 and is cut to 31. With F = 0 the first step falls before the table, so
    // strength 6 shows 6, 5, 4, 3, 2 without its leading 7.
    const std::vector<TCase> cases = {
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
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FAnim.Timings.Clear();
        for (const TTimingSpec& t : c.Timings) AddTiming(FAnim, t);
        // Called again for every case, since the tables are filled from the timings at this point.
        FGraphic.SetAnimation(&FAnim, false);
        // Asserted, because the ranges below step 8 entries into the tables.
        ASSERT_EQ(FGraphic.TargetFlash.size(), 30u);  // 20 frames + 10
        ASSERT_EQ(FGraphic.ScreenFlash.size(), 30u);
        std::vector<int32_t> target = Levels(FGraphic.TargetFlash),
                             screen = Levels(FGraphic.ScreenFlash);
        EXPECT_EQ(std::vector<int32_t>(target.begin(), target.begin() + 8), c.Target);
        EXPECT_EQ(std::vector<int32_t>(screen.begin(), screen.begin() + 8), c.Screen);
        EXPECT_EQ(std::vector<int32_t>(target.begin() + 8, target.end()),
                  std::vector<int32_t>(22, 0));
    }
}

TEST_F(AnimationTest, FlashCarriesItsColourAndIsReadOnlyInsideTheTable) {
    AddTiming(FAnim, {2, 1, 31, 4, 5, 6});
    AddTiming(FAnim, {29, 2});         // reaches past the table's end
    AddTiming(FAnim, {INT32_MAX, 1});  // entirely outside
    AddTiming(FAnim, {INT32_MIN, 2});
    AddTiming(FAnim, {4, 2, INT32_MAX});  // the product wraps, as integers do
    FGraphic.SetAnimation(&FAnim, false);
    EXPECT_EQ(FGraphic.GetTargetFlash(1), (TQorAnimationFlash{4, 5, 6, 31}));
    // Timing frame 29 starts at index 28, so just its first two steps fit, both at level 31.
    EXPECT_EQ(FGraphic.GetScreenFlash(29), (TQorAnimationFlash{31, 31, 31, 31}));
    EXPECT_EQ(FGraphic.GetScreenFlash(28), (TQorAnimationFlash{31, 31, 31, 31}));
    // INT32_MAX * 7 wraps to 2147483641, which is still positive, so the level after division is
    // cut to 31.
    EXPECT_EQ(FGraphic.GetScreenFlash(3).Level, std::min(31, WrapMul(INT32_MAX, 7) / 6));
    for (int32_t frame : {-1, 30, 31, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(FGraphic.GetTargetFlash(frame), TQorAnimationFlash{});
        EXPECT_EQ(FGraphic.GetScreenFlash(frame), TQorAnimationFlash{});
    }
}

TEST_F(AnimationTest, NoFlashAndNoAnimationLeaveNothingToRead) {
    AddTiming(FAnim, {1, 1});
    AddTiming(FAnim, {1, 2});
    // Passing true switches the flashes off: the tables keep their 30 entries, but blank.
    FGraphic.SetAnimation(&FAnim, true);
    EXPECT_EQ(FGraphic.TargetFlash, std::vector<TQorAnimationFlash>(30));
    EXPECT_EQ(FGraphic.ScreenFlash, std::vector<TQorAnimationFlash>(30));

    FGraphic.SetAnimation(&FAnim, false);
    // Makes sure there is a flash to lose before the animation is taken away.
    ASSERT_EQ(FGraphic.GetTargetFlash(0).Level, 31);
    FGraphic.SetAnimation(nullptr, false);
    EXPECT_EQ(FGraphic.GetTargetFlash(0), TQorAnimationFlash{});
    EXPECT_EQ(FGraphic.LastCueFrame(), 0);
}

TEST_F(AnimationTest, LastCueFrameIsTheLastEntrysFrameAtMostTwenty) {
    EXPECT_EQ(FGraphic.LastCueFrame(), 0);
    FGraphic.SetAnimation(&FAnim, false);
    EXPECT_EQ(FGraphic.LastCueFrame(), 0);
    // Added after SetAnimation and still seen, because the value comes from the record's list and
    // not from the tables.
    AddTiming(FAnim, {7, 0});
    AddTiming(FAnim, {3, 0});
    EXPECT_EQ(FGraphic.LastCueFrame(), 3);  // the list's last, not the largest
    AddTiming(FAnim, {25, 0});
    EXPECT_EQ(FGraphic.LastCueFrame(), 20);
}

// ---- Sounds ------------------------------------------------------------------------

TEST_F(AnimationTest, CueSoundsPlayAtTheirOneBasedFrame) {
    // Write returns the full path, which the recorder's text must contain although the cue names
    // the file in lower case.
    const std::string hit = FGame.Write("Sound/Hit.wav", "RIFF");
    auto add = [&](int32_t frame, const char* name) {
        TQorAnimationTimingItem* t = FAnim.Timings.AddItem();
        t->Frame = frame;
        t->Sound.FileName = name;
        t->Sound.Volume = 80;
        t->Sound.Tempo = 120;
        t->Sound.Balance = 30;
    };
    add(2, "hit");
    add(2, "(OFF)");
    add(2, "Missing");
    add(2, hit.c_str());  // a path is no name: never played, even of a real file
    add(3, "Hit");
    FGraphic.SetAnimation(&FAnim, true);  // sounds play without the flash too

    TCantivaRecorder* rec = InstallCantivaRecorder();
    // Frame 1 here means timing frame 2, so the cue at 3 stays silent. Of the four cues at 2,
    // "(OFF)" makes no call, while the missing name and the path reach the library with an empty
    // path, which the recorder leaves out of its text.
    FGraphic.PlayCueSounds(1);
    // Not found: the library gets no path and plays nothing.
    EXPECT_EQ(rec->Joined(),
              "PlaySoundEx(" + hit +
                  ", 80, 120, 30); PlaySoundEx(80, 120, 30); PlaySoundEx(80, 120, 30)");
    rec->Clear();
    FGraphic.PlayCueSounds(0);
    // Adding 1 to this frame would overflow, yet it must just match no cue.
    FGraphic.PlayCueSounds(INT32_MAX);
    EXPECT_EQ(rec->Joined(), "");
}

// ---- Drawing -----------------------------------------------------------------------

TEST_F(AnimationTest, CellsAreDrawnCentredZoomedAndFaded) {
    FAnim.GraphicName = "Cells";
    TQorAnimationCellItem* a = AddCell(0, 7);  // column 2, row 1
    a->X = 10;
    a->Y = -5;
    FGraphic.SetAnimation(&FAnim, false);
    ASSERT_EQ(FGraphic.Sheet.Width(), 480);
    // Cell 7 is filled with index 8, so this is the colour expected on the board.
    const uint16_t c8 = FGraphic.Sheet.DisplayPalette[8];

    // The anchor plus the cell's offset gives the centre (110, 95). Half of 96 to each side covers
    // x 62 to 157 and y 47 to 142, and the checks sit on both sides of those edges.
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    // 96 x 96 around (110, 95).
    EXPECT_EQ(Px(62, 47), c8);
    EXPECT_EQ(Px(157, 142), c8);
    EXPECT_EQ(Px(61, 47), 0);
    EXPECT_EQ(Px(158, 142), 0);
    EXPECT_EQ(Px(62, 46), 0);

    // Zoom 200: 192 x 192 around the same centre.
    FBoard.Clear();
    a->Zoom = 200;
    // The doubled cell spans x 14 to 205 and y -1 to 190, so its top row is cut off by the board.
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    EXPECT_EQ(Px(14, 0), c8);
    EXPECT_EQ(Px(205, 190), c8);
    EXPECT_EQ(Px(13, 10), 0);
    EXPECT_EQ(Px(206, 190), 0);
    EXPECT_EQ(Px(100, 191), 0);

    // Half transparent: a blend; fully transparent, or more: nothing.
    a->Zoom = 100;
    a->Transparency = 50;
    FBoard.Clear();
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    EXPECT_NE(Px(110, 95), 0);
    EXPECT_NE(Px(110, 95), c8);
    for (int32_t t : {100, 150, INT32_MAX}) {
        SCOPED_TRACE(t);
        a->Transparency = t;
        FBoard.Clear();
        FGraphic.DrawFrame(FBoard, 100, 100, 0);
        EXPECT_TRUE(Blank());
    }
    // Negative transparency is solid, not an overflowing opacity.
    a->Transparency = INT32_MIN;
    FBoard.Clear();
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    EXPECT_EQ(Px(110, 95), c8);
    EXPECT_EQ(FGraphic.Sheet.Opacity, 255);
}

TEST_F(AnimationTest, CellsInListOrderWithToneAndTheScreenFlash) {
    FAnim.GraphicName = "Cells";
    AddCell(0, 0);
    AddTiming(FAnim, {1, 2, 31, 31, 0, 0});
    // Drawn without the flash first, to get the cell's plain colour for the comparisons below.
    FGraphic.SetAnimation(&FAnim, true);
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    const uint16_t alone = Px(60, 100);
    ASSERT_NE(alone, 0);

    // The first cell covers x 52 to 147 and this one 100 to 195, so x 60 shows the first and x 140
    // the second.
    TQorAnimationCellItem* top = AddCell(0, 1);
    top->X = 48;  // covers the right half of the first
    top->Red = 0;
    TQorAnimationCellItem* hidden = AddCell(0, 3);
    hidden->X = -48;  // would cover the left half
    hidden->Visible = false;
    FBoard.Clear();
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    EXPECT_EQ(Px(60, 100), alone);
    EXPECT_NE(Px(140, 100), 0);
    EXPECT_NE(Px(140, 100), alone);
    EXPECT_EQ(FGraphic.Sheet.Tone1.Red, 0);  // the last drawn cell's tone
    EXPECT_EQ(FGraphic.Sheet.Tone2.FlashLevel, 0);

    // With the flash, frame 0 tints the cells red.
    FGraphic.SetAnimation(&FAnim, false);
    FBoard.Clear();
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
    // The cells take the flash from the screen table, through the sheet's second tone.
    EXPECT_EQ(FGraphic.Sheet.Tone2.FlashRed, 31);
    EXPECT_EQ(FGraphic.Sheet.Tone2.FlashLevel, 31);
    EXPECT_NE(Px(60, 100), alone);
}

TEST_F(AnimationTest, FramesAndCellsOutsideTheRecordOrPictureDrawNothing) {
    FAnim.GraphicName = "Cells";
    // The picture has 5 x 2 cells, so 0 to 9 are valid and 10 is the first one past the end.
    for (int32_t index : {10, 50, -1, -5, INT32_MAX, INT32_MIN}) AddCell(1, index);
    FGraphic.SetAnimation(&FAnim, false);
    // Frame 1 exists but holds just unusable cells; the others lie outside the record's frames 0
    // to 19.
    for (int32_t frame : {1, 20, 21, -1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(frame);
        FGraphic.DrawFrame(FBoard, 100, 100, frame);
        EXPECT_TRUE(Blank());
    }
    // Far-off anchors and huge zooms stay on the board.
    TQorAnimationCellItem* c = AddCell(2, 4);
    // Nothing is compared here: the test is that offsets and anchors whose sum exceeds 32 bits,
    // and zooms of zero or less, get through without a crash or exception.
    for (int32_t zoom : {INT32_MAX, 1, 0, -100}) {
        c->Zoom = zoom;
        c->X = INT32_MAX;
        FGraphic.DrawFrame(FBoard, INT32_MAX, 0, 2);
        c->X = 0;
        FGraphic.DrawFrame(FBoard, 160, 120, 2);
    }
    FGraphic.SetAnimation(nullptr, false);
    FGraphic.DrawFrame(FBoard, 100, 100, 0);
}

// ---- Loading -------------------------------------------------------------------------

TEST_F(AnimationTest, PictureIsLoadedOncePerNameAndMissingOnesRaise) {
    FGraphic.LoadGraphic("Cells");
    ASSERT_EQ(FGraphic.Sheet.Width(), 480);
    // A mark in the loaded pixels: it survives if the picture is kept and turns back to 1 if the
    // file is read again.
    FGraphic.Sheet.ScanLine(0)[0] = 99;
    FGraphic.LoadGraphic("Cells");  // the same name: kept as it is
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[0], 99);
    FGraphic.LoadGraphic("cells");  // another name, the same file: read again
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[0], 1);

    try {
        FGraphic.LoadGraphic("Nothing");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Nothing");
    }
    // The failed load must not leave the previous picture in the sheet.
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[0], 0);

    FGraphic.LoadGraphic("Cells");
    FGraphic.Clear();
    EXPECT_EQ(FGraphic.FileName, "");
    EXPECT_EQ(FGraphic.Sheet.ScanLine(0)[0], 0);
}

}  // namespace
