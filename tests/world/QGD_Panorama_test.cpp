#include "world/QGD_Panorama.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/QD_Map.h"
#include "support/ChunkBytes.h"
#include "support/MainFixtures.h"
#include "support/ScopedEngine.h"
#include "world/QGD_Map.h"

namespace {

// A map file and map state of their own, and pictures written into the
// game folder's "Panorama" folder whose index at (x, y) encodes the spot.
class PanoramaTest : public testing::Test {
  protected:
    PanoramaTest() {
        CurrentMap = &mapFile;
        GameMap = &map;
        SetMap(40, 15, ltNone);
        mapFile.UsePanorama = true;
        mapFile.PanoramaName = "sky";
    }
    ~PanoramaTest() override {
        GameMap = nullptr;
        CurrentMap = nullptr;
    }

    void SetMap(int32_t width, int32_t height, uint8_t loop) {
        mapFile.Width = width;
        mapFile.Height = height;
        mapFile.SetLoopType(loop);
    }

    static uint8_t Code(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 13 + 1); }

    void WritePanorama(const std::string& name, int32_t width, int32_t height) {
        env.Game.Write("Panorama/" + name + ".png",
                       mainfix::PngBytes(mainfix::Picture(width, height, Code)));
    }

    mainfix::TGameEnvironment env;
    TQorMap mapFile{1};
    TQorgMap map;
    TQorgPanorama pano;
};

TEST_F(PanoramaTest, PicturesAndTheirBorders) {
    mapFile.UsePanorama = false;
    pano.LoadPicture();
    EXPECT_EQ(pano.PictureWidth, 0);
    EXPECT_EQ(pano.Sheet.Width(), 0);

    mapFile.UsePanorama = true;
    mapFile.PanoramaName.clear();
    pano.LoadPicture();
    EXPECT_EQ(pano.PictureWidth, 16);
    EXPECT_EQ(pano.PictureHeight, 16);
    EXPECT_EQ(pano.Sheet.Width(), 32);
    EXPECT_TRUE(pano.Sheet.IsRectClear(pano.Sheet.BoundsRect()));

    // The border repeats the picture: the plain copy of its first columns
    // and rows for a large one, a modulo repeat for one under 16 pixels.
    struct TCase {
        int32_t W, H;
    };
    for (const TCase c : {TCase{40, 20}, TCase{5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        mapFile.PanoramaName = "sky";
        WritePanorama("sky", c.W, c.H);
        pano.LoadPicture();
        ASSERT_EQ(pano.PictureWidth, c.W);
        ASSERT_EQ(pano.PictureHeight, c.H);
        ASSERT_EQ(pano.Sheet.Width(), c.W + 16);
        ASSERT_EQ(pano.Sheet.Height(), c.H + 16);
        int wrong = 0;
        for (int32_t y = 0; y < c.H + 16; ++y)
            for (int32_t x = 0; x < c.W + 16; ++x)
                wrong += pano.Sheet.ScanLine(y)[x] != Code(x % c.W, y % c.H);
        EXPECT_EQ(wrong, 0);
    }

    mapFile.PanoramaName = "missing";
    EXPECT_THROW(pano.LoadPicture(), Exception);
}

// The picture comes from the game's "Panorama" folder (or the run-time
// package's) or not at all: a name that is found nowhere there is never
// opened as it stands, which would read a file wherever the name points or
// in the working folder (and wait forever on a pipe).
TEST_F(PanoramaTest, ANameFoundInNoPanoramaFolderIsNeverOpened) {
    WritePanorama("sky", 40, 20);
    pano.LoadPicture();
    const std::string picture = mainfix::PngBytes(mainfix::Picture(30, 10, Code));
    const std::string outside = env.Config.Write("elsewhere", picture);
    env.Config.Write("here", picture);
    TScopedWorkingFolder working(env.Config.Path());
    for (const std::string& name : {outside, std::string("here"), std::string("missing")}) {
        SCOPED_TRACE(name);
        mapFile.PanoramaName = name;
        EXPECT_THROW(pano.LoadPicture(), EFOpenError);
        EXPECT_EQ(pano.PictureWidth, 40);
        EXPECT_EQ(pano.PictureHeight, 20);
    }
}

TEST_F(PanoramaTest, ParallaxFollowsTheViewAcrossTheMap) {
    WritePanorama("sky", 480, 240);
    pano.LoadPicture();
    // A 40 x 15 map: the view travels 320 pixels and the picture 160.
    for (int32_t scroll : {0, 2560, 5120}) {
        map.ScrollX = scroll;
        map.ScrollY = 0;
        pano.ScrollRight(16);  // a non-looping panorama recomputes instead
        EXPECT_EQ(pano.OffsetX, scroll) << scroll;
        EXPECT_EQ(pano.OffsetY, 0);
    }
    // A map as narrow as the screen: no travel, offset 0.
    SetMap(20, 15, ltNone);
    pano.UpdateParallax();
    EXPECT_EQ(pano.OffsetX, 0);
    // A looping map keeps the offset as it is.
    SetMap(40, 15, ltHorizontal);
    pano.OffsetX = 123;
    pano.UpdateParallax();
    EXPECT_EQ(pano.OffsetX, 123);
}

TEST_F(PanoramaTest, AutomaticScrollingWrapsAtThePicture) {
    WritePanorama("sky", 20, 16);
    mapFile.PanoramaLoopX = true;
    mapFile.PanoramaAutoScrollX = true;
    mapFile.PanoramaSpeedX = -3;
    mapFile.PanoramaLoopY = true;
    mapFile.PanoramaAutoScrollY = true;
    mapFile.PanoramaSpeedY = 1;
    pano.LoadPicture();
    pano.OffsetX = 20 * 32 - 4;
    pano.OffsetY = 0;
    pano.Update();
    EXPECT_EQ(pano.OffsetX, 4);  // +8, wrapped at 640
    EXPECT_EQ(pano.OffsetY, 16 * 32 - 2);

    // Speeds far outside the editor's range move by 2^30 and never raise.
    mapFile.PanoramaSpeedX = 2000;
    mapFile.PanoramaSpeedY = -2000;
    pano.OffsetX = 0;
    pano.OffsetY = 0;
    EXPECT_NO_THROW(pano.Update());
    EXPECT_EQ(pano.OffsetX, (-(int64_t{1} << 30) % 640 + 640) % 640);
    EXPECT_EQ(pano.OffsetY, (int64_t{1} << 30) % 512);
}

TEST_F(PanoramaTest, OffsetsWrapIntoThePictureFromAnyValue) {
    WritePanorama("sky", 20, 16);
    mapFile.PanoramaLoopX = true;
    pano.LoadPicture();
    struct TCase {
        int64_t V, Want;
    };
    const TCase cases[] = {{0, 0},
                           {639, 639},
                           {640, 0},
                           {-1, 639},
                           {-640, 0},
                           {-5000, 120},
                           {int64_t{INT32_MIN}, (int64_t{INT32_MIN} % 640 + 640) % 640}};
    for (const TCase& c : cases) {
        pano.SetOffsetX(c.V);
        EXPECT_EQ(pano.OffsetX, c.Want) << c.V;
    }
}

TEST_F(PanoramaTest, DrawTileCutsThePieceTheCellShows) {
    WritePanorama("sky", 40, 20);
    mapFile.PanoramaLoopX = true;
    mapFile.PanoramaLoopY = true;
    pano.LoadPicture();
    struct TCase {
        int32_t OffsetX, OffsetY, X, Y, ShakeX, ShakeY, Left, Top;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {32 * 10, 32 * 3, 16, 32, 0, 0, 26, 15},
        {32 * 39, 0, 0, 0, 0, 0, 39, 0},  // the piece runs into the border
        {0, 0, 0, 0, 5, -2, 35, 2},
        // A shake larger than the picture still lands inside it.
        {0, 0, 0, 0, 500, 0, 20, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " shake " << c.ShakeX);
        pano.OffsetX = c.OffsetX;
        pano.OffsetY = c.OffsetY;
        TGlimraBoard got, want;
        got.SetSize(64, 64);
        want.SetSize(64, 64);
        pano.DrawTile(got, c.X, c.Y, c.ShakeX, c.ShakeY);
        want.Draw(c.X, c.Y, pano.Sheet, TRect{c.Left, c.Top, c.Left + 16, c.Top + 16});
        EXPECT_EQ(std::vector<uint16_t>(got.Bits(), got.Bits() + 64 * 64),
                  std::vector<uint16_t>(want.Bits(), want.Bits() + 64 * 64));
    }
    // Without a panorama nothing is drawn.
    mapFile.UsePanorama = false;
    TGlimraBoard board;
    board.SetSize(16, 16);
    pano.DrawTile(board, 0, 0, 0, 0);
    EXPECT_TRUE(std::all_of(board.Bits(), board.Bits() + 256, [](uint16_t p) { return p == 0; }));
}

TEST_F(PanoramaTest, TheRecordIsEmptyAndLoadingRecomputesTheOffsets) {
    WritePanorama("sky", 480, 240);
    map.ScrollX = 5120;
    pano.OffsetX = 77;
    EXPECT_EQ(SavedBytes(pano), Bytes({0}));
    LoadBytes(pano, Bytes({0}));
    EXPECT_EQ(pano.PictureWidth, 480);
    EXPECT_EQ(pano.OffsetX, 5120);
}

}  // namespace
