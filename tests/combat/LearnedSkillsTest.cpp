// The learned-skill list: the world manager's chunks with their cool times,
// learning and unlearning, cool-time ends and group delays, empowerment,
// the SP, HP and LP costs, and the two fillers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/CharaterSkillList.h"
#include "foundation/ServerTick.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "tests/combat/SkillTableFixture.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace skill_test;

// One skill as the world manager saved it. The id comes first and the rest default to 0, so {5} is
// enough for a skill with no cool time, empowerment or mastery.
struct Saved {
    uint16_t id;
    uint32_t remain = 0;   // seconds
    uint32_t saveTime = 0; // server time of the save
    uint16_t empower = 0;
    uint32_t mastery = 0;
};

// A 4/36 body: character number, flags, total, count, 16-byte records.
std::vector<uint8_t> Chunk(uint16_t total, const std::vector<Saved>& records, int count = -1) {
    // The first five bytes, character number and flags, stay zero. The total covers the whole list
    // over several chunks, while n covers this body alone; passing count makes n disagree with the
    // records that are really there.
    std::vector<uint8_t> b(9 + records.size() * 16);
    const uint16_t n = uint16_t(count < 0 ? records.size() : size_t(count));
    std::memcpy(b.data() + 5, &total, 2);
    std::memcpy(b.data() + 7, &n, 2);
    for (size_t i = 0; i < records.size(); ++i) {
        // Record layout: save time at 0, id at 4, seconds left at 6, empowerment at 10, mastery at
        // 12. The fields are copied bytewise because several offsets are not aligned for their
        // type.
        uint8_t* r = b.data() + 9 + i * 16;
        std::memcpy(r, &records[i].saveTime, 4);
        std::memcpy(r + 4, &records[i].id, 2);
        std::memcpy(r + 6, &records[i].remain, 4);
        std::memcpy(r + 10, &records[i].empower, 2);
        std::memcpy(r + 12, &records[i].mastery, 4);
    }
    return b;
}

void Store(CharaterSkillList& list, const std::vector<uint8_t>& body) { list.csl_Store(body.data(), int(body.size())); }

// Reads a field at any byte offset without needing alignment. Nothing checks the bounds, so the
// caller must keep at + sizeof(T) inside the buffer.
template <class T>
T Read(const uint8_t* p, size_t at) {
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

class LearnedSkills : public SkillTables {
protected:
    void SetUp() override {
        SkillTables::SetUp();
        skill_test::Tables t;
        // The lines below address these skills by position, not by id: index 7 is skill 20, for
        // instance. Inserting a skill in the middle would silently move their settings to others.
        t.skills = {Skill(1, "Cut01"), Skill(2, "Cut02"), Skill(3, "Cut03"), Skill(10, "Bolt"), Skill(11, "Guard"),
                    Skill(12, "Aura01"), Skill(13, "Aura02"), Skill(20, "Quick"), Skill(29200, "Hidden")};
        // Each demand names the previous step, giving the chains 1, 2, 3 and 12, 13. Skills 10, 11
        // and 20 stand alone.
        t.skills[1].demand = "Cut01";
        t.skills[2].demand = "Cut02";
        t.skills[6].demand = "Aura01";
        // Cut01, Bolt and Guard share delay group 4; the SP empowerment saves 3 a level.
        for (int k : {0, 3, 4}) t.skills[size_t(k)].Col<int32_t>(I::kDlyGroupNum, 4);
        for (int level = 1; level <= 5; ++level) t.skills[0].Col<int32_t>(I::kEmpowSP + size_t(level - 1) * 4, 3 * level);
        // Gives skill 20 an effect of kind 46 worth 2000 ms, which is 20 ticks.
        t.skills[7].Special(0, 46, 2000);
        t.toggles = {"Aura01", "Aura02"};
        ASSERT_EQ(Load(t), nullptr);
    }
    uint32_t Now() const { return ServerTick::Now(); }
    // One tick is 100 ms. Moving the clock by ticks keeps the expected cool-time ends whole
    // numbers.
    void Advance(uint32_t ticks) { clock.AdvanceMs(ticks * 100); }
    time_t Wall() { return clock.WallSeconds(); }

    CharaterSkillList list;
};

TEST_F(LearnedSkills, SavedCoolTimesLoseTheTimeSinceTheirSave) {
    // 100 s left when saved; read back 30 s, 150 s and -50 s (a save stamped
    // in the future) later.
    struct Case {
        // Seconds between save and load. With 30 gone, 70 s remain, or 700 ticks; at 100 or more
        // nothing remains. A negative age counts as 0, so a clock running behind cannot stretch
        // the cool time past the saved 1000 ticks.
        int64_t since;
        uint32_t ticksLeft;
    } const cases[] = {{30, 700}, {150, 0}, {100, 0}, {0, 1000}, {-50, 1000}};
    for (const Case& c : cases) {
        CharaterSkillList l;
        Store(l, Chunk(1, {{1, 100, uint32_t(Wall() - c.since)}}));
        ASSERT_EQ(l.csl_Count(), 1) << c.since;
        EXPECT_EQ(l.csl_FindSkill(1)->coolEnd - Now(), c.ticksLeft) << c.since;
        // Any saved cool time marks the entry as changed, even one that ran out meanwhile, so the
        // next save can write the ended state. A record saved with 0 left stays unmarked, as the
        // idle list below shows.
        EXPECT_EQ(l.csl_FindSkill(1)->changed, 1u);
    }
    CharaterSkillList idle;
    Store(idle, Chunk(1, {{1, 0, uint32_t(Wall())}}));
    EXPECT_EQ(idle.csl_FindSkill(1)->changed, 0u);
    EXPECT_TRUE(idle.csl_CoolTimeCheck(1));
}

TEST_F(LearnedSkills, ChunksFillUpToTheAnnouncedTotalThenSort) {
    // The first half of an announced four, with its ids out of order. The sorted order is checked
    // only after the second chunk has completed the total.
    Store(list, Chunk(4, {{10, 0, 0, 0x21, 7}, {2}}));
    EXPECT_EQ(list.csl_Count(), 2);
    Store(list, Chunk(4, {{13}, {1}}));
    ASSERT_EQ(list.csl_Count(), 4);
    std::vector<uint16_t> ids;
    for (const auto& e : list.csl_Entries()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 10, 13}));
    EXPECT_EQ(list.csl_FindSkill(10)->empower, 0x21);
    EXPECT_EQ(list.csl_FindSkill(10)->mastery, 7u);
    // Records past the total are refused, then and later.
    Store(list, Chunk(4, {{3}}));
    EXPECT_EQ(list.csl_Count(), 4);
    EXPECT_FALSE(list.csl_IsLearn(3));
    EXPECT_EQ(Logged("CharaterSkillList::csl_Store : Over the total"), 1u);

    CharaterSkillList over;
    // One chunk larger than its own total: the first two records are kept and the third dropped.
    // The log is shared by both lists, which is why the count below is 2.
    Store(over, Chunk(2, {{1}, {2}, {3}}));
    EXPECT_EQ(over.csl_Count(), 2);
    EXPECT_EQ(over.csl_Entries().size(), 2u);
    EXPECT_EQ(Logged("CharaterSkillList::csl_Store : Over the total"), 2u);
}

TEST_F(LearnedSkills, ChunksOfThreeThousandOrShortOfTheirCountAreRefusedWhole) {
    std::vector<Saved> many;
    // Only ids 1 to 3 are used, over and over. Repeated ids are not merged, so 2999 records give a
    // count of 2999, the largest accepted.
    for (int i = 0; i < 2999; ++i) many.push_back({uint16_t(1 + i % 3)});
    Store(list, Chunk(2999, many));
    EXPECT_EQ(list.csl_Count(), 2999);

    many.push_back({1});
    CharaterSkillList refused;
    Store(refused, Chunk(3000, many));
    EXPECT_EQ(refused.csl_Count(), 0);
    EXPECT_EQ(Logged("CharaterSkillList::csl_Store : Too many skills"), 1u);

    // A count the body does not hold: 3 announced, 2 records there.
    CharaterSkillList shortBody;
    // Three records need 9 + 3 x 16 = 57 bytes and the body has 41. The list must take none of it,
    // not even the two records that are complete.
    Store(shortBody, Chunk(3, {{1}, {2}}, 3));
    EXPECT_EQ(shortBody.csl_Count(), 0);
    std::vector<uint8_t> head = Chunk(1, {});
    // Eight bytes are one short of the 9-byte head, so the count field itself is cut off.
    shortBody.csl_Store(head.data(), 8);
    EXPECT_EQ(shortBody.csl_Count(), 0);
}

TEST_F(LearnedSkills, ToggleEntriesFollowTheirPreviousStep) {
    // Skill 1 is no toggle, so the two records yield a single toggle entry, which starts switched
    // off.
    Store(list, Chunk(2, {{12}, {1}}));
    ASSERT_EQ(list.csl_Toggles().size(), 1u);
    EXPECT_EQ(list.csl_Toggles()[0].on, 0);
    list.csl_FindToggle(12)->on = 1;
    // 13 is the next step of 12, which was just switched on, so the new entry copies that state
    // and a running aura survives the step up.
    list.csl_Learn(13);
    ASSERT_NE(list.csl_FindToggle(13), nullptr);
    EXPECT_EQ(list.csl_FindToggle(13)->on, 1);
    list.csl_Toggle_AllOff();
    EXPECT_EQ(list.csl_FindToggle(12)->on, 0);
    EXPECT_EQ(list.csl_FindToggle(13)->on, 0);
    // An unknown skill in a chunk is stored, and logged for its toggle.
    CharaterSkillList other;
    Store(other, Chunk(1, {{999}}));
    EXPECT_TRUE(other.csl_IsLearn(999));
    EXPECT_EQ(Logged("CharacterSkillList::csl_Toggle_Store : INVALID Skill Data"), 1u);
}

TEST_F(LearnedSkills, LearningKeepsOrderAndANextStepTakesItsPreviousCoolTime) {
    list.csl_Learn(10);
    list.csl_Learn(1);
    list.csl_SetCoolTime(1, 10000, 99, 0, 0);
    const uint32_t end = list.csl_FindSkill(1)->coolEnd;
    // Half a second passes between the two calls, so a cool time started afresh for skill 2 would
    // end 5 ticks later than the one it should take over.
    Advance(5);
    list.csl_Learn(2);
    EXPECT_EQ(list.csl_FindSkill(2)->coolEnd, end);
    list.csl_Learn(3);  // down the chain
    EXPECT_EQ(list.csl_FindSkill(3)->coolEnd, end);
    list.csl_Learn(20);  // no previous step: usable now
    EXPECT_EQ(list.csl_FindSkill(20)->coolEnd, Now());
    // An id missing from the skill table is logged and not stored, which leaves five entries.
    list.csl_Learn(4);  // no such skill
    EXPECT_EQ(Logged("void CharaterSkillList::csl_Learn(OrvelSkillID skill) NotFind Skill ID "), 1u);
    EXPECT_EQ(list.csl_Count(), 5);

    // Removing from the middle must keep the others sorted and still findable by id. The second
    // call names a skill that was never learned and changes nothing.
    list.csl_UnLearn(2);
    list.csl_UnLearn(77);
    std::vector<uint16_t> ids;
    for (const auto& e : list.csl_Entries()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 3, 10, 20}));
    EXPECT_EQ(list.csl_Count(), 4);
    EXPECT_EQ(list.csl_FindSkill(10)->id, 10);
}

TEST_F(LearnedSkills, CoolTimesEndInTicksLessThreeAndGroupMatesKeepLaterEnds) {
    for (uint16_t id : {1, 10, 11, 20}) list.csl_Learn(id);
    // The group mate 10 runs longer than the group delay; 11 has no cool time.
    list.csl_SetCoolTime(10, 60000, 99, 0, 0);
    const uint32_t mateEnd = list.csl_FindSkill(10)->coolEnd;
    const uint32_t start = Now();
    // The arguments are skill, cool time in ms, delay group, group delay in ms and cut in ms.
    // 10000 ms are 100 ticks, less three makes 97; the group delay gives 50 - 3 = 47, which 11
    // takes while 10 keeps its later end.
    list.csl_SetCoolTime(1, 10000, 4, 5000, 0);
    EXPECT_EQ(list.csl_FindSkill(1)->coolEnd, start + 97);
    EXPECT_EQ(list.csl_FindSkill(10)->coolEnd, mateEnd);
    EXPECT_EQ(list.csl_FindSkill(11)->coolEnd, start + 47);
    EXPECT_EQ(list.csl_FindSkill(20)->coolEnd, start);  // another group
    // One tick before the end the skill is still blocked; on the end tick itself it is usable.
    Advance(96);
    EXPECT_FALSE(list.csl_CoolTimeCheck(1));
    Advance(1);
    EXPECT_TRUE(list.csl_CoolTimeCheck(1));

    // The cut shortens both; a cut above the cool time ends it at once.
    list.csl_SetCoolTime(1, 10000, 4, 5000, 2000);
    EXPECT_EQ(list.csl_FindSkill(1)->coolEnd, Now() + 77);
    list.csl_SetCoolTime(20, 1000, 0, 0, 5000);
    EXPECT_TRUE(list.csl_CoolTimeCheck(20));

    // An update can only bring an end forward. The first call moves it from 77 ticks away to 10,
    // and the second asks for 50, which is later, so it is refused and nothing moves.
    EXPECT_TRUE(list.csl_UpdateCoolTime(1, Now() + 10));
    EXPECT_FALSE(list.csl_UpdateCoolTime(1, Now() + 50));
    EXPECT_EQ(list.csl_FindSkill(1)->coolEnd, Now() + 10);

    // Skill 2 is in the table but not learned, so all three calls do nothing for it, and each logs
    // its own line.
    list.csl_SetCoolTime(2, 1000, 0, 0, 0);
    EXPECT_FALSE(list.csl_UpdateCoolTime(2, 0));
    EXPECT_FALSE(list.csl_CoolTimeCheck(2));
    EXPECT_EQ(Logged("CharaterSkillList::csl_SetCoolTime : Not learn"), 1u);
    EXPECT_EQ(Logged("CharaterSkillList::csl_UpdateCoolTime : Not learn"), 1u);
    EXPECT_EQ(Logged("CharaterSkillList::csl_CoolTimeCheck : Invalid skill id"), 1u);
}

TEST_F(LearnedSkills, AnAttackSufferedShortensOnlyRunningCoolTimesOfKind46) {
    for (uint16_t id : {10, 20}) list.csl_Learn(id);
    list.csl_SetCoolTime(20, 10000, 99, 0, 0);
    list.csl_SetCoolTime(10, 10000, 99, 0, 0);
    const uint32_t end = list.csl_FindSkill(20)->coolEnd;
    list.csl_SufferingAttack_CoolTimeMinus();
    EXPECT_EQ(list.csl_FindSkill(20)->coolEnd, end - 20);
    EXPECT_EQ(list.csl_FindSkill(10)->coolEnd, end);
    // After 100 ticks both cool times are over. Another attack must leave the ended one alone
    // instead of pushing it further into the past.
    Advance(100);
    const uint32_t over = list.csl_FindSkill(20)->coolEnd;
    list.csl_SufferingAttack_CoolTimeMinus();
    EXPECT_EQ(list.csl_FindSkill(20)->coolEnd, over);
}

TEST_F(LearnedSkills, EmpowermentCountsTheWholeChainAndRefusesTheSixthPoint) {
    // Seven power points over the chain count as five.
    Store(list, Chunk(3, {{1, 0, 0, 0x0003}, {2, 0, 0, 0x0104}, {3}}));
    EXPECT_EQ(list.csl_EmpowerStruct(CharaterSkillList::csl_MaximumSkill(1)), 0x0105);
    EXPECT_EQ(Logged("CharaterSkillList::csl_EmpowerStruct : Too many empow.damage"), 1u);
    EXPECT_EQ(CharaterSkillList::csl_MaximumSkill(1), 3);
    // The summary counts every point spent, without the limit of five: 3 + 1 + 4 = 8.
    EXPECT_EQ(list.csl_EmpowerSummary(), 8);

    CharaterSkillList fresh;
    fresh.csl_Learn(1);
    uint16_t word = 0;
    for (int point = 1; point <= 5; ++point) ASSERT_TRUE(fresh.csl_EmpowerAlloc(1, 0x0001, 0, &word)) << point;
    EXPECT_EQ(word, 0x0005);
    // The sixth point in one place is refused. The next arguments are points to add and points to
    // take back, so the call with 0x1000 fails because no point is held in that place.
    EXPECT_FALSE(fresh.csl_EmpowerAlloc(1, 0x0001, 0, &word));
    EXPECT_EQ(Logged("CharaterSkillList::csl_EmpowerAlloc : Too many point1"), 1u);
    EXPECT_FALSE(fresh.csl_EmpowerAlloc(1, 0, 0x1000, &word));
    EXPECT_EQ(Logged("CharaterSkillList::csl_EmpowerAlloc : Too many point8"), 1u);
    // Adding and taking back in one call: 0x0005 + 0x0010 - 0x0002 = 0x0013, stored in the entry
    // and returned through word.
    EXPECT_TRUE(fresh.csl_EmpowerAlloc(1, 0x0010, 0x0002, &word));
    EXPECT_EQ(word, 0x0013);
    EXPECT_EQ(fresh.csl_FindSkill(1)->empower, 0x0013);
    // Points the chain holds on another step are not this entry's to give back.
    fresh.csl_Learn(2);
    // Skill 1 still holds three points in this place, but skill 2 has none of its own, so the
    // request fails and its word stays 0.
    EXPECT_FALSE(fresh.csl_EmpowerAlloc(2, 0, 0x0001, &word));
    EXPECT_EQ(fresh.csl_FindSkill(2)->empower, 0);
    EXPECT_FALSE(fresh.csl_EmpowerAlloc(10, 0x0001, 0, &word));
    EXPECT_EQ(Logged("CharaterSkillList::csl_EmpowerAlloc : Not learn"), 1u);
    fresh.csl_EmpowerClear();
    EXPECT_EQ(fresh.csl_EmpowerSummary(), 0);
}

TEST_F(LearnedSkills, TheDatabaseFillCarriesRunningAndJustEndedCoolTimesOnce) {
    for (uint16_t id : {1, 10, 11}) list.csl_Learn(id);
    list.csl_SetCoolTime(10, 20000, 99, 0, 0);
    list.csl_FindSkill(11)->mastery = 40;
    list.csl_FindSkill(11)->changed = 1;
    uint8_t buffer[8192] = {};
    // The result is the list index to go on from, not the number of records written. All 3 entries
    // were looked at, while the count at offset 6 says 2, since skill 1 has nothing to save.
    EXPECT_EQ(list.csl_FillSaveBuffer(buffer, 0, 1), 3);
    ASSERT_EQ(Read<uint16_t>(buffer, 6), 2);
    const uint8_t* r = buffer + 8;
    EXPECT_EQ(Read<uint32_t>(r, 0), uint32_t(Wall()));
    EXPECT_EQ(Read<uint16_t>(r, 4), 10);
    EXPECT_EQ(Read<uint32_t>(r, 6), 19u);  // (197 ticks left) / 10
    EXPECT_EQ(Read<uint16_t>(r + 16, 4), 11);
    EXPECT_EQ(Read<uint32_t>(r + 16, 6), 0u);
    EXPECT_EQ(Read<uint32_t>(r + 16, 12), 40u);
    // The second save: 10 still runs, 11 went out; once 10 ends it goes once more.
    list.csl_FillSaveBuffer(buffer, 0, 1);
    EXPECT_EQ(Read<uint16_t>(buffer, 6), 1);
    Advance(200);
    list.csl_FillSaveBuffer(buffer, 0, 1);
    ASSERT_EQ(Read<uint16_t>(buffer, 6), 1);
    EXPECT_EQ(Read<uint32_t>(buffer + 8, 6), 0u);
    list.csl_FillSaveBuffer(buffer, 0, 1);
    EXPECT_EQ(Read<uint16_t>(buffer, 6), 0);
    // The hand-over writes every skill.
    list.csl_FillSaveBuffer(buffer, 0, 0);
    EXPECT_EQ(Read<uint16_t>(buffer, 6), 3);

    // 20000000 ms are 20000 seconds, more than five and a half hours, which the filler reports as
    // too long.
    list.csl_SetCoolTime(1, 20000000, 99, 0, 0);
    list.csl_FillSaveBuffer(buffer, 0, 1);
    EXPECT_EQ(Logged("CharaterSkillList::csl_FillSaveBuffer : Too long cooltime "), 1u);
}

TEST_F(LearnedSkills, FillersStopAtFiveHundredAndResume) {
    std::vector<Saved> many;
    for (int i = 0; i < 501; ++i) many.push_back({uint16_t(1 + i % 3)});
    Store(list, Chunk(501, many));
    std::vector<uint8_t> buffer(8 + 500 * 16);
    // One call writes at most 500 records and returns 500 as the place to resume. The second call
    // starts there, writes the single one left and returns 501, the end of the list.
    EXPECT_EQ(list.csl_FillSaveBuffer(buffer.data(), 0, 0), 500);
    EXPECT_EQ(Read<uint16_t>(buffer.data(), 6), 500);
    EXPECT_EQ(list.csl_FillSaveBuffer(buffer.data(), 500, 0), 501);
    EXPECT_EQ(Read<uint16_t>(buffer.data(), 6), 1);
    // A smaller chunk when the caller asks for one.
    EXPECT_EQ(list.csl_FillSaveBuffer(buffer.data(), 0, 0, 499), 499);
    std::vector<uint8_t> client(6 + 500 * 12);
    // Goes in as the full number of skills and is lowered by the hidden ones passed over. None are
    // hidden here, so it comes out of both calls unchanged.
    int count = 501;
    EXPECT_EQ(list.csl_FillClientBuffer(client.data(), 0, &count), 500);
    EXPECT_EQ(list.csl_FillClientBuffer(client.data(), 500, &count), 501);
    EXPECT_EQ(count, 501);
}

TEST_F(LearnedSkills, HiddenSkillsNeverReachTheClientAndLowerTheCount) {
    Store(list, Chunk(3, {{29200}, {10, 30, uint32_t(Wall()), 0x0102, 9}, {29536}}));
    ASSERT_EQ(list.csl_Count(), 3);
    uint8_t buffer[64] = {};
    int count = list.csl_Count();
    // All three entries are passed, so 3 is returned, but only skill 10 is written and count drops
    // from 3 to 1. The cool time goes out as 30 seconds, not as a time of day.
    EXPECT_EQ(list.csl_FillClientBuffer(buffer, 0, &count), 3);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(Read<uint16_t>(buffer, 4), 1);
    EXPECT_EQ(Read<uint16_t>(buffer, 6), 10);
    EXPECT_EQ(Read<uint32_t>(buffer, 8), 30u);
    EXPECT_EQ(Read<uint16_t>(buffer, 12), 0x0102);
    EXPECT_EQ(Read<uint32_t>(buffer, 14), 9u);
    // These ids must all be hidden, while 29206, right after 29205, must not. Being hidden depends
    // on the id alone: 29536 is not in the skill table.
    for (uint16_t id : {29200, 29205, 29428, 29429, 29535, 29536}) EXPECT_TRUE(CharaterSkillList::csl_IsHidden(id));
    EXPECT_FALSE(CharaterSkillList::csl_IsHidden(29206));
}

// --- costs, with a player ---

class SkillCosts : public LearnedSkills {
protected:
    void SetUp() override {
        LearnedSkills::SetUp();
        // State() dereferences the player's state without a check, so it must be attached before
        // any test body runs. The calculators fix the maximum HP at 1000 and the maximum SP at
        // 200.
        player.so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        points::SetMaxCalculators([](OrvelObjectClass::OrvelPlayer&) { return 1000; },
                                  [](OrvelObjectClass::OrvelPlayer&) { return 200; });
    }
    void TearDown() override {
        // The calculators are installed globally, so they are removed before the base fixture is
        // taken down.
        points::SetMaxCalculators(nullptr, nullptr);
        LearnedSkills::TearDown();
    }
    PlayerState& State() { return *PlayerState::Of(player); }
    OrvelObjectClass::OrvelPlayer player;
};

TEST_F(SkillCosts, SPHPAndLPMustBeThereAndAreTakenOnlyWhenAsked) {
    // SP 10 + 100 per mille of 200, less the SP level 2's 6: 24. HP 50.
    skill_test::Tables t;
    Skill costly(1, "Cut01");
    costly.Col<int32_t>(I::kSP, 10).Col<int32_t>(I::kSPRate, 100).Col<int32_t>(I::kHP, 50).Col<int32_t>(I::kLP, 3);
    for (int level = 1; level <= 5; ++level) costly.Col<int32_t>(I::kEmpowSP + size_t(level - 1) * 4, 3 * level);
    t.skills = {costly};
    // This load replaces the tables of the base fixture, leaving skill 1 as the only one known.
    ASSERT_EQ(Load(t), nullptr);
    CharaterSkillList& l = CharacterSkillStore::OfPlayer(player).skills;
    // The second place of the word counts SP empowerment, so 0x0020 is level 2 and saves 6 SP.
    Store(l, Chunk(1, {{1, 0, 0, 0x0020}}));
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(1);
    struct Case {
        uint32_t sp, hp, lp;
        bool can;
    } const cases[] = {{24, 51, 3, true}, {23, 51, 3, false}, {24, 50, 3, false}, {24, 51, 2, false}};
    // SP and LP may be spent down to exactly 0, but HP must be above its cost: 51 passes for a
    // cost of 50, and 50 does not, so the skill cannot bring its user to 0 HP.
    for (const Case& c : cases) {
        State().SetSP(c.sp);
        State().SetHP(c.hp);
        State().points.lp = c.lp;
        uint16_t word = 0;
        EXPECT_EQ(l.csl_CheckSkillCost(player, 1, skill, &word, false), c.can) << c.sp << " " << c.hp << " " << c.lp;
        // The empowerment word is handed out whether or not the cost can be met, and with the last
        // argument false no SP is taken.
        EXPECT_EQ(word, 0x0020);
        EXPECT_EQ(State().SP(), c.sp);
    }
    State().SetSP(30);
    State().SetHP(60);
    State().points.lp = 5;
    uint16_t word = 0;
    // With the last argument true the costs are taken: 30 - 24 = 6 SP, 60 - 50 = 10 HP and 5 - 3 =
    // 2 LP. A null skill is answered with false.
    EXPECT_TRUE(l.csl_CheckSkillCost(player, 1, skill, &word, true));
    EXPECT_EQ(State().SP(), 6u);
    EXPECT_EQ(State().HP(), 10u);
    EXPECT_EQ(State().points.lp, 2u);
    EXPECT_FALSE(l.csl_CheckSkillCost(player, 1, nullptr, &word, true));
}

TEST_F(SkillCosts, TheIgnoreFlagLeavesCoolTimesUnset) {
    CharaterSkillList& l = CharacterSkillStore::OfPlayer(player).skills;
    l.csl_Learn(1);
    // The flag belongs to the player's stored list and is respected by sp_SetSkillCoolTime, so the
    // skill stays usable at once. The same call blocks it as soon as the flag is cleared.
    l.csl_SetIgnoreCoolTime(true);
    sp_SetSkillCoolTime(player, 1, 10000, 4, 0, 0);
    EXPECT_TRUE(l.csl_CoolTimeCheck(1));
    l.csl_SetIgnoreCoolTime(false);
    sp_SetSkillCoolTime(player, 1, 10000, 4, 0, 0);
    EXPECT_FALSE(l.csl_CoolTimeCheck(1));
}

} // namespace
