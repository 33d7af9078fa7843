#include "itemfeature/UpgradeDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

UpgradeDataBox g_UpgradeDataBox;

void UpgradeDataBox::udb_Load() {
    FUNCTION_TRACE("UpgradeDataBox::udb_Load");
    startup::ReadTableOrStop(rows_, "UpGradeInfo.orv");
}
