#include "command/AdminLvSet.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

BinaryDataBox<AdminLvSet> gAdminLvSet;

namespace {
constexpr size_t kLevelOffset = 19;
}

uint32_t ApplyAdminLvSet() {
    FUNCTION_TRACE("ApplyAdminLvSet");
    uint32_t applied = 0;
    for (uint32_t i = 0; i < gAdminLvSet.dr_GetRecordCount(); ++i) {
        const AdminLvSet* row = gAdminLvSet.bdb_GetRow(i);
        if (!row) g_Assert.ac_AssertExit("ZoneServer::zs_start_old");
        uint8_t level = row->raw[kLevelOffset];
        if (level >= 1 && level <= 100) ++applied;
    }
    return applied;
}
