// Seed files for the screen-effect and picture-list fuzz targets, written by
// the records themselves. With TESSARK_WRITE_FUZZ_SEEDS=1 this test
// (re)writes them into fuzz/corpus/ScreenRecord/ and fuzz/corpus/PictureList/;
// it always checks that the committed seeds still load. The picture seeds
// name no picture file, since their fuzz target runs in an empty game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"
#include "world/ScreenFixtures.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, TByteVec> ScreenSeeds() {
    std::map<std::string, TByteVec> seeds;
    TQorgScreen screen;
    seeds["start"] = SavedBytes(screen);
    screen.SetTone(0, 40, 200, 70, 60);
    screen.SetFlash(31, 5, 0, 31, 20);
    screen.SetShake(6, 8, 100);
    screen.SetWeather(1, 2);
    for (int i = 0; i < 9; ++i) screen.Update();
    screen.ScrollRight(700);
    seeds["rain"] = SavedBytes(screen);
    screen.SetWeather(2, 1);
    screen.AnimationId = 1;
    screen.AnimationTarget = 10001;
    screen.AnimationCounter = 3;
    screen.AnimationPlaying = true;
    screen.AnimationGlobal = true;
    seeds["snow-animation"] = SavedBytes(screen);
    return seeds;
}

std::map<std::string, TByteVec> PictureSeeds() {
    std::map<std::string, TByteVec> seeds;
    TQorgPicture pictures;
    seeds["start"] = SavedBytes(pictures);
    TQorgPictureItem& turning = *pictures.GetPicture(1);
    turning.Show("", 160, 120, true, 150, 20, true, 90, 100, 110, 50, 1, 8);
    turning.Move(10, 20, 60, 80, 200, 0, 100, 100, 0, 0, 100);
    TQorgPictureItem& waving = *pictures.GetPicture(20);
    waving.Show("", -40, 300, false, 100, 0, false, 100, 100, 100, 100, 2, 5);
    waving.Move(0, 0, 100, 0, 100, 100, 100, 100, 0, 0, 30);
    for (int i = 0; i < 12; ++i) pictures.UpdateAll();
    pictures.ScrollDown(48);
    seeds["moving"] = SavedBytes(pictures);
    // Only slots 3 and 30: the reader creates the rest and passes 30 over.
    seeds["sparse"] = Bytes({2, 3, 15, 1, 2, 0, 30, 51, 1, 9, 0});
    return seeds;
}

TEST(ScreenSeeds, CommittedSeedsLoad) {
    screenfix::TScreenWorld world;
    const fs::path corpus = fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus";
    CheckSeedFolder(corpus / "ScreenRecord", ScreenSeeds(), [](const TByteVec& bytes) {
        TQorgScreen screen;
        LoadBytes(screen, bytes);
    });
    CheckSeedFolder(corpus / "PictureList", PictureSeeds(), [](const TByteVec& bytes) {
        TQorgPicture pictures;
        LoadBytes(pictures, bytes);
        EXPECT_EQ(pictures.Count(), TQorgPicture::kSlotCount);
    });
}

}  // namespace
