/*
 * Ties chunk 1 to a switch's name and finds switches by number.
 */
#include "data/QD_Switch.h"

void TQorSwitchItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    if (id == 1) v.SetString(&Name, true);
}

TQorSwitchItem* TQorSwitch::ItemById(int32_t id) const {
    return RequireById(id, "Switch %d is not in the database");
}
