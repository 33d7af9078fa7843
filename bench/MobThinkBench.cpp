// One native think of a monster per selector kind on a crowded map: the
// generated world's large field with 300 players and 1,500 monsters in a
// town 2,000 across, and a hornet in the middle of it. Each think starts
// from an empty aggro list, so the aggressive selectors scan their sight;
// "scan_steps" counts the objects a think's scan visited.
#include <benchmark/benchmark.h>

#include "bench/BusyMapScene.h"
#include "foundation/ServerTick.h"
#include "mob/MobBrain.h"
#include "mob/MobSpawn.h"
#include "tools/worldgen/MonsterBrains.h"

namespace {

using OrvelObjectClass::OrvelMob;

busymap::Scene& Crowd() {
    static busymap::Scene* scene = [] {
        busymap::Options o;
        o.players = 300;
        o.monsters = 1500;
        o.townSide = 2000;
        o.crowdMonsters = true;
        o.quiet = true;
        return new busymap::Scene(o);
    }();
    return *scene;
}

OrvelMob& Hornet() {
    static OrvelMob* mob = [] {
        busymap::World& world = busymap::TheWorld();
        ObjectHandle h = kNoObject;
        auto* m = static_cast<OrvelMob*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob));
        if (m == nullptr) busymap::Fail("no monster left");
        m->sm_SetMobData(worldgen::brains::kHornet);
        m->so_SetMode(1);
        m->so_SetHP(int32_t(m->so_GetMaxHP()));
        m->sm_SetActivationFlag(1);
        *m->so_GetLocation() = {4000, 4000};
        if (world.map->fm_Marking(m, 25, 0, 1) != 0) busymap::Fail("the hornet is not placed");
        m->sm_SpawnPoint() = *m->so_GetLocation();
        return m;
    }();
    return *mob;
}

void BM_MobNativeThink(benchmark::State& state) {
    Crowd();
    OrvelMob& m = Hornet();
    const int kind = int(state.range(0));
    mob::sm_BindSelector(m, kind);
    mob::MobBrain& brain = *mob::BrainOf(m);
    brain.owner = &m;
    uint64_t steps = 0, thinks = 0;
    for (auto _ : state) {
        brain.selector->mts_AggroClear();
        brain.action = &MobTacticElement::Shared().targetting;
        brain.action = brain.action->mab_Think(brain);
        brain.selector->mts_Routine();
        steps += brain.selector->mts_ScanSteps();
        ++thinks;
    }
    state.counters["scan_steps"] = benchmark::Counter(double(steps) / double(thinks ? thinks : 1));
}
BENCHMARK(BM_MobNativeThink)->DenseRange(0, 5)->ArgName("selector");

} // namespace
