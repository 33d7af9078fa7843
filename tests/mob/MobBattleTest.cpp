// The battle, recovery and rescue steps under a fixed clock: who answers a
// call for help, when a called monster joins, the low-HP test of large
// monsters, the recovery interval and the end of a battle.
#include <gtest/gtest.h>

#include <cstring>

#include "combat/HitMeList.h"
#include "mob/MobBattle.h"
#include "mob/MobBrainFixture.h"
#include "script/ScriptService.h"
#include "world/OrvelPlayer.h"
#include "world/ScriptInterrupts.h"

namespace {

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

// Applies the heal as well as recording it, so that sm_DuringRecover can reach full HP. The sum is
// made in 64 bits and cut to the maximum, so a large amount cannot wrap to a negative HP.
struct RecoveringCombat : RecordingCombat {
    std::vector<uint32_t> healed;
    void so_recoverhp(OrvelObjectClass::OrvelObject& self, uint32_t amount) override {
        healed.push_back(amount);
        const int64_t hp = int64_t(self.so_GetHP()) + amount;
        self.so_SetHP(int32_t(hp > int64_t(self.so_GetMaxHP()) ? self.so_GetMaxHP() : hp));
    }
};

// The map's films: every interrupt with the handles it carried.
struct HeardFilms : Movie::CinemaComplex {
    struct Heard {
        int32_t event;
        uint16_t first, second;
    };
    // The map owns the films through a unique_ptr, so the records go to a vector that the test
    // keeps and can read.
    std::vector<Heard>* heard;
    explicit HeardFilms(std::vector<Heard>* h) : heard(h) {}
    int32_t cc_ScriptInterrupt(int32_t event, const void* argument) override {
        const auto* u = static_cast<const uint16_t*>(argument);
        // The argument is read as an array of handles. The second one is touched just for
        // sim_TargetChange, since another event may carry a single handle and the read would go
        // past it.
        heard->push_back({event, u[0], event == ScriptInterrupt::sim_TargetChange ? u[1] : uint16_t(0)});
        return 0;
    }
};

class MobBattle : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        // Replaces the recorder that the base SetUp installed, so it has to come after it; the
        // base TearDown clears both slots.
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Mob, &recovering);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &recovering);
    }
    void Column(OrvelMob& m, bool server, size_t at, uint32_t v) {
        const auto* e = m.sm_GetMobData();
        // Writes into the loaded row itself, past its const, so the change holds at once for other
        // monsters of the same kind. The offset counts bytes, and four bytes are written.
        uint8_t* row = const_cast<uint8_t*>(server ? e->server->raw : e->info->raw);
        std::memcpy(row + at, &v, 4);
    }
    // Rows are shared by kind: the group is the kind's.
    OrvelMob* Grouped(uint16_t kind, int32_t x, uint32_t group) {
        OrvelMob* m = AddMob(kind, x, 1000);
        Column(*m, true, mob::RescueColumn::kGroup, group);
        return m;
    }
    RecoveringCombat recovering;
};

TEST_F(MobBattle, ACallReachesFreeMembersOfTheGroupButNotOthers) {
    OrvelMob* caller = Grouped(kDeer, 1000, 7);
    OrvelMob* free = Grouped(kOwl, 1200, 7);
    OrvelMob* busy = Grouped(kOwl, 1300, 7);
    OrvelMob* stranger = Grouped(kHornet, 1100, 8);
    auto* attacker = AddPlayer(1000, 1200);
    auto* other = AddPlayer(1400, 1200);
    Brain(*busy).action = Brain(*busy).group.attack.mant_SetTarget(Brain(*busy), other);
    mob::sm_Scream4Rescue(*caller, attacker, 600, 999, 0);
    EXPECT_EQ(Brain(*free).partnerHandle, caller->so_OwnHandle());
    EXPECT_EQ(Brain(*caller).partnerHandle, caller->so_OwnHandle()) << "the caller meets itself";
    EXPECT_EQ(Brain(*busy).partnerHandle, 0xFFFF) << "its action targets another object";
    EXPECT_EQ(Brain(*stranger).partnerHandle, 0xFFFF);

    // Group 0 never calls; the count bounds the answers.
    Brain(*free).partnerHandle = 0xFFFF;
    // This changes the Deer row; free keeps group 7, which stands in the Owl row.
    Column(*caller, true, mob::RescueColumn::kGroup, 0);
    mob::sm_Scream4Rescue(*caller, attacker, 600, 999, 0);
    EXPECT_EQ(Brain(*free).partnerHandle, 0xFFFF);
    // Built by hand with room for one rescuer: free takes the place, so the same monster is
    // refused the second time.
    mob::AxialListRescueRequest one(attacker, 7, 1, 1);
    EXPECT_TRUE(one.ali_Work(caller, free, 0));
    EXPECT_FALSE(one.ali_Work(caller, free, 0)) << "no rescuer left";
}

TEST_F(MobBattle, AFreshRescuerJoinsAtOnceAndAgainOnlyWhenItsPartnerLosesHP) {
    OrvelMob* partner = Grouped(kDeer, 1000, 7);
    Column(*partner, false, MobInfoColumn::kMaxHP, 100000);
    OrvelMob* rescuer = Grouped(kOwl, 1200, 7);
    auto* attacker = AddPlayer(1000, 1150);
    // so_RescueRoutine drops the partnership once this flag is off, so it has to be set before the
    // first round.
    combat::ObjectOps::Of(*partner).so_SetHasTarget(*partner, true);
    Brain(*partner).action = Brain(*partner).group.attack.mant_SetTarget(Brain(*partner), attacker);
    mob::sm_SetRescuePartner(*rescuer, partner, 0);
    // The mark is 60 percent of the maximum, 100000 x 60 / 100 = 60000, and this is one below it.
    partner->so_SetHP(59999);
    mob::so_RescueRoutine(*rescuer);
    std::vector<uint16_t> handles;
    EXPECT_EQ(mob::ObjectOps::Of(*rescuer).so_mob_GetAggroList(*rescuer, handles), 1) << "below 60000: at once";
    EXPECT_EQ(Brain(*rescuer).partnerHP, 59999u);
    EXPECT_TRUE(Brain(*rescuer).rescueFlags & mob::kRescueLineSaid);
    mob::so_RescueRoutine(*rescuer);
    EXPECT_EQ(Brain(*rescuer).partnerHP, 59999u);

    // The partnership ends when the partner stops fighting.
    combat::ObjectOps::Of(*partner).so_SetHasTarget(*partner, false);
    mob::so_RescueRoutine(*rescuer);
    EXPECT_EQ(Brain(*rescuer).partnerHandle, 0xFFFF);
    EXPECT_EQ(Brain(*rescuer).partnerHP, mob::kNoPartnerHP);
}

TEST_F(MobBattle, LowHPOfLargeMonstersIsComputedWithoutWrapping) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    struct Case {
        uint32_t maxHP, hp;
        bool low;
    } cases[] = {{1000, 399, true}, {1000, 400, false}, {20000000, 8000000, true}, {20000000, 8100000, false}};
    for (const Case& c : cases) {
        // The monster reads its maximum from this row, so one monster serves all the cases. With
        // 1000 HP, 399 is low and 400 is not.
        Column(*m, false, MobInfoColumn::kMaxHP, c.maxHP);
        m->so_SetHP(int32_t(c.hp));
        EXPECT_EQ(mob::sm_IsLowHP(*m), c.low) << c.maxHP << " " << c.hp;
    }
}

TEST_F(MobBattle, RecoveryHealsATenthAfterMoreThan30TicksAndEndsWhenFull) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    mob::MobBrain& b = Brain(*m);
    // Step 2 is the recovery, 1 the battle itself and 0 neither of them.
    b.battleStep = 2;
    m->so_SetHP(500);
    // SP is filled so that HP alone keeps the recovery going.
    m->sm_SetSP(int32_t(m->so_GetMaxSP()));
    b.lastHPHeal = g_now - 30;
    mob::sm_DuringRecover(*m);
    EXPECT_TRUE(recovering.healed.empty()) << "30 ticks are not enough";
    // The wait must be longer than 30 ticks: with the clock at 1000 a last heal at 969 lets the
    // next one through, and one at 970 does not.
    b.lastHPHeal = g_now - 31;
    mob::sm_DuringRecover(*m);
    ASSERT_EQ(recovering.healed.size(), 1u);
    EXPECT_EQ(recovering.healed[0], m->so_GetMaxHP() / 10);
    // 500 + 1000 / 10 = 600 is not full, so the recovery goes on.
    EXPECT_EQ(b.battleStep, 2);
    std::vector<HeardFilms::Heard> heard;
    map->map->fm_SetScenarioPlayer(std::make_unique<HeardFilms>(&heard));
    // Enough to fill the HP in one heal; RecoveringCombat cuts the sum to the maximum, and
    // reaching it ends the recovery.
    b.recoverAmount = 100000;
    b.lastHPHeal = g_now - 31;
    mob::sm_DuringRecover(*m);
    EXPECT_EQ(b.battleStep, 0) << "full";
    ASSERT_EQ(heard.size(), 1u) << "the films hear of the full HP once";
    EXPECT_EQ(heard[0].event, ScriptInterrupt::sim_HPFull);
    EXPECT_EQ(heard[0].first, m->so_OwnHandle());
}

TEST_F(MobBattle, ANewTargetIsToldToTheMapsFilmsAndNoTargetIsNot) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1000, 1100);
    std::vector<HeardFilms::Heard> heard;
    map->map->fm_SetScenarioPlayer(std::make_unique<HeardFilms>(&heard));
    mob::MobBrain& b = Brain(*m);
    mob::sm_SetSelectedTarget(b, p->so_OwnHandle());
    // The same handle again is no change and is not told, and the next call clears the target in
    // silence, so three calls leave one record.
    mob::sm_SetSelectedTarget(b, p->so_OwnHandle());
    mob::sm_SetSelectedTarget(b, 0xFFFF);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, ScriptInterrupt::sim_TargetChange);
    EXPECT_EQ(heard[0].first, m->so_OwnHandle());
    EXPECT_EQ(heard[0].second, p->so_OwnHandle());
    EXPECT_EQ(b.selectedTarget, 0xFFFF);
}

TEST_F(MobBattle, ABattleEndsAfter100QuietTicksAndForgetsItsAggro) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1000, 1100);
    mob::ObjectOps::Of(*m).so_mob_AppendAggro(*m, p, 50);
    mob::sm_EnterBattle(*m);
    mob::MobBrain& b = Brain(*m);
    b.rescueFlags = mob::kRescueLineSaid;
    // With this flag set, the end of the battle leads to step 2, the recovery.
    b.recoversAfterBattle = true;
    HitMeList::EnemyListOf(*m).el_AddDamage(p, 40);
    // Makes sure there is something to forget; otherwise the empty lists at the end would prove
    // nothing.
    ASSERT_FALSE(HitMeList::EnemyListOf(*m).el_Players().empty());
    g_now += 100;
    mob::sm_DuringBattle(*m);
    // Exactly 100 quiet ticks still count as battle; tick 101 ends it.
    EXPECT_EQ(b.battleStep, 1);
    ++g_now;
    mob::sm_DuringBattle(*m);
    EXPECT_EQ(b.battleStep, 2);
    EXPECT_EQ(b.rescueFlags & mob::kRescueLineSaid, 0);
    std::vector<uint16_t> handles;
    EXPECT_EQ(mob::ObjectOps::Of(*m).so_mob_GetAggroList(*m, handles), 0);
    EXPECT_TRUE(HitMeList::EnemyListOf(*m).el_Groups().empty() && HitMeList::EnemyListOf(*m).el_Players().empty())
        << "the damage of a battle that ended earns no kill credit later";
}

} // namespace
