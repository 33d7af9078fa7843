// A hit's item-action questions between two players who each hold 30
// observers (29 actions of other events and one that answers, as a worn
// set, a weapon and its stones give): the attacker's manager, then the
// target's, each walking its copy of the list with the cool-time test.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemActionTables.h"
#include "world/OrvelObject.h"

namespace {

struct ItemActionBenchBody : OrvelObjectClass::OrvelObject {
    ItemActionBenchBody() { SetLocationRecord(&at); }
    LocationRecord at{};
    int32_t so_GetHP() const override { return 100; }
    int32_t so_GetSP() const override { return 100; }
    uint32_t so_GetMaxHP() override { return 100; }
    uint32_t so_GetMaxSP() override { return 100; }
    uint8_t so_BriefSightClass() const override { return 0; }
};

struct ItemActionBenchSide {
    static constexpr int kObservers = 30;
    std::vector<ItemActionCondition> conditionRows = std::vector<ItemActionCondition>(kObservers);
    std::vector<std::unique_ptr<AttackTypeCondition>> conditions;
    ItemActionEffect effectRow{};
    std::unique_ptr<AttackTypeEffect> effect;
    std::vector<std::unique_ptr<Action>> actions;
    ItemActionObserveManager manager;
    ItemActionBenchBody body;

    ItemActionBenchSide() {
        effectRow.EffectID = 1, effectRow.TargetType = 1, effectRow.EffectType = 0, effectRow.SubType = 6;
        effectRow.Value = 50;
        effect = std::make_unique<AttackTypeEffect>(effectRow);
        manager.SetOwner(&body);
        for (int i = 0; i < kObservers; ++i) {
            ItemActionCondition& c = conditionRows[size_t(i)];
            c.ConditionID = uint16_t(i + 1), c.ParamA = 14, c.ParamB = 14, c.Rate = 999;
            // One answers the hit (kind 0, value 0); the others wait for other events.
            c.ConditionType = 0, c.ConditionValue = i == kObservers - 1 ? 0 : uint32_t(5 + i % 3);
            conditions.push_back(std::make_unique<AttackTypeCondition>(c));
            actions.push_back(std::make_unique<Action>(uint16_t(i + 1), 0, uint16_t(i + 1)));
            actions.back()->conditions.push_back(conditions.back().get());
            actions.back()->effects.push_back(effect.get());
            manager.AddObserver(actions.back().get(), uint16_t(i + 1), 0xFFFF);
        }
    }
    ~ItemActionBenchSide() { manager.Clear(); }
};

void BM_ItemActionHitBetweenTwoPlayers(benchmark::State& state) {
    ItemActionBenchSide attacker, target;
    ItemActionEvent onAttacker, onTarget;
    onAttacker.Kind = onTarget.Kind = 0;
    onAttacker.Value = onTarget.Value = 0;
    onAttacker.QueryType = onTarget.QueryType = 0;
    onAttacker.QuerySubType = onTarget.QuerySubType = 6;
    onAttacker.Owner = onAttacker.First = &attacker.body;
    onTarget.Owner = onTarget.First = &target.body;
    itemfeature::ItemActionResults results;
    results.reserve(8);
    for (auto _ : state) {
        results.clear();
        attacker.manager.EventRunAll(&results, &onAttacker);
        target.manager.EventRunAll(&results, &onTarget);
        benchmark::DoNotOptimize(results.data());
    }
    if (results.size() != 2) state.SkipWithError("each side should answer once");
}
BENCHMARK(BM_ItemActionHitBetweenTwoPlayers);

} // namespace
