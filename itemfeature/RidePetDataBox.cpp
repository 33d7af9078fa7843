#include "itemfeature/RidePetDataBox.h"

#include "foundation/CallTrace.h"
#include "mob/HorseTable.h"
#include "server/StartupLoad.h"

RidePetDataBox g_RidePetDataBox;

void RidePetDataBox::rpdb_Load() {
    FUNCTION_TRACE("RidePetDataBox::rpdb_Load");
    startup::ReadTableOrStop(rows_, "Riding.orv");
    horse::g_RideTable.BuildFrom(rows_);
}
