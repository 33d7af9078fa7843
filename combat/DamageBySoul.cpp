/*
 * Loads per-mille rates into an array indexed directly by key and looks them up by key and soul
 * count. Loading reads the rows twice, first to size the array and then to fill it; lookups
 * outside the array fall back to a zero entry instead of failing.
 */
#include "combat/DamageBySoul.h"

#include <algorithm>

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "server/StartupLoad.h"

namespace DamageBySoul {

SoulDamageContainer g_SoulDamageContainer;

namespace {
// Each column is read as a 16-bit word.
uint16_t Word(const ORTable& table, uint32_t record, int column) {
    int64_t v = 0;
    startup::TextNumber(table, record, column, &v);
    return uint16_t(v);
}
} // namespace

void SoulDamageContainer::sdc_Load(const char* worldName) {
    FUNCTION_TRACE("DamageBySoul::SoulDamageContainer::sdc_Load");
    OrvelScript doc;
    if (!startup::ReadWorldText(doc, worldName, "DamageBySoul.txt"))
        startup::Stop("DamageBySoul::SoulDamageContainer::sdc_Load : Read DamageBySoul.txt fail", 0,
                      "DamageBySoul::SoulDamageContainer::sdc_Load");
    const ORTable* table = doc.ss_FindTable("DamageBySoul");
    const uint32_t rows = table ? uint32_t(table->records.size()) : 0;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < rows; ++i) largest = std::max<uint32_t>(largest, Word(*table, i, 0));
    // Keys that no row names keep eight zero rates. With no rows at all, one zero entry for key 0
    // remains.
    entries_.assign(largest + 1u, SoulDamage{});
    default_ = SoulDamage{};
    for (uint32_t i = 0; i < rows; ++i) {
        // When a key occurs twice, the later row replaces all eight rates of the earlier one.
        SoulDamage& e = entries_[Word(*table, i, 0)];
        for (int s = 0; s < SoulDamage::kSouls; ++s) e.rate[s] = Word(*table, i, 1 + s);
    }
}

const SoulDamage& SoulDamageContainer::sdc_Get(int64_t key) const {
    return key >= 0 && uint64_t(key) < entries_.size() ? entries_[size_t(key)] : default_;
}

uint16_t SoulDamageContainer::sdc_Rate(int64_t key, int64_t souls) const {
    const SoulDamage& e = sdc_Get(key);
    return souls >= 0 && souls < SoulDamage::kSouls ? e.rate[souls] : 0;
}

} // namespace DamageBySoul
