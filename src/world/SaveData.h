// The game state: the owner of every run-time object of a game in progress,
// which it resets to the start of a game.
//
// So far the run-time objects there are are the system state, the actors
// and the party; the map, the screen and the interpreters join them as
// they are built, and with them the saving and loading of games.
#pragma once

class TQorgSaveData {
  public:
    // Creates the run-time objects, each in its start state, in the order
    // of the save file's chunks: the party's start reads the actors.
    TQorgSaveData();
    ~TQorgSaveData();
    TQorgSaveData(const TQorgSaveData&) = delete;
    TQorgSaveData& operator=(const TQorgSaveData&) = delete;

    // Every run-time object back to its start values, in creation order.
    void ResetAll();

    // The next read stops after the header.
    bool HeaderOnly = false;

  private:
    // Rows 1 to 8 of the chunk order first, then the others in order.
    void FreeAll();
};

extern TQorgSaveData* GameState;
