// Object pools and coordinate lists: allocation churn over full pools, and
// placing and moving objects on a map holding 10,000 of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "world/FieldMapBase.h"
#include "world/OrvelObjectManager.h"

using OrvelObjectClass::OrvelObject;

namespace {

// Built on the first call and never deleted, so no teardown of the pools runs at exit. The
// benchmarks that use it share its state.
OrvelObjectManager& Manager() {
    static OrvelObjectManager* m = [] {
        auto* manager = new OrvelObjectManager;
        manager->som_Initialize();
        return manager;
    }();
    return *m;
}

// Takes every slot of every kind once, so each release and allocation below
// works on a full pool.
void FillAll(OrvelObjectManager& m) {
    ObjectHandle h;
    // Kind 0 is skipped. For each other kind the inner loop runs until the allocation returns
    // null, which means the pool is used up; on pools that are already full it ends at the first
    // try.
    for (uint8_t k = 1; k < ObjectKind::Count; ++k)
        while (m.som_AllocObject(&h, k)) {
        }
}

// A linear congruential generator whose product wraps at 32 bits. The low eight bits are dropped
// because they repeat after short periods in such a generator, which leaves a value below 2 to the
// power of 24.
uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void BM_AllocFreeChurnFullPools(benchmark::State& state) {
    OrvelObjectManager& m = Manager();
    FillAll(m);
    uint32_t seed = 12345;
    for (auto _ : state) {
        // The remainder plus 1 gives a kind from 1 to Count - 1, so kind 0 is never drawn.
        uint8_t kind = uint8_t(1 + Next(seed) % (ObjectKind::Count - 1));
        uint16_t index = uint16_t(Next(seed) % ObjectPoolCapacity(kind));
        ObjectHandle h = oh_Make(kind, index);
        benchmark::DoNotOptimize(m.som_FreeObject(h, 0, 1));
        // Allocating the same kind again refills the slot just released, so the pool is full once
        // more when the next round picks an index.
        benchmark::DoNotOptimize(m.som_AllocObject(&h, kind));
    }
    // Each round counts as two operations, one release and one allocation.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AllocFreeChurnFullPools);

void BM_LookupByHandle(benchmark::State& state) {
    OrvelObjectManager& m = Manager();
    FillAll(m);
    uint16_t h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.som_GetObject(h));
        // The step shares no factor with 25138, so the walk visits each value below 25138 once
        // before it repeats: 0, 7919, 15838, 23757, 6538 and so on. Neighbouring look-ups
        // therefore land far apart.
        h = uint16_t((h + 7919) % 25138);
    }
}
BENCHMARK(BM_LookupByHandle);

// A 4000 x 4000 map with 10,000 objects (8000 monsters and 2000 ground items).
struct WorldObjectsBusyMap {
    // The map is given the manager's address, so the manager is declared first and is destroyed
    // after the map.
    OrvelObjectManager manager;
    FieldMapBase map{&manager};
    std::vector<OrvelObject*> objects;
    // A fixed seed gives the same starting positions on each run.
    uint32_t seed = 777;

    WorldObjectsBusyMap() {
        manager.som_Initialize();
        map.fmb_InitLists("Bench", 4000, 4000);
        ObjectHandle h;
        for (int i = 0; i < 10000; ++i) {
            OrvelObject* o = manager.som_AllocObject(&h, i < 8000 ? ObjectKind::Mob : ObjectKind::DropItem);
            *o->so_GetLocation() = {int32_t(Next(seed) % 4000), int32_t(Next(seed) % 4000)};
            // The location is written directly, which is fine only because the object is not
            // linked yet; linking then places it by these coordinates.
            map.fmb_LinkObject(o);
            o->so_SetMarked(true);
            objects.push_back(o);
        }
    }
};

// The map benchmarks share this one map. Positions and the seed carry over from one to the next,
// so each starts from where the previous one left the objects.
WorldObjectsBusyMap& Busy() {
    static WorldObjectsBusyMap* b = new WorldObjectsBusyMap;
    return *b;
}

void BM_MapInsert10000(benchmark::State& state) {
    WorldObjectsBusyMap& b = Busy();
    size_t i = 0;
    for (auto _ : state) {
        OrvelObject* o = b.objects[i++ % b.objects.size()];
        // The object leaves the lists before its location is overwritten. Changing the coordinates
        // of a linked object directly would leave it at a place in the lists that no longer fits
        // them.
        o->so_Unmark(0, false, 0);
        *o->so_GetLocation() = {int32_t(Next(b.seed) % 4000), int32_t(Next(b.seed) % 4000)};
        b.map.fmb_LinkObject(o);
        o->so_SetMarked(true);
    }
}
BENCHMARK(BM_MapInsert10000);

// A walk step (a few units) of one object: usually no relinking at all.
void BM_MapResortSmallMove10000(benchmark::State& state) {
    WorldObjectsBusyMap& b = Busy();
    size_t i = 0;
    for (auto _ : state) {
        OrvelObject* o = b.objects[i++ % b.objects.size()];
        // The remainder of 9 less 4 gives a move from -4 to 4 on each axis, and 0 leaves the axis
        // unchanged.
        int32_t x = o->so_GetLocationX() + int32_t(Next(b.seed) % 9) - 4;
        int32_t y = o->so_GetLocationY() + int32_t(Next(b.seed) % 9) - 4;
        // The result is held within 0 to 3999, the valid range of the map: 3998 + 4 becomes 3999,
        // and 2 - 4 becomes 0.
        o->so_SetLocation({x < 0 ? 0 : x > 3999 ? 3999 : x, y < 0 ? 0 : y > 3999 ? 3999 : y}, 0);
    }
}
BENCHMARK(BM_MapResortSmallMove10000);

// A run of 100 units.
void BM_MapResortRun10000(benchmark::State& state) {
    WorldObjectsBusyMap& b = Busy();
    size_t i = 0;
    for (auto _ : state) {
        OrvelObject* o = b.objects[i++ % b.objects.size()];
        // The remainder of 201 less 100 gives a move from -100 to 100 on each axis, drawn
        // separately.
        int32_t x = o->so_GetLocationX() + int32_t(Next(b.seed) % 201) - 100;
        int32_t y = o->so_GetLocationY() + int32_t(Next(b.seed) % 201) - 100;
        o->so_SetLocation({x < 0 ? 0 : x > 3999 ? 3999 : x, y < 0 ? 0 : y > 3999 ? 3999 : y}, 0);
    }
}
BENCHMARK(BM_MapResortRun10000);

// Rebuilding both lists of the busy map from scratch.
void BM_MapRelink10000(benchmark::State& state) {
    // No object moves between rounds, so each rebuild works on the same positions.
    WorldObjectsBusyMap& b = Busy();
    for (auto _ : state)
        b.map.fm_Relink("bench");
}
BENCHMARK(BM_MapRelink10000)->Unit(benchmark::kMillisecond);

} // namespace
