// State effects with their actors: one round of state passes over full pools
// (8,000 monsters and 1,500 players, each with a damage-over-time state and
// two buffs), and one hit through the damage filter of five held states.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStateTables.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateEffects.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "combat/CombatObjectOps.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

// Declared at global scope because a declaration inside the unnamed namespace below would name a
// different function.
void PlayerObjectOps_Install();

namespace {

using namespace AbnormalStateContainer;

// Shared by the benchmarks here and never put back, so each new set of states starts from wherever
// the last run left it.
uint32_t g_abstateEffectsTick = 1000;
constexpr int32_t kLife = 1000000000; // never worn down while measured

// Values run on from 1, so kBuffA is 2 and kPlain is 8. They serve as the state ids both in the
// loaded table and in the calls to Set.
enum : uint16_t { kPoison = 1, kBuffA, kBuffB, kDownRate, kDotDownRate, kShieldHP, kMinHP, kPlain };

// A poison of 1 a second on a tick element (index 1), two buffs with parameter
// keys, and five states the damage filter asks, all kept for an hour.
struct AbstateEffectsTables {
    // A folder name of its own matters, since the destructor deletes the whole folder with
    // everything in it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zone_abstate_effects_bench";
    std::string root = (dir / "").string();
    AbstateEffectsTables() {
        std::filesystem::create_directories(dir);
        using bench_states::Sub;
        using bench_states::State;
        // Sub-states are tied to states by name: the last argument of each State must match the
        // first of a Sub. The ids given here are the ones Set later looks up.
        bench_states::Load(root, {Sub("Poison", 22, {{26, 1000}, {27, 1}}), Sub("BuffA", 38, {{1, 50}, {2, 10}}),
                            Sub("BuffB", 38, {{21, -100}, {60, 20}}), Sub("DownRate", 116, {{115, 100}}),
                            Sub("DotDownRate", 116, {{111, 100}}), Sub("ShieldHP", 115, {}),
                            Sub("MinHP", 117, {{114, 1}}), Sub("Plain", 38, {})},
                           {State(kPoison, "Poison", 1, "Poison"), State(kBuffA, "BuffA", 30, "BuffA"),
                            State(kBuffB, "BuffB", 31, "BuffB"), State(kDownRate, "DownRate", 471, "DownRate"),
                            State(kDotDownRate, "DotDownRate", 472, "DotDownRate"),
                            State(kShieldHP, "ShieldHP", 473, "ShieldHP"), State(kMinHP, "MinHP", 474, "MinHP"),
                            State(kPlain, "Plain", 475, "Plain")});
        // The lambda reads the variable at each call, so raising the tick in a benchmark loop is
        // enough to move the server's time.
        ServerTick::SetSource([] { return g_abstateEffectsTick; });
        InstallMobileAbstateOps();
        InstallCombatObjectOps();
        PlayerObjectOps_Install();
        // Both calculators ignore the player and return kLife, so these maximums do not depend on
        // the player's parameters.
        points::SetMaxCalculators([](points::Player&) { return kLife; }, [](points::Player&) { return kLife; });
    }
    // Undoes the constructor's global installs. Benchmarks declare the tables before their
    // objects, so the objects are destroyed first, while the ops are still in place.
    ~AbstateEffectsTables() {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<combat::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        points::SetMaxCalculators(nullptr, nullptr);
        ServerTick::SetSource(nullptr);
        std::filesystem::remove_all(dir);
    }
};

// Goes through the ops found for the object, so one helper serves monsters and players alike. The
// result tells whether the state was accepted; the tables must be loaded first for the id lookup.
bool Set(OrvelObjectClass::OrvelObject& o, uint16_t id) {
    AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
    a.strength = 1;
    a.start = g_abstateEffectsTick;
    return abstate::ObjectOps::Of(o).so_AbnormalState_Set(o, a);
}

std::unique_ptr<OrvelObjectClass::OrvelPlayer> MakePlayer() {
    auto p = std::make_unique<OrvelObjectClass::OrvelPlayer>();
    p->so_SetMode(1);
    // Attached before the PlayerState::Of call below, whose result is dereferenced without a
    // check. Ownership is handed over here, so s refers to the state reached through the player.
    p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    PlayerState& s = *PlayerState::Of(*p);
    s.parameters.container.c_Init();
    s.SetHP(uint32_t(kLife));
    return p;
}

// 8,000 monsters and 1,500 players, each set the poison and the two buffs.
struct FullPools {
    std::vector<std::unique_ptr<OrvelObjectClass::OrvelMob>> mobs;
    std::vector<std::unique_ptr<OrvelObjectClass::OrvelPlayer>> players;
    // Borrowed pointers to what mobs and players own, monsters first. Growing those vectors moves
    // the unique_ptrs and not the objects, so the pointers stay good as long as neither vector
    // drops an element.
    std::vector<OrvelObjectClass::OrvelObject*> all;
    // Counts accepted sets; with 9,500 objects and three states each, a full setup gives 28,500.
    int held = 0;
    FullPools() {
        for (int i = 0; i < 8000; ++i) {
            auto m = std::make_unique<OrvelObjectClass::OrvelMob>();
            m->so_SetMode(2);
            // The maximum is raised before the HP, so the HP set next is not above it.
            m->sm_SetMaxHPOverride(kLife);
            m->so_SetHP(kLife);
            all.push_back(m.get());
            mobs.push_back(std::move(m));
        }
        for (int i = 0; i < 1500; ++i) {
            players.push_back(MakePlayer());
            all.push_back(players.back().get());
        }
        // Runs once every object exists, with the clock standing still, so all the poisons start
        // on the same tick and fall due in the same round.
        for (OrvelObjectClass::OrvelObject* o : all)
            for (uint16_t id : {kPoison, kBuffA, kBuffB}) held += Set(*o, id) ? 1 : 0;
    }
};

void BM_AbstateEffectsRoundFullPools(benchmark::State& state) {
    AbstateEffectsTables tables;
    FullPools pools;
    const std::vector<OrvelObjectClass::OrvelObject*>& all = pools.all;
    // A single refused state, 28,499 instead of 28,500, marks the run as failed. SkipWithError
    // does not return, but the timed loop after it then makes no iterations.
    if (pools.held != 3 * int(all.size())) state.SkipWithError("a state was refused");

    for (auto _ : state) {
        // Since the poisons fall due together, one round in ten carries all their work, and the
        // reported time is an average over heavy and light rounds.
        ++g_abstateEffectsTick; // the poison ticks every tenth round
        for (OrvelObjectClass::OrvelObject* o : all) abstate::ObjectOps::Of(*o).asl_Routine(*o);
    }
    state.counters["objects"] = double(all.size());
}
BENCHMARK(BM_AbstateEffectsRoundFullPools)->Unit(benchmark::kMicrosecond);

// Ten rounds, so that each object's poison ticks once among them.
void BM_AbstateEffectsTenRoundsFullPools(benchmark::State& state) {
    // Taking ten rounds as one iteration gives each iteration the same share of poison work. The
    // single-round benchmark lacks this: 15 of its rounds may hold one ticking round or two.
    AbstateEffectsTables tables;
    FullPools pools;
    const std::vector<OrvelObjectClass::OrvelObject*>& all = pools.all;
    for (auto _ : state)
        for (int round = 0; round < 10; ++round) {
            ++g_abstateEffectsTick;
            for (OrvelObjectClass::OrvelObject* o : all) abstate::ObjectOps::Of(*o).asl_Routine(*o);
        }
    // Counts objects and not calls: an iteration makes ten passes over 9,500 objects, or 95,000
    // asl_Routine calls.
    state.counters["objects"] = double(all.size());
}
BENCHMARK(BM_AbstateEffectsTenRoundsFullPools)->Unit(benchmark::kMillisecond);

void BM_AbstateDamageFilterFiveStates(benchmark::State& state) {
    AbstateEffectsTables tables;
    std::unique_ptr<OrvelObjectClass::OrvelPlayer> p = MakePlayer();
    for (uint16_t id : {kDownRate, kDotDownRate, kShieldHP, kMinHP, kPlain})
        if (!Set(*p, id)) state.SkipWithError("a filter state was refused");
    // Fetched once here, so the loop times the filter without the ops lookup.
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);
    int32_t damage = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ops.smo_AbstateDamageFilter(*p, damage, false));
        // Flips the lowest bit, so the damage alternates between 1000 and 1001 and the input is
        // not the same constant on each call.
        damage ^= 1;
    }
}
BENCHMARK(BM_AbstateDamageFilterFiveStates);

// One damage-over-time tick on a player: hooks, filter, HP and the 9/60 build.
void BM_AbstateDamageOverTimeTick(benchmark::State& state) {
    AbstateEffectsTables tables;
    std::unique_ptr<OrvelObjectClass::OrvelPlayer> p = MakePlayer();
    for (uint16_t id : {kPoison, kBuffA, kBuffB}) Set(*p, id);
    // The loop below calls the tick directly and leaves the clock alone, so each iteration is one
    // tick instead of one in ten rounds.
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*p);
    int64_t ticks = 0;
    for (auto _ : state) {
        ops.so_mobile_DamageOverTime(*p, nullptr, 1, 1, true, nullptr);
        // Restores full HP after every 100,000 ticks, so the loss cannot build up over a long run,
        // while the cost of the refill is spread thinly over the iterations.
        if (++ticks % 100000 == 0) PlayerState::Of(*p)->SetHP(uint32_t(kLife));
    }
}
BENCHMARK(BM_AbstateDamageOverTimeTick);

} // namespace
