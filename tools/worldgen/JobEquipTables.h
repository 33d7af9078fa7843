#pragma once
// The default looks of the sample world's class kinds.
#include "tools/worldgen/DataTables.h"

namespace worldgen {

// "JobEquipInfo.orv": one row for each class kind 0 to 5, then the row any
// class takes (kind 6).
void WriteJobEquipTables(TableOut& out);

} // namespace worldgen
