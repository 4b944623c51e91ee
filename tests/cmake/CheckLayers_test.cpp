// The build's layer check refuses includes that cross the layers and lets
// the allowed ones through: each case is one file in a tree of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempFolderFixture.h"

namespace {

struct TCheckResult {
    int Status;
    std::string Output;
};

// Runs the check on a tree whose only source is `file` holding `text`.
TCheckResult CheckTree(const std::string& file, const std::string& text) {
    TTempFolder tree;
    tree.Write("src/" + file, text);
    const std::string stamp = tree / "checked";
    const std::string command = "cmake -DSOURCE_DIR=" + tree.Path() + " -DSTAMP=" + stamp +
                                " -P " TESSARK_SOURCE_DIR "/cmake/CheckLayers.cmake 2>&1";
    TCheckResult result{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) result.Output += buffer;
    result.Status = pclose(pipe);
    // A passing check leaves its stamp, a failing one none.
    if (result.Status == 0 && !std::filesystem::exists(stamp)) result.Status = -2;
    return result;
}

TEST(CheckLayers, RefusesWhatCrossesTheLayersAndAllowsTheRest) {
    struct TCase {
        const char* File;
        const char* Text;
        bool Refused;
    };
    const TCase cases[] = {
        {"data/A.cpp", "#include \"platform/Streams.h\"\n#include \"data/Catalog.h\"\n", false},
        {"data/A.cpp", "#include \"engine/GlimraBoard.h\"\n", true},
        {"data/A.h", "#include \"main/GameMain.h\"\n", true},
        {"platform/A.cpp", "#include \"data/Catalog.h\"\n", true},
        {"platform/A.cpp", "#include <SDL.h>\n#include <libavcodec/avcodec.h>\n", false},
        {"engine/A.cpp", "#include \"data/Catalog.h\"\n#include <zlib.h>\n", false},
        {"engine/A.cpp", "#include \"world/QGD_Map.h\"\n", true},
        {"engine/A.cpp", "#include <fontconfig/fontconfig.h>\n", true},
        {"data/A.cpp", "#include <zlib.h>\n", true},
        {"scenes/A.cpp", "#include \"world/QGD_Map.h\"\n#include \"script/S.h\"\n", false},
        {"windows/A.h", "  #  include   <SDL_syswm.h>\n", true},
        {"main/A.cpp", "#include <ini.h>\n", true},
        {"world/A.cpp", "#include \"A.h\"\n", true},             // no folder named
        {"world/A.cpp", "#include \"gamewriter/W.h\"\n", true},  // not a layer
        // The map record alone reaches the graphics, from its source only.
        {"data/QD_Map.cpp", "#include \"engine/GR_ChipSet.h\"\n", false},
        {"data/QD_Map.h", "#include \"engine/GR_ChipSet.h\"\n", true},
        {"data/QD_Map.cpp", "#include \"scenes/QS_Field.h\"\n", true},
        {"data/A.cpp", "// #include is only text here\n#include <vector>\n", false},
    };
    for (const TCase& c : cases) {
        const TCheckResult r = CheckTree(c.File, c.Text);
        ASSERT_NE(r.Status, -1) << "cannot run cmake";
        EXPECT_EQ(r.Status != 0, c.Refused) << c.File << ": " << c.Text << r.Output;
        // A refusal names the file.
        if (c.Refused) {
            EXPECT_NE(r.Output.find(std::string("src/") + c.File), std::string::npos) << r.Output;
        }
    }
}

}  // namespace
