// The held states: one main-loop pass of every monster's states, and the cost
// of a set and a refresh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStateTables.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"

namespace {

using namespace AbnormalStateContainer;

// Nothing resets this clock, so it carries on from one benchmark run to the next, and Args stamps
// new states with its current value.
uint32_t g_tick = 1000;

// A tick state (index 1, every second), two plain states and one for the
// set and refresh, all kept for an hour.
struct Tables {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zone_abstate_bench";
    // Joining an empty path leaves a separator at the end, which Load needs because it appends
    // bare file names to root.
    std::string root = (dir / "").string();
    Tables() {
        std::filesystem::create_directories(dir);
        using bench_states::Sub;
        using bench_states::State;
        // Has to run before any Args call, which looks its entry up in the loaded dictionary.
        // States 2 and 4 share the sub-state PlainA but keep separate indexes, 30 and 32.
        bench_states::Load(root, {Sub("Tick", 0, {{26, 1000}}), Sub("PlainA", 38, {}), Sub("PlainB", 38, {})},
                           {State(1, "Ticking", 1, "Tick"), State(2, "PlainA", 30, "PlainA"),
                            State(3, "PlainB", 31, "PlainB"), State(4, "Buff", 32, "PlainA")});
        ServerTick::SetSource([] { return g_tick; });
        InstallMobileAbstateOps();
    }
    // Benchmarks declare Tables first, so their monsters are destroyed before this takes the ops
    // and the clock away.
    ~Tables() {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        std::filesystem::remove_all(dir);
    }
};

AbstateSetArgs Args(uint16_t id) {
    AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
    a.strength = 1;
    a.start = g_tick;
    return a;
}

void BM_AbstateRoutinePass9500(benchmark::State& state) {
    Tables tables;
    constexpr int kObjects = 9500;
    std::vector<std::unique_ptr<OrvelObjectClass::OrvelMob>> mobs;
    for (int i = 0; i < kObjects; ++i) {
        auto m = std::make_unique<OrvelObjectClass::OrvelMob>();
        m->so_SetMode(2);
        // Even-numbered monsters get three states and odd ones two: 4750 * 3 + 4750 * 2 = 23,750
        // sets. The clock stands still meanwhile, so all share one start tick.
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(*m);
        // Half tick, all hold two plain states.
        if (i % 2 == 0) ops.so_AbnormalState_Set(*m, Args(1));
        ops.so_AbnormalState_Set(*m, Args(2));
        ops.so_AbnormalState_Set(*m, Args(3));
        mobs.push_back(std::move(m));
    }
    for (auto _ : state) {
        // Ticking passes are averaged with the quieter ones in the reported time.
        ++g_tick; // a tick state ticks every tenth pass
        for (auto& m : mobs) abstate::ObjectOps::Of(*m).asl_Routine(*m);
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_AbstateRoutinePass9500)->Unit(benchmark::kMicrosecond);

void BM_AbstateSetOnAnEmptyList(benchmark::State& state) {
    Tables tables;
    OrvelObjectClass::OrvelMob mob;
    mob.so_SetMode(2);
    AbstateListInObject& list = MobileAbstateOps::List(mob);
    // Built outside the loop, so the dictionary lookup is not timed.
    const AbstateSetArgs a = Args(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.asl_AbstateSet(a, &mob));
        // Empties the list again so that the next set finds no held state; its cost is part of the
        // measured time.
        list.asl_Clear();
    }
}
BENCHMARK(BM_AbstateSetOnAnEmptyList);

// State 4 is set once before timing, after states 2 and 3, so every timed set meets a list that
// already holds it.
void BM_AbstateRefreshOfTheThirdHeld(benchmark::State& state) {
    Tables tables;
    OrvelObjectClass::OrvelMob mob;
    mob.so_SetMode(2);
    AbstateListInObject& list = MobileAbstateOps::List(mob);
    list.asl_AbstateSet(Args(2), &mob);
    list.asl_AbstateSet(Args(3), &mob);
    list.asl_AbstateSet(Args(4), &mob); // the last of the held states
    const AbstateSetArgs a = Args(4);
    for (auto _ : state) benchmark::DoNotOptimize(list.asl_AbstateSet(a, &mob));
}
BENCHMARK(BM_AbstateRefreshOfTheThirdHeld);

} // namespace
