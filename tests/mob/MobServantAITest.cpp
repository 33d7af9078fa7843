// A summoned servant's first action by its summon record's AI.
#include "MobBrainFixture.h"

using namespace brain_test;

namespace {

// Gives fresh hornets a summon AI through serv_SetAIAction and reads which action their brain
// holds afterwards. Only AI 1 with a target leaves the shared targetting action; AI 1 without one,
// and AI 0, 2 and 3 even with one, start there.
class ServantAI : public BrainFixture {};

TEST_F(ServantAI, TheSummonsAIPicksTheFirstAction) {
    struct Case {
        int ai;
        bool withTarget;
        bool chases;
    } cases[] = {{0, true, false}, {1, true, true}, {1, false, false}, {2, true, false}, {3, true, false}};
    mob::ServantSpawnOps ops;
    for (const Case& c : cases) {
        OrvelObjectClass::OrvelMob* m = AddMob(kHornet, 1000, 1000);
        auto* p = AddPlayer(1300, 1000);
        mob::MobBrain& b = Brain(*m);
        ASSERT_TRUE(ops.serv_SetAIAction(*m, c.ai, c.withTarget ? p : nullptr));
        if (c.chases) {
            // A chase is recognised by two signs: the action is not the shared one, and it names
            // the player as target.
            EXPECT_NE(b.action, &MobTacticElement::Shared().targetting) << c.ai;
            EXPECT_EQ(b.action->mab_TargetHandle(b), p->so_OwnHandle()) << c.ai;
        } else {
            EXPECT_EQ(b.action, &MobTacticElement::Shared().targetting) << c.ai << " " << c.withTarget;
        }
    }
    // An object without a brain answers false.
    auto* p = AddPlayer(2000, 2000);
    EXPECT_FALSE(ops.serv_SetAIAction(*p, 1, nullptr));
}

} // namespace
