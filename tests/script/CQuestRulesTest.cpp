// A player's quest records read against the quest data: situations, the
// start and end conditions, the events that move records, the database's
// answers and the quest an NPC shows.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <vector>

#include "platform/Clock.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "support/TempDir.h"

namespace {

constexpr uint16_t kNpc = 300;

// A player whose facts the test sets; notifications are counted.
class TestQuests : public CQuest {
public:
    uint8_t level = 1, race = 0, cls = 0;
    uint16_t map = 0;
    int32_t x = 0, y = 0;
    uint16_t itemLot = 0;
    int endReady = 0, endLost = 0, done = 0, kills = 0, clocks = 0;

    void GetPlayerCurrentLocation(uint16_t& m, int32_t& px, int32_t& py) override { m = map, px = x, py = y; }
    uint8_t GetPlayerLevel() override { return level; }
    uint16_t GetQuestPlayerItemLot(uint16_t) override { return itemLot; }
    bool IsItemMissing(uint16_t) override { return itemLot == 0; }
    uint8_t GetPlayerRace() override { return race; }
    uint8_t GetPlayerClass() override { return cls; }
    void NotifyMobKill(uint16_t, uint32_t, uint32_t, uint32_t) override { ++kills; }
    void NotifyClock(uint16_t, uint32_t, uint32_t, uint32_t) override { ++clocks; }
    void OnEndReady(QuestRecord&, const QUEST_DATA&) override { ++endReady; }
    void OnEndLost(QuestRecord&, const QUEST_DATA&) override { ++endLost; }
    void OnQuestDone(QuestRecord&, const QUEST_DATA&) override { ++done; }
};

class QuestRules : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClock(&clock_); }
    void TearDown() override { platform::SetClock(nullptr); }

    // Writes and loads the quests; the player's list has room for 8.
    void Load(const std::vector<std::pair<uint16_t, CQuestData::Quest>>& quests) {
        const std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
        std::ofstream("QuestData.orv", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ(data_.Load("QuestData.orv", 0), 1);
        player_.SetQuestData(&data_);
        ASSERT_TRUE(player_.Reserve(8));
    }
    QuestRecord& Put(uint16_t id, uint8_t state) {
        QuestRecord r{};
        r.QuestID = id;
        r.State = state;
        EXPECT_TRUE(player_.PutRecord(r));
        return *player_.FindRecord(id);
    }
    const QUEST_DATA& Quest(uint16_t id) { return *data_.GetQuest(id); }

    zone_test::ScopedTempDir dir_;
    platform::ManualClock clock_;
    CQuestData data_;
    TestQuests player_;
};

// A script stored without its terminator ends at its own bytes, and a
// quest without scripts gives texts no run accepts.
TEST_F(QuestRules, AScriptWithoutItsTerminatorEndsAtItsBytes) {
    CQuestData::Quest q;
    q.start = "END";  // no NUL stored
    q.doing = "SAY 1 ME";
    Load({{1, q}, {2, {}}});
    EXPECT_STREQ(data_.GetStartScript(1), "END");
    EXPECT_STREQ(data_.GetDoingScript(1), "SAY 1 ME");
    EXPECT_STREQ(data_.GetEndScript(2), "");
    EXPECT_EQ(Quest(1).TotalSize, CQuestData::kFixedSize + 3 + 8);
}

CQuestData::Quest LevelRange(uint8_t low, uint8_t high) {
    CQuestData::Quest q;
    q.data.StartLevelCheck = 1;
    q.data.StartLevelMin = low;
    q.data.StartLevelMax = high;
    return q;
}

TEST_F(QuestRules, TheLevelRangeMakesAQuestSoonStartableOrHidden) {
    Load({{1, LevelRange(14, 20)}});
    struct Case {
        uint8_t level, situation;
    } cases[] = {{8, 0}, {10, 3}, {14, 5}, {16, 5}, {20, 5}, {21, 0}};
    for (const Case& c : cases) {
        player_.level = c.level;
        EXPECT_EQ(player_.QuestSituation(Quest(1)), c.situation) << int(c.level);
    }
    // A record in state 3 or 20 follows the same level.
    player_.level = 10;
    Put(1, QuestState::Read);
    EXPECT_EQ(player_.QuestSituation(Quest(1)), 0);
    player_.level = 16;
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::Read);
    EXPECT_EQ(player_.QuestSituationByID(99), 0);
}

// The start period by kind: years, months, days of the month, the whole
// time; another kind does not limit. Dates lie mid-month, away from any
// time zone's edge.
TEST_F(QuestRules, TheStartPeriodComparesItsKindsPart) {
    clock_.SetWall(1781524800);  // 2026-06-15 12:00 UTC
    const int64_t y2025 = 1741608000, y2027 = 1821441600;  // 2025-03-10, 2027-09-20
    const int64_t jun10 = 1781092800, jun20 = 1781956800;  // 2026-06-10, 2026-06-20
    struct Case {
        uint8_t kind;
        int64_t begin, end;
        bool visible;
    } cases[] = {
        {0, y2025, y2027, true},   // 2026 within the years
        {0, y2027, y2027, false},
        {1, y2025, y2027, true},   // June within March and September
        {1, y2027, y2025, false},
        {2, jun10, jun20, true},   // the 15th within the 10th and the 20th
        {2, jun20, jun10, false},
        {3, jun10, jun20, true},
        {3, jun20, y2027, false},
        {7, jun20, jun10, true},   // no such kind: no limit
    };
    for (const Case& c : cases) {
        CQuestData::Quest q;
        q.data.PeriodCheck = 1;
        q.data.PeriodKind = c.kind;
        q.data.PeriodBegin = c.begin;
        q.data.PeriodEnd = c.end;
        Load({{1, q}});
        EXPECT_EQ(player_.IsVisible(Quest(1)), c.visible) << int(c.kind) << " " << c.begin;
    }
}

// A done quest reset periodically starts again once its reset time passed:
// kind k reads reset time 4 - k.
TEST_F(QuestRules, ADoneResetQuestStartsAgainAfterItsResetTime) {
    CQuestData::Quest daily;
    daily.data.Type = QUEST_DATA::kTypeReset;
    daily.data.ResetKind = 1;
    CQuestData::Quest weekly = daily;
    weekly.data.ResetKind = 4;
    Load({{1, daily}, {2, weekly}});
    Put(1, QuestState::Done).EndTime = 1000;
    Put(2, QuestState::Done).EndTime = 1000;
    player_.ResetTime[3] = 2000;  // kind 1's
    player_.ResetTime[0] = 500;   // kind 4's: not yet passed
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::CanStart);
    EXPECT_EQ(player_.QuestSituation(Quest(2)), QuestState::Done);
    player_.ResetTime[3] = 1000;  // done at the reset time itself: not before it
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::Done);
}

// A quest in progress whose every end condition holds is ready to end,
// whatever state is stored; a lost condition takes it back.
TEST_F(QuestRules, EveryEndConditionMakesTheRecordReadyAndTheEventsTellIt) {
    CQuestData::Quest q;
    q.data.Action[0] = {1, 0, 55, 1, 2, 4, 0};  // kill monster 55 twice
    q.data.EndItem[0] = {1, 0, 144, 1};
    q.data.EndLocationCheck = 1;
    q.data.EndMap = 3;
    q.data.EndX = 100;
    q.data.EndY = 100;
    q.data.EndRange = 10;
    Load({{1, q}});
    Put(1, QuestState::Doing);
    player_.itemLot = 1;
    player_.map = 3;
    player_.x = 150;  // d = 50, root 7: within 10
    player_.y = 100;
    EXPECT_TRUE(player_.CheckMobKill(55, 1));
    EXPECT_EQ(player_.FindRecord(1)->State, QuestState::Doing);
    EXPECT_FALSE(player_.CheckMobKill(56, 1));
    EXPECT_TRUE(player_.CheckMobKill(55, 1));
    EXPECT_EQ(player_.FindRecord(1)->State, QuestState::EndReady);
    EXPECT_EQ(player_.endReady, 1);
    EXPECT_FALSE(player_.CheckMobKill(55, 1));  // the goal is full, and the record no longer in state 6
    EXPECT_EQ(player_.kills, 2);

    player_.itemLot = 0;
    EXPECT_TRUE(player_.CheckItemDecrease(144, 0));
    EXPECT_EQ(player_.FindRecord(1)->State, QuestState::Doing);
    EXPECT_EQ(player_.endLost, 1);

    // A stored 6 whose conditions all hold reads as 8.
    player_.itemLot = 1;
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::EndReady);
    EXPECT_TRUE(player_.IsDoing(1));
    player_.x = 200;  // d = 100, root 10: still in
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::EndReady);
    player_.x = 221;  // d = 121, root 11
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::Doing);
}

TEST_F(QuestRules, ThePlaceTestSumsFarPointsWithoutWrapping) {
    EXPECT_FALSE(CQuest::IsInRange(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 100));
    // The root of 2^33 - 2 is 92681.9.
    EXPECT_TRUE(CQuest::IsInRange(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 92681));
    EXPECT_FALSE(CQuest::IsInRange(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 92680));
    EXPECT_TRUE(CQuest::IsInRange(5, 5, 5, 5, 0));
}

// The quest clock counts whole wall seconds of play; a second counted once.
TEST_F(QuestRules, TheClockCountsSecondsOnceStopsAtItsTopAndNeverGoesBack) {
    CQuestData::Quest timed;
    timed.data.TimeLimitCheck = 1;
    timed.data.TimeLimit = 600;
    timed.data.EndItem[0] = {1, 0, 144, 1};  // held only when the test says
    CQuestData::Quest longer = timed;
    longer.data.TimeLimit = 0xFFFF;
    Load({{1, timed}, {2, longer}});
    player_.ResetClock();
    Put(1, QuestState::Doing);
    Put(2, QuestState::Doing);
    EXPECT_FALSE(player_.CheckTime());  // the same second
    clock_.AdvanceMs(599000);
    EXPECT_TRUE(player_.CheckTime());
    EXPECT_FALSE(player_.CheckTime());
    EXPECT_EQ(player_.clocks, 2);
    EXPECT_EQ(player_.FindRecord(1)->Clock, 599);
    player_.itemLot = 1;
    EXPECT_TRUE(player_.CanEnd(*player_.FindRecord(1)));
    player_.itemLot = 0;
    clock_.AdvanceMs(1000);
    EXPECT_TRUE(player_.CheckTime());
    EXPECT_EQ(player_.FindRecord(1)->Clock, 600);
    player_.itemLot = 1;
    EXPECT_FALSE(player_.CanEnd(*player_.FindRecord(1)));  // the time is up
    EXPECT_EQ(player_.QuestSituation(Quest(1)), QuestState::Doing);
    player_.itemLot = 0;

    // A clock set back counts nothing.
    clock_.SetWall(clock_.WallSeconds() - 100);
    EXPECT_FALSE(player_.CheckTime());
    EXPECT_EQ(player_.FindRecord(2)->Clock, 600);
    // A long jump stops at the top instead of wrapping to an endable count.
    clock_.AdvanceMs(70000u * 1000u);
    EXPECT_TRUE(player_.CheckTime());
    EXPECT_EQ(player_.FindRecord(2)->Clock, 0xFFFF);
    player_.itemLot = 1;
    EXPECT_FALSE(player_.CanEnd(*player_.FindRecord(2)));
}

TEST_F(QuestRules, TheDatabasesAnswersMoveTheRecords) {
    CQuestData::Quest repeatable;
    repeatable.data.IsRepeat = 1;
    Load({{1, {}}, {2, {}}, {3, repeatable}});
    const int64_t now = int64_t(clock_.WallSeconds());

    QuestRecord& read = Put(1, QuestState::Read);
    read.DoneCount = 4;
    read.Clock = 9;
    ASSERT_TRUE(player_.ApplyAccept(1));
    QuestRecord* r = player_.FindRecord(1);
    EXPECT_EQ(r->State, QuestState::Doing);
    EXPECT_EQ(int64_t{r->StartTime}, now);
    EXPECT_EQ(uint32_t{r->DoneCount}, 0u);  // zeroed past its state
    EXPECT_EQ(r->Clock, 0);

    QuestRecord& failed = Put(2, QuestState::Failed);
    failed.StartTime = 77;
    failed.DoneCount = 3;
    failed.GoalCount[0] = 5;
    failed.Flags = 3;
    ASSERT_TRUE(player_.ApplyAccept(2));
    r = player_.FindRecord(2);
    EXPECT_EQ(r->State, QuestState::Doing);
    EXPECT_EQ(int64_t{r->StartTime}, 77);
    EXPECT_EQ(uint32_t{r->DoneCount}, 3u);
    EXPECT_EQ(r->GoalCount[0], 0);
    EXPECT_EQ(r->Flags, 0);

    EXPECT_FALSE(player_.ApplyAccept(9));  // no such quest
    ASSERT_TRUE(player_.ApplyAccept(3));   // a new record
    EXPECT_EQ(player_.Count(), 3);
    EXPECT_EQ(player_.CountInProgress(), 3);

    // Cancel: a repeatable quest returns to 4, another is removed.
    ASSERT_TRUE(player_.ApplyCancel(3));
    EXPECT_EQ(player_.FindRecord(3)->State, QuestState::Repeatable);
    ASSERT_TRUE(player_.ApplyCancel(1));
    EXPECT_EQ(player_.FindRecord(1), nullptr);
    EXPECT_EQ(player_.GetRecord(0)->QuestID, 2);  // order kept

    ASSERT_TRUE(player_.MarkDoneByID(2));
    EXPECT_EQ(player_.FindRecord(2)->State, QuestState::Done);
    EXPECT_EQ(uint32_t{player_.FindRecord(2)->DoneCount}, 4u);
    EXPECT_EQ(int64_t{player_.FindRecord(2)->EndTime}, now);
    ASSERT_TRUE(player_.MarkDoneByID(3));
    EXPECT_EQ(player_.FindRecord(3)->State, QuestState::Repeatable);
    EXPECT_EQ(player_.done, 2);
    EXPECT_FALSE(player_.MarkDoneByID(1));

    // A full list refuses a new record and keeps the rest.
    CQuest small;
    small.SetQuestData(&data_);
    ASSERT_TRUE(small.Reserve(1));
    ASSERT_TRUE(small.ApplyAccept(1));
    EXPECT_FALSE(small.ApplyAccept(2));
    EXPECT_EQ(small.Count(), 1);
}

// The quest an NPC shows among those related to it.
CQuestData::Quest AtNpc(uint8_t type, bool levelCheck, uint8_t level, uint8_t prev = 0) {
    CQuestData::Quest q;
    q.data.StartNPCCheck = 1;
    q.data.StartNPC = kNpc;
    q.data.Type = type;
    q.data.StartLevelCheck = levelCheck ? 1 : 0;
    q.data.StartLevelMin = level;
    q.data.StartLevelMax = 150;
    q.data.PrevQuestCheck = prev;
    q.data.PrevQuest = 90;  // done below
    return q;
}

TEST_F(QuestRules, TheMarkChoiceBreaksTiesByLevelTypeAndFlags) {
    struct Case {
        const char* what;
        std::vector<CQuestData::Quest> quests;  // ids 1, 2, ...
        uint16_t shown;
    };
    const Case cases[] = {
        {"type 3 wins the tie", {AtNpc(0, true, 5), AtNpc(3, true, 5)}, 2},
        {"type 3 kept against a later one", {AtNpc(3, true, 5), AtNpc(3, true, 5)}, 1},
        {"type 9 before type 0 (4 < 5)", {AtNpc(0, true, 5), AtNpc(9, true, 5)}, 2},
        {"type 9 first stays", {AtNpc(9, true, 5), AtNpc(0, true, 5)}, 1},
        {"both with the previous quest: the first", {AtNpc(9, true, 5, 1), AtNpc(0, true, 5, 1)}, 1},
        {"only the later with the previous quest", {AtNpc(0, true, 5), AtNpc(0, true, 5, 1)}, 2},
        {"all equal: the first", {AtNpc(0, true, 5), AtNpc(0, true, 5)}, 1},
        {"a higher start level", {AtNpc(3, true, 5), AtNpc(0, true, 6)}, 2},
        {"a type past the table is least urgent", {AtNpc(200, true, 5), AtNpc(10, true, 5)}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
        for (size_t i = 0; i < c.quests.size(); ++i) quests.emplace_back(uint16_t(i + 1), c.quests[i]);
        quests.emplace_back(90, CQuestData::Quest{});
        Load(quests);
        Put(90, QuestState::Repeatable);
        player_.level = 50;
        CQuest::NPCMark mark;
        mark.NPC = kNpc;
        EXPECT_EQ(player_.ChooseNPCMark(mark), QuestState::CanStart) << c.what;
        ASSERT_NE(mark.Quest, nullptr) << c.what;
        EXPECT_EQ(mark.Quest->ID, c.shown) << c.what;
    }
}

TEST_F(QuestRules, TheMarkPrefersAnEndOverAStartAndTheStartNPCSeesAnEndAsDoing) {
    CQuestData::Quest ending = AtNpc(0, false, 0);
    ending.data.Action[0] = {1, 0, 301, 0, 0, 0, 0};  // ends at NPC 301
    Load({{1, AtNpc(0, false, 0)}, {2, ending}});
    Put(2, QuestState::Doing);
    CQuest::NPCMark mark;
    mark.NPC = kNpc;
    EXPECT_EQ(player_.ChooseNPCMark(mark), QuestState::Doing);  // 6 (1) before 5 (2)
    EXPECT_EQ(mark.Quest->ID, 2);
    EXPECT_EQ(mark.Level, -1);
    mark = {};
    mark.NPC = 301;
    EXPECT_EQ(player_.ChooseNPCMark(mark), QuestState::EndReady);
    EXPECT_EQ(CQuest::EndNPC(Quest(2)), 301);
    EXPECT_EQ(CQuest::EndNPC(Quest(1)), 0xFFFF);
    EXPECT_EQ(player_.StartNPCOf(2), kNpc);
    mark = {};
    mark.NPC = 302;
    EXPECT_EQ(player_.ChooseNPCMark(mark), 0);
    EXPECT_EQ(mark.Quest, nullptr);
}

} // namespace
