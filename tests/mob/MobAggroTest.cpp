// Aggro lists and target selectors: the challenger's margin, decreases and
// adjusts, the family's share, home distance, hidden objects, reused
// handles and the report ring.
#include "MobBrainFixture.h"

#include "mob/MobAggro.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

namespace {

class Aggro : public BrainFixture {
protected:
    mob::MobTargetSelector& Selector(OrvelMob& m) { return *Brain(m).selector; }
    // Returns -999 when the list has no entry for the handle, which keeps "not listed" apart from
    // an entry that really holds 0 points. The lookup goes by handle alone and ignores the serial.
    int32_t Points(OrvelMob& m, OrvelObjectClass::OrvelObject& o) {
        mob::MobTargetStruct* e = Brain(m).selectors.aggro.mam_FindHandle(o.so_OwnHandle());
        return e ? e->points : -999;
    }
    // Goes through ObjectOps instead of writing to the list, so the choice of target and the
    // family's share run as part of the call.
    void Append(OrvelMob& m, OrvelObjectClass::OrvelObject& o, int64_t points) {
        mob::ObjectOps::Of(m).so_mob_AppendAggro(m, &o, points);
    }
};

TEST_F(Aggro, AChallengerNeedsMoreThan1126Of1024OfTheTargetsPoints) {
    struct Case {
        int32_t current, challenger;
        bool takesOver;
    } cases[] = {
        {1024, 1126, false},
        {1024, 1127, true},
        {100, 100, false},  // equal points: the earlier entry stays
        {0, 1, true},       // no points: anything above 0 wins
    };
    // Each case gets a new monster with a list of its own, so points from earlier cases cannot
    // count. The margin for 1024 points is 1024 * 1126 / 1024 = 1126, and the challenger has to
    // exceed it.
    for (const Case& c : cases) {
        OrvelMob* m = AddMob(kDeer, 1000, 1000);
        auto* a = AddPlayer(1010, 1000);
        auto* b = AddPlayer(1020, 1000);
        // With 0 points the first player is never appended, so the challenger is the only entry.
        if (c.current > 0) Append(*m, *a, c.current);
        Append(*m, *b, c.challenger);
        EXPECT_EQ(Selector(*m).mts_CurrentTarget(), c.takesOver || c.current == 0 ? b : a)
            << c.current << " vs " << c.challenger;
    }
}

TEST_F(Aggro, DecreaseKeepsOnePointAdjustMayReachZero) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* a = AddPlayer(1010, 1000);
    Append(*m, *a, 10);
    // The amount is in thousandths: 1000 would take all 10 points, but one is kept and the entry
    // stays in the list.
    mob::ObjectOps::Of(*m).so_mob_DecreaseAggro(*m, a, 1000);
    EXPECT_EQ(Points(*m, *a), 1);
    EXPECT_EQ(Selector(*m).mts_CurrentTarget(), nullptr) << "a decrease drops the current target";
    Append(*m, *a, 99);
    // The list holds 1 + 99 = 100 points here, and 500 thousandths removes half of them.
    mob::ObjectOps::Of(*m).so_mob_DecreaseAggro(*m, a, 500);
    EXPECT_EQ(Points(*m, *a), 50);
    // Unlike a decrease, an adjust has no floor of one point.
    mob::ObjectOps::Of(*m).so_mob_AggroAdjust(*m, a, 0);
    EXPECT_EQ(Points(*m, *a), 0);
}

TEST_F(Aggro, TheFamilyGetsAQuarterOfPositiveAggroAndAllOfNegative) {
    OrvelMob* leader = AddMob(kDeer, 1000, 1000);
    OrvelMob* member = AddMob(kDeer, 1050, 1000);
    member->sm_JoinGroupAfter(leader);
    auto* a = AddPlayer(1010, 1000);
    struct Case {
        int64_t points;
        int32_t leaderTotal, memberTotal;
    } cases[] = {{40, 40, 10}, {3, 43, 11}, {-8, 35, 3}};
    // The totals run on from case to case, so their order matters. The member gets 40 / 4 = 10,
    // then 1 for the 3 points, whose quarter is not cut down to 0, then the full -8: 11 - 8 = 3.
    for (const Case& c : cases) {
        Append(*leader, *a, c.points);
        EXPECT_EQ(Points(*leader, *a), c.leaderTotal) << c.points;
        EXPECT_EQ(Points(*member, *a), c.memberTotal) << c.points;
    }
    member->sm_LeaveGroup();
}

TEST_F(Aggro, AnAggressiveMonsterFarFromHomeAcquiresNothingBySight) {
    struct Case {
        int32_t homeOffset;
        bool found;
    } cases[] = {{2999, true}, {3001, false}};
    for (const Case& c : cases) {
        OrvelMob* m = AddMob(kHornet, 4000, 4000);
        m->so_SetFacing(0);
        // Only the spawn point moves, so the monster and the player stand equally far apart in
        // both cases and the distance from home alone decides.
        m->sm_SpawnPoint() = {4000 - c.homeOffset, 4000};
        auto* p = AddPlayer(4100, 4000);
        Selector(*m).mt_SelectTarget(m);
        EXPECT_EQ(Selector(*m).mts_CurrentTarget() == p, c.found) << c.homeOffset;
        EXPECT_EQ(Points(*m, *p), c.found ? 50 : -999) << "the scan adds level x 5";
        // It keeps fighting its list far from home.
        Append(*m, *p, 500);
        Selector(*m).mt_SelectTarget(m);
        EXPECT_EQ(Selector(*m).mts_CurrentTarget(), p);
        // The player has to go before the next case, or the next monster could see it too. It is
        // the last one added, so back() and p are the same object, and p must not be used after
        // the free.
        players.back()->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.pop_back();
    }
}

TEST_F(Aggro, HiddenObjectsAndTheSelectorsThatSeeThem) {
    struct Case {
        uint16_t mob;
        uint16_t abstate;
        bool seen;
    } cases[] = {
        {kHornet, 75, false}, {kHornet, 77, false}, {kOwl, 75, true}, {kOwl, 77, true},
        {kHornet, 291, false}, {kOwl, 291, false}, {kOwl, 499, false}, {kHornet, 0, true},
    };
    for (const Case& c : cases) {
        OrvelMob* m = AddMob(c.mob, 2000, 2000);
        m->so_SetFacing(0);
        auto* p = AddPlayer(2100, 2000);
        // An abstate of 0 stands for a player that holds none, so nothing is inserted.
        if (c.abstate) abstates.held.insert({p, c.abstate});
        Selector(*m).mt_SelectTarget(m);
        EXPECT_EQ(Selector(*m).mts_CurrentTarget() == p, c.seen) << c.mob << " " << c.abstate;
        // The held set is keyed by the player's pointer, so it is emptied before that player is
        // freed.
        abstates.held.clear();
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.pop_back();
    }
    // An entry of the aggro list holding 291 is passed over by the bout too.
    OrvelMob* deer = AddMob(kDeer, 3000, 3000);
    auto* p = AddPlayer(3010, 3000);
    Append(*deer, *p, 100);
    // The state comes after the points, so the entry is already in the list and only the selection
    // can pass it over.
    abstates.held.insert({p, 291});
    Selector(*deer).mt_SelectTarget(deer);
    EXPECT_EQ(Selector(*deer).mts_CurrentTarget(), nullptr);
    abstates.held.clear();
}

TEST_F(Aggro, AReusedHandleDoesNotInheritTheOldObjectsPoints) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* a = AddPlayer(1010, 1000);
    Append(*m, *a, 500);
    // The slot is taken again by another object (a new serial behind the
    // same handle), as the pool does after a free.
    mob::MobTargetStruct* e = Brain(*m).selectors.aggro.mam_FindHandle(a->so_OwnHandle());
    ASSERT_NE(e, nullptr);
    // Changing the serial in the entry has the same effect as a new object behind the handle: the
    // handle still matches, the serial does not.
    e->serial = a->so_GetSerial() - 1;
    EXPECT_EQ(Selector(*m).mts_CurrentTarget(), nullptr) << "the old entry no longer names an object";
    mob::ObjectOps::Of(*m).so_mob_AggroAdjust(*m, a, 2000);  // matched by serial: no change
    // Had the serial been ignored, this would have cut 500 points to 50.
    mob::ObjectOps::Of(*m).so_mob_DecreaseAggro(*m, a, 900);
    EXPECT_EQ(e->points, 500);
    Append(*m, *a, 7);
    EXPECT_EQ(Points(*m, *a), 7) << "taken over, not added to 500";
    // The old entry is reused in place, which is why e still points at it and now carries the new
    // serial.
    EXPECT_EQ(e->serial, a->so_GetSerial());
}

TEST_F(Aggro, AFullListReusesAZeroEntryElseDropsThePoints) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    std::vector<OrvelObjectClass::OrvelPlayer*> ps;
    for (int i = 0; i < 11; ++i) ps.push_back(AddPlayer(1010 + i, 1000));
    // Ten entries fill the list with 10 to 19 points, none of them 0, so the eleventh player finds
    // no entry to reuse.
    for (int i = 0; i < 10; ++i) Append(*m, *ps[size_t(i)], 10 + i);
    Append(*m, *ps[10], 5);
    EXPECT_EQ(Points(*m, *ps[10]), -999);
    mob::ObjectOps::Of(*m).so_mob_AggroAdjust(*m, ps[3], 0);
    Append(*m, *ps[10], 5);
    EXPECT_EQ(Points(*m, *ps[10]), 5);
    // The zeroed player lost its entry to the newcomer, so the result is the -999 for "not listed"
    // and not 0.
    EXPECT_EQ(Points(*m, *ps[3]), -999);
}

TEST_F(Aggro, TheReportRingPassesAggroToItsWriterAndStopsWithoutAnEnd) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelMob* healer = AddMob(kOwl, 1010, 1000);  // a side of its own
    healer->sm_SetSideTypeOverride(0);
    m->sm_SetSideTypeOverride(1);
    auto* a = AddPlayer(1010, 1000);
    SpyNet::IntelligenceOffice4Mob office;
    SpyNet::ReportRing ring;
    ring.rr_Placed();
    // The points arrive scaled by the last argument in thousandths: 40 * 500 / 1000 = 20.
    ring.rr_Write(1, healer->so_OwnHandle(), 40, 500);
    office.io_ReadReport(*m, ring);
    EXPECT_EQ(Points(*m, *healer), 20);
    EXPECT_EQ(office.cursor, 1u);
    // No end marker: 16 reports, then the log line.
    SpyNet::ReportRing full;
    // Every slot holds a report and none an end marker, so only the reader's own limit can stop
    // the loop.
    for (auto& r : full.reports) r = {2, 0, 0, 1000};
    SpyNet::IntelligenceOffice4Mob second;
    second.io_ReadReport(*m, full);
    EXPECT_NE(zone_test::AllLogText().find("Cannot found EOR(End of Report)"), std::string::npos);
    (void)a;
}

TEST_F(Aggro, TheSlayerListHoldsLivingPlayersOnlyWithinItsRoom) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* a = AddPlayer(1010, 1000);
    auto* dead = AddPlayer(1020, 1000);
    OrvelMob* other = AddMob(kOwl, 1030, 1000);
    auto* b = AddPlayer(1040, 1000);
    Append(*m, *a, 10);
    Append(*m, *dead, 10);
    Append(*m, *other, 10);
    Append(*m, *b, 10);
    // The flag is set after the append, so the dead player still has an entry and must be filtered
    // out when the list is read.
    dead->smo_SetDeadFlag(1);
    mob::ObjectOps& ops = mob::ObjectOps::Of(*m);
    uint32_t out[4] = {};
    ASSERT_EQ(ops.mts_SlayerList(*m, out, 4), 2);
    // The list holds serials, not handles, and the skipped entries leave no gaps: the second
    // living player lands directly behind the first.
    EXPECT_EQ(out[0], a->so_GetSerial());
    EXPECT_EQ(out[1], b->so_GetSerial());
    // The return value counts what was written, not how many players would qualify, which would be
    // 2.
    EXPECT_EQ(ops.mts_SlayerList(*m, out, 1), 1) << "the room bounds the list";
}

} // namespace
