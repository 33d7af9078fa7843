#include "itemfeature/ItemRandomOption.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace ItemRandomOption {

RandomOptionTable g_RandomOptionTable;

void RandomOptionTable::rot_Load() {
    FUNCTION_TRACE("ItemRandomOption::RandomOptionTable::rot_Load");
    startup::ReadTableOrStop(counts_, "RandomOptionCount.orv");
    startup::ReadTableOrStop(options_, "RandomOption.orv");
}

} // namespace ItemRandomOption
