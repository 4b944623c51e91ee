/*
 * Ties chunk 1 to a variable's name and finds variables by number.
 */
#include "data/QD_Variable.h"

void TQorVariableItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    if (id == 1) v.SetString(&Name, true);
}

TQorVariableItem* TQorVariable::ItemById(int32_t id) const {
    return RequireById(id, "Variable %d is not in the database");
}
