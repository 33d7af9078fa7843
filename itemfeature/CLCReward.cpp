#include "itemfeature/CLCReward.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

CLCReward g_CLCReward;

void CLCReward::clcr_Load() {
    FUNCTION_TRACE("CLCReward::clcr_Load");
    startup::ReadTableOrStop(groups_, "LCGroupRate.orv");
    startup::ReadTableOrStop(rewards_, "LCReward.orv");
}
