#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "mob/MobService.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelDoor.h"
#include "world/OrvelMob.h"
#include "world/OrvelServant.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::FixedTick;
using world_test::ReadLogs;

namespace {

// One abnormal state per object, as the test sets it.
class TestAbstateOps : public abstate::ObjectOps {
public:
    // out is written only on a match, so a caller that gets false must not read it.
    bool asl_Find(const OrvelObject&, uint16_t index, abstate::AbstateFound* out) override {
        if (!present || index != found.index)
            return false;
        *out = found;
        return true;
    }
    // Looks up by what a state does and not by its index: whichever state is set counts as the
    // reflecting one.
    bool asl_FindWithArgument(const OrvelObject&, uint16_t key, abstate::AbstateFound* out) override {
        if (!present || key != abstate::kReflectionArgumentKey)
            return false;
        *out = found;
        return true;
    }
    bool present = true;
    abstate::AbstateFound found;
};

// Damage dealt: the taker's HP drops (players through their stand-in feature).
class TestCombatOps : public combat::ObjectOps {
public:
    explicit TestCombatOps(TestPlayerOps& players) : players_(players) {}
    // Takes the damage off the players' HP whoever the taker is, so the HP alone does not prove
    // who was hit; the recorded taker does.
    void smo_DealReflectedDamage(OrvelObject& self, OrvelObject& taker, OrvelObject&, int32_t damage) override {
        dealer = &self;
        this->taker = &taker;
        dealt = damage;
        players_.hp -= damage;
    }
    OrvelObject* dealer = nullptr;
    OrvelObject* taker = nullptr;
    int32_t dealt = 0;

private:
    // A reference, so the player operations have to be declared before this object and outlive it.
    TestPlayerOps& players_;
};

class TestCombatService : public CombatService {
public:
    // Skill 7 is the one skill with a row. For others false is returned and out stays as it was.
    bool sdb_SkillValues(uint16_t skill, SkillValues* out) override {
        if (skill != 7)
            return false;
        out->spCost = 30;
        out->coolTimeMs = 1500;
        out->reach = 40;
        return true;
    }
};

class MobileBehaviour : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
    FixedTick tick;
};

TEST_F(MobileBehaviour, ActiveModesAreOneTwoFourAndSix) {
    OrvelDoor door;
    const bool active[] = {false, true, true, false, true, false, true, false};
    for (uint8_t mode = 0; mode < 8; ++mode) {
        door.so_SetMode(mode);
        EXPECT_EQ(door.smo_IsActiveMode(), active[mode]) << int(mode);
    }
}

// Either cause is enough for death: HP of 0 without the flag, or the flag with HP left. Target
// mode 0 accepts the living and mode 1 the dead; another mode is refused and logged.
TEST_F(MobileBehaviour, DeadWhenFlaggedOrOutOfHPAndTargetModes) {
    OrvelMob mob;
    mob.so_SetHP(0);
    EXPECT_TRUE(mob.so_IsDead()); // HP 0, no flag
    mob.sm_SetMaxHPOverride(100);
    mob.so_SetHP(5);
    EXPECT_FALSE(mob.so_IsDead());
    EXPECT_TRUE(mob.so_mobile_TargetModeCheck(0));
    EXPECT_FALSE(mob.so_mobile_TargetModeCheck(1));
    mob.so_SetDeadFlag();
    EXPECT_TRUE(mob.so_IsDead());
    EXPECT_TRUE(mob.so_mobile_TargetModeCheck(1));
    mob.so_ClearDeadFlag();
    EXPECT_FALSE(mob.so_mobile_TargetModeCheck(2));
    EXPECT_EQ(Count(ReadLogs("Assert"), "so_mobile_TargetModeCheck : Invalid target mode[2]"), 1u);
}

TEST_F(MobileBehaviour, AnActionCountsForTenSecondsAndSerialsCount) {
    OrvelDoor door;
    tick.Set(1000);
    door.so_MarkActionTime();
    // 100 ticks after the mark, exactly ten seconds, still counts as recent; one tick more does
    // not.
    tick.Set(1100);
    EXPECT_TRUE(door.so_ActedRecently());
    tick.Set(1101);
    EXPECT_FALSE(door.so_ActedRecently());
    uint16_t first = door.so_NextActionSerial();
    // The cast makes the expected value wrap from 65535 to 0 like the serial itself.
    EXPECT_EQ(door.so_NextActionSerial(), uint16_t(first + 1));

    door.smo_SetBattleHP(10);
    door.so_batobj_DamageApply(4);
    EXPECT_EQ(door.so_GetBattleHP(), 6);
    // 6 - 9 = -3: the result is not raised to 0, so readers of the battle HP have to expect a
    // negative value.
    door.so_batobj_DamageApply(9);
    EXPECT_EQ(door.so_GetBattleHP(), -3); // stays negative, logged
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelMobileObject::so_batobj_DamageApply[0]"), 1u);
}

// A look compares the position with the one seen at the previous look. The change tick moves only
// when the answer flips between moving and standing, not at each look.
TEST_F(MobileBehaviour, MoveWatchSamplesEveryTwoTicks) {
    OrvelDoor door;
    door.sd_Record().location = {10, 10};
    tick.Set(100);
    door.smo_ResetMoveWatch();
    door.smo_UpdateMoveWatch(); // moved from (0, 0)
    EXPECT_TRUE(door.smo_IsMovingWatched());
    EXPECT_EQ(door.smo_MoveWatchTick(), 100u);
    door.sd_Record().location = {20, 10};
    tick.Set(101);
    door.smo_UpdateMoveWatch(); // within the period: nothing
    // The stored position is still the old one, so the move made at tick 101 is found at the next
    // look, at 102.
    EXPECT_EQ(door.smo_MoveWatch().last.x, 10);
    tick.Set(102);
    door.smo_UpdateMoveWatch(); // moved again: still moving, same change tick
    EXPECT_TRUE(door.smo_IsMovingWatched());
    EXPECT_EQ(door.smo_MoveWatchTick(), 100u);
    tick.Set(104);
    door.smo_UpdateMoveWatch(); // stood still for a period
    EXPECT_FALSE(door.smo_IsMovingWatched());
    EXPECT_EQ(door.smo_MoveWatchTick(), 104u);
}

// A monster resting past the tick skips the watch's looks. Caught up at
// its first routine, its watch must read as one updated every tick: the
// reference looks every tick and is moved at the wake, before or after its
// look of that tick (a walk of the tick passed the sleeper or not).
TEST_F(MobileBehaviour, MoveWatchCaughtUpAfterARestReadsAsOneLookingEveryTick) {
    struct Case {
        // wake is the tick at which the resting object is moved. passed says that the reference
        // had already made its look of that tick, and moved is false for a wake without a change
        // of place.
        uint32_t wake;
        bool passed, moved;
    };
    // The looks fall on even ticks from 104 on, so the wakes lie before the first skipped look, on
    // it and after it, with the move before or after the look.
    const Case cases[] = {{103, false, true}, {103, true, true}, {104, false, true}, {104, true, true},
                          {105, true, true},  {110, false, true}, {111, true, true}, {112, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wake " << c.wake << (c.passed ? " passed" : "") << (c.moved ? " moved" : ""));
        OrvelDoor every, rested;
        for (OrvelDoor* d : {&every, &rested}) {
            d->sd_Record().location = {10, 10};
            tick.Set(100);
            d->smo_ResetMoveWatch();
            d->smo_UpdateMoveWatch();
            tick.Set(102);
            d->smo_UpdateMoveWatch(); // stood still: settled, next look at 104
        }
        // A settled watch has nothing left to find, so it does not shorten the rest asked for.
        EXPECT_EQ(rested.smo_MoveWatchRest(110), 110u);
        // Only the reference is updated here; the rested watch misses these looks and has to make
        // up for them.
        for (uint32_t t = 103; t < c.wake; ++t) tick.Set(t), every.smo_UpdateMoveWatch();
        tick.Set(c.wake);
        // With passed set, the reference looks before the move and finds it one period later;
        // otherwise it looks after the move.
        if (c.passed) every.smo_UpdateMoveWatch();
        for (OrvelDoor* d : {&every, &rested})
            if (c.moved) d->sd_Record().location = {30, 10};
        if (!c.passed) every.smo_UpdateMoveWatch();
        // Needs passed to tell whether the look of this tick would have seen the old place or the
        // new one. It must run before the next ordinary update.
        rested.smo_MoveWatchAfterRest(c.passed);
        rested.smo_UpdateMoveWatch();
        // Six ticks cover three looks. The next look is compared too, because two watches may
        // agree now and still drift apart later.
        for (uint32_t t = c.wake + 1; t <= c.wake + 6; ++t) {
            tick.Set(t);
            every.smo_UpdateMoveWatch();
            rested.smo_UpdateMoveWatch();
            ASSERT_EQ(rested.smo_IsMovingWatched(), every.smo_IsMovingWatched()) << "tick " << t;
            ASSERT_EQ(rested.smo_MoveWatchTick(), every.smo_MoveWatchTick()) << "tick " << t;
            ASSERT_EQ(rested.smo_MoveWatch().nextCheckTick, every.smo_MoveWatch().nextCheckTick) << "tick " << t;
        }
    }
    // A watch with a change still to find bounds the rest by its next look.
    OrvelDoor door;
    door.sd_Record().location = {10, 10};
    tick.Set(100);
    door.smo_ResetMoveWatch();
    door.smo_UpdateMoveWatch(); // moving from (0, 0)
    // The move was found at 100 and the next look is due at 102, so a rest until 110 is cut to
    // 102. A rest that ends earlier, at 101, is kept.
    EXPECT_EQ(door.smo_MoveWatchRest(110), 102u);
    EXPECT_EQ(door.smo_MoveWatchRest(101), 101u);
}

// An ordinary stop must not break off a forced move: state and destination survive it. Once the
// mode is 1, the same call clears the state, the destination and the pending step.
TEST_F(MobileBehaviour, StopMovingLeavesAForcedMove) {
    OrvelDoor door;
    door.sd_Record().location = {100, 100};
    LocationRecord to{400, 100};
    door.so_MoveStartFacing(&to, 50, MoveManager::kForced, false);
    ASSERT_EQ(door.so_GetMoveState(), MoveManager::kForced);
    door.so_StopMoving();
    EXPECT_EQ(door.so_GetMoveState(), MoveManager::kForced);
    EXPECT_NE(door.so_GetDestination(), nullptr);

    door.smo_MoveManager().mm_SetMode(1);
    door.so_StopMoving();
    EXPECT_EQ(door.so_GetMoveState(), 0);
    EXPECT_EQ(door.so_GetDestination(), nullptr);
    EXPECT_FALSE(door.so_HasMoveStep());
    // The last move position becomes the place where the object stands, not the destination at
    // 400.
    EXPECT_EQ(door.so_GetLastMovePosition().x, 100);
}

TEST_F(MobileBehaviour, MoveStartFacesTheDestinationOrAwayFromIt) {
    // The facing is looked up in this table, which an earlier test in the same run may have filled
    // already.
    if (!g_DirectDistanceTable.ddt_IsReady())
        g_DirectDistanceTable.ddt_Initialize();
    OrvelDoor door;
    door.sd_Record().location = {100, 100};
    LocationRecord east{400, 100};
    door.so_MoveStartFacing(&east, 50, 1, false);
    // The destination lies straight along x. Facing away from it gives 135, so a half turn is 90
    // units and a full turn 180.
    EXPECT_EQ(door.so_GetFacing(), 45);
    door.so_MoveStartFacing(&east, 50, 1, true);
    EXPECT_EQ(door.so_GetFacing(), 135);
    EXPECT_EQ(door.so_GetMoveState(), 1);
}

TEST_F(MobileBehaviour, TheLastMoveIsShownFromWhereTheObjectStands) {
    OrvelPlayer player;
    LoggedIn(player);
    OrvelMob mob;
    mob.sm_RegenRecord().brief.location = {500, 600};
    uint8_t body[20] = {};
    // The start (1, 2) is deliberately not where the monster stands, so the frame shows whether it
    // was replaced by (500, 600). The end point has to come through unchanged.
    int32_t startX = 1, startY = 2, endX = 900;
    std::memcpy(body + 2, &startX, 4);
    std::memcpy(body + 6, &startY, 4);
    std::memcpy(body + 10, &endX, 4);
    mob.so_SendMyMovePacket(&player); // nothing stored yet
    EXPECT_TRUE(Frames(player.sp_OutputBatch()).empty());
    mob.smo_StoreLastMovePacket(23, body, 0x7777);
    mob.so_SendMyMovePacket(&player);
    auto frames = Frames(player.sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    // 2 bytes of command, the 20 stored bytes and the trailing word 0x7777 at offset 22. Offset 2
    // of the body thus becomes offset 4 of the frame.
    ASSERT_EQ(frames[0].size(), 24u);
    EXPECT_EQ(Word(frames[0]), Command(8, 23));
    EXPECT_EQ(Int(frames[0], 4), 500);
    EXPECT_EQ(Int(frames[0], 8), 600);
    EXPECT_EQ(Int(frames[0], 12), 900);
    EXPECT_EQ(Word(frames[0], 22), 0x7777);
}

TEST_F(MobileBehaviour, SkillStaminaIsPaidOnceAndOnlyWhenThereIsEnough) {
    TestCombatService combat;
    CombatService::Install(&combat);
    OrvelMob mob;
    mob.sm_SetSP(20);
    EXPECT_FALSE(mob.smo_PaySkillSP(7)); // costs 30
    EXPECT_EQ(mob.so_GetSP(), 20);
    // With the skill already in progress the cost counts as paid, so the call succeeds although 20
    // is less than 30, and nothing is taken.
    mob.smo_SetStateByte(OrvelMobileObject::kSkillInProgress);
    EXPECT_TRUE(mob.smo_PaySkillSP(7));
    EXPECT_EQ(mob.so_GetSP(), 20);
    mob.smo_SetStateByte(0);
    mob.sm_SetSP(50);
    EXPECT_TRUE(mob.smo_PaySkillSP(7));
    // 50 - 30 = 20.
    EXPECT_EQ(mob.so_GetSP(), 20);
    EXPECT_TRUE(mob.smo_PaySkillSP(8)); // no row: nothing to pay
    CombatService::Install(nullptr);
}

// The rest is counted in whole seconds from tick 1000: an end at 1025 leaves 25 ticks, which gives
// 2. Ticks are unsigned, so an end already passed must be caught before subtracting or the rest
// would wrap to a huge number.
TEST_F(MobileBehaviour, AbnormalStateTimeQueriesAnswerExpiredOnceTheEndHasPassed) {
    TestAbstateOps states;
    Installed<abstate::ObjectOps> guard(&states, {ObjectKind::Door});
    OrvelDoor door;
    states.found.index = 12;
    states.found.strength = 7;
    tick.Set(1000);
    struct Case {
        uint32_t end;
        bool hasTime;
        uint32_t seconds;
    } cases[] = {
        {1025, true, 2},   // two and a half seconds left
        {1010, true, 1},
        {1005, false, 0},  // less than a second
        {1000, false, 0},  // ends now
        {990, false, 0},   // passed: expired, not four hundred million seconds
        {0, false, 0},
    };
    for (const Case& c : cases) {
        states.found.endTick = c.end;
        EXPECT_EQ(door.smo_AbstateHasTime(12), c.hasTime) << c.end;
        EXPECT_EQ(door.smo_AbstateRestSeconds(12), c.seconds) << c.end;
    }
    // The strength does not depend on the time: the last case left the end at 0 and 7 is still
    // returned.
    EXPECT_EQ(door.smo_AbstateStrength(12), 7);
    EXPECT_FALSE(door.smo_AbstateHasTime(13));
    EXPECT_EQ(door.smo_AbstateRestSeconds(13), 0u);
    EXPECT_EQ(door.smo_AbstateStrength(13), 0);
}

// A servant answers with its master's handle, and the damage follows that handle. The reflector is
// the dealer, the master loses the HP and is told with 9/91.
TEST_F(MobileBehaviour, AReflectedHitOnAServantDamagesItsMaster) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    TestPlayerOps players;
    TestCombatOps combat(players);
    TestAbstateOps states;
    states.found.index = 42;
    Installed<player::ObjectOps> p(&players, {ObjectKind::Player});
    // The reflector is a monster, so both the damage and the state lookup run through the
    // operations installed for monsters.
    Installed<combat::ObjectOps> c(&combat, {ObjectKind::Mob});
    Installed<abstate::ObjectOps> a(&states, {ObjectKind::Mob});

    OrvelPlayer* master = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelServant* servant = zone.Take<OrvelServant>(ObjectKind::Servant);
    OrvelMob* reflector = zone.Take<OrvelMob>(ObjectKind::Mob);
    ASSERT_TRUE(master && servant && reflector);
    LoggedIn(*master);
    FieldMap* map = zone.First();
    MapZone::Place(master, map, 1000, 1000);
    MapZone::Place(servant, map, 1100, 1000);
    MapZone::Place(reflector, map, 1150, 1000);
    servant->so_serv_SetMaster(master);
    EXPECT_EQ(servant->so_GetHandle(), master->so_OwnHandle());

    servant->smo_ReflectionDamage(30, reflector);
    EXPECT_EQ(combat.dealer, reflector);
    EXPECT_EQ(combat.taker, master);
    EXPECT_EQ(combat.dealt, 30);
    auto frames = Frames(master->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    const std::string& f = frames[0];
    // Command at 0, state index at 2, reflector at 4, taker at 6, HP left as 4 bytes at 8 and
    // damage at 12. The HP is 100 - 30 = 70, so the damage is dealt before the frame is built.
    ASSERT_EQ(f.size(), 16u);
    EXPECT_EQ(Word(f), Command(9, 91));
    EXPECT_EQ(Word(f, 2), 42);
    EXPECT_EQ(Word(f, 4), reflector->so_OwnHandle());
    EXPECT_EQ(Word(f, 6), master->so_OwnHandle());
    EXPECT_EQ(Int(f, 8), 70);
    EXPECT_EQ(Word(f, 12), 30);

    // No reflecting state on the reflector: the damage is dealt, nothing told.
    states.present = false;
    master->sp_OutputBatch().pcb_Clear();
    servant->smo_ReflectionDamage(5, reflector);
    // 70 - 5 = 65: the missing state holds back the message, not the damage.
    EXPECT_EQ(players.hp, 65);
    EXPECT_TRUE(Frames(master->sp_OutputBatch()).empty());
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelMobileObject::smo_ReflectionDamage Not Find Aicton[0]"), 1u);

    // An attacker whose handle names nothing.
    OrvelDoor loose;
    // The door was never registered, so its handle is 65535 and finds no taker. The call ends
    // there and the HP stays at 65.
    loose.smo_ReflectionDamage(5, reflector);
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelMobileObject::smo_ReflectionDamage Not Find Handle[65535]"), 1u);
    EXPECT_EQ(players.hp, 65);
    servant->so_serv_SetMaster(nullptr);
}

TEST_F(MobileBehaviour, LoginAfterLogoutPutsTheObjectBackAtThePoint) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    struct Roaming : mob::ObjectOps {
        // Counts the restarts of the monster's roaming; the return should cause exactly one.
        void mrc_Restart(OrvelObject&) override { ++restarts; }
        int restarts = 0;
    } roaming;
    Installed<mob::ObjectOps> r(&roaming, {ObjectKind::Mob});
    FieldMap* map = zone.First();
    OrvelPlayer* watcher = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelMob* mob = zone.Take<OrvelMob>(ObjectKind::Mob);
    LoggedIn(*watcher);
    // Stands 10 units from the monster, near enough to be sent what happens to it.
    MapZone::Place(watcher, map, 1000, 1000);
    MapZone::Place(mob, map, 1010, 1000);
    mob->smo_LoginAfterLogout({1200, 1300});
    EXPECT_EQ(mob->so_GetLocationX(), 1200);
    EXPECT_EQ(mob->so_GetLocationY(), 1300);
    EXPECT_TRUE(mob->so_IsMarked());
    EXPECT_EQ(roaming.restarts, 1);
    auto frames = Frames(watcher->sp_OutputBatch());
    // At least two, as more frames may follow the departure. The order matters: the stop refers to
    // an object that the client still knows, so it has to come before the frame that makes it
    // forget the object.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(Word(frames[0]), Command(8, 19)); // stopped where it stood
    EXPECT_EQ(Word(frames[1]), Command(6, 5)); // then forget it there
    EXPECT_EQ(Word(frames[1], 2), mob->so_OwnHandle());
}

} // namespace
