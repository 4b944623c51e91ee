// The game state: the owner of every run-time object of a game in progress,
// which it resets to the start of a game.
//
// So far the only run-time object there is is the system state; the map,
// the party, the actors, the screen and the interpreters join it as they
// are built, and with them the saving and loading of games.
#pragma once

class TQorgSaveData {
  public:
    // Creates the run-time objects, each in its start state.
    TQorgSaveData();
    ~TQorgSaveData();
    TQorgSaveData(const TQorgSaveData&) = delete;
    TQorgSaveData& operator=(const TQorgSaveData&) = delete;

    // Every run-time object back to its start values.
    void ResetAll();

    // The next read stops after the header.
    bool HeaderOnly = false;
};

extern TQorgSaveData* GameState;
