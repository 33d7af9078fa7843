// The tactic actions under a fixed clock on one map with a closed box (an
// unreachable inside), a rock (a blocked cell to stand on) and a wall that
// blocks attacks only: chasing with the path search, the back step and the
// overlap dodge, turning, the blocked attack line, the swing and skill waits,
// the wander timers and going home.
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

constexpr int32_t kBoxX = 3000, kBoxY = 3000;    // free inside, walled round
constexpr int32_t kRockX = 5000, kRockY = 5000;  // blocked
constexpr int32_t kWallX = 6000;                 // attack-blocked from y 0 to 3000

class MobActions : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        MapFileWriter::BlockBitmap block = MapFileWriter::BlockBitmap::ForSize(8000, 8000);
        block.BlockRect(kBoxX - 200, kBoxY - 200, kBoxX + 200, kBoxY + 200);
        block.BlockRect(kBoxX - 100, kBoxY - 100, kBoxX + 100, kBoxY + 100, false);
        block.BlockRect(kRockX - 100, kRockY - 100, kRockX + 100, kRockY + 100);
        MapFileWriter::BlockBitmap attack = MapFileWriter::BlockBitmap::ForSize(8000, 8000);
        attack.BlockRect(kWallX, 0, kWallX + 60, 3000);
        map.reset();  // the old map clears the shared block data as it goes
        SetUpMap(block, &attack);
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
        SetServer(*m, mob::ActionColumn::kTurnTime, 0, 2);
        State(*m).weapons.useRateOverride = {1000, 0, 0, 0};  // the swing only
        g_draw = 1;
        return m;
    }
    void SetServer(OrvelMob& m, size_t at, uint32_t v, int width) {
        uint8_t* row = const_cast<uint8_t*>(m.sm_GetMobData()->server->raw);
        std::memcpy(row + at, &v, size_t(width));
    }
    MobActionBase* Think(OrvelMob& m) {
        mob::MobBrain& b = Brain(m);
        b.owner = &m;
        b.action = b.action->mab_Think(b);
        return b.action;
    }
    // The monster acts on the target from the action given.
    void Aim(OrvelMob& m, OrvelObjectClass::OrvelObject& target, MobTacticElement::MobActionNeededTarget& action) {
        mob::MobBrain& b = Brain(m);
        b.action = action.mant_SetTarget(b, &target);
    }
    static int RunsSeen(OrvelPlayer& p, uint16_t mover) {
        int n = 0;
        for (const std::string& f : zone_test::BatchFrames(p.sp_OutputBatch()))
            if (zone_test::FrameCommand(f) == MakeCommandWord(8, 26) && f.size() >= 4 &&
                uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8) == mover)
                ++n;
        return n;
    }
    uint32_t (*saved_)(int) = nullptr;
};

TEST_F(MobActions, AnOutOfReachTargetIsChasedWithARunSeenAs8_26) {
    OrvelMob* m = Mover(1000, 1000);
    OrvelPlayer* p = AddPlayer(1000, 1600);
    mob::MobBrain& b = Brain(*m);
    b.action = &MobTacticElement::Shared().targetting;
    EXPECT_EQ(Think(*m), &b.group.attack);
    EXPECT_EQ(b.targetHandle, p->so_OwnHandle());
    EXPECT_EQ(Think(*m), &b.group.chase) << "out of reach: the 800-in-1000 draw chases";
    p->sp_OutputBatch().pcb_Clear();
    EXPECT_EQ(Think(*m), &b.group.inChase);
    EXPECT_NE(m->so_GetMoveState(), 0);
    EXPECT_EQ(RunsSeen(*p, m->so_OwnHandle()), 1);
    // Beyond its chase range around its anchor the chase ends at home.
    Brain(*m).chaseAnchor = {1000, 9000};
    EXPECT_EQ(Think(*m), &MobTacticElement::Shared().toRegion);
}

TEST_F(MobActions, TheChaseTurnsToAnAttackOrABackStepByWhereTheTargetStands) {
    struct Case {
        const char* what;
        int32_t mobX, mobY, targetX, targetY;
        const char* next;
        uint8_t step;
    } cases[] = {
        {"a target on a blocked cell is attacked from here", kRockX - 400, kRockY, kRockX, kRockY, "MobActionAttack", 0},
        {"no path into the closed box: a back step of 10", kBoxX - 600, kBoxY, kBoxX, kBoxY, "MobActionBackStep", 10},
        {"a free line: the chase runs", 1000, 1000, 1000, 1600, "MobActionInChase", 0},
    };
    for (const Case& c : cases) {
        OrvelMob* m = Mover(c.mobX, c.mobY);
        OrvelPlayer* p = AddPlayer(c.targetX, c.targetY);
        Aim(*m, *p, Brain(*m).group.chase);
        EXPECT_STREQ(Think(*m)->mab_Name(), c.next) << c.what;
        if (c.step) { EXPECT_EQ(Brain(*m).group.backStep.step, c.step) << c.what; }
    }
}

TEST_F(MobActions, ABackStepOnTheTargetsSpotDodgesInstead) {
    OrvelMob* m = Mover(2000, 2000);
    OrvelPlayer* p = AddPlayer(2000, 2000);
    Aim(*m, *p, Brain(*m).group.backStep);
    EXPECT_EQ(Think(*m), &Brain(*m).group.avoidOverlap);
    // The dodge runs to a point 0.8 x the reach from the target.
    EXPECT_EQ(Think(*m), &Brain(*m).group.inChase);
    ASSERT_NE(m->so_GetDestination(), nullptr);
    const uint32_t d = p->so_DistanceSquareTo(m->so_GetDestination()->x, m->so_GetDestination()->y);
    const uint32_t r = mob::sm_AttackRange(*m, *p) * 8 / 10;
    EXPECT_NEAR(double(d), double(r) * r, double(r) * 4);
}

TEST_F(MobActions, TurningComesFirstOnlyWithATurnTimeAndMoreThan15UnitsOff) {
    struct Case {
        uint16_t turnTime;
        int32_t targetX, targetY;  // the monster at (1000, 1000) faces +y
        bool turns;
    } cases[] = {
        {0, 1000, 800, false},
        {1000, 1000, 800, true},
        {1000, 1000, 1150, false},
        {1000, 1150, 1150, true},  // 45 units off
    };
    for (const Case& c : cases) {
        OrvelMob* m = Mover(1000, 1000);
        SetServer(*m, mob::ActionColumn::kTurnTime, c.turnTime, 2);
        OrvelPlayer* p = AddPlayer(c.targetX, c.targetY);
        Aim(*m, *p, Brain(*m).group.attack);
        const bool turned = Think(*m) == &Brain(*m).group.turning;
        EXPECT_EQ(turned, c.turns) << c.turnTime << " " << c.targetX << "," << c.targetY;
        EXPECT_EQ(combat.swings.empty(), c.turns);
        combat.swings.clear();
    }
}

TEST_F(MobActions, AnAttackBlockedLineChases800TimesIn1000) {
    for (uint32_t draw : {799u, 800u}) {
        OrvelMob* m = Mover(kWallX - 100, 1000);
        OrvelPlayer* p = AddPlayer(kWallX + 150, 1000);
        Aim(*m, *p, Brain(*m).group.attack);
        g_draw = draw;
        MobActionBase* next = Think(*m);
        EXPECT_EQ(next, draw < 800 ? static_cast<MobActionBase*>(&Brain(*m).group.chase)
                                   : &MobTacticElement::Shared().targetting)
            << draw;
        EXPECT_TRUE(combat.swings.empty());
    }
}

TEST_F(MobActions, ASwingWaitsForItsHitAndASkillGoesStraightToTheLongWait) {
    OrvelMob* m = Mover(1000, 1000);
    OrvelPlayer* p = AddPlayer(1000, 1150);
    mob::MobBrain& b = Brain(*m);
    Aim(*m, *p, b.group.attack);
    ASSERT_EQ(Think(*m), &b.group.waitSkillEnd);
    EXPECT_EQ(b.group.waitSkillEnd.mawse_End(), g_now + 4) << "the hit after 4 of the 10 ticks";
    g_now += 4;
    EXPECT_EQ(Think(*m), &b.group.swingDamage);
    EXPECT_EQ(Think(*m), &b.group.waitSkillEnd);
    EXPECT_EQ(combat.hits.size(), 1u);
    EXPECT_EQ(b.group.waitSkillEnd.mawse_End(), g_now + 6) << "then the rest of the swing";

    // A skill: no swing-damage step, the whole wait at once.
    OrvelMob* caster = Mover(3000, 1000);
    OrvelPlayer* q = AddPlayer(3000, 1050);
    State(*caster).weapons.useRateOverride = {0, 1000, 0, 0};
    mob::MobBrain& c = Brain(*caster);
    Aim(*caster, *q, c.group.attack);
    ASSERT_EQ(Think(*caster), &c.group.waitSkillEnd);
    EXPECT_EQ(c.group.waitSkillEnd.mawse_End(), g_now + 10);
    EXPECT_EQ(c.group.swingDamage.masd_Delay(), 0u);
}

TEST_F(MobActions, ASkillWeaponReachesAsFarAsItsOwnSkillBeforeItsFirstCast) {
    // The stand-in skills reach 100. A monster that has cast nothing yet
    // measures the chosen skill, not "no skill" (which reaches everywhere).
    OrvelMob* caster = Mover(3000, 1000);
    OrvelPlayer* near = AddPlayer(3000, 1080);
    OrvelPlayer* far = AddPlayer(3000, 1600);
    State(*caster).weapons.useRateOverride = {0, 1000, 0, 0};
    State(*caster).weapons.weapon = 1;
    EXPECT_EQ(mob::sm_AttackRange(*caster, *far), 100u);
    State(*caster).weapons.weapon = 0;
    EXPECT_EQ(mob::sm_AttackRange(*caster, *far), caster->sm_BodyRadius() + 200u) << "the swing";
    mob::MobBrain& c = Brain(*caster);
    Aim(*caster, *far, c.group.attack);
    EXPECT_EQ(Think(*caster), &c.group.chase) << "600 away with a reach of 100: the chase, no cast";
    EXPECT_EQ(c.targetHandle, far->so_OwnHandle());
    Aim(*caster, *near, c.group.attack);
    EXPECT_EQ(Think(*caster), &c.group.waitSkillEnd) << "80 away: the cast";
}

TEST_F(MobActions, AnIdleMonsterAlternatesWanderAndTargettingAndGoesHomeAfter550To640Ticks) {
    OrvelMob* m = Mover(1000, 1000);
    mob::MobBrain& b = Brain(*m);
    const uint32_t start = g_now;
    int lookups = 0;
    uint32_t homeAt = 0;
    g_ring = 50;  // no random walk (a draw of 5 and up in 100)
    for (int t = 0; t < 700 && homeAt == 0; ++t, ++g_now) {
        MobActionBase* next = Think(*m);
        if (next == &MobTacticElement::Shared().targetting) {
            ++lookups;
            EXPECT_EQ(Think(*m), &b.group.wander) << "nobody in sight";
        }
        if (next == &MobTacticElement::Shared().toRegion) homeAt = g_now;
    }
    ASSERT_NE(homeAt, 0u);
    EXPECT_GE(homeAt - start, 550u);
    EXPECT_LE(homeAt - start, 640u);
    EXPECT_GE(lookups, 54);
    // Without the return-home flag home becomes where it stands; with it
    // the monster runs home.
    *m->so_GetLocation() = {1300, 1000};
    EXPECT_EQ(Think(*m), &MobTacticElement::Shared().targetting);
    EXPECT_EQ(m->sm_SpawnPoint().x, 1300);
    SetServer(*m, mob::ActionColumn::kReturnHome, 1, 1);
    m->sm_SpawnPoint() = {1000, 1000};
    b.action = &MobTacticElement::Shared().toRegion;
    EXPECT_EQ(Think(*m), &MobTacticElement::Shared().duringReturn);
    ASSERT_NE(m->so_GetDestination(), nullptr);
    EXPECT_EQ(m->so_GetDestination()->x, 1000);
}

} // namespace
