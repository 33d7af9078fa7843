// One round of the ground-item routine over a full pool: 3,000 items on a
// map, each checked for being taken, its dice, its owner's window and its
// lifetime. The steady round (nothing due) and the round in which every
// owner's window ends, so each item is shown again to the players in sight.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "world/FieldMapBase.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelObjectManager.h"

using OrvelObjectClass::OrvelDropItem;

namespace {

constexpr int kItems = 3000;

struct GroundScene {
    FieldMapBase map{&g_OrvelObjectManager};
    std::vector<std::pair<OrvelDropItem*, uint16_t>> items;

    GroundScene() {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        map.fmb_InitLists("GroundBench", 6000, 6000);
        uint32_t seed = 4242;
        auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        ObjectHandle h;
        while (items.size() < size_t(kItems)) {
            auto* item = static_cast<OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
            if (item == nullptr) break;
            *item->so_GetLocation() = {int32_t(next() % 6000), int32_t(next() % 6000)};
            item->sdi_Record().item[0] = 40;  // any item id but 0xFFFF
            item->sdi_Record().item[1] = 0;
            map.fmb_LinkObject(item);
            item->so_SetMarked(true);
            uint16_t index = 0;
            oh_Decode(h, &index);
            items.push_back({item, index});
        }
    }
    void Arm(uint32_t ownerEnd) {
        for (auto& [item, index] : items) {
            OrvelMultiTypeHandle owner;
            owner.SetCharacter(int32_t(index));
            item->sdi_SetOwner(owner);
            item->sdi_SetTimes(ownerEnd, 0xFFFFFFF0u);
        }
    }
};

GroundScene& Scene() {
    static GroundScene* s = new GroundScene;
    return *s;
}

void BM_GroundItemRoundSteady(benchmark::State& state) {
    GroundScene& s = Scene();
    s.Arm(0xFFFFFFF0u);
    for (auto _ : state)
        for (auto& [item, index] : s.items) benchmark::DoNotOptimize(item->so_Routine(nullptr, index));
    state.SetItemsProcessed(state.iterations() * int64_t(s.items.size()));
}
BENCHMARK(BM_GroundItemRoundSteady);

void BM_GroundItemRoundOwnersEnd(benchmark::State& state) {
    GroundScene& s = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.Arm(0);
        state.ResumeTiming();
        for (auto& [item, index] : s.items) benchmark::DoNotOptimize(item->so_Routine(nullptr, index));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.items.size()));
}
BENCHMARK(BM_GroundItemRoundOwnersEnd);

} // namespace
