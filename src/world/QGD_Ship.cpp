/*
 * Gives a vehicle its own state on top of the general map character: where it starts, which
 * graphic it shows, how its frames advance and how it is drawn in the air. Clear and
 * LoadFromStream both finish in RefreshGraphic, which turns the event override or the database
 * entry into the GraphicName and GraphicIndex that Draw uses. While the vehicle is ridden,
 * SyncWithParty copies the hero's place and step into it and runs the animation. Draw turns Ascent
 * and Descent into a height above the tile.
 */
#include "world/QGD_Ship.h"

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_System.h"
#include "engine/GR_CharSet.h"
#include "main/QGD_System.h"
#include "platform/RunTime.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_Screen.h"

TQorgShip* GameBoat = nullptr;
TQorgShip* GameShip = nullptr;
TQorgShip* GameAirship = nullptr;

namespace {

constexpr int32_t kShadowHeight = 256;

}  // namespace

// Kind is set in the initializer list because Clear already picks the start position, speed and
// graphic by it.
TQorgShip::TQorgShip(int32_t kind) : TQorgCharacter(0), Kind(kind) {
    Clear();
}

void TQorgShip::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 101:
            v.SetInteger(&Kind, 0);
            break;
        case 106:
            v.SetInteger(&Ascent, 0);
            break;
        case 107:
            v.SetInteger(&Descent, 0);
            break;
        case 111:
            v.SetString(&GraphicOverrideName, true);
            break;
        case 112:
            v.SetInteger(&GraphicOverrideIndex, 0);
            break;
        default:
            // Ids below 101 go to the character's record; other ids without a case here stay
            // undescribed.
            if (id < 101) TQorgCharacter::DescribeField(id, v, forReading);
            break;
    }
}

void TQorgShip::Clear() {
    TQorgCharacter::Clear();
    // Without a map tree, or with an unknown kind, map and tile stay as the base Clear left them.
    if (MapTree != nullptr) {
        const TQorMapStartPosition& start = MapTree->StartPosition;
        switch (Kind) {
            case vkBoat:
                MapId = start.BoatMapId;
                X = start.BoatX;
                Y = start.BoatY;
                break;
            case vkShip:
                MapId = start.ShipMapId;
                X = start.ShipX;
                Y = start.ShipY;
                break;
            case vkAirship:
                MapId = start.AirshipMapId;
                X = start.AirshipX;
                Y = start.AirshipY;
                break;
            default:
                break;
        }
    }
    Speed = Kind == vkAirship ? 5 : 4;
    ResetFacing();
    Ascent = 0;
    Descent = 0;
    // The override has to go before RefreshGraphic, which would otherwise pick the old name again.
    GraphicOverrideName.clear();
    GraphicOverrideIndex = 0;
    RefreshGraphic();
}

void TQorgShip::LoadFromStream(TStream& stream) {
    TQorgCharacter::LoadFromStream(stream);
    // Worked out again from the loaded override, replacing whatever graphic the character's part
    // left.
    RefreshGraphic();
}

void TQorgShip::ResetFacing() {
    Direction = drLeft;
    Facing = drLeft;
}

AnsiString TQorgShip::DatabaseGraphicName() const {
    if (DbSystem == nullptr) return {};
    switch (Kind) {
        case vkBoat:
            return DbSystem->BoatGraphic;
        case vkShip:
            return DbSystem->ShipGraphic;
        case vkAirship:
            return DbSystem->AirshipGraphic;
        default:
            return {};
    }
}

int32_t TQorgShip::DatabaseGraphicIndex() const {
    if (DbSystem == nullptr) return 0;
    switch (Kind) {
        case vkBoat:
            return DbSystem->BoatIndex;
        case vkShip:
            return DbSystem->ShipIndex;
        case vkAirship:
            return DbSystem->AirshipIndex;
        default:
            return 0;
    }
}

AnsiString TQorgShip::GetGraphicName() const {
    return GraphicOverrideName.empty() ? DatabaseGraphicName() : GraphicOverrideName;
}

int32_t TQorgShip::GetGraphicIndex() const {
    // The name alone decides whether an override is in force: an index stored with an empty name
    // has no effect.
    return GraphicOverrideName.empty() ? DatabaseGraphicIndex() : GraphicOverrideIndex;
}

void TQorgShip::RefreshGraphic() {
    // Through the map file, not the map state: the vehicles are reset before
    // the map state exists.
    const AnsiString name = GetGraphicName();
    if (CurrentMap != nullptr && !name.empty()) CurrentMap->CharSetGraphic.Acquire(name);
    GraphicName = name;
    GraphicIndex = GetGraphicIndex();
}

void TQorgShip::SetGraphicOverride(const AnsiString& name, int32_t index) {
    GraphicOverrideName = name;
    GraphicOverrideIndex = index;
    // Both parts must match: the database's sheet with another index stays an override.
    if (name == DatabaseGraphicName() && index == DatabaseGraphicIndex()) {
        GraphicOverrideName.clear();
        GraphicOverrideIndex = 0;
    }
}

void TQorgShip::SyncWithParty(TQorgCharacter& hero) {
    UpdatedThisFrame = true;
    MapId = hero.MapId;
    X = hero.X;
    Y = hero.Y;
    Direction = hero.Direction;
    Facing = hero.Facing;
    StepRemaining = hero.StepRemaining;
    UpdateAnimation();
    EndMoveRoute();
}

bool TQorgShip::IsOnScreen() {
    const TQorgCharacter* hero = GameParty;
    return hero != nullptr && MapId == hero->MapId && TQorgCharacter::IsOnScreen();
}

bool TQorgShip::CollidesWith(TQorgCharacter& other, bool belowBlocks) {
    // After SyncWithParty the vehicle stands on the hero's own tile, so the two must not block
    // each other.
    if (&other == GameParty) return false;
    return TQorgCharacter::CollidesWith(other, belowBlocks);
}

bool TQorgShip::CanMove(int32_t, int32_t, int32_t x1, int32_t y1) {
    // The start tile is ignored; the target tile and the kind decide. GameMap must exist by now.
    return GameMap->IsPassableForVehicle(*this, Kind, x1, y1);
}

void TQorgShip::UpdateAnimation() {
    const bool animates = Kind == vkBoat || Kind == vkShip || (Kind == vkAirship && Flying);
    if (animates) {
        AnimCounter = WrapAdd(AnimCounter, 1);
        // The counter is raised before the test, so the frame changes on the 12th call while
        // MoveCounter is 0 and on the 16th while it is above 0.
        if ((MoveCounter == 0 && AnimCounter > 11) || (MoveCounter > 0 && AnimCounter > 15)) {
            AnimFrame = WrapAdd(AnimFrame, 1) % 4;
            AnimCounter = 0;
        }
    }
    // Comes last so that it overrides the step above; the zeroed counter makes the next cycle
    // begin with a full wait.
    if (Jumping || (Kind == vkAirship && !Flying)) {
        AnimFrame = 1;
        AnimCounter = 0;
    }
}

void TQorgShip::UpdateSelfMovement() {
    RunMoveRoute(MoveRoute, RouteIndex, true);
}

void TQorgShip::Draw(TGlimraBoard& board) {
    if (!Flying) {
        TQorgCharacter::Draw(board);
        return;
    }
    if (!Active) return;
    const int32_t x = GetScreenX();
    int32_t y = WrapSub(GetScreenY(), GetJumpHeight());
    // The shadow stays on the tile while the airship rises above it. The
    // counters come from saves too: 32-bit arithmetic.
    const int32_t height = Descent > 0 ? Descent : WrapSub(kShadowHeight, Ascent);
    if (GameSystem != nullptr)
        GameSystem->SystemGraphic.DrawShadow(board, WrapSub(x, 8), WrapSub(y, 16), height);
    // Lifted after the shadow, which needs the unraised y. Height 256 raises the sprite 16 pixels,
    // height 64 raises it 4.
    y = WrapSub(y, height / 16);
    if (CurrentMap == nullptr) return;
    TQorCharSetGraphic& cache = CurrentMap->CharSetGraphic;
    int32_t sheet = cache.IndexOf(GraphicName);
    // The sheet may not be in this map's cache yet, so it is acquired and looked up once more. If
    // it is still missing, the sprite is skipped.
    if (sheet < 0) {
        cache.Acquire(GraphicName);
        sheet = cache.IndexOf(GraphicName);
    }
    if (sheet < 0) return;
    TGlimraSheet& sheetRef = cache.Sheets(sheet);
    // The sheet is shared with the characters drawn before, one of which
    // may have left its own flash on it.
    sheetRef.Tone1.SetFlash(0, 0, 0, 0, true);
    if (GameScreen != nullptr) GameScreen->ApplyToneAndFlash(sheetRef);
    cache.TransparencyLevel = Transparency;
    cache.DrawCharacter(board, x, y, sheet, GraphicIndex, Facing, AnimFrame, 0);
}
