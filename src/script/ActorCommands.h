// The commands that change how actors and vehicles look and are named, and
// the game's system settings: the system music and sounds, the system
// graphic, the screen transitions, the teleport and escape destinations and
// the four permissions. Each writes through its owner's setter, which keeps
// the script's value as an override of the database's; none waits.
#pragma once

// Puts the handlers of these commands into the interpreter's table.
void RegisterActorCommands();
