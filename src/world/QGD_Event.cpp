/*
 * Picks the active page of each map event, copies the page's look and movement settings into the
 * character, and moves and starts the event by them. RefreshPage chooses and ApplyPage copies.
 * Update gives a parallel page's script its pass and then runs the base character's frame, whose
 * self movement is UpdateSelfMovement here. Start only raises StartRequested and Running; it runs
 * no script itself. Scripts and route commands can change or remove ActivePage, so it is tested
 * again after them.
 */
#include "world/QGD_Event.h"

#include <algorithm>

#include "data/QD_Event.h"
#include "data/QD_Map.h"
#include "main/QGD_System.h"
#include "platform/RunTime.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"

namespace {

// 32-bit counters that saves and pages can push to the edge.
int32_t PlusWait(int32_t wait, int32_t extra) {
    return WrapAdd(wait, extra);
}

// The page's random-mover wait: 3/5 to 6/5 of the frequency's pause.
int32_t RandomMoverWait(int32_t frequency) {
    // The factor is 3 to 6 and multiplies before the division: a pause of 256 gives 153, 204, 256
    // or 307 frames.
    return WrapMul(Random(4) + 3, MoveWaitTable(frequency)) / 5;
}

// The map file's counter as the game was saved; a fresh hero's 0 while
// there is none.
int32_t SavedMapSaveCount() {
    return GameParty != nullptr ? GameParty->MapSaveCount : 0;
}

}  // namespace

// ---- TQorgEventItem

TQorgEventItem::TQorgEventItem(int32_t id)
    : TQorgCharacter(id), Interpreter(CreateEventScripter()) {
    // The interpreter has to exist by now, because Clear picks a page and ApplyPage clears the
    // interpreter.
    Clear();
}

void TQorgEventItem::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 101:
            v.SetBoolean(&StartRequested, false);
            break;
        case 102:
            v.SetInteger(&PageRouteIndex, 0);
            break;
        case 103:
            v.SetBoolean(&StartedByDecision, false);
            break;
        case 108:
            v.SetRecord(Interpreter.get());
            break;
        default:
            // Ids below 101 belong to the base character; other unknown ids are skipped.
            if (id < 101) TQorgCharacter::DescribeField(id, v, forReading);
            break;
    }
}

void TQorgEventItem::Clear() {
    TQorgCharacter::Clear();
    // The base Clear has to come first, since it resets the position that the map's event now
    // supplies.
    MapEvent = CurrentMap->Events.ItemById(Id);
    X = MapEvent->X;
    Y = MapEvent->Y;
    StartRequested = false;
    PageRouteIndex = 0;
    StartedByDecision = false;
    RefreshPage();
}

void TQorgEventItem::LoadFromStream(TStream& stream) {
    TQorgCharacter::LoadFromStream(stream);
    if (PageRouteIndex < 0) PageRouteIndex = 0;
    MapEvent = CurrentMap->Events.ItemById(Id);
    // If the choice is still the active page, the loaded position, waits and script stay
    // untouched. A different page overwrites them with its own settings.
    RefreshPage();
}

// Every flagged condition must hold, so a page without flags qualifies at once. A variable has to
// reach its value; the timer has to be at or below its own: with 10 seconds set, 10 qualifies and
// 11 does not.
bool TQorgEventItem::PageQualifies(const TQorEventPageItem& page) const {
    const TQorEventCondition& c = page.Condition;
    if ((c.Flags & ecSwitchA) && GameSystem->GetSwitch(c.SwitchA) == 0) return false;
    if ((c.Flags & ecSwitchB) && GameSystem->GetSwitch(c.SwitchB) == 0) return false;
    if ((c.Flags & ecVariable) && GameSystem->GetVariable(c.VariableId) < c.VariableValue) {
        return false;
    }
    // Without party data these three conditions count as unmet, which also keeps the lines below
    // from using a null pointer.
    if ((c.Flags & (ecItem | ecActor | ecTimer)) != 0 && GamePartyInfo == nullptr) return false;
    if ((c.Flags & ecItem) && !GamePartyInfo->HasItem(c.ItemId)) return false;
    if ((c.Flags & ecActor) && !GamePartyInfo->IsMember(c.ActorId)) return false;
    if ((c.Flags & ecTimer) && GamePartyInfo->GetTimerSeconds() > c.TimerSeconds) return false;
    return true;
}

void TQorgEventItem::RefreshPage() {
    TQorEventPageItem* chosen = nullptr;
    if (MapEvent != nullptr) {
        // By list position, the last page first, so that a damaged file's
        // gaps or repeats in the page Ids cannot hide a page.
        for (int i = MapEvent->Pages.Count() - 1; i >= 0; --i) {
            TQorEventPageItem* page = MapEvent->Pages.Items(i);
            if (PageQualifies(*page)) {
                chosen = page;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        StartRequested = false;
        Running = false;
        // With the pointer gone, a page that qualifies again later is applied from scratch, its
        // custom route starting at 0.
        ActivePage = nullptr;
        Through = true;
        return;
    }
    // Refreshing the same page must change nothing, or each refresh would restart its wait, its
    // script and any pending start.
    if (chosen == ActivePage) return;
    ApplyPage(*chosen);
}

void TQorgEventItem::ApplyPage(TQorEventPageItem& page) {
    TQorEventPageItem* old = ActivePage;
    ActivePage = &page;
    StartRequested = false;
    Running = false;
    GraphicName = page.GraphicName;
    GraphicIndex = page.GraphicIndex;
    // An event in the middle of a step keeps its direction. One standing still also keeps the way
    // it has turned, unless the new page differs from the old in direction or pattern.
    if (StepRemaining == 0 &&
        (old == nullptr || old->Direction != page.Direction || old->Pattern != page.Pattern)) {
        Direction = page.Direction;
        Facing = page.Direction;
    }
    // Other animation types go on from the frame they had.
    if (page.AnimationType == atFixedGraphic || page.AnimationType == atSpinning) {
        AnimFrame = page.Pattern;
    }
    Transparency = page.Transparent ? 3 : 0;
    Frequency = page.MoveFrequency;
    Layer = page.Layer;
    OverlapForbidden = page.ForbidOverlap != 0;
    AnimationType = page.AnimationType;
    FixedDirection = page.AnimationType == atFixedDirMoving ||
                     page.AnimationType == atFixedDirAlways || page.AnimationType == atFixedGraphic;
    // Unlike Direction above, this applies even in the middle of a step.
    if (FixedDirection) Facing = page.Direction;
    Speed = page.MoveSpeed;
    if (page.MoveType == mtRandom) {
        MoveWait = RandomMoverWait(Frequency);
    } else if (page.MoveType == mtCustom) {
        MoveWait = MoveWaitTable(Frequency) / 2;
    } else {
        MoveWait = MoveWaitTable(Frequency);
    }
    // Two pages with the same route commands share their progress, so the event carries on where
    // it was instead of starting over.
    if (old == nullptr || !old->MoveRoute.SameCommands(page.MoveRoute)) PageRouteIndex = 0;
    // Also takes back the true that RefreshPage sets while no page qualifies.
    Through = RouteThrough;
    Interpreter->Clear();
}

int32_t TQorgEventItem::GetPageId() const {
    return ActivePage != nullptr ? ActivePage->Id : 0;
}

int32_t TQorgEventItem::GetTrigger() const {
    return ActivePage != nullptr ? static_cast<int32_t>(ActivePage->Trigger) : int32_t{etNone};
}

void TQorgEventItem::Start() {
    // A start already pending is not requested twice, so callers may ask again every frame.
    if (!Active || StartRequested || ActivePage == nullptr) return;
    // A script of the end line alone (or, damaged, of nothing) has nothing
    // to run.
    if (ActivePage->Lines.Count() <= 1) return;
    StartRequested = true;
    Running = true;
    const int32_t trigger = ActivePage->Trigger;
    // Only Facing turns to the hero; Direction keeps the event's heading.
    if ((trigger == etActionKey || trigger == etHeroTouch || trigger == etEventTouch) &&
        !FixedDirection && ActivePage->AnimationType != atSpinning) {
        if (const TQorgCharacter* hero = GameParty) {
            Facing = static_cast<uint8_t>(DirectionTowards(hero->X, hero->Y));
        }
    }
}

bool TQorgEventItem::HeroOn(int32_t x, int32_t y) {
    const TQorgCharacter* hero = GameParty;
    return hero != nullptr && hero->X == x && hero->Y == y;
}

// Covers events above or below the hero's layer, which can share a tile with the hero. A hero on a
// forced route sets nothing off.
bool TQorgEventItem::CheckTouchHere() {
    if (FieldScripterIsRunning()) return false;
    const TQorgCharacter* hero = GameParty;
    if (hero == nullptr || !HeroOn(X, Y) || Layer == elSame || GetTrigger() != etEventTouch ||
        hero->ForcedRouteActive) {
        return false;
    }
    MoveCounter = 0;
    Start();
    return true;
}

// Covers events on the hero's own layer, by testing the next tile in Direction: from (5, 7),
// direction 1 tests (6, 7) and direction 7 tests (4, 6). A direction outside the table tests the
// event's own tile.
bool TQorgEventItem::CheckTouchAhead() {
    if (FieldScripterIsRunning()) return false;
    // One step in Direction, both coordinates for a diagonal.
    static constexpr int32_t kDx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    static constexpr int32_t kDy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
    int32_t x = X;
    int32_t y = Y;
    if (Direction < 8) {
        x = WrapAdd(x, kDx[Direction]);
        y = WrapAdd(y, kDy[Direction]);
    }
    x = GameMap->WrapX(x);
    y = GameMap->WrapY(y);
    if (!HeroOn(x, y) || Layer != elSame || GetTrigger() != etEventTouch) return false;
    MoveCounter = 0;
    Start();
    return true;
}

void TQorgEventItem::Move(int32_t direction) {
    TQorgCharacter::Move(direction);
    // No step in progress after the base call means the way was blocked, perhaps by the hero.
    if (StepRemaining == 0) CheckTouchAhead();
}

void TQorgEventItem::UpdateFacing() {
    // A spinning event's Facing belongs to the spin, so steps and turns leave it alone.
    if (ActivePage != nullptr && ActivePage->AnimationType != atSpinning) {
        TQorgCharacter::UpdateFacing();
    }
}

void TQorgEventItem::Update() {
    // Collision tests may have updated the event earlier in this frame; a
    // second call must not give its parallel script a second pass.
    if (!Active || ActivePage == nullptr || UpdatedThisFrame) return;
    if (ActivePage->Trigger == etParallel) {
        if (!Interpreter->IsRunning()) Interpreter->Start(Id, ActivePage->Lines);
        Interpreter->Update();
        // The script may have switched the page off, erased the event or
        // moved the hero to another map (which detaches this event).
        if (!Active || ActivePage == nullptr) return;
    }
    TQorgCharacter::Update();
}

void TQorgEventItem::Draw(TGlimraBoard& board) {
    if (ActivePage != nullptr) TQorgCharacter::Draw(board);
}

void TQorgEventItem::UpdateSelfMovement() {
    if (ActivePage == nullptr) return;
    // The forced route goes first; while it is active, the page's own movement is held back
    // further down.
    RunMoveRoute(MoveRoute, RouteIndex, true);
    // A route command may have switched the page, or left none.
    if (ActivePage == nullptr) return;
    if (ActivePage->Trigger == etAutoStart) Start();
    // Touch and page movement are decided only while standing on a tile.
    if (StepRemaining > 0) return;
    CheckTouchHere();
    if (ActivePage == nullptr) return;
    const int32_t moveType = ActivePage->MoveType;
    if (Running || ForcedRouteActive || moveType == mtFixed || MoveCounter < MoveWait ||
        (FieldScripterIsRunning() && !GameSystem->MessageEventsContinue)) {
        return;
    }
    // Kept so that a blocked attempt can be undone at the end.
    const uint8_t saved = Direction;
    switch (moveType) {
        case mtRandom: {
            // Of ten draws, two turn left, two right, one around, three go straight on and two
            // rest. A rest sets the counter partway into the wait, so the next attempt comes
            // sooner than after a step.
            const int32_t r = Random(10);
            if (r <= 1) {
                TurnLeft();
            } else if (r <= 3) {
                TurnRight();
            } else if (r == 4) {
                TurnAround();
            } else if (r >= 8) {
                MoveCounter = Random(std::max(MoveWait, 0));
                return;
            }
            Move(Direction);
            break;
        }
        case mtVertical:
        case mtHorizontal: {
            if (moveType == mtVertical) {
                if (Direction != drUp && Direction != drDown) Direction = drDown;
            } else if (Direction != drLeft && Direction != drRight) {
                Direction = drRight;
            }
            Move(Direction);
            // A blocked mover retries its way for 20 more frames before trying the opposite one:
            // with a pause of 256, it reverses once the counter reaches 276.
            if (StepRemaining == 0 && MoveCounter >= PlusWait(MoveWaitTable(Frequency), 20)) {
                TurnAround();
                Move(Direction);
            }
            break;
        }
        case mtTowardHero:
        case mtAwayFromHero: {
            if (!IsOnScreen()) {
                FaceRandom();
            } else {
                // On screen, one draw in ten turns at random, one keeps the direction and eight
                // follow or flee the hero.
                const int32_t r = Random(10);
                if (r == 0) {
                    FaceRandom();
                } else if (r >= 2) {
                    if (moveType == mtTowardHero) {
                        FaceHero();
                    } else {
                        FaceAwayFromHero();
                    }
                }
            }
            Move(Direction);
            break;
        }
        case mtCustom:
            // The page route advances its own index, apart from RouteIndex, and returns before the
            // blocked-step handling below.
            RunMoveRoute(ActivePage->MoveRoute, PageRouteIndex, false);
            return;
        default:
            // A move type no page has: the event stands.
            return;
    }
    if (StepRemaining == 0) {
        // After a failed attempt the old direction returns and the next frame tries again, until
        // 60 frames past the pause; then the counter restarts and the new direction stays. A
        // requested start also skips the restoring, so the event keeps facing the hero.
        if (StartRequested || MoveCounter >= PlusWait(MoveWaitTable(Frequency), 60)) {
            MoveCounter = 0;
        } else {
            Direction = saved;
            if (!FixedDirection) Facing = saved;
        }
    } else {
        // Each step taken sets the next wait, drawn anew for random movers.
        MoveWait = moveType == mtRandom ? RandomMoverWait(Frequency) : MoveWaitTable(Frequency);
    }
}

// ---- TQorgEvent

TQorgEventItem* TQorgEvent::GetItem(int index) const {
    return RequireAt(index, "Map event at position %d not found");
}

TQorgEventItem* TQorgEvent::GetItemById(int32_t id) const {
    return RequireById(id, "Map event %d not found");
}

void TQorgEvent::RefreshPages() {
    for (int i = 0; i < Count(); ++i) Items(i)->RefreshPage();
}

void TQorgEvent::LoadFromStream(TStream& stream) {
    // State saved for a different edition of the map is not read; the events stay as they are.
    if (CurrentMap == nullptr || SavedMapSaveCount() != CurrentMap->SaveCounter) return;
    TCatalog::LoadFromStream(stream);
}
