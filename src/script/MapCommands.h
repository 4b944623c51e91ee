// The commands that move the hero, the vehicles and the map events, query
// the map, drive the screen (erase and show, tone, flash, shake, camera pan,
// weather), show pictures and battle animations on the map, give map
// characters forced move routes, wait, play music, sound effects and
// movies, and change the map's tile set, panorama, encounter rate and tile
// substitutions. Each hands its effect to the game-state object that owns
// it and returns at once; a wait sets the interpreter's WaitFrames.
#pragma once

// Puts the handlers of these commands into the interpreter's table.
void RegisterMapCommands();
