// Where a scene picture's stored name may lead, for the scenes that load
// one picture by name: only to a file the lookup finds in the game or the
// package folder. Anything else is a missing picture, whose open error
// names what was stored; nothing outside the game is opened and a FIFO
// never blocks.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/MainFixtures.h"
#include "support/TempFolderFixture.h"

namespace picturelookup {

struct TArranged {
    std::string Stored;   // the name in the database
    std::string Failing;  // the name the open error gives, empty when shown
};

struct TCase {
    const char* Label;
    // Writes the files for a picture in `folder` and gives the names.
    std::function<TArranged(const std::string& folder, const TTempFolder& game,
                            const TTempFolder& package, const TTempFolder& outside)>
        Arrange;
};

inline std::string Picture320() {
    return mainfix::PngBytes(mainfix::Picture(
        320, 240, [](int32_t, int32_t y) { return static_cast<uint8_t>(y % 9 + 1); }));
}

inline const TCase kCases[] = {
    {"GameFolder",
     [](const std::string& folder, const TTempFolder& game, auto&, auto&) {
         game.Write(folder + "/Inside.png", Picture320());
         return TArranged{"Inside", ""};
     }},
    {"PackageFolder",
     [](const std::string& folder, auto&, const TTempFolder& package, auto&) {
         package.Write(folder + "/Packed.png", Picture320());
         return TArranged{"Packed", ""};
     }},
    {"Missing",
     [](auto&, auto&, auto&, auto&) {
         return TArranged{"Nowhere", "Nowhere"};
     }},
    {"AbsolutePathOutside",
     [](auto&, auto&, auto&, const TTempFolder& outside) {
         const std::string path = outside.Write("Outside", Picture320());
         return TArranged{path, path};
     }},
    {"RelativePathOutOfTheFolder",
     [](auto&, const TTempFolder& game, auto&, auto&) {
         // Beside the picture folder, where "../Above" from inside it leads.
         game.Write("Above.png", Picture320());
         return TArranged{"../Above", "../Above"};
     }},
    {"FifoInTheGameFolder",
     [](const std::string& folder, const TTempFolder& game, auto&, auto&) {
         const std::string path = game.MakeFolder(folder) + "/Pipe.png";
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         // The lookup takes only regular files: a missing picture.
         return TArranged{"Pipe", "Pipe"};
     }},
    {"AbsoluteFifoOutside",
     [](auto&, auto&, auto&, const TTempFolder& outside) {
         const std::string path = outside / "pipe";
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return TArranged{path, path};
     }},
};

// The registry value that makes `package` the run-time package folder.
inline void PointPackageAt(const TTempFolder& config, const TTempFolder& package) {
    config.Write("Norwick/Veltrane.ini", "[Veltrane]\nRuntimePackagePath=" + package.Path() + "\n");
}

// A found picture is shown and the run ends well; any other ends the
// program with the one open error naming what was stored.
template <typename TMessages>
void ExpectOutcome(const TArranged& names, bool shown, int status, const TMessages& messages) {
    if (names.Failing.empty()) {
        EXPECT_TRUE(shown);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(messages.empty()) << messages[0].Text;
        return;
    }
    EXPECT_FALSE(shown);
    EXPECT_NE(status, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Text.find("Cannot open file " + names.Failing), std::string::npos)
        << messages[0].Text;
}

inline std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    return info.param.Label;
}

}  // namespace picturelookup
