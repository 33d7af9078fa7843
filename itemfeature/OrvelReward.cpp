/*
 * Loads the reward table and finds its rows by a linear scan, which matches nothing until the
 * table has been loaded.
 */
#include "itemfeature/OrvelReward.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<OrvelReward> g_OrvelReward;

void OrvelReward_Load() {
    FUNCTION_TRACE("OrvelReward_Load");
    startup::ReadTableOrStop(g_OrvelReward, "OrvelReward.orv");
}

namespace RewardData {

const OrvelReward* rd_Find(uint16_t id) {
    for (uint32_t i = 0; i < g_OrvelReward.dr_GetRecordCount(); ++i) {
        const OrvelReward* r = g_OrvelReward.bdb_GetRow(i);
        // The id is stored low byte first: bytes 0x34, 0x12 make 0x1234.
        if (r != nullptr && uint16_t(r->raw[0] | r->raw[1] << 8) == id) return r;
    }
    return nullptr;
}

} // namespace RewardData
