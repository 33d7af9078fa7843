#pragma once
// The sample world's pet table rows and ride-item upgrade tables.
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

// Written after the empty catalogue tables, in place of theirs.
bool WriteMoverTables(const GenOptions& o);

} // namespace worldgen
