/*
 * Checks the picture slots through their public calls and compares pixels, fields and saved bytes
 * with values worked out by hand. The fixture writes two small image files and sizes a 320 by 240
 * board, so a picture shown at (160, 120) sits in its middle. Show loads a file into a slot, Move
 * sets targets, Update advances towards them by one frame, and Draw turns the current state into
 * pixels. GamePictures and GameScreen are shared globals, so a flash or shake set on the screen
 * affects later draws until it is reset. The last tests save the list to bytes and read it into a
 * second list.
 */
#include "world/QGD_Picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/RunTime.h"
#include "support/ChunkBytes.h"
#include "world/ScreenFixtures.h"

namespace {

class PictureTest : public testing::Test {
  protected:
    PictureTest() {
        world.WritePicture("Box", 10, 6, 200);
        world.WritePicture("Red", 8, 8, 255);
        board.SetSize(320, 240);
    }

    TQorgPictureItem& Slot(int32_t id) { return *GamePictures->GetPicture(id); }

    // Shows the 10 by 6 box at the board's centre, full size and with no transparency, so that a
    // caller varies just the effect, its power or the tie to the map.
    void ShowBox(TQorgPictureItem& p, int32_t effect = 0, int32_t power = 0,
                 bool scrollWithMap = false) {
        p.Show("Box", 160, 120, scrollWithMap, 100, 0, false, 100, 100, 100, 100, effect, power);
    }

    screenfix::TScreenWorld world;
    TGlimraBoard board;
};

// ---- Slots ----------------------------------------------------------------------------

TEST_F(PictureTest, TwentySlotsAndAnAssertionOutsideThem) {
    for (int32_t id = 1; id <= 20; ++id) EXPECT_EQ(GamePictures->GetPicture(id)->Id, id);
    for (int32_t id : {0, 21, -1, INT32_MAX}) {
        try {
            GamePictures->GetPicture(id);
            // Reached only when no exception came. EXPECT_THROW would not be enough here, because
            // the message text is compared too.
            ADD_FAILURE() << id;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), "Assertion failure (QGD_Picture, line 448)");
        }
    }
    // Reset adds what is missing and keeps what is there.
    Slot(4).Show("Box", 1, 2, false, 100, 0, false, 100, 100, 100, 100, 0, 0);
    GamePictures->Reset();
    EXPECT_EQ(Slot(4).FileName, "Box");
    EXPECT_EQ(GamePictures->Count(), 20);
}

TEST_F(PictureTest, MissingFileRaisesTheFileOpenErrorAndShowsNothing) {
    TQorgPictureItem& p = Slot(1);
    // The slot holds a picture before the failing Show, so the width of 0 afterwards proves that
    // the old image was dropped and not left in place.
    ShowBox(p);
    EXPECT_THROW(p.Show("Nothing", 160, 120, false, 100, 0, false, 100, 100, 100, 100, 0, 0),
                 EFOpenError);
    EXPECT_EQ(p.Sheet.Width(), 0);
    // This file exists but cannot be decoded, which takes another path than a missing file and
    // must leave the slot just as empty and drawable.
    world.Env.Game.Write("Picture/Broken.png", "not a picture");
    EXPECT_THROW(p.Show("Broken", 160, 120, false, 100, 0, false, 100, 100, 100, 100, 0, 0),
                 Exception);
    EXPECT_EQ(p.Sheet.Width(), 0);
    p.Draw(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
    // An empty name shows nothing, without an error.
    p.Show("", 160, 120, false, 100, 0, false, 100, 100, 100, 100, 0, 0);
    p.Draw(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
}

// ---- Drawing --------------------------------------------------------------------------

TEST_F(PictureTest, DrawnCentredZoomedAndFadedWithTheScreensFlashAndShake) {
    TQorgPictureItem& p = Slot(1);
    p.Show("Box", 160, 120, false, 200, 0, false, 100, 100, 100, 100, 0, 0);
    p.Draw(board);
    // At 200 percent the 10 by 6 box covers 20 by 12 pixels: 160 - 10 = 150 to 170 across and 120
    // - 6 = 114 to 126 down, with the right and bottom edges exclusive.
    EXPECT_EQ(screenfix::LitBounds(board), (TRect{150, 114, 170, 126}));
    const uint16_t plain = board.ScanLine(120)[160];

    // The screen's shake moves it; its tone does not apply, its flash does.
    GameScreen->ShakeX = 7;
    GameScreen->SetTone(0, 0, 0, 0, 0);
    // Without this the lit bounds would join the unshaken box with the shaken one and start at
    // 150, not at 157.
    board.Clear();
    p.Draw(board);
    EXPECT_EQ(screenfix::LitBounds(board), (TRect{157, 114, 177, 126}));
    EXPECT_EQ(board.ScanLine(120)[160], plain);
    GameScreen->SetFlash(31, 31, 31, 32, 0);
    p.Draw(board);
    const uint16_t flashed = board.ScanLine(120)[160];
    // Pixels hold five bits of red, six of green and five of blue, so full white is 31, 63, 31;
    // green may fall one step short.
    EXPECT_EQ(flashed >> 11, 31);  // white, within the flash's rounding
    EXPECT_EQ(flashed & 31, 31);
    EXPECT_GE((flashed >> 5) & 63, 62);
    GameScreen->SetFlash(0, 0, 0, 0, 0);
    GameScreen->ShakeX = 0;

    // A move to full transparency lowers the opacity evenly.
    p.Move(160, 120, 200, 100, 100, 100, 100, 100, 0, 0, 60);
    // Fifteen of 60 frames bring the transparency to 25, and 75 percent of 255 is 191.25, hence
    // 191. At 50 it is 127.5, rounded to 128. Draw derives the sheet's opacity from Transparency,
    // so each check needs a Draw first.
    for (int i = 0; i < 15; ++i) p.Update();
    p.Draw(board);
    EXPECT_EQ(p.Sheet.Opacity, 191);
    p.Transparency = 50;
    p.Draw(board);
    EXPECT_EQ(p.Sheet.Opacity, 128);
}

TEST_F(PictureTest, LaterSlotsCoverEarlierOnes) {
    // Slot 20 is shown before slot 1, so the slot number and not the order of the Show calls must
    // decide which one ends on top. Both pictures cover the centre pixel.
    Slot(20).Show("Red", 160, 120, false, 100, 0, false, 100, 100, 100, 100, 0, 0);
    ShowBox(Slot(1));
    GamePictures->DrawAll(board);
    const uint16_t both = board.ScanLine(120)[160];
    board.Clear();
    Slot(20).Draw(board);
    EXPECT_EQ(board.ScanLine(120)[160], both);
    board.Clear();
    Slot(1).Draw(board);
    // The two pictures must differ at this pixel, or the equality above would hold whichever slot
    // was on top.
    EXPECT_NE(board.ScanLine(120)[160], both);

    GamePictures->EraseAll();
    board.Clear();
    GamePictures->DrawAll(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
    EXPECT_EQ(Slot(1).FileName, "");
}

// The 32-bit Round of the angle would raise past 2^31 (days of turning);
// only its low byte counts.
TEST_F(PictureTest, HugeAnglesDrawByTheirLowByte) {
    TQorgPictureItem& p = Slot(1);
    ShowBox(p, 1, 8);
    p.Angle = 64.0;
    p.Draw(board);
    TGlimraBoard reference;
    reference.SetSize(320, 240);
    // The added multiples of 2^32 and 2^40 are also multiples of 256, so each angle keeps 64 as
    // its low byte once 64.4 is rounded. Doubles hold whole numbers of this size exactly.
    for (double angle : {4294967296.0 + 64.0, 1099511627776.0 + 64.4, -4294967296.0 * 3 + 64.0}) {
        p.Angle = angle;
        reference.Clear();
        p.Draw(reference);
        EXPECT_EQ(std::vector<uint16_t>(reference.Bits(), reference.Bits() + 320 * 240),
                  std::vector<uint16_t>(board.Bits(), board.Bits() + 320 * 240))
            << angle;
    }
    // No integer type holds this value, so just the absence of an exception is checked, for the
    // rotation and then for the wave, which uses the power too.
    p.Angle = 1e300;
    p.EffectPower = 1e300;
    EXPECT_NO_THROW(p.Draw(reference));
    p.Effect = 2;
    EXPECT_NO_THROW(p.Draw(reference));
}

// ---- Moves and effects ----------------------------------------------------------------

TEST_F(PictureTest, MoveTakesItsFramesAndNegativeCountsLandAtOnce) {
    TQorgPictureItem& p = Slot(2);
    ShowBox(p);
    // From x 160 to 60 in four frames is 25 pixels a frame. The fifth Update shows that the
    // picture rests on its target and does not run past it.
    p.Move(60, 20, 50, 100, 0, 200, 50, 0, 0, 0, 4);
    std::vector<double> xs;
    for (int i = 0; i < 5; ++i) {
        p.Update();
        xs.push_back(p.CurrentX);
    }
    EXPECT_EQ(xs, (std::vector<double>{135, 110, 85, 60, 60}));
    EXPECT_EQ(p.Magnification, 50.0);
    EXPECT_EQ(p.Green, 200.0);

    for (int32_t frames : {-1, -6, INT32_MIN}) {
        p.Move(10, 10, 100, 0, 100, 100, 100, 100, 0, 0, frames);
        p.Update();
        EXPECT_EQ(p.CurrentX, 10.0) << frames;
        // A negative count is kept as it was and not counted down, which for INT32_MIN would
        // overflow.
        EXPECT_EQ(p.MoveFrames, frames);
    }
}

TEST_F(PictureTest, EffectChangesByMove) {
    // (shown effect, requested effect) -> effect, power and target power
    // after a move with power 9; shown with power 4.
    const struct {
        int32_t shown, requested, effect;
        double power;
        int32_t target;
    } cases[] = {
        {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 0, 0, 0},  // no effect is gained
        {1, 1, 1, 4, 9}, {1, 0, 0, 4, 4}, {1, 2, 2, 9, 9},
        {2, 2, 2, 4, 9}, {2, 0, 2, 4, 0}, {2, 1, 1, 9, 9},  // a fading wave stays a wave
        {1, 5, 1, 4, 4}, {5, 1, 5, 4, 4},
    };
    // Asking for the same effect keeps the current power and sets a new target, while switching
    // between rotation and wave takes the new power at once. A stopped rotation loses its effect
    // but keeps power 4, which it still needs to finish its turn. The unknown effect 5 changes
    // nothing on either side.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " -> " << c.requested);
        TQorgPictureItem& p = Slot(3);
        ShowBox(p, c.shown, 4);
        p.Move(160, 120, 100, 0, 100, 100, 100, 100, c.requested, 9, 10);
        EXPECT_EQ(p.Effect, c.effect);
        EXPECT_EQ(p.EffectPower, c.power);
        EXPECT_EQ(p.TargetEffectPower, c.target);
    }
}

TEST_F(PictureTest, StoppedRotationCompletesItsTurnAndStandsUpright) {
    TQorgPictureItem& p = Slot(1);
    ShowBox(p, 1, 8);  // 32 frames a turn
    p.Move(160, 120, 100, 0, 100, 100, 100, 100, 0, 0, 100);
    int32_t upright = 0;
    // The angle grows by 8 a frame and a turn is 256. The loop ends at the first update that
    // leaves exactly 0, so 96 also tells that the ends of the first two turns, at 32 and 64, did
    // not reset the angle.
    for (int i = 1; i <= 120 && upright == 0; ++i) {
        p.Update();
        if (p.Angle == 0.0) upright = i;
    }
    EXPECT_EQ(upright, 96);
    // These updates run past the move's 100 frames, so the end of the move must not start the
    // turning again.
    for (int i = 0; i < 30; ++i) p.Update();
    EXPECT_EQ(p.Angle, 0.0);
    board.Clear();
    p.Draw(board);
    EXPECT_EQ(screenfix::LitBounds(board), (TRect{155, 117, 165, 123}));
}

TEST_F(PictureTest, WaveFadesAndItsPhaseWraps) {
    TQorgPictureItem& p = Slot(1);
    ShowBox(p, 2, 6);
    // The phase gains 8 per update: the first one passes INT32_MAX and lands on INT32_MIN + 4, and
    // two more give INT32_MIN + 20.
    p.WavePhase = INT32_MAX - 3;
    p.Move(160, 120, 100, 0, 100, 100, 100, 100, 0, 0, 3);
    for (int i = 0; i < 3; ++i) p.Update();
    EXPECT_EQ(p.Effect, 2);
    EXPECT_EQ(p.EffectPower, 0.0);
    EXPECT_EQ(p.WavePhase, INT32_MIN + 20);
}

TEST_F(PictureTest, MapBoundPicturesFollowTheViewAcrossMoves) {
    TQorgPictureItem& bound = Slot(1);
    TQorgPictureItem& fixed = Slot(2);
    bound.Show("Box", 100, 100, true, 100, 0, false, 100, 100, 100, 100, 0, 0);
    fixed.Show("Box", 100, 100, false, 100, 0, false, 100, 100, 100, 100, 0, 0);
    GamePictures->ScrollRight(160);  // the view 10 pixels right
    GamePictures->ScrollDown(32);
    EXPECT_EQ(bound.CurrentX, 90.0);
    EXPECT_EQ(bound.CurrentY, 98.0);
    EXPECT_EQ(fixed.CurrentX, 100.0);

    // The scroll gathered since Show stays in the target; BaseX stays too,
    // so a second move counts the first move's scroll again.
    bound.Move(200, 100, 100, 0, 100, 100, 100, 100, 0, 0, 0);
    // The gathered scroll is CurrentX - BaseX. Here it is 90 - 100 = -10, so the target 200
    // becomes 190. After the next scroll it is 180 - 100 = 80, so the target 50 becomes 130.
    bound.Update();
    EXPECT_EQ(bound.CurrentX, 190.0);
    GamePictures->ScrollRight(160);
    bound.Move(50, 100, 100, 0, 100, 100, 100, 100, 0, 0, 0);
    bound.Update();
    EXPECT_EQ(bound.CurrentX, 130.0);
    EXPECT_EQ(bound.BaseX, 100.0);
    // Sixteen units make a pixel, so 8 units shift the picture by half a pixel, and the fraction
    // must not be lost.
    GamePictures->ScrollLeft(8);
    GamePictures->ScrollUp(8);
    EXPECT_EQ(bound.CurrentX, 130.5);
    EXPECT_EQ(bound.CurrentY, 98.5);
}

// ---- The saved list -------------------------------------------------------------------

TEST_F(PictureTest, MidMoveStateReadsBackBitForBit) {
    ShowBox(Slot(1), 1, 8, true);
    Slot(1).Move(20, 30, 150, 40, 0, 50, 200, 80, 1, 3, 60);
    Slot(7).Show("Red", -5, 300, false, 33, 10, true, 90, 91, 92, 93, 2, 7);
    Slot(7).Move(1, 2, 3, 4, 5, 6, 7, 8, 2, 1, 30);
    Slot(12).Show("Box", 0, 0, false, 100, 0, false, 100, 100, 100, 100, 0, 0);
    Slot(12).Erase();
    GamePictures->ScrollRight(77);
    // Eleven updates leave both moves, of 60 and 30 frames, unfinished, so the saved values are
    // fractions under way and not round targets.
    for (int i = 0; i < 11; ++i) GamePictures->UpdateAll();
    const TByteVec once = SavedBytes(*GamePictures);

    TQorgPicture read;
    LoadBytes(read, once);
    EXPECT_EQ(read.Count(), 20);
    EXPECT_EQ(read.GetPicture(7)->Sheet.Width(), 8);
    EXPECT_TRUE(read.GetPicture(7)->Sheet.Transparent);
    EXPECT_EQ(read.GetPicture(1)->Angle, Slot(1).Angle);
    EXPECT_EQ(read.GetPicture(12)->Sheet.Width(), 0);
    EXPECT_EQ(SavedBytes(read), once);
    board.Clear();
    // Equal bytes alone would not show that the images came back: the sheets are loaded again from
    // the saved file names.
    read.DrawAll(board);
    TGlimraBoard original;
    original.SetSize(320, 240);
    GamePictures->DrawAll(original);
    EXPECT_EQ(std::vector<uint16_t>(board.Bits(), board.Bits() + 320 * 240),
              std::vector<uint16_t>(original.Bits(), original.Bits() + 320 * 240));
}

// A save lacking slots would make GetPicture fail in the middle of a game;
// entries with other ids are passed over before their images load.
TEST_F(PictureTest, ReadingKeepsExactlyTheTwentySlots) {
    // Three entries: id 0 and id 25 name a file that does not exist, id 3 a
    // real one.
    const TByteVec record = Concat({Bytes({1, 3}), TextBytes("Box"), Bytes({0})});
    const TByteVec missing = Concat({Bytes({1, 4}), TextBytes("Gone"), Bytes({0})});
    const TByteVec bytes =
        Concat({Bytes({3, 0}), missing, Bytes({3}), record, Bytes({25}), missing});
    TQorgPicture read;
    LoadBytes(read, bytes);
    EXPECT_EQ(read.Count(), 20);
    EXPECT_EQ(read.GetPicture(3)->FileName, "Box");
    EXPECT_EQ(read.GetPicture(3)->Sheet.Width(), 10);
    EXPECT_EQ(read.GetPicture(1)->FileName, "");

    // A saved slot whose file is gone raises, and the twenty slots remain.
    const TByteVec bad = Concat({Bytes({1, 5}), missing});
    EXPECT_THROW(LoadBytes(read, bad), EFOpenError);
    EXPECT_EQ(read.Count(), 20);
    // Slot 3 held the box from the read before, so a failed read leaves empty slots and not the
    // earlier contents.
    EXPECT_EQ(read.GetPicture(3)->FileName, "");

    // A count beyond the bytes, a cut record and a NaN are read errors.
    double nan = std::numeric_limits<double>::quiet_NaN();
    TByteVec nanRecord = Bytes({1, 1, 52, 8});
    nanRecord.insert(nanRecord.end(), reinterpret_cast<uint8_t*>(&nan),
                     reinterpret_cast<uint8_t*>(&nan) + 8);
    nanRecord.push_back(0);
    // The first payload promises 100 entries and holds one, and the second has a chunk that claims
    // 8 bytes where a single one follows.
    for (const TByteVec& b : {Bytes({100, 1, 0}), Bytes({1, 1, 4, 8, 0}), nanRecord}) {
        EXPECT_THROW(LoadBytes(read, b), EReadError);
        EXPECT_EQ(read.Count(), 20);
    }
}

}  // namespace
