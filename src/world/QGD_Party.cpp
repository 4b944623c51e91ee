/*
 * Drives the hero on the map from the keys or a move route, and follows a step with map scrolling,
 * event starts, terrain damage and the random encounter roll. VehicleKind, Boarding, Aboard,
 * Alighting and Flying together tell how far getting on or off a vehicle has come; the decision
 * key starts such a change and later frames finish it. Menu and encounter are only noted as
 * requests, which UpdateSelfMovement answers once the hero is free. Scroll, pan and step distances
 * share one unit, 1/256 tile, and the hero's place on the screen is X * 256 - ScrollX, held at
 * PanX while the camera follows.
 */
#include "world/QGD_Party.h"

#include <algorithm>
#include <cstdlib>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Event.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_MonGroup.h"
#include "data/QD_System.h"
#include "engine/GR_CharSet.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Unit.h"

TQorgParty* GameParty = nullptr;

namespace {

// In 1/256 tile per frame: level 1 needs 64 frames for a tile (256 / 4), level 6 needs 2 (256 /
// 128).
constexpr int32_t kPanSpeed[6] = {4, 8, 16, 32, 64, 128};
// Indexed by direction: 0 to 3 are up, right, down, left, and 4 to 7 the diagonals up-right,
// down-right, down-left, up-left. An index must be tested against 8 first.
constexpr int32_t kDirDX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int32_t kDirDY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

bool CtrlWalkThrough() {
    return TestPlayMode && MainInput != nullptr && MainInput->IsHeld(ibControl);
}

bool MessageShown() {
    return MessageWindow != nullptr && MessageWindow->IsShown();
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Brings v into -period/2 <= v < period/2 by whole periods.
int64_t Centred(int64_t v, int64_t period) {
    // A period of 0 or less has nothing to wrap by and would divide by zero below.
    if (period <= 0) return v;
    // On a looping map 20 tiles wide the period is 5120: a distance of 4864 becomes (4864 + 2560)
    // % 5120 - 2560 = -256, one tile the other way round.
    int64_t r = (v + period / 2) % period;
    // The remainder takes the sign of the dividend, so a negative one is moved up by a period
    // before the half is taken off again.
    if (r < 0) r += period;
    return r - period / 2;
}

// An active event with a page on (x, y), on the hero's layer or any.
bool SolidEventOn(int32_t x, int32_t y, bool sameLevelOnly) {
    for (int32_t i = 0; i < GameMap->Events->Count(); ++i) {
        const TQorgEventItem* e = GameMap->Events->Items(i);
        if (e->Active && e->ActivePage != nullptr && e->X == x && e->Y == y &&
            (!sameLevelOnly || e->Layer == elSame))
            return true;
    }
    return false;
}

bool VehicleOn(const TQorgShip* vehicle, int32_t mapId, int32_t x, int32_t y) {
    // A vehicle that does not exist stands nowhere, so callers need no null test of their own.
    return vehicle != nullptr && vehicle->MapId == mapId && vehicle->X == x && vehicle->Y == y;
}

}  // namespace

int32_t PanSpeedTable(int32_t speed) {
    // Levels outside 1 to 6 take the nearest end of the table, so the index cannot leave it.
    return kPanSpeed[std::clamp<int32_t>(speed, 1, 6) - 1];
}

TQorgParty::TQorgParty() : TQorgCharacter(0) {
    TQorgParty::Clear();
}

void TQorgParty::Clear() {
    // The base goes first, so that the values set below are the ones that stand.
    TQorgCharacter::Clear();
    Speed = 4;
    Boarding = false;
    Aboard = false;
    VehicleKind = vkNone;
    Alighting = false;
    WalkingSpeed = 4;
    MenuRequested = false;
    CameraFollows = true;
    // Pan and target start equal, which means that no pan is under way.
    PanX = kDefaultPanX;
    PanY = kDefaultPanY;
    PanTargetX = kDefaultPanX;
    PanTargetY = kDefaultPanY;
    PanSpeed = 16;
    EncounterProgress = 0;
    EncounterPending = false;
    MapSaveCount = 0;
    DatabaseSaveCount = 0;
}

void TQorgParty::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    // An id ties a member to its field in the saved record, so renumbering one would part it from
    // data already written. The defaults given here are the values Clear sets; the two have to be
    // changed together. Ids not listed belong to the base character.
    switch (id) {
        case 101:
            v.SetBoolean(&Boarding, false);
            break;
        case 102:
            v.SetBoolean(&Aboard, false);
            break;
        case 103:
            v.SetInteger(&VehicleKind, 0);
            break;
        case 104:
            v.SetBoolean(&Alighting, false);
            break;
        case 105:
            v.SetInteger(&WalkingSpeed, 4);
            break;
        case 108:
            v.SetBoolean(&MenuRequested, false);
            break;
        case 111:
            v.SetBoolean(&CameraFollows, true);
            break;
        case 112:
            v.SetInteger(&PanX, kDefaultPanX);
            break;
        case 113:
            v.SetInteger(&PanY, kDefaultPanY);
            break;
        case 114:
            v.SetInteger(&PanTargetX, kDefaultPanX);
            break;
        case 115:
            v.SetInteger(&PanTargetY, kDefaultPanY);
            break;
        case 121:
            v.SetInteger(&PanSpeed, 16);
            break;
        case 124:
            v.SetInteger(&EncounterProgress, 0);
            break;
        case 125:
            v.SetBoolean(&EncounterPending, false);
            break;
        case 131:
            v.SetInteger(&MapSaveCount, 0);
            break;
        case 132:
            v.SetInteger(&DatabaseSaveCount, 0);
            break;
        default:
            TQorgCharacter::DescribeField(id, v, forReading);
            break;
    }
}

void TQorgParty::LoadFromStream(TStream& stream) {
    TQorgCharacter::LoadFromStream(stream);
    // Comes after the record is read, so the map load meets the restored members and not the
    // cleared ones.
    GameMap->LoadMap(true);
}

void TQorgParty::SaveToStream(TStream& stream) {
    // The counters are taken over just before writing, so the save carries those of the map and
    // database it was made with. Without a map or system record the earlier count is written.
    if (CurrentMap != nullptr) MapSaveCount = CurrentMap->SaveCounter;
    if (DbSystem != nullptr) DatabaseSaveCount = DbSystem->SaveCounter;
    TQorgCharacter::SaveToStream(stream);
}

// ---- Character slots

bool TQorgParty::CollidesWith(TQorgCharacter& other, bool belowBlocks) {
    // Compared by address: the airship never blocks the hero, wherever it stands.
    if (&other == GameAirship) return false;
    return TQorgCharacter::CollidesWith(other, belowBlocks);
}

bool TQorgParty::CanMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Aboard, the vehicle's own rules decide where the party may go. During the boarding step
    // Aboard is still false, so the hero's rules apply, and also when the vehicle object does not
    // exist.
    if (Aboard) {
        if (TQorgShip* vehicle = GetVehicle()) return vehicle->CanMove(x0, y0, x1, y1);
    }
    return TQorgCharacter::CanMove(x0, y0, x1, y1);
}

void TQorgParty::Move(int32_t direction) {
    // A step under way has to end before another begins; without this test terrain damage would be
    // dealt again in the middle of a step.
    if (StepRemaining > 0) return;
    TQorgCharacter::Move(direction);
    // No distance left after Move means that the step was refused, so the ground does nothing.
    // Kinds above vkShip are off the ground and are spared too.
    if (StepRemaining == 0 || VehicleKind > vkShip || DbTerrains == nullptr) return;
    const TQorGroundItem* terrain = DbTerrains->FindItem(GetTerrainId());
    if (terrain == nullptr || terrain->Damage == 0 || GamePartyInfo == nullptr) return;
    for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i) {
        TQorgPlayerItem* member = GamePartyInfo->GetMember(i);
        if (member == nullptr) continue;
        // Positive damage hurts, except members who prevent it, and the red flash is set only when
        // somebody is hurt. Negative damage heals: -5 gives 5 HP.
        if (terrain->Damage > 0) {
            if (member->PreventsTerrainDamage()) continue;
            member->LoseHP(terrain->Damage, false);
            if (GameScreen != nullptr) GameScreen->SetFlash(31, 10, 10, 20, 6);
        } else {
            member->GainHP(WrapNeg(terrain->Damage));
        }
    }
}

void TQorgParty::AdvanceStep(int32_t distance) {
    TQorgCharacter::AdvanceStep(distance);
    if (CameraFollows) {
        // How far the hero is from the camera's anchor point. With X = 12, ScrollX = 512 and PanX
        // = 2304 it is 3072 - 512 - 2304 = 256, one tile to the right of it.
        int64_t h = static_cast<int64_t>(X) * 256 - GameMap->ScrollX - PanX;
        int64_t v = static_cast<int64_t>(Y) * 256 - GameMap->ScrollY - PanY;
        // Where the map loops, X jumps from one edge to the other; the distance is taken the short
        // way round so that its sign still tells the right side.
        if (GameMap->LoopsX()) h = Centred(h, static_cast<int64_t>(GameMap->GetWidth()) * 256);
        if (GameMap->LoopsY()) v = Centred(v, static_cast<int64_t>(GameMap->GetHeight()) * 256);
        if (Direction < 8) {
            const int32_t dx = kDirDX[Direction];
            const int32_t dy = kDirDY[Direction];
            // The map scrolls only when the hero is past the anchor in the direction of the step.
            // Near a map edge, where the view has stopped, the hero therefore walks back to the
            // anchor before the view moves again.
            if (dy < 0 && v < 0) GameMap->ScrollUp(distance);
            if (dx > 0 && h > 0) GameMap->ScrollRight(distance);
            if (dy > 0 && v > 0) GameMap->ScrollDown(distance);
            if (dx < 0 && h < 0) GameMap->ScrollLeft(distance);
        }
    }
    // No distance left means the step is complete. Steps of a forced route start no touch events
    // here.
    if (StepRemaining == 0 && !ForcedRouteActive) {
        TriggerEventsHere(etHeroTouch, false);
        TriggerEventsHere(etEventTouch, false);
    }
}

void TQorgParty::UpdateSelfMovement() {
    // A rising or landing airship takes up the whole frame: no route, event or key is handled
    // meanwhile.
    if (UpdateAirship()) return;
    RunMoveRoute(MoveRoute, RouteIndex, true);
    if (FieldScripterIsRunning()) {
        // A menu request made before the script began is dropped, or the menu would open as soon
        // as the script ends.
        MenuRequested = false;
        return;
    }
    // Unlike the script case above, a waiting menu request or encounter is kept through these
    // states.
    if (Running || ForcedRouteActive || MessageShown()) return;
    // The encounter goes before the menu and cancels its request. If no battle comes of it, for
    // example because no troop fits the terrain, the frame goes on with the keys.
    if (EncounterPending) {
        MenuRequested = false;
        StartEncounter();
        if (GameSystem->Scene == scBattle) return;
    }
    if (MenuRequested) {
        MenuRequested = false;
        GameSystem->Scene = scMenu;
        ResetStepAnimation();
        GameSystem->PlaySound(GameSystem->DecisionSound());
        return;
    }
    // Tested while the hero stands free too, so an event that has come onto this tile is noticed
    // without a step.
    TriggerEventsHere(etEventTouch, false);
    // An event about to start holds the keys back for this frame; otherwise the hero could walk
    // away before it runs.
    if (GameCommonEvents != nullptr) {
        for (int32_t i = 0; i < GameCommonEvents->Count(); ++i)
            if (GameCommonEvents->Items(i)->IsAutoStartReady()) return;
    }
    for (int32_t i = 0; i < GameMap->Events->Count(); ++i)
        if (GameMap->Events->Items(i)->StartRequested) return;

    // The walk-through key of test play counts for this one move; afterwards Through goes back to
    // what the route asked for.
    Through = RouteThrough || CtrlWalkThrough();
    const int32_t input = MainInput != nullptr ? MainInput->Direction : 0;
    // The numbers lie as on a numeric keypad. Diagonal values match no case and move nobody.
    switch (input) {
        case 2:
            Move(drDown);
            break;
        case 4:
            Move(drLeft);
            break;
        case 6:
            Move(drRight);
            break;
        case 8:
            Move(drUp);
            break;
        default:
            break;
    }
    Through = RouteThrough;
    // A step has begun: it is counted, members take their walking damage and the encounter is
    // rolled. The return keeps the touch and decision tests below for frames without a step.
    if (StepRemaining > 0) {
        if (GamePartyInfo != nullptr) {
            GamePartyInfo->AddStep();
            for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i)
                if (TQorgPlayerItem* member = GamePartyInfo->GetMember(i))
                    member->ApplyWalkDamage();
        }
        CheckEncounter();
        return;
    }
    // A direction is held but no step came of it, so the hero pushes against the tile ahead and
    // may touch an event there.
    if (input != 0) {
        TriggerEventsAhead(etHeroTouch, false);
        TriggerEventsAhead(etEventTouch, false);
    }
    // Boarding or leaving comes first and uses the key up; events are tried only when it returns
    // false.
    if (MainInput != nullptr && MainInput->IsPressed(ibDecision) && !BoardOrLeaveVehicle()) {
        TriggerEventsAhead(etHeroTouch, true);
        TriggerEventsAhead(etEventTouch, true);
        TriggerEventsHere(etActionKey, true);
        TriggerEventsAhead(etActionKey, true);
    }
}

void TQorgParty::SetGraphic(const AnsiString& name, int32_t index) {
    // From the start of boarding until the vehicle is left, a change of graphic goes to the
    // vehicle and the hero's own stays as it was.
    if (VehicleKind != vkNone) {
        if (TQorgShip* vehicle = GetVehicle()) {
            vehicle->SetGraphic(name, index);
            return;
        }
    }
    TQorgCharacter::SetGraphic(name, index);
}

void TQorgParty::SetPosition(int32_t mapId, int32_t x, int32_t y) {
    // Kept before the base call stores the new map; the comparison below tells a move within the
    // map from a change of map.
    const int32_t oldMap = MapId;
    TQorgCharacter::SetPosition(mapId, x, y);
    EncounterProgress = 0;
    MenuRequested = false;
    // A vehicle in use comes along, or the party would be parted from it.
    if (TQorgShip* vehicle = GetVehicle()) vehicle->SetPosition(mapId, x, y);
    if (mapId == oldMap) {
        // Puts the hero on the camera's anchor: X = 12 with PanX = 2304 gives a scroll of 768.
        GameMap->SetScrollX(WrapSub(WrapMul(X, 256), PanX));
        GameMap->SetScrollY(WrapSub(WrapMul(Y, 256), PanY));
        if (GamePanorama != nullptr) {
            // The offsets count half as much per unit as the scroll, which gives the half speed of
            // a looping panorama. UpdateParallax has to follow, since it replaces the value on an
            // axis where neither map nor panorama loops.
            GamePanorama->SetOffsetX(GameMap->ScrollX);
            GamePanorama->SetOffsetY(GameMap->ScrollY);
            GamePanorama->UpdateParallax();
        }
    } else {
        ResetStepAnimation();
        // The map has to be loaded before its tree settings are applied.
        GameMap->LoadMap(true);
        ApplyMapTree();
    }
    RefreshGraphic();
}

void TQorgParty::ApplyMapTree() {
    if (MapTree == nullptr) return;
    // Each setting is found on its own: the nearest map on the way up that does not defer to its
    // parent decides it. A map may so keep its own save rule and take its music from two levels
    // higher. A setting that nobody on the way decides keeps its present value.
    bool musicDone = false;
    bool teleportDone = false;
    bool escapeDone = false;
    bool saveDone = false;
    bool backdropDone = false;
    // A parent cycle in a damaged tree would never reach 0.
    const int32_t maxSteps = MapTree->Count();
    int32_t id = MapId;
    for (int32_t step = 0; id != 0 && step < maxSteps; ++step) {
        TQorMapTreeItem* node = MapTree->ItemById(id);
        if (!musicDone && node->MusicMode != mmParent) {
            musicDone = true;
            if (node->MusicMode == mmPlay) {
                // Aboard, the vehicle's music keeps playing; the map's is put aside for
                // PlayVehicleMapMusic to start on leaving.
                if (Aboard)
                    GameSystem->VehicleMapMusic.Assign(node->Music);
                else
                    GameSystem->PlayMusic(node->Music, false);
            }
        }
        if (!teleportDone && node->TeleportMode != mpParent) {
            teleportDone = true;
            GameSystem->TeleportAllowed = node->TeleportMode == mpAllowed;
        }
        if (!escapeDone && node->EscapeMode != mpParent) {
            escapeDone = true;
            GameSystem->EscapeAllowed = node->EscapeMode == mpAllowed;
        }
        if (!saveDone && node->SaveMode != mpParent) {
            saveDone = true;
            GameSystem->SaveAllowed = node->SaveMode == mpAllowed;
        }
        if (!backdropDone && node->BattleBackgroundMode != bmParent) {
            backdropDone = true;
            // Emptied first, so a mode other than bmOwn leaves no picture and StartEncounter falls
            // back on the terrain's backdrop.
            GameSystem->MapBattleBackground.clear();
            if (node->BattleBackgroundMode == bmOwn)
                GameSystem->MapBattleBackground = node->BattleBackground;
        }
        id = node->ParentId;
    }
}

void TQorgParty::Update() {
    if (!Active || UpdatedThisFrame) return;
    TQorgCharacter::Update();
    // Boarding becomes Aboard only when the step onto the vehicle has ended. Until then the hero
    // is still drawn and walks at the old speed.
    if (Boarding && StepRemaining == 0) {
        Boarding = false;
        Aboard = true;
        Facing = drLeft;
        if (TQorgShip* vehicle = GetVehicle()) Speed = vehicle->Speed;
    }
    if (Alighting && StepRemaining == 0) Alighting = false;
    if (Aboard) {
        // Done after the hero has moved, so that the vehicle takes this frame's state.
        if (TQorgShip* vehicle = GetVehicle()) vehicle->SyncWithParty(*this);
    }
    // Camera pan: a move the map refuses (at its edge) is not taken.
    const int32_t speed = std::max(PanSpeed, 1);
    // A smaller PanX puts the hero further left on the screen, so the map scrolls right. The step
    // stops at the target: from 2304 to 2290 at speed 16 the map moves 14, not 16. After a refused
    // move PanX and target still differ, and the next frame tries again.
    if (PanTargetX < PanX) {
        const int32_t next = ClampToInt32(std::max<int64_t>(int64_t{PanX} - speed, PanTargetX));
        if (GameMap->ScrollRight(WrapSub(PanX, next))) PanX = next;
    }
    if (PanX < PanTargetX) {
        const int32_t next = ClampToInt32(std::min<int64_t>(int64_t{PanX} + speed, PanTargetX));
        if (GameMap->ScrollLeft(WrapSub(next, PanX))) PanX = next;
    }
    if (PanTargetY < PanY) {
        const int32_t next = ClampToInt32(std::max<int64_t>(int64_t{PanY} - speed, PanTargetY));
        if (GameMap->ScrollDown(WrapSub(PanY, next))) PanY = next;
    }
    if (PanY < PanTargetY) {
        const int32_t next = ClampToInt32(std::min<int64_t>(int64_t{PanY} + speed, PanTargetY));
        if (GameMap->ScrollUp(WrapSub(next, PanY))) PanY = next;
    }
    // Only notes the wish; the menu itself opens from UpdateSelfMovement once no step, route or
    // message is in the way.
    if (MainInput != nullptr && MainInput->IsPressed(ibCancel) && GameSystem->MenuAllowed &&
        !MessageShown() && !FieldScripterIsRunning())
        MenuRequested = true;
}

void TQorgParty::Draw(TGlimraBoard& board) {
    // Aboard, the vehicle stands for the party on the map.
    if (Aboard || Hidden) return;
    TQorgCharacter::Draw(board);
}

// ---- Graphic

void TQorgParty::ResetStepAnimation() {
    AnimFrame = 1;
    AnimCounter = 0;
}

void TQorgParty::RefreshGraphic() {
    TQorgPlayerItem* first = GamePartyInfo != nullptr && GamePartyInfo->MemberCount > 0
                                 ? GamePartyInfo->GetMember(0)
                                 : nullptr;
    // An empty party walks without a picture.
    if (first == nullptr) {
        GraphicName.clear();
        GraphicIndex = 0;
        Transparency = 0;
        return;
    }
    const AnsiString name = first->GetCharsetName();
    if (!name.empty()) {
        if (TQorCharSetGraphic* cache = GameMap->GetCharSetGraphic()) cache->Acquire(name);
    }
    GraphicName = name;
    GraphicIndex = first->GetCharsetIndex();
    Transparency = first->GetCharsetTransparency();
}

// ---- Camera

void TQorgParty::SetPanX(int32_t v) {
    // The target is set along with the pan, or Update would start moving the camera back to the
    // old target.
    PanX = v;
    PanTargetX = v;
}

void TQorgParty::SetPanY(int32_t v) {
    PanY = v;
    PanTargetY = v;
}

void TQorgParty::PanScreen(int32_t direction, int32_t tiles, int32_t speed) {
    const int32_t amount = WrapMul(tiles, 256);
    switch (direction) {
        case drUp:
            // The amount is added to the target, not to the present pan, so a second command
            // during a pan adds up with the first. Looking up moves the hero down the screen,
            // hence the plus; two tiles to the right take 512 off PanTargetX.
            PanTargetY = WrapAdd(PanTargetY, amount);
            break;
        case drRight:
            PanTargetX = WrapSub(PanTargetX, amount);
            break;
        case drDown:
            PanTargetY = WrapSub(PanTargetY, amount);
            break;
        case drLeft:
            PanTargetX = WrapAdd(PanTargetX, amount);
            break;
        default:
            break;
    }
    PanSpeed = PanSpeedTable(speed);
}

void TQorgParty::ResetPan(int32_t speed) {
    // Only the target is reset; Update moves the camera back at the given speed.
    PanTargetX = kDefaultPanX;
    PanTargetY = kDefaultPanY;
    PanSpeed = PanSpeedTable(speed);
}

int32_t TQorgParty::GetPanFramesLeft() const {
    const int64_t speed = std::max(PanSpeed, 1);
    const int64_t dx = std::llabs(int64_t{PanTargetX} - PanX);
    const int64_t dy = std::llabs(int64_t{PanTargetY} - PanY);
    // Both axes move in the same frame, so the longer one decides, and a started frame counts
    // whole. At speed 16, distances of 300 and 64 need 19 and 4 frames, which gives 19.
    return ClampToInt32(std::max((dx + speed - 1) / speed, (dy + speed - 1) / speed));
}

// ---- Vehicles

TQorgShip* TQorgParty::GetVehicle() const {
    // May be nullptr even with a kind set, when that vehicle object does not exist; callers test
    // for it.
    switch (VehicleKind) {
        case vkBoat:
            return GameBoat;
        case vkShip:
            return GameShip;
        case vkAirship:
            return GameAirship;
        default:
            return nullptr;
    }
}

void TQorgParty::PlayVehicleMapMusic() {
    TQorMusic music;
    music.Assign(GameSystem->VehicleMapMusic);
    // Set on a local track, so VehicleMapMusic itself keeps its fade-in.
    music.FadeIn = 0;
    GameSystem->PlayMusic(music, false);
}

bool TQorgParty::TileAhead(int32_t direction, int32_t& x, int32_t& y) const {
    // On false x and y are left untouched, so a caller has to test the result or be sure of the
    // direction.
    if (direction < 0 || direction > 7) return false;
    x = GameMap->WrapX(WrapAdd(X, kDirDX[direction]));
    y = GameMap->WrapY(WrapAdd(Y, kDirDY[direction]));
    return true;
}

bool TQorgParty::BoardOrLeaveVehicle() {
    // Diagonals have no single side to enter or leave by, so the side the hero faces is used.
    if (Direction >= 4) Direction = Facing;
    // A saved facing can be any byte; only the four sides have a tile side
    // to test.
    if (Direction > drLeft) return false;
    int32_t x = 0;
    int32_t y = 0;
    TileAhead(Direction, x, y);
    if (Aboard) {
        TQorgShip* vehicle = GetVehicle();
        if (vehicle == nullptr) return false;
        if (VehicleKind == vkAirship) {
            // While it is still rising or sinking, the airship takes no new command.
            if (vehicle->Ascent > 0 || vehicle->Descent > 0) return false;
            Facing = drLeft;
            // Starts the landing only. UpdateAirship takes 8 off per frame, so after 32 frames it
            // decides whether the ground will do.
            vehicle->Descent = 256;
            return true;
        }
        // The tile ahead entered from the hero's side.
        static constexpr int32_t kEntryBit[4] = {0, 1, 3, 2};
        // The tile is entered through the side opposite to the step: going up (0) tests bit 0, the
        // one kExitBit uses for leaving downwards.
        if (!GameMap->IsPassable(x, y, Id, kEntryBit[Direction])) return false;
        if (SolidEventOn(x, y, true)) return false;
        vehicle->ResetFacing();
        // Cleared before the step so that CanMove asks for the hero's rules, not the vehicle's.
        // The tile has been tested above, so Through can carry the hero over it.
        Aboard = false;
        Alighting = true;
        Speed = WalkingSpeed;
        Through = true;
        Move(Direction);
        Through = RouteThrough;
        VehicleKind = vkNone;
        PlayVehicleMapMusic();
        return true;
    }
    // The airship is entered from its own tile, so no boarding step is needed and the party is
    // aboard at once.
    if (GameAirship != nullptr && GameAirship->MapId == MapId && IsOnTileOf(*GameAirship)) {
        VehicleKind = vkAirship;
        Aboard = true;
        Facing = drLeft;
        GameAirship->Ascent = 256;
        Flying = true;
        GameAirship->Flying = true;
        // Landing gives the walking speed back.
        WalkingSpeed = Speed;
        Speed = GameAirship->Speed;
        // The track playing now is kept before the airship's replaces it, to come back after the
        // landing.
        GameSystem->VehicleMapMusic.Assign(GameSystem->CurrentMusic);
        GameSystem->PlayMusic(GameSystem->AirshipMusic(), false);
        return true;
    }
    // The hero's own tile left through the side of Direction.
    static constexpr int32_t kExitBit[4] = {3, 2, 0, 1};
    if (!GameMap->IsPassable(X, Y, Id, kExitBit[Direction])) return false;
    int32_t kind = vkNone;
    // If boat and ship share the tile, the later test wins and the ship is taken.
    if (VehicleOn(GameBoat, MapId, x, y)) kind = vkBoat;
    if (VehicleOn(GameShip, MapId, x, y)) kind = vkShip;
    if (kind == vkNone) return false;
    VehicleKind = kind;
    // The vehicle and the water under it could refuse the step, so it is made in Through mode.
    Through = true;
    Move(Direction);
    Through = Hidden || RouteThrough;
    Boarding = true;
    // Speed itself changes only when Update ends the boarding; here the walking speed is put by
    // for leaving.
    WalkingSpeed = Speed;
    GameSystem->VehicleMapMusic.Assign(GameSystem->CurrentMusic);
    GameSystem->PlayMusic(kind == vkBoat ? GameSystem->BoatMusic() : GameSystem->ShipMusic(),
                          false);
    return true;
}

void TQorgParty::LeaveVehicle() {
    // Gets off on the spot, without a step or a test of the tile. A boarding step still under way
    // is not broken off.
    if (!Aboard) return;
    if (GameAirship != nullptr) GameAirship->Descent = 0;
    Aboard = false;
    // Has to come before VehicleKind is cleared, since GetVehicle looks the vehicle up by it.
    if (TQorgShip* vehicle = GetVehicle()) vehicle->ResetFacing();
    VehicleKind = vkNone;
    Speed = WalkingSpeed;
    Flying = false;
    if (GameAirship != nullptr) GameAirship->Flying = false;
    PlayVehicleMapMusic();
}

bool TQorgParty::UpdateAirship() {
    if (!Flying || GameAirship == nullptr) return false;
    TQorgShip& airship = *GameAirship;
    if (airship.Ascent > 0) {
        // From 256 in steps of 8 the rise takes 32 frames; true tells UpdateSelfMovement that the
        // frame is used up.
        airship.Ascent = WrapSub(airship.Ascent, 8);
        return true;
    }
    if (airship.Descent > 0) {
        airship.Descent = WrapSub(airship.Descent, 8);
        if (airship.Descent <= 0) {
            airship.Descent = 0;
            // The ground is judged only at the end of the descent. If it will not do, the airship
            // rises again with the party still aboard.
            if (CanLandAirship()) {
                Aboard = false;
                Facing = drDown;
                VehicleKind = vkNone;
                Speed = WalkingSpeed;
                Flying = false;
                airship.Flying = false;
                airship.ResetFacing();
                PlayVehicleMapMusic();
            } else {
                airship.Ascent = 256;
            }
        }
        return true;
    }
    return false;
}

bool TQorgParty::CanLandAirship() const {
    const TQorGroundItem* terrain =
        DbTerrains != nullptr ? DbTerrains->FindItem(GetTerrainId()) : nullptr;
    if (terrain == nullptr || !terrain->AirshipLanding) return false;
    // Events on every layer count here, unlike on leaving a boat, where only those on the hero's
    // layer do.
    if (SolidEventOn(X, Y, false)) return false;
    if (VehicleOn(GameBoat, MapId, X, Y) || VehicleOn(GameShip, MapId, X, Y)) return false;
    // One open side is enough, but both the upper and the lower tile must have one.
    if ((GameMap->UpperFlagsOfTile(GameMap->GetUpperTile(X, Y)) & pfAllSides) == 0) return false;
    return (GameMap->LowerFlagsOfTile(GameMap->GetLowerTile(X, Y)) & pfAllSides) != 0;
}

// ---- Events and encounters

bool TQorgParty::StartEventsOn(int32_t x, int32_t y, bool sameLevel, int32_t trigger,
                               bool byDecision) {
    bool any = false;
    for (int32_t i = 0; i < GameMap->Events->Count(); ++i) {
        TQorgEventItem* e = GameMap->Events->Items(i);
        if (!e->Active || e->ActivePage == nullptr || e->X != x || e->Y != y) continue;
        if ((e->Layer == elSame) != sameLevel || e->GetTrigger() != trigger) continue;
        // A started event cancels an encounter rolled on the same step. The loop goes on, so all
        // matching events on the tile start.
        EncounterPending = false;
        e->Start();
        e->StartedByDecision = byDecision;
        any = true;
    }
    return any;
}

bool TQorgParty::TriggerEventsHere(int32_t trigger, bool byDecision) {
    // In the airship the party passes over events without starting them.
    if (VehicleKind == vkAirship) return false;
    // Only events above or below the hero share the tile with him; those on his own layer are met
    // by TriggerEventsAhead.
    return StartEventsOn(X, Y, false, trigger, byDecision);
}

bool TQorgParty::TriggerEventsAhead(int32_t trigger, bool byDecision) {
    if (VehicleKind == vkAirship) return false;
    int32_t x = 0;
    int32_t y = 0;
    if (!TileAhead(Direction, x, y)) return false;
    // Looks at four tiles at most, the one ahead and three more behind counters. Other triggers
    // than the action key end after the first tile.
    for (int32_t tiles = 0; tiles < 4; ++tiles) {
        if (StartEventsOn(x, y, true, trigger, byDecision)) return true;
        // The decision key reaches across counter tiles.
        if (trigger != etActionKey ||
            (GameMap->UpperFlagsOfTile(GameMap->GetUpperTile(x, y)) & pfCounter) == 0)
            return false;
        x = GameMap->WrapX(WrapAdd(x, kDirDX[Direction]));
        y = GameMap->WrapY(WrapAdd(y, kDirDY[Direction]));
    }
    return false;
}

void TQorgParty::CheckEncounter() {
    if (CtrlWalkThrough() || Flying) return;
    const int32_t steps = GameMap->GetEncounterSteps();
    // 0 turns encounters off, and would divide by zero below.
    if (steps == 0) return;
    const TQorGroundItem* terrain =
        DbTerrains != nullptr ? DbTerrains->FindItem(GetTerrainId()) : nullptr;
    const int32_t rate = terrain != nullptr ? terrain->EncounterRate : 0;
    // Grows by the terrain's rate with each rolled step, so a long walk without a battle reaches
    // the higher chances below.
    EncounterProgress = WrapAdd(EncounterProgress, rate);
    const long double base = 1.0L / steps;
    const int64_t progress = EncounterProgress;
    long double p;
    if (progress < 20LL * steps)
        p = base / 2;
    else if (progress < 50LL * steps)
        p = base / 1.5L;
    else if (progress < 100LL * steps)
        p = base / 1.2L;
    else if (progress < 200LL * steps)
        p = base * 1.2L;
    else
        p = base * 1.5L;
    // With 32 steps and rate 100, the first step has progress 100, below 640, so p is 1/64 and
    // 15.625 is compared: the draws 0 to 15 win, 16 in 1000. On the seventh step 700 passes 640, p
    // is 1/48 and 21 draws win. Without a terrain record the rate is 0 and no draw wins.
    if (static_cast<long double>(rate) * p / 100 * 1000 > Random(1000)) {
        EncounterProgress = 0;
        EncounterPending = true;
    }
}

void TQorgParty::StartEncounter() {
    // Cleared before the tests, so an encounter that finds no troop is dropped and not tried again
    // every frame.
    EncounterPending = false;
    if (MapTree == nullptr || DbTroops == nullptr) return;
    const int32_t terrainId = GetTerrainId();
    std::vector<int32_t> candidates;
    for (int32_t n = 0; n < MapTree->Count(); ++n) {
        const TQorMapTreeItem* node = MapTree->Items(n);
        const bool here = node->Id == MapId;
        // Areas of this map add their troops while the hero is inside. The right and bottom edges
        // are outside: from 5 to 8 covers columns 5, 6 and 7.
        const bool area = node->IsArea() && node->ParentId == MapId && node->AreaRect[0] <= X &&
                          X < node->AreaRect[2] && node->AreaRect[1] <= Y && Y < node->AreaRect[3];
        if (!here && !area) continue;
        for (int32_t k = 0; k < node->Encounters.Count(); ++k) {
            const int32_t troopId = node->Encounters.Items(k)->TroopId;
            const TQorMonGroupItem* troop = DbTroops->FindItem(troopId);
            // Only troops that may appear on this terrain are kept. A troop listed twice, say by
            // the map and an area, is entered twice and is drawn twice as often.
            if (troop != nullptr && troop->TerrainFlag(terrainId) != 0)
                candidates.push_back(troopId);
        }
    }
    if (candidates.empty()) return;
    const int32_t troopId =
        candidates[static_cast<size_t>(Random(static_cast<int32_t>(candidates.size())))];
    AnsiString backdrop;
    // The backdrop ApplyMapTree found for the map goes before the terrain's; with neither the name
    // stays empty.
    if (!GameSystem->MapBattleBackground.empty()) {
        backdrop = GameSystem->MapBattleBackground;
    } else if (DbTerrains != nullptr) {
        if (const TQorGroundItem* terrain = DbTerrains->FindItem(terrainId))
            backdrop = terrain->Backdrop;
    }
    // One encounter in 32 on average gives the first strike.
    const bool firstStrike = Random(32) == 0;
    if (BattleScene != nullptr) {
        // The battle scene's settings have to be complete before StartBattle is called.
        BattleScene->TroopId = troopId;
        BattleScene->BackdropName = backdrop;
        BattleScene->CanEscape = true;
        if (FieldScene != nullptr) {
            BattleScene->ContinueOnDefeat = false;
            BattleScene->FirstStrike = firstStrike;
            BattleScene->ResultTarget = {};  // encounters keep no result
            FieldScene->StartBattle();
            return;
        }
    }
    GameSystem->Scene = scBattle;
}
