// The editor's names of the game's switches; the Id is the switch number.
#pragma once

#include "data/Catalog.h"

class TQorSwitchItem : public TCatalogItem {
  public:
    explicit TQorSwitchItem(int32_t id) : TCatalogItem(id) { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override { Name.clear(); }
};

class TQorSwitch : public TCatalogOf<TQorSwitchItem> {
  public:
    TQorSwitchItem* ItemById(int32_t id) const;
};
