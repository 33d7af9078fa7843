// One regeneration walk over full pools: 4,096 groups holding 8,000
// breeders, every breeder's monster out (the walk's steady state: each
// breeder checks that its monster is still its own), and the same walk with
// every monster gone and waiting out its delay.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobHatchery.h"
#include "mob/MobSpawn.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace {

using MobRegenClass::MobBreeder;
using MobRegenClass::MobBreederGroup;

constexpr int kBreeders = 8000;

uint32_t g_mobRegenTick = 1000;
uint32_t Tick() { return g_mobRegenTick; }

// Full pools, every breeder bound to a monster of its own; the monsters
// stand on no map (the walk never looks at one).
void Fill(bool monstersOut) {
    static bool loaded = false;
    if (!loaded) {
        g_Assert.ac_SetEnabled(false);
        std::error_code ec;
        const std::filesystem::path root =
            std::filesystem::temp_directory_path(ec) / ("zone_mobregen." + std::to_string(::getpid()));
        std::filesystem::create_directories(root, ec);
        worldgen::DataBoxWorld::Sample().Write(root);
        static MobResistTable resists;
        resists.mrt_TryLoad((root / "MobResist.orv").string().c_str());
        g_MobDataBox.mdb_TryLoad(root.string().c_str(), resists);
        std::filesystem::remove_all(root, ec);
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallMobSpawn();
        loaded = true;
    }
    g_MobHatchery.mh_Clear();
    for (uint16_t h = 0; h < kBreeders; ++h)
        if (g_OrvelObjectManager.som_GetObject(h)) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    const int32_t values[MobRegenClass::RegenValue::Count] = {600, 300, 3600, 0, 0, 0, 0, 3600, 0, 0, 0, 0};
    int made = 0;
    for (int g = 0; g < MobHatchery::kMaxGroups; ++g) {
        MobBreederGroup* group = g_MobHatchery.mh_NewGroup();
        group->mbg_Set(("G" + std::to_string(g)).c_str(), "WideField01", 'N', 1000, 1000, 0, 0, 100);
        const int count = (kBreeders - made + (MobHatchery::kMaxGroups - g) - 1) / (MobHatchery::kMaxGroups - g);
        for (int i = 0; i < count; ++i, ++made) {
            MobBreeder* b = group->mbg_NewBreeder();
            b->mb_Set(group, 1, values, -1);
            if (!monstersOut) continue;
            ObjectHandle h = kNoObject;
            OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
            mob::MobSpawnState::Of(*o)->breeder = b;
            o->so_SetMode(1);
            b->mob = h;
            b->waiting = 0;
        }
    }
}

void BM_MobRegenWalkFullPools(benchmark::State& state) {
    ServerTick::SetSource(&Tick);
    Fill(true);
    for (auto _ : state) g_MobHatchery.mh_RegenStep();
    state.counters["breeders"] = kBreeders;
    ServerTick::SetSource(nullptr);
}
BENCHMARK(BM_MobRegenWalkFullPools)->Unit(benchmark::kMicrosecond);

void BM_MobRegenWalkAllWaiting(benchmark::State& state) {
    ServerTick::SetSource(&Tick);
    Fill(false);
    for (auto _ : state) g_MobHatchery.mh_RegenStep();
    state.counters["breeders"] = kBreeders;
    g_MobHatchery.mh_Clear();
    ServerTick::SetSource(nullptr);
}
BENCHMARK(BM_MobRegenWalkAllWaiting)->Unit(benchmark::kMicrosecond);

} // namespace
