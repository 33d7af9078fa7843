#pragma once
// The reward table ("OrvelReward.orv"): rows by reward id, read by the
// kingdom-quest rewards; the item kinds read a made item's creation data
// (level weights, option card stack) from its row.
#include <cstdint>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

// A table that does not load stops the server.
void OrvelReward_Load();
extern BinaryDataBox<OrvelReward> g_OrvelReward;

namespace RewardData {
// The first row of the id in file order; null when none has it.
const OrvelReward* rd_Find(uint16_t id);
} // namespace RewardData
