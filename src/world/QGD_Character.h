// The map characters: the base of the hero, the map events and the three
// vehicles. A character stands on a tile or walks between two in steps of
// 1/256 tile; it turns, jumps, animates its walking pattern, runs move
// routes (forced ones set by event commands, and the custom routes of event
// pages), fades a flash and draws itself onto the screen board. Which tiles
// it may enter is the current map's to say (GameMap); which characters
// block it is decided here.
//
// X and Y always name the tile the character stands on or walks to: a step
// reserves its target tile when it starts, and the screen position
// interpolates back from it.
//
// Everything runs on the main thread. Numbers that come from saves, pages
// and scripts (speeds, frequencies, directions, counters) are taken as they
// are; every table lookup keeps its index within the table, and sums that a
// save can push to the 32-bit edge wrap.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_MoveRoute.h"
#include "engine/GlimraBoard.h"

// The origin column of a CanMove without an origin tile (a jump).
constexpr int32_t kNoOrigin = 2147483647;
// A step or jump is this many units.
constexpr int32_t kStepUnits = 256;
// Collision tests update the character on the target tile first; a chain of
// such early updates deeper than this tests the occupant where it stands.
constexpr int32_t kMaxNestedEarlyUpdates = 256;

// The tables of movement timing, by frequency 1..8 or speed 1..6. An index
// outside the table reads its nearest entry.
int32_t MoveWaitTable(int32_t frequency);      // 256 .. 0 frames
int32_t StepDistanceTable(int32_t speed);      // 4 .. 128 units per frame
int32_t JumpDistanceTable(int32_t speed);      // 8 .. 64 units per frame
int32_t AnimWaitMovingTable(int32_t speed);    // 12 .. 4 frames per pattern
int32_t AnimWaitStandingTable(int32_t speed);  // 16 .. 6 frames per pattern
int32_t SpinWaitTable(int32_t speed);          // 24 .. 4 frames per quarter turn

// Whether the field interpreter holds a frame; without one, no script runs,
// as in a fresh game.
bool FieldScripterIsRunning();

class TQorgCharacter : public TCatalogItem {
  public:
    // Creates the route. Each class calls its own Clear once its own
    // members exist (a base constructor cannot reach an override).
    explicit TQorgCharacter(int32_t id);
    ~TQorgCharacter() override = default;
    TQorgCharacter(const TQorgCharacter&) = delete;
    TQorgCharacter& operator=(const TQorgCharacter&) = delete;

    // ---- Record
    // Chunks 1..85.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Every saved field to its start value and the route cleared;
    // SavedFrequency stays.
    void Clear() override;
    // The catalog reader; then values no code path can use are brought back
    // to ones it can: a negative RouteIndex reads 0, a FlashLevel that is not
    // a finite number within the 32-bit range reads 0.
    void LoadFromStream(TStream& stream) override;

    // ---- Overridable steps of the frame
    // -32 <= screen x <= 352 and -32 <= screen y <= 272.
    virtual bool IsOnScreen();
    // Whether `other` on the target tile blocks this character.
    virtual bool CollidesWith(TQorgCharacter& other, bool belowBlocks);
    // Whether a step from (x0, y0) to the neighbour (x1, y1) is free; an x0
    // of kNoOrigin tests the target alone (a jump). Characters on the target
    // are updated first, so that one walking away frees it.
    virtual bool CanMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Starts a step in `direction` (TQorDirection) when the way is free;
    // Direction and Facing turn in any case. Nothing while a step runs, and
    // nothing for a value outside 0..7.
    virtual void Move(int32_t direction);
    // Whether a character on (x, y) blocks this one (CollidesWith): each one
    // standing there is updated first, so that one walking away frees it.
    bool OccupantBlocks(int32_t x, int32_t y, bool belowBlocks);
    // Progresses the step by `distance` units; at its end the forced route
    // may complete its pass.
    virtual void AdvanceStep(int32_t distance);
    // The walking pattern and the spin.
    virtual void UpdateAnimation();
    // What the character does by itself when it stands on a tile.
    virtual void UpdateSelfMovement() = 0;
    // Facing from Direction, unless FixedDirection.
    virtual void UpdateFacing();
    // Acquires the sheet in the map's cache, then takes name and index.
    virtual void SetGraphic(const AnsiString& name, int32_t index);
    // Places the character; a step in progress is dropped, Jumping stays.
    virtual void SetPosition(int32_t mapId, int32_t x, int32_t y);
    // Once a frame (UpdatedThisFrame guards it): self movement, flash, step
    // or counters, animation.
    virtual void Update();
    // Onto `board` at the character's screen position, with the screen's
    // shake, tone and flash.
    virtual void Draw(TGlimraBoard& board);
    // Onto the display's screen board.
    void DrawOnScreen();

    // ---- Commands
    // Stored as given.
    void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames);
    void SetHidden(bool value);
    // Runs `commands` (the encoded route bytes) as the forced route.
    void ForceMoveRoute(const uint8_t* commands, int32_t length, int32_t frequency, bool repeat,
                        bool skippable);
    void EndMoveRoute();
    // Runs route commands from indexRef on; indexRef is the field it
    // advances (RouteIndex, or an event's page-route index), so a reset of
    // that field by a page refresh during a command is seen at once.
    void RunMoveRoute(TQorMoveRoute& route, int32_t& indexRef, bool forced);
    // Jumps to (x, y) when the target is free; a jump in place always starts.
    void Jump(int32_t x, int32_t y);

    // ---- Turning (Direction only)
    void TurnLeft();
    void TurnRight();
    void TurnAround();
    void TurnRandom();
    void FaceRandom();
    void FaceTowards(int32_t x, int32_t y);
    void FaceHero();
    void FaceAwayFromHero();
    // The direction FaceTowards(x, y) would give, without turning.
    int32_t DirectionTowards(int32_t x, int32_t y) const;

    // ---- Queries
    // Centre column and foot line on the screen, in pixels.
    int32_t GetScreenX() const;
    int32_t GetScreenY() const;
    // Terrain of the lower tile under the character; 0 without a chip set.
    int32_t GetTerrainId() const;
    // Pixels above the ground: 0 at both ends of a jump, 16 at its middle.
    int32_t GetJumpHeight() const;
    // The drawing mode of a character sunk in a bush (0 none).
    int32_t GetBushDepth() const;
    // The side bit of the passage flags that a step from (x0, y0) to
    // (x1, y1) crosses: 0 down, 1 left, 2 right, 3 up, 4 any side (no
    // neighbour, or a diagonal). Wrapped neighbours count as adjacent.
    int32_t GetPassBit(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    bool IsOnTileOf(const TQorgCharacter& other) const;

    // ---- Saved fields (chunk ids in DescribeField)
    bool Active;
    int32_t MapId;
    int32_t X;
    int32_t Y;
    uint8_t Direction;  // TQorDirection 0..7
    uint8_t Facing;     // 0..3
    int32_t AnimFrame;  // 0..3, 1 standing
    int32_t Transparency;
    int32_t StepRemaining;  // units of the step left, 0 on the tile
    int32_t Frequency;      // 1..8
    // Not saved and not cleared: the frequency a forced route restores.
    int32_t SavedFrequency = 2;
    uint8_t Layer;          // TQorEventLayer
    bool OverlapForbidden;  // two map events never share a tile
    uint8_t AnimationType;  // TQorAnimationType
    bool FixedDirection;
    int32_t Speed;  // 1..6
    TQorMoveRoute MoveRoute;
    bool ForcedRouteActive;
    int32_t RouteIndex;
    bool RouteDone;  // a repeating forced route completed a pass
    bool Hidden;
    bool RouteThrough;
    bool AnimStopped;
    bool Through;
    int32_t MoveCounter;
    int32_t AnimCounter;
    int32_t MoveWait;
    bool Jumping;
    int32_t JumpStartX;
    int32_t JumpStartY;
    bool Running;  // a map event's page runs: no autonomous movement
    bool Flying;
    AnsiString GraphicName;  // empty: drawn as upper tile 10000 + GraphicIndex
    int32_t GraphicIndex;
    bool UpdatedThisFrame;
    int32_t FlashRed;
    int32_t FlashGreen;
    int32_t FlashBlue;
    double FlashLevel;
    int32_t FlashFrames;

  private:
    // One route command at indexRef; false when the call has to stop.
    bool RunRouteCommand(TQorMoveRoute& route, int32_t& indexRef, int32_t savedDirection,
                         int32_t savedFacing, int32_t cmdIndex);
    void RouteStep(TQorMoveRoute& route, int32_t& indexRef, int32_t savedDirection,
                   int32_t savedFacing);
    void RouteTurnFinish(int32_t& indexRef);
    // Consumes the commands up to the end-jump code; false when the route
    // ended before it.
    bool RouteJump(TQorMoveRoute& route, int32_t& indexRef, int32_t savedDirection,
                   int32_t savedFacing, int32_t cmdIndex);
    // The turn of a route command 0..22 (11 keeps the direction); false for
    // other codes.
    bool TurnByCode(int32_t code);
};
