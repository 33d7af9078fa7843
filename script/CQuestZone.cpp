// The quest dialogs: opening a script, running it statement by statement,
// the NPC click, the quest window, the client's answers and giving up.
#include "script/CQuestZone.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/CQuestData.h"
#include "world/OrvelObject.h"

using QSC = CQuestParserScript;

CQuestZone::CQuestZone() { script_.SetQuest(this); }

CQuestZone::~CQuestZone() = default;

// The downcast is unchecked, so it relies on OfPlayer returning an object that really is a
// CQuestZone.
CQuestZone& QuestZoneOf(OrvelObjectClass::OrvelObject& player) {
    return static_cast<CQuestZone&>(CQuest::OfPlayer(player));
}

// The quest table must be set before Reserve, which takes its size from the table's quest count. A
// missing table is reported and replaced by gQuestData, so the rest of the setup still runs.
void CQuestZone::InitNewPlayer() {
    if (m_pQuestData == nullptr) {
        g_Assert.ac_AssertFail("CQuestZone::InitNewPlayer : m_pQuestData NULL", 0);
        m_pQuestData = &gQuestData;
    }
    Reserve(int32_t(m_pQuestData->GetQuestCount()));
    ResetClock();
    ResetDialog();
}

// Unlike QuestClose, this also forgets the NPCs, the chosen reward, the film answer and the open
// scenes. lastAnswerTick_ can keep its old value, because ClientGiveUp ignores it while
// answeredOnce_ is false.
void CQuestZone::ResetDialog() {
    script_.qps_Close();
    currentQuest_ = kNoQuest;
    waiting_ = 0;
    lastNPC_ = -1;
    dialogNPC_ = -1;
    selectedReward_ = -1;
    filmAnswer_ = -1;
    answeredOnce_ = false;
    timedWork_ = false;
    openScenes_.clear();
    SetRewardPending(false);
}

// ---- dialogs ----

int CQuestZone::OpenDialog(uint16_t quest, int phase) {
    if (!HasPlayer()) return 0;
    // A start script is refused while a reward is pending. The test comes before QuestClose, so a
    // refusal here leaves a dialog that is already open as it was. Past that point the old dialog
    // is gone, even if the new script fails to load.
    if (phase == 0 && RewardPending()) return 0;
    QuestClose();
    const char* text = phase == 0   ? m_pQuestData->GetStartScript(quest)
                       : phase == 1 ? m_pQuestData->GetDoingScript(quest)
                                    : m_pQuestData->GetEndScript(quest);
    if (!script_.qps_Load(quest, text)) {
        currentQuest_ = kNoQuest;
        return 0;
    }
    // Opening only loads the script and resets the dialog state. No statement runs until QuestNext
    // is called.
    currentQuest_ = quest;
    phase_ = phase;
    waiting_ = 0;
    selectedReward_ = -1;
    return 1;
}

int CQuestZone::QuestStart(uint16_t quest) { return OpenDialog(quest, 0); }
int CQuestZone::QuestDoing(uint16_t quest) { return OpenDialog(quest, 1); }
int CQuestZone::QuestEnd(uint16_t quest) { return OpenDialog(quest, 2); }

// Clears the wait along with the quest. The NPC fields stay, so a later choice for the clicked NPC
// can still be matched against lastNPC_.
void CQuestZone::QuestClose() {
    if (!HasPlayer() || currentQuest_ == kNoQuest) return;
    script_.qps_Close();
    currentQuest_ = kNoQuest;
    waiting_ = 0;
}

// The situation picks the script: not yet taken runs the start script, in progress or failed the
// doing script, ready to end the end script. Other situations open nothing and return 0.
int CQuestZone::QuestScriptRun(uint8_t situation, uint16_t quest) {
    int opened = 0;
    switch (situation) {
    case QuestState::Repeatable:
    case QuestState::CanStart:
    case QuestState::Read: opened = QuestStart(quest); break;
    case QuestState::Doing:
    case QuestState::Failed: opened = QuestDoing(quest); break;
    case QuestState::EndReady: opened = QuestEnd(quest); break;
    default: return 0;
    }
    return opened ? QuestNext() : 0;
}

// The error must go out before the close, since Send_QUEST_ERROR_TO_CLIENT sends no packet once
// currentQuest_ is kNoQuest. The 0 it returns serves callers as their own result.
int CQuestZone::ErrorOut(uint16_t code) {
    Send_QUEST_ERROR_TO_CLIENT(code);
    QuestClose();
    return 0;
}

// Runs the open dialog until a statement has to pause, the script ends or an error turns up. While
// waiting_ is set it returns 2 without fetching a statement, so whoever handles an answer must
// clear waiting_ before calling it.
int CQuestZone::QuestNext() {
    FUNCTION_TRACE("CQuestZone::QuestNext");
    if (!HasPlayer() || currentQuest_ == kNoQuest) return 0;
    if (waiting_ != 0) return 2;
    statement_ = script_.qps_Next();
    uint32_t steps = 0;
    while (statement_.Code != QSC::QSC_END && statement_.Code != QSC::QSC_EOF && statement_.Code != QSC::QSC_ERROR) {
        // A script that never waits ends instead of holding the main loop.
        if (++steps > kMostStepsPerRun) {
            g_Assert.ac_AssertFail("CQuestZone::QuestNext : script runs without end", currentQuest_);
            const uint32_t code = statement_.Code;
            statement_ = {};
            statement_.Code = QSC::QSC_ERROR;
            statement_.Put32(5, code);
            break;
        }
        // The parser gets each statement first, and a zero result hands it to RunStatement. When
        // RunStatement returns false, the run leaves at once with its answer and skips the closing
        // below, so a waiting dialog stays open.
        if (script_.qps_Execute(statement_) != 0) {
            statement_ = script_.qps_Next();
            continue;
        }
        int answer = 0;
        if (!RunStatement(&answer)) return answer;
        if (statement_.Code == QSC::QSC_ERROR) break;
        // A statement that closed the dialog ends the run.
        if (currentQuest_ == kNoQuest) {
            // EOF makes the test after the loop count this as an ended run, not a failed one.
            statement_.Code = QSC::QSC_EOF;
            break;
        }
        statement_ = script_.qps_Next();
    }
    const bool failed = statement_.Code == QSC::QSC_ERROR;
    QuestClose();
    EndTalk();
    return failed ? 0 : 1;
}

// Statements that wait, or that finish with a result of their own, set *answer and return false.
// Those that act at once return true, and QuestNext then checks for an ERROR code or a closed
// dialog before it fetches the next statement.
bool CQuestZone::RunStatement(int* answer) {
    const uint16_t q = statement_.Get16(5);
    switch (statement_.Code) {
    case QSC::QSC_SAY:
        // A SAY with 0 at offset 9 and 0xFFFF at offset 13 names no speaker and takes the dialog's
        // NPC. If dialogNPC_ is still -1, the narrowing gives 0xFFFF again and the field is
        // unchanged.
        if (statement_.Get32(9) == 0 && statement_.Get16(13) == 0xFFFF) statement_.Put16(13, uint16_t(dialogNPC_));
        waiting_ = 1;
        Send_NC_QUEST_SCRIPT_CMD_REQ(currentQuest_, statement_);
        *answer = 1;
        return false;
    case QSC::QSC_SCENARIO:
        QuestPlayer_ScenarioRun(currentQuest_, statement_);
        *answer = 1;
        return false;
    case QSC::QSC_CALLPS:
        if (PsStart(statement_.Text(5), statement_.Text(69))) {
            *answer = 1;
        } else {
            *answer = ErrorOut(QuestCode::kFilmNotStarted);
        }
        return false;
    case QSC::QSC_CLEAR:
        waiting_ = 1;
        Send_NC_QUEST_DB_CLEAR_REQ(q);
        *answer = 1;
        return false;
    case QSC::QSC_ACCEPT: *answer = Accept(q); return false;
    case QSC::QSC_CANCEL: {
        QuestRecord* r = FindRecord(q);
        const QUEST_DATA* data = QuestOf(q);
        if (r == nullptr || data == nullptr) {
            *answer = ErrorOut(QuestCode::kCancelNoRecord);
            return false;
        }
        waiting_ = 1;
        // A repeatable quest keeps its record, put back to Repeatable with its run fields cleared.
        // For other quests a clear of the record is requested.
        if (data->IsRepeat != 0) {
            QuestRecord copy = *r;
            copy.State = QuestState::Repeatable;
            ClearRunFields(copy);
            Send_NC_QUEST_DB_SET_INFO_REQ(copy, statement_);
        } else {
            Send_NC_QUEST_DB_CLEAR_REQ(q);
        }
        *answer = 1;
        return false;
    }
    case QSC::QSC_PROGRESS:
    case QSC::QSC_FAILED:
    case QSC::QSC_ABORT: {
        QuestRecord* r = FindRecord(q);
        if (r == nullptr) {
            *answer = ErrorOut(statement_.Code == QSC::QSC_PROGRESS ? QuestCode::kProgressNoRecord
                               : statement_.Code == QSC::QSC_FAILED ? QuestCode::kFailedNoRecord
                                                                    : QuestCode::kAbortNoRecord);
            return false;
        }
        waiting_ = 1;
        // The change is made in a copy and sent to the database, so the record in the list is not
        // touched here.
        QuestRecord copy = *r;
        if (statement_.Code == QSC::QSC_PROGRESS) copy.Progress = statement_.Get8(7);
        if (statement_.Code == QSC::QSC_FAILED) copy.State = QuestState::Failed;
        if (statement_.Code == QSC::QSC_ABORT) copy.State = QuestState::Aborted;
        Send_NC_QUEST_DB_SET_INFO_REQ(copy, statement_);
        *answer = 1;
        return false;
    }
    case QSC::QSC_DONE: *answer = Done(q); return false;
    // Opening the linked quest replaces the loaded script and currentQuest_, so the next fetch in
    // QuestNext reads from the new script. OpenDialog can refuse before closing the old dialog,
    // which is why a failed link closes it explicitly.
    case QSC::QSC_LINK: {
        const uint8_t s = QuestSituationByID(q);
        int opened = 0;
        if (s == QuestState::Repeatable || s == QuestState::CanStart || s == QuestState::Read) opened = QuestStart(q);
        else if (s == QuestState::Doing || s == QuestState::Failed) opened = QuestDoing(q);
        else if (s == QuestState::EndReady) opened = QuestEnd(q);
        // The linked script runs on in this loop (its steps count with the
        // first's, so LINKs in a cycle end too).
        if (!opened) QuestClose();
        return true;
    }
    case QSC::QSC_DELETE_ITEM: {
        const uint32_t n = statement_.Get32(7);
        // On failure the dialog is closed but true is still returned; QuestNext then sees kNoQuest
        // and ends the run. The error is sent first because it needs the open quest.
        if (!DestroyItem(statement_.Get16(5), n)) {
            Send_QUEST_ERROR_TO_CLIENT(QuestCode::kDeleteItemFailed);
            QuestClose();
        }
        return true;
    }
    case QSC::QSC_CREATE_ITEM:
        if (!MakeItem(statement_.Get16(5), statement_.Get32(7))) {
            Send_QUEST_ERROR_TO_CLIENT(QuestCode::kCreateItemFailed);
            QuestClose();
        }
        return true;
    case QSC::QSC_GOTO:
    case QSC::QSC_SET:
    case QSC::QSC_ADD:
    case QSC::QSC_SUB: {
        // Only what the parser cannot carry out reaches here: the run ends in ERROR.
        const uint32_t code = statement_.Code;
        // The code is saved first because the reset wipes the whole statement. It is put back at
        // offset 5, where an ERROR carries the code of the statement that failed.
        statement_ = {};
        statement_.Code = QSC::QSC_ERROR;
        statement_.Put32(5, code);
        return true;
    }
    case QSC::QSC_GET_PLAYER_RACE:
    case QSC::QSC_GET_PLAYER_CLASS:
    case QSC::QSC_GET_PLAYER_LEVEL:
    case QSC::QSC_GET_PLAYER_GENDER:
    case QSC::QSC_GET_PLAYER_EMPTY_INVENTORY: {
        const uint32_t reg = statement_.Get32(5);
        uint32_t v = 0;
        switch (statement_.Code) {
        case QSC::QSC_GET_PLAYER_RACE: v = GetPlayerRace(); break;
        case QSC::QSC_GET_PLAYER_CLASS: v = GetPlayerClass(); break;
        case QSC::QSC_GET_PLAYER_LEVEL: v = GetPlayerLevel(); break;
        case QSC::QSC_GET_PLAYER_GENDER: v = GetPlayerGender(); break;
        default: v = GetQuestPlayerEmptyInventory(); break;
        }
        // The register number comes from the script, so one outside the register array is dropped
        // instead of written past its end.
        if (reg < uint32_t(QSC::kRegisters)) script_.m_Register[reg] = v;
        return true;
    }
    case QSC::QSC_SET_ABSTATE:
    case QSC::QSC_RESET_ABSTATE:
    case QSC::QSC_IS_ABSTATE: {
        const int held = AbstateStatement(statement_, script_.WordAt(statement_.Get32(5)));
        // A held of -1 stands for an unknown state name and leaves OP_RESULT with its earlier
        // value.
        if (statement_.Code == QSC::QSC_IS_ABSTATE && held >= 0) script_.m_Register[QSC::OP_RESULT] = uint32_t(held);
        return true;
    }
    case QSC::QSC_GET_ITEM_LOT: script_.m_Register[QSC::OP_RESULT] = GetQuestPlayerItemLot(q); return true;
    default: return true;  // DROP_ITEM, ';', IF, labels, the words not accepted
    }
}

// Ends the talk even when no dialog is open, but builds a packet only for an open one. The ERROR
// statement carries the code of the current statement at offset 5 and the error code at offset 13.
void CQuestZone::Send_QUEST_ERROR_TO_CLIENT(uint16_t code) {
    EndTalk();
    if (currentQuest_ == kNoQuest) return;
    QuestStatement e{};
    e.Code = QSC::QSC_ERROR;
    e.Put32(5, statement_.Code);
    e.Put32(9, 0);
    e.Put16(13, code);
    // withoutNPC_ is 0 just for this one send and gets its value back afterwards, so the rest of
    // the dialog keeps its mode.
    const uint8_t flag = withoutNPC_;
    withoutNPC_ = 0;
    Send_NC_QUEST_SCRIPT_CMD_REQ(currentQuest_, e);
    withoutNPC_ = flag;
}

int CQuestZone::Accept(uint16_t q) {
    const QUEST_DATA* data = QuestOf(q);
    if (data == nullptr) return ErrorOut(QuestCode::kAcceptNoQuest);
    // With 39 quests in progress another may be accepted; with 40 it is refused.
    if (CountInProgress() >= QuestCode::kMostInProgress) return ErrorOut(QuestCode::kTooManyQuests);
    if (!CanStartByID(q)) return ErrorOut(QuestCode::kAcceptNotNow);
    QuestRecord record{};
    const QuestRecord* held = FindRecord(q);
    // A held record past the Read state, such as a Repeatable one, is reused with its run fields
    // cleared. A quest with no record, or one merely read, starts from a zeroed record with the
    // current time.
    if (held != nullptr && held->State != QuestState::Read) {
        record = *held;
        ClearRunFields(record);
        record.State = QuestState::Doing;
    } else {
        record.QuestID = q;
        record.State = QuestState::Doing;
        record.StartTime = int64_t(time(nullptr));
    }
    return Send_NC_QUEST_DB_SET_INFO_REQ(record, statement_);
}

int CQuestZone::Done(uint16_t q) {
    if (FindRecord(q) == nullptr) return ErrorOut(QuestCode::kDoneNoRecord);
    const QuestRecord* held = FindRecord(q);
    if (held == nullptr || !CanEnd(*held)) return ErrorOut(QuestCode::kDoneNotEnded);
    // A missing choice is not an error: the client is asked to pick and the dialog stays open.
    // Room for the reward is checked after that, since what must fit depends on the chosen index.
    if (!QuestCheckSelectReward(q, selectedReward_)) {
        Send_NC_QUEST_REWARD_NEED_SELECT_ITEM_CMD(q);
        return 1;
    }
    if (!QuestCheckReward(q, selectedReward_, UsableInventory())) return ErrorOut(QuestCode::kNoRewardRoom);
    if (!QuestTakeReward(q, selectedReward_)) return ErrorOut(QuestCode::kNoRewardRoom);
    return 1;
}

// ---- the NPC click and the quest window ----

int CQuestZone::QuestPlayer_NPCClickCheck(uint16_t npc) {
    dialogNPC_ = npc;
    NPCMark mark;
    mark.NPC = npc;
    ChooseNPCMark(mark);
    if (mark.Quest != nullptr && mark.Quest->ID == currentQuest_ && waiting_ != 0 && lastNPC_ == int32_t(npc)) return 2;
    const uint8_t s = mark.Situation;
    return (s >= QuestState::Repeatable && s <= QuestState::EndReady) || s == QuestState::Read ? 1 : 0;
}

// A repeated click on the NPC whose dialog is waiting returns 2 and does not restart the script.
// Otherwise lastNPC_ is recorded before the script runs, and Recv_NC_QUEST_SELECT_START_REQ later
// accepts choices for that NPC alone.
int CQuestZone::QuestPlayer_NPCClick(uint16_t npc) {
    dialogNPC_ = npc;
    NPCMark mark;
    mark.NPC = npc;
    ChooseNPCMark(mark);
    if (mark.Quest == nullptr) return 0;
    if (mark.Quest->ID == currentQuest_ && waiting_ != 0 && lastNPC_ == int32_t(npc)) return 2;
    lastNPC_ = npc;
    withoutNPC_ = 0;
    return QuestScriptRun(mark.Situation, mark.Quest->ID);
}

int CQuestZone::QuestPlayer_NotCheckNPC(uint16_t q) {
    if (!HasPlayer() || waiting_ != 0) return 0;
    const QUEST_DATA* data = QuestOf(q);
    if (data == nullptr) return 0;
    const uint8_t s = QuestSituationByID(q);
    // With no click to name the NPC, it comes from the quest data. For a quest ready to end, the
    // first used action entry with SpeciesColumn 0 overrides the start NPC.
    if (data->StartNPCCheck == 1) dialogNPC_ = data->StartNPC;
    if (s == QuestState::EndReady)
        for (const QUEST_DATA::ActionEntry& a : data->Action)
            if (a.Use == 1 && a.SpeciesColumn == 0) {
                dialogNPC_ = a.TargetID;
                break;
            }
    // EndWithoutNPC decides for a quest ready to end and StartWithoutNPC for the other situations,
    // while a nonzero StartItemCheck allows both.
    const bool allowed = data->StartItemCheck != 0 || (s == QuestState::EndReady && data->EndWithoutNPC != 0) ||
                         (s != QuestState::EndReady && data->StartWithoutNPC != 0);
    if (!allowed) return 0;
    withoutNPC_ = 1;
    return QuestScriptRun(s, q);
}

// The quest must exist, must not be the one already open, and must be picked at the last clicked
// NPC. An acknowledgement goes out in every case, and it reports success only if the script really
// ran.
void CQuestZone::Recv_NC_QUEST_SELECT_START_REQ(uint16_t npc, uint16_t q) {
    uint16_t code = QuestCode::kSelectRefused;
    const QUEST_DATA* data = QuestOf(q);
    if (data != nullptr && q != currentQuest_ && lastNPC_ == int32_t(npc)) {
        NPCMark mark;
        mark.NPC = npc;
        const uint8_t s = NPCRelation(mark, *data);
        if (s != QuestState::None && QuestScriptRun(s, q) != 0) code = QuestCode::kSuccess;
    }
    Send_NC_QUEST_SELECT_START_ACK(npc, q, code);
}

// ---- the client's answers ----

void CQuestZone::ClientScriptAnswer(uint16_t q, uint8_t code, uint32_t value) {
    lastAnswerTick_ = NowTick();
    answeredOnce_ = true;
    Recv_NC_QUEST_SCRIPT_CMD_ACK(q, code, value);
}

void CQuestZone::Recv_NC_QUEST_SCRIPT_CMD_ACK(uint16_t q, uint8_t code, uint32_t value) {
    if (!HasPlayer()) return;
    // The wait is cleared first, because QuestNext would otherwise return 2 and the dialog would
    // not move on.
    waiting_ = 0;
    if (currentQuest_ == kNoQuest) return;
    // The answer must name both the open quest and the statement it is waiting on, so a late
    // answer to an earlier statement is refused.
    if (q != currentQuest_ || code != statement_.Code) {
        Send_QUEST_ERROR_TO_CLIENT(QuestCode::kAnswerMismatch);
        return;
    }
    switch (statement_.Code) {
    case QSC::QSC_SAY:
        script_.m_Register[QSC::OP_RESULT] = value;
        QuestNext();
        return;
    case QSC::QSC_SCENARIO: ScenarioAnswer(value); return;
    case QSC::QSC_LINK: QuestStart(statement_.Get16(5)); return;
    default: {
        char line[160];
        snprintf(line, sizeof line, "ERROR, Recv_NC_QUEST_SCRIPT_CMD_ACK, QUEST UN-DRIVED COMMAND=%u, QuestID=%u",
                 unsigned(statement_.Code), unsigned(q));
        g_Assert.ac_AssertFail(line, 0);
        Send_QUEST_ERROR_TO_CLIENT(QuestCode::kAnswerNotAsked);
        QuestClose();
        return;
    }
    }
}

void CQuestZone::ScenarioAnswer(uint32_t value) {
    script_.m_Register[QSC::OP_RESULT] = value;
    // The event is read from statement_ before QuestNext, which overwrites it with the next
    // statement. A value of 0 continues the script without marking the scenario done.
    if (value != 0) CheckScenarioDone(statement_.Get16(5));
    QuestNext();
}

// The choice is kept for Done, which reads it when the script reaches its DONE statement. Opening
// another dialog clears it to -1.
void CQuestZone::Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(uint16_t q, uint32_t index) {
    if (q != currentQuest_) return;
    // Only an index of the reward table selects; any other is no selection.
    selectedReward_ = index < uint32_t(QUEST_DATA::kRewardCount) ? int32_t(index) : -1;
}

// ---- giving up ----

void CQuestZone::ClientGiveUp(uint16_t q) {
    // An answer at tick 500 refuses give-ups up to tick 599 and lets one through at 600. The
    // unsigned subtraction stays correct when the tick counter wraps.
    if (answeredOnce_ && NowTick() - lastAnswerTick_ < QuestCode::kGiveUpDelay) {
        Send_NC_QUEST_GIVE_UP_ACK(q, QuestCode::kGiveUpTooSoon);
        return;
    }
    Recv_NC_QUEST_GIVE_UP_REQ(q);
}

void CQuestZone::Recv_NC_QUEST_GIVE_UP_REQ(uint16_t q) {
    const QuestRecord* r = FindRecord(q);
    const QUEST_DATA* data = QuestOf(q);
    if (r == nullptr || data == nullptr) {
        Send_NC_QUEST_GIVE_UP_ACK(q, QuestCode::kGiveUpNoRecord);
        return;
    }
    if (!IsDoing(q)) return;
    // A repeatable quest goes back to Repeatable instead of losing its record. No script statement
    // asked for this, so the request carries kRepeatGiveUp as its kind.
    if (data->IsRepeat != 0) {
        QuestRecord copy = *r;
        copy.State = QuestState::Repeatable;
        ClearRunFields(copy);
        Send_NC_QUEST_DB_SET_INFO_REQ(copy, QuestCode::kRepeatGiveUp);
        return;
    }
    Send_NC_QUEST_DB_GIVE_UP_REQ(q);
}
