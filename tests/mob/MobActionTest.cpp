// The tactic actions under a fixed clock on one open map: chasing with the
// path search, the back step and the overlap dodge, turning, the blocked
// attack line, the wander timers and going home.
#include <gtest/gtest.h>

#include <cstring>

#include "mob/MobBrainFixture.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace brain_test;
using MobTacticElement::MobActionBase;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelPlayer;

uint32_t g_ring = 0;
uint32_t Ring(int n) { return g_ring % uint32_t(n); }

class MobActions : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        saved_ = mob::g_RingDraw;
        mob::g_RingDraw = &Ring;
        g_ring = 0;
    }
    void TearDown() override {
        mob::g_RingDraw = saved_;
        BrainFixture::TearDown();
    }
    // A monster that walks and runs, with the server columns the actions read.
    OrvelMob* Mover(int32_t x, int32_t y, uint32_t chaseRange = 5000) {
        OrvelMob* m = AddMob(kHornet, x, y);
        m->sm_SetSpeedOverrides(60, 180);
        m->so_SetFacing(0);
        SetServer(*m, mob::ActionColumn::kChaseRange, chaseRange, 4);
        State(*m).weapons.useRateOverride = {1000, 0, 0, 0};  // the swing only
        g_draw = 1;
        return m;
    }
    void SetServer(OrvelMob& m, size_t at, uint32_t v, int width) {
        uint8_t* row = const_cast<uint8_t*>(m.sm_GetMobData()->server->raw);
        std::memcpy(row + at, &v, size_t(width));
    }
    uint32_t (*saved_)(int) = nullptr;
    MobActionBase* Think(OrvelMob& m) {
        mob::MobBrain& b = Brain(m);
        b.owner = &m;
        b.action = b.action->mab_Think(b);
        return b.action;
    }
    // The 8/26 bodies a player saw of that mover: {from, to}.
    static int RunsSeen(OrvelPlayer& p, uint16_t mover) {
        int n = 0;
        for (const std::string& f : zone_test::BatchFrames(p.sp_OutputBatch()))
            if (zone_test::FrameCommand(f) == MakeCommandWord(8, 26) && f.size() >= 4 &&
                uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8) == mover)
                ++n;
        return n;
    }
};

TEST_F(MobActions, AnOutOfReachTargetIsChasedWithARunToolWithinTheWaySeenAs8_26) {
    OrvelMob* m = Mover(1000, 1000);
    OrvelPlayer* p = AddPlayer(1000, 1600);
    mob::MobBrain& b = Brain(*m);
    b.action = &MobTacticElement::Shared().targetting;
    EXPECT_EQ(Think(*m), &b.group.attack);
    EXPECT_EQ(b.targetHandle, p->so_OwnHandle());
    EXPECT_STREQ(Think(*m)->mab_Name(), "MobActionChase");
    p->sp_OutputBatch().pcb_Clear();
    EXPECT_EQ(Think(*m), &b.group.inChase);
    EXPECT_NE(m->so_GetMoveState(), 0);
    EXPECT_EQ(RunsSeen(*p, m->so_OwnHandle()), 1);
}

} // namespace
