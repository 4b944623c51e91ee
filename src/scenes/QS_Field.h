// The map screen. Its update drives the whole game world for one frame in a
// fixed order (parallel common events, every map character, the message
// window, the timer, the screen effects, the pictures, the field
// interpreter, the panorama, a pending teleport); its draw composes the map
// picture from the tiles, the panorama, the characters by layer, the
// weather, the map's battle animation, the pictures, the message window and
// the timer.
//
// It also offers the services that the interpreter, the hero and the
// new-game set-up call: a battle start, the inn stay, the game-over check,
// and a teleport that is first requested and then carried out.
//
// Draw changes no game state but ForceDraw and draws no random number, so a
// lagging frame that skips it runs the game exactly as a drawn one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "main/QS_Base.h"

class TQorgCharacter;

class TQorFieldScene : public TQorScene {
  public:
    TQorFieldScene() = default;

    // The base reset (both boards black), then not shown and no teleport
    // pending; ForceDraw keeps its value.
    void Reset() override;
    // The map picture onto the screen board.
    void Draw() override;
    // One frame of the map; called by the main loop, and by CheckGameOver.
    void Update();

    // After a map change: every map event not yet updated, the common
    // events' parallel passes, then every map event's update (the hero and
    // the vehicles are not updated here). Stops going through the events
    // when one of them moved the hero to yet another map.
    void RefreshMapCharacters();
    // The draw order of map characters: layer, foot line, the hero after
    // others on the same line, then the centre column.
    static int32_t CompareDrawOrder(TQorgCharacter* a, TQorgCharacter* b);

    // Leaves the map for the battle scene, whose troop, backdrop and
    // options the caller has set.
    void StartBattle();
    // The inn stay: music, dark screen, the party recovered, until the inn
    // music ends (at most 600 frames), then back.
    void InnRest();
    // When the party is all dead: on the map the message window is closed
    // (whole field frames run until it is gone), then the game-over scene.
    // A check made inside another one's frames returns at once.
    void CheckGameOver();
    // Stores a teleport for ExecuteTeleport.
    void RequestTeleport(int32_t mapId, int32_t x, int32_t y);
    // Carries out a pending teleport (and any that the new map's parallel
    // events request meanwhile); waits while the hero is alighting.
    void ExecuteTeleport();

    // The map has faded in; false makes the next Update fade in first.
    bool Shown = false;
    bool TeleportPending = false;
    int32_t TeleportMapId = 0;
    int32_t TeleportX = 0;
    int32_t TeleportY = 0;
    // The main loop draws this frame even while lagging.
    bool ForceDraw = false;

    // The map view is 22 x 17 cells: one more column and row on each
    // leading side than the 20 x 15 visible tiles, for scrolling.
    static constexpr int32_t kViewColumns = 22;
    static constexpr int32_t kViewRows = 17;

  private:
    // Step 5 of the frame: every map character's update.
    void UpdateCharacters();

    // Frames of CheckGameOver are running.
    bool FCheckingGameOver = false;
    // The draw's character lists by layer, kept to spare the allocations.
    std::array<std::vector<TQorgCharacter*>, 3> FLayers;
};

extern TQorFieldScene* FieldScene;

// The way into play from the title and the load screen: the decision sound,
// the music fading out over 0.8 seconds while `leave` takes the scene away,
// then 48 frames, the music stopped, and 16 frames more.
void LeaveForPlay(const std::function<void()>& leave);
