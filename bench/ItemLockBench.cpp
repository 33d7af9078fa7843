// The lock list under a full load: 144 pending records on inventory cells
// beyond those asked about, so every test looks at them all.
#include <benchmark/benchmark.h>

#include <memory>

#include "item/InventoryCellLock.h"
#include "item/ItemBox.h"

namespace {

// Record i locks slot 200 + i, so the locked slots begin at 200, while the benchmarks ask about
// slots 0 to 143 and never get an early match.
std::unique_ptr<InventoryLocking::InventoryCellLockList> FullList() {
    auto locks = std::make_unique<InventoryLocking::InventoryCellLockList>();
    for (int i = 0; i < InventoryLocking::InventoryCellLockList::kCapacity; ++i)
        locks->icl_OnlyLock(uint16_t(i), ItemBoxType::Inventory, uint16_t(200 + i));
    return locks;
}

void BM_ItemLock_IsLocked(benchmark::State& state) {
    auto locks = FullList();
    uint16_t slot = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(locks->icl_IsLocked(ItemBoxType::Inventory, slot));
        slot = uint16_t((slot + 1) % 144);
    }
}
BENCHMARK(BM_ItemLock_IsLocked);

void BM_ItemLock_IsLockedOtherIndex(benchmark::State& state) {
    auto locks = FullList();
    uint16_t slot = 0;
    for (auto _ : state) {
        // The same question with a third argument, 7, which is also the number FullList gave to
        // the record on slot 207.
        benchmark::DoNotOptimize(locks->icl_IsLocked(ItemBoxType::Inventory, slot, 7));
        slot = uint16_t((slot + 1) % 144);
    }
}
BENCHMARK(BM_ItemLock_IsLockedOtherIndex);

// A full inventory walked for its unlocked cells.
void BM_ItemLock_UnlockedWalk(benchmark::State& state) {
    // The inventory is never filled, so the walk runs over its empty cells, and each is checked
    // against the lock list. With 144 cells and 144 records, that is up to 20,736 comparisons a
    // pass.
    auto locks = FullList();
    auto inventory = std::make_unique<ItemInventory>();
    ItemBoxOwner owner{4, 0};
    for (auto _ : state) {
        int found = 0;
        ItemBoxIterEmpty empty(*inventory, &owner);
        UnlockedItemIterator unlocked(empty, locks.get(), ItemBoxType::Inventory);
        for (bool more = unlocked.uii_Home(); more; more = unlocked.uii_Next()) ++found;
        benchmark::DoNotOptimize(found);
    }
    // Counted per cell, so the rate compares with the single-lookup benchmarks above.
    state.SetItemsProcessed(state.iterations() * 144);
}
BENCHMARK(BM_ItemLock_UnlockedWalk);

} // namespace
