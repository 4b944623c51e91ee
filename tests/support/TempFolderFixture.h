// A fresh folder under the system's temp folder for one test, removed with
// everything in it afterwards, and environment variables set for the test
// and put back afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TTempFolder {
  public:
    TTempFolder() {
        static std::atomic<int> counter{0};
        FPath = std::filesystem::temp_directory_path() /
                ("tessark_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder's path without a trailing "/".
    std::string Path() const { return FPath.string(); }
    std::string operator/(const std::string& rel) const { return (FPath / rel).string(); }

    // Writes a file (creating its folders); `rel` is taken as raw bytes.
    std::string Write(const std::string& rel, const std::string& bytes = "x") const {
        std::filesystem::path p = FPath / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string MakeFolder(const std::string& rel) const {
        std::filesystem::create_directories(FPath / rel);
        return (FPath / rel).string();
    }

  private:
    std::filesystem::path FPath;
};

class TScopedEnv {
  public:
    // Sets (or, with nullptr, unsets) the variable until the end of the scope.
    TScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    TScopedEnv(const char* name, const std::string& value) : TScopedEnv(name, value.c_str()) {}
    ~TScopedEnv() {
        if (FOld)
            setenv(FName.c_str(), FOld->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    std::string FName;
    std::optional<std::string> FOld;
};
