#pragma once
// The sample world's market search table: the keys of the item rows' value
// at byte 114 and the search category each stands for.
#include <vector>

#include "server/LoadingStageRows.h"

namespace worldgen {

// Key 0 (every sample item) is the category kSampleSearchCategory.
constexpr uint32_t kSampleSearchCategory = 3;

std::vector<MarketSearchInfo> MarketSearchRows();

} // namespace worldgen
