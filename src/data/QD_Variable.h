// The editor's names of the game's variables; the Id is the variable number.
#pragma once

#include "data/Catalog.h"

class TQorVariableItem : public TCatalogItem {
  public:
    explicit TQorVariableItem(int32_t id) : TCatalogItem(id) { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override { Name.clear(); }
};

class TQorVariable : public TCatalogOf<TQorVariableItem> {
  public:
    TQorVariableItem* ItemById(int32_t id) const;
};
