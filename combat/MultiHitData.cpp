#include "combat/MultiHitData.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace MultiHitData {

MultiHitTable g_MultiHitTable;

namespace {
constexpr const char* kExit = "MultiHitData::MultiHitTable::mht_Load";
}

void MultiHitTable::mht_Load() {
    FUNCTION_TRACE("MultiHitData::MultiHitTable::mht_Load");
    BinaryDataBox<MultiHitType> rows;
    startup::ReadTableOrStop(rows, "MultiHitType.orv");
    const uint32_t count = rows.dr_GetRecordCount();
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) n = std::max<uint32_t>(n, rows.bdb_GetRow(i)->ID + 1u);
    entries_.assign(n, Entry{});
    for (uint32_t i = 0; i < count; ++i) {
        const MultiHitType& row = *rows.bdb_GetRow(i);
        if (row.ID >= n) startup::Stop("MultiHitData::MultiHitTable::mht_Load : Invalid ID", int(row.ID), kExit);
        Entry& e = entries_[row.ID];
        e.ID = row.ID;
        // An entry has room for ten hits: an eleventh would write past it.
        if (e.count >= Entry::kHits) {
            if (row.delay == 0) continue;
            startup::Stop("MultiHitData::MultiHitTable::mht_Load : Too many hits", int(row.ID), kExit);
        }
        Hit& h = e.hit[e.count];
        h.delay = row.delay;
        if (row.delay == 0) continue;  // the next row of the ID takes the slot
        h.stateValue = row.stateValue;
        if (h.stateValue != 0) {
            const std::string name(row.abstateName, strnlen(row.abstateName, sizeof row.abstateName));
            const int32_t index = abstate::service().asd_FindIndex(name.c_str());
            if (index < 0)
                startup::Stop("MultiHitData::MultiHitTable::mht_Load : Abstate not found", name.c_str(), kExit);
            h.abstate = uint32_t(index);
            h.strength = row.strength;
            if (h.strength == 0)
                startup::Stop("MultiHitData::MultiHitTable::mht_Load : Strength Zero", int(row.ID), kExit);
        }
        h.damageRate = row.damageRate;
        h.hitFlag = row.hitFlag;
        ++e.count;
    }
}

const Entry* MultiHitTable::operator[](uint32_t id) const {
    return id < entries_.size() && entries_[id].ID == id ? &entries_[id] : nullptr;
}

} // namespace MultiHitData
