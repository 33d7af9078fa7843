#include "mob/MoverUpgradeDataBox.h"

#include "foundation/CallTrace.h"
#include "mob/MobTables.h"

MoverUpgradeDataBox g_MoverUpgradeDataBox;

bool MoverUpgradeDataBox::mudb_Load() {
    FUNCTION_TRACE("MoverUpgradeDataBox::mudb_Load");
    return ReadOrReport(rate_) && ReadOrReport(eachRate_) && ReadOrReport(subRate_) && ReadOrReport(effect_);
}
