#include "house/CollectCardTables.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

CollectCardTables g_CollectCardTables;

void CollectCardTables::cct_Load() {
    FUNCTION_TRACE("CollectCardTables::cct_Load");
    startup::ReadTableOrStop(cards_, "CollectCard.orv");
    startup::ReadTableOrStop(mobGroups_, "CollectCardMobGroup.orv");
    startup::ReadTableOrStop(dropRates_, "CollectCardDropRate.orv");
    startup::ReadTableOrStop(starRates_, "CollectCardStarRate.orv");
    startup::ReadTableOrStop(rewards_, "CollectCardReward.orv");
    startup::ReadTableOrStop(titles_, "CollectCardTitle.orv");
}
