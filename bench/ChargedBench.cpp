// The charged-effect refresh's core over a full list: the block back to its
// defaults, each slot's end minute compared with now and its kind rule
// applied. It runs once a world-time minute for every player in play.
#include <benchmark/benchmark.h>

#include <vector>

#include "itemfeature/ChargedBuff.h"

namespace {

void BM_ChargedFullListRebuild(benchmark::State& state) {
    std::vector<ChargedEffect> rows(charged::kSlots);
    for (int i = 0; i < charged::kSlots; ++i) {
        rows[size_t(i)] = ChargedEffect{};
        rows[size_t(i)].id = uint16_t(i + 1);
        rows[size_t(i)].kind = uint32_t(i % 39);
        rows[size_t(i)].value = uint16_t(1000 + i);
    }
    charged::ChargedState list;
    for (int i = 0; i < charged::kSlots; ++i) {
        list.slots[i].used = true;
        list.slots[i].row = &rows[size_t(i)];
        list.slots[i].end = PackedDateTime(PackedDateTime::kNever);
    }
    const PackedDateTime now = PackedDateTime::pdt_Make(26, 6, 1, 10, 30);
    for (auto _ : state) {
        list.block.cep_Default();
        for (int i = 0; i < charged::kSlots; ++i)
            if (!now.pdt_IsLaterThan(list.slots[i].end)) charged::ciee_Activ(list.block, *list.slots[i].row, i);
        benchmark::DoNotOptimize(list.block.bytes);
    }
}
BENCHMARK(BM_ChargedFullListRebuild);

} // namespace
