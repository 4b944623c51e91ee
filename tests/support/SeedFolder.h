// Fuzz seeds that tests write with the project's own record writers: with
// TESSARK_WRITE_FUZZ_SEEDS=1 they are (re)written into the corpus folder,
// and every generated seed and every committed file there must load.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Streams.h"

// `seeds` maps a file name to its bytes; `load` reads one seed and fails the
// test where it must.
template <class Load>
void CheckSeedFolder(const std::filesystem::path& dir,
                     const std::map<std::string, std::vector<uint8_t>>& seeds, Load load) {
    namespace fs = std::filesystem;
    if (const char* w = std::getenv("TESSARK_WRITE_FUZZ_SEEDS"); w && std::string(w) == "1") {
        fs::create_directories(dir);
        for (const auto& [name, bytes] : seeds) {
            TMemoryStream m(bytes);
            m.SaveToFile((dir / name).string());
        }
    }
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(load(bytes));
    }
    if (!fs::is_directory(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // A local fuzzing run given this folder first leaves its own inputs
        // here (named by their 40-digit hash, never committed); many of them
        // are meant not to load.
        const std::string name = entry.path().filename().string();
        if (name.size() == 40 && name.find_first_not_of("0123456789abcdef") == std::string::npos)
            continue;
        SCOPED_TRACE(entry.path().string());
        TMemoryStream m;
        m.LoadFromFile(entry.path().string());
        EXPECT_NO_THROW(load(m.Bytes()));
    }
}
