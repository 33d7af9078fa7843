/*
 * Counts deaths per monster id in an array borrowed by reference from the map, which must
 * therefore outlive this object. Ids are checked before counting and reading, so mdc_Init has to
 * size the array first.
 */
#include "mob/MobDeadCount.h"

#include <algorithm>

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "world/FieldMap.h"

MobDeadCount::MobDeadCount(FieldMap& map) : counters_(map.fm_DeadCountArray()) {}

void MobDeadCount::mdc_Init() { counters_.assign(size_t(g_MobDataBox.mdb_GetIDCount()), 0); }

void MobDeadCount::mdc_Clear() { std::fill(counters_.begin(), counters_.end(), uint16_t(0)); }

bool MobDeadCount::Valid(uint16_t mobID) const {
    // Both bounds are needed: the array keeps its size from mdc_Init, while the table's count is
    // read anew.
    if (mobID < g_MobDataBox.mdb_GetIDCount() && mobID < counters_.size()) return true;
    g_Assert.ac_AssertFail("MobDeadCount::mdc_Counter : Invalid MobID", int(mobID));
    return false;
}

void MobDeadCount::mdc_Count(uint16_t mobID) {
    // 16 bits, as the scripts read them: the 65,536th death reads 0 again.
    if (Valid(mobID)) ++counters_[mobID];
}

uint16_t MobDeadCount::mdc_DeadCountGet(uint16_t mobID) { return Valid(mobID) ? counters_[mobID] : uint16_t(0); }
