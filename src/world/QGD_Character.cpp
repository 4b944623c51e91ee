/*
 * Moves, animates and draws one character on the map. Update, which acts at most once until
 * UpdatedThisFrame is cleared, lets a character at rest choose its movement, then advances the
 * running step or the wait counter, and last the animation. A step or jump puts X and Y on the
 * target tile at once, and StepRemaining counts down the distance that the screen position still
 * lags behind. Move routes feed that same machinery: RunMoveRoute issues commands until one starts
 * a step or a wait. Collision tests may update the character standing in the way first, so one
 * Update can run inside another and change the map's state.
 */
#include "world/QGD_Character.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/DataBaseObj.h"
#include "data/QD_Event.h"
#include "data/QD_Ground.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "engine/GlimraDraw.h"
#include "main/QGD_System.h"
#include "platform/RunTime.h"
#include "script/QGD_Scripter.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_Screen.h"

// A missing scripter counts as one that is not running.
bool FieldScripterIsRunning() {
    return FieldScripter != nullptr && FieldScripter->IsRunning();
}

namespace {

constexpr int32_t kAlways = 2147483647;

// Out-of-range indexes take the nearest entry instead of reading outside the table: a speed of 0
// uses the first entry, and a speed of 9 in a table of six uses the last.
template <size_t N>
int32_t Lookup(const int32_t (&table)[N], int32_t index) {
    // Tables are indexed from 1; the index comes from saves and scripts.
    const int32_t i = std::clamp<int32_t>(index, 1, static_cast<int32_t>(N));
    return table[i - 1];
}

// Frames to wait between route commands, by frequency 1 to 8. Frequency 2 waits 128 frames,
// frequency 8 not at all.
constexpr int32_t kMoveWait[8] = {256, 128, 64, 32, 16, 8, 4, 0};
// Units of StepRemaining used up per frame, by speed 1 to 6. Sixteen units make one pixel, so
// speed 3 walks one pixel a frame and crosses a 16-pixel tile in 16 frames.
constexpr int32_t kStepDistance[6] = {4, 8, 16, 32, 64, 128};
constexpr int32_t kJumpDistance[6] = {8, 12, 16, 24, 32, 64};
// Each standing wait is longer than the moving wait for the same speed. UpdateAnimation depends on
// that when it holds a resting character just below the moving threshold.
constexpr int32_t kAnimWaitMoving[6] = {12, 10, 8, 6, 5, 4};
constexpr int32_t kAnimWaitStanding[6] = {16, 12, 10, 8, 7, 6};
constexpr int32_t kSpinWait[6] = {24, 16, 12, 8, 6, 4};

// Column and row change of a step in each TQorDirection.
constexpr int32_t kDirDX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
// Rows grow downwards, so up is -1. Indexes 4 to 7 are the diagonals, in which both tables are
// nonzero; Move recognises a diagonal by that.
constexpr int32_t kDirDY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

bool IsDirection(int32_t d) {
    return d >= 0 && d <= 7;
}

// Screen positions are computed in 64 bits because coordinates from saves can be extreme; this
// brings the result back without wrapping.
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Depth of the early updates that collision tests start inside each other.
int32_t NestedEarlyUpdates = 0;

}  // namespace

int32_t MoveWaitTable(int32_t frequency) {
    return Lookup(kMoveWait, frequency);
}
int32_t StepDistanceTable(int32_t speed) {
    return Lookup(kStepDistance, speed);
}
int32_t JumpDistanceTable(int32_t speed) {
    return Lookup(kJumpDistance, speed);
}
int32_t AnimWaitMovingTable(int32_t speed) {
    return Lookup(kAnimWaitMoving, speed);
}
int32_t AnimWaitStandingTable(int32_t speed) {
    return Lookup(kAnimWaitStanding, speed);
}
int32_t SpinWaitTable(int32_t speed) {
    return Lookup(kSpinWait, speed);
}

// The qualified call resets this class's fields only, since the fields of a derived class do not
// exist yet at this point.
TQorgCharacter::TQorgCharacter(int32_t id) : TCatalogItem(id) {
    TQorgCharacter::Clear();
}

void TQorgCharacter::Clear() {
    Active = true;
    MapId = 0;
    X = 0;
    Y = 0;
    Direction = drDown;
    Facing = drDown;
    AnimFrame = 1;
    Transparency = 0;
    StepRemaining = 0;
    Frequency = 2;
    Layer = elSame;
    OverlapForbidden = false;
    AnimationType = atStepMoving;
    FixedDirection = false;
    Speed = 3;
    MoveRoute.Clear();
    ForcedRouteActive = false;
    RouteIndex = 0;
    RouteDone = false;
    Hidden = false;
    RouteThrough = false;
    AnimStopped = false;
    Through = false;
    MoveCounter = 0;
    AnimCounter = 0;
    MoveWait = 0;
    Jumping = false;
    JumpStartX = 0;
    JumpStartY = 0;
    Running = false;
    Flying = false;
    GraphicName.clear();
    GraphicIndex = 0;
    UpdatedThisFrame = false;
    FlashRed = 100;
    FlashGreen = 100;
    FlashBlue = 100;
    FlashLevel = 0.0;
    FlashFrames = 0;
}

// Binds a record id to the member that holds it. The ids fix the record's layout, so renumbering
// one would load existing records into the wrong member. An id without a case binds nothing.
void TQorgCharacter::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetBoolean(&Active, true);
            break;
        case 11:
            v.SetInteger(&MapId, kAlways);
            break;
        case 12:
            v.SetInteger(&X, kAlways);
            break;
        case 13:
            v.SetInteger(&Y, kAlways);
            break;
        case 21:
            v.SetFixed(&Direction, 1);
            break;
        case 22:
            v.SetFixed(&Facing, 1);
            break;
        case 23:
            v.SetInteger(&AnimFrame, 1);
            break;
        case 24:
            v.SetInteger(&Transparency, 0);
            break;
        case 31:
            v.SetInteger(&StepRemaining, 0);
            break;
        case 32:
            v.SetInteger(&Frequency, 2);
            break;
        case 33:
            v.SetFixed(&Layer, 1);
            break;
        case 34:
            v.SetBoolean(&OverlapForbidden, false);
            break;
        case 35:
            v.SetFixed(&AnimationType, 1);
            break;
        case 36:
            v.SetBoolean(&FixedDirection, false);
            break;
        case 37:
            v.SetInteger(&Speed, kAlways);
            break;
        case 41:
            v.SetRecord(&MoveRoute);
            break;
        case 42:
            v.SetBoolean(&ForcedRouteActive, false);
            break;
        case 43:
            v.SetInteger(&RouteIndex, 0);
            break;
        case 44:
            v.SetBoolean(&RouteDone, false);
            break;
        case 46:
            v.SetBoolean(&Hidden, false);
            break;
        case 47:
            v.SetBoolean(&RouteThrough, false);
            break;
        case 48:
            v.SetBoolean(&AnimStopped, false);
            break;
        case 51:
            v.SetBoolean(&Through, false);
            break;
        case 52:
            v.SetInteger(&MoveCounter, 0);
            break;
        case 53:
            v.SetInteger(&AnimCounter, 0);
            break;
        case 54:
            v.SetInteger(&MoveWait, 0);
            break;
        case 61:
            v.SetBoolean(&Jumping, false);
            break;
        case 62:
            v.SetInteger(&JumpStartX, 0);
            break;
        case 63:
            v.SetInteger(&JumpStartY, 0);
            break;
        case 71:
            v.SetBoolean(&Running, false);
            break;
        case 72:
            v.SetBoolean(&Flying, false);
            break;
        case 73:
            v.SetString(&GraphicName, true);
            break;
        case 74:
            v.SetInteger(&GraphicIndex, 0);
            break;
        case 75:
            v.SetBoolean(&UpdatedThisFrame, false);
            break;
        case 81:
            v.SetInteger(&FlashRed, 100);
            break;
        case 82:
            v.SetInteger(&FlashGreen, 100);
            break;
        case 83:
            v.SetInteger(&FlashBlue, 100);
            break;
        case 84:
            v.SetReal(&FlashLevel, 0.0);
            break;
        case 85:
            v.SetInteger(&FlashFrames, 0);
            break;
        default:
            break;
    }
}

void TQorgCharacter::LoadFromStream(TStream& stream) {
    TCatalogItem::LoadFromStream(stream);
    // A negative index cannot address a command. An index past the end needs no correction,
    // because RunMoveRoute and AdvanceStep treat it as a finished route.
    if (RouteIndex < 0) RouteIndex = 0;
    // Drawing rounds the level to an integer.
    if (!std::isfinite(FlashLevel) || FlashLevel < -2147483648.0 || FlashLevel > 2147483647.0)
        FlashLevel = 0.0;
}

// ---- Per frame

void TQorgCharacter::Update() {
    if (!Active || UpdatedThisFrame) return;
    // Set before any movement, so that a character reached again through another's collision test
    // returns at once instead of moving twice or recursing without end.
    UpdatedThisFrame = true;
    // Runs before the step is advanced, so a step started here already covers its first distance
    // in this same frame.
    if (StepRemaining == 0) UpdateSelfMovement();
    if (FlashFrames > 0) --FlashFrames;
    // A negative frame count (from a command or a save) counts as 0, so the
    // level never grows.
    const long double divisor = static_cast<long double>(std::max(FlashFrames, 0)) + 1.0L;
    // Takes away an equal share per remaining frame, which gives a straight fade. A level of 30
    // with 3 frames goes to 20, then 10, then 0, because the divisor is 3, 2 and then 1 after the
    // decrement above.
    FlashLevel = static_cast<double>(static_cast<long double>(FlashLevel) -
                                     static_cast<long double>(FlashLevel) / divisor);
    // MoveCounter is 0 after a moving frame and above 0 at rest, and UpdateAnimation reads it that
    // way. That is why the last condition lets it go from 0 to 1 even while a running script holds
    // the character's wait back.
    if (StepRemaining > 0) {
        AdvanceStep(Jumping ? JumpDistanceTable(Speed) : StepDistanceTable(Speed));
    } else if (ForcedRouteActive ||
               (!Running && (!FieldScripterIsRunning() ||
                             (GameSystem != nullptr && GameSystem->MessageEventsContinue))) ||
               MoveCounter == 0) {
        MoveCounter = WrapAdd(MoveCounter, 1);
    }
    UpdateAnimation();
}

// Uses up part of the current step or jump. Distances need not divide the step evenly, as with 12
// for a jump at speed 2, so the remainder can fall below zero and is set to 0 to mark the
// character as at rest.
void TQorgCharacter::AdvanceStep(int32_t distance) {
    StepRemaining = WrapSub(StepRemaining, distance);
    if (StepRemaining <= 0) {
        StepRemaining = 0;
        Jumping = false;
        // A forced route whose last command was a step ends when that step lands, not when it
        // starts. RouteDone stays set only for a repeating route, since EndMoveRoute clears it
        // again.
        if (ForcedRouteActive && RouteIndex >= MoveRoute.Count()) {
            RouteDone = true;
            RouteIndex = 0;
            if (!MoveRoute.Repeat) EndMoveRoute();
        }
    }
    MoveCounter = 0;
}

// Advances the pattern counter by animation type, then changes the pattern once the counter
// reaches the threshold for moving or standing. Patterns 1 and 3 are the resting ones: a character
// that stops on 0 or 2 keeps counting until it reaches one of them.
void TQorgCharacter::UpdateAnimation() {
    switch (AnimationType) {
        case atStepMoving:
        case atFixedDirMoving:
            if (Jumping) break;
            if (MoveCounter == 0 || AnimFrame == 0 || AnimFrame == 2) {
                // While at rest on pattern 1 or 3 the counter stops below the moving threshold. At
                // speed 3 that is 7, short of both the moving wait of 8 and the standing wait of
                // 10, so the pattern holds still.
                AnimCounter = WrapAdd(AnimCounter, 1);
            } else if ((AnimFrame == 1 || AnimFrame == 3) &&
                       AnimCounter < AnimWaitMovingTable(Speed) - 1) {
                // One short of the moving threshold, so that the next step
                // changes the pattern at once.
                AnimCounter = WrapAdd(AnimCounter, 1);
            }
            break;
        case atStepAlways:
        case atFixedDirAlways:
            if (!Jumping) AnimCounter = WrapAdd(AnimCounter, 1);
            break;
        case atFixedGraphic:
            break;
        case atSpinning:
            AnimCounter = WrapAdd(AnimCounter, 1);
            break;
        default:
            return;
    }
    // Compares enumerators by their order, so reordering the animation types would change which of
    // them step through patterns.
    if (AnimationType <= atFixedDirAlways) {
        if ((MoveCounter == 0 && AnimCounter >= AnimWaitMovingTable(Speed)) ||
            (MoveCounter > 0 && AnimCounter >= AnimWaitStandingTable(Speed))) {
            AnimFrame = Mod(WrapAdd(AnimFrame, 1), 4);
            AnimCounter = 0;
        }
        // A jump or a stopped animation shows pattern 1 and discards the count made above.
        if (Jumping || AnimStopped) {
            AnimFrame = 1;
            AnimCounter = 0;
        }
    } else if (AnimationType == atSpinning) {
        if (AnimCounter >= SpinWaitTable(Speed)) {
            // Facing runs up, right, down, left, so adding one turns the character clockwise by a
            // quarter.
            Facing = static_cast<uint8_t>((Facing + 1) % 4);
            AnimCounter = 0;
        }
    }
}

// ---- Movement

void TQorgCharacter::Move(int32_t direction) {
    // A step in progress is never interrupted or redirected. Callers learn whether a step began by
    // looking at StepRemaining afterwards, as RouteStep does.
    if (StepRemaining > 0 || !IsDirection(direction)) return;
    Direction = static_cast<uint8_t>(direction);
    // The character turns even if the way proves blocked. A route that skips blocked steps undoes
    // the turn itself.
    UpdateFacing();
    const int32_t x = X;
    const int32_t y = Y;
    const int32_t dx = kDirDX[direction];
    const int32_t dy = kDirDY[direction];
    const int32_t nx = WrapAdd(x, dx);
    const int32_t ny = WrapAdd(y, dy);
    bool ok;
    if (dx == 0 || dy == 0) {
        ok = CanMove(x, y, nx, ny);
    } else {
        // Either L-shaped path of two orthogonal steps, vertical leg first.
        ok = (CanMove(x, y, x, ny) && CanMove(x, ny, nx, ny)) ||
             (CanMove(x, y, nx, y) && CanMove(nx, y, nx, ny));
    }
    if (!ok) return;
    // The target was tested unwrapped; on a looping map it can lie one tile past the edge and is
    // stored wrapped.
    X = GameMap->WrapX(nx);
    Y = GameMap->WrapY(ny);
    StepRemaining = kStepUnits;
}

// Derives the visible side from Direction, unless it is fixed. A diagonal has no picture of its
// own: a facing that is one of its two parts is kept, otherwise the character flips along its
// present axis. Moving up-right while facing down shows up, and while facing left shows right.
void TQorgCharacter::UpdateFacing() {
    if (FixedDirection) return;
    if (Direction <= drLeft) {
        Facing = Direction;
        return;
    }
    if (!IsDirection(Direction)) return;
    const uint8_t vertical = kDirDY[Direction] < 0 ? drUp : drDown;
    const uint8_t horizontal = kDirDX[Direction] > 0 ? drRight : drLeft;
    if (Facing == vertical || Facing == horizontal) return;
    Facing = (Facing == drUp || Facing == drDown) ? vertical : horizontal;
}

// Gives the bit number of the tile edge crossed when going from the first tile to the second: 0
// down, 1 left, 2 right, 3 up. This is not the order of the directions. No movement or a diagonal
// gives 4.
int32_t TQorgCharacter::GetPassBit(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    int64_t dx = static_cast<int64_t>(x1) - x0;
    int64_t dy = static_cast<int64_t>(y1) - y0;
    // A distance of more than one tile means the step crossed the seam of a looping map. With a
    // width of 20, going from column 19 to 0 gives -19, corrected to 1, which is a step to the
    // right.
    if (dx < -1)
        dx += GameMap->GetWidth();
    else if (dx > 1)
        dx -= GameMap->GetWidth();
    if (dy < -1)
        dy += GameMap->GetHeight();
    else if (dy > 1)
        dy -= GameMap->GetHeight();
    if ((dx != 0) == (dy != 0)) return 4;
    if (dx < 0) return 1;
    if (dx > 0) return 2;
    if (dy < 0) return 3;
    return 0;
}

// Tests leaving the first tile, then who stands on the second, then entering the second. The order
// matters because the occupant test can run other characters' updates. With kNoOrigin, as for
// jumps, there is no edge to leave by and the target is tested with bit 4.
bool TQorgCharacter::CanMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!GameMap->IsValidPos(x1, y1)) return false;
    // Passing through ignores tiles and characters but not the bounds of the map, which are
    // checked first.
    if (Through) return true;
    bool belowBlocks = false;
    const bool hasOrigin = x0 != kNoOrigin;
    if (hasOrigin) {
        x0 = GameMap->WrapX(x0);
        y0 = GameMap->WrapY(y0);
        const int32_t bit = GetPassBit(x0, y0, x1, y1);
        // A character below the others that is drawn from a map tile brings that tile's own
        // passability along. If the tile is closed in the direction of movement, characters on the
        // same level as the hero block it too.
        if (Layer == elBelow && GraphicName.empty()) {
            const uint8_t own = GameMap->UpperFlagsOfTile(WrapAdd(kFirstUpperTile, GraphicIndex));
            belowBlocks = (own & (1u << bit)) == 0;
        }
        if (!GameMap->IsPassable(x0, y0, Id, bit)) return false;
    }
    const int32_t tx = GameMap->WrapX(x1);
    const int32_t ty = GameMap->WrapY(y1);
    if (OccupantBlocks(tx, ty, belowBlocks)) return false;
    // The edge is looked up from the target back towards the origin, because entering a tile
    // crosses its opposite side: a step to the right enters through the left edge.
    const int32_t bit = hasOrigin ? GetPassBit(tx, ty, x0, y0) : 4;
    return GameMap->IsPassable(tx, ty, Id, bit);
}

// Lets whoever stands on the tile take its update early, so that a character about to leave does
// not block the one following it. Only if it is still there afterwards is it tested for a
// collision.
bool TQorgCharacter::OccupantBlocks(int32_t x, int32_t y, bool belowBlocks) {
    for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i) {
        TQorgCharacter* other = GameMap->GetCharacter(i);
        if (other == nullptr) break;
        if (other->X != x || other->Y != y) continue;
        // A crafted row of characters walking one way would nest these
        // updates as deep as it is long.
        if (NestedEarlyUpdates < kMaxNestedEarlyUpdates) {
            ++NestedEarlyUpdates;
            try {
                // The depth counter is shared by all characters, so it has to be brought back down
                // even when the update throws; otherwise later tests would stop updating
                // occupants.
                other->Update();
            } catch (...) {
                --NestedEarlyUpdates;
                throw;
            }
            --NestedEarlyUpdates;
            // The update may have changed the map's character list.
            other = GameMap->GetCharacter(i);
            if (other == nullptr) break;
        }
        if (other->X == x && other->Y == y && CollidesWith(*other, belowBlocks)) return true;
    }
    return false;
}

// Decides whether two characters on one tile exclude each other. Inactive, flying and passing
// characters never do. Forbidden overlap counts across layers, but only between two characters
// with ids above 0; otherwise the layers must match, or the tile rule from CanMove applies.
bool TQorgCharacter::CollidesWith(TQorgCharacter& other, bool belowBlocks) {
    if (!Active || !other.Active || Flying || other.Flying || Through || other.Through)
        return false;
    if (Id > 0 && other.Id > 0 && (OverlapForbidden || other.OverlapForbidden)) return true;
    if (Layer == other.Layer) return true;
    return belowBlocks && other.Layer == elSame;
}

// Starts a jump to the given tile, which may lie beyond the edge of a looping map. Only the
// landing tile is tested, so obstacles between do not matter. A jump on the spot needs no test and
// keeps Facing. If the landing is blocked, the turn remains but no jump starts.
void TQorgCharacter::Jump(int32_t x, int32_t y) {
    FaceTowards(x, y);
    if (x != X || y != Y) {
        Facing = Direction;
        if (!CanMove(kNoOrigin, 0, x, y)) return;
    }
    const int32_t wx = GameMap->WrapX(x);
    const int32_t wy = GameMap->WrapY(y);
    // The start shifted by the same wrap as the target.
    JumpStartX = WrapSub(WrapAdd(wx, X), x);
    JumpStartY = WrapSub(WrapAdd(wy, Y), y);
    Jumping = true;
    StepRemaining = kStepUnits;
    X = wx;
    Y = wy;
}

// Places the character without wrapping, passability or collision tests, and ends any slide
// towards an earlier target.
void TQorgCharacter::SetPosition(int32_t mapId, int32_t x, int32_t y) {
    MapId = mapId;
    X = x;
    Y = y;
    StepRemaining = 0;
}

// An empty name means the picture is an upper map tile chosen by the index, so there is no
// character sheet to acquire.
void TQorgCharacter::SetGraphic(const AnsiString& name, int32_t index) {
    if (!name.empty() && GameMap != nullptr) {
        if (TQorCharSetGraphic* cache = GameMap->GetCharSetGraphic()) cache->Acquire(name);
    }
    GraphicName = name;
    GraphicIndex = index;
}

void TQorgCharacter::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level,
                              int32_t frames) {
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashLevel = level;
    FlashFrames = frames;
}

// Either value puts Through back to what the route commands 36 and 37 last set.
void TQorgCharacter::SetHidden(bool value) {
    Hidden = value;
    Through = RouteThrough;
}

// ---- Turning

void TQorgCharacter::TurnLeft() {
    switch (Direction) {
        case drUp:
            Direction = drLeft;
            break;
        case drRight:
            Direction = drUp;
            break;
        case drDown:
            Direction = drRight;
            break;
        case drLeft:
            Direction = drDown;
            break;
        default:
            break;
    }
}

void TQorgCharacter::TurnRight() {
    switch (Direction) {
        case drUp:
            Direction = drRight;
            break;
        case drRight:
            Direction = drDown;
            break;
        case drDown:
            Direction = drLeft;
            break;
        case drLeft:
            Direction = drUp;
            break;
        default:
            break;
    }
}

// Up and every diagonal fall to the default and become down.
void TQorgCharacter::TurnAround() {
    switch (Direction) {
        case drRight:
            Direction = drLeft;
            break;
        case drDown:
            Direction = drUp;
            break;
        case drLeft:
            Direction = drRight;
            break;
        default:
            Direction = drDown;
            break;
    }
}

void TQorgCharacter::TurnRandom() {
    if (Random(2) == 1)
        TurnRight();
    else
        TurnLeft();
}

void TQorgCharacter::FaceRandom() {
    static constexpr uint8_t kFaces[4] = {drUp, drRight, drLeft, drDown};
    Direction = kFaces[Random(4)];
}

// Picks the axis with the greater distance. Equal distances go to the vertical axis, and a target
// on the character's own tile gives down.
int32_t TQorgCharacter::DirectionTowards(int32_t x, int32_t y) const {
    int64_t tx = x;
    int64_t ty = y;
    // Moves the target by one map size if that brings it nearer. With a width of 20, a character
    // on column 1 and a target on 18 are 17 apart, but the target taken as -2 is only 3 away, so
    // the direction is left.
    auto nearer = [](int64_t& t, int64_t own, int64_t size) {
        const int64_t here = std::llabs(t - own);
        if (std::llabs(t + size - own) < here)
            t += size;
        else if (std::llabs(t - size - own) < here)
            t -= size;
    };
    if (GameMap->LoopsX()) nearer(tx, X, GameMap->GetWidth());
    if (GameMap->LoopsY()) nearer(ty, Y, GameMap->GetHeight());
    const int64_t ax = std::llabs(tx - X);
    const int64_t ay = std::llabs(ty - Y);
    if (ay < ax) return tx < X ? drLeft : drRight;
    return ty < Y ? drUp : drDown;
}

void TQorgCharacter::FaceTowards(int32_t x, int32_t y) {
    Direction = static_cast<uint8_t>(DirectionTowards(x, y));
}

void TQorgCharacter::FaceHero() {
    if (GameParty != nullptr) FaceTowards(GameParty->X, GameParty->Y);
}

// Without a party FaceHero changes nothing, and the character simply turns round from its present
// direction.
void TQorgCharacter::FaceAwayFromHero() {
    FaceHero();
    TurnAround();
}

// ---- Move routes

void TQorgCharacter::ForceMoveRoute(const uint8_t* commands, int32_t length, int32_t frequency,
                                    bool repeat, bool skippable) {
    // Saved only for the first of several overlapping forced routes. A second one would otherwise
    // save the first one's frequency, and EndMoveRoute would restore the wrong value.
    if (!ForcedRouteActive) SavedFrequency = Frequency;
    Running = false;
    RouteIndex = 0;
    ForcedRouteActive = true;
    RouteDone = false;
    MoveCounter = 65535;  // the first command runs at once
    Frequency = frequency;
    if (Frequency != SavedFrequency) MoveWait = MoveWaitTable(frequency);
    MoveRoute.Repeat = repeat;
    MoveRoute.Skippable = skippable;
    MoveRoute.SetEncoded(commands, length);
    // An empty route is ended immediately, which also restores the frequency changed above.
    if (MoveRoute.Count() == 0) EndMoveRoute();
}

// Ends a forced route and gives back the frequency it replaced. Without an active forced route
// only RouteDone is affected, so a repeated call does not restore twice.
void TQorgCharacter::EndMoveRoute() {
    if (ForcedRouteActive) {
        Frequency = SavedFrequency;
        MoveWait = MoveWaitTable(Frequency);
    }
    ForcedRouteActive = false;
    RouteDone = false;
}

// Runs route commands from indexRef on until one takes time. Commands that only change a setting
// follow each other within the same call. The same code serves forced routes and others; `forced`
// adds the bookkeeping of RouteDone and EndMoveRoute.
void TQorgCharacter::RunMoveRoute(TQorMoveRoute& route, int32_t& indexRef, bool forced) {
    if (indexRef < 0) indexRef = 0;
    const int32_t start = indexRef;
    if ((forced && !ForcedRouteActive) || route.Count() == 0) return;
    // A command can reach a map load (through the update of a character it
    // bumps into), which frees the page that holds `route`.
    const uint32_t generation = GameMap->LoadGeneration;
    for (;;) {
        if (StepRemaining > 0 || MoveCounter < MoveWait) return;
        // Without repeating, the index of an unforced route stays at the end, so later calls stop
        // here as well.
        if (indexRef >= route.Count()) {
            if (forced) RouteDone = true;
            if (!route.Repeat) {
                if (forced) EndMoveRoute();
                return;
            }
            indexRef = 0;
            if (start == 0) return;
        }
        const int32_t savedDirection = Direction;
        const int32_t savedFacing = Facing;
        const int32_t cmdIndex = indexRef;
        const bool goOn = RunRouteCommand(route, indexRef, savedDirection, savedFacing, cmdIndex);
        // Must come before the next use of `route` in the loop, which may no longer exist after a
        // map load.
        if (!goOn || GameMap->LoadGeneration != generation) return;
        // An unmoved index means a blocked step or jump to be tried again in a later call.
        // Reaching the start again means one full round of a repeating route: without this test, a
        // route made only of instant commands would loop forever.
        if (indexRef == cmdIndex || indexRef == start) return;
    }
}

// Tries one step in the current Direction. A blocked step keeps its place in the route unless the
// route is skippable, in which case it is passed over and the turn made by the attempt is undone.
void TQorgCharacter::RouteStep(TQorMoveRoute& route, int32_t& indexRef, int32_t savedDirection,
                               int32_t savedFacing) {
    Move(Direction);
    const bool started = StepRemaining > 0;
    if (started || route.Skippable) indexRef = WrapAdd(indexRef, 1);
    if (!started && route.Skippable) {
        Direction = static_cast<uint8_t>(savedDirection);
        Facing = static_cast<uint8_t>(savedFacing);
    }
    MoveWait = MoveWaitTable(Frequency);
}

// Shows the turn even when the direction is fixed, then waits half as long as after a step: 64
// frames at frequency 2. Clearing MoveCounter makes that wait start now.
void TQorgCharacter::RouteTurnFinish(int32_t& indexRef) {
    Facing = Direction;
    indexRef = WrapAdd(indexRef, 1);
    MoveWait = MoveWaitTable(Frequency) / 2;
    MoveCounter = 0;
}

// Sets Direction from a step or turn code and leaves Facing to the caller. Codes 0 to 11 are
// steps, where 11 keeps the direction for a step forward; 12 to 22 are turns. Any other code
// changes nothing and gives false.
bool TQorgCharacter::TurnByCode(int32_t code) {
    if (code >= 0 && code <= 7) {
        Direction = static_cast<uint8_t>(code);
        return true;
    }
    switch (code) {
        case 8:
            FaceRandom();
            return true;
        case 9:
            FaceHero();
            return true;
        case 10:
            FaceAwayFromHero();
            return true;
        case 11:
            return true;
        default:
            break;
    }
    if (code < 12 || code > 22) return false;
    // Relative turns start from the side shown, which can differ from Direction after a diagonal
    // step or with a fixed direction.
    Direction = Facing;
    switch (code) {
        case 12:
        case 13:
        case 14:
        case 15:
            Direction = static_cast<uint8_t>(code - 12);
            break;
        case 16:
            TurnRight();
            break;
        case 17:
            TurnLeft();
            break;
        case 18:
            TurnAround();
            break;
        case 19:
            TurnRandom();
            break;
        case 20:
            FaceRandom();
            break;
        case 21:
            FaceHero();
            break;
        default:
            FaceAwayFromHero();
            break;
    }
    return true;
}

// Adds up the steps between codes 24 and 25 into one jump. From column 5, row 5, the codes 24, 1,
// 1, 0, 25 give two right and one up, so the target is column 7, row 4. Turns in between steer
// later forward steps, and other codes have no effect.
bool TQorgCharacter::RouteJump(TQorMoveRoute& route, int32_t& indexRef, int32_t savedDirection,
                               int32_t savedFacing, int32_t cmdIndex) {
    indexRef = WrapAdd(indexRef, 1);
    int32_t tx = X;
    int32_t ty = Y;
    for (;;) {
        const TQorMoveRouteItem* item = route.Commands(indexRef);
        if (item == nullptr) return false;  // the route ended inside the jump
        const int32_t code = item->Code;
        if (code == 25) break;
        // X and Y do not move during this loop, so codes aimed at the hero look from the take-off
        // tile, not from the sum so far.
        TurnByCode(code);
        if (code >= 0 && code <= 11 && IsDirection(Direction)) {
            tx = WrapAdd(tx, kDirDX[Direction]);
            ty = WrapAdd(ty, kDirDY[Direction]);
        }
        indexRef = WrapAdd(indexRef, 1);
    }
    indexRef = WrapAdd(indexRef, 1);
    MoveWait = MoveWaitTable(Frequency);
    Jump(tx, ty);
    // Still at rest means that the landing was blocked.
    if (StepRemaining == 0) {
        if (route.Skippable) {
            Direction = static_cast<uint8_t>(savedDirection);
            Facing = static_cast<uint8_t>(savedFacing);
        } else {
            indexRef = cmdIndex;  // tried again later
        }
    }
    return true;
}

// Carries out one command and moves the index past it, except where a blocked step or jump is to
// be retried. The result false makes RunMoveRoute stop for this call.
bool TQorgCharacter::RunRouteCommand(TQorMoveRoute& route, int32_t& indexRef,
                                     int32_t savedDirection, int32_t savedFacing,
                                     int32_t cmdIndex) {
    const TQorMoveRouteItem* item = route.Commands(indexRef);
    if (item == nullptr) {
        indexRef = WrapAdd(indexRef, 1);
        return true;
    }
    const int32_t code = item->Code;
    if (code >= 0 && code <= 11) {
        TurnByCode(code);
        RouteStep(route, indexRef, savedDirection, savedFacing);
        // A step forward keeps the side that was shown, so a character can walk backwards or
        // sideways.
        if (code == 11) Facing = static_cast<uint8_t>(savedFacing);
        return true;
    }
    if (code >= 12 && code <= 22) {
        TurnByCode(code);
        RouteTurnFinish(indexRef);
        return true;
    }
    switch (code) {
        case 23:
            indexRef = WrapAdd(indexRef, 1);
            // The pause is half the usual wait plus 20 frames: 84 at frequency 2.
            MoveWait = MoveWaitTable(Frequency) / 2 + 20;
            MoveCounter = 0;
            return true;
        case 24:
            return RouteJump(route, indexRef, savedDirection, savedFacing, cmdIndex);
        case 26:
            FixedDirection = true;
            break;
        case 27:
            // These animation types hold their direction themselves, so a route cannot release it.
            if (AnimationType != atFixedDirMoving && AnimationType != atFixedDirAlways &&
                AnimationType != atFixedGraphic)
                FixedDirection = false;
            break;
        case 28:
            // The limits of this and the next three commands match the sizes of the speed and
            // frequency tables.
            if (Speed < 6) ++Speed;
            break;
        case 29:
            if (Speed > 1) --Speed;
            break;
        case 30:
            if (Frequency < 8) ++Frequency;
            break;
        case 31:
            if (Frequency > 1) --Frequency;
            break;
        case 32:
        case 33: {
            if (GameSystem != nullptr) GameSystem->SetSwitch(item->SwitchId, code == 32 ? 1 : 0);
            // Advanced before the refresh, so that an index of 0 afterwards can only mean that the
            // refresh restarted the route, and the old commands must not go on.
            indexRef = WrapAdd(indexRef, 1);
            if (GameMap->Events != nullptr) GameMap->Events->RefreshPages();
            // The refresh may have reset the route being run.
            return indexRef != 0;
        }
        case 34:
            SetGraphic(item->GraphicName, item->GraphicIndex);
            break;
        case 35:
            if (GameSystem != nullptr) {
                TQorSound sound;
                sound.FileName = item->SoundName;
                sound.Volume = item->SoundVolume;
                sound.Tempo = item->SoundTempo;
                sound.Balance = item->SoundBalance;
                GameSystem->PlaySound(sound);
            }
            break;
        case 36:
        case 37:
            RouteThrough = code == 36;
            Through = RouteThrough;
            break;
        case 38:
        case 39:
            AnimStopped = code == 38;
            break;
        case 40:
            if (Transparency < 7) ++Transparency;
            break;
        case 41:
            if (Transparency > 0) --Transparency;
            break;
        default:
            break;  // 25 outside a jump and unknown codes are skipped
    }
    indexRef = WrapAdd(indexRef, 1);
    return true;
}

// ---- Screen position and drawing

namespace {

// Brings v into lo <= v < hi by whole periods, as repeated adding or
// subtracting of the period would (the range may be wider than the period).
int64_t BringInto(int64_t v, int64_t lo, int64_t hi, int64_t period) {
    // A map size of zero would otherwise lead to a division by zero.
    if (period <= 0) return v;
    // Rounds the missing distance up to whole periods. With a period of 320 and a lower bound of
    // -8, -20 is 12 short and becomes 300.
    if (v < lo) return v + (lo - v + period - 1) / period * period;
    if (v >= hi) return v - (v - hi + period) / period * period;
    return v;
}

}  // namespace

// Gives the horizontal centre of the tile in screen pixels, 8 to the right of its left edge,
// shifted by the scroll and by what remains of the movement.
int32_t TQorgCharacter::GetScreenX() const {
    const int64_t scroll = GameMap->ScrollX / 16;
    int64_t x;
    const int64_t r = StepRemaining;
    if (r > 0 && Jumping) {
        // Blends start and target by the remaining distance: at the beginning the start counts
        // fully, at the end the target.
        x = ((kStepUnits - r) * X + r * JumpStartX) / 16 - scroll + 8;
    } else {
        x = static_cast<int64_t>(X) * 16 - scroll + 8;
        if (r > 0) {
            // X is already the target, so the remainder is applied backwards. Rounding up in one
            // direction and down in the other puts both on the pixel to the left: with 8 units
            // left, moving right subtracts 1 and moving left adds 0.
            if (Direction == drRight || Direction == drUpRight || Direction == drDownRight)
                x -= (r + 15) / 16;
            else if (Direction == drLeft || Direction == drDownLeft || Direction == drUpLeft)
                x += r / 16;
        }
    }
    if (GameMap->LoopsX()) {
        const int64_t w16 = static_cast<int64_t>(GameMap->GetWidth()) * 16;
        // The range is 16 pixels wider than the map, so a character half over the left or right
        // edge is not thrown to the other side.
        x = BringInto(x, -8, w16 + 8, w16);
    }
    return ClampToInt32(x);
}

// Gives the lower edge of the tile, which is where the feet are, by the same rules as GetScreenX.
// The jump height is not included; Draw subtracts it.
int32_t TQorgCharacter::GetScreenY() const {
    const int64_t scroll = GameMap->ScrollY / 16;
    int64_t y;
    const int64_t r = StepRemaining;
    if (r > 0 && Jumping) {
        y = ((kStepUnits - r) * Y + r * JumpStartY) / 16 - scroll + 16;
    } else {
        y = static_cast<int64_t>(Y) * 16 - scroll + 16;
        if (r > 0) {
            if (Direction == drDown || Direction == drDownRight || Direction == drDownLeft)
                y -= (r + 15) / 16;
            else if (Direction == drUp || Direction == drUpRight || Direction == drUpLeft)
                y += r / 16;
        }
    }
    if (GameMap->LoopsY()) {
        const int64_t h16 = static_cast<int64_t>(GameMap->GetHeight()) * 16;
        y = BringInto(y, 0, h16, h16);
    }
    return ClampToInt32(y);
}

// Allows a margin of 32 pixels round an area of 320 by 240, so pictures that reach in from outside
// still count.
bool TQorgCharacter::IsOnScreen() {
    const int32_t x = GetScreenX();
    const int32_t y = GetScreenY();
    return x >= -32 && x <= 352 && y >= -32 && y <= 272;
}

int32_t TQorgCharacter::GetTerrainId() const {
    return GameMap->TerrainOfTile(GameMap->GetLowerTile(X, Y));
}

// Height in pixels along a parabola: 0 with 256 or 0 units left, 12 with 64 or 192, and the peak
// of 16 at 128.
int32_t TQorgCharacter::GetJumpHeight() const {
    if (!Jumping) return 0;
    const int64_t d = std::llabs(static_cast<int64_t>(StepRemaining) - 128);
    return ClampToInt32(16 - d * d / 1024);
}

// Only a character on the ground and on the hero's level sinks into the terrain. An unknown
// terrain counts as depth 0.
int32_t TQorgCharacter::GetBushDepth() const {
    if (Jumping || Flying || Layer != elSame || DbTerrains == nullptr) return 0;
    const TQorGroundItem* terrain = DbTerrains->FindItem(GetTerrainId());
    return terrain != nullptr ? terrain->BushDepth : 0;
}

// Both must be at rest, because X and Y already name the target tile while a step is still
// running.
bool TQorgCharacter::IsOnTileOf(const TQorgCharacter& other) const {
    return X == other.X && Y == other.Y && StepRemaining == 0 && other.StepRemaining == 0;
}

void TQorgCharacter::DrawOnScreen() {
    if (MainDraw != nullptr && MainDraw->Board != nullptr) Draw(*MainDraw->Board);
}

// Draws either an upper map tile or a character sheet, at the position moved by the screen's shake
// and the jump height.
void TQorgCharacter::Draw(TGlimraBoard& board) {
    if (!Active) return;
    const int32_t sx = GameScreen != nullptr ? GameScreen->ShakeX : 0;
    const int32_t sy = GameScreen != nullptr ? GameScreen->ShakeY : 0;
    const int32_t x = WrapAdd(GetScreenX(), sx);
    const int32_t y = WrapSub(WrapAdd(GetScreenY(), sy), GetJumpHeight());
    if (GraphicName.empty()) {
        TQorChipSetGraphic* chips = GameMap->GetChipSetGraphic();
        if (chips == nullptr || chips->ChipSet == nullptr) return;
        chips->SetTransparency(Transparency);
        chips->DrawChip(board, WrapSub(x, 8), WrapSub(y, 16), 16,
                        WrapAdd(kFirstUpperTile, GraphicIndex),
                        GameSystem != nullptr ? GameSystem->FrameCount : 0);
        // The tile graphic is shared with the rest of the map, so its transparency must not stay
        // changed.
        chips->SetTransparency(0);
        return;
    }
    TQorCharSetGraphic* cache = GameMap->GetCharSetGraphic();
    if (cache == nullptr) return;
    int32_t index = cache->IndexOf(GraphicName);
    // The sheet may not be in the cache, for instance when the name came from a save and not
    // through SetGraphic. If it cannot be acquired, nothing is drawn.
    if (index < 0) {
        cache->Acquire(GraphicName);
        index = cache->IndexOf(GraphicName);
        if (index < 0) return;
    }
    TGlimraSheet& sheet = cache->Sheets(index);
    // The sheet belongs to the cache and can serve several characters, so flash, tone and
    // transparency are set anew for every drawing.
    sheet.Tone1.SetFlash(FlashRed, FlashGreen, FlashBlue, DrawRound(FlashLevel), true);
    if (GameScreen != nullptr) GameScreen->ApplyToneAndFlash(sheet);
    cache->TransparencyLevel = Transparency;
    const int32_t mode = GetBushDepth();
    auto drawAt = [&](int32_t px, int32_t py) {
        cache->DrawCharacter(board, px, py, index, GraphicIndex, Facing, AnimFrame, mode);
    };
    drawAt(x, y);
    const int32_t width = GameMap->GetWidth();
    const int32_t height = GameMap->GetHeight();
    // A looping map this small is hardly larger than the screen, so a character at one edge can
    // show at the opposite edge as well. Copies go only right and down, because the screen
    // position was already brought to the low end of its range.
    const bool copyX = GameMap->LoopsX() && width <= 21;
    const bool copyY = GameMap->LoopsY() && height <= 16;
    if (copyX) {
        drawAt(WrapAdd(x, width * 16), y);
        if (copyY) drawAt(WrapAdd(x, width * 16), WrapAdd(y, height * 16));
    }
    if (copyY) drawAt(x, WrapAdd(y, height * 16));
}
