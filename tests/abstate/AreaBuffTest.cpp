/*
 * Runs the party and couple passes of area auras, and the routine that starts a pass, with
 * handlers that record calls instead of applying states. A test places players on a fresh scan
 * map, builds an aura by hand, runs a pass and then reads the recorded sets, informs and
 * broadcasts in the order they were made. Party, character number and spouse come from values the
 * test writes beforehand. Since the records pile up, a test that runs several passes assigns a
 * fresh Given between them. Time is a tick counter the tests move by hand, 100 ms to a tick.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "AbstateScene.h"
#include "abstate/AbnormalStateElement.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AreaBuff.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/ObjectOpsTable.h"

namespace {

using namespace AbnormalStateContainer;
using OrvelObjectClass::OrvelObject;

// Outside the fixture so that the tick source, a lambda without captures, can read it. SetUp puts
// it back to 1000 for each test.
uint32_t s_now = 1000;

struct People : player::ObjectOps {
    std::map<const OrvelObject*, uint16_t> party;
    std::map<const OrvelObject*, uint32_t> charNo;
    // An object never entered in the map answers 0xFFFF, the same number the tests give to players
    // without a party.
    uint16_t so_GetPartyNo(const OrvelObject& self) override {
        auto it = party.find(&self);
        return it != party.end() ? it->second : 0xFFFF;
    }
    uint32_t sp_GetCharNo(const OrvelObject& self) override {
        auto it = charNo.find(&self);
        return it != charNo.end() ? it->second : 0;
    }
};

struct Wedding : SocialService {
    // The default matches no character number used here, so there is no spouse until a test sets
    // one.
    uint32_t partner = 0xFFFFFFFFu;
    uint32_t sp_GetWeddingPartnerCharNo(const OrvelObject&) override { return partner; }
};

// Every set, inform and broadcast the passes make, answered as given.
struct Given : MobileAbstateOps {
    struct Set {
        OrvelObject* target;
        uint16_t index;
        uint32_t strength;
        // In the party pass this is 1 for a receiver and 2 for the closing set on the holder.
        int32_t source;
    };
    struct Told {
        OrvelObject* target;
        uint16_t index;
        uint32_t restMs;
        // Carries meaning for informs alone: the broadcast callback has no such flag, so its
        // records hold false.
        bool set;
    };
    std::vector<Set> sets;
    std::vector<Told> informs, broadcasts;
    // Answers true without changing the target, so the pass goes on as if the state had been
    // taken.
    bool so_AbnormalState_Set(OrvelObject& self, const AbstateSetArgs& a) override {
        sets.push_back({&self, a.index, a.strength, a.sourceKind});
        return true;
    }
    void so_AbnormalState_Inform(OrvelObject& self, uint16_t index, uint32_t restMs, bool set) override {
        informs.push_back({&self, index, restMs, set});
    }
    void so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t index, uint32_t restMs, uint32_t) override {
        broadcasts.push_back({&self, index, restMs, false});
    }
    // Keeps the order of the calls, which is what lets a test check that the nearest member came
    // first.
    std::vector<OrvelObject*> Receivers(uint16_t index) const {
        std::vector<OrvelObject*> out;
        for (const Set& s : sets)
            if (s.index == index) out.push_back(s.target);
        return out;
    }
};

class AreaBuffs : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        s_now = 1000;
        ServerTick::SetSource([] { return s_now; });
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(&given);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &people);
        SocialService::Install(&wedding);
        // Sub-state k gets index 600 + k, so a recorded index tells which one the pass chose: 604
        // means subs[4].
        for (int k = 0; k < 5; ++k) subs[k] = {uint16_t(600 + k), &subEntry[k]};
    }
    void TearDown() override {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        SocialService::Install(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
    }
    // All players share y 5000, so the distance between two of them is the difference of their x.
    OrvelObject* Player(int32_t x, uint16_t partyNo, uint32_t charNo) {
        OrvelObject* o = map->Place(ObjectKind::Player, x, 5000);
        people.party[o] = partyNo;
        people.charNo[o] = charNo;
        return o;
    }
    // By default the aura's tick is already past and its period is 50 ticks, or 5 s. The caster is
    // noted twice, by handle and by register number, and the routine test depends on the second. A
    // rest of 600 ticks is 60000 ms.
    AbstateElementInObject Aura(OrvelObject* caster, uint32_t restTicks, uint16_t index = 26) {
        AbstateElementInObject a;
        a.abstateIndex = index;
        a.strength = 2;
        a.endTick = s_now + restTicks;
        a.tickPeriod = 50;
        a.nextTick = s_now - 1;
        a.casterHandle = caster->so_OwnHandle();
        a.casterRegNo = int32_t(caster->so_GetRegistNumber());
        return a;
    }

    std::unique_ptr<scan_test::ScanMap> map;
    Given given;
    People people;
    Wedding wedding;
    AbnormalStateDictionary::AbStateEntry subEntry[5];
    areabuff::SubState subs[5];
    const areabuff::Reach reach{1000, 5};
};

// The holder counts itself among its party's members around it.
TEST_F(AreaBuffs, PartySubStateFollowsTheMembersInRangeUpToFour) {
    struct Case {
        int membersInRange; // the holder included
        uint32_t limit;
        uint16_t sub;
        // The last two rows part the two limits. With six members in range the sub-state stops at
        // 604, while the limit of 5 or 3 cuts the receivers alone: a limit of 3 still gives 604,
        // though to three members.
        size_t receivers;
    } cases[] = {{1, 5, 601, 1}, {4, 5, 604, 4}, {6, 5, 604, 5}, {6, 3, 604, 3}};
    for (const Case& c : cases) {
        given = {};
        // The old map goes first, because a plain assignment would build the new one while the old
        // still stood on the same object manager.
        map.reset();
        map = abstate_test::OpenScanMap();
        OrvelObject* holder = Player(5000, 7, 1);
        std::vector<OrvelObject*> nearest;
        for (int i = 1; i < c.membersInRange; ++i) nearest.push_back(Player(5000 + 100 * i, 7, 10 + i));
        Player(5000 + 5000, 7, 99); // a member out of range
        Player(5050, 8, 98);        // another party
        AbstateElementInObject aura = Aura(holder, 600);
        areabuff::PartyPass(*holder, *holder, aura, {reach.range, c.limit}, subs);

        std::vector<OrvelObject*> got = given.Receivers(c.sub);
        // The holder is set twice, once as a receiver and once at the end. With four members in
        // range that makes five sets: the holder, three others, and the holder again.
        ASSERT_EQ(got.size(), c.receivers + 1) << c.membersInRange; // the receivers, then the holder
        EXPECT_EQ(got.back(), holder);
        // Starts at 1 to pass over the holder's own place as a receiver and stops before the
        // closing set, so got[1] is compared with the player 100 away.
        for (size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], nearest[i - 1]) << "nearest first";
        EXPECT_EQ(given.sets.back().source, 2);
        EXPECT_EQ(given.sets.front().source, 1);
        // Receivers are told with no count-down, the holder with its aura's rest.
        EXPECT_EQ(given.informs.front().restMs, 0xFFFFFFFFu);
        EXPECT_FALSE(given.informs.front().set);
        EXPECT_EQ(given.informs.back().restMs, 60000u);
    }
}

TEST_F(AreaBuffs, CasterOutOfAPartyBuffsOnlyItself) {
    OrvelObject* holder = Player(5000, 0xFFFF, 1);
    // Near and with the same 0xFFFF, yet two players without a party are not members of one party,
    // so this one must get nothing.
    Player(5100, 0xFFFF, 2);
    AbstateElementInObject aura = Aura(holder, 600);
    areabuff::PartyPass(*holder, *holder, aura, reach, subs);
    ASSERT_EQ(given.sets.size(), 1u);
    EXPECT_EQ(given.sets[0].target, holder);
    // Index 600 is subs[0], the sub-state for a caster without a party. A party with one member in
    // range gets 601 instead.
    EXPECT_EQ(given.sets[0].index, 600);
    EXPECT_EQ(given.sets[0].strength, 2u);
}

TEST_F(AreaBuffs, CoupleGivesOnlyWhenTheSpouseIsNearAndInTheParty) {
    OrvelObject* holder = Player(5000, 7, 1);
    OrvelObject* spouse = Player(5500, 7, 2);
    // A party member nearer than the spouse, who must still be passed over.
    Player(5100, 7, 3);
    wedding.partner = 2;
    AbstateElementInObject aura = Aura(holder, 600, 293);

    // The spouse stands 500 away and the range is 400. The holder gets nothing either, so the
    // couple form needs both.
    areabuff::CouplePass(*holder, *holder, aura, {400, 5}, subs); // spouse out of range
    EXPECT_TRUE(given.sets.empty());

    areabuff::CouplePass(*holder, *holder, aura, reach, subs);
    ASSERT_EQ(given.sets.size(), 2u);
    EXPECT_EQ(given.sets[0].target, spouse);
    EXPECT_EQ(given.sets[1].target, holder);
    EXPECT_EQ(given.sets[1].index, 601);
    EXPECT_TRUE(given.informs[0].set); // the couple form tells with 9/41
    EXPECT_TRUE(given.informs[1].set);

    given = {};
    // The spouse stays in range and married but changes party, which alone is enough to stop the
    // aura.
    people.party[spouse] = 8;
    areabuff::CouplePass(*holder, *holder, aura, reach, subs);
    EXPECT_TRUE(given.sets.empty());
}

TEST_F(AreaBuffs, LongAurasAreShownAsNineHundredMillionMs) {
    struct Case {
        uint32_t restTicks;
        uint32_t shown;
        // The change comes at 6000000 ticks. One tick less is still shown as it is, 5999999 × 100
        // = 599999900 ms. The last rest would be negative as a signed number and its milliseconds
        // don't fit in 32 bits, yet it must count as long.
        bool set;
    } cases[] = {{5999999, 599999900u, false}, {6000000, 900000000u, true}, {0xF0000000u, 900000000u, true}};
    OrvelObject* holder = Player(5000, 0xFFFF, 1);
    for (const Case& c : cases) {
        given = {};
        AbstateElementInObject aura = Aura(holder, c.restTicks);
        areabuff::PartyPass(*holder, *holder, aura, reach, subs);
        ASSERT_EQ(given.informs.size(), 1u);
        EXPECT_EQ(given.informs[0].restMs, c.shown) << c.restTicks;
        EXPECT_EQ(given.informs[0].set, c.set) << c.restTicks;
        EXPECT_EQ(given.broadcasts[0].restMs, c.shown) << c.restTicks;
    }
}

TEST_F(AreaBuffs, RoutinePassesEveryFiveSecondsAndEndsWithoutItsCaster) {
    OrvelObject* holder = Player(5000, 0xFFFF, 1);
    // The cast is unchecked: it relies on the list keeping a party enchant element under index 26,
    // the index Aura gives by default.
    auto* party = static_cast<AbnormalStatePartyEnchant*>(TheAbnormalStateList().asl_GetElement(26));
    AbstateElementInObject aura = Aura(holder, 600);
    // Replaces the past tick set by Aura, to test the edge where the due tick equals the current
    // one.
    aura.nextTick = s_now;
    bool ended = false;
    party->ase_Routine(holder, nullptr, 0, &aura, &ended);
    EXPECT_EQ(aura.nextTick, s_now) << "a tick due exactly now waits";
    s_now += 1;
    party->ase_Routine(holder, nullptr, 0, &aura, &ended);
    // The next tick counts from the one that was due: 1000 + 50 = 1050, not 1051 from the current
    // tick. A late routine therefore doesn't shift the rhythm.
    EXPECT_EQ(aura.nextTick, s_now - 1 + 50);
    EXPECT_FALSE(ended);

    people.charNo[holder] = 77; // the caster's object now gives another number
    party->ase_Routine(holder, nullptr, 0, &aura, &ended);
    // The next pass is not due until 1050 and it is now 1001, so the caster is checked apart from
    // the period. The aura ends by having its end tick drawn in from 1600 to now.
    EXPECT_EQ(aura.endTick, s_now);
}

} // namespace
