#include "data/QD_DbCounts.h"

#include <algorithm>

#include "data/DataBaseObj.h"

int32_t DbConditionCount() {
    return DbConditions != nullptr ? DbConditions->Count() : -1;
}

int32_t DbAttributeCount() {
    return DbAttributes != nullptr ? DbAttributes->Count() : -1;
}

void TrimByteTable(TCatalogByteTable& table, uint8_t neutral, int32_t limit) {
    // Only stored bytes can be the last one that matters: ids past them read
    // as the table's default, which the writers keep equal to `neutral`. So a
    // count chunk far larger than its block never turns into an allocation.
    int64_t stored = std::min<int64_t>(std::max<int32_t>(table.Count, 0),
                                       static_cast<int64_t>(table.Bytes.size()));
    int32_t keep = 0;
    for (int64_t i = stored; i > 0; --i) {
        if (table.Bytes[static_cast<size_t>(i - 1)] != neutral) {
            keep = static_cast<int32_t>(i);
            break;
        }
    }
    if (limit >= 0) keep = std::min(keep, limit);
    table.Resize(keep);
}
