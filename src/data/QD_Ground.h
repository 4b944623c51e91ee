// Terrains: what every lower tile of a chip set stands on. They decide step
// damage, how quickly random encounters come, the battle background, where
// vehicles may go and how deep characters sink into bushes.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

class TQorGroundItem : public TCatalogItem {
  public:
    explicit TQorGroundItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    int32_t Damage;         // HP change per step onto the terrain
    int32_t EncounterRate;  // weight in percent of a step toward an encounter
    AnsiString Backdrop;    // battle background ("Backdrop" folder)
    bool BoatPassable;
    bool ShipPassable;
    bool AirshipPassable;
    bool AirshipLanding;
    uint8_t BushDepth;
};

class TQorGround : public TCatalogOf<TQorGroundItem> {
  public:
    TQorGroundItem* ItemById(int32_t id) const;
};
