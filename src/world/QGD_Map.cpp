/*
 * Combines the loaded map file with the game's own overrides and answers questions about size,
 * tiles, passability, scroll and characters from the two. LoadMap sets the order: the old events
 * are detached, the hero's map is read, the view and panorama are placed, and the new events come
 * last, because each step reads what the one before it set. A tile lookup goes through a
 * substitution table, its result picks flags from the chip set, and the two passability tests
 * decide from those flags. The scroll methods move the view first and pass the step on to
 * panorama, pictures and screen when the view really moved.
 */
#include "world/QGD_Map.h"

#include <algorithm>
#include <numeric>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "platform/RunTime.h"
#include "world/QGD_Character.h"
#include "world/QGD_Event.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

TQorgMap* GameMap = nullptr;

EQorNoMap::EQorNoMap() : Exception("The hero is on no map") {}

namespace {

// Lower tiles (by id mod 50) on which a wall-edge tile under a star tile
// can be walked.
constexpr uint8_t kWallEdgeTable[50] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0,
};

// The % operator keeps the sign of v, so a negative remainder is lifted by n: v = -1 with n = 20
// gives 19, and v = 20 gives 0. n must be above 0, which the callers test first.
int32_t FloorMod(int64_t v, int64_t n) {
    int64_t r = v % n;
    if (r < 0) r += n;
    return static_cast<int32_t>(r);
}

// Scroll limit of one axis: wrapped on a looping axis, else within
// 0..size*256 - screen, the lower bound tested first.
int32_t LimitScroll(int32_t v, int32_t size, bool loops, int32_t screen) {
    // Taken in 64 bits so that size * 256 cannot overflow. A map 25 tiles wide has a span of 6400
    // and, with a screen of 5120, a limit of 1280.
    const int64_t span = static_cast<int64_t>(size) * 256;
    if (loops) return span > 0 ? FloorMod(v, span) : 0;
    const int64_t limit = span - screen;
    // The order matters when the map is smaller than the screen: 10 tiles give 2560 - 5120 =
    // -2560, so v = -5 returns 0 while v = 0 returns -2560.
    if (v < 0) return 0;
    if (v > limit) return static_cast<int32_t>(limit);
    return v;
}

// Refilled on each call, so the list follows the current globals, and entries may be null. The
// order boat, ship, airship fixes the index each vehicle gets in GetCharacter.
TQorgShip* const* Vehicles() {
    static TQorgShip* list[3];
    list[0] = GameBoat;
    list[1] = GameShip;
    list[2] = GameAirship;
    return list;
}

}  // namespace

// Events is created here and again as soon as LoadMap moves it away, so the other methods use it
// without a null test.
TQorgMap::TQorgMap() : Events(std::make_unique<TQorgEvent>()) {
    Clear();
}

// Defined here because the header has TQorgEvent as a forward declaration, and the unique_ptr
// needs the complete type to delete it.
TQorgMap::~TQorgMap() = default;

void TQorgMap::Clear() {
    ScrollX = 0;
    ScrollY = 0;
    EncounterStepsOverride = -1;
    ChipSetId = 0;
    // Entry i holds i, so each tile stands for itself until SubstituteTile changes an entry.
    std::iota(std::begin(LowerSubstitution), std::end(LowerSubstitution), uint8_t{0});
    std::iota(std::begin(UpperSubstitution), std::end(UpperSubstitution), uint8_t{0});
    PanoramaName.clear();
    PanoramaLoopX = false;
    PanoramaLoopY = false;
    PanoramaAutoScrollX = false;
    PanoramaSpeedX = 0;
    PanoramaAutoScrollY = false;
    PanoramaSpeedY = 0;
}

// The ids are the keys of the saved record, so changing one makes existing saves unreadable for
// that field. The defaults given here equal the values Clear sets and must stay in step with them.
void TQorgMap::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&ScrollX, 0);
            break;
        case 2:
            v.SetInteger(&ScrollY, 0);
            break;
        case 3:
            v.SetInteger(&EncounterStepsOverride, -1);
            break;
        case 5:
            v.SetInteger(&ChipSetId, 0);
            break;
        case 11:
            v.SetList(Events.get());
            break;
        case 21:
            v.SetFixed(LowerSubstitution, kSubstitutionSize);
            break;
        case 22:
            v.SetFixed(UpperSubstitution, kSubstitutionSize);
            break;
        case 32:
            v.SetString(&PanoramaName, true);
            break;
        case 33:
            v.SetBoolean(&PanoramaLoopX, false);
            break;
        case 34:
            v.SetBoolean(&PanoramaLoopY, false);
            break;
        case 35:
            v.SetBoolean(&PanoramaAutoScrollX, false);
            break;
        case 36:
            v.SetInteger(&PanoramaSpeedX, 0);
            break;
        case 37:
            v.SetBoolean(&PanoramaAutoScrollY, false);
            break;
        case 38:
            v.SetInteger(&PanoramaSpeedY, 0);
            break;
        default:
            break;
    }
}

void TQorgMap::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    // ChipSet is a pointer and not part of the record, so it is looked up again. Passing the field
    // back to its own setter keeps the override as it was read, with 0 still meaning the map
    // file's chip set.
    SetChipSet(ChipSetId);
}

// ---- Geometry

int32_t TQorgMap::GetWidth() const {
    return CurrentMap != nullptr ? CurrentMap->Width : 0;
}
int32_t TQorgMap::GetHeight() const {
    return CurrentMap != nullptr ? CurrentMap->Height : 0;
}
bool TQorgMap::LoopsX() const {
    return CurrentMap != nullptr && CurrentMap->LoopsHorizontally();
}
bool TQorgMap::LoopsY() const {
    return CurrentMap != nullptr && CurrentMap->LoopsVertically();
}

// A looping axis accepts any coordinate, so callers wrap afterwards. Without a map both sizes are
// 0 and no axis loops, so no position is valid.
bool TQorgMap::IsValidPos(int32_t x, int32_t y) const {
    return (LoopsX() || (x >= 0 && x < GetWidth())) && (LoopsY() || (y >= 0 && y < GetHeight()));
}

// On a looping map 20 tiles wide, x = -1 becomes 19. A coordinate off a non-looping map comes back
// unchanged, so this does not replace IsValidPos. The test of w keeps FloorMod from dividing by 0.
int32_t TQorgMap::WrapX(int32_t x) const {
    const int32_t w = GetWidth();
    return LoopsX() && w > 0 ? FloorMod(x, w) : x;
}

int32_t TQorgMap::WrapY(int32_t y) const {
    const int32_t h = GetHeight();
    return LoopsY() && h > 0 ? FloorMod(y, h) : y;
}

// ---- Tiles

int32_t TQorgMap::GetLowerTile(int32_t x, int32_t y) const {
    if (CurrentMap == nullptr) return -1;
    const int32_t t = CurrentMap->LowerLayer.GetTile(x, y);
    // The table holds offsets, not ids: with entry 10 set to 30, tile 5010 is read as 5030. Ids
    // outside the block would index past the table and are passed through.
    if (t >= kFirstPlainLowerTile && t < kFirstPlainLowerTile + kSubstitutionSize)
        return kFirstPlainLowerTile + LowerSubstitution[t - kFirstPlainLowerTile];
    return t;
}

int32_t TQorgMap::GetUpperTile(int32_t x, int32_t y) const {
    if (CurrentMap == nullptr) return -1;
    const int32_t t = CurrentMap->UpperLayer.GetTile(x, y);
    if (t >= kFirstUpperTile && t < kFirstUpperTile + kSubstitutionSize)
        return kFirstUpperTile + UpperSubstitution[t - kFirstUpperTile];
    return t;
}

// Compares what the entries hold now, not their index, so substitutions chain: after 3 to 7 and
// then 7 to 9, tiles 3 and 7 both show 9. A later call with from = 3 then finds nothing to change.
void TQorgMap::SubstituteTile(int32_t layer, int32_t from, int32_t to) {
    uint8_t* table = layer == 0 ? LowerSubstitution : layer == 1 ? UpperSubstitution : nullptr;
    if (table == nullptr) return;
    for (int32_t i = 0; i < kSubstitutionSize; ++i)
        if (table[i] == from) table[i] = static_cast<uint8_t>(to);
}

TQorChipSetGraphic* TQorgMap::GetChipSetGraphic() const {
    return CurrentMap != nullptr ? &CurrentMap->ChipSetGraphic : nullptr;
}

TQorCharSetGraphic* TQorgMap::GetCharSetGraphic() const {
    return CurrentMap != nullptr ? &CurrentMap->CharSetGraphic : nullptr;
}

// Without a chip set the flags are 0, which IsPassable reads as closed on all sides.
uint8_t TQorgMap::LowerFlagsOfTile(int32_t tileId) const {
    return ChipSet != nullptr ? ChipSet->LowerFlagsOfTile(tileId) : 0;
}

uint8_t TQorgMap::UpperFlagsOfTile(int32_t tileId) const {
    return ChipSet != nullptr ? ChipSet->UpperFlagsOfTile(tileId) : 0;
}

int32_t TQorgMap::TerrainOfTile(int32_t tileId) const {
    return ChipSet != nullptr ? ChipSet->TerrainOfTile(tileId) : 0;
}

// ---- Overrides

int32_t TQorgMap::GetEncounterSteps() const {
    // An override of 0 is a real value here, since -1 is the mark for none.
    if (EncounterStepsOverride != -1) return EncounterStepsOverride;
    if (GameParty == nullptr || MapTree == nullptr) return 0;
    return MapTree->ItemById(GameParty->MapId)->EncounterSteps;
}

int32_t TQorgMap::GetChipSetId() const {
    if (ChipSetId != 0 || CurrentMap == nullptr) return ChipSetId;
    return CurrentMap->ChipSetId;
}

void TQorgMap::SetChipSet(int32_t id) {
    // Stored before the lookup because GetChipSetId reads it. An id of 0 therefore goes back to
    // the map file's chip set.
    ChipSetId = id;
    ChipSet = DbChipSets->ItemById(GetChipSetId());
    if (CurrentMap != nullptr) CurrentMap->ChipSetGraphic.SetChipSet(ChipSet);
}

bool TQorgMap::HasPanorama() const {
    return !PanoramaName.empty() || (CurrentMap != nullptr && CurrentMap->UsePanorama);
}

// A non-empty PanoramaName switches name, loop and scroll settings together to the saved fields.
// While it is empty, a value set through SetPanoramaSpeedX, for example, is stored but the getter
// still returns the map file's speed.
AnsiString TQorgMap::GetPanoramaName() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaName;
    return CurrentMap->PanoramaName;
}

bool TQorgMap::GetPanoramaLoopX() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaLoopX;
    return CurrentMap->PanoramaLoopX;
}

bool TQorgMap::GetPanoramaLoopY() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaLoopY;
    return CurrentMap->PanoramaLoopY;
}

bool TQorgMap::GetPanoramaAutoScrollX() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaAutoScrollX;
    return CurrentMap->PanoramaAutoScrollX;
}

int32_t TQorgMap::GetPanoramaSpeedX() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaSpeedX;
    return CurrentMap->PanoramaSpeedX;
}

bool TQorgMap::GetPanoramaAutoScrollY() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaAutoScrollY;
    return CurrentMap->PanoramaAutoScrollY;
}

int32_t TQorgMap::GetPanoramaSpeedY() const {
    if (!PanoramaName.empty() || CurrentMap == nullptr) return PanoramaSpeedY;
    return CurrentMap->PanoramaSpeedY;
}

void TQorgMap::SetPanorama(const AnsiString& name) {
    if (name == GetPanoramaName()) {
        // The picture stays, but storing the name still matters: if it came from the map file
        // until now, the loop and scroll settings change over to the saved fields.
        PanoramaName = name;
        return;
    }
    PanoramaName = name;
    if (GamePanorama != nullptr) {
        GamePanorama->LoadPicture();
        // The offsets wrap again into the new picture.
        GamePanorama->SetOffsetX(GamePanorama->OffsetX);
        GamePanorama->SetOffsetY(GamePanorama->OffsetY);
    }
}

// ---- Scrolling

void TQorgMap::SetScrollX(int32_t v) {
    // 5120 is the screen width of 20 tiles, or 320 pixels of 16 units; the 3840 of the vertical
    // axis is 15 tiles, or 240 pixels.
    ScrollX = LimitScroll(v, GetWidth(), LoopsX(), 5120);
}
void TQorgMap::SetScrollY(int32_t v) {
    ScrollY = LimitScroll(v, GetHeight(), LoopsY(), 3840);
}

// The old value is kept because the limit can swallow the move. With a limit of 1280, going down
// 16 from 1270 stops at 1280 and counts as a move, and the next call returns false and leaves the
// followers alone.
bool TQorgMap::ScrollDown(int32_t n) {
    const int32_t old = ScrollY;
    SetScrollY(WrapAdd(old, n));
    if (ScrollY == old) return false;
    if (GamePanorama != nullptr) GamePanorama->ScrollDown(n);
    if (GamePictures != nullptr) GamePictures->ScrollDown(n);
    if (GameScreen != nullptr) GameScreen->ScrollDown(n);
    return true;
}

// On a looping map 20 tiles high, going up 16 from 10 wraps to 5114. The followers get n and not
// the difference of the two scroll values, so they move 16 and do not jump with the wrap.
bool TQorgMap::ScrollUp(int32_t n) {
    const int32_t old = ScrollY;
    SetScrollY(WrapSub(old, n));
    if (ScrollY == old) return false;
    if (GamePanorama != nullptr) GamePanorama->ScrollUp(n);
    if (GamePictures != nullptr) GamePictures->ScrollUp(n);
    if (GameScreen != nullptr) GameScreen->ScrollUp(n);
    return true;
}

bool TQorgMap::ScrollRight(int32_t n) {
    const int32_t old = ScrollX;
    SetScrollX(WrapAdd(old, n));
    if (ScrollX == old) return false;
    if (GamePanorama != nullptr) GamePanorama->ScrollRight(n);
    if (GamePictures != nullptr) GamePictures->ScrollRight(n);
    if (GameScreen != nullptr) GameScreen->ScrollRight(n);
    return true;
}

bool TQorgMap::ScrollLeft(int32_t n) {
    const int32_t old = ScrollX;
    SetScrollX(WrapSub(old, n));
    if (ScrollX == old) return false;
    if (GamePanorama != nullptr) GamePanorama->ScrollLeft(n);
    if (GamePictures != nullptr) GamePictures->ScrollLeft(n);
    if (GameScreen != nullptr) GameScreen->ScrollLeft(n);
    return true;
}

// ---- Characters

int32_t TQorgMap::GetCharacterCount() const {
    // Must count exactly what GetCharacter can return. Without a party the vehicles are left out
    // too, since their map is compared with the hero's.
    int32_t count = Events->Count();
    if (GameParty == nullptr) return count;
    ++count;
    TQorgShip* const* vehicles = Vehicles();
    for (int k = 0; k < 3; ++k)
        if (vehicles[k] != nullptr && vehicles[k]->MapId == GameParty->MapId) ++count;
    return count;
}

TQorgCharacter* TQorgMap::GetCharacter(int32_t i) const {
    if (i < 0) return nullptr;
    const int32_t events = Events->Count();
    if (i < events) return Events->Items(i);
    if (GameParty == nullptr) return nullptr;
    // From here on i = 0 is the hero and 1 the first vehicle present. With 5 events and no boat on
    // this map, index 6 becomes 1, the boat is skipped and the ship is returned.
    i -= events;
    if (i == 0) return GameParty;
    TQorgShip* const* vehicles = Vehicles();
    for (int k = 0; k < 3; ++k) {
        if (vehicles[k] == nullptr || vehicles[k]->MapId != GameParty->MapId) continue;
        if (--i == 0) return vehicles[k];
    }
    return nullptr;
}

int32_t TQorgMap::GetEventIdAt(int32_t x, int32_t y) const {
    // Scanned from the end, so the first hit is the last event in the list. Positions are compared
    // as they are, so on a looping map the caller passes wrapped coordinates.
    for (int32_t i = Events->Count() - 1; i >= 0; --i) {
        const TQorgEventItem* e = Events->Items(i);
        if (e->X == x && e->Y == y) return e->Id;
    }
    return 0;
}

int32_t TQorgMap::GetEventTileAt(int32_t x, int32_t y, int32_t excludeId) const {
    int32_t tile = 0;
    const int32_t count = Events->Count();
    // Runs through the whole list without stopping, so a later match replaces an earlier one. An
    // empty GraphicName marks an event that shows a chip-set tile: graphic index 12 gives 10012.
    for (int32_t i = 0; i < count; ++i) {
        const TQorgEventItem* e = Events->Items(i);
        if (!e->Through && e->X == x && e->Y == y && e->Layer == elBelow &&
            e->GraphicName.empty() && e->Id != excludeId)
            tile = WrapAdd(kFirstUpperTile, e->GraphicIndex);
    }
    return tile;
}

bool TQorgMap::IsPassable(int32_t x, int32_t y, int32_t selfId, int32_t bit) const {
    const int32_t lower = GetLowerTile(x, y);
    int32_t upper = GetUpperTile(x, y);
    const int32_t e = GetEventTileAt(x, y, selfId);
    // An event tile with the star flag does not take the upper tile's place; the map's own upper
    // tile then decides.
    if (e > 0 && (UpperFlagsOfTile(e) & pfStar) == 0) upper = e;
    const uint8_t l = LowerFlagsOfTile(lower);
    const uint8_t u = UpperFlagsOfTile(upper);
    auto wallEdge = [&] {
        // The table has one entry for each of the 50 ids of a block, so lower tile 4070 uses entry
        // 20. A negative id is refused first, as its remainder would index before the table.
        if ((l & pfWallEdge) == 0 || lower < 0) return false;
        return kWallEdgeTable[lower % 50] == 1;
    };
    // Any other value of bit asks for any side, so one open side is enough on each layer.
    if (bit < 0 || bit > 3) {
        if ((u & pfAllSides) == 0) return false;
        if ((u & pfStar) == 0) return true;
        if ((l & pfAllSides) != 0) return true;
        return wallEdge();
    }
    // bit 2 gives mask 4. The upper tile is asked first: closed there means blocked, and open
    // without a star settles it. With a star the lower tile must be open on that side too, or pass
    // as a wall edge.
    const uint8_t side = static_cast<uint8_t>(1u << bit);
    if ((u & side) == 0) return false;
    if ((u & pfStar) == 0) return true;
    if ((l & side) != 0) return true;
    return wallEdge();
}

bool TQorgMap::IsPassableForVehicle(TQorgCharacter& vehicle, int32_t kind, int32_t x1,
                                    int32_t y1) const {
    if (!IsValidPos(x1, y1)) return false;
    // Tested after the map edge, so even a vehicle with Through set cannot leave a non-looping
    // map.
    if (vehicle.Through) return true;
    x1 = WrapX(x1);
    y1 = WrapY(y1);
    if (kind != 3 && vehicle.OccupantBlocks(x1, y1, false)) return false;
    const TQorGroundItem* terrain =
        DbTerrains != nullptr ? DbTerrains->FindItem(TerrainOfTile(GetLowerTile(x1, y1))) : nullptr;
    if (terrain == nullptr) return false;
    switch (kind) {
        case 1:
            if (!terrain->BoatPassable) return false;
            break;
        case 2:
            if (!terrain->ShipPassable) return false;
            break;
        case 3:
            // The airship is decided by terrain alone; the upper tile below matters for boat and
            // ship.
            return terrain->AirshipPassable;
        default:
            return false;
    }
    int32_t upper = GetUpperTile(x1, y1);
    const int32_t e = GetEventTileAt(x1, y1, 0);
    if (e > 0 && (UpperFlagsOfTile(e) & pfStar) == 0) upper = e;
    // Open sides are not enough for a boat or ship: an upper tile or solid event tile without the
    // star keeps it out.
    return (UpperFlagsOfTile(upper) & pfStar) != 0;
}

// ---- Loading

void TQorgMap::LoadMap(bool clear) {
    if (clear) Clear();
    const int32_t mapId = GameParty != nullptr ? GameParty->MapId : 0;
    // Raised before the events are detached, so the old events and the loaded map file are still
    // in place.
    if (mapId == 0) throw EQorNoMap();
    // The old events may be running right now (this load can come from
    // inside one of their updates); they turn inert and live on until the
    // next field frame, since the map file their pages point into is about
    // to be replaced.
    if (Events->Count() > 0) {
        for (int32_t i = 0; i < Events->Count(); ++i) {
            TQorgEventItem* e = Events->Items(i);
            e->Active = false;
            e->ActivePage = nullptr;
            e->MapEvent = nullptr;
            e->StartRequested = false;
            e->Through = true;
        }
        // Moving the unique_ptr leaves the list and its events at their addresses, so running code
        // keeps valid pointers. Several loads in one frame each add a list.
        FDetached.push_back(std::move(Events));
        Events = std::make_unique<TQorgEvent>();
        if (GameScreen != nullptr) GameScreen->EventsReplaced();
    }
    // Raised before the file is replaced, so the count has changed even when the load raises.
    ++LoadGeneration;
    CurrentMap->LoadMap(mapId);
    CurrentMap->ChipSetGraphic.SetTransparent(true);
    CurrentMap->CharSetGraphic.Transparent = true;
    // GameParty cannot be null here, because without it mapId would have been 0.
    GameParty->RefreshGraphic();
    // The pan is reset before the scroll is worked out from it. With the hero at X = 30 and a pan
    // of, say, 2304, the scroll is 7680 - 2304 = 5376; a non-looping map 40 tiles wide holds it at
    // 5120. The limits need the new map's size, so the load comes first.
    GameParty->SetPanX(kDefaultPanX);
    GameParty->SetPanY(kDefaultPanY);
    SetScrollX(WrapSub(WrapMul(GameParty->X, 256), GameParty->PanX));
    SetScrollY(WrapSub(WrapMul(GameParty->Y, 256), GameParty->PanY));
    if (GamePanorama != nullptr) {
        GamePanorama->LoadPicture();
        GamePanorama->SetOffsetX(ScrollX);
        GamePanorama->SetOffsetY(ScrollY);
        GamePanorama->UpdateParallax();
    }
    ChipSet = DbChipSets->ItemById(GetChipSetId());
    const int32_t count = CurrentMap->Events.Count();
    // Comes last because a new event reads its position and page from CurrentMap. Run-time and
    // map-file events share their Ids.
    for (int32_t i = 0; i < count; ++i) Events->GetOrCreateItem(CurrentMap->Events.Items(i)->Id);
}

// Must not run while an event of a detached list is still updating; pointers to those events are
// invalid afterwards.
void TQorgMap::FreeDetachedEvents() {
    FDetached.clear();
}

// Compares addresses without reading through the pointer, so a null or a detached event gives
// false.
bool TQorgMap::IsCurrentEvent(const TQorgCharacter* event) const {
    for (int32_t i = 0; i < Events->Count(); ++i)
        if (Events->Items(i) == event) return true;
    return false;
}
