// The market search of a busy map: 200 open booths of 20 offers each, half
// of them in the searched category.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/ItemDataBox.h"
#include "item/BoothManager.h"
#include "item/MarketSearch.h"
#include "tools/worldgen/BoothRows.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

// Everything the search needs is built in the constructor, and a failed load or a refused item
// aborts the process, so a half-filled market is never timed.
struct Market {
    booth::BoothManager index;

    Market() {
        // mkdtemp writes the unique suffix over the X's, so this must be a writable array.
        char folder[] = "/tmp/zone_booth_benchXXXXXX";
        if (!mkdtemp(folder)) std::abort();
        // A nonzero result from idb_TryLoad means failure, the reverse of Write and ms_LoadBytes.
        if (!worldgen::DataBoxWorld::Sample().Write(folder) ||
            g_ItemDataBox.idb_TryLoad((std::string(folder) + "/").c_str()))
            std::abort();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        BinaryTableWriter w = BinaryTableWriter::For<MarketSearchInfo>();
        for (const MarketSearchInfo& r : worldgen::MarketSearchRows()) w.btw_AddRow(r);
        const std::vector<uint8_t> bytes = w.btw_Bytes();
        if (!g_MarketSearch.ms_LoadBytes(bytes.data(), bytes.size())) std::abort();
        for (uint16_t owner = 0; owner < 200; ++owner) {
            index.OpenStore(owner, 100u + owner, 200u);
            for (int k = 0; k < 20; ++k) {
                ItemRecord item;
                // The owner sits above the low 16 bits and k within them, so numbers never repeat
                // across booths: owner 3, k 5 gives 196613.
                item.ir_RegNo = uint64_t(owner) << 16 | uint64_t(k);
                item.ir_ItemID = k % 2 ? worldgen::boothsample::kBoothHerb : worldgen::boothsample::kBoothOre;
                item.ir_Attr[0] = uint8_t(1 + k);
                if (!index.AddItem(owner, item.ir_RegNo, 10u + uint64_t(k), item)) std::abort();
            }
        }
    }
};

void BM_CategorizedSearch(benchmark::State& state) {
    // Static, because the library may call this function several times while settling the
    // iteration count; the market is built once, before the timed loop.
    static Market market;
    std::vector<const booth::BoothItemManager::Item*> found;
    for (auto _ : state) {
        booth::CollectMatches(market.index, 1, false, 0, &found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_CategorizedSearch);

} // namespace
