#include "mob/MobConditionChecker.h"

#include "foundation/CallTrace.h"
#include "mob/MobTables.h"

MobConditionChecker g_MobConditionChecker;

bool MobConditionChecker::MCC_DataRead() {
    FUNCTION_TRACE("MobConditionChecker::MCC_DataRead");
    return ReadOrReport(rows_);
}
