#pragma once
// The chat flood tables of the sample world.
#include "tools/worldgen/DataTables.h"

namespace worldgen {

// "SpamerPenaltyRule.orv": five messages within 3 s are a flood.
// "SpamerPenalty.orv": three steps, each blocking and watching longer.
void WriteChatFloodTables(TableOut& out);

} // namespace worldgen
