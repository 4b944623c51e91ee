/*
 * Tests the game's system state from three sides: the exact bytes it saves and loads, the exact
 * calls it makes to the music and sound library, and how its overrides give way to the database
 * record. A typical test changes a TQorgSystem, passes it through SavedBytes and LoadBytes, and
 * compares bytes or fields; the playback tests clear a shared call recorder first and then compare
 * the recorded text. State and database are linked through the global record behind FDb, so a test
 * that needs certain database names or graphics sets them before it constructs the state.
 */
#include "main/QGD_System.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GlimraDraw.h"
#include "platform/HeadlessBackend.h"
#include "support/ChunkBytes.h"
#include "support/MainFixtures.h"

namespace {

using mainfix::Picture;
using mainfix::PngBytes;
using mainfix::TGameEnvironment;

// Records cannot be copied; these hand out fresh ones.
std::unique_ptr<TQorMusic> Music(const std::string& name, int32_t fadeIn = 0, int32_t volume = 100,
                                 int32_t tempo = 100, int32_t balance = 50) {
    // The caller writes *Music(...) in an argument list, and the temporary lives until that whole
    // statement ends, so the record is valid for the length of the call but not after it.
    auto m = std::make_unique<TQorMusic>();
    m->FileName = name;
    m->FadeIn = fadeIn;
    m->Volume = volume;
    m->Tempo = tempo;
    m->Balance = balance;
    return m;
}

// The defaults are the neutral settings, which is why expected calls for a plain Sound(name) end
// in "100, 100, 50".
std::unique_ptr<TQorSound> Sound(const std::string& name, int32_t volume = 100, int32_t tempo = 100,
                                 int32_t balance = 50) {
    auto s = std::make_unique<TQorSound>();
    s->FileName = name;
    s->Volume = volume;
    s->Tempo = tempo;
    s->Balance = balance;
    return s;
}

// The order of the members matters: FEnv sets up the recorder and the database record that the two
// references below it bind to, so it has to be constructed first.
class SystemStateTest : public ::testing::Test {
  protected:
    TGameEnvironment FEnv;
    TCantivaRecorder& FRec = *FEnv.Recorder;
    // This refers to the live global record, not a copy, so a change made through it is seen at
    // once by the getters of a TQorgSystem.
    TQorSystem& FDb = *DbSystem;
};

// A system record of a fresh game, chunk by chunk: the scene byte, both
// (empty) blocks, every music and sound record, the six transition bytes.
TEST_F(SystemStateTest, ClearedRecordWritesExactly) {
    TQorgSystem sys;
    // A music or sound record is nested in its chunk: length 3, then the name chunk (id 1, length
    // 0) and the 0 that ends the inner record.
    const TByteVec emptyName = Bytes({3, 1, 0, 0});
    // The length 8 covers the inner id, the inner length 5, the five letters and the closing 0.
    const TByteVec off = Concat({Bytes({8, 1, 5}), TextBytes("(OFF)"), Bytes({0})});
    // Scene is written even when it is 0, and so are the two blocks 32 and 34 with length 0. Their
    // counts, chunks 31 and 33, are left out while they are zero.
    TByteVec want = Bytes({1, 1, 0, 32, 0, 34, 0});
    for (int id = 71; id <= 82; ++id) {
        want.push_back(static_cast<uint8_t>(id));
        // Ids 75 to 78 are the current, vehicle map, pre-battle and memorized music, which start
        // as silence. The other music records are overrides, and an empty name there means that
        // the database's record applies.
        const TByteVec& body = (id >= 75 && id <= 78) ? off : emptyName;
        want.insert(want.end(), body.begin(), body.end());
    }
    for (int id = 91; id <= 102; ++id) {
        want.push_back(static_cast<uint8_t>(id));
        want.insert(want.end(), emptyName.begin(), emptyName.end());
    }
    for (int id = 111; id <= 116; ++id) {
        // 255 marks a transition without an override; 0 could not do so, as a byte of 0 is an
        // ordinary value.
        const TByteVec t = Bytes({id, 1, 255});
        want.insert(want.end(), t.begin(), t.end());
    }
    want.push_back(0);
    EXPECT_EQ(SavedBytes(sys), want);
}

// A saved record as chunk id -> payload (ids are unique and ascending).
std::map<int32_t, TByteVec> Chunks(const TByteVec& bytes) {
    std::map<int32_t, TByteVec> chunks;
    size_t pos = 0;
    // Numbers are stored seven bits to a byte, highest bits first, with the top bit set on each
    // byte but the last: 0x82 0x2C gives 2 * 128 + 44 = 300. At the end of the data the result is
    // 0, which the loop below takes as the terminator.
    const auto ber = [&] {
        uint32_t v = 0;
        while (pos < bytes.size()) {
            const uint8_t b = bytes[pos++];
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) break;
        }
        return static_cast<int32_t>(v);
    };
    int32_t last = 0;
    for (;;) {
        const int32_t id = ber();
        if (id == 0) break;
        // Strictly greater also catches a repeated id, which would otherwise replace the earlier
        // payload in the map unnoticed.
        EXPECT_GT(id, last) << "chunks out of order";
        last = id;
        const auto length = static_cast<size_t>(ber());
        EXPECT_LE(pos + length, bytes.size());
        chunks[id] = TByteVec(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                              bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    EXPECT_EQ(pos, bytes.size()) << "bytes after the terminator";
    return chunks;
}

// Each field away from its start value shows up under its own chunk id in
// its own form, and nowhere else; a record loaded from it writes the same.
TEST_F(SystemStateTest, EveryFieldHasItsChunk) {
    using TChange = std::map<int32_t, TByteVec>;
    // Chunks lists just the payloads that should differ from those of a cleared record; Set makes
    // the one change that causes them.
    struct TCase {
        const char* What;
        std::function<void(TQorgSystem&)> Set;
        TChange Chunks;
    };
    // The payload without its outer length, since Chunks() strips that: name chunk 1, length 1,
    // the letter, and the inner terminator.
    const TByteVec nameX = Bytes({1, 1, 'X', 0});
    // Most plain fields are written only when they differ from their start value, so a flag that
    // starts true appears as a chunk holding 0 once it is switched off. Setting switch 2 changes
    // two chunks, the count 2 and the block {0, 1}, because writing a switch also grows the block.
    // Variable 1 set to -2 takes four bytes, lowest first.
    std::vector<TCase> cases = {
        {"scene", [](TQorgSystem& s) { s.Scene = 6; }, {{1, Bytes({6})}}},
        {"frames", [](TQorgSystem& s) { s.FrameCount = 300; }, {{11, Bytes({0x82, 0x2C})}}},
        {"graphic name",
         [](TQorgSystem& s) { s.GraphicOverrideName = "Skin"; },
         {{21, TextBytes("Skin")}}},
        {"graphic option", [](TQorgSystem& s) { s.GraphicOverrideOption = 1; }, {{22, Bytes({1})}}},
        {"graphic font", [](TQorgSystem& s) { s.GraphicOverrideFont = 1; }, {{23, Bytes({1})}}},
        {"switches",
         [](TQorgSystem& s) { s.SetSwitch(2, 1); },
         {{31, Bytes({2})}, {32, Bytes({0, 1})}}},
        {"variables",
         [](TQorgSystem& s) { s.SetVariable(1, -2); },
         {{33, Bytes({1})}, {34, Bytes({0xFE, 0xFF, 0xFF, 0xFF})}}},
        {"transparent", [](TQorgSystem& s) { s.MessageTransparent = 1; }, {{41, Bytes({1})}}},
        {"position", [](TQorgSystem& s) { s.MessagePosition = 0; }, {{42, Bytes({0})}}},
        {"avoid hero", [](TQorgSystem& s) { s.MessageAvoidHero = false; }, {{43, Bytes({0})}}},
        {"events continue",
         [](TQorgSystem& s) { s.MessageEventsContinue = true; },
         {{44, Bytes({1})}}},
        {"face name", [](TQorgSystem& s) { s.FaceName = "Hero"; }, {{51, TextBytes("Hero")}}},
        {"face index", [](TQorgSystem& s) { s.FaceIndex = 5; }, {{52, Bytes({5})}}},
        {"face right", [](TQorgSystem& s) { s.FaceRight = 1; }, {{53, Bytes({1})}}},
        {"face mirrored", [](TQorgSystem& s) { s.FaceMirrored = true; }, {{54, Bytes({1})}}},
        {"show face", [](TQorgSystem& s) { s.ShowFace = true; }, {{55, Bytes({1})}}},
        {"music stopped", [](TQorgSystem& s) { s.MusicStopped = true; }, {{61, Bytes({1})}}},
        {"teleport allowed",
         [](TQorgSystem& s) { s.TeleportAllowed = false; },
         {{121, Bytes({0})}}},
        {"escape allowed", [](TQorgSystem& s) { s.EscapeAllowed = false; }, {{122, Bytes({0})}}},
        {"save allowed", [](TQorgSystem& s) { s.SaveAllowed = false; }, {{123, Bytes({0})}}},
        {"menu allowed", [](TQorgSystem& s) { s.MenuAllowed = false; }, {{124, Bytes({0})}}},
        {"battle background",
         [](TQorgSystem& s) { s.MapBattleBackground = "Cave"; },
         {{125, TextBytes("Cave")}}},
        {"save count", [](TQorgSystem& s) { s.SaveCount = 4; }, {{131, Bytes({4})}}},
        {"last slot", [](TQorgSystem& s) { s.LastSaveSlot = 9; }, {{132, Bytes({9})}}},
    };
    const std::pair<int32_t, TQorMusic TQorgSystem::*> musics[] = {
        {71, &TQorgSystem::TitleMusicOverride},     {72, &TQorgSystem::BattleMusicOverride},
        {73, &TQorgSystem::BattleEndMusicOverride}, {74, &TQorgSystem::InnMusicOverride},
        {75, &TQorgSystem::CurrentMusic},           {76, &TQorgSystem::VehicleMapMusic},
        {77, &TQorgSystem::PreBattleMusic},         {78, &TQorgSystem::MemorizedMusic},
        {79, &TQorgSystem::BoatMusicOverride},      {80, &TQorgSystem::ShipMusicOverride},
        {81, &TQorgSystem::AirshipMusicOverride},   {82, &TQorgSystem::GameOverMusicOverride},
    };
    // The capture copies the member pointer under its own name because, before C++20, a lambda
    // cannot capture a structured binding directly.
    for (const auto& [id, field] : musics)
        cases.push_back({"music",
                         [field = field](TQorgSystem& s) { (s.*field).FileName = "X"; },
                         {{id, nameX}}});
    // The position in this array decides the expected chunk id, 91 + k: the buzzer at index 3
    // belongs to chunk 94. Reordering the entries would break the match.
    TQorSound TQorgSystem::*const sounds[] = {
        &TQorgSystem::CursorSoundOverride,        &TQorgSystem::DecisionSoundOverride,
        &TQorgSystem::CancelSoundOverride,        &TQorgSystem::BuzzerSoundOverride,
        &TQorgSystem::BattleStartSoundOverride,   &TQorgSystem::EscapeSoundOverride,
        &TQorgSystem::EnemyAttackSoundOverride,   &TQorgSystem::EnemyDamagedSoundOverride,
        &TQorgSystem::AllyDamagedSoundOverride,   &TQorgSystem::EvasionSoundOverride,
        &TQorgSystem::EnemyDefeatedSoundOverride, &TQorgSystem::ItemUseSoundOverride,
    };
    for (int32_t k = 0; k < 12; ++k)
        cases.push_back({"sound",
                         [field = sounds[k]](TQorgSystem& s) { (s.*field).FileName = "X"; },
                         {{91 + k, nameX}}});
    // Here too the order gives the id, 111 + k, so the teleport show transition at index 1 is
    // chunk 112.
    uint8_t TQorgSystem::*const transitions[] = {
        &TQorgSystem::TeleportEraseOverride,    &TQorgSystem::TeleportShowOverride,
        &TQorgSystem::BattleStartEraseOverride, &TQorgSystem::BattleStartShowOverride,
        &TQorgSystem::BattleEndEraseOverride,   &TQorgSystem::BattleEndShowOverride,
    };
    for (int32_t k = 0; k < 6; ++k)
        cases.push_back({"transition",
                         [field = transitions[k]](TQorgSystem& s) { s.*field = 7; },
                         {{111 + k, Bytes({7})}}});

    // Loading rebuilds the graphic and the face, so their files must be there.
    const std::string picture = PngBytes(Picture(192, 192, [](int32_t, int32_t) { return 1; }));
    FEnv.Game.Write("System/Skin.png", picture);
    FEnv.Game.Write("FaceSet/Hero.png", picture);
    TQorgSystem cleared;
    // The baseline for each case. Comparing the whole map against it, and not just the changed
    // chunk, reveals a field that leaks into another chunk.
    const std::map<int32_t, TByteVec> start = Chunks(SavedBytes(cleared));
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.What << " " << c.Chunks.begin()->first);
        TQorgSystem sys;
        c.Set(sys);
        const TByteVec saved = SavedBytes(sys);
        // A chunk already in the baseline, such as the scene, is replaced; one that a cleared
        // record omits, such as the frame count, is added.
        std::map<int32_t, TByteVec> want = start;
        for (const auto& [id, payload] : c.Chunks) want[id] = payload;
        EXPECT_EQ(Chunks(saved), want);
        // Loading into a second object keeps values left in the first from hiding a field that was
        // not read back.
        TQorgSystem loaded;
        LoadBytes(loaded, saved);
        EXPECT_EQ(SavedBytes(loaded), saved);
    }
}

// Sets many fields at once, so that the order and lengths of neighbouring chunks are tested
// together, and then checks the loaded values as well as the bytes. Bytes alone would not notice a
// field that is missing from both saves.
TEST_F(SystemStateTest, EveryFieldSurvivesSaveAndLoad) {
    FEnv.Game.Write("FaceSet/Hero.png", PngBytes(Picture(192, 192, [](int32_t x, int32_t y) {
                        // The picture is a grid of four by four cells of 48 pixels, each filled
                        // with 1 + its number. Counting from 1 keeps every cell distinct from a
                        // blank sheet, which reads 0.
                        return static_cast<uint8_t>(1 + (y / 48) * 4 + x / 48);
                    })));
    TQorgSystem a;
    a.Scene = 6;
    a.FrameCount = 123456;
    a.SetSwitch(3, 1);
    a.SetVariable(2, -7);
    a.MessageTransparent = 1;
    a.MessagePosition = 0;
    a.MessageAvoidHero = false;
    a.MessageEventsContinue = true;
    a.FaceName = "Hero";
    a.FaceIndex = 5;
    a.FaceRight = 1;
    a.FaceMirrored = true;
    a.ShowFace = true;
    a.MusicStopped = true;
    // This goes through the setter, which stores an override only if it differs from the database;
    // the current and memorized music have no such counterpart and are written directly.
    a.SetBattleMusic(*Music("Fight", 500, 90, 110, 30));
    a.CurrentMusic.Assign(*Music("Town", 0, 80));
    a.MemorizedMusic.FileName = "Cave";
    a.SetEvasionSound(*Sound("Miss", 70));
    a.SetBattleEndShowTransition(16);
    a.TeleportAllowed = false;
    a.MenuAllowed = false;
    a.MapBattleBackground = "Grass";
    a.SaveCount = 4;
    a.LastSaveSlot = 9;
    const TByteVec saved = SavedBytes(a);

    TQorgSystem b;
    LoadBytes(b, saved);
    EXPECT_EQ(SavedBytes(b), saved);
    EXPECT_EQ(b.Scene, 6);
    EXPECT_EQ(b.GetSwitch(3), 1);
    // The count was never set by hand: writing switch 3 grew the block to three entries, and that
    // count was saved.
    EXPECT_EQ(b.SwitchCount, 3);
    EXPECT_EQ(b.GetVariable(2), -7);
    EXPECT_EQ(b.BattleMusic().FileName, "Fight");
    EXPECT_EQ(b.BattleMusic().Balance, 30);
    EXPECT_EQ(b.EvasionSound().Volume, 70);
    EXPECT_EQ(b.BattleEndShowTransition(), 16);
    EXPECT_EQ(b.CurrentMusic.Volume, 80);
    EXPECT_TRUE(b.HasFace());
    // The face is rebuilt from the loaded values: cell 5, mirrored.
    EXPECT_EQ(b.FaceSheet.ScanLine(0)[0], 6);
    // Cell 5 is filled with 1 + 5 = 6 throughout, so both corners read 6. FaceCells uses cells
    // with two different halves to follow the mirroring itself.
    EXPECT_EQ(b.FaceSheet.ScanLine(47)[47], 6);
}

// Switches and variables are numbered from 1. Reading outside the stored range gives 0 and stores
// nothing, while writing above the range extends it.
TEST_F(SystemStateTest, SwitchesAndVariablesGrowOnWrite) {
    TQorgSystem sys;
    EXPECT_EQ(sys.GetSwitch(1), 0);
    sys.SetSwitchCount(100);
    sys.SetSwitch(100, 1);
    EXPECT_EQ(sys.GetSwitch(0), 0);
    EXPECT_EQ(sys.GetSwitch(101), 0);
    // Growing from 100 to 500 must keep switch 100 and fill 101 to 499 with 0; the loop below
    // looks at each of the new entries.
    sys.SetSwitch(500, 1);
    EXPECT_EQ(sys.SwitchCount, 500);
    EXPECT_EQ(sys.GetSwitch(100), 1);
    for (int n = 101; n < 500; ++n) ASSERT_EQ(sys.GetSwitch(n), 0) << n;
    EXPECT_EQ(sys.GetSwitch(500), 1);
    // Numbers below 1 name no switch, so these writes are dropped and the count stays at 500.
    sys.SetSwitch(0, 1);
    sys.SetSwitch(-5, 1);
    EXPECT_EQ(sys.SwitchCount, 500);
    // Shrinking discards the entries above 50 for good.
    sys.SetSwitchCount(50);
    EXPECT_EQ(sys.GetSwitch(100), 0);
    sys.SetSwitchCount(200);  // entries come back as 0, not as they were
    EXPECT_EQ(sys.GetSwitch(100), 0);

    // Writing variable 2 first makes room for both, so the write to variable 1 then fills an
    // existing entry and the count stays at 2.
    sys.SetVariable(2, -2);
    sys.SetVariable(1, 0x12345678);
    EXPECT_EQ(sys.VariableCount, 2);
    // Four bytes per variable, lowest byte first, whatever the order of the writes; -2 is stored
    // in two's complement as FE FF FF FF.
    EXPECT_EQ(sys.Variables, Bytes({0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sys.GetVariable(2), -2);
    EXPECT_EQ(sys.GetVariable(3), 0);
    EXPECT_EQ(sys.GetVariable(-1), 0);
}

// The cap bounds how much memory a single number can claim. A write above it is ignored
// altogether, but a count above it is lowered to the cap.
TEST_F(SystemStateTest, NumbersBeyondTheCapAreIgnored) {
    TQorgSystem sys;
    // At four bytes per variable, the largest 32-bit number would also overflow a 32-bit size
    // calculation, so it has to be turned away before any size is worked out.
    sys.SetSwitch(2147483647, 1);
    sys.SetVariable(2147483647, 5);
    sys.SetSwitch(TQorgSystem::kMaxSwitchCount + 1, 1);
    EXPECT_EQ(sys.SwitchCount, 0);
    EXPECT_EQ(sys.VariableCount, 0);
    EXPECT_EQ(sys.GetVariable(2147483647), 0);
    // The cap itself is still a usable number; the first one ignored is the cap plus one.
    sys.SetVariable(TQorgSystem::kMaxVariableCount, 5);
    EXPECT_EQ(sys.GetVariable(TQorgSystem::kMaxVariableCount), 5);
    sys.SetSwitchCount(2147483647);
    EXPECT_EQ(sys.SwitchCount, TQorgSystem::kMaxSwitchCount);
    // A negative count is taken as 0 and empties the block.
    sys.SetVariableCount(-3);
    EXPECT_EQ(sys.VariableCount, 0);
    EXPECT_TRUE(sys.Variables.empty());
}

// A save whose counts disagree with the blocks stored after them.
TEST_F(SystemStateTest, CountsAreCutToWhatTheBlocksHold) {
    // The two numbers are the counts expected after loading, not the ones written in the bytes.
    struct TCase {
        const char* What;
        TByteVec Bytes;
        int32_t Switches, Variables;
    };
    // The smaller of count and block wins. In the first case 0x87 0x68 claims 1000 switches but
    // three are stored, so 3 remain; nine variables are claimed but four bytes hold one. The five
    // bytes 0x8F 0xFF 0xFF 0xFF 0x7F decode to -1, which is taken as 0. Six bytes of variables
    // hold one whole entry, and the two bytes left over are dropped.
    const TCase cases[] = {
        {"counts above the blocks",
         Bytes({31, 2, 0x87, 0x68, 32, 3, 1, 0, 1, 33, 1, 9, 34, 4, 5, 0, 0, 0, 0}), 3, 1},
        {"counts below the blocks",
         Bytes({31, 1, 1, 32, 3, 1, 1, 1, 33, 1, 0, 34, 4, 5, 0, 0, 0, 0}), 1, 0},
        {"negative counts",
         Bytes({31, 5, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 32, 1, 1, 33, 5, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F,
                0}),
         0, 0},
        {"a partial variable", Bytes({33, 1, 2, 34, 6, 1, 0, 0, 0, 2, 0, 0}), 0, 1},
        {"counts without blocks", Bytes({31, 1, 50, 33, 1, 50, 0}), 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TQorgSystem sys;
        LoadBytes(sys, c.Bytes);
        EXPECT_EQ(sys.SwitchCount, c.Switches);
        // Count and block size have to agree after a load, or a number within the count could
        // reach past the end of the block.
        EXPECT_EQ(sys.Switches.size(), static_cast<size_t>(c.Switches));
        EXPECT_EQ(sys.VariableCount, c.Variables);
        EXPECT_EQ(sys.Variables.size(), static_cast<size_t>(c.Variables) * 4);
        // What is kept reads back, and saving writes no more than is held.
        TQorgSystem again;
        LoadBytes(again, SavedBytes(sys));
        EXPECT_EQ(SavedBytes(again), SavedBytes(sys));
    }
    TQorgSystem sys;
    // Switch 3 is the last one stored. Switch 4 lies within the 1000 claimed but has no byte, so
    // it reads as 0 like any number out of range.
    LoadBytes(sys, cases[0].Bytes);
    EXPECT_EQ(sys.GetSwitch(3), 1);
    EXPECT_EQ(sys.GetSwitch(4), 0);
    EXPECT_EQ(sys.GetVariable(1), 5);
}

// The music matrix: playback restarts only when forced, after a stop, or
// for a name that differs byte for byte; the settings go every time.
TEST_F(SystemStateTest, PlayMusicRestartsOnlyWhenNeeded) {
    // Current and Stopped describe the state before the call, and Calls is the full text of the
    // library calls expected from it.
    struct TCase {
        const char* What;
        std::string Current;
        bool Stopped;
        std::shared_ptr<TQorMusic> Request;
        bool Force;
        std::string Calls;
    };
    // These three calls end each expected list, even if nothing restarts. The fade-in is not among
    // them because it is sent only when a piece starts.
    const std::string settings = "SetMusicVolume(70); SetMusicSpeed(90); SetMusicPanpot(20)";
    const std::string town = FEnv.Game.Write("Music/Town.mid");
    const std::string field = FEnv.Game.Write("Music/Field.mid");
    const TCase cases[] = {
        {"same name", "Town", false, Music("Town", 300, 70, 90, 20), false, settings},
        {"same name forced", "Town", false, Music("Town", 300, 70, 90, 20), true,
         "PlayMusic(" + town + "); FadeInMusic(300); " + settings},
        {"same name after a stop", "Town", true, Music("Town", 300, 70, 90, 20), false,
         "PlayMusic(" + town + "); FadeInMusic(300); " + settings},
        {"another name", "Town", false, Music("Field", 300, 70, 90, 20), false,
         "PlayMusic(" + field + "); FadeInMusic(300); " + settings},
        // Found whatever the case, yet a restart: the stored names differ.
        {"letter case differs", "Town", false, Music("town", 300, 70, 90, 20), false,
         "PlayMusic(" + town + "); FadeInMusic(300); " + settings},
        {"silence", "Town", false, Music("(OFF)", 300, 70, 90, 20), false,
         "StopMusic(); " + settings},
        {"silence again", "(OFF)", false, Music("(OFF)", 300, 70, 90, 20), false, settings},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TQorgSystem sys;
        // The state is set directly rather than by playing, so no earlier call gets into the
        // record. The recorder is cleared after construction because a new state reserves its
        // sounds.
        sys.CurrentMusic.FileName = c.Current;
        sys.MusicStopped = c.Stopped;
        FRec.Clear();
        sys.PlayMusic(*c.Request, c.Force);
        EXPECT_EQ(FRec.Joined(), c.Calls);
        // The whole request is remembered, not just its name, even when playback went on without a
        // restart. Without that, changed settings would be lost on the next save.
        EXPECT_TRUE(sys.CurrentMusic.Equals(*c.Request));
        EXPECT_FALSE(sys.MusicStopped);
    }
}

// Fading out and stopping keep the name of the current music and set only the flag, so that a
// later request for the same name is known to need a restart.
TEST_F(SystemStateTest, FadeOutAndStopMarkTheMusicStopped) {
    TQorgSystem sys;
    sys.PlayMusic(*Music("Town"), false);
    FRec.Clear();
    sys.FadeOutMusic(800);
    sys.FadeOutMusic(400);  // already stopped: nothing
    EXPECT_EQ(FRec.Joined(), "FadeOutMusic(800)");
    EXPECT_TRUE(sys.MusicStopped);
    EXPECT_EQ(sys.CurrentMusic.FileName, "Town");
    FRec.Clear();
    // Unlike the fade, a stop is passed on to the library each time, even if the music is already
    // stopped.
    sys.StopMusic();
    sys.StopMusic();
    EXPECT_EQ(FRec.Joined(), "StopMusic(); StopMusic()");
    // The stopped music starts again when asked for.
    FRec.Clear();
    sys.PlayMusic(*Music("Town"), false);
    // No file for Town exists in this test, so the library is called without a path. The state
    // changes the same way, which is all that matters here.
    EXPECT_EQ(FRec.Calls.front(), "PlayMusic()");
    EXPECT_FALSE(sys.MusicStopped);
}

// The time the library takes to start a piece is not counted as lag.
TEST_F(SystemStateTest, PlayMusicRestartsTheFrameClock) {
    UseHeadlessPlatform();
    TGlimraDraw draw;
    draw.SetFrameRate(60);
    // MainDraw is a global that now points to a local object, so it has to be reset before the
    // test ends and the object is gone.
    MainDraw = &draw;
    TQorgSystem sys;
    static_cast<THeadlessPlatform&>(Platform()).Advance(1000);
    // Guards the check below: if no lag had built up, a count of 0 after PlayMusic would prove
    // nothing.
    ASSERT_GT(draw.LagCount(), 50);
    sys.PlayMusic(*Music("Town"), false);
    EXPECT_EQ(draw.LagCount(), 0);
    MainDraw = nullptr;
    SetPlatform(nullptr);
}

TEST_F(SystemStateTest, MusicAndSoundFilesAreLookedUpInTheirFolders) {
    FEnv.Game.Write("Music/Theme.wav");  // the MIDI file comes first
    const std::string mid = FEnv.Game.Write("Music/Theme.mid");
    const std::string se = FEnv.Game.Write("Sound/Step.wav");
    TQorgSystem sys;
    // Drops the reservations made by the constructor, so that the indexes below count from the
    // first playback call.
    FRec.Clear();
    sys.PlayMusic(*Music("Theme"), false);
    sys.PlaySound(*Sound("Step", 80, 120, 10));
    sys.PlaySound(*Sound("(OFF)"));
    sys.PlaySound(*Sound("Missing"));
    EXPECT_EQ(FRec.Calls[0], "PlayMusic(" + mid + ")");
    // Starting the music takes calls 0 to 4 (play, fade-in, volume, speed, panpot), so the first
    // sound is call 5.
    EXPECT_EQ(FRec.Calls[5], "PlaySoundEx(" + se + ", 80, 120, 10)");
    EXPECT_EQ(FRec.Calls[6], "PlaySoundEx(100, 100, 50)");  // no path: nothing plays
    // Four requests give seven calls: five for the music, one for Step and one without a path for
    // Missing. The "(OFF)" sound makes no call at all.
    EXPECT_EQ(FRec.Calls.size(), 7u);
}

// Music and sound names come from the database, save files and scripts:
// only what the lookup finds in the game or package folder reaches the
// library; anything else gets no path and plays nothing, while the state
// records the name as stored.
TEST_F(SystemStateTest, OnlyFoundMusicAndSoundFilesReachTheLibrary) {
    TTempFolder package, outside;
    // The configuration names the package folder, so it has to be written before the first lookup.
    FEnv.Config.Write("Norwick/Veltrane.ini",
                      "[Veltrane]\nRuntimePackagePath=" + package.Path() + "\n");
    // This is a real file with a matching extension, so it is turned down for where it lies and
    // not because it is absent.
    const std::string stray = outside.Write("Stray.wav", "RIFF");
    const std::string pipe = outside / "pipe";
    // Opening a named pipe for reading can block until something writes to it, so passing one to
    // the library could hang the game.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct TCase {
        std::string Name;
        std::string Music;  // the path the library gets, empty for none
        std::string Sound;
    };
    // Packed lies only in the package folder and is still found. The last entry leads to
    // Sound/Both.wav, which does exist in the game folder, yet a name that climbs out of its own
    // folder gets no path.
    const TCase cases[] = {
        {"Both", FEnv.Game.Write("Music/Both.mid"), FEnv.Game.Write("Sound/Both.wav")},
        {"Packed", package.Write("Music/Packed.wav"), package.Write("Sound/Packed.wav")},
        {"Nowhere", "", ""},
        {stray, "", ""},
        {outside / "Stray", "", ""},
        {pipe, "", ""},
        {"../" + std::string("Sound/Both"), "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQorgSystem sys;
        FRec.Clear();
        // Forced, so that a play call is made whatever the current music is, and it is the first
        // call recorded.
        sys.PlayMusic(*Music(c.Name), true);
        EXPECT_EQ(FRec.Calls.at(0), "PlayMusic(" + c.Music + ")");
        EXPECT_EQ(sys.CurrentMusic.FileName, c.Name);
        EXPECT_FALSE(sys.MusicStopped);
        FRec.Clear();
        sys.PlaySound(*Sound(c.Name));
        EXPECT_EQ(FRec.Joined(),
                  "PlaySoundEx(" + c.Sound + (c.Sound.empty() ? "" : ", ") + "100, 100, 50)");
    }
}

// Every role's setter and getter, against the database's record of the
// same role: a value equal to the database's never stays as an override.
TEST_F(SystemStateTest, OverridesAreKeptOnlyWhileTheyDiffer) {
    // One row joins the four parts of a role by member pointers, so a single loop can run the same
    // steps on each and a row with mismatched parts fails.
    struct TMusicRole {
        const char* Name;
        TQorMusic TQorSystem::*Db;
        TQorMusic& (TQorgSystem::*Get)();
        void (TQorgSystem::*Set)(const TQorMusic&);
    };
    const TMusicRole musics[] = {
        {"battle", &TQorSystem::BattleMusic, &TQorgSystem::BattleMusic,
         &TQorgSystem::SetBattleMusic},
        {"battle end", &TQorSystem::BattleEndMusic, &TQorgSystem::BattleEndMusic,
         &TQorgSystem::SetBattleEndMusic},
        {"inn", &TQorSystem::InnMusic, &TQorgSystem::InnMusic, &TQorgSystem::SetInnMusic},
        {"boat", &TQorSystem::BoatMusic, &TQorgSystem::BoatMusic, &TQorgSystem::SetBoatMusic},
        {"ship", &TQorSystem::ShipMusic, &TQorgSystem::ShipMusic, &TQorgSystem::SetShipMusic},
        {"airship", &TQorSystem::AirshipMusic, &TQorgSystem::AirshipMusic,
         &TQorgSystem::SetAirshipMusic},
        {"game over", &TQorSystem::GameOverMusic, &TQorgSystem::GameOverMusic,
         &TQorgSystem::SetGameOverMusic},
    };
    // One state serves all the roles, so an override stored under the wrong role can show up when
    // that role's turn comes.
    TQorgSystem sys;
    for (const TMusicRole& r : musics) {
        SCOPED_TRACE(r.Name);
        (FDb.*r.Db).Assign(*Music(std::string("Db ") + r.Name, 0, 90));
        // The addresses are compared because the getter must return the database's own record
        // while there is no override. A copy would have the same values but would miss later
        // changes to the database.
        EXPECT_EQ(&(sys.*r.Get)(), &(FDb.*r.Db));  // the record itself
        (sys.*r.Set)(*Music("Other", 0, 90));
        EXPECT_EQ((sys.*r.Get)().FileName, "Other");
        // The database's name with one setting changed is still an override.
        (sys.*r.Set)(*Music(std::string("Db ") + r.Name, 0, 91));
        // The name is the same and only the volume differs, 91 against 90, so the setter has to
        // compare whole records and not just names.
        EXPECT_EQ((sys.*r.Get)().Volume, 91);
        EXPECT_NE(&(sys.*r.Get)(), &(FDb.*r.Db));
        (sys.*r.Set)(FDb.*r.Db);
        // Setting the database's own value removes the override instead of storing an equal one.
        // That is what lets the change of name below come through.
        EXPECT_EQ(&(sys.*r.Get)(), &(FDb.*r.Db));
        // A later change of the database reaches the game.
        (FDb.*r.Db).FileName = "Changed";
        EXPECT_EQ((sys.*r.Get)().FileName, "Changed");
    }
    // The title music is outside the table and its override is written to the field directly; the
    // getter prefers it as soon as it has a name.
    EXPECT_EQ(&sys.TitleMusic(), &FDb.TitleMusic);
    sys.TitleMusicOverride.FileName = "Opening";
    EXPECT_EQ(sys.TitleMusic().FileName, "Opening");

    struct TSoundRole {
        const char* Name;
        TQorSound TQorSystem::*Db;
        TQorSound& (TQorgSystem::*Get)();
        void (TQorgSystem::*Set)(const TQorSound&);
    };
    const TSoundRole sounds[] = {
        {"cursor", &TQorSystem::CursorSound, &TQorgSystem::CursorSound,
         &TQorgSystem::SetCursorSound},
        {"decision", &TQorSystem::DecisionSound, &TQorgSystem::DecisionSound,
         &TQorgSystem::SetDecisionSound},
        {"cancel", &TQorSystem::CancelSound, &TQorgSystem::CancelSound,
         &TQorgSystem::SetCancelSound},
        {"buzzer", &TQorSystem::BuzzerSound, &TQorgSystem::BuzzerSound,
         &TQorgSystem::SetBuzzerSound},
        {"battle start", &TQorSystem::BattleStartSound, &TQorgSystem::BattleStartSound,
         &TQorgSystem::SetBattleStartSound},
        {"escape", &TQorSystem::EscapeSound, &TQorgSystem::EscapeSound,
         &TQorgSystem::SetEscapeSound},
        {"enemy attack", &TQorSystem::EnemyAttackSound, &TQorgSystem::EnemyAttackSound,
         &TQorgSystem::SetEnemyAttackSound},
        {"enemy damaged", &TQorSystem::EnemyDamagedSound, &TQorgSystem::EnemyDamagedSound,
         &TQorgSystem::SetEnemyDamagedSound},
        {"ally damaged", &TQorSystem::AllyDamagedSound, &TQorgSystem::AllyDamagedSound,
         &TQorgSystem::SetAllyDamagedSound},
        {"evasion", &TQorSystem::EvasionSound, &TQorgSystem::EvasionSound,
         &TQorgSystem::SetEvasionSound},
        {"enemy defeated", &TQorSystem::EnemyDefeatedSound, &TQorgSystem::EnemyDefeatedSound,
         &TQorgSystem::SetEnemyDefeatedSound},
        {"item use", &TQorSystem::ItemUseSound, &TQorgSystem::ItemUseSound,
         &TQorgSystem::SetItemUseSound},
    };
    // The same steps as for the music, with a balance of 51 against the usual 50 as the single
    // changed setting.
    for (const TSoundRole& r : sounds) {
        SCOPED_TRACE(r.Name);
        (FDb.*r.Db).Assign(*Sound(std::string("Db ") + r.Name));
        EXPECT_EQ(&(sys.*r.Get)(), &(FDb.*r.Db));
        (sys.*r.Set)(*Sound("Other", 60));
        EXPECT_EQ((sys.*r.Get)().Volume, 60);
        (sys.*r.Set)(*Sound(std::string("Db ") + r.Name, 100, 100, 51));
        EXPECT_EQ((sys.*r.Get)().Balance, 51);
        (sys.*r.Set)(FDb.*r.Db);
        EXPECT_EQ(&(sys.*r.Get)(), &(FDb.*r.Db));
    }

    // Transitions are plain bytes returned by value, so there is no address to compare. The extra
    // Override pointer lets the test look at the stored byte itself.
    struct TTransitionRole {
        const char* Name;
        uint8_t TQorSystem::*Db;
        uint8_t (TQorgSystem::*Get)() const;
        void (TQorgSystem::*Set)(uint8_t);
        uint8_t TQorgSystem::*Override;
    };
    const TTransitionRole transitions[] = {
        {"teleport erase", &TQorSystem::TeleportEraseTransition,
         &TQorgSystem::TeleportEraseTransition, &TQorgSystem::SetTeleportEraseTransition,
         &TQorgSystem::TeleportEraseOverride},
        {"teleport show", &TQorSystem::TeleportShowTransition, &TQorgSystem::TeleportShowTransition,
         &TQorgSystem::SetTeleportShowTransition, &TQorgSystem::TeleportShowOverride},
        {"battle start erase", &TQorSystem::BattleStartEraseTransition,
         &TQorgSystem::BattleStartEraseTransition, &TQorgSystem::SetBattleStartEraseTransition,
         &TQorgSystem::BattleStartEraseOverride},
        {"battle start show", &TQorSystem::BattleStartShowTransition,
         &TQorgSystem::BattleStartShowTransition, &TQorgSystem::SetBattleStartShowTransition,
         &TQorgSystem::BattleStartShowOverride},
        {"battle end erase", &TQorSystem::BattleEndEraseTransition,
         &TQorgSystem::BattleEndEraseTransition, &TQorgSystem::SetBattleEndEraseTransition,
         &TQorgSystem::BattleEndEraseOverride},
        {"battle end show", &TQorSystem::BattleEndShowTransition,
         &TQorgSystem::BattleEndShowTransition, &TQorgSystem::SetBattleEndShowTransition,
         &TQorgSystem::BattleEndShowOverride},
    };
    // Rises by one per role, so each role is tested with its own pair of values: 1 and 11 for the
    // first, 6 and 16 for the last.
    uint8_t kind = 1;
    for (const TTransitionRole& r : transitions) {
        SCOPED_TRACE(r.Name);
        FDb.*r.Db = kind;
        EXPECT_EQ((sys.*r.Get)(), kind);
        (sys.*r.Set)(static_cast<uint8_t>(kind + 10));
        EXPECT_EQ((sys.*r.Get)(), kind + 10);
        (sys.*r.Set)(kind);
        // The stored byte goes back to 255, no override, and not to a copy of the database's
        // value; the getter then follows the database to 19.
        EXPECT_EQ(sys.*r.Override, 255);
        FDb.*r.Db = 19;
        EXPECT_EQ((sys.*r.Get)(), 19);
        ++kind;
    }
}

TEST_F(SystemStateTest, AnOverrideClearedByTheDatabaseValueStaysClearedWhenSaved) {
    FDb.BattleMusic.FileName = "Battle1";
    TQorgSystem a;
    TQorMusic copy;
    // A separate record with equal contents, so the override can be cleared only by comparing
    // values, not addresses.
    copy.Assign(FDb.BattleMusic);
    a.SetBattleMusic(copy);
    EXPECT_TRUE(a.BattleMusicOverride.FileName.empty());
    TQorgSystem b;
    LoadBytes(b, SavedBytes(a));
    EXPECT_TRUE(b.BattleMusicOverride.FileName.empty());
    // Changing the database after the load shows that the save did not fix the old name in place:
    // the loaded state plays Battle2.
    FDb.BattleMusic.FileName = "Battle2";
    EXPECT_EQ(b.BattleMusic().FileName, "Battle2");
}

// The library keeps four sounds ready; changing one of them moves its
// reservation, and a fresh game reserves the four in a fixed order.
TEST_F(SystemStateTest, SystemSoundReservationsFollowTheirSounds) {
    // Every sound has its file, so each call names what it reserves.
    std::map<std::string, std::string> path;
    for (const char* name :
         {"Cursor1", "Cursor2", "Decide1", "Decide2", "Cancel1", "Buzzer1", "Buzzer2"})
        path[name] = FEnv.Game.Write(std::string("Sound/") + name + ".wav");
    // Builds the expected text in the recorder's own form, the calls joined by "; ", with each
    // short name replaced by the path of its file.
    const auto calls = [&](std::initializer_list<std::pair<const char*, const char*>> list) {
        std::string joined;
        for (const auto& [call, name] : list)
            joined += std::string(joined.empty() ? "" : "; ") + call + "(" + path[name] + ")";
        return joined;
    };
    // The database names have to be set before the state is constructed, because the constructor
    // is what reserves them.
    FDb.CursorSound.FileName = "Cursor1";
    FDb.DecisionSound.FileName = "Decide1";
    FDb.CancelSound.FileName = "Cancel1";
    FDb.BuzzerSound.FileName = "Buzzer1";
    FRec.Clear();
    TQorgSystem sys;
    const std::string fresh = calls({{"ReserveSound", "Cursor1"},
                                     {"ReserveSound", "Decide1"},
                                     {"ReserveSound", "Cancel1"},
                                     {"ReserveSound", "Buzzer1"}});
    EXPECT_EQ(FRec.Joined(), fresh);
    FRec.Clear();
    sys.SetCursorSound(*Sound("Cursor2"));
    sys.SetDecisionSound(*Sound("Decide2"));
    // Setting the database's own sound again changes nothing that can be heard, but still cancels
    // and reserves it. The setter does not skip equal values.
    sys.SetCancelSound(FDb.CancelSound);
    sys.SetBuzzerSound(*Sound("Buzzer2"));
    // The cancel has to name the sound in force before the change, here the override Cursor2. The
    // setter must therefore cancel before it stores the new value.
    sys.SetCursorSound(FDb.CursorSound);
    EXPECT_EQ(FRec.Joined(), calls({{"CancelSound", "Cursor1"},
                                    {"ReserveSound", "Cursor2"},
                                    {"CancelSound", "Decide1"},
                                    {"ReserveSound", "Decide2"},
                                    {"CancelSound", "Cancel1"},
                                    {"ReserveSound", "Cancel1"},
                                    {"CancelSound", "Buzzer1"},
                                    {"ReserveSound", "Buzzer2"},
                                    {"CancelSound", "Cursor2"},
                                    {"ReserveSound", "Cursor1"}}));
    // The other sounds are not kept ready.
    FRec.Clear();
    sys.SetEscapeSound(*Sound("Run"));
    EXPECT_EQ(FRec.Joined(), "");
    FRec.Clear();
    // Reserves the sounds now in force, overrides included, in the same fixed order and without
    // cancelling anything first.
    sys.ReserveSystemSounds();
    EXPECT_EQ(FRec.Joined(), calls({{"ReserveSound", "Cursor1"},
                                    {"ReserveSound", "Decide2"},
                                    {"ReserveSound", "Cancel1"},
                                    {"ReserveSound", "Buzzer2"}}));
    // Loading reserves the database's sounds (the clearing step), not the
    // loaded overrides.
    const TByteVec saved = SavedBytes(sys);
    FRec.Clear();
    TQorgSystem loaded;
    // Cleared again after the constructor, so that only the reservations made by the load itself
    // are compared.
    FRec.Clear();
    LoadBytes(loaded, saved);
    EXPECT_EQ(loaded.BuzzerSound().FileName, "Buzzer2");
    EXPECT_EQ(FRec.Joined(), fresh);
}

TEST_F(SystemStateTest, SystemGraphicOverride) {
    // A skin filled with a single color index, so one pixel tells which file was loaded.
    const auto skin = [](uint8_t index) {
        return PngBytes(Picture(160, 80, [index](int32_t, int32_t) { return index; }));
    };
    FEnv.Game.Write("System/Blue.png", skin(1));
    FEnv.Game.Write("System/Red.png", skin(2));
    FDb.SystemGraphic = "Blue";
    FDb.SystemGraphicOption = 0;
    FDb.SystemGraphicFont = 0;
    // The constructor loads the database's graphic, so the name and its file have to be in place
    // by now.
    TQorgSystem sys;
    EXPECT_EQ(sys.SystemGraphic.Skin.ScanLine(0)[0], 1);

    sys.ChangeSystemGraphic("Blue", 0, 1);  // the database's name, another font
    // Name, option and font count as one override. If only the font differs, the name is stored as
    // well, even though it equals the database's.
    EXPECT_EQ(sys.GraphicOverrideName, "Blue");
    EXPECT_EQ(sys.SystemGraphicFont(), 1);
    EXPECT_EQ(sys.SystemGraphic.FontFace, 1);

    sys.ChangeSystemGraphic("Red", 1, 0);
    EXPECT_EQ(sys.SystemGraphicName(), "Red");
    EXPECT_EQ(sys.SystemGraphic.Skin.ScanLine(0)[0], 2);
    EXPECT_EQ(sys.SystemGraphic.TileBackground, 1);
    EXPECT_EQ(sys.SystemGraphic.FontFace, 0);

    TQorgSystem loaded;
    LoadBytes(loaded, SavedBytes(sys));
    // The save holds the name, not the pixels, so index 2 shows that loading read Red.png again.
    EXPECT_EQ(loaded.SystemGraphic.Skin.ScanLine(0)[0], 2);
    EXPECT_EQ(loaded.SystemGraphic.TileBackground, 1);

    // All three values match the database again, so the override is emptied and later changes to
    // the database apply.
    sys.ChangeSystemGraphic("Blue", 0, 0);
    EXPECT_EQ(sys.GraphicOverrideName, "");
    EXPECT_EQ(sys.GraphicOverrideOption, 0);
    EXPECT_EQ(sys.SystemGraphic.Skin.ScanLine(0)[0], 1);

    EXPECT_THROW(sys.ChangeSystemGraphic("Missing", 0, 0), EFOpenError);
    FDb.SystemGraphic = "Missing";
    // Clearing goes back to the database's graphic and loads its file, so a missing file makes
    // Clear throw as well.
    EXPECT_THROW(sys.Clear(), EFOpenError);
}

TEST_F(SystemStateTest, FaceCells) {
    // Cell c holds 1 + c on its left half and 101 + c on its right half.
    FEnv.Game.Write("FaceSet/Faces.png", PngBytes(Picture(192, 192, [](int32_t x, int32_t y) {
                        // Cells are numbered row by row, four to a row: x 48 to 95 and y 48 to 95
                        // make cell 5, with 6 on its left half and 106 on its right.
                        const int cell = (y / 48) * 4 + x / 48;
                        return static_cast<uint8_t>((x % 48 < 24 ? 1 : 101) + cell);
                    })));
    struct TCase {
        int32_t Index;
        bool Mirrored;
        uint8_t Left, Right;  // pixels (0, 0) and (47, 47) of the face sheet
    };
    // Mirroring cell 5 swaps its halves, so the corners read 106 and 6. Only 0 to 15 name a cell;
    // other indexes leave the sheet blank. The two extremes would overflow if multiplied by the
    // cell size before the range check. The lowest is written as a subtraction because 2147483648
    // does not fit an int.
    const TCase cases[] = {
        {0, false, 1, 101}, {5, false, 6, 106},        {15, false, 16, 116},
        {5, true, 106, 6},  {16, false, 0, 0},         {-1, false, 0, 0},
        {-4, false, 0, 0},  {2147483647, false, 0, 0}, {-2147483647 - 1, false, 0, 0},
    };
    TQorgSystem sys;
    sys.FaceName = "Faces";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        sys.FaceIndex = c.Index;
        sys.FaceMirrored = c.Mirrored;
        // The face fields are plain data, so the sheet has to be rebuilt after they are set.
        sys.RefreshFace();
        EXPECT_EQ(sys.FaceSheet.Width(), 48);
        EXPECT_EQ(sys.FaceSheet.ScanLine(0)[0], c.Left);
        EXPECT_EQ(sys.FaceSheet.ScanLine(47)[47], c.Right);
    }
    // Puts cell 0 on the sheet first, so that the 0 read below comes from clearing the name and
    // not from the blank sheet the last case left.
    sys.FaceIndex = 0;
    sys.RefreshFace();
    sys.FaceName.clear();
    sys.RefreshFace();
    EXPECT_EQ(sys.FaceSheet.ScanLine(0)[0], 0);
    EXPECT_FALSE(sys.HasFace());
    // The index is still 0, a valid cell, so the file is needed, and its absence is an error
    // rather than a blank face.
    sys.FaceName = "Nobody";
    EXPECT_THROW(sys.RefreshFace(), EFOpenError);
}

}  // namespace
