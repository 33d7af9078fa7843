#pragma once
// The operator command levels of the sample world.
#include "tools/worldgen/DataTables.h"

namespace worldgen {

// "AdminLvSet.orv": "hide" (and so its alias) raised from 10 to 50, a row
// with level 0 and one above 100, which change nothing.
void WriteAdminLevelTables(TableOut& out);

namespace adminlevels {
constexpr uint8_t kHideLevel = 50;
}

} // namespace worldgen
