/*
 * Builds the market search rows, each a 32-bit key at byte 0 and a 32-bit category at byte 4.
 */
#include "tools/worldgen/BoothRows.h"

#include <cstring>

namespace worldgen {

std::vector<MarketSearchInfo> MarketSearchRows() {
    auto row = [](uint32_t key, uint32_t category) {
        MarketSearchInfo r{};
        std::memcpy(r.raw, &key, 4);
        std::memcpy(r.raw + 4, &category, 4);
        return r;
    };
    return {row(0, kSampleSearchCategory), row(1, 1), row(2, 2)};
}

} // namespace worldgen
