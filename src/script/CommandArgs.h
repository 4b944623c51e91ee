// What the command groups read from a script line alike: the music or sound
// effect a line names (its file in the text, its settings in the parameters
// from a given one on) and the vehicle a parameter numbers.
#pragma once

#include <cstdint>

#include "data/QD_Event.h"
#include "data/QD_System.h"
#include "world/QGD_Ship.h"

// The file from line.Text; fade-in, volume, tempo and balance from
// parameters first .. first + 3.
inline void ReadLineMusic(const TQorEventScriptLine& line, int32_t first, TQorMusic& music) {
    music.FileName = line.Text;
    music.FadeIn = line.Param(first);
    music.Volume = line.Param(first + 1);
    music.Tempo = line.Param(first + 2);
    music.Balance = line.Param(first + 3);
}

// The file from line.Text; volume, tempo and balance from parameters
// first .. first + 2.
inline void ReadLineSound(const TQorEventScriptLine& line, int32_t first, TQorSound& sound) {
    sound.FileName = line.Text;
    sound.Volume = line.Param(first);
    sound.Tempo = line.Param(first + 1);
    sound.Balance = line.Param(first + 2);
}

// 0 the boat, 1 the ship, 2 the airship; nullptr for any other number.
inline TQorgShip* VehicleOf(int32_t index) {
    switch (index) {
        case 0:
            return GameBoat;
        case 1:
            return GameShip;
        case 2:
            return GameAirship;
        default:
            return nullptr;
    }
}
