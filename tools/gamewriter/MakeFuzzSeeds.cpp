// Writes the seed corpora of the database, map tree and map file fuzz
// targets: tessark_fuzzseeds <fuzz/corpus folder>.
#include <cstdio>
#include <string>

#include "gamewriter/GameWriter.h"
#include "gamewriter/SampleGame.h"
#include "platform/FileNames.h"

namespace {

void Put(const std::string& corpus, const char* target, const char* name,
         const std::vector<uint8_t>& bytes) {
    std::string folder = JoinPath(corpus, target);
    // Each target has its own subfolder, made on demand, so the corpus folder itself need not
    // exist beforehand.
    if (!ForceDirectories(folder)) throw EFCreateError(folder);
    WriteFile(JoinPath(folder, name), bytes);
}

}  // namespace

// Exit code 2 means wrong arguments, 1 an exception while building or writing, 0 success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string corpus = argv[1];
    try {
        // Small inputs: fuzzing mutates them quickly and they cover every list.
        TSampleGameSize small;
        small.Actors = 2;
        small.Skills = 2;
        // BuildDataBase sets ItemType to id % 11, so eleven items give each value from 0 to 10
        // once.
        small.Items = 11;
        small.Enemies = 2;
        small.Troops = 1;
        small.Terrains = 2;
        small.Attributes = 2;
        small.Conditions = 2;
        small.Animations = 1;
        small.ChipSets = 1;
        small.Switches = 2;
        small.Variables = 2;
        small.CommonEvents = 2;
        // Four commands, one for each case in SetSampleScript, plus the closing line.
        small.ScriptLines = 5;
        small.Maps = 2;
        small.MapWidth = 6;
        small.MapHeight = 4;
        small.EventsPerMap = 2;
        TGameFolderWriter game;
        BuildSampleGame(game, small);
        Put(corpus, "DataBase", "sample.qdb", DataBaseBytes(*game.Db));
        Put(corpus, "MapTree", "sample.qmt", MapTreeBytes(game.Tree));
        for (auto& [id, map] : game.Maps()) {
            // The temporary name string lives until the end of this full expression, so c_str()
            // stays valid throughout Put.
            Put(corpus, "MapFile", MapFileName(id).c_str(), MapBytes(*map));
        }

        TGameFolderWriter empty;
        Put(corpus, "DataBase", "reset.qdb", DataBaseBytes(*empty.Db));
        // Must precede AddMap below, which puts a node in this same tree; "one.qmt" then captures
        // the tree with that node.
        Put(corpus, "MapTree", "empty.qmt", MapTreeBytes(empty.Tree));
        TQorMap& plain = empty.AddMap(1);
        Put(corpus, "MapFile", "plain.qmu", MapBytes(plain));
        Put(corpus, "MapTree", "one.qmt", MapTreeBytes(empty.Tree));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
