/*
 * Keeps a catalog of teleport destinations keyed by map Id, with item 0 reserved for the escape
 * target. Construction, Reset and loading all pass through EnsureEscapeTarget, so the lookup of
 * item 0 can rely on finding it. Events add and remove entries by map Id, and Execute carries out
 * the jump for a chosen item. Because the Ids carry meaning, removal must not let the catalog
 * renumber them.
 */
#include "world/QGD_Teleport.h"

#include <vector>

#include "data/QD_Event.h"
#include "data/QD_MapTree.h"
#include "main/QGD_System.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"

TQorgTeleport* GameTeleports = nullptr;

TQorgTeleportItem::TQorgTeleportItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorgTeleportItem::Clear() {
    MapId = 0;
    X = 0;
    Y = 0;
    SwitchOn = false;
    SwitchId = 0;
}

void TQorgTeleportItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&MapId, 0);
            break;
        case 2:
            v.SetInteger(&X, 0);
            break;
        case 3:
            v.SetInteger(&Y, 0);
            break;
        case 4:
            v.SetBoolean(&SwitchOn, false);
            break;
        case 5:
            v.SetInteger(&SwitchId, 0);
            break;
        // Ids outside 1 to 5 are left undescribed.
        default:
            break;
    }
}

TQorgTeleport::TQorgTeleport() {
    Reset();
}

void TQorgTeleport::Reset() {
    Clear();
    EnsureEscapeTarget();
}

void TQorgTeleport::EnsureEscapeTarget() {
    // A loaded escape target is found and kept as it is; a new one is created just when Id 0 is
    // absent.
    GetOrCreateItem(0);
}

void TQorgTeleport::LoadFromStream(TStream& stream) {
    TCatalog::LoadFromStream(stream);
    EnsureEscapeTarget();
}

TQorgTeleportItem* TQorgTeleport::GetEscapeTarget() const {
    // By Id rather than by position: a damaged save may hold items with
    // negative Ids, which sort before it.
    return GetItemById(0);
}

TQorgTeleportItem* TQorgTeleport::GetItem(int index) const {
    // A negative index is turned into a null item here, so it fails the assertion without reaching
    // Items.
    TQorgTeleportItem* item = index >= 0 ? Items(index) : nullptr;
    TESSARK_ASSERT(item != nullptr);
    return item;
}

TQorgTeleportItem* TQorgTeleport::GetItemById(int32_t id) const {
    TQorgTeleportItem* item = FindItem(id);
    TESSARK_ASSERT(item != nullptr);
    return item;
}

void TQorgTeleport::SetDestination(int32_t mapId, int32_t x, int32_t y, bool switchOn,
                                   int32_t switchId) {
    // Registering a map a second time overwrites its item, so a map never has two destinations.
    TQorgTeleportItem* item = GetOrCreateItem(mapId);
    item->MapId = mapId;
    item->X = x;
    item->Y = y;
    item->SwitchOn = switchOn;
    item->SwitchId = switchId;
}

void TQorgTeleport::RemoveDestination(int32_t mapId) {
    TQorgTeleportItem* found = FindItem(mapId);
    if (found == nullptr) return;
    if (mapId == 0) {
        found->Clear();
        return;
    }
    // The list's own delete renumbers the items after it, and the Ids are
    // map Ids here: the list is rebuilt from the others instead.
    struct TKept {
        int32_t Id;
        AnsiString Name;
        int32_t MapId, X, Y;
        bool SwitchOn;
        int32_t SwitchId;
    };
    // Values are copied, not pointers, because Clear empties the list before it is refilled. With
    // items 0, 3 and 7, removing 3 recreates 0 and 7 under their own Ids, so the escape target
    // survives too.
    std::vector<TKept> kept;
    for (int i = 0; i < Count(); ++i) {
        TQorgTeleportItem* item = Items(i);
        if (item->Id == mapId) continue;
        kept.push_back(
            {item->Id, item->Name, item->MapId, item->X, item->Y, item->SwitchOn, item->SwitchId});
    }
    Clear();
    for (const TKept& k : kept) {
        TQorgTeleportItem* item = GetOrCreateItem(k.Id);
        item->Name = k.Name;
        item->MapId = k.MapId;
        item->X = k.X;
        item->Y = k.Y;
        item->SwitchOn = k.SwitchOn;
        item->SwitchId = k.SwitchId;
    }
}

void TQorgTeleport::Execute(const TQorgTeleportItem& item) {
    // The item may be one of this list's, which nothing below changes.
    GameParty->LeaveVehicle();
    int32_t mapId = item.MapId;
    if (const TQorMapTreeItem* node = MapTree != nullptr ? MapTree->FindItem(mapId) : nullptr) {
        // X and Y are used unchanged, so for an area they are tiles of the parent map. A map that
        // the tree does not hold keeps its own Id.
        if (node->IsArea()) mapId = node->ParentId;
    }
    GameParty->SetPosition(mapId, item.X, item.Y);
    GameParty->Direction = drDown;
    GameParty->Facing = drDown;
    // The switch is set before the pages are refreshed, so that events choose their page with it
    // already on.
    if (item.SwitchOn) GameSystem->SetSwitch(item.SwitchId, 1);
    if (GameMap->Events != nullptr) GameMap->Events->RefreshPages();
}
