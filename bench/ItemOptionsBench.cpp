// New items' options: the random-option set looked up by its 32-byte name
// (a linear scan) and rolled, with many sets loaded; and an option card
// stack's draw.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "itemfeature/ItemOptionsData.h"
#include "itemfeature/ItemRandomOption.h"

namespace {

// Stores the low width bytes of v, lowest first: 1000 in two bytes becomes E8 03. Nothing checks
// the row's size, so at + width must stay within it.
void PutBench(uint8_t* row, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) row[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void BM_RandomOptionLookupAndRoll(benchmark::State& state) {
    const int sets = int(state.range(0));
    std::vector<std::vector<uint8_t>> rows;
    std::vector<const uint8_t*> counts, options;
    for (int s = 0; s < sets; ++s) {
        const std::string name = "OptionSet" + std::to_string(s);
        std::vector<uint8_t> count(37, 0);
        std::memcpy(count.data(), name.data(), name.size());
        PutBench(count.data(), 33, 3, 2), PutBench(count.data(), 35, 1000, 2);
        rows.push_back(count);
        for (uint32_t kind = 1; kind <= 6; ++kind) {
            std::vector<uint8_t> option(49, 0);
            std::memcpy(option.data(), name.data(), name.size());
            PutBench(option.data(), 33, kind, 4), PutBench(option.data(), 37, 1, 4);
            PutBench(option.data(), 41, 100, 4), PutBench(option.data(), 45, 1000, 4);
            rows.push_back(option);
        }
    }
    // Rows are told apart by size alone, 37 bytes for a count row and 49 for an option row. The
    // tables get bare pointers into rows, so they are collected once it is complete.
    for (const auto& r : rows) (r.size() == 37 ? counts : options).push_back(r.data());
    ItemRandomOption::RandomOptionTable table;
    if (table.rot_LoadRows(counts, options) != nullptr) state.SkipWithError("the sets did not load");
    // The key is padded with zeros to 32 bytes and names the set added last, the far end of the
    // list for a scan in load order.
    uint8_t key[32] = {};
    const std::string last = "OptionSet" + std::to_string(sets - 1);
    std::memcpy(key, last.data(), last.size());
    uint8_t block[25];
    for (auto _ : state) {
        table.rot_FillOption(block, table[key]);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_RandomOptionLookupAndRoll)->Arg(10)->Arg(500);

void BM_OptionCardStackMake(benchmark::State& state) {
    std::vector<ItemOptions> rows(1);
    PutBench(rows[0].raw, 0, 7, 2);
    rows[0].raw[6] = 1;
    // Nine two-byte values fill bytes 7 to 24; eight of 111 and one of 112 add up to exactly 1000.
    for (int b = 0; b < 9; ++b) PutBench(rows[0].raw, size_t(7 + 2 * b), b < 8 ? 111 : 112, 2);
    // The eleven cards carry the same stack number, 7, as the first row, but leave byte 6 at 0
    // where that row has 1.
    for (uint32_t kind = 1; kind <= 11; ++kind) {
        ItemOptions card{};
        PutBench(card.raw, 0, 7, 2), PutBench(card.raw, 2, kind, 4);
        rows.push_back(card);
    }
    ItemOptionsData::OptionCardStack stacks;
    if (!stacks.ocs_Build(rows)) state.SkipWithError("the stack did not build");
    uint8_t block[25];
    for (auto _ : state) {
        // The block is reused, so its first byte is set again before each draw in case the last
        // one changed it.
        block[0] = 1;
        stacks.ocs_make(7, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_OptionCardStackMake);

} // namespace
