#pragma once
// The tai-sai dice table a mini house hosts: its settings row, seats, bets,
// the betting timer, the roll, the settlement through the game database,
// the result time and the end of a game. One per house, kept in the house.
#include <cstdint>

#include "house/DiceTaiSaiRecord.h"
#include "house/TaiSai.h"
#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ProtocolPacket;
class ItemBag;

namespace house {

class MiniHouse;
using DicePlayer = OrvelObjectClass::OrvelPlayer;

// A row of DiceGame.orv (44 bytes), found by the table item's id.
struct DiceGameRow {
    uint16_t itemID = 0;
    uint16_t minLevel = 0;
    uint16_t fee = 0;  // tenths of a percent of each winning payout
    uint16_t incomeA = 0;
    uint32_t incomeB = 0;
    uint32_t payoutLimit = 0;
    uint16_t bettingMs = 0, resultMs = 0;
    uint32_t winReactions[3] = {};
    uint32_t lossReactions[3] = {};

    static DiceGameRow FromBytes(const uint8_t* raw);
    // The row of an item id; false when DiceGame.orv has none.
    static bool Find(uint16_t itemID, DiceGameRow* out);
};

// The outcome weights read from DiceRate.orv at start (the tables copy them
// when they open). False when a row is above 65535; fewer than 216 rows
// leave no weights (no table can open).
bool DiceWeights_Load();
const TaiSaiWeights* DiceWeights();

// The expired-table item id (the item "DiceTableExpired").
uint16_t DiceExpiredItemID();

enum DiceCode : uint16_t {
    kJoinDone = 7296, kJoinNotOnMap = 7297, kJoinBusy = 7298, kJoinNotInHouse = 7299, kJoinNoHouse = 7300,
    kJoinFull = 7301, kJoinSeatedElsewhere = 7302, kJoinAlready = 7303, kJoinNoPlayer = 7304,
    kJoinNotBetting = 7305, kJoinInfoNoPlayer = 7306, kJoinNoTable = 7307, kJoinLevel = 7308,
    kLeaveDone = 7312, kLeaveNotOnMap = 7313, kLeaveBusy = 7314, kLeaveNotInHouse = 7315, kLeaveNoHouse = 7316,
    kLeaveNoPlayer = 7317, kLeaveNoRecord = 7318, kLeaveNotSeated = 7319, kLeaveNotInSeats = 7320,
    kLeaveReserved = 7321, kLeaveNoTable = 7322,
    kModeDone = 7328, kModeNotOnMap = 7329, kModeNotInHouse = 7330, kModeNoHouse = 7331, kModeNoPlayer = 7332,
    kModeNoRecord = 7333, kModeNotSeated = 7334, kModeNoTable = 7335, kModeNotOwner = 7336, kModeNotInSeats = 7337,
    kBetDone = 7344, kBetNotOnMap = 7345, kBetBusy = 7346, kBetNotInHouse = 7347, kBetNoHouse = 7348,
    kBetBad = 7349, kBetNotSeated = 7350, kBetNoRecord = 7351, kBetNoRecord2 = 7352, kBetMoney = 7353,
    kBetLimit = 7354, kBetRolling = 7355, kBetZero = 7356, kBetNoTable = 7357, kBetKind = 7358,
    kCancelDone = 7360, kCancelNotOnMap = 7361, kCancelBusy = 7362, kCancelNotInHouse = 7363, kCancelNoHouse = 7364,
    kCancelBad = 7365, kCancelNoRecord = 7366, kCancelNotSeated = 7367, kCancelRolling = 7368, kCancelZero = 7369,
    kCancelNoRecord2 = 7370, kCancelTooMuch = 7371, kCancelNoTable = 7372, kCancelKind = 7373,
    kRolled = 7376, kRollFailed = 7380, kRollNotBetting = 7383, kRollNoStakes = 7384, kRollNoTable = 7385,
    kRollPaused = 7386,
    kTakesPart = 7392, kPartNotSeated = 7393, kPartNoRecord = 7394, kPartMoney = 7395, kPartBusy = 7396,
    kFacesSeated = 7400, kFacesNotSeated = 7401,
    kSettled = 7408,
    kIncomeDone = 7424, kIncomeNotOnMap = 7425, kIncomeNotInHouse = 7426, kIncomeNoHouse = 7427,
    kIncomeNoOwner = 7428, kIncomeNotOwner = 7429,
    kRankDone = 7448, kRankNotOnMap = 7449, kRankNotInHouse = 7450, kRankNoHouse = 7451, kRankNoOwner = 7452,
    kRankNoTable = 7453, kRankNotSeated = 7457,
    kIdChanged = 7464,
};

struct DiceBet {
    int32_t kind = 0;
    uint32_t amount = 0;
};

class DiceTable {
public:
    static constexpr int kSeats = 99, kHistory = 7, kKinds = 52;
    static constexpr int kInfoEntriesPerPiece = 750;

    struct Seat {
        uint16_t handle = 0xFFFF;
        uint32_t charNo = 0;
        uint32_t wins = 0;  // winning bets since he sat down
    };

    explicit DiceTable(MiniHouse& house) : house_(&house) {}

    // --- opening and the table item ---
    bool so_mh_DiceTaiSai_Init();
    bool so_mh_DiceTaiSai_Open(const ItemRecord* item, int slot);
    bool so_mh_DiceTaiSai_IsActive() const;
    bool so_mh_DiceTaiSai_IsTableKey(uint64_t key) const;
    bool so_mh_DiceTaiSai_SetPlacePending(uint8_t flag, uint64_t key);
    bool so_mh_DiceTaiSai_IsPlacePending(uint64_t key) const;
    bool so_mh_DiceTaiSai_SetRemovePending(uint8_t flag, uint64_t key);
    bool so_mh_DiceTaiSai_IsRemovePending(uint64_t key) const;
    void so_mh_DiceTaiSai_SetRemoveDeferred(uint8_t flag) { removeDeferred_ = flag; }
    uint8_t so_mh_DiceTaiSai_IsRemoveDeferred() const { return removeDeferred_; }
    void so_mh_DiceTaiSai_SetOwnerOutPending(uint8_t flag) { ownerOutPending_ = flag; }
    uint8_t so_mh_DiceTaiSai_IsOwnerOutPending() const { return ownerOutPending_; }
    // The item (same registration number, or the same cell of box 16) is
    // the active table's.
    bool so_mh_DiceTaiSai_IsTableItem(const ItemRecord* item, int slot) const;
    // The database applied a change of a mini-game box item (the furniture
    // answer 13/74, or 43/45): a placing waiting on it opens the table, a
    // removal waiting on it folds the game and clears the table.
    void dt_FurnitureApplied(uint64_t key, int slot);
    // 43/45 accepted: the database's two values go into the item's record
    // and the owner sees the cell. False when the cell is not a filled
    // box-16 cell or the owner is not found.
    bool so_mh_DiceTaiSai_ItemIDChange(uint16_t cell, uint32_t valueA, uint32_t valueB);
    uint64_t dt_Key() const { return key_; }
    int dt_Slot() const { return slot_; }
    const DiceGameRow& dt_Row() const { return row_; }

    // --- operator ---
    bool so_mh_DiceTaiSai_DiceFix(const uint8_t faces[3]);
    bool so_mh_DiceTaiSai_DiceProbability(const uint8_t* faces, uint16_t weight);

    // --- seats ---
    uint16_t so_mh_DiceTaiSai_CanEnter(DicePlayer* p) const;
    uint16_t so_mh_SendTaiSaiGameInfo(DicePlayer* p) const;
    uint16_t so_mh_SendTaiSaiBettingInfo(DicePlayer* p) const;
    uint16_t so_mh_DiceTaiSai_Enter(DicePlayer* p);
    uint16_t so_mh_DiceTaiSai_BroadEnter(DicePlayer* p) const;
    uint16_t so_mh_DiceTaiSai_Out(DicePlayer* p);
    uint16_t so_mh_DiceTaiSai_BroadOut(DicePlayer* p, uint8_t reserved) const;
    // The player leaves the house or the zone: his seat goes whatever the
    // state (his stakes of a rolled game are settled by his lock alone).
    void dt_PlayerGone(DicePlayer& p);
    uint8_t so_mh_DiceTaiSai_GetPlayerCount() const { return count_; }
    void so_mh_DiceTaiSai_SortRank();

    // --- mode ---
    uint16_t so_mh_DiceTaiSai_ModeChange(DicePlayer* p);
    uint16_t so_mh_DiceTaiSai_BroadModeChange(DicePlayer* p);
    uint16_t so_mh_DiceTaiSai_ModeChangeLeave(DicePlayer* p);
    uint16_t so_mh_DiceTaiSai_BroadModeChangeLeave(DicePlayer* p);

    // --- bets ---
    uint16_t so_mh_DiceTaiSai_CanBet(DicePlayer* p, const DiceBet* bet) const;
    uint16_t so_mh_DiceTaiSai_Betting(DicePlayer* p, const DiceBet* bet);
    uint16_t so_mh_DiceTaiSai_BroadBetting(DicePlayer* p, const DiceBet* bet) const;
    uint16_t so_mh_DiceTaiSai_CanBettingCancel(DicePlayer* p, const DiceBet* bet) const;
    uint16_t so_mh_DiceTaiSai_BettingCancel(DicePlayer* p, const DiceBet* bet);
    uint16_t so_mh_DiceTaiSai_BroadBettingCancel(DicePlayer* p, const DiceBet* bet) const;
    uint16_t so_mh_DiceTaiSai_BroadSetTimer(const DiceBet* bet, uint8_t afterCancel);

    // --- the roll and the settlement ---
    uint16_t so_mh_DiceTaiSai_CanAutoRoll() const;
    uint16_t so_mh_DiceTaiSai_DiceRoll();
    uint16_t so_mh_DiceTaiSai_BroadDiceRoll() const;
    uint16_t so_mh_DiceTaiSai_Result_DiceRoll();
    // The database's accepted answer: winnings, the bet log, faces,
    // reactions, then the result time.
    void dt_Settled(const uint8_t* records, int count, uint32_t logValue);
    // A refused, cut or unsendable settlement: the game ends without a
    // result (stakes dropped, state 0, 43/43 to the seated players).
    void dt_EndWithoutResult();
    uint16_t so_mh_DiceTaiSai_ResultLog_DiceRoll(uint32_t logValue);
    uint16_t so_mh_DiceTaiSai_BroadResult_DiceRoll() const;
    uint16_t so_mh_DiceTaiSai_BroadReaction(const uint8_t* records, int count) const;
    uint16_t so_mh_DiceTaiSai_StartResultTime();
    bool so_mh_DiceTaiSai_BroadWinner() const;
    void so_mh_DiceTaiSai_ClearRound();
    void so_mh_DiceTaiSai_PushHistory();
    void so_mh_DiceTaiSai_ResetPlayerBets();
    bool so_mh_DiceTaiSai_MovePendingOut();
    void so_mh_DiceTaiSai_LeavePending();
    void so_mh_DiceTaiSai_DeferredRemove();
    bool so_mh_DiceTaiSai_BroadGameFold();

    // --- ranks ---
    uint16_t so_mh_DiceTaiSai_GetRank(DicePlayer* p) const;
    uint16_t so_mh_DiceTaiSai_SendRank(uint16_t code, uint32_t requester, const uint8_t* entries, uint8_t n) const;

    int32_t so_mh_DiceTaiSai_GetState() const { return state_; }
    int32_t so_mh_DiceTaiSai_GetMode() const { return mode_; }
    const uint8_t* dt_Faces() const { return faces_; }
    const uint8_t* dt_History() const { return &history_[0][0]; }
    int64_t dt_KindTotal(int kind) const { return kinds_[kind].total; }
    uint16_t dt_KindPlayers(int kind) const { return kinds_[kind].players; }
    int64_t dt_Total() const { return total_; }
    bool dt_TimerRunning() const { return timerRunning_ != 0; }
    uint32_t dt_TimerExpiry() const { return timerExpiry_; }
    const Seat& dt_Seat(int i) const { return seats_[i]; }
    const Seat* dt_Rank(int i) const { return rank_[i]; }
    const TaiSaiWeights& dt_Weights() const { return weights_; }

    // The house's round: the timer's expiry rolls or ends the game. Runs
    // last in the house's round: the owner's deferred leave removes the house.
    void dt_Routine(uint32_t now);
    // The owner's expiry check of the mini-game box: flag 0 every 300
    // ticks of the round, flag 1 at a game's end.
    static constexpr uint32_t kExpiryTicks = 300;
    void dt_ExpiryCheck(uint32_t now, uint8_t flag);

    // The player of a seat when he is still that character.
    DicePlayer* dt_SeatPlayer(int i) const;
    // A seated player's record (none unless seated).
    static DiceBetRecord* dt_Record(DicePlayer& p);

private:
    bool InThisHouse(DicePlayer& p) const;
    int FindSeat(const DicePlayer& p) const;
    void RemoveSeat(int i);
    bool IsOwner(DicePlayer& p) const;
    void ClearKinds();
    void StartTimer(uint32_t ticks);
    void SendTimer() const;
    // To every seated player in this house but one (null: all).
    void ToSeated(ProtocolPacket& packet, int n, const char* name, const DicePlayer* except) const;
    void ToHouseMap(ProtocolPacket& packet, int n, const char* name) const;
    bool LockIndexOk(DicePlayer& p) const;
    // After a game: the owner whose leave waited (his house goes with him).
    bool MoveOwnerOut();

    MiniHouse* house_;
    uint32_t nextExpiryCheck_ = 0;
    DiceGameRow row_;
    bool hasRow_ = false;
    int16_t itemID_ = -1;
    uint64_t key_ = ~uint64_t(0);
    int slot_ = -1;
    uint32_t bettingTicks_ = 0, resultTicks_ = 0;
    uint8_t placePending_ = 0;
    uint64_t placeKey_ = ~uint64_t(0);
    uint8_t removePending_ = 0;
    uint64_t removeKey_ = ~uint64_t(0);
    uint8_t removeDeferred_ = 0;
    uint8_t ownerOutPending_ = 0;
    int32_t state_ = 0;
    int32_t mode_ = 0;
    int32_t timerRunning_ = 0;
    uint32_t timerExpiry_ = 0;
    uint8_t history_[kHistory][3] = {};
    uint8_t faces_[3] = {};
    uint8_t count_ = 0;
    Seat seats_[kSeats];
    const Seat* rank_[kSeats] = {};
    struct Kind {
        int64_t total = 0;
        uint16_t players = 0;
    } kinds_[kKinds];
    int64_t total_ = 0;
    TaiSaiWeights weights_;
};

uint32_t DiceCharNo(DicePlayer& p);

// The logout of a seated player waits while his table waits for the
// database: up to 50 ticks from the first ask.
bool so_ply_DiceTaiSai_CanLogout(DicePlayer& p);

// The expiry of mini-game items: every 300 ticks (flag 0) and at the end of
// every game (flag 1). An expired item that is not the placed table of a
// game in progress becomes the expired-table item through 43/44.
bool so_DiceTaiSaiChargedItemLimitCheck(DicePlayer& owner, ItemBag* box, uint8_t boxType, uint8_t flag,
                                        int32_t state);
bool sp_DiceTaiSaiItemIDChange(DicePlayer& owner, const ItemRecord* item, uint8_t boxType, int slot,
                               uint32_t expiry);
// Is the item due? Its date set (year byte) and before now to the minute;
// a placed item only at a game's end or while the table is idle.
bool DiceItemDue(uint32_t date, uint32_t nowPacked, bool placed, uint8_t flag, int32_t state);

// The house's hooks: the table's item on loading the mini-game box, a
// player leaving the house, the round.
void DiceTaiSai_BoxLoaded(MiniHouse& house);

} // namespace house
