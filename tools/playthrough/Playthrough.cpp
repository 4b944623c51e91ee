/*
 * Plays a game headless from a key script on a virtual clock and prints hashes of its frames, so
 * that runs with the same input can be compared. The two parsers turn the arguments and the script
 * into plain data and return an empty string, or else the text of the first error. RunPlaythrough
 * then books key presses, the save, pictures, hashes and the end as callbacks at virtual times,
 * all before it starts the program that triggers them. The platform, the local clock and the
 * random seed are global state: it sets them for the run, and puts back the platform and the clock
 * before it returns.
 */
#include "playthrough/Playthrough.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/GlimraPng.h"
#include "main/GameMain.h"
#include "platform/HeadlessBackend.h"
#include "platform/LocalClock.h"
#include "platform/RunTime.h"
#include "platform/Streams.h"
#include "world/SaveData.h"

namespace {

// Far beyond any replay, and small enough that a frame's time in
// milliseconds never overflows.
constexpr int64_t kMaxFrame = 1'000'000'000'000;

// The virtual time of a frame in milliseconds, at 60 frames a second. Multiplying before dividing
// keeps the rounding from adding up: frames 1, 2 and 3 are at 16, 33 and 50, and frame 60 is at
// exactly 1000.
int64_t FrameTime(int64_t frame) {
    return frame * 1000 / 60;
}

// The whole text has to be a number: "12x" stops early and fails on r.ptr, and an empty text fails
// on r.ec. from_chars accepts a minus sign, hence the check for negative values. `value` may have
// changed even when the result is false.
bool ParseCount(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= 0 && value <= kMaxFrame;
}

struct TButtonName {
    const char* Name;
    TScanCode Key;
};
// A key of the player's default bindings for each button.
constexpr TButtonName kButtons[] = {
    {"up", scUp},           {"down", scDown},     {"left", scLeft},       {"right", scRight},
    {"decision", scReturn}, {"cancel", scEscape}, {"shift", scLeftShift},
};

// Zeros pad the hash to 16 digits, so the lines have equal width; the 17th char holds the
// terminator.
std::string HashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::string PlaythroughUsage(const std::string& programName) {
    return "usage: " + programName +
           " --game DIR --keys FILE --frames N [--hash-every K]\n"
           "       [--png-every K --png-dir DIR] [--save-slot S --save-at F]\n"
           "Runs the game in DIR headless from the key script FILE (lines \"FRAME BUTTON "
           "HOLD\",\nbuttons up, down, left, right, decision, cancel, shift) for N frames and "
           "prints\n\"frame F HASH\" every K frames and \"final HASH\" at the end.\n";
}

// Takes the arguments as pairs of name and value, in any order; the last of a repeated option
// wins. `o` is filled along the way, so it may be partly changed when an error is returned.
std::string ParsePlaythroughOptions(const std::vector<std::string>& args, TPlaythroughOptions& o) {
    // Zero is a valid frame count and a valid save frame, so the values alone can't tell whether
    // an option was given.
    bool haveFrames = false, haveKeys = false, haveSaveAt = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (i + 1 >= args.size()) return name + " needs a value";
        const std::string& value = args[++i];
        int64_t number = 0;
        // Tried on every value but required only by the numeric options, so a folder may be named
        // "12".
        const bool isNumber = ParseCount(value, number);
        if (name == "--game") {
            o.GameDir = value;
        } else if (name == "--keys") {
            o.KeysFile = value;
            haveKeys = true;
        } else if (name == "--png-dir") {
            o.PngDir = value;
        } else if (name == "--frames" || name == "--hash-every" || name == "--png-every" ||
                   name == "--save-slot" || name == "--save-at") {
            if (!isNumber) return name + " takes a whole number, not \"" + value + "\"";
            if (name == "--frames") {
                o.Frames = number;
                haveFrames = true;
            } else if (name == "--hash-every") {
                o.HashEvery = number;
            } else if (name == "--png-every") {
                o.PngEvery = number;
            } else if (name == "--save-slot") {
                // With 0 refused here, SaveSlot == 0 can stand for "no save" in the checks below
                // and in RunPlaythrough.
                if (number < 1 || number > 15) return "--save-slot takes a slot from 1 to 15";
                o.SaveSlot = static_cast<int32_t>(number);
            } else {
                o.SaveAt = number;
                haveSaveAt = true;
            }
        } else {
            return "unknown option " + name;
        }
    }
    if (o.GameDir.empty()) return "--game is missing";
    if (!haveKeys || o.KeysFile.empty()) return "--keys is missing";
    if (!haveFrames) return "--frames is missing";
    if (o.PngEvery > 0 && o.PngDir.empty()) return "--png-every needs --png-dir";
    if ((o.SaveSlot != 0) != haveSaveAt) return "--save-slot and --save-at go together";
    // A save the run never reaches would end as a success with no save.
    if (o.SaveSlot != 0 && o.SaveAt > o.Frames) return "--save-at comes after the last frame";
    return {};
}

// Appends to `presses`; after an error the presses of the earlier lines are still in it.
std::string ParseKeyScript(std::istream& in, std::vector<TKeyPress>& presses) {
    std::string line;
    // The count goes up in the loop header, so skipped lines count too and an error names the line
    // as an editor shows it.
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        std::istringstream words(line);
        std::string frame, button, hold, extra;
        // Skips blank lines and those that begin with '#'. A '#' after the three words is not a
        // comment: it is read as a fourth word and refused below.
        if (!(words >> frame) || frame[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (!(words >> button >> hold) || (words >> extra))
            return where + "expected FRAME BUTTON HOLD";
        TKeyPress p;
        if (!ParseCount(frame, p.Frame)) return where + "bad frame \"" + frame + "\"";
        // A hold of 0 would put press and release at the same time. The sum is limited as well,
        // because the release is booked at frame Frame + Hold.
        if (!ParseCount(hold, p.Hold) || p.Hold < 1 || p.Frame + p.Hold > kMaxFrame)
            return where + "bad hold \"" + hold + "\"";
        for (const TButtonName& b : kButtons)
            if (button == b.Name) p.Key = b.Key;
        if (p.Key == scUnknown) return where + "unknown button \"" + button + "\"";
        presses.push_back(p);
    }
    return {};
}

int RunPlaythrough(const TPlaythroughOptions& o, const std::vector<TKeyPress>& presses,
                   std::ostream& out, std::ostream& err) {
    THeadlessPlatform& h = UseHeadlessPlatform();
    // Save times follow the virtual clock from a fixed day, so a save's bytes
    // are the same on every run.
    const double baseDay = LocalDays(2026, 1, 1, 12, 0, 0, 0);
    FixLocalClock(baseDay);

    // The player seeds its generator from the wall clock; the first picture
    // it presents after creating the game state (the reset's black screen)
    // comes before the reset draws anything.
    bool seeded = false;
    // Runs on every present but sets the seed just once; setting it again would restart the random
    // sequence during play.
    h.OnPresent = [&](const THeadlessFrame&) {
        if (!seeded && GameState != nullptr) {
            RandSeed = kPlaythroughSeed;
            seeded = true;
        }
    };

    for (const TKeyPress& p : presses) {
        // The run closes at frame o.Frames, so later presses are dropped. A press at frame 10 held
        // for 5 goes down at 166 ms and up at 250 ms.
        if (p.Frame >= o.Frames) continue;
        const TScanCode key = p.Key;
        h.At(FrameTime(p.Frame), [&h, key] { h.PressKey(key); });
        h.At(FrameTime(p.Frame + p.Hold), [&h, key] { h.ReleaseKey(key); });
    }

    std::string failure;
    bool finished = false;
    bool saved = false;
    // Keeps the first reason and asks the program to close; the text is reported after RunProgram
    // has returned.
    const auto fail = [&](const std::string& why) {
        if (failure.empty()) failure = why;
        h.RequestClose();
    };
    if (o.SaveSlot != 0 && o.SaveAt <= o.Frames) {
        h.At(FrameTime(o.SaveAt), [&] {
            if (GameState == nullptr)
                return fail("no game to save at frame " + std::to_string(o.SaveAt));
            // Moves the fixed clock on by the virtual time passed, in days: 60,000 ms puts the
            // save one minute after the base time.
            FixLocalClock(baseDay + static_cast<double>(h.Now) / 86'400'000.0);
            try {
                GameState->SaveSlot(o.SaveSlot);
                saved = true;
            } catch (const std::exception& e) {
                fail("saving to slot " + std::to_string(o.SaveSlot) + " failed: " + e.what());
            }
        });
    }
    if (o.PngEvery > 0) {
        // The form with an error code does not throw, as an exception here would skip the clean-up
        // at the end of the function.
        std::error_code ec;
        std::filesystem::create_directories(o.PngDir, ec);
        // Starts at the first multiple, so frame 0 gets no picture: every 100 of 250 frames means
        // 100 and 200. The callback copies f, which changes with the loop.
        for (int64_t f = o.PngEvery; f <= o.Frames; f += o.PngEvery) {
            h.At(FrameTime(f), [&, f] {
                // Nothing has been shown yet, so there is no picture to write; this is not a
                // failure.
                if (h.PresentCount == 0) return;
                char name[32];
                std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(f));
                try {
                    TFileStream file((std::filesystem::path(o.PngDir) / name).string(),
                                     TFileMode::fmCreate);
                    WritePng(h.FrameBitmap(), file);
                } catch (const std::exception& e) {
                    fail(std::string("writing ") + name + " failed: " + e.what());
                }
            });
        }
    }
    if (o.HashEvery > 0) {
        for (int64_t f = o.HashEvery; f <= o.Frames; f += o.HashEvery)
            h.At(FrameTime(f), [&, f] {
                out << "frame " << f << " " << HashText(h.FrameHash()) << "\n" << std::flush;
            });
    }
    // `finished` keeps the fallback after the run from printing a second "final" line.
    h.At(FrameTime(o.Frames), [&] {
        out << "final " << HashText(h.FrameHash()) << "\n" << std::flush;
        finished = true;
        h.RequestClose();
    });

    TProgramOptions program;
    program.GameDir = o.GameDir;
    // Neither test play nor a hidden title: the game as a player starts it.
    program.Arguments = {"Play", "ShowTitle", "Window"};
    int code = 1;
    try {
        code = RunProgram("tessark-playthrough", program);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The game may end itself first (shut down on the title), also before
    // the frame it was to be saved at.
    if (code == 0 && o.SaveSlot != 0 && !saved && failure.empty())
        failure = "the game ended before frame " + std::to_string(o.SaveAt) +
                  "; nothing was saved to slot " + std::to_string(o.SaveSlot);
    // A game that ended early still gets its "final" line, unless a failure, such as the missed
    // save just above, is to be reported instead.
    if (!finished && failure.empty())
        out << "final " << HashText(h.FrameHash()) << "\n" << std::flush;
    // The hook refers to locals of this function, so it must be gone before the function returns.
    h.OnPresent = nullptr;
    FixLocalClock(std::nullopt);
    SetPlatform(nullptr);
    // Checked before the status, because a run closed by `fail` may still end with status 0.
    if (!failure.empty()) {
        err << "tessark-playthrough: " << failure << "\n";
        return 1;
    }
    if (code != 0) {
        err << "tessark-playthrough: the player ended with status " << code << "\n";
        return 1;
    }
    return 0;
}
