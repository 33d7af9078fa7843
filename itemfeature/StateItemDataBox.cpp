#include "itemfeature/StateItemDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

cStateItemDataBox g_StateItemDataBox;

bool cStateItemDataBox::sidb_Load() {
    FUNCTION_TRACE("cStateItemDataBox::sidb_Load");
    return startup::ReadTable(rows_, "StateItem.orv");
}
