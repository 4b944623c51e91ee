// The sizes of database lists that record writers need while the database
// itself is out of their reach. Records that keep one byte per condition or
// attribute cut those tables to the database's size before they are written;
// the database installs the hooks while it exists.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

using TQorDbCountHook = int32_t (*)();

// Number of conditions, respectively attributes, in the database; nullptr
// while there is no database (a record written on its own).
extern TQorDbCountHook DbConditionCountHook;
extern TQorDbCountHook DbAttributeCountHook;

// The hook's answer, or -1 when no hook is installed.
int32_t DbConditionCount();
int32_t DbAttributeCount();

// Cuts `table` to min(limit, 1 + index of the last stored byte that is not
// `neutral`); a negative limit cuts only the trailing neutral bytes.
void TrimByteTable(TCatalogByteTable& table, uint8_t neutral, int32_t limit);
