// Rewards, the database's answers, the scenario steps, films, reset times
// and the packets the engine sends.
#include "script/CQuestZone.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/CQuestData.h"
#include "server/ProtocolPacket.h"
#include "world/PacketBuild.h"

using QSC = CQuestParserScript;

// ---- rewards ----

bool CQuestZone::QuestCheckSelectReward(uint16_t quest, int32_t index) {
    const QUEST_DATA* q = QuestOf(quest);
    // An unknown quest passes here, while QuestCheckReward below answers false for one.
    if (q == nullptr) return true;
    bool any = false;
    for (const QUEST_DATA::RewardEntry& r : q->Reward) any = any || r.RewardUse == QUEST_DATA::QRU_SELECTABLE;
    // When the quest has no selectable reward the index is never looked at, so even -1 passes.
    // Once there is one, the index must point at a selectable entry: with choices in slots 2 and
    // 3, index 1 is refused and index 3 accepted.
    if (!any) return true;
    return index >= 0 && index < QUEST_DATA::kRewardCount && q->Reward[index].RewardUse == QUEST_DATA::QRU_SELECTABLE;
}

// Counts the inventory cells the reward would need: entries of type 2 or 5 that are either given
// to everyone or the chosen selectable one. With one primary item and selectable items in slots 1
// and 2, index 2 gives n = 2, so two empty cells are needed.
bool CQuestZone::QuestCheckReward(uint16_t quest, int32_t index, uint32_t usableSize) {
    const QUEST_DATA* q = QuestOf(quest);
    if (q == nullptr) return false;
    uint32_t n = 0;
    for (int i = 0; i < QUEST_DATA::kRewardCount; ++i) {
        const QUEST_DATA::RewardEntry& r = q->Reward[i];
        const bool cell = r.RewardType == 2 || r.RewardType == 5;
        if (cell && (r.RewardUse == QUEST_DATA::QRU_PERIMARY || (r.RewardUse == QUEST_DATA::QRU_SELECTABLE && i == index)))
            ++n;
    }
    return QuestCheckRewardInven(n, usableSize);
}

// Compares against wholly empty cells only, one per item whatever its lot. A count of 0 passes
// even with a full inventory.
bool CQuestZone::QuestCheckRewardInven(uint32_t count, uint32_t usableSize) {
    (void)usableSize;
    return GetQuestPlayerEmptyInventory() >= count;
}

// Gathers all that one reward consists of without changing the player's state. A quest that is
// unknown or not held gives false, and the caller's plan is then left as it was.
bool CQuestZone::MakeRewardPlan(uint16_t quest, int32_t index, RewardPlan* plan) {
    const QUEST_DATA* q = QuestOf(quest);
    const QuestRecord* held = FindRecord(quest);
    if (q == nullptr || held == nullptr) return false;
    *plan = RewardPlan{};
    plan->quest = quest;
    plan->record = *held;
    // Only the copy in the plan is marked done. The player's own record keeps its state until an
    // answer handler calls MarkDoneByID, so a refused request leaves nothing to undo.
    MarkDone(plan->record);
    for (int i = 0; i < QUEST_DATA::kRewardCount; ++i) {
        const QUEST_DATA::RewardEntry& r = q->Reward[i];
        if (r.RewardUse == QUEST_DATA::QRU_NONE) continue;
        if (r.RewardUse == QUEST_DATA::QRU_SELECTABLE && i != index) continue;
        switch (r.RewardType) {
        case 0: plan->exp = r.RewardValue; break;
        case 1: plan->money = r.RewardValue; break;
        case 4: plan->fame = r.RewardValue; break;
        case 2: plan->items.push_back({r.ItemID(), r.ItemLot()}); break;
        case 7:
            plan->titleType = r.TitleType();
            plan->titleLevel = r.TitleLevel();
            // A title level above 3 cancels the title by clearing its type. Type 6 with level 4
            // ends as type 0 while the level stays 4, so readers of the plan must test the type
            // first.
            if (plan->titleType != 0 && plan->titleLevel > 3) plan->titleType = 0;
            break;
        default: break;
        }
    }
    return true;
}

// Starts a reward and leaves the outcome to the answer handlers. One reward runs at a time: a
// pending one or a busy lock list refuses the call before any plan is made.
bool CQuestZone::QuestTakeReward(uint16_t quest, int32_t index) {
    if (!HasPlayer() || RewardPending() || LockListBusy()) return false;
    RewardPlan plan;
    if (!MakeRewardPlan(quest, index, &plan)) return false;
    // Nothing is held before the request is known to fit and to leave.
    if (!SendRewardRequest(plan)) return false;
    // Both flags are set before QuestNext, so the script already sees the dialog as waiting and a
    // second reward as blocked.
    waiting_ = 1;
    SetRewardPending(true);
    QuestNext();
    return true;
}

// ---- the database's answers ----

bool CQuestZone::AnswerIsForDialog(uint16_t quest, uint32_t kind) const {
    // Tells whether an answer belongs to the statement the dialog stands on. The quest ID sits at
    // offset 5 of the statement. Only the low bytes of the codes are compared because the request
    // carries the code cut to one byte: a code of 0x0103 went out as 3 and still matches kind 3.
    return currentQuest_ != kNoQuest && statement_.Get16(5) == quest && (statement_.Code & 0xFF) == (kind & 0xFF);
}

// Applies a quest change once the database has agreed to it. The order is: release the flags,
// change the record, tell the client, write the game log for an accept, and only then move the
// dialog on.
void CQuestZone::Recv_NC_QUEST_DB_SET_INFO_ACK(uint8_t kind, const QuestRecord& record, uint16_t result) {
    // Cleared for every kind and result, since QuestTakeReward refuses while it is set and a
    // refused change would otherwise block later rewards.
    SetRewardPending(false);
    // A done answer also releases a dialog that stands on a done statement, even if that statement
    // carries another quest ID.
    const bool forDialog =
        AnswerIsForDialog(record.QuestID, kind) ||
        (kind == QSC::QSC_DONE && currentQuest_ != kNoQuest && statement_.Code == QSC::QSC_DONE);
    if (forDialog) waiting_ = 0;
    // Handled before the general result test because the client gets a give-up answer in either
    // case. Success is reported only if the database agreed and the record is still held; a
    // missing record leaves the refusal code in place.
    if (kind == QuestCode::kRepeatGiveUp) {
        uint16_t code = QuestCode::kGiveUpRepeatRefused;
        if (result == QuestCode::kSuccess) {
            if (QuestRecord* r = FindRecord(record.QuestID)) {
                r->State = QuestState::Repeatable;
                ClearRunFields(*r);
                code = QuestCode::kSuccess;
            }
        }
        Send_NC_QUEST_GIVE_UP_ACK(record.QuestID, code);
        return;
    }
    // The record has not been touched yet, so a refusal needs no rollback. The client hears of it
    // only when its open dialog was waiting for this answer.
    if (result != QuestCode::kSuccess) {
        char line[200];
        snprintf(line, sizeof line,
                 "ERROR - CQuestZone::Recv_NC_QUEST_DB_SET_INFO_ACK, ErrorType=%u, ParsingQuestID=%u, CMDQuestID=%u "
                 "CMDQuestStatus=%u",
                 unsigned(result), unsigned(currentQuest_), unsigned(record.QuestID), unsigned(record.State));
        g_Assert.ac_AssertFail(line, int(CharNo()));
        if (forDialog) Send_QUEST_ERROR_TO_CLIENT(QuestCode::kDatabaseRefused);
        return;
    }
    bool applied = false;
    switch (kind) {
    case QSC::QSC_ACCEPT:
        applied = ApplyAccept(record.QuestID);
        // The accepted quest may be the first one with a time limit, in which case the quest clock
        // has to be started now.
        if (applied) ClockWorkCheck();
        break;
    case QSC::QSC_CANCEL: applied = ApplyCancel(record.QuestID); break;
    case QSC::QSC_PROGRESS: applied = ApplyProgress(record.QuestID, record.Progress); break;
    case QSC::QSC_FAILED: applied = ApplyFailed(record.QuestID); break;
    case QSC::QSC_DONE: {
        const QUEST_DATA* q = QuestOf(record.QuestID);
        applied = MarkDoneByID(record.QuestID);
        // Repeatable quests stay out of the done count, and so does a record that could not be
        // marked.
        if (applied && q != nullptr && q->IsRepeat == 0) CountQuestDone();
        break;
    }
    case QSC::QSC_ABORT: applied = ApplyAbort(record.QuestID); break;
    default: {
        char line[160];
        snprintf(line, sizeof line, "ERROR, Recv_NC_QUEST_DB_SET_INFO_ACK, QUEST UN-DRIVED COMMAND=%u, QuestID=%u",
                 unsigned(kind), unsigned(record.QuestID));
        g_Assert.ac_AssertFail(line, 0);
        if (forDialog) Send_QUEST_ERROR_TO_CLIENT(QuestCode::kDatabaseRefused);
        return;
    }
    }
    // The client is told with a statement built from zero: the kind as code, the quest ID at
    // offset 5 and, for progress, the new value at offset 7.
    if (applied) {
        QuestStatement told{};
        told.Code = kind;
        told.Put16(5, record.QuestID);
        if (kind == QSC::QSC_PROGRESS) told.Put8(7, record.Progress);
        // Send_NC_QUEST_SCRIPT_CMD_REQ stamps withoutNPC_ into what it sends. This notice must
        // carry 0, so the flag is put aside for the one call and restored for the dialog.
        const uint8_t flag = withoutNPC_;
        withoutNPC_ = 0;
        Send_NC_QUEST_SCRIPT_CMD_REQ(record.QuestID, told);
        withoutNPC_ = flag;
    }
    if (kind == QSC::QSC_ACCEPT && applied) {
        PacketBuilder<32> out;
        PacketBuild b(out, 50, 15);
        const QUEST_DATA* q = QuestOf(record.QuestID);
        // 0xFFFF is logged when the quest is unknown or does not check its start NPC.
        const uint16_t npc = q != nullptr && q->StartNPCCheck != 0 ? q->StartNPC : 0xFFFF;
        b.u32(UserNo()).u32(CharNo()).u16(record.QuestID).u8(OwnZone()).u16(npc);
        if (b.pb_Finish()) ToGameLog(out);
        else g_Assert.ac_AssertFail("CQuestZone::Recv_NC_QUEST_DB_SET_INFO_ACK : Packet Too Long", b.pb_Length());
    }
    // Comes last so that the next script step finds the record already changed and the client
    // already told.
    if (forDialog) QuestNext();
}

void CQuestZone::NC_QUEST_DB_CLEAR_ACK(uint16_t quest, uint16_t result) {
    // The open statement must carry this quest ID. Otherwise the client gets the clear error and
    // no record is removed, whatever the result was.
    if (currentQuest_ == kNoQuest || statement_.Get16(5) != quest) {
        Send_QUEST_ERROR_TO_CLIENT(QuestCode::kClearFailed);
        return;
    }
    if (result != QuestCode::kSuccess) {
        char line[160];
        snprintf(line, sizeof line, "ERROR - CQuestZone::NC_QUEST_DB_CLEAR_ACK, ErrorType=%u, QuestID=%u",
                 unsigned(result), unsigned(quest));
        g_Assert.ac_AssertFail(line, int(CharNo()));
        Send_QUEST_ERROR_TO_CLIENT(QuestCode::kClearFailed);
        return;
    }
    // The record goes before QuestNext, so the following script step no longer finds the quest.
    RemoveRecord(quest);
    waiting_ = 0;
    QuestNext();
}

// Finishes a reward whose items and done mark were answered together. The locks under lockIndex
// are settled first, freed on refusal or applied on success, and the quest is marked done after
// that.
void CQuestZone::PROTO_NC_QUEST_DB_DONE_ACK(uint8_t kind, const QuestRecord& record, uint16_t lockIndex,
                                            uint16_t result) {
    if (result != QuestCode::kSuccess) {
        char line[160];
        snprintf(line, sizeof line, "ERROR - CQuestZone::Recv_NC_QUEST_DB_SET_INFO_ACK, ErrorType=%u, CMDQuestID=%u",
                 unsigned(result), unsigned(record.QuestID));
        g_Assert.ac_AssertFail(line, int(CharNo()));
        FreeLocks(lockIndex);
        if (AnswerIsForDialog(record.QuestID, QSC::QSC_DONE)) Send_QUEST_ERROR_TO_CLIENT(QuestCode::kDatabaseRefused);
        SetRewardPending(false);
        return;
    }
    // A failure here is only logged. The database has already reported success, so the quest is
    // still marked done and the dialog still goes on.
    if (!ApplyLocks(lockIndex)) {
        char line[80];
        snprintf(line, sizeof line, "CQuestZone::Recv_NC_ITEMDB_QUESTREWARD_ACK : %u", unsigned(lockIndex));
        g_Assert.ac_AssertFail(line, 0);
    }
    const bool forDialog = AnswerIsForDialog(record.QuestID, QSC::QSC_DONE);
    if (forDialog) waiting_ = 0;
    const QUEST_DATA* q = QuestOf(record.QuestID);
    if (MarkDoneByID(record.QuestID)) {
        if (q != nullptr && q->IsRepeat == 0) CountQuestDone();
        QuestStatement told{};
        told.Code = kind;
        told.Put16(5, record.QuestID);
        const uint8_t flag = withoutNPC_;
        // As for the other notices, the flag is zero only while this statement is being sent.
        withoutNPC_ = 0;
        Send_NC_QUEST_SCRIPT_CMD_REQ(record.QuestID, told);
        withoutNPC_ = flag;
    }
    // Must fall before QuestNext: QuestTakeReward refuses while it is set, and the script may go
    // on to another reward.
    SetRewardPending(false);
    if (forDialog) QuestNext();
}

// First half of a reward in two steps. Once the items are settled, a done copy of the record goes
// to the database, and Recv_NC_QUEST_DB_SET_INFO_ACK marks the real record when that answer
// arrives. Success has its own code here, kRewardSuccess instead of kSuccess.
void CQuestZone::Recv_NC_ITEMDB_QUESTREWARD_ACK(uint16_t lockIndex, uint16_t quest, uint16_t result) {
    if (result != QuestCode::kRewardSuccess) {
        FreeLocks(lockIndex);
        if (AnswerIsForDialog(quest, QSC::QSC_DONE)) Send_QUEST_ERROR_TO_CLIENT(QuestCode::kDatabaseRefused);
        SetRewardPending(false);
        return;
    }
    if (!ApplyLocks(lockIndex)) {
        char line[80];
        snprintf(line, sizeof line, "CQuestZone::Recv_NC_ITEMDB_QUESTREWARD_ACK : %u", unsigned(lockIndex));
        g_Assert.ac_AssertFail(line, 0);
    }
    if (const QuestRecord* r = FindRecord(quest)) {
        QuestRecord copy = *r;
        // The copy is marked, not the held record, which stays as it is if the database refuses.
        // The pending flag also stays set until the answer to this request clears it.
        MarkDone(copy);
        const bool forDialog = AnswerIsForDialog(quest, QSC::QSC_DONE);
        if (forDialog) waiting_ = 1;
        Send_NC_QUEST_DB_SET_INFO_REQ(copy, uint8_t(QSC::QSC_DONE));
        if (forDialog) QuestNext();
    }
}

// On success the quest is stored again as merely read, in a record that is zero apart from its ID
// and state. The client gets the database's code in both cases.
void CQuestZone::Recv_NC_QUEST_DB_GIVE_UP_ACK(uint16_t quest, uint16_t result) {
    if (result == QuestCode::kSuccess) {
        QuestRecord r{};
        r.QuestID = quest;
        r.State = QuestState::Read;
        PutRecord(r);
    }
    Send_NC_QUEST_GIVE_UP_ACK(quest, result);
}

// The quest becomes read only after the database has stored it. Success is translated to
// kReadAccepted for the client, while other codes pass through unchanged.
void CQuestZone::Recv_NC_QUEST_DB_READ_ACK(uint16_t result, uint16_t quest) {
    if (result == QuestCode::kSuccess) {
        QuestRecord r{};
        r.QuestID = quest;
        r.State = QuestState::Read;
        PutRecord(r);
        Send_NC_QUEST_READ_ACK(QuestCode::kReadAccepted, quest);
        return;
    }
    Send_NC_QUEST_READ_ACK(result, quest);
}

// ---- scenario steps ----

namespace {

// Ties a scenario number to the cluster and the film handed to FindJobDungeon.
struct QuestJobDungeon {
    uint16_t number;
    const char* cluster;
    const char* film;
};
constexpr QuestJobDungeon kQuestJobDungeons[] = {
    {8, "Job1_Dn01", "Promote/JobChange1"},
    {11, "Ves", "Promote/JobChange2-1"},
    {12, "Job2_Dn01", "Promote/Job2_Gamb/Job2_Gamb"},
    {13, "Job2_Dn02", "Promote/Job2_Forest/Job2_Forest"},
};
// Ties a scenario number to the class handed to ThirdPromote.
struct QuestThirdPromote {
    uint16_t number;
    uint8_t cls;
};
// The classes do not simply rise with the numbers: 18 gives 10 but 19 gives 9. Number 26 has no
// entry, so it is passed on to the client like an ordinary scenario.
constexpr QuestThirdPromote kQuestThirdPromotes[] = {{16, 4},  {17, 5},  {18, 10}, {19, 9},  {20, 15}, {21, 14},
                                                     {22, 19}, {23, 20}, {24, 24}, {25, 25}, {27, 27}};

} // namespace

// Sorts a scenario by its number, which sits at offset 5 of the statement. Job dungeons and
// promotions are handled on the server, the numbers left over are sent to the client. It returns 0
// without a player; the numbered branches return 1 even when their step fails.
int CQuestZone::QuestPlayer_ScenarioRun(uint16_t quest, const QuestStatement& statement) {
    if (!HasPlayer()) return 0;
    const uint16_t number = statement.Get16(5);
    for (const QuestJobDungeon& j : kQuestJobDungeons)
        if (j.number == number) {
            // If the search starts, nothing is answered here and JobDungeonAnswer delivers the
            // value later. If it does not, the script gets 2 at once so that it is not left
            // waiting.
            if (!FindJobDungeon(quest, j.cluster, j.film)) ScenarioAnswer(2);
            return 1;
        }
    if (number == 9 || number == 14) {
        // A class of 0 means no change took place: nothing is announced and the script is answered
        // 0 instead of 1.
        const uint8_t cls = FirstJobChange();
        if (cls != 0) AnnouncePromote(cls);
        ScenarioAnswer(cls != 0 ? 1 : 0);
        return 1;
    }
    if (number == 15) return 1;
    for (const QuestThirdPromote& t : kQuestThirdPromotes)
        if (t.number == number) {
            ThirdPromote(quest, t.cls);
            return 1;
        }
    // The client plays this scenario, so the dialog is marked as waiting before the statement
    // leaves.
    waiting_ = 1;
    Send_NC_QUEST_SCRIPT_CMD_REQ(quest, statement);
    return 1;
}

// Brings the late result of a dungeon search back to the script. If the player has meanwhile
// closed the dialog or moved to another quest or statement, the value is dropped.
void CQuestZone::JobDungeonAnswer(uint16_t quest, uint8_t code, uint32_t value) {
    // Only the dialog that asked goes on.
    if (currentQuest_ != quest || code != QSC::QSC_SCENARIO || statement_.Code != QSC::QSC_SCENARIO) return;
    waiting_ = 0;
    ScenarioAnswer(value);
}

// The client gets an acknowledgement only if CheckScenarioDone accepts the event. An event that
// changes nothing still returns 1, so 0 means no player or a packet that could not be built.
int CQuestZone::QuestPlayer_ScenarioDone_Server(uint16_t event) {
    if (!HasPlayer()) return 0;
    if (CheckScenarioDone(event)) return Send_NC_QUEST_CLIENT_SCENARIO_DONE_ACK(event);
    return 1;
}

// Accepts a finished scene only if Send_NC_QUEST_SCENARIO_RUN_CMD listed it, and uses up one entry
// per report. With 7, 9, 7 open, a report of 7 leaves 9, 7, so a scene sent twice may be reported
// twice and no more.
int CQuestZone::ClientScenarioDone(uint16_t scene) {
    for (size_t i = 0; i < openScenes_.size(); ++i)
        if (openScenes_[i] == scene) {
            openScenes_.erase(openScenes_.begin() + ptrdiff_t(i));
            return QuestPlayer_ScenarioDone_Server(scene);
        }
    g_Assert.ac_AssertFail("CQuestZone::ClientScenarioDone : scene not sent", scene);
    return 0;
}

// Starts a film with the player's name, the handle and the argument as one text, separated by
// spaces. Text beyond 95 characters is cut off by snprintf. A film that is already playing is
// refused.
bool CQuestZone::PsStart(const char* film, const char* argument) {
    if (!HasPlayer() || FilmPlaying(film)) return false;
    char text[96];
    snprintf(text, sizeof text, "%s %d %s", PlayerName(), int(Handle()), argument);
    filmAnswer_ = PlayFilm(film, text);
    // -1 stands for no film, the value PsEnd tests. filmName_ is written only after a successful
    // start, so a failed one keeps the earlier name.
    if (filmAnswer_ == -1) return false;
    snprintf(filmName_, sizeof filmName_, "%s", film);
    return true;
}

void CQuestZone::PsEnd(uint32_t value) {
    if (!HasPlayer()) return;
    // Only while the CALLPS that started the film is the open statement.
    if (currentQuest_ == kNoQuest || statement_.Code != QSC::QSC_CALLPS || filmAnswer_ == -1) return;
    // Reset before the script runs on, so a second end report for the same film is ignored. The
    // value has to be in the result register before QuestNext, where the next statement can read
    // it.
    filmAnswer_ = -1;
    script_.m_Register[QSC::OP_RESULT] = value;
    QuestNext();
}

// An array parameter is only a pointer in C++, so the caller must supply at least kResetTimes
// values. The times are stored even if the send fails, and having no player counts as such a
// failure.
void CQuestZone::Recv_NC_QUEST_RESET_TIME_CMD(const uint32_t times[4]) {
    for (int i = 0; i < kResetTimes; ++i) ResetTime[i] = times[i];
    if (!Send_NC_QUEST_RESET_TIME_ZONE_CMD(false)) g_Assert.ac_AssertFail("CQuestZone::Recv_NC_QUEST_RESET_TIME_CMD", 0);
}

void CQuestZone::Recv_NC_QUEST_RESET_TIME_ZONE_CMD(const uint32_t times[4]) {
    for (int i = 0; i < kResetTimes; ++i) ResetTime[i] = times[i];
    // Differs from the handler above only in asking for direct sending.
    if (!Send_NC_QUEST_RESET_TIME_ZONE_CMD(true))
        g_Assert.ac_AssertFail("CQuestZone::Recv_NC_QUEST_RESET_TIME_ZONE_CMD", 0);
}

bool CQuestZone::Send_NC_QUEST_RESET_TIME_ZONE_CMD(bool direct) {
    if (!HasPlayer()) return false;
    PacketBuilder<32> out;
    PacketBuild b(out, 17, 30);
    for (int i = 0; i < kResetTimes; ++i) b.u32(ResetTime[i]);
    if (!b.pb_Finish()) return false;
    ToClient(out, direct);
    return true;
}

// ---- builders ----

#define QUEST_CLIENT_PACKET(command, direct, name, ...)                                        \
    do {                                                                                        \
        if (!HasPlayer()) return 0;                                                             \
        PacketBuilder<> out;                                                                    \
        PacketBuild b(out, 17, command);                                                        \
        __VA_ARGS__;                                                                            \
        if (!b.pb_Finish()) {                                                                   \
            g_Assert.ac_AssertFail(name " : Packet Too Long", b.pb_Length());                   \
            return 0;                                                                           \
        }                                                                                       \
        ToClient(out, direct);                                                                  \
        return 1;                                                                               \
    } while (0)

int CQuestZone::Send_NC_QUEST_SCRIPT_CMD_REQ(uint16_t quest, const QuestStatement& statement) {
    // The caller's statement is const, so the NPC flag is stamped into a copy. The whole struct
    // then goes out as raw bytes, which makes its memory layout part of the packet format:
    // changing a field changes what the client reads.
    QuestStatement copy = statement;
    copy.WithoutNPC = withoutNPC_;
    QUEST_CLIENT_PACKET(1, false, "CQuestZone::Send_NC_QUEST_SCRIPT_CMD_REQ", b.u16(quest).bytes(&copy, sizeof copy));
}

int CQuestZone::Send_NC_QUEST_GIVE_UP_ACK(uint16_t quest, uint16_t code) {
    QUEST_CLIENT_PACKET(8, false, "CQuestZone::Send_NC_QUEST_GIVE_UP_ACK", b.u16(quest).u16(code));
}

int CQuestZone::Send_NC_QUEST_CLIENT_SCENARIO_DONE_ACK(uint16_t event) {
    QUEST_CLIENT_PACKET(12, false, "CQuestZone::Send_NC_QUEST_CLIENT_SCENARIO_DONE_ACK", b.u16(event));
}

int CQuestZone::Send_NC_QUEST_SCENARIO_RUN_CMD(uint16_t scene) {
    // At the limit the oldest scene is forgotten to make room. If the client reports that one
    // later, ClientScenarioDone no longer finds it and returns 0.
    if (openScenes_.size() >= kMostOpenScenes) openScenes_.erase(openScenes_.begin());
    openScenes_.push_back(scene);
    QUEST_CLIENT_PACKET(14, false, "CQuestZone::Send_NC_QUEST_SCENARIO_RUN_CMD", b.u16(scene));
}

int CQuestZone::Send_NC_QUEST_SELECT_START_ACK(uint16_t npc, uint16_t quest, uint16_t code) {
    QUEST_CLIENT_PACKET(16, false, "CQuestZone::Send_NC_QUEST_SELECT_START_ACK", b.u16(npc).u16(quest).u16(code));
}

int CQuestZone::Send_NC_QUEST_REWARD_NEED_SELECT_ITEM_CMD(uint16_t quest) {
    QUEST_CLIENT_PACKET(18, false, "CQuestZone::Send_NC_QUEST_REWARD_NEED_SELECT_ITEM_CMD", b.u16(quest));
}

int CQuestZone::Send_NC_QUEST_START_ACK(uint16_t code) {
    QUEST_CLIENT_PACKET(21, true, "CQuestZone::Send_NC_QUEST_START_ACK", b.u16(code));
}

int CQuestZone::Send_NC_QUEST_READ_ACK(uint16_t code, uint16_t quest) {
    // Refusals are sent directly, an accepted read is not.
    QUEST_CLIENT_PACKET(23, code != QuestCode::kReadAccepted, "CQuestZone::Send_NC_QUEST_READ_ACK",
                        b.u16(code).u16(quest));
}

int CQuestZone::Send_NC_QUEST_NOTIFY_MOB_KILL_CMD(const std::vector<std::pair<uint16_t, uint16_t>>& notices) {
    // The count is one byte: at most 255 pairs go out.
    const size_t n = notices.size() > 255 ? 255 : notices.size();
    // The macro pastes its remaining arguments as statements, so a loop can stand here after the
    // count. A full list takes 1 + 255 * 4 = 1021 bytes of payload.
    QUEST_CLIENT_PACKET(13, false, "CQuestZone::Send_NC_QUEST_NOTIFY_MOB_KILL_CMD", b.u8(uint8_t(n));
                        for (size_t i = 0; i < n; ++i) b.u16(notices[i].first).u16(notices[i].second));
}

#define QUEST_DB_PACKET(command, name, ...)                                                     \
    do {                                                                                        \
        if (!HasPlayer()) return 0;                                                             \
        PacketBuilder<128> out;                                                                 \
        PacketBuild b(out, 17, command);                                                        \
        b.u16(Handle()).u32(CharNo());                                                          \
        __VA_ARGS__;                                                                            \
        if (!b.pb_Finish()) {                                                                   \
            g_Assert.ac_AssertFail(name " : Packet Too Long", b.pb_Length());                   \
            return 0;                                                                           \
        }                                                                                       \
        return ToGameDB(out) ? 1 : 0;                                                           \
    } while (0)

int CQuestZone::Send_NC_QUEST_DB_SET_INFO_REQ(const QuestRecord& record, const QuestStatement& statement) {
    // Only the low byte of the code travels, which is why AnswerIsForDialog compares low bytes.
    return Send_NC_QUEST_DB_SET_INFO_REQ(record, uint8_t(statement.Code));
}

int CQuestZone::Send_NC_QUEST_DB_SET_INFO_REQ(const QuestRecord& record, uint8_t kind) {
    // The macro has already written the handle and the character number ahead of these fields. The
    // record follows as raw bytes, so its layout is shared with the database side.
    QUEST_DB_PACKET(3, "CQuestZone::Send_NC_QUEST_DB_SET_INFO_REQ", b.u8(kind).bytes(&record, sizeof record));
}

int CQuestZone::Send_NC_QUEST_DB_CLEAR_REQ(uint16_t quest) {
    QUEST_DB_PACKET(5, "CQuestZone::Send_NC_QUEST_DB_CLEAR_REQ", b.u16(quest));
}

int CQuestZone::Send_NC_QUEST_DB_GIVE_UP_REQ(uint16_t quest) {
    QUEST_DB_PACKET(9, "CQuestZone::Send_NC_QUEST_DB_GIVE_UP_REQ", b.u16(quest));
}

int CQuestZone::Send_NC_QUEST_DB_READ_REQ(uint16_t quest) {
    const QUEST_DATA* q = QuestOf(quest);
    if (q == nullptr) return 0;
    const uint8_t s = QuestSituation(*q);
    // A successful answer puts a blank record in the read state, which must not happen to a quest
    // that is finished or under way.
    if (s == QuestState::Done || s == QuestState::Doing || s == QuestState::Failed || s == QuestState::EndReady) return 0;
    QUEST_DB_PACKET(24, "CQuestZone::Send_NC_QUEST_DB_READ_REQ", b.u16(quest));
}

// ---- save lists ----

int CQuestZone::MakeStruct_NC_CHARSAVE_QUEST_DOING_REQ(uint8_t* out, int room) const {
    // Without room for the two header bytes nothing is written at all, so the caller must not read
    // the buffer after such a 0.
    if (room < 2) return 0;
    int n = 0;
    // The bound is tested for the record about to be added: a room of 2 + 2 * kRecordSize takes
    // exactly two. Further records are left out silently.
    for (int32_t i = 0; i < Count() && n < 249 && 2 + (n + 1) * int(kRecordSize) <= room; ++i) {
        const QuestRecord* r = GetRecord(i);
        // Relies on the numeric order of the states: Doing, EndReady and whatever lies between
        // them are saved. A new state value inserted in that range would be saved too.
        if (r->State < QuestState::Doing || r->State > QuestState::EndReady) continue;
        memcpy(out + 2 + size_t(n++) * kRecordSize, r, kRecordSize);
    }
    out[0] = 1;
    out[1] = uint8_t(n);
    return n;
}

int CQuestZone::MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD(uint8_t* out, int room) const {
    // The count is one byte: the same bound as the database's list.
    return MakeStruct_NC_CHARSAVE_QUEST_DOING_REQ(out, room);
}

int CQuestZone::MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_READ_CMD(uint8_t* out, int room) const {
    if (room < 2) return 0;
    uint16_t n = 0;
    // The list holds at most 3995 IDs, or 2 + 3995 * 2 = 7992 bytes. A room of 10 takes four.
    for (int32_t i = 0; i < Count() && n < 3995 && 2 + (n + 1) * 2 <= room; ++i) {
        const QuestRecord* r = GetRecord(i);
        if (r->State == QuestState::Read) memcpy(out + 2 + size_t(n++) * 2, &r->QuestID, 2);
    }
    // The count is known only after the loop, so its two bytes at the front are filled in last.
    memcpy(out, &n, 2);
    return n;
}

int CQuestZone::MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_REPEAT_CMD(uint8_t* out, int room) const {
    if (room < 2) return 0;
    uint16_t n = 0;
    for (int32_t i = 0; i < Count() && n < 249 && 2 + (n + 1) * int(kRecordSize) <= room; ++i) {
        const QuestRecord* r = GetRecord(i);
        // n moves on only when a record is copied, so the entries lie without gaps however the
        // states are mixed.
        if (r->State == QuestState::Repeatable) memcpy(out + 2 + size_t(n++) * kRecordSize, r, kRecordSize);
    }
    memcpy(out, &n, 2);
    return n;
}

void CQuestZone::Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD(uint16_t handle, uint32_t charNo) {
    constexpr int kHead = 16, kEntry = int(sizeof(QuestDoneEntry)), kMostDone = 3000;
    std::vector<QuestDoneEntry> done;
    for (int32_t i = 0; i < Count() && int(done.size()) < kMostDone; ++i) {
        const QuestRecord* r = GetRecord(i);
        if (r->State == QuestState::Done) done.push_back({r->QuestID, r->EndTime});
    }
    const uint16_t total = uint16_t(done.size());
    // total and bytes describe the whole list and are repeated in each part; the part's own count
    // and first index follow them.
    const uint16_t bytes = uint16_t(total * kEntry + 12);
    size_t at = 0;
    // The loop body runs at least once, so a player with no finished quest still produces one
    // packet, with a total of 0.
    do {
        PacketBuilder<8192> out;
        PacketBuild b(out, 16, 16);
        b.u16(handle).u32(charNo).u16(total).u16(bytes);
        const size_t first = at;
        // A part goes out as soon as it reaches 8000 bytes.
        size_t n = 0;
        // The size is tested before an entry is added, so a part may end slightly above 8000,
        // which the 8192 buffer allows for. Were an entry 10 bytes, 798 entries give 7996 and one
        // more is added, making 799.
        while (at < done.size() && kHead + int(n) * kEntry < 8000) {
            ++n;
            ++at;
        }
        b.u16(uint16_t(n)).u16(uint16_t(first));
        if (n > 0) b.bytes(done.data() + first, int32_t(n * kEntry));
        // A part that cannot be built is logged and skipped. The position has already moved past
        // it, so the loop still comes to an end.
        if (b.pb_Finish()) ToWorldManager(out);
        else g_Assert.ac_AssertFail("CQuestZone::Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD : Packet Too Long", b.pb_Length());
    } while (at < done.size());
}
