// The player program: tessark [--game DIR] [TestPlay | BattleTest] [HideTitle] [Window] [TROOP]
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/Cantiva.h"
#include "engine/RuntimeData.h"
#include "main/GameMain.h"
#include "platform/Platform.h"
#include "platform/SdlBackend.h"

namespace {

// The program file itself, as the ini file is named after it.
std::string ProgramFile(const char* argv0) {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length; a result
    // of 0 or -1 falls through to argv0.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return argv0 != nullptr ? argv0 : "tessark";
}

// The name that messages start with: "./bin/tessark" has its last slash at index 5, so "tessark"
// from index 6 on is kept. A null or empty argv0 gives "tessark".
std::string ShortName(const char* argv0) {
    std::string name = argv0 != nullptr && *argv0 != 0 ? argv0 : "tessark";
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = ShortName(argc > 0 ? argv[0] : nullptr);
    // With argc 0 there is no program name to skip, and argv + 1 would lie past the range's end.
    const TProgramOptions options =
        ParseProgramOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // Help is tested before Error, so a command line that sets both still prints the usage to
    // stdout and returns 0.
    if (options.Help) {
        std::fputs(UsageText(name).c_str(), stdout);
        return 0;
    }
    if (!options.Error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", name.c_str(), options.Error.c_str(),
                     UsageText(name).c_str());
        return 2;
    }
    const char* trace = std::getenv("TESSARK_TRACE");
    // Unset, empty and exactly "0" leave the trace off; other values, "00" included, turn it on.
    TraceMainLoop = trace != nullptr && *trace != 0 && std::strcmp(trace, "0") != 0;

    try {
        SetPlatform(CreateSdlPlatform());
    } catch (const std::exception& e) {
        // Without a display there is no message box either.
        std::fprintf(stderr, "%s: no window can be opened (%s)\n", name.c_str(), e.what());
        return 1;
    }
    const int code = RunProgram(ProgramFile(argc > 0 ? argv[0] : nullptr), options);
    FreeCantivaLibrary();
    CloseRuntimeRegistry();
    // The platform goes last, so it is still set while the two calls above run.
    SetPlatform(nullptr);
    return code;
}
