// Seeds of the interpreter's fuzz targets, written by the interpreter's own
// writer: saved interpreter records for fuzz/Scripter and encoded scripts
// for fuzz/ScriptRun. With TESSARK_WRITE_FUZZ_SEEDS=1 they are (re)written
// into fuzz/corpus/; the committed ones must always load.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/QGD_Scripter.h"
#include "script/ScriptWorld.h"
#include "support/SeedFolder.h"

namespace {

using scriptfix::Fill;
using scriptfix::ScriptWorld;

// Builds saved interpreters and encoded scripts in memory and hands each set, keyed by seed name,
// to CheckSeedFolder with a callback that loads such bytes back. The interpreters get their state
// from pushed scripts and directly set fields; none of them is run. Scripts pass through Fill,
// which ends them with a code 0 line, and both kinds are encoded by their own SaveToStream, so a
// change to either format changes these bytes.
std::vector<uint8_t> ScriptBytes(std::initializer_list<scriptfix::TScriptRow> lines) {
    TQorEventScriptList script;
    Fill(script, lines);
    TMemoryStream m;
    script.SaveToStream(m);
    return m.Bytes();
}

// The base fixture creates the game-state objects before the test body starts and frees them after
// it, so the local interpreters live entirely within their lifetime.
class ScripterSeeds : public ScriptWorld {};

TEST_F(ScripterSeeds, RecordsAndScripts) {
    // Records: idle, one frame waiting for a key, three frames with results.
    std::map<std::string, std::vector<uint8_t>> records;
    // Each call saves a new interpreter, so nothing set for one record carries into the next. The
    // set-up parameter is auto because every lambda has its own type.
    const auto record = [&](const std::string& name, auto setUp) {
        TQorgScripter s;
        setUp(s);
        TMemoryStream m;
        s.SaveToStream(m);
        records[name] = m.Bytes();
    };
    record("idle", [](TQorgScripter&) {});
    record("key_wait", [](TQorgScripter& s) {
        TQorEventScriptList script;
        Fill(script, {{11610, 0, {300, 1, 1, 1, 1}, {}}, {10110, 0, {}, "Hi"}});
        s.PushScript(script).LineIndex = 1;
        s.WaitKey = s.KeyDecision = s.KeyCancel = true;
        s.KeyVariable = 300;
    });
    record("three_frames", [](TQorgScripter& s) {
        for (int i = 0; i < 3; ++i) {
            TQorEventScriptList script;
            // The counter keeps the frames distinguishable: indent and EventId run 0, 1, 2,
            // SetBranchResult gets 2, 3, 4 as its first argument, and only the last frame has
            // StartedByDecision set.
            Fill(script, {{12010, i, {0, 1, 0}, {}}, {10140, 0, {5}, {}}, {20140, 0, {0}, "a"}});
            TQorgScriptData& f = s.PushScript(script);
            f.LineIndex = 1;
            f.EventId = i;
            f.StartedByDecision = i == 2;
            f.SetBranchResult(i + 2, 1);
        }
        s.WaitMessage = s.EndOnEscape = s.WaitAllMoves = true;
        s.WaitFrames = 42;
    });
    CheckSeedFolder(TESSARK_SOURCE_DIR "/fuzz/corpus/Scripter", records,
                    [](const std::vector<uint8_t>& bytes) {
                        TQorgScripter s;
                        TBytesStream in(bytes.data(), bytes.size());
                        s.LoadFromStream(in);
                    });

    std::map<std::string, std::vector<uint8_t>> scripts;
    // The indents rise from 0 to 2 and fall back through 22011 at 1 to 22210 at 0, which gives a
    // two-level nest.
    scripts["loop_break"] = ScriptBytes({{12210, 0, {}, {}},
                                         {10220, 1, {0, 1, 0, 1, 0, 1}, {}},
                                         {12010, 1, {1, 1, 0, 5, 1}, {}},
                                         {12220, 2, {}, {}},
                                         {22011, 1, {}, {}},
                                         {22210, 0, {}, {}}});
    scripts["message_choices"] = ScriptBytes({{10110, 0, {}, "Hello"},
                                              {20110, 0, {}, "again"},
                                              {10140, 0, {2}, {}},
                                              {20140, 0, {0}, "yes"},
                                              {10210, 1, {0, 1, 0, 0}, {}},
                                              {20140, 0, {1}, "no"},
                                              {20141, 0, {}, {}},
                                              {10150, 0, {3, 5}, {}}});
    // A flat script with every line at indent 0; its parameters include -10 and 10005, so the
    // encoding is not limited to small positive values.
    scripts["data"] = ScriptBytes({{10220, 0, {1, 1, 5, 0, 3, -10, 10}, {}},
                                   {10310, 0, {0, 0, 100}, {}},
                                   {10320, 0, {0, 0, 1, 0, 2}, {}},
                                   {10460, 0, {0, 0, 1, 0, 5, 0}, {}},
                                   {10500, 0, {1, 1, 50, 10, 10, 5, 1, 3}, {}},
                                   {11610, 0, {4, 0, 1, 1, 1}, {}},
                                   {12330, 0, {0, 1}, {}},
                                   {12330, 0, {1, 10005, 1}, {}}});
    CheckSeedFolder(TESSARK_SOURCE_DIR "/fuzz/corpus/ScriptRun", scripts,
                    [](const std::vector<uint8_t>& bytes) {
                        TQorEventScriptList script;
                        TBytesStream in(bytes.data(), bytes.size());
                        script.LoadFromStream(in);
                    });
}

}  // namespace
