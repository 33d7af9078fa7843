// A player's target: choosing (9/1), dropping (9/8), asking (9/62), the
// target information lines (9/2) kept up to date for every watcher, and the
// handles a player may not name.
#include "TargetScene.h"

namespace {

using namespace target_test;

class Targets : public TargetScene {};

TEST_F(Targets, ChoosingAPlayerSendsItsPointsAndStopsTheAttackEachTime) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    // Discards what entering the map may have produced, so that the counts below concern the
    // request alone.
    Drain();
    // Choosing the present target again is not skipped: it sends the information once more and
    // adds one attack stop and one cast abort, which is why both counters equal round.
    for (int round = 1; round <= 2; ++round) {  // the same target twice
        Target(*a, *b);
        const std::vector<Info> infos = InfosOf(Sent(*a));
        ASSERT_EQ(infos.size(), 1u) << round;
        EXPECT_EQ(infos[0].line, 0);
        EXPECT_EQ(infos[0].handle, b->so_OwnHandle());
        EXPECT_EQ(infos[0].hp, 900u);
        EXPECT_EQ(infos[0].maxHP, 1000u);
        EXPECT_EQ(infos[0].sp, 300u);
        EXPECT_EQ(infos[0].maxSP, 400u);
        EXPECT_EQ(infos[0].lp, 50u);
        EXPECT_EQ(infos[0].maxLP, 80u);
        EXPECT_EQ(infos[0].level, 20);
        EXPECT_EQ(combat.bashStops, round);
        EXPECT_EQ(combat.castAborts, round);
    }
    EXPECT_EQ(targets::so_GetTarget(*a), b);
    EXPECT_EQ(targets::so_GetTargetHandle(*a), b->so_OwnHandle());
    // A chosen player is kept as kind 2; kind 0 stands for no target, as the test for untargeting
    // shows.
    EXPECT_EQ(targets::StateOf(*a).target.kind, 2);
    EXPECT_EQ(targets::StateOf(*a).target.reserved, -1);
}

TEST_F(Targets, EveryReportAboutAnObjectCarriesTheNextSequence) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    Target(*a, *b);
    // at() throws if the first report is missing, which fails the test instead of reading past the
    // end.
    uint16_t last = InfosOf(Sent(*a)).at(0).sequence;
    for (int i = 0; i < 3; ++i) {
        points::so_LostHP(*b, 10);  // a change of points reports again
        const std::vector<Info> infos = InfosOf(Sent(*a));
        ASSERT_EQ(infos.size(), 1u);
        // From 900 HP the three losses of 10 give 890, 880 and 870.
        EXPECT_EQ(infos[0].hp, 890u - 10u * i);
        // The cast keeps the difference in 16 bits, so a step from 65535 to 0 would also count as
        // 1.
        EXPECT_EQ(uint16_t(infos[0].sequence - last), 1);
        last = infos[0].sequence;
    }
    points::so_LostHP(*b, 0);  // no change, no report
    EXPECT_TRUE(InfosOf(Sent(*a)).empty());
}

TEST_F(Targets, AWatcherSeesItsTargetsTargetAndEveryChangeOfIt) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    OrvelMob* m = Monster(700);
    OrvelMob* n = Monster(750);
    Target(*b, *m);
    Drain();
    Target(*a, *b);
    std::vector<Info> infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].line, 0);
    EXPECT_EQ(infos[0].handle, b->so_OwnHandle());
    EXPECT_EQ(infos[1].line, 1);
    EXPECT_EQ(infos[1].handle, m->so_OwnHandle());
    EXPECT_EQ(infos[1].hp, 300u);

    Target(*b, *n);
    infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].line, 1);
    EXPECT_EQ(infos[0].handle, n->so_OwnHandle());

    // The monster's points change: its watchers' watchers learn them too.
    n->so_SetHP(120);
    targets::so_ply_Send2WhoTargetMe(*n);
    infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].line, 1);
    EXPECT_EQ(infos[0].hp, 120u);

    targets::sp_NC_BAT_UNTARGET_REQ(*b);
    infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].line, 1);
    EXPECT_EQ(infos[0].handle, 0xFFFF);
    EXPECT_EQ(infos[0].hp, 0u);
    EXPECT_EQ(infos[0].level, 0);
    EXPECT_EQ(infos[0].sequence, 0);
}

TEST_F(Targets, UntargetingLeavesTheSelfFallbackAndTheAttackRunning) {
    OrvelPlayer* a = Enter(500);
    OrvelMob* m = Monster(600);
    Target(*a, *m);
    // Choosing m has already counted a stop, so the value is kept to show that dropping the target
    // adds none.
    const int stops = combat.bashStops;
    targets::sp_NC_BAT_UNTARGET_REQ(*a);
    EXPECT_EQ(combat.bashStops, stops);
    EXPECT_EQ(targets::so_GetTarget(*a), nullptr);
    EXPECT_FALSE(targets::so_HasTarget(*a));
    // The lookups differ on purpose: so_GetTarget gives null without a target, while to_Current
    // and so_GetTargetHandle fall back to the player itself. Code that needs a real target must
    // use the first or so_HasTarget.
    EXPECT_EQ(targets::to_Current(*a), a);
    EXPECT_EQ(targets::so_GetTargetHandle(*a), a->so_OwnHandle());
    const TargetObject& t = targets::StateOf(*a).target;
    // Only kind says that there is no target. The old handle remains, so reading it without
    // checking kind would still name m.
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.handle, m->so_OwnHandle());  // kept, as the identity is
    // A swing at the fallback is no hit: nobody damages himself.
    EXPECT_FALSE(enemy::so_mobile_ICanDamageTo(*a, targets::to_Current(*a), "sp_Schedule_SwingStart"));
}

TEST_F(Targets, HiddenTargetsAndOtherDimensionsClearWith9_77) {
    OrvelPlayer* a = Enter(500);
    OrvelMob* m = Monster(600);
    OrvelMob* hider = Monster(650);
    OrvelMob* elsewhere = Monster(700);
    elsewhere->so_SetDimension(5, 1);
    for (OrvelMob* refused : {hider, elsewhere}) {
        // Aims at a valid monster first in both rounds, so that the refusal can be seen to take
        // the earlier target away as well.
        Target(*a, *m);
        Sent(*a);
        // hider is left out of sight by its held state and elsewhere by its dimension; both
        // refusals must look the same to the player.
        states.hidden.insert(hider);
        Target(*a, *refused);
        const std::vector<std::string> frames = Sent(*a);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Word(frames[0]), Command(9, 77));
        EXPECT_EQ(Word(frames[0], 2), 0xFFFF);
        EXPECT_EQ(targets::so_GetTarget(*a), nullptr);  // the previous target is lost
    }
    // An object hiding later: every player around drops it.
    Target(*a, *m);
    Sent(*a);
    // Here the target goes away by itself, without a request from a, and the same 9/77 with handle
    // 0xFFFF is sent.
    targets::so_EscapeFromTarget(*m);
    const std::vector<std::string> frames = Sent(*a);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Word(frames[0]), Command(9, 77));
    EXPECT_EQ(Word(frames[0], 2), 0xFFFF);
}

TEST_F(Targets, MonstersOfTheUntargetableKindsAreNeverChosen) {
    OrvelPlayer* a = Enter(500);
    OrvelMob* m = Monster(600);
    // Five kinds that must be refused, and 5 as the ordinary monster that proves the setup itself
    // allows a choice.
    for (uint32_t kind : {12u, 13u, 24u, 27u, 29u, 5u}) {
        // Drops the monster chosen in an earlier round, since the check below would take it for a
        // new choice.
        targets::to_Clear(*a);
        MonsterData(*m, kind);
        Target(*a, *m);
        const bool chosen = kind == 5;
        EXPECT_EQ(targets::so_GetTarget(*a) == m, chosen) << kind;
        EXPECT_EQ(InfosOf(Sent(*a)).size(), chosen ? 1u : 0u) << kind;
    }
}

TEST_F(Targets, RefusedRequestsAnswerNothing) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    Drain();
    // Each obstacle is removed before the next is set, so every request is refused for one reason
    // only. The result is read once at the end: a single answer or a kept target fails the test.
    a->so_SetMode(0);  // before the login completes
    Target(*a, *b);
    a->so_SetMode(1);
    // 100 ticks are enough to count as active, because the remaining time is divided by 10 and
    // must not come to 0.
    states.Hold(a, 392, 100);  // no targeting
    Target(*a, *b);
    states.ends.clear();
    enemy::SetCaptivated(*a, true);
    Target(*a, *b);
    enemy::SetCaptivated(*a, false);
    // Two bytes of command and one of body, while the handle needs two: both handlers have to drop
    // the packet and not read beyond it.
    char shortPacket[3] = {0, 0, 0};  // a body of one byte
    targets::sp_NC_BAT_TARGETTING_REQ(*a, shortPacket, 3);
    targets::sp_NC_BAT_ASSIST_REQ(*a, shortPacket, 3);
    EXPECT_TRUE(Sent(*a).empty());
    EXPECT_EQ(targets::so_GetTarget(*a), nullptr);
}

// 9/1 and 9/62 name only what the player may see.
TEST_F(Targets, HandlesOutOfSightOrOnAnotherMapCountAsNoObject) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* near = Enter(600);
    // It stands 1000 away from a, beyond the view distance; near is at 100.
    OrvelPlayer* far = Enter(1500);               // view distance 700
    OrvelPlayer* away = Enter(500, 500, "Other");  // another map
    OrvelPlayer* layered = Enter(550);
    a->so_GetFieldState()->subLayer = 1;
    layered->so_GetFieldState()->subLayer = 2;  // layers 1 and 2 do not see each other
    // away is on another map, so this request is refused too and near stays without a target. The
    // last part of the test relies on that.
    Target(*near, *away);
    Drain();
    for (OrvelObject* hidden : std::initializer_list<OrvelObject*>{far, away, layered}) {
        // Neither request is answered, not even with a clearing 9/77, so a player cannot tell an
        // unseen object from a handle without an object.
        Target(*a, *hidden);
        Assist(*a, hidden->so_OwnHandle());
        EXPECT_TRUE(Sent(*a).empty()) << hidden->so_OwnHandle();
        EXPECT_EQ(targets::so_GetTarget(*a), nullptr);
    }
    Target(*a, 0xFFFF);
    Target(*a, 25137);  // a handle of no kind
    EXPECT_TRUE(Sent(*a).empty());
    // The one in sight is named, and answers with its own handle.
    Assist(*a, near->so_OwnHandle());
    const std::vector<std::string> frames = Sent(*a);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Word(frames[0]), Command(9, 63));
    // so_GetTargetHandle falls back to the player's own handle when there is no target, and the
    // assist answer passes that on.
    EXPECT_EQ(Word(frames[0], 2), near->so_OwnHandle());  // it could not choose one: itself
}

TEST_F(Targets, AssistAnswersTheAskedObjectsTargetHandle) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    OrvelMob* m = Monster(650);
    Target(*b, *m);
    Drain();
    Assist(*a, b->so_OwnHandle());
    // Unlike a player, a monster without a target does not answer with itself but with 0xFFFF.
    Assist(*a, m->so_OwnHandle());  // a monster without a target
    targets::sm_SetTarget(*m, a);
    Assist(*a, m->so_OwnHandle());
    const std::vector<std::string> frames = Sent(*a);
    // The answers are read together and stand in the order of the requests: b's target, the
    // monster without one, then the monster aiming at a.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Word(frames[0], 2), m->so_OwnHandle());
    EXPECT_EQ(Word(frames[1], 2), 0xFFFF);
    EXPECT_EQ(Word(frames[2], 2), a->so_OwnHandle());
}

TEST_F(Targets, AKeptTargetCountsOnlyWhileItsSlotHoldsTheSameObject) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(600);
    Target(*a, *b);
    EXPECT_EQ(targets::so_GetTarget(*a), b);
    // The handle still leads to the same slot, but the number kept with the target no longer
    // matches, so the target counts as gone.
    PlayerState::Of(*b)->nCharRegNo = 1;  // another character in the slot
    EXPECT_EQ(targets::so_GetTarget(*a), nullptr);
    EXPECT_EQ(targets::so_GetTargetHandle(*a), a->so_OwnHandle());
    // Restores the number that Enter gave, so b is itself again for the rest of the test.
    PlayerState::Of(*b)->nCharRegNo = 7000 + b->so_OwnHandle();
    OrvelMob* m = Monster(650);
    Target(*a, *m);
    ASSERT_EQ(targets::so_GetTarget(*a), m);
    m->so_Unmark(0, false, 0);
    // The handle kept by a now names a freed slot; looking up the target has to notice that and
    // give null.
    g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 0);  // freed
    EXPECT_EQ(targets::so_GetTarget(*a), nullptr);
    Sent(*a);
    // Asking for the target information again must stay silent, since there is no object left to
    // describe.
    targets::to_SendInform(*a);
    EXPECT_TRUE(Sent(*a).empty());
}

TEST_F(Targets, TheMonstersRoutineReportsANewTargetAndADeadOne) {
    OrvelPlayer* a = Enter(500);
    OrvelPlayer* b = Enter(550);
    OrvelMob* m = Monster(600);
    Target(*a, *m);
    Sent(*a);
    targets::sm_SetTarget(*m, b);
    // The routine is given both the target and the flag that one is held; it is the routine, not
    // sm_SetTarget, whose report a is expected to see.
    targets::so_SetHasTarget(*m, true);
    targets::sm_TargetRoutine(*m);
    std::vector<Info> infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].line, 1);
    EXPECT_EQ(infos[0].handle, b->so_OwnHandle());
    // Running it again with the same target sends nothing, so the routine reports changes and not
    // its state on each round.
    targets::sm_TargetRoutine(*m);  // nothing new
    EXPECT_TRUE(Sent(*a).empty());

    PlayerState::Of(*b)->SetHP(0);
    targets::sm_TargetRoutine(*m);
    infos = InfosOf(Sent(*a));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].handle, 0xFFFF);  // its target has no HP: none
    EXPECT_FALSE(targets::so_HasTarget(*m));
}

TEST_F(Targets, TargetingTheSoulHolderTellsTheSoulCount) {
    OrvelPlayer* a = Enter(500);
    OrvelMob* m = Monster(600);
    // Names m as the holder of 3 souls for a before a aims at it, so the choice itself brings the
    // count.
    targets::SetSoulHolder(*a, m->so_OwnHandle(), 3);
    Target(*a, *m);
    const std::vector<std::string> frames = Sent(*a);
    ASSERT_FALSE(frames.empty());
    // The soul count comes after the other frames of the choice, hence the last one is examined:
    // two bytes of command, two of handle and one of count make 5.
    EXPECT_EQ(Word(frames.back()), Command(9, 83));
    EXPECT_EQ(Word(frames.back(), 2), m->so_OwnHandle());
    EXPECT_EQ(uint8_t(frames.back()[4]), 3);
    EXPECT_EQ(frames.back().size(), 5u);
}


TEST_F(Targets, AForcedTargetChangeSkipsTheSameAndUntargetableAndStopsTheRest) {
    OrvelPlayer* a = Enter(500);
    OrvelMob* m = Monster(600);
    OrvelMob* other = Monster(650);
    PlayerState& s = *PlayerState::Of(*a);
    // An action that does nothing and returns 0. The plus sign turns the lambda into the plain
    // function pointer that the scheduler takes.
    const TimeScheduler::Action idle = +[](OrvelPlayer&) { return 0; };
    struct Case {
        const char* what;
        uint32_t kind;  // the first monster's data kind
        bool aimed;     // the player already aims at m
        bool toNone;    // the change is to no target
        bool changes;
    };
    // The first seven cases must leave everything as it was and the last two must change it. The
    // kind matters only when m is the new target.
    const Case cases[] = {
        {"already the target", 5, true, false, false},
        {"no target to none", 5, false, true, false},
        {"kind 12", 12, false, false, false},
        {"kind 13", 13, false, false, false},
        {"kind 24", 24, false, false, false},
        {"kind 27", 27, false, false, false},
        {"kind 29", 29, false, false, false},
        {"an ordinary monster", 5, false, false, true},
        {"to none", 5, true, true, true},
    };
    for (const Case& c : cases) {
        MonsterData(*m, c.kind);
        targets::to_Clear(*a);
        // When m is not yet the target, the player aims at another monster, so that a refused
        // change has something to preserve.
        if (c.aimed) targets::to_SetTarget(*a, *m, m->so_OwnHandle());
        else targets::to_SetTarget(*a, *other, other->so_OwnHandle());
        // Leaves this case with no target at all, so changing to none is no change.
        if (c.toNone && !c.aimed) targets::to_Clear(*a);
        OrvelObject* before = targets::to_Object(*a);
        // A cast waiting in the scheduler shows the side effect: a real change cancels it, a
        // skipped one must leave it pending.
        s.scheduler.ts_Set(idle, 0, TimeScheduler::Cast, 1000);
        Sent(*a);
        // The counters keep growing over the cases, so the differences are compared and not the
        // totals.
        const int stops = combat.bashStops, aborts = combat.castAborts;
        targets::so_ply_TargetChange(*a, c.toNone ? nullptr : m);
        const std::vector<std::string> frames = Sent(*a);
        EXPECT_EQ(combat.bashStops - stops, c.changes ? 1 : 0) << c.what;
        EXPECT_EQ(combat.castAborts - aborts, c.changes ? 1 : 0) << c.what;
        EXPECT_EQ(s.scheduler.ts_IsPending(), !c.changes) << c.what;
        if (!c.changes) {
            EXPECT_TRUE(frames.empty()) << c.what;
            // A refused change keeps the old target, unlike a refused 9/1 for a hidden object,
            // which loses it.
            EXPECT_EQ(targets::to_Object(*a), before) << c.what;
            continue;
        }
        ASSERT_FALSE(frames.empty()) << c.what;
        // The first frame tells the client of the forced change: 9/77 carries the new target's
        // handle, or 0xFFFF for none.
        EXPECT_EQ(Word(frames[0]), Command(9, 77)) << c.what;
        EXPECT_EQ(Word(frames[0], 2), c.toNone ? 0xFFFF : m->so_OwnHandle()) << c.what;
        EXPECT_EQ(targets::to_Object(*a), c.toNone ? nullptr : m) << c.what;
    }
    // A waiting logout outlives the change.
    targets::to_Clear(*a);
    // Same action and delay as the cast above, but scheduled as a logout: the target changes to
    // other and the pending logout must survive it.
    s.scheduler.ts_Set(idle, 0, TimeScheduler::Logout, 1000);
    targets::so_ply_TargetChange(*a, other);
    EXPECT_EQ(targets::to_Object(*a), other);
    EXPECT_TRUE(s.scheduler.ts_LogoutPending());
    // Ends the logout that was meant to survive, so nothing is still scheduled when the player is
    // freed.
    s.scheduler.ts_Cancel();
}

} // namespace
