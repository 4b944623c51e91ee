// A complete small game of any size, with every list filled and most fields
// away from their defaults, for tests, fuzz seeds and benchmarks.
#pragma once

#include <cstdint>

#include "gamewriter/GameWriter.h"

struct TSampleGameSize {
    int32_t Actors = 4;
    int32_t Skills = 6;
    int32_t Items = 12;
    int32_t Enemies = 3;
    int32_t Troops = 2;
    int32_t Terrains = 3;
    int32_t Attributes = 3;
    int32_t Conditions = 4;
    int32_t Animations = 2;
    int32_t ChipSets = 2;
    int32_t Switches = 8;
    int32_t Variables = 8;
    int32_t CommonEvents = 3;
    int32_t ScriptLines = 6;  // lines of every script, the end line included
    int32_t Maps = 2;
    int32_t MapWidth = 30;
    int32_t MapHeight = 20;
    int32_t EventsPerMap = 3;
};

// Replaces the writer's database, tree and maps with a game of that size.
// Record n of each list is named after its kind and number ("Actor 3").
void BuildSampleGame(TGameFolderWriter& game, const TSampleGameSize& size = {});

// The tile the sample game puts at (x, y) of a map's lower and upper layer.
uint16_t SampleLowerTile(int32_t mapId, int32_t x, int32_t y);
uint16_t SampleUpperTile(int32_t mapId, int32_t x, int32_t y);
