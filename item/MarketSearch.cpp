#include "item/MarketSearch.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MarketSearch g_MarketSearch;

bool MarketSearch::ms_Load() {
    FUNCTION_TRACE("MarketSearch::ms_Load");
    return startup::ReadTable(rows_, "MarketSearchInfo.orv");
}
