#include "itemfeature/OrvelReward.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<OrvelReward> g_OrvelReward;

void OrvelReward_Load() {
    FUNCTION_TRACE("OrvelReward_Load");
    startup::ReadTableOrStop(g_OrvelReward, "OrvelReward.orv");
}
