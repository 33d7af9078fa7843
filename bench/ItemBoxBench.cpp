// Item boxes: loading a full inventory from a database item list, the
// cursor walks every item feature runs, and writing a box for the client.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ItemDataBox.h"
#include "item/ItemBoxCharacter.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

// The sample item table in the global box (the kinds look items up there),
// and a list of 144 inventory records: stacks and weapons in turn.
struct Fixture {
    std::vector<uint8_t> list;
    int count = 0;

    // Any failure aborts, since the benchmarks mean nothing without the item table. The folder is
    // only needed until idb_TryLoad has read it, and a failed removal is ignored through ec.
    Fixture() {
        char folder[] = "/tmp/zone_itembox_benchXXXXXX";
        if (!mkdtemp(folder)) std::abort();
        if (!worldgen::DataBoxWorld::Sample().Write(folder) ||
            g_ItemDataBox.idb_TryLoad((std::string(folder) + "/").c_str()))
            std::abort();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        for (uint16_t slot = 0; slot < 144; ++slot) {
            const bool weapon = slot % 2 == 1;
            std::vector<uint8_t> attr = weapon ? std::vector<uint8_t>(65, 0) : std::vector<uint8_t>{uint8_t(slot), 0};
            if (weapon) attr[64] = 1;
            const uint16_t id = weapon ? 45 : 41;
            // The box number 9 sits above the low ten bits, which hold the slot: slot 5 gives 9 *
            // 1024 + 5 = 9221, or 0x2405, stored low byte first as 05 24.
            const uint16_t location = uint16_t(9 << 10 | slot);
            // A record is a length byte, two bytes of location, eight of registration number, two
            // of item id, then the attributes. The length is 0 until the record is complete.
            std::vector<uint8_t> r{0, uint8_t(location), uint8_t(location >> 8)};
            for (int i = 0; i < 8; ++i) r.push_back(uint8_t((uint64_t(0x100) + slot) >> (8 * i)));
            r.push_back(uint8_t(id));
            r.push_back(uint8_t(id >> 8));
            r.insert(r.end(), attr.begin(), attr.end());
            // The length leaves out its own byte: 77 for a weapon with 65 attribute bytes, 14 for
            // a stack with two.
            r[0] = uint8_t(r.size() - 1);
            list.insert(list.end(), r.begin(), r.end());
            ++count;
        }
    }
};

// Built on first use and then shared, so loading the item table stays outside the timed loops.
Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_ItemBox_LoadFullInventory(benchmark::State& state) {
    Fixture& f = Shared();
    auto inventory = std::make_unique<ItemInventory>();
    for (auto _ : state) {
        // Every load must start from an empty box; the clearing is timed along with it.
        inventory->ib_clear();
        benchmark::DoNotOptimize(inventory->ib_Initializetotal(f.count, f.list.data(), int(f.list.size()), 9));
    }
    state.SetItemsProcessed(state.iterations() * f.count);
}
BENCHMARK(BM_ItemBox_LoadFullInventory);

void BM_ItemBox_CursorWalks(benchmark::State& state) {
    Fixture& f = Shared();
    auto inventory = std::make_unique<ItemInventory>();
    inventory->ib_Initializetotal(f.count, f.list.data(), int(f.list.size()), 9);
    // Every other cell emptied: the walks find 72 items and 72 gaps.
    for (int slot = 0; slot < 144; slot += 2) inventory->ib_MutableCell(slot)->iic_Clear();
    ItemBoxOwner owner{4, 0};
    InventoryLocking::InventoryCellLockList locks;
    for (auto _ : state) {
        // A pass should count 216: 72 items, 72 gaps, and 72 again for item 45, which fills the
        // odd cells, as the empty lock list holds none back.
        int found = 0;
        ItemBoxIterItem items(*inventory, &owner);
        for (bool more = items.ibi_Home(); more; more = items.ibi_Next()) ++found;
        ItemBoxIterEmpty empty(*inventory, &owner);
        for (bool more = empty.ibi_Home(); more; more = empty.ibi_Next()) ++found;
        ItemBoxIterIdent ident(*inventory, &owner, 45);
        UnlockedItemIterator unlocked(ident, &locks, 9);
        for (bool more = unlocked.uii_Home(); more; more = unlocked.uii_Next()) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ItemBox_CursorWalks);

void BM_ItemBox_FillInventoryTotal(benchmark::State& state) {
    Fixture& f = Shared();
    auto inventory = std::make_unique<CharacterInventory>();
    inventory->inventory.ib_Initializetotal(f.count, f.list.data(), int(f.list.size()), 9);
    std::vector<uint8_t> out(8192);
    for (auto _ : state) {
        // sent carries the position from one call to the next, so a box too big for one buffer
        // goes out in parts. It starts at 0 in each iteration, or later ones would find nothing
        // left to write.
        int sent = 0, bytes = 0;
        uint8_t count = 0;
        for (int n; (n = inventory->ci_FillBufferInventoryTotal(&count, out.data(), 8000, 9, &sent, 8000)) > 0;)
            bytes += n;
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ItemBox_FillInventoryTotal);

} // namespace
