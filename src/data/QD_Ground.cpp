/*
 * Describes a terrain record: Clear gives the start values, and DescribeField maps each field to
 * its chunk id, passing the same value as default where the call takes one.
 */
#include "data/QD_Ground.h"

void TQorGroundItem::Clear() {
    Name.clear();
    Damage = 0;
    EncounterRate = 100;
    Backdrop.clear();
    BoatPassable = false;
    ShipPassable = false;
    AirshipPassable = true;
    AirshipLanding = true;
    BushDepth = 0;
}

void TQorGroundItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetInteger(&Damage, 0);
            break;
        case 3:
            v.SetInteger(&EncounterRate, 100);
            break;
        case 4:
            v.SetString(&Backdrop, true);
            break;
        case 5:
            v.SetBoolean(&BoatPassable, false);
            break;
        case 6:
            v.SetBoolean(&ShipPassable, false);
            break;
        case 7:
            // The default must stay true as in Clear. Were it false here, a stored false would be
            // left out on writing and read back as true.
            v.SetBoolean(&AirshipPassable, true);
            break;
        case 9:
            v.SetBoolean(&AirshipLanding, true);
            break;
        case 11:
            v.SetFixed(&BushDepth, 1);
            break;
    }
}

TQorGroundItem* TQorGround::ItemById(int32_t id) const {
    return RequireById(id, "Terrain %d does not exist");
}
