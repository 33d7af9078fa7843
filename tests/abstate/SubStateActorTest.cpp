/*
 * Checks what the actors of the sub-state types do to damage, HP, cast time, cost and targeting
 * while a state is held. Bound writes a hand-made state into a row of the global actor table, and
 * a test then calls its actor directly on a loose element or sets the state in a holder's list and
 * goes through the ops. Points supplies the players' HP, SP and party, and Dealt records damage
 * over time instead of taking it off. The clock is a plain variable, so a state that ends at once
 * shows an end tick equal to the current tick. Global rows and installed ops must be put back
 * after use, or later tests would read pointers to dead objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubStateActors.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/AxialListVisitors.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::Arg;
using abstate_test::AssertLog;
using abstate_test::Count;
using OrvelObjectClass::OrvelObject;

// At namespace scope so that the tick source, a lambda without captures, can read it and
// Bound::Instance can too. SetUp puts it back to 1000, as a test may move it on.
uint32_t s_subStateActorNow = 1000;

// One sub-state row and its state entry, bound to an index for one test.
struct Bound {
    // The global table row points at entry, and entry points at row and sub, so the object must
    // stay where it was built for as long as its index is in use. A copy would still point into
    // the first one.
    SubAbStateInfo sub{};
    AbnormalStateInfo row{};
    AbnormalStateDictionary::AbStateEntry entry{};
    uint32_t index;
    AbstateActorRow saved;

    // The old row is copied into saved before the body writes over it. The arguments go to the one
    // strength given; other strengths hold no effect unless a test fills them in.
    Bound(uint32_t index_, uint32_t type, std::initializer_list<Arg> args, uint32_t strength = 1)
        : index(index_), saved(*TheAbstateActorTable().aat_Row(index_)) {
        sub.Type = type;
        sub.KeepTime = 60000;
        row.AbStateIndex = index;
        row.ID = uint16_t(index);
        entry.row = &row;
        // Every strength first gets the shared empty sub-state, so reading a strength that was not
        // bound finds an entry and not a null pointer.
        for (auto& slot : entry.slot) slot.subAbState = &AbnormalStateDictionary::SubAbState::sas_Empty();
        auto& slot = entry.slot[strength];
        slot.subAbState = &sub;
        int i = 0;
        for (const Arg& a : args) slot.argument[i++] = {a.key, a.value};
        // The row is filled by hand, without loading any tables, so a test needs no more than a
        // type and its arguments.
        AbstateActorRow& r = *TheAbstateActorTable().aat_Row(index);
        r.actor = TheActorCluster().ac_GetActor(type);
        r.entry = &entry;
        r.subType = uint16_t(type);
    }
    // Puts back what stood at the index, which lets a loop bind the same index anew in each turn.
    // Two objects on one index must end in reverse order, as scopes do.
    ~Bound() { *TheAbstateActorTable().aat_Row(index) = saved; }

    // Gives a loose element that is in no holder's list, at strength 1 and with 600 ticks to go.
    // An actor that ends the state sets endTick to the current tick, so the two cases cannot be
    // confused.
    AbstateElementInObject Instance(int32_t charges = 0) const {
        AbstateElementInObject e;
        e.abstateIndex = index;
        e.strength = 1;
        e.restCount = charges;
        e.endTick = s_subStateActorNow + 600;
        return e;
    }
    SubAbnormalStateActor& Actor() const { return *TheAbstateActorTable().aat_Actor(index); }
};

// The players' points and party, as the tests give them.
struct Points : player::ObjectOps {
    struct P {
        int32_t hp = 100, sp = 0;
        uint32_t maxHP = 100;
        uint16_t party = 0xFFFF;
    };
    // Looked up with operator[], so an object that was not entered gets the defaults of P: 100 HP,
    // no SP and a maximum of 100.
    std::map<const OrvelObject*, P> of;
    int32_t so_GetHP(const OrvelObject& self) override { return of[&self].hp; }
    int32_t so_GetSP(const OrvelObject& self) override { return of[&self].sp; }
    uint32_t so_GetMaxHP(const OrvelObject& self) override { return of[&self].maxHP; }
    void so_LoseSP(OrvelObject& self, uint32_t n) override { of[&self].sp -= int32_t(n); }
    uint16_t so_GetPartyNo(const OrvelObject& self) override { return of[&self].party; }
};

// Damage over time as the actors deal it; chosen objects hold 291.
struct Dealt : MobileAbstateOps {
    struct Tick {
        OrvelObject* target;
        OrvelObject* attacker;
        int32_t damage;
        uint16_t index;
        bool shown;
    };
    std::vector<Tick> ticks;
    std::vector<const OrvelObject*> protectedOnes;
    // The tick is written down and the HP in Points stays as it was, so a second tick meets the
    // same HP as the first. The whole damage is reported back through out, which may be null.
    void so_mobile_DamageOverTime(OrvelObject& self, OrvelObject* attacker, int32_t damage, uint16_t index, bool shown,
                                  int32_t* out) override {
        ticks.push_back({&self, attacker, damage, index, shown});
        if (out) *out = damage;
    }
    // Answers true for 291 on the chosen objects; other questions, and 291 on other objects, go to
    // the real lookup.
    bool so_IsAbstateActive(const OrvelObject& self, uint16_t index) override {
        if (index == 291)
            for (auto* o : protectedOnes)
                if (o == &self) return true;
        return MobileAbstateOps::so_IsAbstateActive(self, index);
    }
};

// Gives the same record for whatever party number is asked, and notes each member lookup in asked,
// so a test can prove that none took place. A position past the end of members gives null.
struct Party : SocialService {
    party::PartyRecord record;
    std::vector<int> asked;
    std::vector<OrvelObject*> members;
    party::PartyRecord& pm_GetParty(uint16_t) override { return record; }
    OrvelObject* pm_FindMember(uint16_t, int n) override {
        asked.push_back(n);
        return n < int(members.size()) ? members[size_t(n)] : nullptr;
    }
};

// A scan filled by hand.
struct GivenScan : AxialListNearScan {
    // Accepts any object, so the scan holds exactly what Add stored, in that order.
    bool alns_ValidObject(OrvelObject*) override { return true; }
    void Add(OrvelObject* o) { Store(o, 0); }
};

class Actors : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        s_subStateActorNow = 1000;
        ServerTick::SetSource([] { return s_subStateActorNow; });
        InstallMobileAbstateOps();
        // Must follow InstallMobileAbstateOps, because it replaces the ops just installed for all
        // kinds. Points goes in for players alone.
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(&dealt);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &points);
    }
    // The social service is cleared here because a test may install one that lives on its own
    // stack and is already gone. The installed ops point at members of this fixture, so they are
    // withdrawn before it is destroyed.
    void TearDown() override {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        SocialService::Install(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
    }
    // The y coordinate is fixed at 5000, so the distance between two players is the difference of
    // their x. The party number starts at 0xFFFF until a test gives another.
    OrvelObject* Player(int32_t hp = 100, uint32_t maxHP = 100, int32_t x = 5000) {
        OrvelObject* o = map->Place(ObjectKind::Player, x, 5000);
        abstate::ObjectOps::Of(*o).asl_EraseAll(*o);
        points.of[o] = {hp, 0, maxHP, 0xFFFF};
        return o;
    }

    zone_test::ScopedTempDir dir; // the failure and balance logs land here
    std::unique_ptr<scan_test::ScanMap> map;
    Dealt dealt;
    Points points;
};

TEST(ActorCluster, EveryTypeHasItsActorAndOtherTypesTheBase) {
    ActorCluster& cluster = TheActorCluster();
    // With no gap in the cluster the search runs to the end and returns the count of types itself.
    EXPECT_EQ(cluster.ac_FirstMissing(), ActorCluster::kTypes);
    struct Case {
        uint32_t type;
        const char* name;
    } cases[] = {{0, "Actor"},           {16, "Shield"},         {93, "Shield"},       {17, "ManaShield"},
                 {22, "Poison"},         {94, "Poison"},         {38, "Actor"},        {59, "RangeIntercept"},
                 {75, "LastDmgRetio"},   {78, "Actor"},          {82, "RangeDamage"},  {101, "RangeDamage"},
                 {88, "OneUseSilence"},  {105, "Actor"},         {106, "HideDamage"},  {116, "DamageDownRate"},
                 {117, "MinHP"},         {118, "DelCastTime"},   {119, "DamageMinusAtk"}};
    for (const Case& c : cases) EXPECT_STREQ(cluster.ac_GetActor(c.type)->sasa_Name(), c.name) << c.type;
    // Type 78 is not the base actor though it shares its name; 105 refuses targeting.
    EXPECT_NE(cluster.ac_GetActor(78), cluster.ac_Base());
    EXPECT_FALSE(cluster.ac_GetActor(105)->sasa_CanBeTarget());
    EXPECT_STREQ(cluster.ac_DmgState()->sasa_Name(), "DmgState");
}

// A type the cluster has no actor for falls back to the base actor, the same one type 0 gets. The
// values handed in by reference must come back unchanged: damage 77, cast 500 and cost 40.
TEST(ActorCluster, TypeOfOneHundredFiftyActsAsTheBaseActor) {
    ActorCluster& cluster = TheActorCluster();
    SubAbnormalStateActor* actor = cluster.ac_GetActor(150);
    EXPECT_EQ(actor, cluster.ac_Base());
    EXPECT_EQ(actor, cluster.ac_GetActor(0));
    AbstateElementInObject e;
    uint32_t damage = 77, cost = 40, cast = 500;
    actor->sasa_Act_DamegeAbsorpt(nullptr, &e, damage);
    actor->sasa_DamageDownRate(&e, damage);
    actor->sasa_CastTimeCut(&e, cast);
    EXPECT_EQ(damage, 77u);
    EXPECT_EQ(cast, 500u);
    EXPECT_EQ(actor->sasa_UseSP(&e, cost), 40u);
    EXPECT_EQ(actor->sasa_SkillBlastOption(&e), 0);
    EXPECT_TRUE(actor->sasa_CanBeTarget());
}

TEST_F(Actors, PoisonArgumentTwentySevenNeverKillsButTheMaxHPShareMay) {
    OrvelObject* holder = Player(30, 30);
    // Argument 27 asks for 50 against 30 HP, so the tick is held to 30 - 1 = 29 and leaves the
    // holder 1 HP.
    Bound partOfHP(700, 22, {{27, 50}});
    AbstateElementInObject e = partOfHP.Instance();
    // True lets the walk over the states go on; the protected case further down returns false.
    EXPECT_TRUE(partOfHP.Actor().sasa_Routine(&e, holder, 700));
    ASSERT_EQ(dealt.ticks.size(), 1u);
    EXPECT_EQ(dealt.ticks[0].damage, 29);
    EXPECT_TRUE(dealt.ticks[0].shown);
    EXPECT_EQ(dealt.ticks[0].index, 700);

    // Argument 57 is a share of the maximum HP per mille: 30 × 1000 / 1000 = 30. It is not held
    // back by the last point of HP, which is still 30 because Dealt took nothing off.
    Bound share(701, 22, {{57, 1000}});
    AbstateElementInObject s = share.Instance();
    share.Actor().sasa_Routine(&s, holder, 701);
    ASSERT_EQ(dealt.ticks.size(), 2u);
    EXPECT_EQ(dealt.ticks[1].damage, 30); // all of its HP

    // The arrival protection stops the tick and the walk.
    dealt.protectedOnes.push_back(holder);
    EXPECT_FALSE(share.Actor().sasa_Routine(&s, holder, 701));
    EXPECT_EQ(dealt.ticks.size(), 2u);
}

// Keys 96 and 98 add a tick of the normal physical and magical rules from the
// stored attack power: more power, more damage; no key, no share.
TEST_F(Actors, PoisonTakesTheRulesTickFromTheStoredAttackPower) {
    // So much HP that the limit at the remaining HP does not flatten the amounts compared below.
    OrvelObject* holder = Player(100000, 100000);
    for (uint32_t key : {96u, 98u}) {
        Bound rules(704, 22, {{key, 1000}});
        // Starts at 0 for each key, so the rising amounts are compared within one key and not
        // across the two.
        uint32_t last = 0;
        for (uint32_t power : {0u, 5000u, 50000u}) {
            AbstateElementInObject e = rules.Instance();
            e.attackPower = power;
            e.casterValue = 10;
            const uint32_t amount = actor::DotAmount(&e, *holder, holder->so_GetLocation());
            // Without attack power the rules may still give a minimum of 1, so both 0 and 1 are
            // accepted.
            if (power == 0) EXPECT_LE(amount, 1u) << key;
            else EXPECT_GT(amount, last) << key << " " << power;
            last = amount;
        }
    }
    // The same high attack power without key 96 or 98: the amount is argument 27 alone, exactly 5.
    Bound none(705, 22, {{27, 5}});
    AbstateElementInObject e = none.Instance();
    e.attackPower = 50000;
    EXPECT_EQ(actor::DotAmount(&e, *holder, holder->so_GetLocation()), 5u);
}

// An instance starts with 100 charges, and each point of damage uses one. A hit of 150 leaves 50
// for the holder, a hit of exactly 100 still ends the state, and 99 leaves one charge and a
// running state.
TEST_F(Actors, ShieldChargesTakeHitsUntilTheyAreGone) {
    Bound shield(702, 16, {});
    OrvelObject* holder = Player();
    struct Case {
        uint32_t hit, left;
        int32_t charges;
        bool ends;
    } cases[] = {{150, 50, 0, true}, {100, 0, 0, true}, {99, 0, 1, false}};
    for (const Case& c : cases) {
        AbstateElementInObject e = shield.Instance(100);
        uint32_t damage = c.hit;
        shield.Actor().sasa_Act_DamegeAbsorpt(holder, &e, damage);
        EXPECT_EQ(damage, c.left) << c.hit;
        EXPECT_EQ(e.restCount, c.charges) << c.hit;
        EXPECT_EQ(e.endTick == s_subStateActorNow, c.ends) << c.hit;
    }
    // The shield-HP rate follows the same rule in the damage filter.
    Bound hpShield(703, 115, {});
    AbstateElementInObject e = hpShield.Instance(100);
    uint32_t damage = 150;
    // Type 115 answers through another method but counts alike: 150 against 100 charges lets 50
    // through and ends the state now.
    hpShield.Actor().sasa_ShieldHP(&e, damage);
    EXPECT_EQ(damage, 50u);
    EXPECT_EQ(e.endTick, s_subStateActorNow);
}

TEST_F(Actors, DamageDownRateOfAThousandOrMoreLeavesNothing) {
    // What is left is hit × (1000 - rate) / 1000, so 1000 at rate 250 gives 750. A rate of 1500
    // must stop at 0 and not wrap below it. In the last row 4000000000 × 1 / 1000 = 4000000 starts
    // from a hit too large for a signed 32-bit number.
    struct Case {
        int32_t rate;
        uint32_t hit, left;
    } cases[] = {{1000, 500, 0}, {1500, 500, 0}, {250, 1000, 750}, {999, 4000000000u, 4000000}};
    for (const Case& c : cases) {
        // Key 115 cuts the direct hit and key 111 the tick, each on its own: the tick of 100 comes
        // to 50 at 500 per mille whatever rate the row gives the hit.
        Bound down(704, 116, {{115, c.rate}, {111, 500}});
        AbstateElementInObject e = down.Instance();
        uint32_t hit = c.hit, tick = 100;
        down.Actor().sasa_DamageDownRate(&e, hit);
        down.Actor().sasa_DotDamageDownRate(&e, tick);
        EXPECT_EQ(hit, c.left) << c.rate;
        EXPECT_EQ(tick, 50u);
    }
    // Even a full cut of the ticks must not spill over to the direct hit.
    Bound none(705, 116, {{111, 1000}});
    AbstateElementInObject e = none.Instance();
    uint32_t hit = 300;
    none.Actor().sasa_DamageDownRate(&e, hit);
    EXPECT_EQ(hit, 300u); // key 115 absent: hits untouched
}

TEST_F(Actors, RangeMinusTakesKey118ForFarHitsAnd117ForNearOnes) {
    // A player defender's reach is (50 × 5 + 600) × 2 / 8 = 212.
    OrvelObject* defender = Player(100, 100, 5000);
    // 100 away lies inside the reach of 212, and the next one at 300 lies outside it.
    OrvelObject* nearBy = Player(100, 100, 5100);
    OrvelObject* farOff = Player(100, 100, 5300);
    // Key 115 takes 400 off a hit of 1000, leaving 600, and the second key picks the side of the
    // reach it works on. The last row has neither 117 nor 118, so both hits stay whole.
    struct Case {
        uint32_t type, key;
        uint32_t nearLeft, farLeft;
    } cases[] = {{114, 118, 1000, 600}, {114, 117, 600, 1000}, {119, 118, 1000, 600},
                 {119, 117, 600, 1000}, {114, 1, 1000, 1000}};
    for (const Case& c : cases) {
        Bound minus(706, c.type, {{115, 400}, {c.key, 1}});
        AbstateElementInObject e = minus.Instance();
        uint32_t nearHit = 1000, farHit = 1000;
        if (c.type == 114) {
            minus.Actor().sasa_DamageMinusByRange(&e, defender, nearBy, nearHit);
            minus.Actor().sasa_DamageMinusByRange(&e, defender, farOff, farHit);
        } else {
            // Type 119 sits on the attacker, so the attacker comes first here and the defender
            // second, the other way round from type 114. In both branches it is the defender's
            // reach that divides near from far.
            minus.Actor().sasa_RangeDamageMinusAtk(&e, nearBy, defender, nearHit);
            minus.Actor().sasa_RangeDamageMinusAtk(&e, farOff, defender, farHit);
        }
        EXPECT_EQ(nearHit, c.nearLeft) << c.type << "/" << c.key;
        EXPECT_EQ(farHit, c.farLeft) << c.type << "/" << c.key;
    }
}

// 31 targets meet a limit of 30, so the last one is dropped and the log gets one line. Of the 30
// that count, one is gone and one is protected, which leaves 28 ticks.
TEST_F(Actors, AreaTickOfThirtyOneLogsOnceAndReportsThirty) {
    OrvelObject* caster = Player();
    GivenScan scan;
    std::vector<OrvelObject*> targets;
    for (int i = 0; i < 31; ++i) {
        targets.push_back(Player(100, 100, 5000 + i));
        scan.Add(targets.back());
    }
    // One target leaves before the tick: its record stays zero.
    const ObjectHandle gone = targets[4]->so_OwnHandle();
    g_OrvelObjectManager.som_FreeObject(gone, 0, 0);
    // One is protected: zero too.
    dealt.protectedOnes.push_back(targets[6]);

    Bound area(707, 82, {{55, 300}, {27, 10}});
    AbstateElementInObject e = area.Instance();
    AbstatePackets::AreaDamageRecord records[actor::kAreaDamageTargets];
    // The log may already hold such lines, so the test counts the difference before and after the
    // tick.
    const std::string before = AssertLog();
    // The result is the number of records used, including those left at zero, not the number of
    // targets hurt.
    EXPECT_EQ(actor::AreaDamageTick(&e, *caster, scan, 707, records), 30);
    EXPECT_EQ(Count(AssertLog(), "sasa_Routine Max 30 Over :") - Count(before, "sasa_Routine Max 30 Over :"), 1u);
    EXPECT_EQ(dealt.ticks.size(), 28u);
    for (const auto& t : dealt.ticks) {
        EXPECT_EQ(t.attacker, caster);
        EXPECT_FALSE(t.shown);
        EXPECT_EQ(t.damage, 10);
    }
    // A skipped target keeps its place in the records, so records[i] still belongs to targets[i]
    // and those behind it do not move up.
    EXPECT_EQ(records[4].handle, 0);
    EXPECT_EQ(records[6].handle, 0);
    EXPECT_EQ(records[0].handle, targets[0]->so_OwnHandle());
    EXPECT_EQ(records[0].damage, 10u);
    EXPECT_EQ(records[29].handle, targets[29]->so_OwnHandle());
    // The test freed this object itself, so its handle is taken off the map's list of placed
    // objects before the map is closed.
    map->placed_.erase(std::find(map->placed_.begin(), map->placed_.end(), gone));
}

TEST_F(Actors, MinimumHPTakesTheLargerValue) {
    Bound minHP(708, 117, {{114, 1}});
    AbstateElementInObject e = minHP.Instance();
    uint32_t m = 0;
    // The actor raises m to its argument 114 and does not lower it: 0 becomes 1, and 5 stays 5.
    minHP.Actor().sasa_MinHP(&e, m);
    EXPECT_EQ(m, 1u);
    m = 5;
    minHP.Actor().sasa_MinHP(&e, m);
    EXPECT_EQ(m, 5u);

    // Held at 1 HP, every hit through the damage filter comes to 0.
    OrvelObject* holder = Player(1, 100);
    // The filter reads the holder's real list, so here the state has to be set in it; a loose
    // element would not be seen.
    AbstateListInObject& list = MobileAbstateOps::List(*holder);
    AbstateSetArgs a;
    a.index = 708;
    a.strength = 1;
    a.entry = &minHP.entry;
    a.start = s_subStateActorNow;
    ASSERT_TRUE(list.asl_AbstateSet(a, holder));
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*holder);
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*holder, 50, false), 0);
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*holder, 50, true), 0);
    // The filter reads HP through Points, so this takes effect at once: with 30 HP and a minimum
    // of 1, a hit of 50 is cut to 29.
    points.of[holder].hp = 30;
    EXPECT_EQ(ops.smo_AbstateDamageFilter(*holder, 50, false), 29);
}

// The holder's death starts the recharge. A party number of 4000 and a member count of 6 are each
// refused with a log line, and asked stays empty through both, so no member was looked up on a bad
// record.
TEST_F(Actors, PartyRechargeChecksNumberAndSizeBeforeAnyLookup) {
    Party party;
    SocialService::Install(&party);
    OrvelObject* holder = Player();
    OrvelObject* nearBy = Player(100, 100, 5500);
    OrvelObject* farOff = Player(100, 100, 7000);
    party.members = {holder, nearBy, farOff};
    Bound recharge(709, 26, {{24, 300}});
    AbstateElementInObject e = recharge.Instance();

    points.of[holder].party = 4000;
    recharge.Actor().sasa_Act_Killed(holder, &e);
    EXPECT_NE(AssertLog().find("Too large party handle"), std::string::npos);
    // A number that passes the first check, so the call gets as far as the member count.
    points.of[holder].party = 12;
    party.record.memberCount = 6;
    recharge.Actor().sasa_Act_Killed(holder, &e);
    EXPECT_NE(AssertLog().find("Invalid party member number"), std::string::npos);
    EXPECT_TRUE(party.asked.empty());

    // With three members the positions 0, 1 and 2 are asked in order, the holder's own among them.
    party.record.memberCount = 3;
    recharge.Actor().sasa_Act_Killed(holder, &e);
    EXPECT_EQ(party.asked, (std::vector<int>{0, 1, 2}));
}

TEST_F(Actors, HideDamageUsesItsChargesOnTheHoldersOwnAttacks) {
    Bound hide(710, 106, {{50, 500}});
    // Two charges: the first attack leaves 1 and the state running, the second uses it up and sets
    // the end to the current tick.
    AbstateElementInObject e = hide.Instance(2);
    hide.Actor().sasa_Act_DamegeIntercept(&e);
    EXPECT_EQ(e.restCount, 1);
    EXPECT_NE(e.endTick, s_subStateActorNow);
    hide.Actor().sasa_Act_DamegeIntercept(&e);
    EXPECT_EQ(e.endTick, s_subStateActorNow); // the last charge ends it
    // The cut of 500 per mille turns 1000 into 500 though the state has ended, because the actor
    // is called directly and does not look at the end tick itself. Leaving out ended states is the
    // work of the walks.
    uint32_t attack = 1000;
    hide.Actor().sasa_Act_LastDamegeInterceptByAtk(&e, attack);
    EXPECT_EQ(attack, 500u);
}

// The walks skip states that ended: a one-use cut works once.
TEST_F(Actors, CastTimeTakesDelaysThenOneUseCut) {
    OrvelObject* caster = Player();
    // Argument 29 lengthens a cast by 500 per mille, so 1000 becomes 1500.
    Bound delay(711, 30, {{29, 500}});
    Bound cut(712, 118, {});
    AbstateListInObject& list = MobileAbstateOps::List(*caster);
    // The delay is set before the cut, and the walk follows the order of the list.
    for (Bound* b : {&delay, &cut}) {
        AbstateSetArgs a;
        a.index = uint16_t(b->index);
        a.strength = 1;
        a.entry = &b->entry;
        a.start = s_subStateActorNow;
        ASSERT_TRUE(list.asl_AbstateSet(a, caster));
    }
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*caster);
    // The delay makes 1500 of it, then the cut brings it to 0 and ends itself. The next call
    // therefore finds the delay alone and gives 1500.
    EXPECT_EQ(ops.smo_AbstateCastTime(*caster, 1000), 0u);
    EXPECT_EQ(ops.smo_AbstateCastTime(*caster, 1000), 1500u);
    EXPECT_EQ(ops.smo_AbstateCastTime(*caster, 0), 0u); // no delay on an instant cast
}

// What cast, cost, cool time, targeting and experience read of the held states.
TEST_F(Actors, WalksAskEveryLiveStateInListOrder) {
    OrvelObject* caster = Player();
    Bound exp(720, 109, {{107, 200}});
    Bound spDown(721, 100, {{100, 250}});
    Bound silenceOnce(722, 88, {});
    Bound coolTime(723, 31, {});
    Bound hidden(724, 105, {});
    AbstateListInObject& list = MobileAbstateOps::List(*caster);
    // The order of setting is the order of the list, which is what the positions in rates below
    // rely on.
    for (Bound* b : {&exp, &spDown, &silenceOnce, &coolTime, &hidden}) {
        AbstateSetArgs a;
        a.index = uint16_t(b->index);
        a.strength = 1;
        a.entry = &b->entry;
        a.start = s_subStateActorNow;
        ASSERT_TRUE(list.asl_AbstateSet(a, caster)) << b->index;
    }
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*caster);
    int32_t rates[8];
    // Each of the five states gives one answer, also those with no experience effect, which answer
    // 0. The array of 8 leaves room, so the count comes from the list and not from the limit.
    ASSERT_EQ(ops.asl_ExpRateAnswers(*caster, rates, 8), 5);
    EXPECT_EQ(rates[0], 200);
    EXPECT_EQ(rates[1], 0);
    // 250 per mille off a cost of 100 leaves 75; the other four states pass the cost on as it is.
    EXPECT_EQ(ops.smo_AbstateUseSP(*caster, 100), 75u);
    // One state that refuses targeting is enough, though the other four would allow it.
    EXPECT_FALSE(ops.smo_AbstateCanBeTarget(*caster));
    EXPECT_EQ(ops.smo_SkillBlastOption(*caster), 2);
    EXPECT_EQ(ops.smo_SkillBlastOption(*caster), 0); // the one-use silence is spent
    // With false the call asks without using the state up; with true it also ends it, so the third
    // call finds nothing.
    EXPECT_TRUE(ops.smo_AbstateIgnoreCoolTime(*caster, false));
    EXPECT_TRUE(ops.smo_AbstateIgnoreCoolTime(*caster, true)); // and ends the taker
    EXPECT_FALSE(ops.smo_AbstateIgnoreCoolTime(*caster, false));
}

// Struck at strength 1, the state starts again at strength 2 with its rest
// time divided by strength 2's argument 51 (per mille).
TEST_F(Actors, TimeAttackRestartsAtStrengthTwoOnTheFirstHit) {
    OrvelObject* holder = Player();
    Bound timed(730, 77, {});
    // Bound filled strength 1 alone, so strength 2 needs its sub-state and its argument given
    // here.
    timed.entry.slot[2].subAbState = &timed.sub;
    timed.entry.slot[2].argument[0] = {51, 2000};
    AbstateElementInObject e = timed.Instance(3);
    e.endTick = s_subStateActorNow + 100; // 10 s left
    uint32_t damage = 40;
    timed.Actor().sasa_Act_LastDamegeInterceptByDef(holder, &e, damage);
    EXPECT_EQ(damage, 40u);
    EXPECT_EQ(e.strength, 2);
    // The 100 ticks left are divided by 2000 per mille, which gives 50. The charges stay at 3 and
    // the hit of 40 passes unchanged.
    EXPECT_EQ(e.endTick, s_subStateActorNow + 50);
    EXPECT_EQ(e.restCount, 3);
    EXPECT_TRUE(abstate::ObjectOps::Of(*holder).so_GetAbstateBits(*holder).ab_Test(730));
    // The end now lies at 1050. Ten ticks later a second hit must not divide again, so 40 ticks
    // are left.
    s_subStateActorNow += 10;
    timed.Actor().sasa_Act_LastDamegeInterceptByDef(holder, &e, damage);
    EXPECT_EQ(e.endTick, s_subStateActorNow + 40); // strength 2 stays as it is
}

// States 741 to 743 are set first and the dispel last, because it works at the moment it is set
// and no pass follows. Kind 4 and resist type 2 go, and kind 3 stays since neither key covers it.
TEST_F(Actors, DispelRemovesTheKindsItsKeysName) {
    abstate_test::StateTables tables;
    tables.subs = {abstate_test::Sub("Dispel", 999, 113, 60000, {{31, 1}, {116, 1}}),
                   abstate_test::Sub("Plain", 999, 38, 60000)};
    tables.states = {abstate_test::State(1, "Dispel", 740, "Dispel"), abstate_test::State(2, "Kind4", 741, "Plain"),
                     abstate_test::State(3, "Kind3", 742, "Plain"), abstate_test::State(4, "Resist2", 743, "Plain")};
    tables.states[1].StateKind = 4;
    tables.states[2].StateKind = 3;
    tables.states[3].StateKind = 1;
    tables.states[3].ResistType = 2;
    tables.Load();
    OrvelObject* holder = Player();
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*holder);
    for (int index : {741, 742, 743}) ASSERT_TRUE(ops.so_AbnormalState_SetDefault(*holder, holder, index, 1, true));
    ASSERT_TRUE(ops.so_AbnormalState_SetDefault(*holder, holder, 740, 1, true));
    EXPECT_FALSE(ops.so_IsAbstateActive(*holder, 741));
    EXPECT_TRUE(ops.so_IsAbstateActive(*holder, 742));
    EXPECT_FALSE(ops.so_IsAbstateActive(*holder, 743));
    // The bit must go together with the state, or a holder would still show a state it no longer
    // has.
    EXPECT_FALSE(ops.so_GetAbstateBits(*holder).ab_Test(741));
    // The rows loaded for this test point into its local tables, so they are emptied before the
    // tables go out of scope.
    for (uint32_t i = 740; i <= 743; ++i) *TheAbstateActorTable().aat_Row(i) = AbstateActorRow{};
}

TEST_F(Actors, CancelledStateIsDetachedOnce) {
    // Counts its detaches and otherwise acts as the base actor.
    struct Detaching : SubAbnormalStateActor {
        int detaches = 0;
        void sasa_DetachObject(AbstateElementInObject*, OrvelObject*) override { ++detaches; }
    } counting;
    abstate_test::StateTables tables;
    tables.subs = {abstate_test::Sub("Det", 999, 38, 60000)};
    tables.states = {abstate_test::State(713, "Det", 713, "Det")};
    tables.Load();
    // Taken after the load, so the row put back at the end is the loaded one and no longer points
    // at the local actor.
    const AbstateActorRow saved = *TheAbstateActorTable().aat_Row(713);
    OrvelObject* holder = Player();
    AbstateSetArgs a;
    a.index = 713;
    a.strength = 1;
    a.entry = AbnormalStateDictionary::AbState::as_FromIndex(713);
    a.start = s_subStateActorNow;
    AbstateListInObject& list = MobileAbstateOps::List(*holder);
    ASSERT_TRUE(list.asl_AbstateSet(a, holder));
    // Swapped in after the state was set, so the count covers the cancelling and the pass, the two
    // places where a detach could happen twice.
    TheAbstateActorTable().aat_Row(713)->actor = &counting;
    list.asl_AbstateReset(holder, 713); // cancelled now
    list.asl_Routine(holder);           // and removed by the pass
    EXPECT_EQ(list.asl_Find(713), nullptr);
    EXPECT_EQ(counting.detaches, 1);
    *TheAbstateActorTable().aat_Row(713) = saved;
}

} // namespace
