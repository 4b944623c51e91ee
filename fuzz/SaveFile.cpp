// A save file read from the fuzzer's bytes into the small game of
// SaveFileGame.h, the way the save screens and the title read slots. The
// invariants: reading the header alone changes nothing of the running game
// and draws no random number; a load either succeeds, and then saving,
// loading and saving again agree (the first save may still normalise), or
// it raises one of the program's own exceptions and leaves the game as at
// start-up. Nothing crashes, hangs or allocates beyond the input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "SaveFileGame.h"
#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/StreamUtils.h"
#include "platform/GamePaths.h"
#include "platform/LocalClock.h"
#include "platform/RunTime.h"
#include "platform/Streams.h"
#include "windows/GameMessage.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Picture.h"
#include "world/SaveData.h"

namespace {

std::string SlotPath;
AnsiString LastError;

std::vector<uint8_t> LiveBytes() {
    TMemoryStream m;
    GameState->WriteToStream(m);
    return m.Bytes();
}

// The game's bytes apart from which map file is loaded, whose save counter
// writing the hero stamps: a load refused after the hero's map was read
// leaves that map file loaded, which a new game or the next load replaces.
std::vector<uint8_t> GameBytes() {
    const int32_t counter = CurrentMap->SaveCounter;
    CurrentMap->SaveCounter = 0;
    std::vector<uint8_t> bytes = LiveBytes();
    CurrentMap->SaveCounter = counter;
    return bytes;
}

void WriteSlot(const uint8_t* data, size_t size) {
    TMemoryStream m(data, size);
    m.SaveToFile(SlotPath);
}

// The start-up state: every object reset, no map file loaded.
void StartUp() {
    CurrentMap->Clear();
    GameState->ResetAll();
    for (int32_t id = 1; id <= 20; ++id) GamePictures->GetPicture(id)->Clear();
    GameMap->Events->Clear();
    RandSeed = 1;
}

// Names the chunks in which two saves differ, for the report of a fault.
void ReportDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    auto split = [](const std::vector<uint8_t>& bytes) {
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks;
        TBytesStream s(bytes.data(), bytes.size());
        ReadBerString(s);
        while (s.Remaining() > 0) {
            const int32_t id = ReadBerInt(s);
            std::vector<uint8_t> data(static_cast<size_t>(ReadBerLength(s)));
            s.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
            chunks.emplace_back(id, std::move(data));
        }
        return chunks;
    };
    const auto ca = split(a);
    const auto cb = split(b);
    for (size_t i = 0; i < ca.size() && i < cb.size(); ++i)
        if (ca[i] != cb[i]) {
            std::fprintf(stderr, "chunk %d differs:", ca[i].first);
            for (auto* c : {&ca[i].second, &cb[i].second}) {
                std::fprintf(stderr, "\n ");
                for (uint8_t byte : *c) std::fprintf(stderr, " %02x", byte);
            }
            std::fprintf(stderr, "\n");
        }
    if (!LastError.empty()) std::fprintf(stderr, "the load raised: %s\n", LastError.c_str());
}

bool TryLoad() {
    try {
        if (!GameState->LoadSlot(1)) FuzzFail("the slot file is not there");
        return true;
    } catch (const Exception& e) {
        LastError = e.Message();
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = MakeFuzzFolderWithConfig("tessark-fuzz-savefile");
    SetGameFolder(folder);
    new TQorDataBase;
    MapTree = new TQorMapTree;
    savegame::MakeGame(folder, *MapTree);
    CurrentMap = new TQorMap(0);
    MessagePool = new TQorMessagePool;
    FixLocalClock(46375.3125);
    GameState = new TQorgSaveData;
    SlotPath = GameState->GetSlotFileName(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartUp();
    LastError.clear();
    const std::vector<uint8_t> fresh = GameBytes();
    WriteSlot(data, size);

    const uint32_t seed = RandSeed;
    GameState->LoadSlotHeader(1);
    if (RandSeed != seed) FuzzFail("reading a header drew random numbers");
    if (GameBytes() != fresh) FuzzFail("reading a header changed the game");

    if (!TryLoad()) {
        if (GameBytes() != fresh) {
            ReportDifference(GameBytes(), fresh);
            FuzzFail("a refused save left a changed game");
        }
        return 0;
    }
    const std::vector<uint8_t> first = LiveBytes();
    WriteSlot(first.data(), first.size());
    StartUp();
    if (!TryLoad()) FuzzFail("a written save does not load");
    const std::vector<uint8_t> second = LiveBytes();
    WriteSlot(second.data(), second.size());
    StartUp();
    if (!TryLoad()) FuzzFail("a written save does not load");
    if (LiveBytes() != second) FuzzFail("written form does not read back the same");
    return 0;
}
