// Attributes: the elements and weapon kinds an attack carries, each with a
// damage rate per resistance rank (A to E, stored as 0 to 4).
#pragma once

#include <cstdint>

#include "data/Catalog.h"

class TQorAttribItem : public TCatalogItem {
  public:
    explicit TQorAttribItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    // Damage rate in percent for rank 0..4; 0 for any other rank.
    int32_t Rate(int32_t rank) const;

    uint8_t AttributeKind;  // 0 weapon attribute, 1 magic attribute
    int32_t RateA;
    int32_t RateB;
    int32_t RateC;
    int32_t RateD;
    int32_t RateE;
};

class TQorAttrib : public TCatalogOf<TQorAttribItem> {
  public:
    TQorAttribItem* ItemById(int32_t id) const;
};
