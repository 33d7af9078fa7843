// Players under AI control, the equipment flag that keeps enemy-detect 3
// monsters away, and the reports a deed writes into a player's ring.
#include "MobBrainFixture.h"

#include "combat/EnemyTests.h"
#include "mob/MobCaptivation.h"
#include "mob/MobPlayerState.h"
#include "mob/MobServiceImpl.h"
#include "player/PlayerState.h"
#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"
#include "support/PacketBytes.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelPlayer;

namespace {

class Captive : public BrainFixture {
protected:
    // A player with the state the monster subsystem keeps in every player.
    OrvelPlayer* Player(int32_t x, int32_t y) {
        OrvelPlayer* p = AddPlayer(x, y);
        p->so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(*p));
        return p;
    }
    MobServiceImpl service;
};

TEST_F(Captive, CaptivatingTwiceKeepsTheFirstBrainAndReleasingFreesIt) {
    OrvelPlayer* p = Player(1000, 1000);
    EXPECT_EQ(mob::CaptiveBrainOf(*p), nullptr);
    service.smo_SetCaptivated(*p, true);
    mob::MobBrain* first = mob::CaptiveBrainOf(*p);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(enemy::IsCaptivated(p));
    EXPECT_EQ(first->action, &MobTacticElement::Shared().targetting);
    EXPECT_EQ(first->selector->mts_SightRange(), mob::MobTargetPlayerCaptivate::kSight);
    first->targetHandle = 77;  // a brain replaced would lose this
    service.smo_SetCaptivated(*p, true);
    EXPECT_EQ(mob::CaptiveBrainOf(*p), first);
    EXPECT_EQ(mob::CaptiveBrainOf(*p)->targetHandle, 77);
    service.smo_SetCaptivated(*p, false);
    EXPECT_EQ(mob::CaptiveBrainOf(*p), nullptr);
    EXPECT_FALSE(enemy::IsCaptivated(p));
    service.smo_SetCaptivated(*p, false);  // releasing a free player is harmless
    EXPECT_EQ(mob::CaptiveBrainOf(*p), nullptr);

    // A monster takes the flag but keeps its own brain.
    OrvelMob* m = AddMob(kDeer, 2000, 2000);
    mob::MobBrain* own = mob::BrainOf(*m);
    service.smo_SetCaptivated(*m, true);
    EXPECT_TRUE(enemy::IsCaptivated(m));
    EXPECT_EQ(mob::CaptiveBrainOf(*m), nullptr);
    EXPECT_EQ(mob::BrainOf(*m), own);
}

// The state stays with the pool slot: the next player to take it is nobody's
// captive and has no avoiding equipment until his own recalculation.
TEST_F(Captive, TheNextPlayerInTheSlotInheritsNeitherCaptivityNorAvoidance) {
    OrvelPlayer* p = Player(1000, 1000);
    service.smo_SetCaptivated(*p, true);
    service.sp_SetMobAvoidance(*p, true);
    ASSERT_TRUE(MobPlayerState::Of(*p)->sp_AvoidsMobs(*p));
    p->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
    players.clear();
    // Take slots until the freed one comes back, then give the others back.
    std::vector<ObjectHandle> others;
    OrvelObjectClass::OrvelObject* q = nullptr;
    for (;;) {
        ObjectHandle h = kNoObject;
        q = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player);
        if (q == nullptr || q == p) break;
        others.push_back(h);
    }
    for (ObjectHandle h : others) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    ASSERT_EQ(q, p) << "the freed slot is taken again";
    EXPECT_EQ(mob::CaptiveBrainOf(*q), nullptr);
    EXPECT_FALSE(MobPlayerState::Of(*q)->sp_AvoidsMobs(*q));
    service.smo_SetCaptivated(*q, true);
    EXPECT_NE(mob::CaptiveBrainOf(*q), nullptr);
    service.smo_SetCaptivated(*q, false);
    g_OrvelObjectManager.som_FreeObject(q->so_OwnHandle(), 0, 0);
}

// The player's routine thinks for him while he is captive, from the first
// round after the captivation, and drops its mark once he is free.
TEST_F(Captive, ThePlayersRoutineThinksForHimWhileHeIsCaptive) {
    MobService::Install(&service);
    struct Restore {
        ~Restore() { MobService::Install(nullptr); }
    } restore;
    OrvelPlayer* p = Player(3000, 3000);
    OrvelPlayer* other = Player(3100, 3000);
    p->so_Routine(nullptr, 0);
    service.smo_SetCaptivated(*p, true);
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(mob::CaptiveBrainOf(*p)->targetHandle, other->so_OwnHandle());
    service.smo_SetCaptivated(*p, false);
    p->so_Routine(nullptr, 0);
    EXPECT_FALSE(p->sp_HasRoutineWork(OrvelPlayer::kWorkCaptive));
}

// The captive goes for the first free player in view; other captives,
// hidden players and corpses are passed over.
TEST_F(Captive, TheCaptiveTakesTheFirstFreePlayerInView) {
    struct Case {
        const char* what;
        uint16_t abstate;
        uint8_t mode;
        bool otherCaptive;
        bool taken;
    } cases[] = {
        {"a free player", 0, 1, false, true},
        {"another captive", 0, 1, true, false},
        {"hidden by 75", 75, 1, false, false},
        {"hidden by 291", 291, 1, false, false},
        {"a corpse", 0, 3, false, false},
    };
    for (const Case& c : cases) {
        OrvelPlayer* p = Player(3000, 3000);
        OrvelPlayer* other = Player(3100, 3000);
        if (c.abstate) abstates.held.insert({other, c.abstate});
        other->so_SetMode(c.mode);
        if (c.otherCaptive) service.smo_SetCaptivated(*other, true);
        service.smo_SetCaptivated(*p, true);
        service.sp_CaptiveThink(*p);
        const mob::MobBrain& b = *mob::CaptiveBrainOf(*p);
        EXPECT_EQ(b.targetHandle == other->so_OwnHandle(), c.taken) << c.what;
        EXPECT_EQ(b.selectedTarget == other->so_OwnHandle(), c.taken) << c.what;
        service.smo_SetCaptivated(*p, false);
        service.smo_SetCaptivated(*other, false);
        abstates.held.clear();
        for (OrvelPlayer* q : {p, other}) {
            q->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(q->so_OwnHandle(), 0, 0);
        }
        players.clear();
    }
}

// The captive is driven by the player rows of the actions: out of reach it
// runs after its target (8/26), within reach it takes the target, turns to
// battle mode and starts its attack through the client's own 9/43 handler.
namespace captive_attack {
int g_starts = 0;
uint16_t g_starter = 0xFFFF;
void BashStart(OrvelPlayer& player, NETCOMMAND*, int n, uint16_t) {
    ++g_starts;
    g_starter = n == 2 ? player.so_OwnHandle() : 0xFFFF;
}
} // namespace captive_attack

TEST_F(Captive, ACaptiveRunsAfterItsTargetAndStartsItsOwnAttackWithinReach) {
    PacketRegistry::pr_Reset();
    g_ClientProtocol.pft_Store(9, 43, &captive_attack::BashStart);
    captive_attack::g_starts = 0;
    struct Restore {
        ~Restore() { PacketRegistry::pr_Reset(); }
    } restore;
    OrvelPlayer* p = Player(3000, 3000);
    OrvelPlayer* q = Player(3500, 3000);
    p->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    p->so_FeatureState<PlayerState>(ObjectFeature::Player)->weaponReach = 40;
    EXPECT_EQ(mob::sp_CaptiveAttackRange(*p, *q), 40u);
    service.smo_SetCaptivated(*p, true);
    const mob::CaptiveBrain& c = *mob::CaptiveOf(*p);
    using Step = mob::CaptiveBrain::Step;
    service.sp_CaptiveThink(*p);
    EXPECT_EQ(c.step, Step::Attack);
    EXPECT_EQ(c.brain.targetHandle, q->so_OwnHandle());
    service.sp_CaptiveThink(*p);
    EXPECT_EQ(c.step, Step::Chase) << "500 away, beyond the weapon's reach";
    p->sp_OutputBatch().pcb_Clear();
    q->sp_OutputBatch().pcb_Clear();
    service.sp_CaptiveThink(*p);
    EXPECT_EQ(c.step, Step::InChase);
    ASSERT_NE(p->so_GetMoveState(), 0) << "the player runs";
    ASSERT_NE(p->so_GetDestination(), nullptr);
    EXPECT_NEAR(double(p->so_GetDestination()->x), 3500.0 - 32.0, 2.0) << "0.8 x the reach short";
    int runs = 0;
    for (const std::string& f : zone_test::BatchFrames(q->sp_OutputBatch()))
        runs += zone_test::FrameCommand(f) == MakeCommandWord(8, 26);
    EXPECT_EQ(runs, 1) << "the target sees the run";
    EXPECT_EQ(captive_attack::g_starts, 0);
    // Arrived beside the target: the attack through the player's own path.
    p->so_mobile_StopHere();
    p->so_SetLocation({3470, 3000}, 0);
    service.sp_CaptiveThink(*p);
    EXPECT_EQ(c.step, Step::Attack);
    service.sp_CaptiveThink(*p);
    EXPECT_EQ(c.step, Step::Targetting);
    EXPECT_EQ(captive_attack::g_starts, 1);
    EXPECT_EQ(captive_attack::g_starter, p->so_OwnHandle());
    EXPECT_EQ(p->so_GetMode(), 2) << "battle mode";
    service.smo_SetCaptivated(*p, false);
}

TEST_F(Captive, TheAvoidanceFlagHidesAPlayerFromEnemyDetect3Only) {
    struct Case {
        int detect;
        bool avoiding;
        bool seen;
    } cases[] = {{3, true, false}, {3, false, true}, {1, true, true}};
    for (const Case& c : cases) {
        OrvelMob* m = AddMob(kHornet, 5000, 5000);
        m->so_SetFacing(0);
        mob::sm_BindSelector(*m, c.detect);
        OrvelPlayer* p = Player(5100, 5000);
        service.sp_SetMobAvoidance(*p, c.avoiding);
        mob::BrainOf(*m)->selector->mt_SelectTarget(m);
        EXPECT_EQ(mob::BrainOf(*m)->selector->mts_CurrentTarget() == p, c.seen) << c.detect << " " << c.avoiding;
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.clear();
    }
}

// A healer of the monster's enemy writes into the enemy's ring; the
// monster's next enemy analysis gives the healer amount x rate / 1000.
TEST_F(Captive, AHealOfTheEnemyPassesAggroToTheHealer) {
    OrvelMob* m = AddMob(kDeer, 6000, 6000);
    OrvelPlayer* enemy = Player(6010, 6000);
    OrvelPlayer* healer = Player(6050, 6000);
    mob::ObjectOps::Of(*m).so_mob_AppendAggro(*m, enemy, 100);
    service.rr_WriteAggroReport(*enemy, *healer, 60, 500);
    mob::BrainOf(*m)->selector->mts_Routine();
    mob::MobTargetStruct* e = mob::BrainOf(*m)->selectors.aggro.mam_FindHandle(healer->so_OwnHandle());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->points, 30);
    // Read once: the next analysis adds nothing.
    mob::BrainOf(*m)->selector->mts_Routine();
    EXPECT_EQ(e->points, 30);
    // Reports written before the entry was made are not read.
    OrvelMob* late = AddMob(kDeer, 6000, 6100);
    mob::ObjectOps::Of(*late).so_mob_AppendAggro(*late, enemy, 100);
    mob::BrainOf(*late)->selector->mts_Routine();
    EXPECT_EQ(mob::BrainOf(*late)->selectors.aggro.mam_FindHandle(healer->so_OwnHandle()), nullptr);
    EXPECT_EQ(zone_test::AllLogText().find("Cannot found EOR"), std::string::npos);
}

} // namespace
