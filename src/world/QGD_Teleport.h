// The teleport list: the destinations that events register, one per map,
// for the teleport skills and items of the main menu, and the escape target
// (the item with Id 0) that the escape skills and items use. It is saved
// with the game.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

// One destination; its Id is the map Id it was registered for, 0 for the
// escape target.
class TQorgTeleportItem : public TCatalogItem {
  public:
    explicit TQorgTeleportItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    int32_t MapId;
    int32_t X;
    int32_t Y;
    bool SwitchOn;  // using it turns switch SwitchId on
    int32_t SwitchId;
};

class TQorgTeleport : public TCatalogOf<TQorgTeleportItem> {
  public:
    // Holds only the escape target.
    TQorgTeleport();

    // Empties the list and creates the escape target, cleared.
    void Reset();
    // The list as saved; the escape target is created, cleared, when the
    // record had none, so it is never missing.
    void LoadFromStream(TStream& stream) override;

    // The escape target, item 0 (which, with the map Ids all positive, is
    // also the first item).
    TQorgTeleportItem* GetEscapeTarget() const;
    // By list position / by Id; a missing entry raises EAssertionFailed.
    TQorgTeleportItem* GetItem(int index) const;
    TQorgTeleportItem* GetItemById(int32_t id) const;

    // The item with Id mapId, found or created at its place, takes all five
    // values.
    void SetDestination(int32_t mapId, int32_t x, int32_t y, bool switchOn, int32_t switchId);
    // Removes the destination of that map when there is one; every other
    // item keeps its Id. The escape target is never removed: map Id 0
    // clears it instead, so that it keeps answering as the escape target.
    void RemoveDestination(int32_t mapId);

    // Uses a destination: the hero leaves any vehicle and is placed on the
    // item's map (the parent map of an area) at its tile, facing down; the
    // item's switch is turned on when it says so; every map event chooses
    // its page again.
    void Execute(const TQorgTeleportItem& item);

  private:
    void EnsureEscapeTarget();
};

extern TQorgTeleport* GameTeleports;
