#include "tools/worldgen/ItemActionRows.h"

#include <cstring>

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace {

ItemActionCondition IACondition(uint16_t id, uint32_t va, uint32_t pa, uint32_t vb, uint32_t pb, uint32_t type,
                                uint32_t value, uint16_t rate, uint16_t range) {
    ItemActionCondition c{};
    c.ConditionID = id;
    c.ValidatorA = va, c.ParamA = pa, c.ValidatorB = vb, c.ParamB = pb;
    c.ConditionType = type, c.ConditionValue = value;
    c.Rate = rate, c.Range = range;
    return c;
}

ItemActionEffect IAEffect(uint16_t id, uint32_t target, uint32_t type, uint32_t sub, uint16_t value) {
    ItemActionEffect e{};
    e.EffectID = id;
    e.TargetType = target, e.EffectType = type, e.SubType = sub, e.Value = value;
    return e;
}

ItemAction IARow(uint16_t action, uint16_t condition, uint16_t effect, uint32_t coolMs, uint16_t group) {
    ItemAction a{};
    a.ActionID = action, a.ConditionID = condition, a.EffectID = effect, a.CoolTime = coolMs, a.ActionGroup = group;
    return a;
}

SetEffect IASet(const char* name, uint8_t count, uint16_t action) {
    SetEffect s{};
    std::strncpy(s.SetName, name, sizeof s.SetName);
    s.PieceCount = count, s.ActionID = action;
    return s;
}

} // namespace

void WriteItemActionTables(TableOut& out) {
    using namespace itemactionsample;
    // Factor 0: HP per mille of the maximum below 200.
    Write<ActionRangeFactor>(out, {ActionRangeFactor{0, 0, 0, 200}});
    Write<ItemActionCondition>(out, {
        // A swing that hit, on the attacker's own manager (the owner is First).
        IACondition(1, 0, 1, 0, 5, 0, 0, 999, 1000),
        // The periodic HP check, passed below 20 % HP.
        IACondition(2, 0, 14, 0, 14, 6, 0, 999, 0),
        // A critical-rate question about an enemy.
        IACondition(3, 0, 1, 0, 0, 0, 0, 999, 1000),
        // The periodic check of kind 8.
        IACondition(4, 0, 14, 0, 14, 8, 0, 999, 0),
    });
    Write<ItemActionEffect>(out, {
        IAEffect(1, 1, 1, 0, kHealAmount),  // the owner gains 50 HP
        IAEffect(2, 14, 1, 1, 100),         // the owner gains 10 % of his HP
        IAEffect(3, 1, 0, 6, 50),           // 5 % more critical rate
        IAEffect(4, 1, 1, 2, 10),           // the owner gains 10 SP
        IAEffect(5, 1, 1, 2, 1),            // the owner gains 1 SP
    });
    Write<ItemAction>(out, {
        IARow(kHealOnHit, 1, 1, kHealCoolMs, kHealGroup),
        IARow(kSetOne, 3, 3, 0, 2),
        IARow(kSetTwo, 2, 2, 10000, 3),
        IARow(kBuffAction, 4, 4, 0, 4),
        IARow(kSPOnHit, 1, 5, kSPCoolMs, kSPGroup),
        IARow(kGemAction, 1, 5, 0, 6),
    });
    Write<SetEffect>(out, {IASet(kSetName, 1, kSetOne), IASet(kSetName, 2, kSetTwo)});
    Write<ActionEffectItem>(out, {ActionEffectItem{kHealBlade, kHealOnHit, 0}, ActionEffectItem{kHealBlade, kSPOnHit, 0},
                                  ActionEffectItem{kActionGem, kGemAction, 0}});
    ActionEffectAbState buff{};
    std::strncpy(buff.AbStateName, abstates::kBuff.name, sizeof buff.AbStateName);
    buff.ActionID = kBuffAction;
    Write<ActionEffectAbState>(out, {buff});
}

} // namespace worldgen
