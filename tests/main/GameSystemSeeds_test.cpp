// Seed files for the system-state fuzz target, written by the system state
// itself. With TESSARK_WRITE_FUZZ_SEEDS=1 this test (re)writes them into
// fuzz/corpus/GameSystem/; it always checks that the committed seeds still
// load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "main/QGD_System.h"
#include "support/ChunkBytes.h"
#include "support/MainFixtures.h"

namespace fs = std::filesystem;

namespace {

// The "game" seed builds on the object that was already saved as "start", so that save has to come
// before the changes. The "counts" seed is written by hand because a save made from a live state
// has counts that match its blocks. It claims 1000 switches (0x87 0x68 is 7 * 128 + 104) but
// stores three, and claims nine variables but stores six bytes.
std::map<std::string, TByteVec> Seeds() {
    std::map<std::string, TByteVec> seeds;
    TQorgSystem sys;
    seeds["start"] = SavedBytes(sys);

    sys.Scene = 0;
    sys.FrameCount = 5000;
    sys.SetSwitch(12, 1);
    sys.SetVariable(7, -123456);
    sys.MessagePosition = 1;
    sys.FaceIndex = -3;  // no face file is needed for a negative index
    sys.FaceName = "Hero";
    sys.CurrentMusic.FileName = "Town";
    sys.CurrentMusic.Volume = 80;
    sys.BattleMusicOverride.FileName = "Boss";
    sys.BuzzerSoundOverride.FileName = "Beep";
    sys.TeleportShowOverride = 16;
    sys.SaveAllowed = false;
    sys.MapBattleBackground = "Cave";
    sys.SaveCount = 3;
    sys.LastSaveSlot = 15;
    seeds["game"] = SavedBytes(sys);

    // Counts that disagree with their blocks.
    seeds["counts"] =
        Bytes({1, 1, 0, 31, 2, 0x87, 0x68, 32, 3, 1, 0, 1, 33, 1, 9, 34, 6, 5, 0, 0, 0, 9, 9, 0});
    return seeds;
}

TEST(GameSystemSeeds, CommittedSeedsLoad) {
    // This must exist before any TQorgSystem, since constructing one already reads the database
    // record and reserves its sounds.
    mainfix::TGameEnvironment env;
    const fs::path folder = fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "GameSystem";
    if (const char* w = std::getenv("TESSARK_WRITE_FUZZ_SEEDS"); w && std::string(w) == "1") {
        fs::create_directories(folder);
        for (const auto& [name, bytes] : Seeds())
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
    }
    // The generated seeds are loaded from memory first, so they are checked even when the corpus
    // folder is absent.
    for (const auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        TQorgSystem sys;
        ASSERT_NO_THROW(LoadBytes(sys, bytes));
    }
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        TQorgSystem sys;
        ASSERT_NO_THROW(LoadBytes(sys, TextBytes(text)));
        // Holds for the "counts" seed too, because loading cuts its 1000 claimed switches to the
        // three stored.
        EXPECT_EQ(static_cast<size_t>(sys.SwitchCount), sys.Switches.size());
    }
}

}  // namespace
