#pragma once
// Operator command levels ("AdminLvSet.orv"), read by the loading stage
// "sleep". Until the command table is built, applying them counts the rows
// whose level is 1 to 100.
#include <cstdint>

#include "command/CommandTableRows.h"
#include "foundation/DataReader.h"

extern BinaryDataBox<AdminLvSet> gAdminLvSet;

// Applies every row whose level is 1..100 to the command of that name;
// answers how many rows apply.
uint32_t ApplyAdminLvSet();
