// The sizes of database lists that record writers need. Records that keep
// one byte per condition or attribute cut those tables to the database's
// size before they are written. The counts are read from the current
// database's globals (DbConditions, DbAttributes), the same globals every
// other record and layer looks the database up in; this header keeps the
// record headers free of the database's own.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

// Number of conditions, respectively attributes, in the current database;
// -1 while there is none (a record written on its own).
int32_t DbConditionCount();
int32_t DbAttributeCount();

// Cuts `table` to min(limit, 1 + index of the last stored byte that is not
// `neutral`); a negative limit cuts only the trailing neutral bytes.
void TrimByteTable(TCatalogByteTable& table, uint8_t neutral, int32_t limit);
