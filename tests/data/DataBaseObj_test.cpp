/*
 * Checks the game database as a whole: its start state, the chunks it reads and writes, and the
 * global pointers through which other code reaches its lists. Creating a TQorDataBase makes it the
 * current one, so the order in which the tests create databases decides what the Db globals show.
 * Most tests build file bytes in memory and load them through LoadDb; the reload test uses real
 * files, because Load treats a file it has already read differently.
 */
#include "data/DataBaseObj.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/QD_DbCounts.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"
#include "support/TempFolderFixture.h"

namespace {

// The leading 0x0B is the length of the eleven letters after it, so the header takes 12 bytes,
// which is also the FileSize the reload test expects for a file holding nothing else.
TByteVec Header() {
    return TextBytes("\x0BQorDataBase");
}

// Works for records and lists alike, since both come out of SavedBytes; the chunk adds the id and
// the payload's length in front.
template <class TObject>
TByteVec Chunk(int32_t id, TObject& object) {
    return RawChunk(id, SavedBytes(object));
}

// Reads from memory without going through Load, so FileSize stays 0 as ExpectResetState demands.
void LoadDb(TQorDataBase& db, const TByteVec& bytes) {
    TBytesStream s(bytes.data(), bytes.size());
    db.LoadFromStream(s);
}

// Every list holds its single start entry with Id 1.
void ExpectResetState(TQorDataBase& db) {
    // The values are read through the globals, so db has to be the current database when this is
    // called; FileSize is the one check made on db itself.
    EXPECT_EQ(DbActors->Count(), 1);
    EXPECT_EQ(DbActors->ItemById(1)->InitialLevel, 1);
    EXPECT_EQ(DbSkills->ItemById(1)->MagicInfluence, 3);
    EXPECT_EQ(DbItems->ItemById(1)->Uses, 1);
    EXPECT_EQ(DbEnemies->ItemById(1)->Actions.Count(), 1);
    EXPECT_EQ(DbTroops->ItemById(1)->Pages.Count(), 1);
    EXPECT_EQ(DbTerrains->ItemById(1)->EncounterRate, 100);
    EXPECT_EQ(DbAttributes->ItemById(1)->RateA, 300);
    EXPECT_EQ(DbConditions->ItemById(1)->Priority, 100);  // death
    EXPECT_EQ(DbAnimations->ItemById(1)->FrameCount(), 20);
    EXPECT_EQ(DbChipSets->ItemById(1)->UpperFlags[0], 31);
    EXPECT_EQ(DbSystem->PartyMember(0), 1);
    EXPECT_TRUE(DbVocabulary->Victory.empty());
    EXPECT_EQ(DbSwitches->Count(), 1);
    EXPECT_EQ(DbVariables->ItemById(1)->Id, 1);
    EXPECT_EQ(DbCommonEvents->ItemById(1)->Trigger, 5);
    EXPECT_EQ(db.FileSize, 0);
}

TEST(DataBaseObj, CreationPointsTheGlobalsAndResets) {
    {
        TQorDataBase db;
        EXPECT_EQ(DataBase, &db);
        EXPECT_EQ(DbActors, db.Actors.get());
        EXPECT_EQ(DbCommonEvents, db.CommonEvents.get());
        ExpectResetState(db);
        // One list and one record are changed first, so that Reset has something to undo.
        db.Actors->GetOrCreateItem(2);
        db.System->PartySize = 0;
        db.Reset();
        ExpectResetState(db);
    }
    EXPECT_EQ(DataBase, nullptr);
    EXPECT_EQ(DbChipSets, nullptr);
}

TEST(DataBaseObj, HeaderOnlyLoadsAndKeepsTheResetState) {
    TQorDataBase db;
    LoadDb(db, Header());
    ExpectResetState(db);
}

TEST(DataBaseObj, ChunksInAnyOrderUnknownOnesSkippedCountZeroEmpties) {
    TQorDataBase source;
    source.Items->GetOrCreateItem(1)->Name = "Potion";
    source.Items->GetOrCreateItem(2)->Name = "Ether";
    source.Switches->GetOrCreateItem(1)->Name = "Door open";
    source.System->TitleGraphic = "Title";
    // A list chunk with count zero is not the same as a missing chunk: it empties the list, while
    // a missing one leaves the start entry in place, as the skills show.
    TQorPlayer noActors;
    TByteVec bytes = Concat({Header(), Chunk(23, *source.Switches), RawChunk(30, Bytes({1, 2, 3})),
                             Chunk(13, *source.Items), Chunk(22, *source.System),
                             Chunk(11, noActors), RawChunk(1000, {})});
    // Created after source, so the Db globals used below belong to this database and not to the
    // one the bytes came from.
    TQorDataBase db;
    LoadDb(db, bytes);
    EXPECT_EQ(DbActors->Count(), 0);
    EXPECT_THROW(DbActors->ItemById(1), Exception);
    ASSERT_EQ(DbItems->Count(), 2);
    EXPECT_EQ(DbItems->ItemById(2)->Name, "Ether");
    EXPECT_EQ(DbSwitches->ItemById(1)->Name, "Door open");
    EXPECT_EQ(DbSystem->TitleGraphic, "Title");
    EXPECT_EQ(DbSkills->Count(), 1);  // absent: reset state
}

TEST(DataBaseObj, DamagedFilesRaiseTheReadError) {
    TQorDataBase source;
    TByteVec good = DataBaseBytes(source);
    TByteVec lower = good;
    // Index 0 holds the length byte and 1 to 3 hold "Qor", so index 4 is the capital D.
    lower[4] = 'd';  // "QorDataBase" -> "QordataBase"
    struct Case {
        const char* what;
        TByteVec bytes;
    };
    // The framing cases declare more than they hold: 0x84 0x00 is a length of 512 with nothing
    // behind it, 0x7F announces 127 entries in a chunk of three bytes, and the cut record names a
    // field of length 3 at the very end of its chunk.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header letter case", lower},
        {"map tree header", TextBytes("\x0AQorMapTree")},
        {"cut inside the last chunk", TByteVec(good.begin(), good.end() - 1)},
        {"chunk length beyond the file", Concat({Header(), Bytes({11, 0x84, 0})})},
        {"list count beyond its chunk", Concat({Header(), RawChunk(13, Bytes({0x7F, 1, 0}))})},
        {"record cut inside its chunk", Concat({Header(), RawChunk(12, Bytes({1, 1, 1, 3}))})},
        {"id without length", Concat({Header(), Bytes({11})})},
    };
    for (auto& c : cases) {
        TQorDataBase db;
        EXPECT_THROW(LoadDb(db, c.bytes), EReadError) << c.what;
    }
}

TEST(DataBaseObj, WriterFramesChunks11To25AscendingWithoutTerminator) {
    TQorDataBase db;
    TByteVec bytes = DataBaseBytes(db);
    TBytesStream s(bytes.data(), bytes.size());
    EXPECT_EQ(ReadBerString(s), "QorDataBase");
    std::vector<int32_t> ids;
    // No terminator ends the file, so the end of the stream is the one stop. The length is read
    // before Seek moves, which makes the jump start at the payload and land on the next chunk id.
    while (s.Position() < s.Size()) {
        ids.push_back(ReadBerInt(s));
        s.Seek(ReadBerLength(s), TSeekOrigin::soCurrent);
    }
    std::vector<int32_t> want;
    for (int32_t id = 11; id <= 25; ++id) want.push_back(id);
    EXPECT_EQ(ids, want);
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(DataBaseObj, WritingCutsTablesToTheDatabasesLists) {
    TGameFolderWriter game;
    game.Db->Conditions->GetOrCreateItem(2);
    TQorItemItem* item = game.Db->Items->FindItem(1);
    // The item has room for five conditions but its database knows two, so on writing the table is
    // cut to 2 and the byte set for Id 4 is lost.
    item->SetConditionCount(5);
    item->Conditions.Set(2, 1);
    item->Conditions.Set(4, 1);
    // This database becomes the current one and has a single condition. The count of 2 below
    // therefore shows that the cut follows the database being written, not the current one.
    TQorDataBase db;
    LoadDb(db, DataBaseBytes(*game.Db));
    EXPECT_EQ(DbItems->ItemById(1)->Conditions.Count, 2);
    EXPECT_TRUE(DbItems->ItemById(1)->HasCondition(2));
    EXPECT_EQ(DataBase, &db);  // the writer put the current database back
}

TEST(DataBaseObj, ReloadingAnUnchangedFileDoesNotReset) {
    TTempFolder folder;
    TScopedGameFolder gameFolder(folder.Path());
    TQorDataBase source;
    source.Skills->GetOrCreateItem(2)->Name = "Heal";
    WriteFile(folder / "TESSARK.QDB", DataBaseBytes(source));

    TQorDataBase db;
    db.Load();  // found whatever the letter case
    EXPECT_EQ(DbSkills->ItemById(2)->Name, "Heal");
    EXPECT_GT(db.FileSize, 0);
    // Both changes are to parts that have a chunk in the file, so they vanish on the second load
    // even without a reset.
    db.Enemies->GetOrCreateItem(9);
    db.Vocabulary->Victory = "kept";
    db.Load();
    EXPECT_EQ(DbEnemies->Count(), 1);      // every list clears itself on reading
    EXPECT_EQ(DbVocabulary->Victory, "");  // and so does every record
    EXPECT_EQ(DbSkills->ItemById(2)->Name, "Heal");

    // A file without a skill chunk: the first load of it resets.
    WriteFile(folder / "TESSARK.QDB", Header());
    db.Load();
    EXPECT_EQ(DbSkills->Count(), 1);
    EXPECT_EQ(db.FileSize, 12);
    // Now there are two skills, Ids 1 and 5. A reset would bring the count back to 1, so the 2
    // after loading shows that none took place.
    db.Skills->GetOrCreateItem(5);
    db.Load();  // unchanged: the list without a chunk keeps what it has
    EXPECT_EQ(DbSkills->Count(), 2);

    std::filesystem::remove(folder / "TESSARK.QDB");
    EXPECT_THROW(db.Load(), EFOpenError);
}

TEST(DataBaseObj, RecordWritersSeeTheCountsOfTheCurrentDatabase) {
    EXPECT_EQ(DbConditionCount(), -1);  // no database: nothing to cut to
    EXPECT_EQ(DbAttributeCount(), -1);
    {
        TScopedDataBase outer;
        // The count is the number of entries, not the highest Id, so adding Id 4 gives 2.
        outer.Db().Conditions->GetOrCreateItem(4);
        EXPECT_EQ(DbConditionCount(), 2);  // Ids 1 and 4
        EXPECT_EQ(DbAttributeCount(), 1);
        {
            TScopedDataBase inner;
            // A count of 0 differs from the -1 of no database: 0 cuts a table to nothing, -1
            // leaves it as it is.
            inner.SetCounts(0, 3);
            EXPECT_EQ(DbConditionCount(), 0);
            EXPECT_EQ(DbAttributeCount(), 3);
        }
        // Leaving the inner scope must bring back the outer database and not null, which is what
        // makes nesting work.
        EXPECT_EQ(DataBase, &outer.Db());
        EXPECT_EQ(DbConditionCount(), 2);
    }
    EXPECT_EQ(DataBase, nullptr);
    EXPECT_EQ(DbConditionCount(), -1);
}

}  // namespace
