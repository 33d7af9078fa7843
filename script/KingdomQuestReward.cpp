#include "script/KingdomQuestReward.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

KingdomQuestReward g_KingdomQuestReward;

void KingdomQuestReward::kqr_Load() {
    FUNCTION_TRACE("KingdomQuestReward::kqr_Load");
    startup::ReadTableOrStop(rows_, "KingdomQuestRew.orv");
}
