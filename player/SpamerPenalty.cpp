#include "player/SpamerPenalty.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<SpamerPenaltyRule> g_SpamerPenaltyRule;
BinaryDataBox<SpamerPenalty> g_SpamerPenalty;

void SpamerPenalty_Load() {
    FUNCTION_TRACE("SpamerPenalty_Load");
    startup::ReadTableOrStop(g_SpamerPenaltyRule, "SpamerPenaltyRule.orv");
    startup::ReadTableOrStop(g_SpamerPenalty, "SpamerPenalty.orv");
}
