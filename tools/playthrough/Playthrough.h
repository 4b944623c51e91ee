// A headless replay of the real player: the game runs on the headless
// platform and its virtual clock (sound going to a silent sink on that
// clock) with a fixed random seed, fed by a script of key presses, so that
// two runs with the same arguments present the same frames.
//
// Frame F is the frame slot that begins F / 60 seconds after the start.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/Platform.h"

// One line of the key script: `Key` goes down at frame `Frame` and up
// `Hold` frames later.
struct TKeyPress {
    int64_t Frame = 0;
    TScanCode Key = scUnknown;
    int64_t Hold = 1;
};

struct TPlaythroughOptions {
    std::string GameDir;
    std::string KeysFile;  // empty: no keys
    int64_t Frames = 0;
    int64_t HashEvery = 0;  // 0: only the final hash
    int64_t PngEvery = 0;
    std::string PngDir;
    int32_t SaveSlot = 0;  // 0: no save
    int64_t SaveAt = 0;
};

// The seed every run starts from, set before the game's first reset.
constexpr uint32_t kPlaythroughSeed = 20261219;

// Parses the command line (without the program name). Returns an empty
// string when the options can be used, else what is wrong with them.
std::string ParsePlaythroughOptions(const std::vector<std::string>& args,
                                    TPlaythroughOptions& options);
std::string PlaythroughUsage(const std::string& programName);

// Lines "FRAME BUTTON HOLD" (buttons up, down, left, right, decision,
// cancel, shift); blank lines and lines starting with '#' are skipped.
// Returns an empty string, or the line that cannot be read and why.
std::string ParseKeyScript(std::istream& in, std::vector<TKeyPress>& presses);

// Runs the game and prints "frame F HASH" every HashEvery frames and
// "final HASH" at the end on `out`. Returns the exit status: 0, or 1 with
// the reason on `err` (the player's own error messages included).
int RunPlaythrough(const TPlaythroughOptions& options, const std::vector<TKeyPress>& presses,
                   std::ostream& out, std::ostream& err);
