// A scratch folder of the fuzz process's own, for the game files and the
// configuration a target writes. Targets run side by side (CI starts several
// at once, a long run may share the machine with the seed tests), so a fixed
// name under the temp folder would have them overwrite each other's files;
// each process makes a fresh one and removes it when it exits.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzCheck.h"

namespace fuzztemp {

inline std::vector<std::string>& Made() {
    static std::vector<std::string> made;
    return made;
}

inline void RemoveMade() {
    for (const std::string& folder : Made()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace fuzztemp

// A new empty folder under TMPDIR (or the system's temp folder) whose name
// starts with `tag`; removed at exit.
inline std::string MakeFuzzFolder(const char* tag) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(tag) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) FuzzFail("cannot make a scratch folder");
    if (fuzztemp::Made().empty()) std::atexit(fuzztemp::RemoveMade);
    fuzztemp::Made().push_back(pattern);
    return pattern;
}

// A scratch folder for the target, with XDG_CONFIG_HOME pointed at its
// "config" subfolder so that the run-time's settings stay out of the user's
// own configuration. Gives the folder.
inline std::string MakeFuzzFolderWithConfig(const char* tag) {
    const std::string folder = MakeFuzzFolder(tag);
    setenv("XDG_CONFIG_HOME", (std::filesystem::path(folder) / "config").string().c_str(), 1);
    return folder;
}
