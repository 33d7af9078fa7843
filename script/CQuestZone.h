#pragma once
// The zone side of a player's quests: answers CQuest's questions from the
// player object and runs the quest dialogs. A dialog is one script (start,
// doing or end) of one quest, run statement by statement: what shows goes to
// the client and waits for its answer, what changes the quest goes to the
// game database and waits for its confirmation, what acts on the player acts
// at once. It also counts kills, hands out rewards and lets quests be given
// up. Every refusal reaches the client as an ERROR statement.
//
// What touches the world (packets, items, the database road, promotions,
// films) goes through the protected hooks; CQuestZonePlayer.cpp answers them
// from the bound player and tests answer them themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestParserScript.h"

class ProtocolPacket;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace QuestCode {
// Result codes to the client and from the database.
constexpr uint16_t kSuccess = 2881, kGiveUpNoRecord = 2885, kGiveUpRepeatRefused = 2886, kSelectRefused = 2887,
                   kGiveUpTooSoon = 2889, kStartAccepted = 2896, kStartNoState = 2897, kStartNotActive = 2899,
                   kReadAccepted = 2904, kReadRefused = 2905, kReadNotActive = 2906, kRewardSuccess = 3009;
// Error codes inside an ERROR statement.
constexpr uint16_t kClearFailed = 3072, kNoRewardRoom = 3073, kAcceptNoQuest = 3074, kAcceptNotNow = 3075,
                   kCancelNoRecord = 3076, kProgressNoRecord = 3077, kFailedNoRecord = 3078, kDoneNoRecord = 3079,
                   kDoneNotEnded = 3080, kAbortNoRecord = 3081, kDeleteItemFailed = 3082, kCreateItemFailed = 3083,
                   kAnswerMismatch = 3084, kAnswerNotAsked = 3085, kDatabaseRefused = 3086, kTooManyQuests = 3087,
                   kFilmNotStarted = 3088;
// The statement kind of a repeatable quest given up.
constexpr uint8_t kRepeatGiveUp = 28;
constexpr int kMostInProgress = 40;
// Ticks (tenths of a second) after a script answer during which a give-up is refused.
constexpr uint32_t kGiveUpDelay = 100;
} // namespace QuestCode

class CQuestZone : public CQuest {
public:
    static constexpr uint16_t kNoQuest = 0xFFFF;
    // Statements read in one run without a wait: far above any real script,
    // so a GOTO loop or a cycle of LINKs ends in ERROR instead of hanging.
    static constexpr uint32_t kMostStepsPerRun = 100000;
    // Scene ids sent with 17/14 and not yet reported, kept per player.
    static constexpr size_t kMostOpenScenes = 64;

    // One reward as the database request carries it.
    struct RewardItem {
        uint16_t itemID;
        uint16_t quantity;
    };
    struct RewardPlan {
        uint16_t quest = 0;
        QuestRecord record{};  // after completion
        uint32_t money = 0, exp = 0, fame = 0;
        uint8_t titleType = 0, titleLevel = 0;
        std::vector<RewardItem> items;
    };

    CQuestZone();
    ~CQuestZone() override;

    void SetPlayer(OrvelObjectClass::OrvelPlayer* player) { player_ = player; }
    OrvelObjectClass::OrvelPlayer* Player() const { return player_; }
    void InitNewPlayer();
    // Back to no dialog and no pending reward (a new login).
    void ResetDialog();

    // ---- dialogs ----
    int QuestStart(uint16_t quest);
    int QuestDoing(uint16_t quest);
    int QuestEnd(uint16_t quest);
    void QuestClose();
    int QuestScriptRun(uint8_t situation, uint16_t quest);
    // 0 nothing ran or the run failed, 1 ran, 2 still waiting.
    int QuestNext();
    void Send_QUEST_ERROR_TO_CLIENT(uint16_t code);

    uint16_t CurrentQuest() const { return currentQuest_; }
    bool Waiting() const { return waiting_ != 0; }
    int32_t SelectedReward() const { return selectedReward_; }
    const QuestStatement& CurrentStatement() const { return statement_; }
    uint32_t& Register(int i) { return script_.m_Register[i]; }
    int32_t LastNPC() const { return lastNPC_; }

    // ---- requests ----
    int QuestPlayer_NPCClickCheck(uint16_t npc);
    int QuestPlayer_NPCClick(uint16_t npc);
    int QuestPlayer_NotCheckNPC(uint16_t quest);
    void Recv_NC_QUEST_SELECT_START_REQ(uint16_t npc, uint16_t quest);
    void Recv_NC_QUEST_SCRIPT_CMD_ACK(uint16_t quest, uint8_t code, uint32_t value);
    void Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(uint16_t quest, uint32_t index);
    void Recv_NC_QUEST_GIVE_UP_REQ(uint16_t quest);
    // The client's 17/2 and 17/7 (the give-up delay after the last answer).
    void ClientScriptAnswer(uint16_t quest, uint8_t code, uint32_t value);
    void ClientGiveUp(uint16_t quest);
    // 17/11: only a scene this player was sent and has not reported.
    int ClientScenarioDone(uint16_t scene);

    // ---- database answers ----
    void Recv_NC_QUEST_DB_SET_INFO_ACK(uint8_t kind, const QuestRecord& record, uint16_t result);
    void NC_QUEST_DB_CLEAR_ACK(uint16_t quest, uint16_t result);
    void PROTO_NC_QUEST_DB_DONE_ACK(uint8_t kind, const QuestRecord& record, uint16_t lockIndex, uint16_t result);
    void Recv_NC_ITEMDB_QUESTREWARD_ACK(uint16_t lockIndex, uint16_t quest, uint16_t result);
    void Recv_NC_QUEST_DB_GIVE_UP_ACK(uint16_t quest, uint16_t result);
    void Recv_NC_QUEST_DB_READ_ACK(uint16_t result, uint16_t quest);

    // ---- rewards ----
    bool QuestCheckSelectReward(uint16_t quest, int32_t index);
    bool QuestCheckReward(uint16_t quest, int32_t index, uint32_t usableSize);
    bool QuestCheckRewardInven(uint32_t count, uint32_t usableSize);
    bool QuestTakeReward(uint16_t quest, int32_t index);
    // The request's contents (false: the quest or record is missing).
    bool MakeRewardPlan(uint16_t quest, int32_t index, RewardPlan* plan);

    // ---- kills ----
    bool QuestPlayer_NPCMobKill(uint16_t mobID, OrvelObjectClass::OrvelObject* monster);
    int QuestActionMobKill(QuestRecord& record, const QUEST_DATA& quest, int then, OrvelObjectClass::OrvelObject* monster);
    static uint32_t GetSuccessItemCount(const QUEST_DATA& quest, uint16_t itemID);
    int QuestScriptMobKill(uint16_t mobID);
    int QuestScriptMobKillOfQuest(uint16_t quest, uint16_t mobID);
    void so_ply_ItemLotChange(uint16_t itemID, int64_t change);
    // The player's routine: the quest clocks while a record has a time limit.
    // True while one still has (the routine's work mark stays up).
    bool Routine();
    // After a record in progress was added: a time limit raises the work
    // mark, and a clock idle until now starts counting from here.
    void ClockWorkCheck();

    // ---- scenario steps, films, reset times ----
    int QuestPlayer_ScenarioRun(uint16_t quest, const QuestStatement& statement);
    int QuestPlayer_ScenarioDone_Server(uint16_t event);
    bool PsStart(const char* film, const char* argument);
    void PsEnd(uint32_t value);
    // The answer record of a job dungeon search that came back.
    void JobDungeonAnswer(uint16_t quest, uint8_t code, uint32_t value);
    void Recv_NC_QUEST_RESET_TIME_CMD(const uint32_t times[4]);
    void Recv_NC_QUEST_RESET_TIME_ZONE_CMD(const uint32_t times[4]);
    bool Send_NC_QUEST_RESET_TIME_ZONE_CMD(bool direct);
    int IsQuestDropItem(uint16_t itemID) const;

    // ---- builders ----
    int Send_NC_QUEST_SCRIPT_CMD_REQ(uint16_t quest, const QuestStatement& statement);
    int Send_NC_QUEST_DB_SET_INFO_REQ(const QuestRecord& record, const QuestStatement& statement);
    int Send_NC_QUEST_DB_SET_INFO_REQ(const QuestRecord& record, uint8_t kind);
    int Send_NC_QUEST_DB_CLEAR_REQ(uint16_t quest);
    int Send_NC_QUEST_DB_GIVE_UP_REQ(uint16_t quest);
    int Send_NC_QUEST_DB_READ_REQ(uint16_t quest);
    int Send_NC_QUEST_GIVE_UP_ACK(uint16_t quest, uint16_t code);
    int Send_NC_QUEST_CLIENT_SCENARIO_DONE_ACK(uint16_t event);
    int Send_NC_QUEST_SCENARIO_RUN_CMD(uint16_t scene);
    int Send_NC_QUEST_SELECT_START_ACK(uint16_t npc, uint16_t quest, uint16_t code);
    int Send_NC_QUEST_REWARD_NEED_SELECT_ITEM_CMD(uint16_t quest);
    int Send_NC_QUEST_NOTIFY_MOB_KILL_CMD(const std::vector<std::pair<uint16_t, uint16_t>>& notices);
    int Send_NC_QUEST_START_ACK(uint16_t code);
    int Send_NC_QUEST_READ_ACK(uint16_t code, uint16_t quest);
    // Save lists: the bytes after the save process's head; the count.
    int MakeStruct_NC_CHARSAVE_QUEST_DOING_REQ(uint8_t* out, int room) const;
    int MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD(uint8_t* out, int room) const;
    int MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_READ_CMD(uint8_t* out, int room) const;
    int MakeStruct_NC_CHARSAVE_2WLDMAN_QUEST_REPEAT_CMD(uint8_t* out, int room) const;
    // The done list to the world manager in parts of at most 799 entries.
    void Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD(uint16_t handle, uint32_t charNo);

    // ---- the player (CQuest's questions) ----
    void GetPlayerCurrentLocation(uint16_t& map, int32_t& x, int32_t& y) override;
    uint8_t GetPlayerLevel() override;
    uint16_t GetQuestPlayerItemLot(uint16_t itemID) override;
    uint8_t GetPlayerRace() override;
    uint8_t GetPlayerClass() override;
    uint8_t GetPlayerGender() override;
    uint32_t GetQuestPlayerEmptyInventory() override;
    bool IsItemMissing(uint16_t itemID) override;

    // ---- notifications of the record events ----
    void OnEndReady(QuestRecord& record, const QUEST_DATA& quest) override;
    void OnFailed(QuestRecord& record, const QUEST_DATA& quest) override;

protected:
    // ---- hooks: the world, answered from the bound player ----
    virtual bool HasPlayer() const { return player_ != nullptr; }
    // To the client: batch (play channel) or direct.
    virtual void ToClient(ProtocolPacket& packet, bool direct);
    virtual bool ToGameDB(ProtocolPacket& packet);
    virtual void ToGameLog(ProtocolPacket& packet);
    virtual void ToWorldManager(ProtocolPacket& packet);
    virtual void EndTalk();
    // Raises the player's routine work mark of the quest clocks.
    virtual void RaiseClockWork();
    virtual uint32_t NowTick() const;
    virtual uint16_t Handle() const;
    virtual uint32_t CharNo() const;
    virtual uint32_t UserNo() const;
    virtual uint8_t OwnZone() const;
    virtual uint8_t RaceGenderByte();
    virtual bool InRaid();
    virtual bool SameSpecies(uint16_t a, uint16_t b, uint8_t column);
    virtual uint64_t ItemLotAll(uint16_t itemID);
    virtual bool DropQuestItem(uint16_t itemID, OrvelObjectClass::OrvelObject* monster);
    virtual bool DestroyItem(uint16_t itemID, uint32_t quantity);
    virtual bool MakeItem(uint16_t itemID, uint32_t quantity);
    virtual uint32_t UsableInventory();
    // The reward request through the item database road; false when it was
    // refused before anything was held or sent.
    virtual bool SendRewardRequest(const RewardPlan& plan);
    virtual bool LockListBusy();
    virtual bool ApplyLocks(uint16_t lockIndex);
    virtual void FreeLocks(uint16_t lockIndex);
    virtual void CountQuestDone();
    virtual uint8_t FirstJobChange();
    virtual void AnnouncePromote(uint8_t cls);
    virtual void ThirdPromote(uint16_t quest, uint8_t cls);
    // The job dungeon search; false when the player's mode refused it (the
    // error already went to him).
    virtual bool FindJobDungeon(uint16_t quest, const char* cluster, const char* film);
    virtual bool FilmPlaying(const char* film);
    virtual int32_t PlayFilm(const char* film, const char* argument);
    virtual const char* PlayerName();
    // SET_ABSTATE, RESET_ABSTATE, IS_ABSTATE of the named state: for IS, 1
    // held or 0; -1 when nothing is to be written (an unknown name).
    virtual int AbstateStatement(const QuestStatement& statement, const std::string& name);

private:
    // The open dialog's script of a kind (0 start, 1 doing, 2 end).
    int OpenDialog(uint16_t quest, int phase);
    // A statement the parser does not run: 1 go on, else the run ends with
    // answer-1 (0 or 1, 2) put in *answer.
    bool RunStatement(int* answer);
    int ErrorOut(uint16_t code);
    int Accept(uint16_t quest);
    int Done(uint16_t quest);
    // A database answer continues the dialog only when it is the one that asked.
    bool AnswerIsForDialog(uint16_t quest, uint32_t kind) const;
    void ScenarioAnswer(uint32_t value);
    bool CountKills(QuestRecord& record, const QUEST_DATA& quest, uint16_t mobID, bool raidRule,
                    std::vector<std::pair<uint16_t, uint16_t>>& notices);
    void ClockMark();

    OrvelObjectClass::OrvelPlayer* player_ = nullptr;
    CQuestParserScript script_;
    QuestStatement statement_{};
    int32_t lastNPC_ = -1;
    uint16_t currentQuest_ = kNoQuest;
    int phase_ = 0;
    uint32_t waiting_ = 0;
    int32_t selectedReward_ = -1;
    int32_t dialogNPC_ = -1;
    int32_t filmAnswer_ = -1;
    uint8_t withoutNPC_ = 0;
    uint32_t lastAnswerTick_ = 0;
    bool answeredOnce_ = false;
    bool timedWork_ = false;
    std::vector<uint16_t> openScenes_;
    char filmName_[CQuestParserScript::kFilmName + 1] = {};
};

// The quest engine of a player object (made and bound on first use).
CQuestZone& QuestZoneOf(OrvelObjectClass::OrvelObject& player);
