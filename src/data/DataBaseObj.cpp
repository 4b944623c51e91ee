/*
 * Builds the fifteen database objects, publishes them through program-wide pointers and fills them
 * from a chunked stream. Load passes the path to LoadFromFile, which reads the whole file into
 * memory, resets the objects if the file differs from the last one, and calls LoadFromStream. That
 * checks the header and hands chunks 11 to 25, each framed as its own stream, to LoadChunk, which
 * picks the object by id. The globals own nothing: they point into the current TQorDataBase and
 * are good only while it lives.
 */
#include "data/DataBaseObj.h"

#include <filesystem>
#include <vector>

#include "data/StreamUtils.h"
#include "platform/GamePaths.h"

const char* const DataBaseHeader = "QorDataBase";

// Null until a database is constructed, and null again once the current one is destroyed.
TQorDataBase* DataBase = nullptr;
TQorPlayer* DbActors = nullptr;
TQorSkill* DbSkills = nullptr;
TQorItem* DbItems = nullptr;
TQorMonster* DbEnemies = nullptr;
TQorMonGroup* DbTroops = nullptr;
TQorGround* DbTerrains = nullptr;
TQorAttrib* DbAttributes = nullptr;
TQorStatus* DbConditions = nullptr;
TQorAnimation* DbAnimations = nullptr;
TQorChipSet* DbChipSets = nullptr;
TQorVocabulary* DbVocabulary = nullptr;
TQorSystem* DbSystem = nullptr;
TQorSwitch* DbSwitches = nullptr;
TQorVariable* DbVariables = nullptr;
TQorCommonEvent* DbCommonEvents = nullptr;

namespace {

// The Clear has to come first: GetOrCreateItem(1) would otherwise return an existing entry 1 with
// its old contents instead of creating a fresh one.
template <class TList>
void ResetList(TList& list) {
    list.Clear();
    list.GetOrCreateItem(1);
}

}  // namespace

// A second database takes the globals over from the first, which gets them back only by calling
// AssignGlobals again.
TQorDataBase::TQorDataBase()
    : Actors(std::make_unique<TQorPlayer>()),
      Skills(std::make_unique<TQorSkill>()),
      Items(std::make_unique<TQorItem>()),
      Enemies(std::make_unique<TQorMonster>()),
      Troops(std::make_unique<TQorMonGroup>()),
      Terrains(std::make_unique<TQorGround>()),
      Attributes(std::make_unique<TQorAttrib>()),
      Conditions(std::make_unique<TQorStatus>()),
      Animations(std::make_unique<TQorAnimation>()),
      ChipSets(std::make_unique<TQorChipSet>()),
      Vocabulary(std::make_unique<TQorVocabulary>()),
      System(std::make_unique<TQorSystem>()),
      Switches(std::make_unique<TQorSwitch>()),
      Variables(std::make_unique<TQorVariable>()),
      CommonEvents(std::make_unique<TQorCommonEvent>()) {
    AssignGlobals();
    Reset();
}

// The explicit resets set the order. Left to themselves, the members would be destroyed in reverse
// order of declaration, CommonEvents first.
TQorDataBase::~TQorDataBase() {
    // A database that is no longer current must leave the globals alone, since they point into
    // another one.
    if (DataBase == this) {
        DataBase = nullptr;
        DbActors = nullptr;
        DbSkills = nullptr;
        DbItems = nullptr;
        DbEnemies = nullptr;
        DbTroops = nullptr;
        DbTerrains = nullptr;
        DbAttributes = nullptr;
        DbConditions = nullptr;
        DbAnimations = nullptr;
        DbChipSets = nullptr;
        DbVocabulary = nullptr;
        DbSystem = nullptr;
        DbSwitches = nullptr;
        DbVariables = nullptr;
        DbCommonEvents = nullptr;
    }
    // Freed in creation order.
    Actors.reset();
    Skills.reset();
    Items.reset();
    Enemies.reset();
    Troops.reset();
    Terrains.reset();
    Attributes.reset();
    Conditions.reset();
    Animations.reset();
    ChipSets.reset();
    Vocabulary.reset();
    System.reset();
    Switches.reset();
    Variables.reset();
    CommonEvents.reset();
}

void TQorDataBase::AssignGlobals() {
    DataBase = this;
    DbActors = Actors.get();
    DbSkills = Skills.get();
    DbItems = Items.get();
    DbEnemies = Enemies.get();
    DbTroops = Troops.get();
    DbTerrains = Terrains.get();
    DbAttributes = Attributes.get();
    DbConditions = Conditions.get();
    DbAnimations = Animations.get();
    DbChipSets = ChipSets.get();
    DbVocabulary = Vocabulary.get();
    DbSystem = System.get();
    DbSwitches = Switches.get();
    DbVariables = Variables.get();
    DbCommonEvents = CommonEvents.get();
}

// The fifteen objects themselves stay, so the Db globals remain valid, but pointers to list
// entries taken earlier do not.
void TQorDataBase::Reset() {
    ResetList(*Actors);
    ResetList(*Skills);
    ResetList(*Items);
    ResetList(*Enemies);
    ResetList(*Troops);
    ResetList(*Terrains);
    ResetList(*Attributes);
    ResetList(*Conditions);
    ResetList(*Animations);
    ResetList(*ChipSets);
    Vocabulary->Clear();
    System->Clear();
    ResetList(*Switches);
    ResetList(*Variables);
    ResetList(*CommonEvents);
    // With the size at 0, the next LoadFromFile of a non-empty file sees a difference and resets
    // again.
    FileSize = 0;
    FileTime = 0;
}

// Bytes an object leaves unread in `payload` are dropped, because the caller places the main
// stream after the chunk by its length, not by what was read here.
void TQorDataBase::LoadChunk(int32_t id, TStream& payload) {
    switch (id) {
        case 11:
            Actors->LoadFromStream(payload);
            break;
        case 12:
            Skills->LoadFromStream(payload);
            break;
        case 13:
            Items->LoadFromStream(payload);
            break;
        case 14:
            Enemies->LoadFromStream(payload);
            break;
        case 15:
            Troops->LoadFromStream(payload);
            break;
        case 16:
            Terrains->LoadFromStream(payload);
            break;
        case 17:
            Attributes->LoadFromStream(payload);
            break;
        case 18:
            Conditions->LoadFromStream(payload);
            break;
        case 19:
            Animations->LoadFromStream(payload);
            break;
        case 20:
            ChipSets->LoadFromStream(payload);
            break;
        case 21:
            Vocabulary->LoadFromStream(payload);
            break;
        case 22:
            System->LoadFromStream(payload);
            break;
        case 23:
            Switches->LoadFromStream(payload);
            break;
        case 24:
            Variables->LoadFromStream(payload);
            break;
        case 25:
            CommonEvents->LoadFromStream(payload);
            break;
        default:
            break;  // not a database chunk: skipped
    }
}

void TQorDataBase::LoadFromStream(TStream& stream) {
    // Thrown before any object is touched, so a wrong header leaves the contents as they were.
    if (ReadBerString(stream) != DataBaseHeader) throw EReadError();
    // Each object reads only inside its own chunk, as the records' sub-objects
    // do: one that would read on could never reach the next chunk's bytes. A
    // stream held in memory (the file is always read into one) is framed in place.
    std::vector<uint8_t> payload;
    // There is no closing 0 id at this level; the end of the stream ends the loop. Objects whose
    // chunk is absent keep what they held.
    while (stream.Position() < stream.Size()) {
        int32_t id = ReadBerInt(stream);
        int32_t length = ReadBerLength(stream);
        // The length is read before this test because skipping an unknown chunk needs it.
        if (id < 11 || id > 25) {
            stream.Seek(length, TSeekOrigin::soCurrent);
            continue;
        }
        const uint8_t* bytes = stream.DirectBytes(length);
        if (bytes != nullptr) {
            // Reads through `framed` do not move `stream`, so it is moved past the chunk here.
            stream.Seek(length, TSeekOrigin::soCurrent);
        } else {
            // The buffer lives outside the loop and is reused from chunk to chunk. Its address is
            // taken only after the resize, which may move it.
            payload.resize(static_cast<size_t>(length));
            stream.ReadBuffer(payload.data(), length);
            bytes = payload.data();
        }
        TBytesStream framed(bytes, static_cast<size_t>(length));
        LoadChunk(id, framed);
    }
}

// The file is read before anything is reset, so one that cannot be opened leaves the database
// unchanged.
void TQorDataBase::LoadFromFile(const std::string& path) {
    TMemoryStream file;
    file.LoadFromFile(path);
    // With an error code passed in, a failed time query does not throw; the time then counts as 0.
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path, ec);
    int64_t time = ec ? 0 : static_cast<int64_t>(stamp.time_since_epoch().count());
    // On the first load of a 5000-byte file FileSize is 0, so the objects are reset; loading the
    // same unchanged file again skips this and reads over the present contents.
    if (file.Size() != FileSize || time != FileTime) {
        // Reset zeroes FileSize and FileTime, so the new values must be stored after it.
        Reset();
        FileSize = file.Size();
        FileTime = time;
    }
    LoadFromStream(file);
}

void TQorDataBase::Load() {
    LoadFromFile(GameFilePath("Tessark.qdb"));
}
