#include "mob/PupDataBox.h"

#include "foundation/CallTrace.h"
#include "mob/MobTables.h"

PupDataBox g_PupDataBox;

bool PupDataBox::pupdb_Load() {
    FUNCTION_TRACE("PupDataBox::pupdb_Load");
    return ReadOrReport(main_) && ReadOrReport(server_) && ReadOrReport(mind_) && ReadOrReport(priority_) &&
           ReadOrReport(case_) && ReadOrReport(caseDesc_) && ReadOrReport(factor_);
}
