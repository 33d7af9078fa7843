#include "itemfeature/ItemOptionsData.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace ItemOptionsData {

OptionCardStack g_OptionCardStack;

void OptionCardStack::ocs_Init() {
    FUNCTION_TRACE("ItemOptionsData::OptionCardStack::ocs_Init");
    startup::ReadTableOrStop(rows_, "ItemOptions.orv");
}

} // namespace ItemOptionsData
