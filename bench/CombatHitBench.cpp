// One hit from roll to damage: a physical and a magical normal attack and a
// physical skill of a player on a monster, both with every parameter
// component filled and five held states each, with the "BalanceLog" trace
// off and on.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchStateTables.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/MobileAbstateOps.h"
#include "combat/DamageArgument.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataIndex.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace AbnormalStateContainer;
using OrvelObjectClass::OrvelObject;

uint32_t g_combatHitTick = 1000;

// Containers and levels of the two objects.
struct Objects : player::ObjectOps {
    std::map<const OrvelObject*, Parameter::Container> containers;
    std::map<const OrvelObject*, uint8_t> levels;
    uint8_t so_GetLevel(const OrvelObject& self) override { return levels[&self]; }
    const Parameter::Container* so_GetParameterContainer(const OrvelObject& self) override {
        auto it = containers.find(&self);
        return it != containers.end() ? &it->second : nullptr;
    }
};

// Every component set: values 20..70 in the additive sources, 1000..1100 in
// the factors, and the scalars the hit reads at values that let it through.
Parameter::Container Full(int seed) {
    Parameter::Container c;
    c.c_Init();
    for (int s = 0; s < Parameter::kSources; ++s)
        for (int k = 0; k < Parameter::kKinds; ++k) {
            const bool factor = s == 2 || s == 4 || s == 6 || s == 8 || s == 10 || s == 12 || s == 14;
            c.cluster[s][k] = factor ? 1000 + (k * 7 + s + seed) % 100 : 20 + (k * 13 + s * 3 + seed) % 50;
        }
    c.cluster[Parameter::AbstateMul][Parameter::BlockRate] = 0; // no shield, so every hit is computed
    c.AbsPhysicalImmune = c.AbsMagicalImmune = 0;
    c.AbsEvadeRate = 0;
    c.c_MakeTotal();
    return c;
}

struct World {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zone_combat_hit_bench";
    std::string root = (dir / "").string();
    std::filesystem::path previousDir = std::filesystem::current_path();
    Objects objects;
    OrvelObjectClass::OrvelPlayer player;
    OrvelObjectClass::OrvelMob mob;
    ActiveSkill info{};
    ActiveSkillInfoServer server{};
    SkillDataIndex skill;

    World() {
        std::filesystem::create_directories(dir);
        // Five plain states kept for an hour.
        std::vector<SubAbStateInfo> subs;
        std::vector<AbnormalStateInfo> states;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "Held" + std::to_string(i);
            subs.push_back(bench_states::Sub(name.c_str(), 38));
            states.push_back(bench_states::State(uint16_t(i + 1), name.c_str(), uint32_t(30 + i), name.c_str()));
        }
        bench_states::Load(root, subs, states);
        ServerTick::SetSource([] { return g_combatHitTick; });
        InstallMobileAbstateOps();
        for (uint8_t kind : {ObjectKind::Player, ObjectKind::Mob}) ObjectOpsTable<player::ObjectOps>::Install(kind, &objects);

        player.so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        objects.containers[&player] = Full(1);
        objects.containers[&mob] = Full(2);
        objects.levels[&player] = 60;
        player.so_SetMode(2);
        mob.so_SetMode(2);
        for (OrvelObject* o : {static_cast<OrvelObject*>(&player), static_cast<OrvelObject*>(&mob)})
            for (uint16_t id = 1; id <= 5; ++id) {
                AbstateSetArgs a;
                a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
                a.strength = 1;
                a.start = g_combatHitTick;
                abstate::ObjectOps::Of(*o).so_AbnormalState_Set(*o, a);
            }

        const uint32_t hitRate = 900, range = 100;
        std::memcpy(server.raw + SkillDataIndex::kPhysicalHitRate, &hitRate, sizeof hitRate);
        server.raw[SkillDataIndex::kDamageFlag] = 1;
        std::memcpy(info.raw + SkillDataIndex::kRange, &range, sizeof range);
        skill.ServerInfo = &server;
        skill.SkillInfo = &info;
        skill.Engagement = &RulesOfEngagements::g_PhisycalSkill;
        // The trace writes its file in the working folder.
        std::filesystem::current_path(dir);
    }
    ~World() {
        Logs::BalanceLog.SetEnabled(true);
        std::filesystem::current_path(previousDir);
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        std::filesystem::remove_all(dir);
    }
};

// One hit as its callers run it: the hit rate and roll, then the damage.
void Hit(benchmark::State& state, const RulesOfEngagement& rules, bool withSkill) {
    World w;
    Logs::BalanceLog.SetEnabled(state.range(0) != 0);
    int64_t total = 0;
    for (auto _ : state) {
        DamageArgument a(&w.player, &w.mob, withSkill ? &w.skill : nullptr, nullptr, nullptr);
        const double rate = rules.roe_HitRate(a);
        benchmark::DoNotOptimize(rate);
        total += rules.roe_CalcDamage(a);
    }
    benchmark::DoNotOptimize(total);
    state.SetLabel(state.range(0) ? "trace on" : "trace off");
}

void BM_CombatNormalHitPY(benchmark::State& state) { Hit(state, RulesOfEngagements::g_NormalPY, false); }
void BM_CombatNormalHitMA(benchmark::State& state) { Hit(state, RulesOfEngagements::g_NormalMA, false); }
void BM_CombatSkillHitPS(benchmark::State& state) { Hit(state, RulesOfEngagements::g_PhisycalSkill, true); }
BENCHMARK(BM_CombatNormalHitPY)->Arg(0)->Arg(1);
BENCHMARK(BM_CombatNormalHitMA)->Arg(0)->Arg(1);
BENCHMARK(BM_CombatSkillHitPS)->Arg(0)->Arg(1);

} // namespace
