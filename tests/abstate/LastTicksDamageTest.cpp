// A target holding state 365 takes exactly 1 from a hit while at least a
// whole second of the state is left (and once its end has passed but it is
// still held); in its last ten ticks the hit is computed as usual.
#include <gtest/gtest.h>

#include "AbstateTestSupport.h"
#include "abstate/MobileAbstateOps.h"
#include "combat/RulesOfEngagement.h"
#include "foundation/ServerTick.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"

namespace {

using namespace abstate_test;

// Fixed powers: a level-0 monster hits for (0 + 1) × 100 / 10 = 10.
struct FixedPY : RulesOfEngagementNormalPY {
    double roe_CriticalRate(DamageArgument&) const override { return 0; }
    double roe_AttackPower(DamageArgument&) const override { return 100; }
    double roe_DefendPower(DamageArgument&) const override { return 10; }
};

uint32_t g_lastTicksDamageNow = 1000;

TEST(LastTicks, State365GivesOneOutsideItsLastTenTicks) {
    zone_test::ScopedTempDir dir;
    StateTables tables;
    tables.subs = {Sub("Last", 999, 38, 5000)};
    tables.states = {State(1, "LastStand", 365, "Last")};
    tables.Load();
    ServerTick::SetSource([] { return g_lastTicksDamageNow; });
    AbnormalStateContainer::InstallMobileAbstateOps();

    OrvelObjectClass::OrvelMob attacker, target;
    target.so_SetMode(2);
    AbnormalStateContainer::AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(1);
    a.strength = 1;
    a.start = g_lastTicksDamageNow;
    ASSERT_TRUE(abstate::ObjectOps::Of(target).so_AbnormalState_Set(target, a));

    abstate::AbstateFound held;
    ASSERT_TRUE(abstate::ObjectOps::Of(target).asl_Find(target, 365, &held));
    const uint32_t end = held.endTick;
    ASSERT_GT(end, g_lastTicksDamageNow + 10);

    const FixedPY rules;
    struct Case {
        int32_t fromEnd;
        int32_t damage;
    } const cases[] = {{-int32_t(end - g_lastTicksDamageNow), 1}, {-11, 1}, {-10, 1}, {-9, 10}, {-1, 10}, {0, 10}, {1, 1}, {500, 1}};
    for (const Case& c : cases) {
        g_lastTicksDamageNow = end + uint32_t(c.fromEnd);
        DamageArgument hit(&attacker, &target, nullptr, nullptr, nullptr);
        EXPECT_EQ(rules.roe_CalcDamage(hit), c.damage) << c.fromEnd << " ticks from the end";
        EXPECT_FALSE(hit.Immune);
    }

    ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
    ServerTick::SetSource(nullptr);
}

} // namespace
