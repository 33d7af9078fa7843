#include "combat/MultiHitData.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace MultiHitData {

MultiHitTable g_MultiHitTable;

void MultiHitTable::mht_Load() {
    FUNCTION_TRACE("MultiHitData::MultiHitTable::mht_Load");
    BinaryDataBox<MultiHitType> rows;
    startup::ReadTableOrStop(rows, "MultiHitType.orv");
}

const Entry* MultiHitTable::operator[](uint32_t id) const {
    return id < entries_.size() && entries_[id].ID == id ? &entries_[id] : nullptr;
}

} // namespace MultiHitData
