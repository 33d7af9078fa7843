#include "mob/MobDeadCount.h"

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "world/FieldMap.h"

bool MobDeadCount::Valid(uint16_t mobID) const {
    if (mobID < g_MobDataBox.mdb_GetIDCount()) return true;
    g_Assert.ac_AssertFail("MobDeadCount::mdc_Counter : Invalid MobID", int(mobID));
    return false;
}

void MobDeadCount::mdc_Clear() {
    const uint32_t count = g_MobDataBox.mdb_GetIDCount();
    for (uint32_t id = 0; id < count && id < 0xFFFF; ++id) map_.fm_MobDeadCount(uint16_t(id)) = 0;
}

void MobDeadCount::mdc_Count(uint16_t mobID) {
    // The counter is 16 bits and wraps after 65,535 deaths.
    if (Valid(mobID)) ++map_.fm_MobDeadCount(mobID);
}

uint16_t MobDeadCount::mdc_DeadCountGet(uint16_t mobID) {
    return Valid(mobID) ? map_.fm_MobDeadCount(mobID) : uint16_t(0);
}
