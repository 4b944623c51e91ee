// Common events: game-wide scripts that start by themselves (auto-start or
// parallel) while an optional switch is on, or are called by a script.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_Event.h"

class TQorCommonEventItem : public TQorBaseEventPageItem {
  public:
    explicit TQorCommonEventItem(int32_t id) : TQorBaseEventPageItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    // 3 auto-start, 4 parallel process; any other value (5 when never set):
    // runs only when called.
    uint8_t Trigger;
    bool SwitchFlag;  // starts by itself only while switch SwitchId is on
    int32_t SwitchId;
};

class TQorCommonEvent : public TCatalogOf<TQorCommonEventItem> {
  public:
    TQorCommonEventItem* ItemById(int32_t id) const;
    TQorCommonEventItem* ItemAt(int index) const;
};
