#include "mob/MinimonDataBox.h"

#include "foundation/CallTrace.h"
#include "mob/MobTables.h"

CMinimonDataBox g_MinimonDataBox;
CMinimonAutoUseItemDataBox g_MinimonAutoUseItemDataBox;

bool CMinimonDataBox::mmdb_Load() {
    FUNCTION_TRACE("CMinimonDataBox::mmdb_Load");
    return ReadOrReport(rows_);
}

bool CMinimonAutoUseItemDataBox::mauidb_Load() {
    FUNCTION_TRACE("CMinimonAutoUseItemDataBox::mauidb_Load");
    return ReadOrReport(rows_);
}
