#include "itemfeature/AccUpGradeDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

AccUpGradeDataBox g_AccUpGradeDataBox;
BR_AccUpgradeDataBox g_BRAccUpgradeDataBox;

bool AccUpGradeDataBox::augdb_Load() {
    FUNCTION_TRACE("AccUpGradeDataBox::augdb_Load");
    return startup::ReadTable(rows_, "AccUpGradeInfo.orv");
}

bool BR_AccUpgradeDataBox::LoadBRAccUpgradeData() {
    FUNCTION_TRACE("BR_AccUpgradeDataBox::LoadBRAccUpgradeData");
    return startup::ReadTable(grades_, "BRAccUpGrade.orv") && startup::ReadTable(infos_, "BRAccUpgradeInfo.orv");
}
