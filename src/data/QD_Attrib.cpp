/*
 * Keeps one damage rate per resistance rank. Clear sets the start values, DescribeField ties each
 * field to its chunk id, and Rate picks a field by rank. The start values in Clear and
 * DescribeField have to agree: a rate equal to its default is not written and comes back from
 * Clear.
 */
#include "data/QD_Attrib.h"

void TQorAttribItem::Clear() {
    Name.clear();
    AttributeKind = 0;
    RateA = 300;
    RateB = 200;
    RateC = 100;
    RateD = 50;
    RateE = 0;
}

void TQorAttribItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetFixed(&AttributeKind, 1);
            break;
        case 11:
            v.SetInteger(&RateA, 300);
            break;
        case 12:
            v.SetInteger(&RateB, 200);
            break;
        case 13:
            v.SetInteger(&RateC, 100);
            break;
        case 14:
            v.SetInteger(&RateD, 50);
            break;
        case 15:
            v.SetInteger(&RateE, 0);
            break;
    }
}

// With the start values, rank 1 gives 200 and rank 3 gives 50.
int32_t TQorAttribItem::Rate(int32_t rank) const {
    switch (rank) {
        case 0:
            return RateA;
        case 1:
            return RateB;
        case 2:
            return RateC;
        case 3:
            return RateD;
        case 4:
            return RateE;
        default:
            return 0;
    }
}

TQorAttribItem* TQorAttrib::ItemById(int32_t id) const {
    return RequireById(id, "Attribute %d does not exist");
}
