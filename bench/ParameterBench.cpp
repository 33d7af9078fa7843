// A player's full parameter recalculation with every source filled: the
// class base, equipment, equipment rates and upgrades, passives with their
// condition tables, five held states and the last source, then the 4/53
// report (and the 4/223 condition tables) it produces.
#include <benchmark/benchmark.h>

#include <memory>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/CharClassManager.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerObjectOps.h"
#include "player/PlayerState.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace Parameter;
using OrvelObjectClass::OrvelObject;

// Eight equipped items, each adding to sources 1, 2, 4 and 5.
struct Equipment : item::ObjectOps {
    // The eight items add 10 to 17 to each key from WCmin to MR, 108 in all. The item % 5 step
    // spreads the stat bonus over five keys from STR: the first three are hit twice and get 4, the
    // other two get 2.
    void sp_EquipParameters(OrvelObject&, Container& c) override {
        for (int item = 0; item < 8; ++item) {
            for (int k = WCmin; k <= MR; ++k) c.cluster[EquipAdd][k] += 10 + item;
            c.cluster[EquipAdd][STR + item % 5] += 2;
            c.cluster[EquipMul][CriticalRate] += 5;
            c.cluster[EquipRateMul][AC] += 20;
            c.cluster[UpgradeAdd][WCmin] += 3;
            c.cluster[UpgradeAdd][WCmax] += 3;
        }
    }
};

// Passives on sources 9 and 10 and four condition tables.
struct Passives : combat::ObjectOps {
    // The two multipliers are assigned, not added, so they replace whatever the container held
    // there. The condition tables take their first value from their own index, so no two of them
    // are alike.
    void cpl_RecalcParam(OrvelObject&, Container& c) override {
        c.cluster[PassiveAdd][STR] += 4;
        c.cluster[PassiveAdd][MaxSP] += 40;
        c.cluster[PassiveMul][WCmin] = 1050;
        c.cluster[PassiveMul][WCmax] = 1050;
        for (int i = CondWCmin; i <= CondMAmax; ++i) c.condition[i].cbcp_Set(int16_t(100 + i), 100, 30);
    }
    bool sp_KnowsPassive(const OrvelObject&, const char*) override { return true; }
};

// Five held states, each adding its keys to sources 11 and 12.
struct HeldStates : abstate::ObjectOps {
    // Each state touches a different key of the AC and STR runs, while all five add to the same
    // MaxHPAfterRates entry, which gains 250.
    void aeo_ParameterEnchant(OrvelObject&, Container& c) override {
        for (int state = 0; state < 5; ++state) {
            c.cluster[AbstateAdd][AC + state] += 7;
            c.cluster[AbstateMul][STR + state] += 25;
            c.cluster[AbstateAdd][MaxHPAfterRates] += 50;
        }
    }
};

struct Charged : itemfeature::ObjectOps {
    // Answers the same values for any object; fields not set here keep the struct's defaults.
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObject&) override {
        itemfeature::ChargedParameters v;
        v.allStats = 3;
        v.attackRate = 1100;
        v.defenceRate = 1050;
        v.hpRate = 1100;
        v.attackDisplay = 1126;
        v.defenceDisplay = 1075;
        return v;
    }
};

// Installs the four sources above for the player kind, builds one player in memory and times
// recalculation and report together. The sources are static because the tables are given their
// addresses.
void BM_PlayerFullParameterRecalculation(benchmark::State& state) {
    static Equipment equipment;
    static Passives passives;
    static HeldStates states;
    static Charged charged;
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &equipment);
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &passives);
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &charged);
    PlayerObjectOps_Install();

    // Fills class 1 for levels 1 to 150. The player below is level 60, whose row has 70 in each
    // stat, 200 + 600 = 800 base HP and 100 + 300 = 400 base SP.
    for (uint32_t level = 1; level <= 150; ++level) {
        CharClassLevelRow row{};
        row.level = int32_t(level);
        row.str = row.con = row.dex = row.intel = row.men = int32_t(10 + level);
        row.baseMaxHP = uint16_t(200 + 10 * level);
        row.baseMaxSP = uint16_t(100 + 5 * level);
        g_CharClassManager.ccm_Object(1).cc_SetRow(level, row);
    }
    auto player = std::make_unique<OrvelObjectClass::OrvelPlayer>();
    player->so_FirstActionAfterSocketConnect();
    player->so_SetMode(1);
    player->sp_MapSinkOpen();
    player->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    PlayerState& s = *PlayerState::Of(*player);
    s.shape = 1 << 2;
    s.base.level = 60;
    // The container is initialised once, before the first recalculation, and not again in the
    // timed loop.
    s.parameters.container.c_Init();

    int64_t bytes = 0;
    int flip = 0;
    for (auto _ : state) {
        // Alternate a stat so every round reports a change as well as the bonuses.
        s.base.statPoints[0] = uint8_t(flip ^= 1);
        PlayerParameter::so_allparametercalculate(*player);
        PlayerParameter::smo_NotifyParameterChange(*player, true);
        // The report lands in the player's output batch. Its length is added up and the batch
        // emptied each round; otherwise earlier reports would be counted again and the batch would
        // keep growing.
        bytes += player->sp_OutputBatch().pcb_Length();
        player->sp_OutputBatch().pcb_Clear();
    }
    // The average size of one round's report.
    state.counters["report_bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));

    // The tables are shared by the whole process, so the entries are taken out again and later
    // benchmarks do not run with these sources.
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
}
BENCHMARK(BM_PlayerFullParameterRecalculation);

} // namespace
