// The game state: the owner of every run-time object of a game in progress.
// It creates them once, resets them to the start of a game, sets up a new
// game and writes and reads the save files.
//
// A save file is the string "QorSaveData" followed by the chunks 100 to 114
// in ascending order (id, byte length, the object's own record): the header
// that the save screens list, then the system state, the screen, the
// pictures, the hero, the three vehicles, the actors, the party, the
// teleport list, the map state, the panorama, the field interpreter and the
// common events. A save is checked whole before anything is reset, and it
// replaces its slot only once it is safely on the disk.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "platform/AnsiString.h"

// The summary at the front of a save file that the save and load screens
// show for a slot: when it was saved, and the party's leader and faces.
class TQorgSaveHeader : public TCatalogBaseItem {
  public:
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Every field empty or 0: the slot shows as empty.
    void Clear() override;

    // Face file and index of party position i (0..3); any other position
    // has an empty name and 0.
    AnsiString GetFaceName(int32_t i) const;
    int32_t GetFaceIndex(int32_t i) const;

    // Local date and time of saving in days since 30 December 1899; 0 means
    // the slot is empty.
    double SaveTime = 0.0;
    AnsiString LeaderName;
    int32_t LeaderLevel = 0;
    int32_t LeaderHP = 0;
    AnsiString FaceName1;
    int32_t FaceIndex1 = 0;
    AnsiString FaceName2;
    int32_t FaceIndex2 = 0;
    AnsiString FaceName3;
    int32_t FaceIndex3 = 0;
    AnsiString FaceName4;
    int32_t FaceIndex4 = 0;
};

class TQorgSaveData {
  public:
    // The first and last chunk of a save file.
    static constexpr int32_t kFirstChunk = 100;
    static constexpr int32_t kLastChunk = 114;
    // No save of these games comes near it; the title reads every slot, so a
    // huge file in a slot's place must not be taken in.
    static constexpr int64_t kMaxSaveSize = 64LL * 1024 * 1024;
    static constexpr const char* kSaveSignature = "QorSaveData";

    // Creates the run-time objects, each in its start state, in the order
    // of the save file's chunks. One that cannot be set up raises, and what
    // was created by then is freed again.
    TQorgSaveData();
    ~TQorgSaveData();
    TQorgSaveData(const TQorgSaveData&) = delete;
    TQorgSaveData& operator=(const TQorgSaveData&) = delete;

    // Every run-time object back to its start values, in creation order.
    // The screen's reset draws 300 random numbers; the map state keeps its
    // event list until the next map load replaces it.
    void ResetAll();

    // ResetAll, then the hero is teleported to the map tree's party start
    // position, loading the start map. Raises EQorNoStartPosition when the
    // map tree has none.
    void NewGame();

    // The slot's file: in the game folder, or, when the program may not
    // write there, in a folder named like the game folder inside the
    // documents folder. The folder is created when missing (each call).
    AnsiString GetSlotFileName(int32_t slot);
    void SaveSlot(int32_t slot);
    // False, the game untouched, when the slot holds no file. Else the save
    // is loaded; a damaged one raises, the game state then being either as
    // it was (the file's framing is wrong) or freshly reset.
    bool LoadSlot(int32_t slot);
    // Only the header is read, into SaveHeader; nothing else changes and no
    // random number is drawn. False, with the header cleared, when the slot
    // holds no file or a damaged one.
    bool LoadSlotHeader(int32_t slot);

    // The whole file is read and its framing checked before anything is
    // changed; then (unless HeaderOnly) ResetAll and every chunk is read. A
    // chunk that fails to read resets the game again, then raises.
    void LoadFromFile(const AnsiString& path);
    // The save is built in memory and replaces the file only once written
    // whole; a failure raises and leaves the old file as it was.
    void SaveToFile(const AnsiString& path);

    // The save file's bytes: the header refilled (SaveTime now, the leader
    // and faces), the hero stamped with the save counters.
    void WriteToStream(TStream& stream);
    // Reads a save from the stream's position to its end: with HeaderOnly
    // chunk 100 alone, into SaveHeader; else every chunk in file order, each
    // object reading only its chunk's bytes. Unknown chunk ids are skipped.
    // A wrong signature or a chunk past the end raises EReadError.
    void ReadFromStream(TStream& stream);

    // The next read stops after the header. Set by LoadSlotHeader, cleared by
    // LoadSlot.
    bool HeaderOnly = false;

  private:
    // Rows 1 to 8 of the chunk order first, then the others in order.
    void FreeAll();
    void SaveChunk(int32_t id, TStream& stream);
    void LoadChunk(int32_t id, TStream& stream);
    void FillHeader();
};

// Raised by NewGame when the map tree sets no party start position.
class EQorNoStartPosition : public Exception {
  public:
    EQorNoStartPosition();
};

extern TQorgSaveData* GameState;
extern TQorgSaveHeader* SaveHeader;
