#include "combat/MultiHitData.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace MultiHitData {

MultiHitTable g_MultiHitTable;

void MultiHitTable::mht_Load() {
    FUNCTION_TRACE("MultiHitData::MultiHitTable::mht_Load");
    startup::ReadTableOrStop(rows_, "MultiHitType.orv");
}

} // namespace MultiHitData
