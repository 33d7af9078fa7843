#pragma once
// Operator command levels ("AdminLvSet.orv"), read by the loading stage
// "sleep" and applied to the command table at once.
#include <cstdint>

#include "command/CommandTableRows.h"
#include "foundation/DataReader.h"

extern BinaryDataBox<AdminLvSet> gAdminLvSet;

// Applies every row whose level is 1..100 to the command of that name and
// its alias (the last row naming a command wins); answers how many rows
// named a command.
uint32_t ApplyAdminLvSet();
// One row: 19 name bytes without the '&', then the level; false when the
// level is 0 or above 100 or no command has the name.
bool ApplyAdminLvRow(const AdminLvSet& row);
