// tessark-playthrough --game DIR --keys FILE --frames N [--hash-every K]
//   [--png-every K --png-dir DIR] [--save-slot S --save-at F]
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "playthrough/Playthrough.h"

// Control passes from the options to the key script to the replay, and stops at the first error.
// Unusable options print the usage and return 2; a script that cannot be opened or parsed returns
// 1. Without a key file the run gets an empty press list. Otherwise RunPlaythrough's own status is
// the exit status.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TPlaythroughOptions options;
    const std::string error = ParsePlaythroughOptions(args, options);
    if (!error.empty()) {
        std::cerr << "tessark-playthrough: " << error << "\n" << PlaythroughUsage(argv[0]);
        return 2;
    }
    std::vector<TKeyPress> presses;
    if (!options.KeysFile.empty()) {
        std::ifstream in(options.KeysFile);
        if (!in) {
            std::cerr << "tessark-playthrough: cannot read the key script " << options.KeysFile
                      << "\n";
            return 1;
        }
        const std::string bad = ParseKeyScript(in, presses);
        if (!bad.empty()) {
            std::cerr << "tessark-playthrough: " << options.KeysFile << ": " << bad << "\n";
            return 1;
        }
    }
    return RunPlaythrough(options, presses, std::cout, std::cerr);
}
