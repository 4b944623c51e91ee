/*
 * Creates, resets, saves and loads the global objects that make up a running game. Saving writes a
 * signature and then one length-prefixed record per object; loading takes the file into memory,
 * checks its chunk structure, resets the objects and hands each record to its object. The objects
 * are reached through global pointers that the TQorgSaveData constructor fills and its destructor
 * sets back to null, so an instance must exist before anything is reset, saved or loaded.
 * HeaderOnly is state shared between calls: it decides whether a load replaces the game or merely
 * fills SaveHeader.
 */
#include "world/SaveData.h"

#include <array>
#include <vector>

#include "data/QD_MapTree.h"
#include "engine/HelperUtils.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/FileNames.h"
#include "platform/Format.h"
#include "platform/LocalClock.h"
#include "platform/SafeFiles.h"
#include "scenes/QS_Field.h"
#include "script/QGD_Scripter.h"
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

// Nothing below assigns GameState, so whoever creates the TQorgSaveData has to set it. SaveHeader
// is filled and freed by TQorgSaveData itself.
TQorgSaveData* GameState = nullptr;
TQorgSaveHeader* SaveHeader = nullptr;

namespace {

constexpr int32_t kHeaderChunk = TQorgSaveData::kFirstChunk;
// Both ends count: 114 - 100 + 1 = 15 chunks, the header among them.
constexpr int32_t kChunkCount = TQorgSaveData::kLastChunk - TQorgSaveData::kFirstChunk + 1;

// Takes the pointer by reference so that the global itself becomes null. Deleting a null pointer
// does nothing, which lets FreeAll run over a half-built set or run twice. The global still holds
// the old address while the object's destructor runs and is nulled after it.
template <class T>
void FreeOne(T*& object) {
    delete object;
    object = nullptr;
}

// The framing of a whole save file: the signature, every id and length
// inside the data, and each of 100..114 present once, 101..114 in ascending
// order (the header and unknown ids, which are skipped, may lie anywhere).
// Raises EReadError.
void CheckFraming(const std::vector<uint8_t>& bytes) {
    TBytesStream stream(bytes.data(), bytes.size());
    if (ReadBerString(stream) != TQorgSaveData::kSaveSignature) throw EReadError();
    // Starts below 101, so the first state chunk passes the order test whatever its id is.
    int32_t lastKnown = 0;
    bool headerSeen = false;
    int known = 0;
    while (stream.Remaining() > 0) {
        const int32_t id = ReadBerInt(stream);
        const int32_t size = ReadBerLength(stream);
        // Position() is taken after the id and the length were read, so it is the first byte of
        // the record; the record is stepped over without being looked at.
        stream.SetPosition(stream.Position() + size);
        if (id == kHeaderChunk) {
            // The header changes nothing else: it may stand anywhere.
            if (headerSeen) throw EReadError();
            headerSeen = true;
            ++known;
        } else if (id > kHeaderChunk && id <= TQorgSaveData::kLastChunk) {
            // The hero loads the map that the map state then describes, so
            // the order of these is the file's meaning.
            if (id <= lastKnown) throw EReadError();
            // Ids must rise strictly, which also rules out duplicates: 101, 103, 102 fails at 102,
            // and 105, 105 fails at the second 105. An id such as 99 or 115 reaches neither branch
            // and is not counted.
            lastKnown = id;
            ++known;
        }
    }
    // As no id can have been counted twice, a total of 15 proves that all of them are there. A
    // file without chunk 107 reaches only 14 and is refused.
    if (known != kChunkCount) throw EReadError();
}

}  // namespace

// ---- TQorgSaveHeader -------------------------------------------------------------

void TQorgSaveHeader::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    // Ties each stored field id to the member that holds it, passing the member's address. The
    // direction flag is not used, so one table serves both reading and writing, and an id changed
    // here changes the record's format. Ids without a case leave v untouched.
    switch (id) {
        case 1:
            v.SetReal(&SaveTime, 0.0);
            break;
        case 11:
            v.SetString(&LeaderName, true);
            break;
        case 12:
            v.SetInteger(&LeaderLevel, 0);
            break;
        case 13:
            v.SetInteger(&LeaderHP, 0);
            break;
        case 21:
            v.SetString(&FaceName1, true);
            break;
        case 22:
            v.SetInteger(&FaceIndex1, 0);
            break;
        case 23:
            v.SetString(&FaceName2, true);
            break;
        case 24:
            v.SetInteger(&FaceIndex2, 0);
            break;
        case 25:
            v.SetString(&FaceName3, true);
            break;
        case 26:
            v.SetInteger(&FaceIndex3, 0);
            break;
        case 27:
            v.SetString(&FaceName4, true);
            break;
        case 28:
            v.SetInteger(&FaceIndex4, 0);
            break;
        default:
            break;
    }
}

// LoadSlotHeader relies on SaveTime going back to 0 here, and FillHeader on the face fields being
// emptied. A field added to the header has to be added here too.
void TQorgSaveHeader::Clear() {
    SaveTime = 0.0;
    LeaderName.clear();
    LeaderLevel = 0;
    LeaderHP = 0;
    FaceName1.clear();
    FaceIndex1 = 0;
    FaceName2.clear();
    FaceIndex2 = 0;
    FaceName3.clear();
    FaceIndex3 = 0;
    FaceName4.clear();
    FaceIndex4 = 0;
}

// The faces are separate numbered members, each with a field id of its own, so position 0 maps to
// FaceName1 and position 3 to FaceName4.
AnsiString TQorgSaveHeader::GetFaceName(int32_t i) const {
    switch (i) {
        case 0:
            return FaceName1;
        case 1:
            return FaceName2;
        case 2:
            return FaceName3;
        case 3:
            return FaceName4;
        default:
            return {};
    }
}

int32_t TQorgSaveHeader::GetFaceIndex(int32_t i) const {
    switch (i) {
        case 0:
            return FaceIndex1;
        case 1:
            return FaceIndex2;
        case 2:
            return FaceIndex3;
        case 3:
            return FaceIndex4;
        default:
            return 0;
    }
}

// ---- TQorgSaveData ---------------------------------------------------------------

EQorNoStartPosition::EQorNoStartPosition()
    : Exception("This game has no start position for the party.") {}

// The created objects go into globals, not members, so there can be only one instance at a time: a
// second one would overwrite the pointers of the first.
TQorgSaveData::TQorgSaveData() {
    // A start value that cannot be set up (a face file that is not there)
    // raises; what was created by then is freed again.
    try {
        SaveHeader = new TQorgSaveHeader();
        GameSystem = new TQorgSystem();
        GameScreen = new TQorgScreen();
        GamePictures = new TQorgPicture();
        GameParty = new TQorgParty();
        GameBoat = new TQorgShip(vkBoat);
        GameShip = new TQorgShip(vkShip);
        GameAirship = new TQorgShip(vkAirship);
        GameActors = new TQorgPlayer();
        GamePartyInfo = new TQorgPartyInfo();
        GameTeleports = new TQorgTeleport();
        GameMap = new TQorgMap();
        GamePanorama = new TQorgPanorama();
        FieldScripter = new TQorgScripter();
        GameCommonEvents = new TQorgCommonEvent();
        GameTroop = new TQorgMonster();
        BattleScripter = new TQorgBattleScripter();
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor threw, so the cleanup has
        // to be called here. It passes over the globals not reached yet because they are still
        // null.
        FreeAll();
        throw;
    }
}

TQorgSaveData::~TQorgSaveData() {
    FreeAll();
}

void TQorgSaveData::FreeAll() {
    FreeOne(SaveHeader);
    FreeOne(GameSystem);
    FreeOne(GameScreen);
    FreeOne(GamePictures);
    FreeOne(GameParty);
    FreeOne(GameBoat);
    FreeOne(GameShip);
    FreeOne(GameAirship);
    FreeOne(GameActors);
    FreeOne(GamePartyInfo);
    FreeOne(GameTeleports);
    FreeOne(GameMap);
    FreeOne(GamePanorama);
    FreeOne(FieldScripter);
    FreeOne(GameCommonEvents);
    FreeOne(GameTroop);
    FreeOne(BattleScripter);
}

void TQorgSaveData::ResetAll() {
    SaveHeader->Clear();
    GameSystem->Clear();
    GameScreen->Clear();
    GamePictures->Reset();
    GameParty->Clear();
    // A vehicle keeps its kind through Clear, and the kind is saved: one
    // that a save changed would outlive its game.
    GameBoat->Kind = vkBoat;
    GameShip->Kind = vkShip;
    GameAirship->Kind = vkAirship;
    GameBoat->Clear();
    GameShip->Clear();
    GameAirship->Clear();
    GameActors->Reset();
    GamePartyInfo->Clear();
    GameTeleports->Reset();
    GameMap->Clear();
    GamePanorama->Clear();
    FieldScripter->Clear();
    GameCommonEvents->Reset();
    // The troop and the battle interpreter have no chunk in a save, so after a load they stand as
    // this reset left them.
    GameTroop->Clear();
    BattleScripter->Clear();
}

void TQorgSaveData::NewGame() {
    // The reset comes before the start position is checked, so when NewGame raises
    // EQorNoStartPosition the previous game is already gone.
    ResetAll();
    const TQorMapStartPosition* start = MapTree != nullptr ? &MapTree->StartPosition : nullptr;
    // A missing map tree and a party map id of 0 are treated alike: both mean there is nowhere to
    // start.
    if (start == nullptr || start->PartyMapId == 0) throw EQorNoStartPosition();
    // The request only names the destination and must come first; ExecuteTeleport then carries it
    // out at once. FieldScene is used without a null test, so it has to exist before a new game is
    // started.
    FieldScene->RequestTeleport(start->PartyMapId, start->PartyX, start->PartyY);
    FieldScene->ExecuteTeleport();
}

// ---- Slots -----------------------------------------------------------------------

AnsiString TQorgSaveData::GetSlotFileName(int32_t slot) {
    // The file name is appended directly, so GameFolder must already end with a path delimiter.
    // The same holds for the result of GetPersonalFolder, while the folder built from it gets its
    // delimiter added.
    AnsiString folder = GameFolder;
    if (ExeReadOnly) folder = AddPathDelimiter(GetPersonalFolder() + GameFolderName);
    // Also before reading: the screens list the slots of this folder.
    ForceDirectories(folder);
    return folder + "Save" + FormatDigits(slot, 2) + ".qsd";
}

void TQorgSaveData::SaveSlot(int32_t slot) {
    SaveToFile(GetSlotFileName(slot));
}

bool TQorgSaveData::LoadSlot(int32_t slot) {
    // LoadSlotHeader leaves the flag set. Without this line, loading a slot after the slots were
    // listed would read the header alone and leave the game as it was.
    HeaderOnly = false;
    const AnsiString path = GetSlotFileName(slot);
    if (!PathExists(path)) return false;
    LoadFromFile(path);
    return true;
}

bool TQorgSaveData::LoadSlotHeader(int32_t slot) {
    // Cleared before the file is looked for, so that a missing file does not leave the previous
    // slot's summary in SaveHeader.
    SaveHeader->Clear();
    // Stays set after the return, on success and failure alike, so a direct call of LoadFromFile
    // afterwards would also read just the header.
    HeaderOnly = true;
    const AnsiString path = GetSlotFileName(slot);
    if (!PathExists(path)) return false;
    try {
        LoadFromFile(path);
        return true;
    } catch (const std::exception&) {
        // The screens read the time stamp: a damaged slot shows as empty.
        SaveHeader->Clear();
        return false;
    }
}

// ---- Files -----------------------------------------------------------------------

void TQorgSaveData::LoadFromFile(const AnsiString& path) {
    const std::vector<uint8_t> bytes = ReadRegularFile(path, kMaxSaveSize);
    // Runs in header-only mode as well, so a save cut off in a late chunk is refused even if its
    // header is intact. It works on a stream of its own; the one created next starts again at the
    // signature.
    CheckFraming(bytes);
    TBytesStream stream(bytes.data(), bytes.size());
    // Leaves before ResetAll, which is what allows slots to be listed while a game is running.
    if (HeaderOnly) {
        ReadFromStream(stream);
        return;
    }
    ResetAll();
    try {
        ReadFromStream(stream);
    } catch (...) {
        // No half-read game runs on: besides the reset, the pictures and the
        // map's events that the save brought go, as at start-up.
        ResetAll();
        // Picture ids count from 1, so the loop includes kSlotCount itself.
        for (int32_t id = 1; id <= TQorgPicture::kSlotCount; ++id)
            GamePictures->GetPicture(id)->Clear();
        GameMap->Events->Clear();
        GameScreen->EventsReplaced();
        throw;
    }
}

void TQorgSaveData::SaveToFile(const AnsiString& path) {
    TMemoryStream stream;
    WriteToStream(stream);
    ReplaceFile(path, stream.Bytes());
}

// ---- Streams ---------------------------------------------------------------------

void TQorgSaveData::FillHeader() {
    // Without this, the faces of a larger party from an earlier save or a listed slot would stay
    // in the positions that the present party does not fill.
    SaveHeader->Clear();
    // Set before the test for an empty party, so a game saved without members still has a time
    // stamp and its slot does not show as empty.
    SaveHeader->SaveTime = LocalNowDays();
    const int32_t members = GamePartyInfo->MemberCount;
    if (members <= 0) return;
    TQorgPlayerItem& leader = *GamePartyInfo->GetMember(0);
    SaveHeader->LeaderName = leader.GetName();
    SaveHeader->LeaderLevel = leader.GetLevel();
    SaveHeader->LeaderHP = leader.HP;
    // Lists the addresses of the numbered members so that the loop can reach them by party
    // position.
    const std::array<AnsiString*, 4> names = {&SaveHeader->FaceName1, &SaveHeader->FaceName2,
                                              &SaveHeader->FaceName3, &SaveHeader->FaceName4};
    const std::array<int32_t*, 4> indexes = {&SaveHeader->FaceIndex1, &SaveHeader->FaceIndex2,
                                             &SaveHeader->FaceIndex3, &SaveHeader->FaceIndex4};
    // The header has room for four faces: a party of six stores positions 0 to 3, a party of two
    // stores 0 and 1 and leaves the rest empty.
    for (int32_t i = 0; i < members && i < 4; ++i) {
        TQorgPlayerItem* member = GamePartyInfo->GetMember(i);
        // A position without a member keeps its empty face; the members after it do not move up.
        if (member == nullptr) continue;
        *names[static_cast<size_t>(i)] = member->GetFaceName();
        *indexes[static_cast<size_t>(i)] = member->GetFaceIndex();
    }
}

// The pairing of ids and objects must match LoadChunk case by case, or a record would be read by
// an object of another kind.
void TQorgSaveData::SaveChunk(int32_t id, TStream& stream) {
    switch (id) {
        case 100:
            // The header is refilled from the live party at the moment it is written, replacing
            // whatever a slot listing had put into SaveHeader.
            FillHeader();
            SaveHeader->SaveToStream(stream);
            break;
        case 101:
            GameSystem->SaveToStream(stream);
            break;
        case 102:
            GameScreen->SaveToStream(stream);
            break;
        case 103:
            GamePictures->SaveToStream(stream);
            break;
        case 104:
            GameParty->SaveToStream(stream);
            break;
        case 105:
            GameBoat->SaveToStream(stream);
            break;
        case 106:
            GameShip->SaveToStream(stream);
            break;
        case 107:
            GameAirship->SaveToStream(stream);
            break;
        case 108:
            GameActors->SaveToStream(stream);
            break;
        case 109:
            GamePartyInfo->SaveToStream(stream);
            break;
        case 110:
            GameTeleports->SaveToStream(stream);
            break;
        case 111:
            GameMap->SaveToStream(stream);
            break;
        case 112:
            GamePanorama->SaveToStream(stream);
            break;
        case 113:
            FieldScripter->SaveToStream(stream);
            break;
        case 114:
            GameCommonEvents->SaveToStream(stream);
            break;
        default:
            break;
    }
}

void TQorgSaveData::LoadChunk(int32_t id, TStream& stream) {
    // Unlike in SaveChunk, the default case is reached in normal use: ReadFromStream passes on
    // unknown ids too, and ignoring them here is what skips them.
    switch (id) {
        case 100:
            SaveHeader->LoadFromStream(stream);
            break;
        case 101:
            GameSystem->LoadFromStream(stream);
            break;
        case 102:
            GameScreen->LoadFromStream(stream);
            break;
        case 103:
            GamePictures->LoadFromStream(stream);
            break;
        case 104:
            GameParty->LoadFromStream(stream);
            break;
        case 105:
            GameBoat->LoadFromStream(stream);
            break;
        case 106:
            GameShip->LoadFromStream(stream);
            break;
        case 107:
            GameAirship->LoadFromStream(stream);
            break;
        case 108:
            GameActors->LoadFromStream(stream);
            break;
        case 109:
            GamePartyInfo->LoadFromStream(stream);
            break;
        case 110:
            GameTeleports->LoadFromStream(stream);
            break;
        case 111:
            GameMap->LoadFromStream(stream);
            break;
        case 112:
            GamePanorama->LoadFromStream(stream);
            break;
        case 113:
            FieldScripter->LoadFromStream(stream);
            break;
        case 114:
            GameCommonEvents->LoadFromStream(stream);
            break;
        default:
            break;
    }
}

void TQorgSaveData::WriteToStream(TStream& stream) {
    WriteBerString(stream, kSaveSignature);
    for (int32_t id = kFirstChunk; id <= kLastChunk; ++id) {
        // The length stands before the record but is known only once the record is complete, so
        // each one is first built in memory. A new stream for every id keeps Size() to that chunk
        // alone.
        TMemoryStream record;
        SaveChunk(id, record);
        WriteBerInt(stream, id);
        WriteBerInt(stream, static_cast<int32_t>(record.Size()));
        stream.WriteBuffer(record.Memory(), record.Size());
    }
}

void TQorgSaveData::ReadFromStream(TStream& stream) {
    // The signature is checked again because this method also takes streams that did not come
    // through LoadFromFile. Order and completeness are not checked here; that is left to
    // CheckFraming.
    if (ReadBerString(stream) != kSaveSignature) throw EReadError();
    while (stream.Remaining() > 0) {
        const int32_t id = ReadBerInt(stream);
        const int32_t size = ReadBerLength(stream);
        // Remembers where the record begins, so the next chunk's place follows from the stored
        // length and not from how much was read. A record of 25 bytes starting at 40 is followed
        // by a chunk at 65, even if its object read only 20 bytes.
        const int64_t start = stream.Position();
        // Each object sees only its own chunk, so a record read short or
        // long never shifts the next one. The header alone never changes
        // the running game, whatever chunks come before it.
        if (!HeaderOnly || id == kHeaderChunk) {
            // Declared outside the inner block because the view below reads from this buffer until
            // LoadChunk returns. It stays empty when the stream can lend its own bytes.
            std::vector<uint8_t> copy;
            const uint8_t* bytes = stream.DirectBytes(size);
            // A null pointer means that the stream cannot give direct access to its memory, so the
            // record is copied out instead.
            if (bytes == nullptr) {
                copy.resize(static_cast<size_t>(size));
                stream.ReadBuffer(copy.data(), size);
                bytes = copy.data();
            }
            TBytesStream view(bytes, static_cast<size_t>(size));
            LoadChunk(id, view);
        }
        // Needed on every path: in header-only mode the other chunks were not read at all, and
        // LoadChunk moves the view's position, not this stream's.
        stream.SetPosition(start + size);
        if (HeaderOnly && id == kHeaderChunk) return;
    }
}
