#pragma once
// Skills that hit several times ("MultiHitType.orv"): per multi-hit ID up to
// ten hits, each with its delay after the cast end, damage rate and the
// abnormal state it carries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

namespace MultiHitData {

constexpr uint16_t kNoAbstate = 792;

struct Hit {
    uint16_t delay = 0;          // ms after the cast end
    uint32_t abstate = kNoAbstate;
    uint8_t strength = 0;
    uint16_t stateValue = 0;     // 0: the hit carries no state
    uint16_t damageRate = 0;     // per mille
    uint8_t hitFlag = 0;
};

struct Entry {
    static constexpr int kHits = 10;
    uint16_t ID = 0xFFFF;        // 0xFFFF: no row filled the entry
    Hit hit[kHits];
    uint8_t count = 0;
};

class MultiHitTable {
public:
    // Any fault of the file or its rows stops the server.
    void mht_Load();
    // The entry of an ID; null past the table or where no row has the ID.
    const Entry* operator[](uint32_t id) const;
    size_t mht_Count() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

extern MultiHitTable g_MultiHitTable;

} // namespace MultiHitData
