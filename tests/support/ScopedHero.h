// The hero and the map state it stands on, made for one test as the game
// state makes them (the hero first) and freed, their globals back to
// nullptr, when the test ends, passed or failed.
#pragma once

#include <cstdint>

#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/WorldFixtures.h"

class TScopedHero {
  public:
    TQorgParty& Hero() const { return *GameParty; }

    // The hero standing on tile (x, y), the view scrolled by (scrollX,
    // scrollY) in 1/16 pixel.
    void Place(int32_t x, int32_t y, int32_t scrollX = 0, int32_t scrollY = 0) const {
        GameParty->X = x;
        GameParty->Y = y;
        GameParty->StepRemaining = 0;
        GameMap->ScrollX = scrollX;
        GameMap->ScrollY = scrollY;
    }

  private:
    worldfix::TScopedObject<TQorgParty> FHero{GameParty};
    worldfix::TScopedObject<TQorgMap> FMap{GameMap};
};
