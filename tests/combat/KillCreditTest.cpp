// Kill credit: who hurt a monster, grouped at its death, and how its
// experience is shared among lone players, parties and their members; the
// three tables that tune the sharing, with their load faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "combat/HitMeList.h"
#include "combat/PartyExperienceBonus.h"
#include "foundation/AssertClass.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/ServerTick.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "social/SocialService.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

namespace fs = std::filesystem;
using OrvelObjectClass::OrvelObject;
using HitMeList::EnemyList;

// The parties the test forms, answered as the party subsystem would.
struct Parties : SocialService {
    // Party number to its members in slot order. The pointers are borrowed: the objects are placed
    // through the fixture's map, so an entry is only good while that map lives.
    std::map<uint16_t, std::vector<OrvelObject*>> members;
    party::PartyRecord& pm_GetParty(uint16_t no) override {
        // The interface returns a reference, so the record has to outlive the call. It is one
        // shared object, cleared and refilled each time: a second call overwrites what the first
        // caller still holds.
        static party::PartyRecord record;
        record = party::PartyRecord{};
        auto it = members.find(no);
        if (it != members.end()) record.memberCount = uint8_t(it->second.size());
        return record;
    }
    // Null answers both an unknown party and a slot past the last member. Only the upper end of n
    // is checked, so a caller must count from 0.
    OrvelObject* pm_FindMember(uint16_t no, int n) override {
        auto it = members.find(no);
        return it != members.end() && n < int(it->second.size()) ? it->second[size_t(n)] : nullptr;
    }
};

// Every share as it leaves for a player's multipliers.
struct KillCreditShares : HitMeList::ExperienceSink {
    // Adds up the shares handed to each player. A share of 0 still makes an entry, so "was given
    // nothing" and "was never called" can be told apart by looking at the map itself.
    std::map<const OrvelObject*, uint32_t> given;
    void es_Give(OrvelObject& p, uint32_t amount, uint16_t, uint16_t) override { given[&p] += amount; }
};

class KillCredit : public ::testing::Test {
protected:
    // Builds the world a kill needs: distance table, object manager, map, clock, player and party
    // services, and the sink that catches shares. The map takes the object manager, so that is
    // initialised first, and only once per process because it is global.
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        map = std::make_unique<scan_test::ScanMap>(g_OrvelObjectManager);
        ServerTick::SetSource([] { return s_now; });
        s_now = 10000;
        InstallPlayerService();
        SocialService::Install(&parties);
        HitMeList::SetExperienceSink(&shares);
        // Both tables are process-wide, so values left by an earlier test are cleared here. The
        // limit of 1000000 for levels 1 to 150 lies far above the shares in these tests, so
        // nothing is cut unless a test lowers a limit itself.
        g_LevelHandicap4Experience.lh4ed_Reset();
        g_PartyExperienceBonus.pebd_Reset();
        for (int level = 1; level <= 150; ++level) g_PartyExperienceBonus.pebd_SetLimit(level, 1000000);
        monster = map->Place(ObjectKind::Mob, 5000, 5000);
    }
    // The sink and the party service are members of this fixture, installed globally by address,
    // so they must be taken out before the fixture is destroyed. The map goes while the player
    // operations and the player service are still installed.
    void TearDown() override {
        HitMeList::SetExperienceSink(nullptr);
        SocialService::Install(nullptr);
        map.reset();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        ServerTick::SetSource(nullptr);
    }

    // Places a player 100 units from the monster at 5000, well inside the 1000 unit range of
    // Mob(). Passing x = 9000 puts it 4000 units away, outside that range.
    OrvelObject* Player(uint32_t charNo, uint8_t level, uint16_t party = PlayerState::kNoParty, int32_t x = 5100) {
        OrvelObject* p = map->Place(ObjectKind::Player, x, 5000);
        PlayerState* s = PlayerState::Of(static_cast<OrvelObjectClass::OrvelPlayer&>(*p));
        s->nCharRegNo = charNo;
        s->base.level = level;
        s->partyNo = party;
        return p;
    }
    // A monster of level 42 worth the experience, sharing within 1000 units.
    HitMeList::MobExperience Mob(uint32_t experience = 1000, int64_t level = 42) {
        HitMeList::MobExperience m;
        m.level = level;
        m.experience = experience;
        m.range = 1000;
        m.mobId = 7;
        m.handle = monster->so_OwnHandle();
        return m;
    }
    // Looks before indexing, since operator[] would add an entry and spoil later checks for an
    // empty map. It returns 0 for a missing player as well as for a share of 0.
    uint32_t Given(const OrvelObject* p) { return shares.given.count(p) ? shares.given[p] : 0; }

    // Static so that the clock lambda, which captures nothing, can read it; tests move time by
    // assigning to it.
    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::unique_ptr<scan_test::ScanMap> map;
    Parties parties;
    KillCreditShares shares;
    OrvelObject* monster = nullptr;
    EnemyList list;
};

TEST_F(KillCredit, ThePartyAndTheLonePlayerShareByDamageWithBonusAndHandicap) {
    OrvelObject* a = Player(1, 40, 9);
    OrvelObject* b = Player(2, 30, 9);
    OrvelObject* c = Player(3, 45);
    parties.members[9] = {a, b};
    // The party deals 350 + 250 = 600 and C deals 300 + 100 = 400. Of a total of 1000 and an
    // experience of 1000, the damage figures are therefore also the group shares before bonus and
    // handicap.
    list.el_AddDamage(a, 350);
    list.el_AddDamage(b, 250);
    list.el_AddDamage(c, 300);
    list.el_StoreAll(c, 100, monster); // the killing blow
    ASSERT_EQ(list.el_Total(), 1000);

    // Loot follows the group and not the last hitter: C strikes the killing blow, yet party 9 wins
    // with 600 against 400.
    const OrvelMultiTypeHandle looter = list.el_FindLooter();
    EXPECT_EQ(looter.kind, OrvelMultiTypeHandle::Party);
    EXPECT_EQ(looter.id, 9);

    list.el_ExpDistribute(*monster, Mob());
    // 600 x 45² / (45² + 35²) = 373 and 226; the bonus 0.2 x 600 = 119 goes
    // by 40² / (40² + 30²): 76 and 42. C: 400 x handicap(+3) = 340.
    EXPECT_EQ(Given(a), 449u);
    // Each part is cut to a whole number before the sum, so B gets 226 + 42 = 268 and A gets 373 +
    // 76 = 449, where adding first would give A 450. Party members take no level handicap here,
    // unlike C.
    EXPECT_EQ(Given(b), 268u);
    EXPECT_EQ(Given(c), 340u);
}

TEST_F(KillCredit, DamageOfOtherAttackersCountsInTheTotalOnly) {
    OrvelObject* c = Player(3, 42);
    OrvelObject* guard = map->Place(ObjectKind::NPC, 5050, 5000);
    list.el_AddDamage(guard, 500);
    // C stands at the monster's level, so its handicap is 1 and the share shows plainly: 1000 x
    // 500 / 1000 = 500. The guard's half is paid to no one, because only the player forms a group.
    list.el_StoreAll(c, 500, monster);
    list.el_ExpDistribute(*monster, Mob());
    EXPECT_EQ(list.el_Groups().size(), 1u);
    EXPECT_EQ(Given(c), 500u);
    EXPECT_EQ(Given(guard), 0u);
}

TEST_F(KillCredit, NothingIsSharedWithoutDamage) {
    OrvelObject* c = Player(3, 42);
    // Storing a group directly leaves the running total at 0. Shares are damage over that total,
    // so this case must end before any division; checking for an empty map also catches a share of
    // 0 being handed out.
    list.el_Store(c, 100, 0); // a group with no total behind it
    list.el_ExpDistribute(*monster, Mob());
    EXPECT_TRUE(shares.given.empty());
}

TEST_F(KillCredit, ASeventeenthGroupReplacesTheOneWhoseLastHitIsOldest) {
    std::vector<OrvelObject*> players;
    // Character numbers are 100 + i, so the group to be evicted is 105 and the newcomer 116.
    for (uint32_t i = 0; i < 17; ++i) players.push_back(Player(100 + i, 10));
    // Group 5 hit first; the others later, in order.
    list.el_Store(players[5], 10, 100);
    for (uint32_t i = 0; i < 16; ++i)
        if (i != 5) list.el_Store(players[i], 10, 200 + i);
    ASSERT_EQ(list.el_Groups().size(), 16u);
    // The newcomer's hit time of 0 is older than all the stored ones, and it still gets in: the
    // group to drop is picked among the sixteen already held.
    list.el_Store(players[16], 70, 0);
    ASSERT_EQ(list.el_Groups().size(), 16u);
    bool hasOldest = false, hasNew = false;
    for (const HitMeList::Enemy& e : list.el_Groups()) {
        hasOldest |= e.charNo == 105;
        // A damage of exactly 70 shows that the newcomer starts afresh; inheriting the evicted
        // group's 10 would give 80.
        hasNew |= e.charNo == 116 && e.damage == 70;
    }
    EXPECT_FALSE(hasOldest);
    EXPECT_TRUE(hasNew);
}

TEST_F(KillCredit, APartyWithOneMemberNearIsPaidAsALonePlayer) {
    OrvelObject* a = Player(1, 40, 9);
    OrvelObject* far = Player(2, 40, 9, 9000); // outside the range
    // The party record still counts two members, so it is the number within range, and not the
    // party's size, that decides between party and lone sharing.
    parties.members[9] = {a, far};
    list.el_StoreAll(a, 1000, monster);
    list.el_ExpDistribute(*monster, Mob());
    EXPECT_EQ(Given(a), 1050u); // handicap(-2) 1.05, no party bonus
    EXPECT_EQ(Given(far), 0u);
}

TEST_F(KillCredit, FarPlayersLoseTheirShare) {
    OrvelObject* near = Player(1, 42);
    OrvelObject* far = Player(2, 42, PlayerState::kNoParty, 9000);
    list.el_AddDamage(far, 500);
    list.el_StoreAll(near, 500, monster);
    list.el_ExpDistribute(*monster, Mob());
    // The near player gets 1000 x 500 / 1000. If far damage were dropped from the total, the share
    // would double to 1000.
    EXPECT_EQ(Given(near), 500u); // the total keeps the far damage
    EXPECT_EQ(Given(far), 0u);
}

TEST_F(KillCredit, AMemberMoreThanTwentyLevelsBelowTakesNoBonus) {
    // B is 50 - 29 = 21 levels below A, one past the allowed twenty. B still takes part in the
    // base split by (level + 5)² and loses only the bonus. The shares add up to 999, as each is
    // rounded down.
    OrvelObject* a = Player(1, 50, 9);
    OrvelObject* b = Player(2, 29, 9);
    parties.members[9] = {a, b};
    list.el_StoreAll(a, 1000, monster);
    list.el_ExpDistribute(*monster, Mob());
    // 1000 x 55² / (55² + 34²) and x 34² / ...; one eligible member: factor 1.0.
    EXPECT_EQ(Given(a), 723u);
    EXPECT_EQ(Given(b), 276u);
}

TEST_F(KillCredit, AShareAboveItsLimitIsCutAndTheCutGoesToTheEligibleWithoutASecondCut) {
    // Only level 40 is capped, so B at level 30 keeps its whole 268 and gains 53, which makes 321.
    // A ends at 300 + 95 = 395, above the limit, because the cut is applied once.
    g_PartyExperienceBonus.pebd_SetLimit(40, 300);
    OrvelObject* a = Player(1, 40, 9);
    OrvelObject* b = Player(2, 30, 9);
    parties.members[9] = {a, b};
    list.el_StoreAll(a, 600, monster);
    list.el_ExpDistribute(*monster, Mob(600));
    // A 449 cut to 300; 149 shared by level²: 95 to A (past its limit again), 53 to B.
    EXPECT_EQ(Given(a), 395u);
    EXPECT_EQ(Given(b), 321u);
}

TEST_F(KillCredit, TheHandicapByLevelDifferenceAndItsEnds) {
    struct Case {
        // The levels are 64-bit because the difference must not wrap. 1 - 4000000000 squeezed into
        // 32 signed bits would become +294967297 and pay 0 instead of 1200; the last case would go
        // wrong the opposite way.
        int64_t player, mob;
        uint32_t share, amount;
    } const cases[] = {
        {53, 42, 1000, 0},          // +11 and above give nothing
        {52, 42, 1000, 5},          // +10
        {45, 42, 400, 340},         // +3
        {41, 42, 1000, 1000},       // -1
        {30, 42, 1000, 1200},       // -5 and below
        {1, 4000000000LL, 1000, 1200}, // a 32-bit monster level reads the table's end
        {150, -4000000000LL, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitMeList::ed_SoloAmount(c.player, c.mob, c.share), c.amount) << c.player << " vs " << c.mob;
}

TEST_F(KillCredit, ElevenLevelsAboveTheMonsterHandsOverAShareOfZero) {
    // The player's own multipliers then grant their minimum of 1.
    OrvelObject* c = Player(3, 53);
    list.el_StoreAll(c, 1000, monster);
    list.el_ExpDistribute(*monster, Mob());
    // Given() cannot serve here, as it reads 0 for a player who was never called. The entry itself
    // has to exist, since the sink must be called even for nothing.
    ASSERT_EQ(shares.given.count(c), 1u);
    EXPECT_EQ(shares.given[c], 0u);
}

TEST_F(KillCredit, DamagePastThirtyOneBitsIsKeptWhole) {
    OrvelObject* a = Player(1, 42);
    OrvelObject* b = Player(2, 42);
    // Three hits for A and two for B, each of INT32_MAX, make a total of 10737418235. The split is
    // then 3 to 2, so 600 and 400; a 32-bit sum would have overflowed at the second hit.
    for (int i = 0; i < 3; ++i) list.el_AddDamage(a, INT32_MAX);
    list.el_AddDamage(b, INT32_MAX);
    list.el_StoreAll(b, INT32_MAX, monster);
    EXPECT_EQ(list.el_Total(), 5 * int64_t(INT32_MAX));
    list.el_ExpDistribute(*monster, Mob());
    EXPECT_EQ(Given(a), 600u);
    EXPECT_EQ(Given(b), 400u);
}

TEST_F(KillCredit, TheOldestPlayerRecordGivesWayPastAHundred) {
    std::vector<OrvelObject*> players;
    for (uint32_t i = 0; i < 101; ++i) players.push_back(Player(1000 + i, 10));
    for (uint32_t i = 0; i < 100; ++i) {
        // Each record gets its own tick, which makes player 1000 the single oldest.
        s_now = 20000 + i;
        list.el_AddDamage(players[i], 1);
    }
    s_now = 30000;
    list.el_AddDamage(players[100], 1);
    ASSERT_EQ(list.el_Players().size(), 100u);
    // The new record takes over the slot of the evicted one, so number 1100 stands at index 0. The
    // total stays 101: damage already counted is kept when its player's record goes.
    EXPECT_EQ(list.el_Players()[0].charNo, 1100);
    EXPECT_EQ(list.el_Total(), 101);
}

// ---- the tables ----

class PartyBonusTables : public ::testing::Test {
public:
    void SetUp() override {
        // Both folders are made before the change of directory, because the paths are relative;
        // afterwards 9Data would end up inside zone.
        fs::create_directories("9Data/Orvel");
        fs::create_directories("zone");
        fs::current_path("zone");
    }
    // Public, because the death test's lambdas call it through a reference to this base class. A
    // failed ASSERT here leaves only this function, so the calling test runs on.
    template <class Row>
    void Write(const char* file, const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        ASSERT_TRUE(w.btw_Write((std::string(DataRoot()) + file).c_str()));
    }
    // Writes all three tables in a form that loads. Bonuses are stored per mille, so 1500 for
    // three members reads back as 1.5, and the limits run as ten times the level.
    void WriteGood() {
        Write<PartyBonusByLvDiff>("PartyBonusByLvDiff.orv", lvDiff);
        std::vector<PartyBonusByMember> members;
        for (int n = 0; n <= 20; ++n) members.push_back({uint8_t(n), uint16_t(n == 3 ? 1500 : 1000)});
        Write<PartyBonusByMember>("PartyBonusByMember.orv", members);
        std::vector<PartyBonusLimit> limits;
        for (int l = 1; l <= 150; ++l) limits.push_back({uint8_t(l), uint32_t(l * 10)});
        Write<PartyBonusLimit>("PartyBonusLimit.orv", limits);
    }
    zone_test::ScopedTempDir dir;
    // A row applies from its difference upward until a later row overrides the rest, so row order
    // matters: -150 fills the whole table with 1.2, then 3 replaces everything from +3 on with
    // 0.9.
    std::vector<PartyBonusByLvDiff> lvDiff{{-150, 1200}, {3, 900}, {151, 1}};
};

TEST_F(PartyBonusTables, LaterDifferenceRowsOverrideTheTailAndEveryCountAndLevelIsSet) {
    WriteGood();
    LoadPartyExperienceBonus();
    const LevelHandicap4ExperienceDouble& h = g_LevelHandicap4Experience;
    EXPECT_DOUBLE_EQ(h.lh4ed_Handicap(40, 38), 1.2);  // +2: the first row's
    EXPECT_DOUBLE_EQ(h.lh4ed_Handicap(45, 42), 0.9);  // +3 and above: the later row's
    EXPECT_DOUBLE_EQ(h.lh4ed_Handicap(150, 0), 0.9);  // a row past +150 is ignored
    EXPECT_DOUBLE_EQ(g_PartyExperienceBonus.pebd_MemberBonus(3), 1.5);
    // 21 is one past the last count in the table and answers the neutral factor 1.0.
    EXPECT_DOUBLE_EQ(g_PartyExperienceBonus.pebd_MemberBonus(21), 1.0);
    EXPECT_EQ(g_PartyExperienceBonus.pebd_Limit(150), 1500u);
    // The loaded tables are global and this fixture has no TearDown, so the test clears them
    // itself.
    g_LevelHandicap4Experience.lh4ed_Reset();
    g_PartyExperienceBonus.pebd_Reset();
}

using PartyBonusTablesDeathTest = PartyBonusTables;

TEST_F(PartyBonusTablesDeathTest, RowsThatWouldShareWronglyStopTheServerWithTheirLine) {
    // In the fast style the child is forked from this very point and finds the written files and
    // the current folder in place. The load runs in that child, so the parent's tables stay as
    // they were.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        std::function<void(PartyBonusTables&)> spoil;
        const char* line;
    } const cases[] = {
        {"a member count past 20",
         [](PartyBonusTables& t) { t.Write<PartyBonusByMember>("PartyBonusByMember.orv", {{21, 1000}}); },
         "PartyExperienceBonusDouble::pebd_Load - Buffer max num"},
        {"a member count without its row (the bonus would turn negative)",
         [](PartyBonusTables& t) { t.Write<PartyBonusByMember>("PartyBonusByMember.orv", {{2, 1200}}); },
         "PartyExperienceBonusDouble::pebd_Load : Member count without a row"},
        {"a level without its limit (its members would take nothing)",
         [](PartyBonusTables& t) { t.Write<PartyBonusLimit>("PartyBonusLimit.orv", {{1, 10}}); },
         "PartyExperienceBonusDouble::pebd_Load : Level without a limit"},
        {"a level difference below -150",
         [](PartyBonusTables& t) { t.Write<PartyBonusByLvDiff>("PartyBonusByLvDiff.orv", {{-151, 1000}}); },
         "LevelHandicap4ExperienceDouble::lh4ed_Load : Level difference below -150"},
    };
    for (const Case& c : cases) {
        // All three good tables are written again on each pass, so a case fails by its own spoiled
        // file and not by the one before it.
        WriteGood();
        c.spoil(*this);
        EXPECT_EXIT(LoadPartyExperienceBonus(), ::testing::ExitedWithCode(kFatalExitStatus), "") << c.what;
        // The exit check accepts any error output; the reason is looked up in the log files the
        // child left on disk. They gather over the cases, which does no harm as each case expects
        // a different line.
        EXPECT_NE(zone_test::AllLogText().find(c.line), std::string::npos) << c.what;
    }
}

} // namespace
