// The game state and its save files: the run-time objects created, reset
// and freed together in the save file's order; the file's framing and its
// header chunk byte for byte; loading and saving again giving the same
// file; damaged saves that never change the running game; a failed save
// that keeps the slot it would have replaced.
#include "world/SaveData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/SaveFileGame.h"
#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "gamewriter/GameWriter.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/LocalClock.h"
#include "platform/RunTime.h"
#include "script/QGD_Scripter.h"
#include "support/ChunkBytes.h"
#include "support/MainFixtures.h"
#include "support/SeedFolder.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Monster.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace {

namespace fs = std::filesystem;

// 19 December 2026, 07:30:00.000, an exact binary fraction.
constexpr double kSaveDay = 46375.3125;

// A file that cannot be opened gives an empty vector, not an error.
TByteVec FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TByteVec(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder of `path`, sorted.
std::vector<std::string> FolderNames(const std::string& path) {
    // Directory iteration has no fixed order. Sorting makes a listing from before a save
    // comparable with one from after it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TByteVec RecordBytes(TCatalogBaseItem& record) {
    TMemoryStream m;
    record.SaveToStream(m);
    return m.Bytes();
}

TByteVec ListBytes(TCatalog& list) {
    TMemoryStream m;
    list.SaveToStream(m);
    return m.Bytes();
}

// The globals of the save file's chunk order and the two not saved.
std::vector<const void*> Singletons() {
    // The list holds the pointer values of the moment, so it has to be fetched again after the
    // objects are freed; an old copy would still show the former addresses.
    return {SaveHeader,   GameSystem,    GameScreen,       GamePictures,  GameParty,     GameBoat,
            GameShip,     GameAirship,   GameActors,       GamePartyInfo, GameTeleports, GameMap,
            GamePanorama, FieldScripter, GameCommonEvents, GameTroop,     BattleScripter};
}

// The save-file fuzz target's game in a folder of its own, and the game
// state made from it.
class SaveGame {
  public:
    // The order matters. The globals for the map tree and the current map must point at the
    // members before the game is made, and State comes last because its constructor builds the
    // run-time objects from that data. The fixed clock gives repeated saves the same time bytes.
    SaveGame() {
        MapTree = &Tree;
        CurrentMap = &MapFile;
        savegame::MakeGame(Env.Game.Path(), Tree);
        FixLocalClock(kSaveDay);
        MessagePool = &Pool;
        State = std::make_unique<TQorgSaveData>();
    }
    ~SaveGame() {
        // State goes first, while the globals its objects may use are still set. The rest returns
        // each global to its idle value, so nothing carries over into the next test.
        State.reset();
        MessagePool = nullptr;
        FixLocalClock(std::nullopt);
        CurrentMap = nullptr;
        MapTree = nullptr;
        ExeReadOnly = false;
        GameFolderName.clear();
    }
    // Globals point at the members, so a copy would leave them tied to the wrong object.
    SaveGame(const SaveGame&) = delete;
    SaveGame& operator=(const SaveGame&) = delete;

    // The hero on map `id` at (x, y), the map loaded.
    void Enter(int32_t id, int32_t x, int32_t y) {
        // LoadMap is given no map id, so the hero's position has to be set before the call.
        GameParty->MapId = id;
        GameParty->X = x;
        GameParty->Y = y;
        GameMap->LoadMap(true);
    }

    // A game that went somewhere: two members, gold, switches, a
    // destination, a tone change, a picture, the hero on map 1.
    void Play() {
        Enter(1, 6, 7);
        GamePartyInfo->AddMember(2);
        GamePartyInfo->GainGold(1234);
        GamePartyInfo->SetTimer(90);
        GameSystem->SetSwitch(5000, 1);
        GameSystem->SetVariable(3, -77);
        GameTeleports->SetDestination(2, 3, 4, true, 9);
        GameScreen->SetTone(50, 60, 70, 80, 30);
        // One update puts the tone change in progress, so a save has to keep a half-finished
        // transition and not only its end.
        GameScreen->Update();
        GameBoat->SetPosition(2, 1, 1);
        GameMap->SubstituteTile(0, 5001, 5003);
        GameActors->GetActor(1)->GainExp(300, false);
        TQorgPictureItem& sun = *GamePictures->GetPicture(3);
        sun.Show("Sun", 100, 80, false, 100, 0, true, 100, 100, 100, 100, 0, 0);
        // The move from x 100 to 200 takes 40 updates, and one is run here: 100 + 100 / 40 =
        // 102.5. A later test looks for this fraction after loading.
        sun.Move(200, 90, 150, 20, 100, 100, 100, 100, 0, 0, 40);
        sun.Update();
        // The field interpreter in the middle of a script.
        TQorEventScriptList script;
        script.Add(12410, 0, "first");
        script.Add(12410, 0, "second");
        script.Add(0, 0);
        // The script is started but not stepped, so a save made right after Play holds a running
        // interpreter.
        FieldScripter->Start(1, script);
    }

    // The world's share of `n` map frames, in the map screen's order,
    // without the message window and the drawing.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
            GameMap->FreeDetachedEvents();
            // The marks are cleared for all characters before the first one updates, so a mark set
            // during the update pass is not wiped in the same frame.
            for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
                GameMap->GetCharacter(i)->UpdatedThisFrame = false;
            for (int i = 0; i < GameCommonEvents->Count(); ++i)
                GameCommonEvents->Items(i)->UpdateParallel();
            // Characters can draw random numbers. Two runs can be compared only because each frame
            // takes the same steps in the same order.
            for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
                GameMap->GetCharacter(i)->Update();
            GamePartyInfo->UpdateTimer();
            GameScreen->Update();
            GamePictures->UpdateAll();
            FieldScripter->Update();
            GamePanorama->Update();
        }
    }

    // What the live game would save now.
    TByteVec LiveBytes() {
        // Writing also fills SaveHeader from the running game. A test that wants to see what a
        // load does to the header must clear it after this call, not before.
        TMemoryStream m;
        State->WriteToStream(m);
        return m.Bytes();
    }

    // The same apart from which map file is loaded, whose save counter the
    // hero is stamped with: a refused load may leave the hero's map file
    // loaded, which the next map load replaces.
    TByteVec GameBytes() {
        // The counter is zero only while the bytes are made. It is put back because a save and its
        // map file are matched by it.
        const int32_t counter = CurrentMap->SaveCounter;
        CurrentMap->SaveCounter = 0;
        TByteVec bytes = LiveBytes();
        CurrentMap->SaveCounter = counter;
        return bytes;
    }

    std::string Slot(int32_t n) { return State->GetSlotFileName(n); }

    mainfix::TGameEnvironment Env;
    TQorMapTree Tree;
    TQorMap MapFile{0};
    TQorMessagePool Pool;
    std::unique_ptr<TQorgSaveData> State;
};

// The chunks of a save as (id, bytes), the framing checked on the way.
struct TChunk {
    int32_t Id;
    TByteVec Bytes;
};

// The input must be a well-formed save, because each size is used as read. A wrong signature is
// reported as a test failure but does not stop the reading.
std::vector<TChunk> SplitSave(const TByteVec& file) {
    TBytesStream s(file.data(), file.size());
    EXPECT_EQ(ReadBerString(s), "QorSaveData");
    std::vector<TChunk> chunks;
    while (s.Remaining() > 0) {
        TChunk c;
        c.Id = ReadBerInt(s);
        const int32_t size = ReadBerLength(s);
        c.Bytes.resize(static_cast<size_t>(size));
        s.ReadBuffer(c.Bytes.data(), size);
        chunks.push_back(std::move(c));
    }
    return chunks;
}

// The reverse of SplitSave. Sizes are worked out again, so a test can drop, repeat or reorder
// chunks and still get correct framing around each.
TByteVec JoinSave(const std::vector<TChunk>& chunks) {
    TMemoryStream m;
    WriteBerString(m, "QorSaveData");
    for (const TChunk& c : chunks) {
        WriteBerInt(m, c.Id);
        WriteBerInt(m, static_cast<int32_t>(c.Bytes.size()));
        m.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    }
    return m.Bytes();
}

// Two saves agree chunk by chunk (which tells where they differ).
void ExpectSameSave(const TByteVec& actual, const TByteVec& expected) {
    const std::vector<TChunk> a = SplitSave(actual);
    const std::vector<TChunk> e = SplitSave(expected);
    // The loop indexes both vectors by the same number, so unequal counts must end the comparison
    // here. The assertion leaves only this helper, not the calling test.
    ASSERT_EQ(a.size(), e.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Id, e[i].Id);
        EXPECT_EQ(a[i].Bytes, e[i].Bytes) << "chunk " << e[i].Id;
    }
}

// ---- The objects ------------------------------------------------------------------

TEST(SaveDataObjects, CreatedResetAndFreedTogether) {
    {
        // The inner block ends the game's life before the last loop, which then expects each
        // global to be null again.
        SaveGame game;
        for (const void* p : Singletons()) EXPECT_NE(p, nullptr);
        game.Enter(1, 2, 2);
        game.Play();
        const int events = GameMap->Events->Count();
        ASSERT_EQ(events, 3);

        // The reset starts from seed 77 and must leave the seed where 300 draws from 77 leave it.
        // One draw more or less would show.
        RandSeed = 77;
        game.State->ResetAll();
        const uint32_t afterReset = RandSeed;
        RandSeed = 77;
        for (int i = 0; i < 300; ++i) Random(100);
        EXPECT_EQ(afterReset, RandSeed) << "the screen's particles, and nothing else, draw";

        EXPECT_EQ(GameSystem->GetSwitch(5000), 0);
        EXPECT_EQ(GamePartyInfo->MemberCount, 1);
        EXPECT_EQ(GamePartyInfo->Gold, 0);
        EXPECT_EQ(GameTeleports->Count(), 1) << "the escape target alone";
        // Play had begun a change toward 50, so 100 is the neutral tone restored.
        EXPECT_EQ(GameScreen->ToneRed, 100);
        EXPECT_EQ(GameParty->MapId, 0);
        EXPECT_EQ(GameBoat->MapId, 0);
        EXPECT_EQ(GameActors->GetActor(1)->Level, 1);
        EXPECT_EQ(GameMap->GetLowerTile(0, 0), 0);
        EXPECT_EQ(GameMap->Events->Count(), events) << "the next map load replaces the events";
        EXPECT_EQ(GameCommonEvents->Count(), DbCommonEvents->Count());
    }
    for (const void* p : Singletons()) EXPECT_EQ(p, nullptr);
}

TEST(SaveDataObjects, AStartThatCannotBeSetUpFreesWhatWasMade) {
    // Only the environment is built, because SaveGame would already create the state that has to
    // fail here.
    mainfix::TGameEnvironment env;
    DbActors->FindItem(1)->FaceName = "Missing";
    // No destructor runs for an object whose constructor throws, so the constructor must release
    // the objects it had already made and clear their globals.
    EXPECT_THROW(TQorgSaveData state, EFOpenError);
    for (const void* p : Singletons()) EXPECT_EQ(p, nullptr);
}

TEST(SaveDataObjects, NewGameNeedsAStartPosition) {
    SaveGame game;
    game.Play();
    EXPECT_THROW(game.State->NewGame(), EQorNoStartPosition);
    // A failed NewGame is not free of effects: the game that was running is already gone.
    EXPECT_EQ(GameSystem->GetSwitch(5000), 0) << "the game was reset first";
}

TEST(SaveDataObjects, TheWallClockInDays) {
    FixLocalClock(std::nullopt);
    EXPECT_DOUBLE_EQ(LocalDays(1899, 12, 30, 0, 0, 0, 0), 0.0);
    // 1 January 1900 is day 2, January and February add 59 because 1900 was no leap year, and noon
    // adds a half: 61.5.
    EXPECT_DOUBLE_EQ(LocalDays(1900, 3, 1, 12, 0, 0, 0), 61.5);
    EXPECT_DOUBLE_EQ(LocalDays(2026, 12, 19, 7, 30, 0, 0), kSaveDay);
    // Before day 0 the clock still runs forward: day -1 plus 0.75 for 18:00 gives -0.25.
    EXPECT_DOUBLE_EQ(LocalDays(1899, 12, 29, 18, 0, 0, 0), -0.25);
    EXPECT_NEAR(LocalDays(2000, 1, 1, 0, 0, 0, 1), 36526.0 + 1.0 / 86400000.0, 1e-12);
    EXPECT_GT(LocalNowDays(), 45000.0);
    FixLocalClock(12.5);
    EXPECT_EQ(LocalNowDays(), 12.5);
    FixLocalClock(std::nullopt);
}

// ---- The file ---------------------------------------------------------------------

TEST(SaveFile, FramingAndHeaderByteForByte) {
    SaveGame game;
    game.Play();
    // Level and HP are set by hand so that the header bytes below do not depend on what the gained
    // experience did.
    GameActors->GetActor(1)->Level = 3;
    GameActors->GetActor(1)->HP = 37;
    const TByteVec file = game.LiveBytes();

    TByteVec time(8);
    // The time is stored as the raw eight bytes of the double, so it is copied and not converted.
    std::memcpy(time.data(), &kSaveDay, 8);
    // Each field is its id, its length and its data: 12, 1, 3 is field 12, one byte long, with
    // value 3. The single 0 ends the record.
    const TByteVec header = Concat({
        Bytes({1, 8}), time,                                    // SaveTime
        Bytes({11, 3}), TextBytes("Kim"),                       // LeaderName
        Bytes({12, 1, 3}),                                      // LeaderLevel
        Bytes({13, 1, 37}),                                     // LeaderHP
        Bytes({21, 5}), TextBytes("Faces"), Bytes({22, 1, 1}),  // first face
        Bytes({23, 5}), TextBytes("Faces"), Bytes({24, 1, 2}),  // second face
        Bytes({0}),  // the third and fourth faces are left out
    });
    // The first byte, 11, is the length of the signature, and 100 is the id of the header chunk.
    // The header is 42 bytes long, so its size still fits in one byte; from 128 on a number needs
    // two.
    const TByteVec start = Concat({Bytes({11}), TextBytes("QorSaveData"), Bytes({100}),
                                   Bytes({static_cast<int>(header.size())}), header});
    ASSERT_GE(file.size(), start.size());
    EXPECT_EQ(TByteVec(file.begin(), file.begin() + static_cast<long>(start.size())), start);

    const std::vector<TChunk> chunks = SplitSave(file);
    ASSERT_EQ(chunks.size(), 15u) << "nothing after chunk 114";
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].Id, 100 + static_cast<int>(i));
    EXPECT_EQ(game.State->HeaderOnly, false);
    // No load took place: writing the save filled the header. Faces count from 0, so index 1 is
    // the second face, and an index out of range gives 0 instead of an error.
    EXPECT_EQ(SaveHeader->LeaderName, "Kim");
    EXPECT_EQ(SaveHeader->GetFaceIndex(1), 2);
    EXPECT_EQ(SaveHeader->GetFaceName(2), "");
    EXPECT_EQ(SaveHeader->GetFaceIndex(-1), 0);

    // Every other chunk is the object's own record, as it writes it.
    const TByteVec expected[] = {
        RecordBytes(*GameSystem),    RecordBytes(*GameScreen),     ListBytes(*GamePictures),
        RecordBytes(*GameParty),     RecordBytes(*GameBoat),       RecordBytes(*GameShip),
        RecordBytes(*GameAirship),   ListBytes(*GameActors),       RecordBytes(*GamePartyInfo),
        ListBytes(*GameTeleports),   RecordBytes(*GameMap),        RecordBytes(*GamePanorama),
        RecordBytes(*FieldScripter), ListBytes(*GameCommonEvents),
    };
    // The offset of 1 skips the header, which the 14 expected records leave out.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(chunks[i + 1].Bytes, expected[i]) << "chunk " << chunks[i + 1].Id;
    EXPECT_NE(CurrentMap->SaveCounter, 0);
    EXPECT_EQ(GameParty->MapSaveCount, CurrentMap->SaveCounter)
        << "writing the hero stamped the map's counter";
    // A panorama with nothing set writes no fields, only the 0 that ends its record.
    EXPECT_EQ(RecordBytes(*GamePanorama), Bytes({0}));
}

TEST(SaveFile, LoadAndSaveAgainGivesTheSameFile) {
    SaveGame game;
    game.Play();
    game.State->SaveSlot(1);
    const std::string path = game.Slot(1);
    EXPECT_EQ(fs::path(path).filename(), "Save01.qsd");
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(game.Env.Game.Path()));
    const TByteVec first = FileBytes(path);

    // After the reset, the values checked below can come only from the file.
    game.State->ResetAll();
    ASSERT_TRUE(game.State->LoadSlot(1));
    EXPECT_EQ(GameSystem->GetSwitch(5000), 1);
    EXPECT_EQ(GameSystem->GetVariable(3), -77);
    EXPECT_EQ(GamePartyInfo->Gold, 1234);
    EXPECT_EQ(GameParty->X, 6);
    EXPECT_EQ(CurrentMap->Id, 1) << "reading the hero loaded the saved map";
    EXPECT_EQ(GameMap->Events->Count(), 3);
    // The escape target and the destination for map 2.
    EXPECT_EQ(GameTeleports->Count(), 2);
    EXPECT_TRUE(FieldScripter->IsRunning()) << "the map file is the one saved with";
    EXPECT_NEAR(GamePictures->GetPicture(3)->CurrentX, 102.5, 1e-9);
    game.State->SaveSlot(1);
    // Equal bytes need the fixed clock, since the save time is part of the file.
    EXPECT_EQ(FileBytes(path), first);

    EXPECT_FALSE(game.State->LoadSlot(2)) << "no file";
    EXPECT_EQ(GamePartyInfo->Gold, 1234) << "the game is untouched";
}

TEST(SaveFile, HeaderOnlyReadsTheHeaderAndChangesNothingElse) {
    SaveGame game;
    game.Play();
    game.State->SaveSlot(4);
    std::vector<TChunk> chunks = SplitSave(FileBytes(game.Slot(4)));
    // The header after the system record, whose switch 8 is off where the
    // running game's is on.
    std::swap(chunks[0], chunks[1]);
    game.State->ResetAll();
    // The running game stands on map 2 and the save on map 1. Reading the hero's record by mistake
    // would switch the map and be noticed.
    game.Enter(2, 1, 1);
    GameSystem->SetSwitch(8, 1);
    TByteVec swapped = JoinSave(chunks);
    WriteFile(game.Slot(4), swapped);

    const TByteVec live = game.LiveBytes();
    SaveHeader->Clear();
    // A full load resets the game, which draws random numbers. An unchanged seed therefore shows
    // that no reset took place.
    const uint32_t seed = RandSeed;
    ASSERT_TRUE(game.State->LoadSlotHeader(4)) << "the header is found after another chunk";
    EXPECT_EQ(SaveHeader->SaveTime, kSaveDay);
    EXPECT_EQ(SaveHeader->LeaderName, "Kim");
    EXPECT_EQ(SaveHeader->FaceName2, "Faces");
    EXPECT_TRUE(game.State->HeaderOnly);
    EXPECT_EQ(RandSeed, seed);
    EXPECT_EQ(GameSystem->GetSwitch(8), 1);
    EXPECT_EQ(CurrentMap->Id, 2);
    SaveHeader->Clear();
    // Making these bytes filled the header again, so the zero time expected at the end shows that
    // a missing slot clears it.
    EXPECT_EQ(game.LiveBytes(), live);

    EXPECT_FALSE(game.State->LoadSlotHeader(5));
    EXPECT_EQ(SaveHeader->SaveTime, 0.0);
}

TEST(SaveFile, AnUnknownChunkIsSkipped) {
    SaveGame game;
    game.Play();
    game.State->SaveSlot(1);
    const TByteVec original = FileBytes(game.Slot(1));
    std::vector<TChunk> chunks = SplitSave(original);
    chunks.push_back({115, Bytes({1, 2, 3})});
    // 0x80 announces a further byte that never comes, so it cannot be read as a number. The chunk
    // has to be passed over by its length alone, here between two known chunks and above after the
    // last one.
    chunks.insert(chunks.begin() + 5, TChunk{99, Bytes({0x80})});
    WriteFile(game.Slot(1), JoinSave(chunks));
    game.State->ResetAll();
    ASSERT_TRUE(game.State->LoadSlotHeader(1));
    ASSERT_TRUE(game.State->LoadSlot(1));
    EXPECT_EQ(GamePartyInfo->Gold, 1234);
    game.State->SaveSlot(1);
    // Unknown chunks are not carried along: saving again gives the file without them.
    EXPECT_EQ(FileBytes(game.Slot(1)), original);
}

// A game goes on from its save as it would have gone on without it: all
// that the coming frames depend on is saved. (Weather particles are not; a
// game without weather shows it.)
TEST(SaveFile, AGameGoesOnFromItsSaveAsItWouldHave) {
    SaveGame game;
    game.Play();
    GameMap->SetChipSet(2);
    TQorEventScriptList inner;
    // A wait of one second, after which the map's events move again.
    inner.Add(11410, 0, "", {10});
    inner.Add(0, 0);
    // The pushed script runs above the one that Play started, which gives the depth of 2 checked
    // after the frames.
    FieldScripter->PushScript(inner);
    RandSeed = 1234;
    // 25 frames are too few for the wait to end, so the save falls in the middle of it.
    game.Frames(25);
    ASSERT_EQ(FieldScripter->Depth(), 2) << "the field interpreter waits two frames deep";
    // The seed is not part of a save, so the test keeps it and sets it again by hand.
    const uint32_t seed = RandSeed;
    game.State->SaveSlot(1);

    // This run must be long enough for both scripts to finish and for the walker to draw, or the
    // comparison would miss them; the two assertions below make sure of that.
    game.Frames(120);
    const TByteVec straight = game.LiveBytes();
    const uint32_t straightSeed = RandSeed;
    ASSERT_NE(straightSeed, seed) << "the walker drew";
    ASSERT_FALSE(FieldScripter->IsRunning());

    game.State->ResetAll();
    ASSERT_TRUE(game.State->LoadSlot(1));
    EXPECT_EQ(FieldScripter->Depth(), 2);
    EXPECT_EQ(GameMap->GetChipSetId(), 2);
    // This must follow the load, because loading resets the game and uses up random numbers.
    RandSeed = seed;
    game.Frames(120);
    ExpectSameSave(game.LiveBytes(), straight);
    EXPECT_EQ(RandSeed, straightSeed);
}

// ---- Damaged saves ----------------------------------------------------------------

// A slot that cannot be loaded lists as empty, and loading it raises without
// changing the running game.
void ExpectRefused(SaveGame& game, const std::string& what) {
    SCOPED_TRACE(what);
    // The bytes are taken before the header is cleared, because making them fills it. The zero
    // time expected below then means that no part of a bad header was kept.
    const TByteVec live = game.LiveBytes();
    SaveHeader->Clear();
    const uint32_t seed = RandSeed;
    // The two ways in differ on purpose: listing a bad slot just answers false, while loading it
    // throws.
    EXPECT_FALSE(game.State->LoadSlotHeader(1));
    EXPECT_EQ(SaveHeader->SaveTime, 0.0);
    EXPECT_THROW(game.State->LoadSlot(1), Exception);
    EXPECT_EQ(RandSeed, seed) << "nothing was reset";
    EXPECT_EQ(game.LiveBytes(), live);
}

TEST(SaveFile, DamagedSavesChangeNothing) {
    SaveGame game;
    game.Play();
    game.State->SaveSlot(1);
    const TByteVec good = FileBytes(game.Slot(1));
    const std::vector<TChunk> chunks = SplitSave(good);
    GameSystem->SetSwitch(9, 1);  // the running game differs from the save

    struct TCase {
        const char* Name;
        std::function<TByteVec()> Make;
    };
    const TCase cases[] = {
        {"empty file", [] { return TByteVec{}; }},
        {"wrong signature",
         [&] {
             TByteVec b = good;
             // Byte 0 is the length of the signature, so byte 1 is its first letter.
             b[1] = 'q';
             return b;
         }},
        {"a length of 2^31-1",
         [&] {
             // The signature, id 100, then the largest length there is.
             TByteVec b(good.begin(), good.begin() + 13);
             // Each byte carries seven bits, highest first: 7 * 2^28 plus 2^28 - 1 is 2^31 - 1.
             // Byte 13, the original one-byte length, is left out when the rest is appended.
             const TByteVec big = Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F});
             b.insert(b.end(), big.begin(), big.end());
             b.insert(b.end(), good.begin() + 14, good.end());
             return b;
         }},
        {"no 104",
         [&] {
             std::vector<TChunk> c = chunks;
             // Ids run from 100 without gaps, so index 4 is chunk 104, the hero's record.
             c.erase(c.begin() + 4);
             return JoinSave(c);
         }},
        {"104 twice",
         [&] {
             std::vector<TChunk> c = chunks;
             c.insert(c.begin() + 5, c[4]);
             return JoinSave(c);
         }},
        {"111 before 104",
         [&] {
             std::vector<TChunk> c = chunks;
             // Both chunks are present once and whole; only their order is wrong, and that alone
             // must be refused.
             std::swap(c[4], c[11]);
             return JoinSave(c);
         }},
        {"a negative chunk length",
         [&] {
             TByteVec b(good.begin(), good.begin() + 13);
             // The same form with 15 in the top byte sets all 32 bits, which is -1 as a signed
             // length.
             const TByteVec neg = Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
             b.insert(b.end(), neg.begin(), neg.end());
             return b;
         }},
    };
    for (const TCase& c : cases) {
        WriteFile(game.Slot(1), c.Make());
        ExpectRefused(game, c.Name);
    }
    // Every cut short of the full length is tried, including 0 and those that fall between two
    // chunks, where what is left is well framed but chunks are missing.
    for (size_t n = 0; n < good.size(); ++n) {
        WriteFile(game.Slot(1), TByteVec(good.begin(), good.begin() + static_cast<long>(n)));
        ExpectRefused(game, "prefix of " + std::to_string(n) + " bytes");
        // One failing length is enough to go on; the rest would repeat the same message for each
        // byte.
        if (HasFailure()) break;
    }
}

TEST(SaveFile, WhatIsNoSaveFileIsRefused) {
    SaveGame game;
    game.Play();
    const std::string slot = game.Slot(1);
    ASSERT_EQ(mkfifo(slot.c_str(), 0600), 0);
    ExpectRefused(game, "a pipe");  // opened without waiting for a writer
    // The pipe has to go before a folder can take the same name.
    fs::remove(slot);
    fs::create_directory(slot);
    ExpectRefused(game, "a folder");
    fs::remove(slot);
    { std::ofstream(slot, std::ios::binary) << "x"; }
    // The file is stretched to one byte over the cap, so its size is wrong whatever it contains.
    fs::resize_file(slot, static_cast<uintmax_t>(TQorgSaveData::kMaxSaveSize) + 1);
    ExpectRefused(game, "a file over the size cap");
}

// Records that fail after the framing passed: the game is reset, so no
// half-read game runs, and the pictures and events the save brought go.
TEST(SaveFile, ASaveThatCannotBeSetUpLeavesAFreshGame) {
    struct TCase {
        const char* Name;
        // BeforeSave changes what goes into the file; AfterSave takes away something that the file
        // relies on when it is read.
        std::function<void(SaveGame&)> BeforeSave, AfterSave;
    };
    const TCase cases[] = {
        {"the hero's map is gone", [](SaveGame&) {},
         [](SaveGame& g) { fs::remove(g.Env.Game / MapFileName(1)); }},
        {"the system graphic is gone", [](SaveGame&) { GameSystem->GraphicOverrideName = "Gone"; },
         [](SaveGame&) {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveGame game;
        // The fixed clock makes the save time equal in both snapshots, so only the game's own
        // state can differ.
        const TByteVec fresh = game.GameBytes();  // as at start-up
        game.Play();
        c.BeforeSave(game);
        game.State->SaveSlot(1);
        // The bad name now exists only in the file, so the failure has to come from what the load
        // brings in.
        GameSystem->GraphicOverrideName.clear();
        c.AfterSave(game);
        EXPECT_TRUE(game.State->LoadSlotHeader(1)) << "its framing is sound: the slot lists";
        EXPECT_THROW(game.State->LoadSlot(1), Exception);
        ExpectSameSave(game.GameBytes(), fresh);
    }
}

// ---- Writing ----------------------------------------------------------------------

TEST(SaveFile, AFailedSaveKeepsTheOldSlot) {
    SaveGame game;
    game.Play();
    game.State->SaveSlot(2);
    const std::string slot = game.Slot(2);
    const TByteVec old = FileBytes(slot);
    // The save must be clearly larger than the 100 bytes allowed below, or the limit would not
    // stop it.
    ASSERT_GT(old.size(), 200u);
    GamePartyInfo->GainGold(1);
    const std::vector<std::string> before = FolderNames(slot);

    // The size limit holds for a whole process, and a lowered hard limit cannot normally be raised
    // again, so a child process takes it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only a little may be written: the new save cannot be finished.
        rlimit limit{100, 100};
        // The exit codes tell the steps apart: 10 when the limit could not be set, 11 when the
        // save succeeded after all, 12 for another exception, 13 for changed gold, and 0 when all
        // is as expected. _exit runs no destructors, so the child does not delete the folder that
        // the parent still uses.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        try {
            game.State->SaveSlot(2);
            _exit(11);
        } catch (const EWriteError&) {
        } catch (...) {
            _exit(12);
        }
        if (GamePartyInfo->Gold != 1235) _exit(13);  // the game goes on
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Writing past the limit raises a signal that by default ends the process, so a normal exit is
    // checked before its code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(slot), old);
    EXPECT_EQ(FolderNames(slot), before) << "no temporary file is left";
    ASSERT_TRUE(game.State->LoadSlot(2));
    // The old file has the gold from before the extra 1, not the 1235 of the running game.
    EXPECT_EQ(GamePartyInfo->Gold, 1234);
}

TEST(SaveFile, AFolderInTheSlotsPlaceIsKept) {
    SaveGame game;
    game.Play();
    const std::string slot = game.Slot(1);
    fs::create_directory(slot);  // a folder in the slot's place
    // The folder is given contents, so an attempt to clear the slot's place for the new file would
    // leave a visible loss.
    fs::create_directory(slot + "/inside");
    EXPECT_THROW(game.State->SaveSlot(1), EStreamError);
    EXPECT_TRUE(fs::is_directory(slot + "/inside")) << "nothing of it was removed";
}

TEST(SaveFile, AReadOnlyGameSavesInTheDocumentsFolder) {
    SaveGame game;
    TTempFolder home;
    home.MakeFolder("Documents");
    // HOME points into a temporary folder for this test only, so the save cannot land in the real
    // documents of whoever runs it.
    TScopedEnv homeEnv("HOME", home.Path());
    // Both globals are set back by the destructor of SaveGame, so they need no cleanup here.
    ExeReadOnly = true;
    GameFolderName = "Quest";
    game.Play();
    game.State->SaveSlot(3);
    const std::string expected = home / "Documents/Quest/Save03.qsd";
    EXPECT_EQ(game.Slot(3), expected);
    EXPECT_TRUE(fs::is_regular_file(expected));
    // The game's own folder must stay untouched, even though the test could write to it.
    EXPECT_FALSE(fs::exists(game.Env.Game / "Save03.qsd"));
    game.State->ResetAll();
    ASSERT_TRUE(game.State->LoadSlot(3));
    EXPECT_EQ(GamePartyInfo->Gold, 1234);
}

// ---- Fuzz seeds --------------------------------------------------------------------

TEST(SaveFileSeeds, SavesOfTheFuzzGameLoadAndSaveAlike) {
    SaveGame game;
    std::map<std::string, TByteVec> seeds;
    game.Enter(1, 2, 2);
    // Each seed is a copy of the bytes at that moment, so one game can pass through all three
    // states in turn.
    seeds["start"] = game.LiveBytes();
    game.Play();
    seeds["played"] = game.LiveBytes();
    game.Enter(2, 5, 5);
    // Hero and ship are put on the same tile of map 2, so the saved state of being aboard agrees
    // with the ship's position.
    GameParty->Aboard = true;
    GameParty->VehicleKind = vkShip;
    GameShip->SetPosition(2, 5, 5);
    GameScreen->SetWeather(1, 2);
    GamePartyInfo->StartTimer(true, true);
    seeds["elsewhere"] = game.LiveBytes();

    const fs::path corpus = fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "SaveFile";
    CheckSeedFolder(corpus, seeds, [&](const TByteVec& bytes) {
        WriteFile(game.Slot(1), bytes);
        ASSERT_TRUE(game.State->LoadSlot(1));
        // The first save after loading may differ from the seed. What must hold is that loading
        // and saving once more changes nothing further.
        const TByteVec again = game.LiveBytes();
        WriteFile(game.Slot(1), again);
        ASSERT_TRUE(game.State->LoadSlot(1));
        EXPECT_EQ(game.LiveBytes(), again);
    });
}

}  // namespace
