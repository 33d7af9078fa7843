/*
 * Times look-ups by id and by name in the monster, item and map tables, plus one kill check on
 * monsters. A generated world is written to a temporary folder, loaded through the tables' own
 * loaders and then shared by every benchmark here. Each benchmark fetches that world before its
 * timed loop, so loading is not measured, and then walks the recorded ids or names in the order
 * they were added, wrapping at the end. Only keys that were put into the world are asked for, so
 * misses are not timed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

// A large world: 4,000 monsters, 20,000 items and 500 maps, loaded once from a
// temporary folder, with ids spread out so that the tables have gaps.
struct LargeWorld {
    MobResistTable resists;
    MobDataBox mobs;
    ItemDataBox items;
    MapDataBox maps;
    std::vector<uint16_t> mobIDs, itemIDs, mapIDs;
    std::vector<std::string> mobNames, itemNames, mapNames;

    LargeWorld() {
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        char name[40];
        for (int i = 0; i < 4000; ++i) {
            // Steps of 3 leave two unused ids between neighbours; the last one is 1000 + 3999 * 3
            // = 12997, well inside 16 bits.
            uint16_t id = uint16_t(1000 + i * 3);
            std::snprintf(name, sizeof name, "Mob_%c%c_%05d", 'A' + i % 26, 'a' + i / 26 % 26, i);
            w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
            mobIDs.push_back(id);
            mobNames.emplace_back(name);
        }
        for (int i = 0; i < 20000; ++i) {
            uint16_t id = uint16_t(1000 + i * 2);
            // The two letters vary the start of the name and the number keeps it unique: i = 27
            // gives "Item_Bb_00027".
            std::snprintf(name, sizeof name, "Item_%c%c_%05d", 'A' + i % 26, 'a' + i / 26 % 26, i);
            w.AddItem(id, name, "Etc");
            itemIDs.push_back(id);
            itemNames.emplace_back(name);
        }
        // The sample's own maps are dropped, so the map table holds just the 500 added below.
        w.mapInfo.clear();
        for (int i = 0; i < 500; ++i) {
            std::snprintf(name, sizeof name, "Fld%03dMap%d", i, i % 10);
            w.mapInfo.push_back(worldgen::DataBoxWorld::Map(uint16_t(i * 2 + 1), name));
            mapIDs.push_back(uint16_t(i * 2 + 1));
            mapNames.emplace_back(name);
        }
        // mkdtemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/zone_databox_benchXXXXXX";
        if (!mkdtemp(folder)) std::abort();
        std::string root = std::string(folder) + "/";
        // The order matters: the files must exist first, and the monster table takes the loaded
        // resist table. The resist loader returns true on success, while the other three loaders
        // count as failed when their result is non-zero.
        if (!w.Write(folder) || !resists.mrt_TryLoad((root + "MobResist.orv").c_str()) ||
            mobs.mdb_TryLoad(root.c_str(), resists) || items.idb_TryLoad(root.c_str()) ||
            maps.mdb_TryLoad((root + "MapInfo.orv").c_str()))
            std::abort();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

LargeWorld& TheLargeWorld() {
    // Built on the first call and kept until exit, since the library may run a benchmark function
    // several times.
    static auto world = std::make_unique<LargeWorld>();
    return *world;
}

void BM_MobByID(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.mobs[w.mobIDs[i]]);
        i = (i + 1) % w.mobIDs.size();
    }
}
BENCHMARK(BM_MobByID);

void BM_MobByName(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.mobs.mdb_IndexFromName(w.mobNames[i].c_str()));
        i = (i + 1) % w.mobNames.size();
    }
}
BENCHMARK(BM_MobByName);

void BM_MobCanIKill(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.mobs.mdb_CanIKill(w.mobIDs[i], 2));
        i = (i + 1) % w.mobIDs.size();
    }
}
BENCHMARK(BM_MobCanIKill);

void BM_ItemByID(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.items[w.itemIDs[i]]);
        i = (i + 1) % w.itemIDs.size();
    }
}
BENCHMARK(BM_ItemByID);

void BM_ItemByName(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.items.idb_IndexFromName(w.itemNames[i].c_str()));
        i = (i + 1) % w.itemNames.size();
    }
}
BENCHMARK(BM_ItemByName);

void BM_MapByID(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.maps[w.mapIDs[i]]);
        i = (i + 1) % w.mapIDs.size();
    }
}
BENCHMARK(BM_MapByID);

void BM_MapByName(benchmark::State& state) {
    LargeWorld& w = TheLargeWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.maps.mdb_IDFromName(w.mapNames[i].c_str()));
        i = (i + 1) % w.mapNames.size();
    }
}
BENCHMARK(BM_MapByName);

} // namespace
