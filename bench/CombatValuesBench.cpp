// The combat values of one physical hit, player against player with full
// containers: attack power, defend power and critical rate, with the
// "BalanceLog" trace off and on (on, each traced line opens, appends to and
// closes the hour's file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "combat/CombatValues.h"
#include "foundation/TextLog.h"
#include "player/PlayerObjectOps.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace Parameter;

std::unique_ptr<OrvelObjectClass::OrvelPlayer> Fighter() {
    auto p = std::make_unique<OrvelObjectClass::OrvelPlayer>();
    p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    Container& c = PlayerState::Of(*p)->parameters.container;
    CombatValues::c_InitNeutral(c);
    // Every source that a sum reads holds something.
    for (int k = STR; k <= MR; ++k) {
        c.cluster[Base][k] = 40 + k;
        c.cluster[EquipAdd][k] = 25;
        for (int s : {UpgradeAdd, WeaponTitleAdd, PassiveAdd, AbstateAdd, LastAdd}) c.cluster[s][k] = 3;
        for (int s : {EquipRateMul, PassiveMul, AbstateMul, LastMul}) c.cluster[s][k] = 1050;
    }
    c.cluster[WeaponTitleMul][WCmin] = c.cluster[WeaponTitleMul][WCmax] = 1100;
    c.cluster[EquipMul][CriticalRate] = 30;
    for (int i = CondWCmin; i <= CondTB; ++i) c.condition[i].cbcp_Set(int16_t(100 + i), 100, 30);
    return p;
}

void CombatValuesHit(benchmark::State& state, bool trace) {
    PlayerObjectOps_Install();
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zone_combat_values_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Logs::BalanceLog.SetEnabled(trace);
    auto a = Fighter(), t = Fighter();
    double sum = 0;
    for (auto _ : state) {
        sum += CombatValues::roe_AttackPowerNormal(CombatValues::Family::Physical, a.get(), t.get());
        sum += CombatValues::roe_DefendPower(CombatValues::Family::Physical, a.get(), t.get());
        sum += CombatValues::roe_CriticalRate(a.get(), t.get());
    }
    benchmark::DoNotOptimize(sum);
    Logs::BalanceLog.SetEnabled(true);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

void BM_CombatValuesOfOneHit(benchmark::State& state) { CombatValuesHit(state, false); }
void BM_CombatValuesOfOneHitTraced(benchmark::State& state) { CombatValuesHit(state, true); }
BENCHMARK(BM_CombatValuesOfOneHit);
BENCHMARK(BM_CombatValuesOfOneHitTraced);

} // namespace
