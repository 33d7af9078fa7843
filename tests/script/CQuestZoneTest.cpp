// The quest engine: dialogs run statement by statement, what they send to
// the client and the database, the database's answers, rewards, kills,
// giving up, the scenario steps and the save lists. The world around the
// engine is the test's: packets are kept, the player's facts are set.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "script/CQuestData.h"
#include "script/CQuestZone.h"
#include "server/ProtocolPacket.h"
#include "support/TempDir.h"

namespace {

using QSC = CQuestParserScript;

// A packet kept by the test after the engine is done with it. Offsets given to At count from the
// byte after the two-byte command word, so offset 0 is the first field of the body.
struct Sent {
    uint16_t department, command;
    std::string body;
    bool direct;
    template <class T>
    T At(size_t offset) const {
        // Packed fields can lie at odd offsets, such as the record at 7 in a 17/3, so the value is
        // copied out bytewise instead of read through a cast pointer. A field that would cross the
        // end of the body comes back zeroed, without reading past the string.
        T v{};
        if (offset + sizeof v <= body.size()) memcpy(&v, body.data() + offset, sizeof v);
        return v;
    }
};

// Splits the command word: the upper six bits are the department, the lower ten the command. 17/3
// travels as 17 * 1024 + 3 = 17411; 17411 >> 10 gives 17 and 17411 & 1023 gives 3. The body is
// built with an explicit length because it holds zero bytes that would otherwise end the string
// early.
Sent Keep(ProtocolPacket& p, bool direct) {
    uint16_t word;
    memcpy(&word, p.pp_Data(), 2);
    return {uint16_t(word >> 10), uint16_t(word & 1023), std::string(p.pp_Data() + 2, size_t(p.pp_Length() - 2)), direct};
}

// The engine with its surroundings replaced. Outgoing packets are copied into lists, questions
// about the player are answered from the public fields, and the yes/no fields such as makeOk and
// rewardOk steer a call into its failing branch. No database or client answers on its own: a test
// calls the matching Recv_, PROTO_ or Client method itself, which lets it look at the state
// between request and answer.
class TestZone : public CQuestZone {
public:
    std::vector<Sent> client, db, log, wm;
    std::vector<RewardPlan> rewards;
    std::vector<uint16_t> freed, applied, drops;
    // Looked up with operator[], so an item no test has set is entered with amount 0 and counts as
    // absent.
    std::map<uint16_t, uint64_t> lots;  // unlocked inventory
    uint32_t now = 1000, emptyCells = 10;
    uint8_t level = 10, cls = 1, firstClass = 0;
    bool raid = false, rewardOk = true, makeOk = true, busyFilm = false;
    int talksEnded = 0, questsCounted = 0, announced = 0, filmAnswer = 3, clockRaised = 0;
    std::string filmArgument;
    std::vector<std::string> dungeons;
    bool dungeonRefused = false;
    // What the abnormal-state statements asked: code, name; and what IS_ABSTATE finds.
    std::vector<std::pair<uint8_t, std::string>> abstates;
    int held = 0;

    // Finds packets in the order they were sent. Department 17 commands 3, 5, 9 and 24 are the
    // database requests and are searched in db, everything else in client. A test that looks for
    // another database command needs it added to this condition, or the search goes to the client
    // list. The log and wm lists are read directly.
    std::vector<Sent> Of(uint16_t dept, uint16_t cmd) const {
        std::vector<Sent> out;
        for (const Sent& s : dept == 17 && (cmd == 3 || cmd == 5 || cmd == 9 || cmd == 24) ? db : client)
            if (s.department == dept && s.command == cmd) out.push_back(s);
        return out;
    }
    // The statements sent with 17/1, by code.
    std::vector<uint32_t> Statements() const {
        std::vector<uint32_t> codes;
        // A 17/1 body is the two-byte quest id followed by the statement, whose code comes first.
        // That is why the tests write statement fields as 2 + n.
        for (const Sent& s : Of(17, 1)) codes.push_back(s.At<uint32_t>(2));
        return codes;
    }
    // Empties the packets and reward plans only. Records, the open dialog, the settings and the
    // lists freed, applied, drops, dungeons and abstates live on, so a test that compares one of
    // those after several rounds sees the sum of them.
    void Clear() { client.clear(), db.clear(), log.clear(), wm.clear(), rewards.clear(); }

    uint8_t GetPlayerLevel() override { return level; }
    uint8_t GetPlayerClass() override { return cls; }
    uint16_t GetQuestPlayerItemLot(uint16_t id) override { return uint16_t(lots[id]); }
    bool IsItemMissing(uint16_t id) override { return lots[id] == 0; }
    uint32_t GetQuestPlayerEmptyInventory() override { return emptyCells; }

protected:
    bool HasPlayer() const override { return true; }
    void ToClient(ProtocolPacket& p, bool direct) override { client.push_back(Keep(p, direct)); }
    // True says only that the request went out. The confirmation has to be fed in by the test, as
    // ConfirmLastWrite does.
    bool ToGameDB(ProtocolPacket& p) override {
        db.push_back(Keep(p, false));
        return true;
    }
    void ToGameLog(ProtocolPacket& p) override { log.push_back(Keep(p, false)); }
    void ToWorldManager(ProtocolPacket& p) override { wm.push_back(Keep(p, false)); }
    void EndTalk() override { ++talksEnded; }
    uint32_t NowTick() const override { return now; }
    uint16_t Handle() const override { return 7; }
    uint32_t CharNo() const override { return 4242; }
    uint32_t UserNo() const override { return 99; }
    uint8_t OwnZone() const override { return 2; }
    bool InRaid() override { return raid; }
    bool SameSpecies(uint16_t, uint16_t, uint8_t) override { return false; }
    uint64_t ItemLotAll(uint16_t id) override { return lots[id]; }
    bool DropQuestItem(uint16_t id, OrvelObjectClass::OrvelObject*) override {
        drops.push_back(id);
        return true;
    }
    // Succeeds while any amount is held and leaves lots as it was, so a script can take the same
    // item again.
    bool DestroyItem(uint16_t id, uint32_t) override { return lots[id] != 0; }
    bool MakeItem(uint16_t, uint32_t) override { return makeOk; }
    uint32_t UsableInventory() override { return 24; }
    // Keeps a copy of the plan, including the record as it would be after the quest is done. The
    // outcome comes later through PROTO_NC_QUEST_DB_DONE_ACK.
    bool SendRewardRequest(const RewardPlan& plan) override {
        rewards.push_back(plan);
        return rewardOk;
    }
    bool LockListBusy() override { return false; }
    // The two ends of a reward request: a confirmed answer leads here with its lock index, a
    // refused one to FreeLocks. The lists show which of the two ran and with what index.
    bool ApplyLocks(uint16_t i) override {
        applied.push_back(i);
        return true;
    }
    void FreeLocks(uint16_t i) override { freed.push_back(i); }
    void CountQuestDone() override { ++questsCounted; }
    uint8_t FirstJobChange() override { return firstClass; }
    void AnnouncePromote(uint8_t) override { ++announced; }
    void ThirdPromote(uint16_t, uint8_t) override {}
    // The job dungeon's search: false as when the player's mode refused it.
    bool FindJobDungeon(uint16_t quest, const char* cluster, const char* film) override {
        // The call is noted before the refusal is decided, so a refused search appears in the list
        // as well.
        dungeons.push_back(std::to_string(quest) + " " + cluster + " " + film);
        return !dungeonRefused;
    }
    bool FilmPlaying(const char*) override { return busyFilm; }
    // Marks the film as playing and leaves it so; neither Clear nor PsEnd lowers busyFilm. The
    // second CALLPS in the film test depends on this.
    int32_t PlayFilm(const char*, const char* argument) override {
        filmArgument = argument;
        busyFilm = true;
        return filmAnswer;
    }
    const char* PlayerName() override { return "Hero"; }
    void RaiseClockWork() override { ++clockRaised; }
    // A result of -1 leaves the script's RESULT untouched, and another value is put into it.
    // SET_ABSTATE and RESET_ABSTATE therefore give -1, and so does an unknown name.
    int AbstateStatement(const QuestStatement& statement, const std::string& name) override {
        abstates.emplace_back(statement.Code, name);
        if (name == "NoSuchState") return -1;
        return statement.Code == QSC::QSC_IS_ABSTATE ? held : -1;
    }
};

constexpr uint16_t kZoneNpc = 300, kZoneSlime = 50, kZoneWolf = 51;

// A quest offered at kZoneNpc with no level, period or item condition, so that a test meets only
// the conditions it adds. The three scripts belong to the start, the quest in progress and the
// end, and each is stored with its terminating NUL.
CQuestData::Quest Scripted(const char* start, const char* doing = "SAY 2 NPC\nEND\n", const char* end = "DONE\nEND\n") {
    CQuestData::Quest q;
    q.data.StartNPCCheck = 1;
    q.data.StartNPC = kZoneNpc;
    q.start = std::string(start) + '\0';
    q.doing = std::string(doing) + '\0';
    q.end = std::string(end) + '\0';
    return q;
}

class QuestZone : public ::testing::Test {
protected:
    // Passes the quests through a real data file, so the loader is exercised too. An ASSERT in
    // this helper leaves the helper but not the calling test, which then goes on with what was set
    // up so far.
    void Load(const std::vector<std::pair<uint16_t, CQuestData::Quest>>& quests) {
        const std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // on disk before data_.Load opens it.
        std::ofstream("QuestData.orv", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ(data_.Load("QuestData.orv", 0), 1);
        zone.SetQuestData(&data_);
        zone.InitNewPlayer();
        ASSERT_TRUE(zone.Reserve(64));
    }
    // Returns the record inside the player's list, not the local one, so a caller can set further
    // fields on it, as with EndTime in the save test.
    QuestRecord& Put(uint16_t id, uint8_t state) {
        QuestRecord r{};
        r.QuestID = id;
        r.State = state;
        EXPECT_TRUE(zone.PutRecord(r));
        return *zone.FindRecord(id);
    }
    // The database's confirmation of the last 17/3.
    void ConfirmLastWrite(uint16_t result = QuestCode::kSuccess) {
        ASSERT_FALSE(zone.Of(17, 3).empty());
        // A 17/3 body holds the handle at 0, the character number at 2, the statement code at 6
        // and the full record from 7. The answer hands code and record back unchanged, so what
        // gets applied is exactly what the engine asked to store.
        const Sent s = zone.Of(17, 3).back();
        QuestRecord r;
        memcpy(&r, s.body.data() + 7, sizeof r);
        zone.Recv_NC_QUEST_DB_SET_INFO_ACK(s.At<uint8_t>(6), r, result);
    }

    zone_test::ScopedTempDir dir_;
    // Declared before zone, which is given its address, so it is destroyed after zone.
    CQuestData data_;
    TestZone zone;
};

// Follows one dialog through its two kinds of pause: a SAY waits for the client, an ACCEPT for the
// database. Only the matching answer moves the script on.
TEST_F(QuestZone, AClickSaysAcceptsThroughTheDatabaseAndEnds) {
    Load({{1, Scripted("SAY 1 NPC\nACCEPT\nSAY 5 NPC\nEND\n")}});
    EXPECT_EQ(zone.QuestPlayer_NPCClickCheck(kZoneNpc), 1);
    EXPECT_EQ(zone.QuestPlayer_NPCClick(kZoneNpc), 1);
    // The vector is compared as a whole, so this also shows that the run stopped at the SAY and
    // did not reach ACCEPT.
    ASSERT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_SAY});
    const Sent say = zone.Of(17, 1)[0];
    EXPECT_EQ(say.At<uint16_t>(0), 1);             // quest
    EXPECT_EQ(say.At<uint8_t>(6), 0);              // with the NPC
    EXPECT_EQ(say.At<uint16_t>(2 + 13), kZoneNpc);     // the dialog NPC put in
    EXPECT_TRUE(zone.Waiting());

    // The same NPC again while the SAY waits: nothing runs, nothing is sent.
    zone.Clear();
    EXPECT_EQ(zone.QuestPlayer_NPCClickCheck(kZoneNpc), 2);
    EXPECT_EQ(zone.QuestPlayer_NPCClick(kZoneNpc), 2);
    EXPECT_TRUE(zone.client.empty());

    // A wrong answer: 3084, the dialog stays.
    zone.ClientScriptAnswer(1, QSC::QSC_ACCEPT, 0);
    EXPECT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_ERROR});
    EXPECT_EQ(zone.Of(17, 1)[0].At<uint16_t>(2 + 13), QuestCode::kAnswerMismatch);
    EXPECT_EQ(zone.CurrentQuest(), 1);

    // The answer: ACCEPT goes to the database; nothing changes before it answers.
    zone.Clear();
    // Answering the SAY runs the next statement, ACCEPT, which sends its request and pauses again.
    // This pause is not Waiting, which stands for an answer from the client.
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 1);
    ASSERT_EQ(zone.Of(17, 3).size(), 1u);
    const Sent req = zone.Of(17, 3)[0];
    EXPECT_EQ(req.At<uint16_t>(0), 7);
    EXPECT_EQ(req.At<uint32_t>(2), 4242u);
    EXPECT_EQ(req.At<uint8_t>(6), QSC::QSC_ACCEPT);
    EXPECT_EQ(req.At<uint16_t>(7), 1);  // record: quest id
    EXPECT_EQ(req.At<uint8_t>(9), QuestState::Doing);
    EXPECT_EQ(zone.FindRecord(1), nullptr);
    EXPECT_FALSE(zone.Waiting());

    // Confirmed: the record, the client told, the game log, and the run goes on.
    ConfirmLastWrite();
    ASSERT_NE(zone.FindRecord(1), nullptr);
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::Doing);
    EXPECT_EQ(zone.Statements(), (std::vector<uint32_t>{QSC::QSC_ACCEPT, QSC::QSC_SAY}));
    ASSERT_EQ(zone.log.size(), 1u);
    EXPECT_EQ(zone.log[0].department, 50);
    EXPECT_EQ(zone.log[0].command, 15);
    EXPECT_EQ(zone.log[0].body.size(), 13u);
    EXPECT_EQ(zone.log[0].At<uint16_t>(11), kZoneNpc);
    // The last SAY is answered, the run reaches END, and the dialog closes.
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    EXPECT_EQ(zone.CurrentQuest(), CQuestZone::kNoQuest);
}

TEST_F(QuestZone, RefusalsWhileStatementsRunCloseTheDialog) {
    std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
    quests.emplace_back(1, Scripted("ACCEPT\nEND\n"));
    quests.emplace_back(2, Scripted("CREATE_ITEM 9 1\nSAY 1 ME\nEND\n"));
    quests.emplace_back(3, Scripted(":top\nSET VAR1 1\nGOTO top\n"));
    for (uint16_t id = 100; id < 140; ++id) quests.emplace_back(id, Scripted("END\n"));
    Load(quests);
    // Forty quests in progress fill the limit, so accepting quest 1 would make 41. The list itself
    // has room for 64 records, so the refusal comes from the count in progress and not from a full
    // list.
    for (uint16_t id = 100; id < 140; ++id) Put(id, QuestState::Doing);

    struct Case {
        const char* what;
        uint16_t quest;
        bool full;
        uint16_t code;
    };
    // The order of the cases matters: the first needs all forty records, and the second removes
    // record 139 before it runs.
    const Case cases[] = {
        {"a 41st quest in progress", 1, true, QuestCode::kTooManyQuests},
        {"a failed CREATE_ITEM: nothing after it runs", 2, false, QuestCode::kCreateItemFailed},
    };
    zone.makeOk = false;
    for (const Case& c : cases) {
        zone.Clear();
        if (!c.full) zone.RemoveRecord(139);
        EXPECT_EQ(zone.QuestPlayer_NotCheckNPC(c.quest), 0) << c.what;
        zone.QuestStart(c.quest);
        zone.QuestNext();
        // One ERROR and nothing else. For quest 2 this proves that the SAY after the failed
        // CREATE_ITEM was not sent.
        ASSERT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_ERROR}) << c.what;
        EXPECT_EQ(zone.Of(17, 1)[0].At<uint16_t>(2 + 13), c.code) << c.what;
        EXPECT_TRUE(zone.db.empty()) << c.what;
        EXPECT_EQ(zone.CurrentQuest(), CQuestZone::kNoQuest) << c.what;
    }
    // A script looping without a wait ends in ERROR instead of hanging.
    zone.Clear();
    ASSERT_EQ(zone.QuestStart(3), 1);
    EXPECT_EQ(zone.QuestNext(), 0);
    EXPECT_EQ(zone.CurrentQuest(), CQuestZone::kNoQuest);
}

// Four rounds over the same end script: no selection, a refused request, too few cells, and a
// confirmed request. The record stays EndReady through the first three, which is what allows
// QuestEnd to open the dialog again each time.
TEST_F(QuestZone, DoneAsksForASelectionThenSendsTheRewardsOfUseOneAndTheSelected) {
    CQuestData::Quest q = Scripted("END\n", "END\n", "SAY 3 NPC\nDONE\nSAY 4 NPC\nEND\n");
    auto& r = q.data.Reward;
    r[0] = {1, 1, {}, 500, {}};            // money...
    // An item reward packs the id into the low 16 bits and the quantity above them: 200 | 2 << 16
    // is 131272, read back as item 200, quantity 2. The shift binds tighter than the OR, so no
    // parentheses are needed.
    r[1] = {2, 2, {}, 200u | 2u << 16, {}};  // selectable item 200 x2
    r[2] = {2, 2, {}, 201u | 1u << 16, {}};  // selectable item 201
    r[3] = {1, 1, {}, 700, {}};            // ...only the later money counts
    r[4] = {1, 0, {}, 1234, {}};           // experience
    // The title is packed by bytes: 2 | 4 << 8 is 1026, with the type in the low byte and the
    // level in the next.
    r[5] = {1, 7, {}, 2u | 4u << 8, {}};   // title type 2 level 4: sent as type 0
    r[6] = {1, 5, {}, 0, {}};              // type 5: a cell, nothing given
    Load({{1, q}});
    Put(1, QuestState::EndReady);

    ASSERT_EQ(zone.QuestEnd(1), 1);
    zone.QuestNext();
    // 17/17 while the SAY waits; an index past the table is no selection.
    zone.Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(1, 12);
    EXPECT_EQ(zone.SelectedReward(), -1);
    // DONE finds selectable rewards but no selection, so it sends 17/18 and asks the database for
    // nothing. The dialog stays open without waiting for a client answer.
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    ASSERT_EQ(zone.Of(17, 18).size(), 1u);
    EXPECT_TRUE(zone.rewards.empty());
    EXPECT_EQ(zone.CurrentQuest(), 1);
    EXPECT_FALSE(zone.Waiting());

    // Open again: index 1 chosen during the SAY.
    zone.Clear();
    ASSERT_EQ(zone.QuestEnd(1), 1);
    zone.QuestNext();
    // The choice has to arrive before the SAY is answered, because that answer runs straight into
    // DONE, which reads it.
    zone.Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(1, 1);
    // Cells are counted by entry, not by quantity: two pieces of item 200 need one cell and the
    // type 5 entry another, while money, experience and title need none. With two free cells the
    // request goes out; the later round with one is refused.
    zone.emptyCells = 2;  // the item and the type-5 entry need two cells
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    ASSERT_EQ(zone.rewards.size(), 1u);
    // A reference into zone.rewards, valid only until the next Clear empties that list.
    const CQuestZone::RewardPlan& plan = zone.rewards[0];
    EXPECT_EQ(plan.money, 700u);
    EXPECT_EQ(plan.exp, 1234u);
    EXPECT_EQ(plan.titleType, 0);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].itemID, 200);
    EXPECT_EQ(plan.items[0].quantity, 2);
    EXPECT_EQ(plan.record.State, QuestState::Done);
    // The plan carries the finished record with its count already raised from 0 to 1. The player's
    // own record follows only when the answer confirms it.
    EXPECT_EQ(uint32_t{plan.record.DoneCount}, 1u);
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::EndReady);  // not before the answer
    EXPECT_TRUE(zone.RewardPending());
    EXPECT_TRUE(zone.Waiting());

    // Refused: the locks are freed, 3086, nothing applied.
    QuestRecord done = plan.record;
    // The result 1 stands for a refusal here because it is not kSuccess. The lock index 33 must
    // come back in freed, and the record must keep its state so the player can try again.
    zone.PROTO_NC_QUEST_DB_DONE_ACK(QSC::QSC_DONE, done, 33, 1);
    EXPECT_EQ(zone.freed, std::vector<uint16_t>{33});
    EXPECT_TRUE(zone.applied.empty());
    EXPECT_FALSE(zone.RewardPending());
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::EndReady);
    EXPECT_EQ(zone.Of(17, 1).back().At<uint16_t>(2 + 13), QuestCode::kDatabaseRefused);

    // One cell short: 3073 and nothing asked.
    zone.Clear();
    zone.emptyCells = 1;
    ASSERT_EQ(zone.QuestEnd(1), 1);
    zone.QuestNext();
    zone.Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(1, 1);
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    EXPECT_TRUE(zone.rewards.empty());
    EXPECT_EQ(zone.Of(17, 1).back().At<uint16_t>(2 + 13), QuestCode::kNoRewardRoom);

    // Confirmed: applied, done, counted, and the dialog goes on to its last SAY.
    zone.Clear();
    zone.emptyCells = 2;
    ASSERT_EQ(zone.QuestEnd(1), 1);
    zone.QuestNext();
    zone.Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(1, 2);
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    ASSERT_EQ(zone.rewards.size(), 1u);
    EXPECT_EQ(zone.rewards[0].items[0].itemID, 201);
    zone.PROTO_NC_QUEST_DB_DONE_ACK(QSC::QSC_DONE, zone.rewards[0].record, 34, QuestCode::kSuccess);
    EXPECT_EQ(zone.applied, std::vector<uint16_t>{34});
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::Done);
    EXPECT_EQ(zone.questsCounted, 1);
    // SAY 3, then DONE reported to the client after the confirmation, then SAY 4. The DONE in the
    // middle shows that the answer itself resumed the script.
    EXPECT_EQ(zone.Statements(), (std::vector<uint32_t>{QSC::QSC_SAY, QSC::QSC_DONE, QSC::QSC_SAY}));
}

TEST_F(QuestZone, AnAnswerAppliesItsRecordButContinuesOnlyTheDialogThatAsked) {
    Load({{1, Scripted("SAY 1 NPC\nEND\n")}, {2, Scripted("END\n", "PROGRESS 5\nSAY 9 NPC\nEND\n")}});
    Put(2, QuestState::Doing);
    ASSERT_EQ(zone.QuestDoing(2), 1);
    zone.QuestNext();  // PROGRESS waits for the database
    // A copy, because the list it comes from is cleared before the answer is built from it.
    const Sent progress = zone.Of(17, 3).back();
    // Another dialog opens meanwhile (its SAY waits).
    ASSERT_EQ(zone.QuestStart(1), 1);
    zone.QuestNext();
    zone.Clear();
    QuestRecord r;
    memcpy(&r, progress.body.data() + 7, sizeof r);
    EXPECT_EQ(r.Progress, 5);
    // Arrives while quest 1 has the dialog. The record belongs to quest 2 and is stored there, but
    // the script that asked is no longer open, so nothing is run.
    zone.Recv_NC_QUEST_DB_SET_INFO_ACK(progress.At<uint8_t>(6), r, QuestCode::kSuccess);
    EXPECT_EQ(zone.FindRecord(2)->Progress, 5);
    // The client hears of the change; the waiting SAY of quest 1 is not run past.
    EXPECT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_PROGRESS});
    EXPECT_EQ(zone.CurrentQuest(), 1);
    EXPECT_TRUE(zone.Waiting());
}

// One slime kill is offered to four quests: two goals in quest 1 and one in quest 2 count, while
// the raid quest and the goal of use 2 do not. The wolf goal shows that the monster must match.
TEST_F(QuestZone, KillsCountGoalsOfTheSideAndReportOnePacket) {
    CQuestData::Quest a = Scripted("END\n"), b = Scripted("END\n"), raid = Scripted("END\n"), unused = Scripted("END\n");
    a.data.Action[0] = {1, 0, kZoneSlime, 1, 3, 0, 0};
    a.data.Action[1] = {1, 0, kZoneSlime, 1, 1, 0, 0};
    // Slots 2 and 3 instead of 0 and 1, to show that a count is kept under its goal's own slot.
    b.data.Action[2] = {1, 0, kZoneSlime, 1, 2, 0, 0};
    b.data.Action[3] = {1, 0, kZoneWolf, 1, 2, 0, 0};
    raid.data.Type = QUEST_DATA::kTypeRaid;
    raid.data.Action[0] = {1, 0, kZoneSlime, 1, 2, 0, 0};
    unused.data.Action[0] = {2, 0, kZoneSlime, 1, 2, 0, 0};  // a goal of use 2 is not counted
    // The drop reaction: 1 to 3 claws while 4 of 5 are held drops 1.
    a.data.EndItem[0] = {1, 0, 144, 5};
    a.data.ThenCount = 1;
    a.data.Then[0].Use = 1;
    a.data.Then[0].MobID = kZoneSlime;
    a.data.Then[0].ThenType = QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM;
    a.data.Then[0].ThenID = 144;
    a.data.Then[0].Rate = 1000000;
    a.data.Then[0].DropMin = 1;
    a.data.Then[0].DropMax = 3;
    Load({{1, a}, {2, b}, {3, raid}, {4, unused}});
    for (uint16_t id = 1; id <= 4; ++id) Put(id, QuestState::Doing);
    zone.lots[144] = 4;

    EXPECT_TRUE(zone.QuestPlayer_NPCMobKill(kZoneSlime, nullptr));
    ASSERT_EQ(zone.Of(17, 13).size(), 1u);
    const Sent notice = zone.Of(17, 13)[0];
    // One packet for the whole kill: a count byte, the monster at 1, then entries of four bytes
    // from offset 3, each beginning with its quest id. The ids at 3, 7 and 11 are 1, 1 and 2,
    // since quest 1 has two matching goals.
    ASSERT_EQ(notice.At<uint8_t>(0), 3);
    EXPECT_EQ(notice.At<uint16_t>(1), kZoneSlime);
    EXPECT_EQ(notice.At<uint16_t>(3), 1);
    EXPECT_EQ(notice.At<uint16_t>(7), 1);
    EXPECT_EQ(notice.At<uint16_t>(11), 2);
    EXPECT_EQ(zone.FindRecord(1)->GoalCount[0], 1);
    EXPECT_EQ(zone.FindRecord(1)->GoalCount[1], 1);
    EXPECT_EQ(zone.FindRecord(2)->GoalCount[2], 1);
    EXPECT_EQ(zone.FindRecord(3)->GoalCount[0], 0);  // not in a raid
    EXPECT_EQ(zone.FindRecord(4)->GoalCount[0], 0);
    // A single entry means a single drop: 5 needed less 4 held leaves 1, whatever amount from 1 to
    // 3 was drawn.
    EXPECT_EQ(zone.drops, std::vector<uint16_t>{144});

    // In a raid only the raid quest counts.
    zone.Clear();
    zone.raid = true;
    zone.QuestPlayer_NPCMobKill(kZoneSlime, nullptr);
    EXPECT_EQ(zone.FindRecord(3)->GoalCount[0], 1);
    // Still 1 from the first kill; had the raid kill counted for the ordinary quest, it would be
    // 2.
    EXPECT_EQ(zone.FindRecord(1)->GoalCount[0], 1);
}

// An ordinary quest and a repeatable one are given up by different requests, 17/9 and 17/3, and
// end in different states once confirmed.
TEST_F(QuestZone, GivingUp) {
    CQuestData::Quest repeat = Scripted("END\n");
    repeat.data.IsRepeat = 1;
    Load({{1, Scripted("SAY 1 NPC\nEND\n")}, {2, repeat}, {3, Scripted("END\n")}});
    Put(1, QuestState::Doing);
    Put(2, QuestState::Doing);
    Put(3, QuestState::Done);

    zone.QuestStart(1);
    zone.QuestNext();
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    zone.Clear();
    // The dialog ran at tick 1000, and this is the last tick at which giving up is still too
    // early. One tick later, at exactly the delay, it is allowed.
    zone.now += QuestCode::kGiveUpDelay - 1;
    zone.ClientGiveUp(1);
    ASSERT_EQ(zone.Of(17, 8).size(), 1u);
    EXPECT_EQ(zone.Of(17, 8)[0].At<uint16_t>(2), QuestCode::kGiveUpTooSoon);
    EXPECT_TRUE(zone.db.empty());

    zone.Clear();
    zone.now += 1;
    zone.ClientGiveUp(3);  // not in progress: no answer
    zone.ClientGiveUp(9);  // no record
    zone.ClientGiveUp(1);
    zone.ClientGiveUp(2);
    // Exactly one refusal for four requests: quest 9 gets it, quest 3 is ignored without a reply,
    // and quests 1 and 2 have gone to the database and are answered later.
    ASSERT_EQ(zone.Of(17, 8).size(), 1u);
    EXPECT_EQ(zone.Of(17, 8)[0].At<uint16_t>(2), QuestCode::kGiveUpNoRecord);
    ASSERT_EQ(zone.Of(17, 9).size(), 1u);
    EXPECT_EQ(zone.Of(17, 9)[0].At<uint16_t>(6), 1);
    ASSERT_EQ(zone.Of(17, 3).size(), 1u);
    EXPECT_EQ(zone.Of(17, 3)[0].At<uint8_t>(6), QuestCode::kRepeatGiveUp);

    zone.Recv_NC_QUEST_DB_GIVE_UP_ACK(1, QuestCode::kSuccess);
    // The record is kept and falls back to Read; it is not removed.
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::Read);
    ConfirmLastWrite();
    EXPECT_EQ(zone.FindRecord(2)->State, QuestState::Repeatable);
    EXPECT_EQ(zone.Of(17, 8).back().At<uint16_t>(2), QuestCode::kSuccess);
}

TEST_F(QuestZone, ScenarioStepsAndFilms) {
    Load({{1, Scripted("SCENARIO 15\nSAY 1 NPC\nEND\n")},
          {2, Scripted("SCENARIO 9\nIF RESULT == 0\nSAY 7 NPC\nEND\n")},
          {3, Scripted("SCENARIO 30\nEND\n")},
          {4, Scripted("CALLPS Film one\nSAY 1 NPC\nEND\n")}});
    struct Case {
        const char* what;
        uint16_t quest;
        std::vector<uint32_t> sent;
        bool open, waiting;
    };
    // The film case has to stay last: the checks after the loop use its open dialog and the
    // packets since its Clear. A case need not close its dialog, since the next QuestStart
    // replaces it.
    const Case cases[] = {
        {"15 does nothing and the dialog stays", 1, {}, true, false},
        {"9 whose class change gives 0: RESULT 0", 2, {QSC::QSC_SAY}, true, true},
        {"30 goes to the client and waits", 3, {QSC::QSC_SCENARIO}, true, true},
        {"CALLPS starts its film and stays", 4, {}, true, false},
    };
    for (const Case& c : cases) {
        zone.Clear();
        ASSERT_EQ(zone.QuestStart(c.quest), 1) << c.what;
        EXPECT_EQ(zone.QuestNext(), 1) << c.what;
        EXPECT_EQ(zone.Statements(), c.sent) << c.what;
        EXPECT_EQ(zone.CurrentQuest() != CQuestZone::kNoQuest, c.open) << c.what;
        EXPECT_EQ(zone.Waiting(), c.waiting) << c.what;
    }
    EXPECT_EQ(zone.announced, 0);
    // The film's argument is put together from the player's name, the handle 7 and the rest of the
    // CALLPS line after the film's name.
    EXPECT_EQ(zone.filmArgument, "Hero 7 one");
    // The film hands back its value: the dialog goes on.
    zone.PsEnd(4);
    EXPECT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_SAY});
    // The same film again on the map: 3088.
    zone.Clear();
    ASSERT_EQ(zone.QuestStart(4), 1);
    EXPECT_EQ(zone.QuestNext(), 0);
    ASSERT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_ERROR});
    EXPECT_EQ(zone.Of(17, 1)[0].At<uint16_t>(2 + 13), QuestCode::kFilmNotStarted);
    // PsEnd with no CALLPS open does nothing.
    zone.Clear();
    zone.PsEnd(1);
    EXPECT_TRUE(zone.client.empty());
}

// A job dungeon step asks the ring and leaves the dialog to the ring's
// answer; a mode that may not go answers at once with RESULT 2, which also
// raises the step's scenario event.
TEST_F(QuestZone, AJobDungeonStepWaitsForTheRingUnlessTheModeRefuses) {
    // Quest 2 waits for scenario 8 as an end condition. It takes no part in the dialog; its flag
    // shows whether the step raised its event.
    CQuestData::Quest watcher = Scripted("END\n");
    watcher.data.EndScenarioCheck = 1;
    watcher.data.EndScenario = 8;
    // A false IF skips the one statement after it. RESULT 2 runs the GOTO and says 7; any other
    // value skips it and says 8. The number of the SAY thus tells which way the script went.
    Load({{1, Scripted("SCENARIO 8\nIF RESULT == 2\nGOTO refused\nSAY 8 NPC\nEND\n:refused\nSAY 7 NPC\nEND\n")},
          {2, watcher}});
    Put(2, QuestState::Doing);

    ASSERT_EQ(zone.QuestStart(1), 1);
    EXPECT_EQ(zone.QuestNext(), 1);
    EXPECT_EQ(zone.dungeons, std::vector<std::string>{"1 Job1_Dn01 Promote/JobChange1"});
    EXPECT_TRUE(zone.client.empty()) << "nothing answers the dialog yet";
    EXPECT_EQ(zone.CurrentQuest(), 1);
    // The ring came back without a copy: value 0 goes on past the IF.
    zone.Recv_NC_QUEST_SCRIPT_CMD_ACK(1, QSC::QSC_SCENARIO, 0);
    EXPECT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_SAY});
    EXPECT_EQ(zone.Of(17, 1)[0].At<uint32_t>(2 + 5), 8u) << "the second SAY";
    EXPECT_EQ(zone.FindRecord(2)->Flags & QuestState::kFlagScenario, 0);

    // Modes 4 and 5 (the search answered 12482 itself): RESULT 2 at once.
    zone.Clear();
    // Ends the first round's dialog through its END, so the second starts with none open.
    zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    zone.Clear();
    zone.dungeonRefused = true;
    ASSERT_EQ(zone.QuestStart(1), 1);
    EXPECT_EQ(zone.QuestNext(), 1);
    EXPECT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_SAY});
    EXPECT_EQ(zone.Of(17, 1)[0].At<uint32_t>(2 + 5), 7u);
    EXPECT_NE(zone.FindRecord(2)->Flags & QuestState::kFlagScenario, 0) << "event 8 raised";
}

// The abnormal-state statements: set and reset go to the player's states;
// IS_ABSTATE puts what it finds in RESULT, an unknown name leaves RESULT.
TEST_F(QuestZone, AbnormalStateStatementsAndTheResultTheyLeave) {
    // The 5 is a marker. The unknown name must leave it alone, or the following IF would skip the
    // second IS_ABSTATE and the list of asked statements would be one short. After that RESULT is
    // the held value: 1 jumps to SAY 1, 0 skips the GOTO and says 2.
    Load({{1, Scripted("SET_ABSTATE StaQuestTest 3 2000\nRESET_ABSTATE StaQuestTest\n"
                       "SET RESULT 5\nIS_ABSTATE NoSuchState\nIF RESULT == 5\nIS_ABSTATE StaQuestTest\n"
                       "IF RESULT == 1\nGOTO held\nSAY 2 NPC\nEND\n:held\nSAY 1 NPC\nEND\n")}});
    for (int held : {1, 0}) {
        zone.Clear();
        zone.abstates.clear();
        zone.held = held;
        ASSERT_EQ(zone.QuestStart(1), 1);
        zone.QuestNext();
        const std::vector<std::pair<uint8_t, std::string>> asked = {{QSC::QSC_SET_ABSTATE, "StaQuestTest"},
                                                                    {QSC::QSC_RESET_ABSTATE, "StaQuestTest"},
                                                                    {QSC::QSC_IS_ABSTATE, "NoSuchState"},
                                                                    {QSC::QSC_IS_ABSTATE, "StaQuestTest"}};
        EXPECT_EQ(zone.abstates, asked) << held;
        ASSERT_EQ(zone.Statements(), std::vector<uint32_t>{QSC::QSC_SAY}) << held;
        EXPECT_EQ(zone.Of(17, 1)[0].At<uint32_t>(2 + 5), held ? 1u : 2u) << held;
        zone.ClientScriptAnswer(1, QSC::QSC_SAY, 0);
    }
}

// The client's report that a scene ended is accepted only against a scene the server sent, and
// uses it up: refused before the kill, accepted once after it, refused again when repeated.
TEST_F(QuestZone, AClientSceneCountsOnlyWhenItWasSent) {
    CQuestData::Quest q = Scripted("END\n");
    q.data.EndScenarioCheck = 1;
    q.data.EndScenario = 12;
    q.data.ThenCount = 1;
    q.data.Then[0].Use = 1;
    q.data.Then[0].MobID = kZoneSlime;
    q.data.Then[0].ThenType = QUEST_DATA::QUEST_ACTION_THEN_DO_SCENARIO;
    q.data.Then[0].ThenID = 12;
    Load({{1, q}});
    Put(1, QuestState::Doing);
    EXPECT_EQ(zone.ClientScenarioDone(12), 0);  // never sent
    EXPECT_EQ(zone.FindRecord(1)->Flags & QuestState::kFlagScenario, 0);
    // The kill triggers the quest's reaction, which sends scene 12 to the client as 17/14.
    zone.QuestPlayer_NPCMobKill(kZoneSlime, nullptr);
    ASSERT_EQ(zone.Of(17, 14).size(), 1u);
    EXPECT_EQ(zone.ClientScenarioDone(12), 1);
    EXPECT_NE(zone.FindRecord(1)->Flags & QuestState::kFlagScenario, 0);
    EXPECT_EQ(zone.Of(17, 12).size(), 1u);
    EXPECT_EQ(zone.ClientScenarioDone(12), 0);  // reported once
}

TEST_F(QuestZone, SaveListsAndTheDoneListInParts) {
    std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
    for (uint16_t id = 1; id <= 1700; ++id) quests.emplace_back(id, Scripted("END\n"));
    Load(quests);
    // Load made room for 64 records; this test needs 1700.
    ASSERT_TRUE(zone.Reserve(1700));
    for (uint16_t id = 1; id <= 1600; ++id) Put(id, QuestState::Done).EndTime = id;
    // Odd ids are in progress and even ones read, 50 of each from 1601 to 1700, so each save list
    // must pick its 50 from among 1600 done records.
    for (uint16_t id = 1601; id <= 1700; ++id) Put(id, id % 2 ? QuestState::Doing : QuestState::Read);
    zone.Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD(5, 4242);
    ASSERT_EQ(zone.wm.size(), 3u);
    // 1600 records at 799 per part give 799 + 799 + 2. The parts start at records 0, 799 and 1598,
    // and since ids run from 1 in list order, the last one begins with quest 1599.
    const uint16_t counts[3] = {799, 799, 2}, firsts[3] = {0, 799, 1598};
    for (int i = 0; i < 3; ++i) {
        const Sent& part = zone.wm[size_t(i)];
        EXPECT_EQ(part.At<uint16_t>(6), 1600);
        EXPECT_EQ(part.At<uint16_t>(8), 1600 * 10 + 12);
        EXPECT_EQ(part.At<uint16_t>(10), counts[i]);
        EXPECT_EQ(part.At<uint16_t>(12), firsts[i]);
        // A 14-byte head and 10 bytes per entry: 8004 bytes for a full part, 34 for the last.
        EXPECT_EQ(part.body.size(), 14u + counts[i] * 10u);
        EXPECT_EQ(part.At<uint16_t>(14), firsts[i] + 1);  // first entry's quest
    }
    std::vector<uint8_t> out(8192);
    EXPECT_EQ(zone.MakeStruct_NC_CHARSAVE_QUEST_DOING_REQ(out.data(), int(out.size())), 50);
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(zone.MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_READ_CMD(out.data(), int(out.size())), 50);
    // No done record: one part with no entries.
    zone.wm.clear();
    TestZone empty;
    empty.SetQuestData(&data_);
    empty.InitNewPlayer();
    empty.Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD(5, 1);
    ASSERT_EQ(empty.wm.size(), 1u);
    EXPECT_EQ(empty.wm[0].At<uint16_t>(10), 0);
}

TEST_F(QuestZone, ResetTimesAndReads) {
    Load({{1, Scripted("END\n")}, {2, Scripted("END\n")}});
    Put(2, QuestState::Doing);
    const uint32_t times[4] = {1, 2, 3, 4};
    zone.Recv_NC_QUEST_RESET_TIME_CMD(times);
    zone.Recv_NC_QUEST_RESET_TIME_ZONE_CMD(times);
    ASSERT_EQ(zone.Of(17, 30).size(), 2u);
    EXPECT_FALSE(zone.Of(17, 30)[0].direct);
    EXPECT_TRUE(zone.Of(17, 30)[1].direct);
    // The fourth of four 4-byte times, hence offset 12.
    EXPECT_EQ(zone.Of(17, 30)[1].At<uint32_t>(12), 4u);

    EXPECT_EQ(zone.Send_NC_QUEST_DB_READ_REQ(2), 0);  // in progress
    EXPECT_EQ(zone.Send_NC_QUEST_DB_READ_REQ(1), 1);
    zone.Recv_NC_QUEST_DB_READ_ACK(QuestCode::kSuccess, 1);
    EXPECT_EQ(zone.FindRecord(1)->State, QuestState::Read);
    zone.Recv_NC_QUEST_DB_READ_ACK(7, 2);
    ASSERT_EQ(zone.Of(17, 23).size(), 2u);
    // A success reaches the client as kReadAccepted and not as the database's own code, while a
    // failure such as 7 is passed on unchanged with its quest id. The two also differ in being
    // sent direct or not.
    EXPECT_EQ(zone.Of(17, 23)[0].At<uint16_t>(0), QuestCode::kReadAccepted);
    EXPECT_FALSE(zone.Of(17, 23)[0].direct);
    EXPECT_EQ(zone.Of(17, 23)[1].At<uint16_t>(0), 7);
    EXPECT_EQ(zone.Of(17, 23)[1].At<uint16_t>(2), 2);
    EXPECT_TRUE(zone.Of(17, 23)[1].direct);
}

} // namespace

namespace {

// The quest clock runs only through the player's routine, under a work mark
// raised by a confirmed timed accept; time before the accept is not counted.
TEST_F(QuestZone, ATimedQuestRaisesTheRoutineMarkAndItsClockCountsFromTheAccept) {
    platform::ManualClock clock;
    platform::SetClock(&clock);
    CQuestData::Quest timed = Scripted("ACCEPT\nEND\n");
    timed.data.TimeLimitCheck = 1;
    timed.data.TimeLimit = 30;
    Load({{1, timed}});
    EXPECT_FALSE(zone.Routine());
    // If idle time counted, these 500 seconds would already exceed the limit of 30 when the quest
    // is accepted.
    clock.SetWall(clock.WallSeconds() + 500);  // idle before the accept

    EXPECT_EQ(zone.QuestPlayer_NPCClick(kZoneNpc), 1);
    ConfirmLastWrite();
    ASSERT_NE(zone.FindRecord(1), nullptr);
    EXPECT_EQ(zone.clockRaised, 1);
    EXPECT_EQ(zone.FindRecord(1)->Clock, 0);
    EXPECT_TRUE(zone.Routine());
    // The upper bounds leave room for one extra second counted around the accept: at most 1 here,
    // and 10 or 11 after ten more seconds.
    EXPECT_LE(zone.FindRecord(1)->Clock, 1);
    clock.SetWall(clock.WallSeconds() + 10);
    EXPECT_TRUE(zone.Routine());
    EXPECT_GE(zone.FindRecord(1)->Clock, 10);
    EXPECT_LE(zone.FindRecord(1)->Clock, 11);

    // No timed record in progress left: the routine lets the mark go down.
    zone.FindRecord(1)->State = QuestState::Failed;
    EXPECT_FALSE(zone.Routine());
    // The clock is local to this test, so the platform has to let go of it before the test
    // returns.
    platform::SetClock(nullptr);
}

} // namespace
