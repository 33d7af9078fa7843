#pragma once
// The gamble house's tai-sai table: gamers bet coins on the 52 kinds, the
// first stake starts the betting timer, the roll is settled through the
// game database with one coin lock per gamer, the result is shown for a
// while and the next game begins.
#include <cstdint>
#include <vector>

#include "house/GambleObject.h"
#include "house/TaiSai.h"

class ProtocolPacket;

class CGambleDiceTaiSaiObject : public CGambleObject {
public:
    static constexpr uint32_t kGameType = 23;
    static constexpr int kKinds = 52;
    static constexpr int kHistory = 7;
    enum State : uint32_t { kWaiting = 0, kBetting = 1, kRolled = 2, kResult = 3 };

    struct BettingRecord {
        uint8_t leaveReserved = 0;
        uint32_t stakes[kKinds] = {};
        uint32_t total = 0;
        int64_t lastResult = 0;
        uint32_t winCount = 0;
        // The settlement this gamer takes part in: its lock index and net.
        bool settling = false;
        uint16_t lockIndex = 0;
        int64_t net = 0;
        uint32_t winsThisGame = 0;
    };
    struct BoardEntry {
        uint64_t stake = 0;
        uint16_t bettors = 0;
    };

    bool go_Init(Object* host) override;
    uint32_t go_GetGameType() const override { return 1; }
    bool go_CheckLevel(uint32_t level) const override { return level >= minLevel_; }
    void go_Routine() override;
    uint16_t go_SendGameInfo(Player& p) override;
    bool go_InitGamerList(uint8_t capacity) override;
    uint32_t go_GetGameState() const override { return state_; }

    uint16_t GDTSO_SendTaiSaiBettingInfo(Player& p) override;
    uint16_t GDTSO_DiceTaiSai_Enter(Player& p) override;
    void GDTSO_DiceTaiSai_BroadEnter(Player& p);
    uint16_t GDTSO_DiceTaiSai_Out(Player& p) override;
    void GDTSO_DiceTaiSai_BroadOut(Player* p, uint16_t handle, uint8_t leaveReserved);
    // mode 0 starts the timer on the first stake, mode 1 stops it when no
    // stake is left.
    uint16_t GDTSO_DiceTaiSai_BroadSetTimer(int mode);
    uint16_t GDTSO_DiceTaiSai_CanBetting(Player& p, uint32_t kind, uint32_t stake) override;
    uint16_t GDTSO_DiceTaiSai_Betting(Player& p, uint32_t kind, uint32_t stake) override;
    void GDTSO_DiceTaiSai_BroadBetting(Player& p, uint32_t command, uint32_t kind, uint32_t stake);
    uint16_t GDTSO_DiceTaiSai_CanBettingCancel(Player& p, uint32_t kind, uint32_t stake) override;
    uint16_t GDTSO_DiceTaiSai_BettingCancel(Player& p, uint32_t kind, uint32_t stake) override;
    uint16_t GDTSO_DiceTaiSai_CanAutoDiceRoll() const;
    uint16_t GDTSO_DiceTaiSai_DiceRoll();
    void GDTSO_DiceTaiSai_BroadDiceRoll();
    uint16_t GDTSO_DiceTaiSai_Result_DiceRoll();
    // The database's answer (47/121) for this table; the records as sent
    // back, count inside the packet.
    void GDTSO_DiceTaiSai_DatabaseAnswer(uint16_t result, uint32_t gameNo, const TaiSaiMoneyResult* records, int n);
    bool GDTSO_SetDiceFix(const uint8_t faces[3]) override;
    bool GDTSO_SetDiceProbability(const uint8_t* faces, uint16_t weight) override;
    bool GDTSO_GetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t* value) override;
    bool GDTSO_SetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t value) override;
    void go_PlayerUnmarking(Player& p) override;

    BettingRecord* GDTSO_GetDiceTaiSaiInfo(uint32_t charNo);
    const uint32_t* GDTSO_GetTotalWinCnt2(int index) const;

    // Read-outs for the operator's commands, the ranking and tests.
    const uint8_t* Dice() const { return dice_; }
    const uint8_t* History(int i) const { return history_[i < kHistory ? i : 0]; }
    const BoardEntry& Board(uint32_t kind) const { return board_[kind < kKinds ? kind : 0]; }
    uint64_t TableStake() const { return tableStake_; }
    bool TimerOn() const { return timerOn_; }
    uint32_t TimerEnd() const { return timerEnd_; }
    uint32_t PayoutLimit() const { return payoutLimit_; }
    uint16_t Fee() const { return fee_; }
    const TaiSaiWeights& Weights() const { return weights_; }
    // The result log's packets (47/122) of a settled game: entries of
    // 21 bytes, cut when 12 + 21 x entries passes 7500.
    static constexpr int kLogEntry = 21;
    static int LogEntriesPerPacket();

private:
    bool AtDiceTable(Player& p) const;
    int IndexOf(Player& p) const;
    void TakeBackStakes(BettingRecord& r);
    void SendToGamers(ProtocolPacket& out, int n, const char* name, const Player* except = nullptr);
    void SendTimer(uint8_t on, uint16_t bettingTime, uint32_t left);
    void EndOfGame();
    void CancelSettlement();
    void ResultLog(uint32_t gameNo);
    void BroadEmotion(const TaiSaiMoneyResult* records, int n);
    void DropGoneGamers();

    std::vector<BettingRecord> records_;
    uint32_t payoutLimit_ = 0;
    uint16_t bettingTicks_ = 0, resultTicks_ = 0;
    uint16_t minLevel_ = 0;
    uint16_t fee_ = 0;
    uint32_t emotions_[6] = {};
    uint32_t state_ = kWaiting;
    bool timerOn_ = false;
    uint32_t timerEnd_ = 0;
    uint8_t history_[kHistory][3] = {};
    bool diceFixed_ = false;
    uint8_t dice_[3] = {};
    BoardEntry board_[kKinds];
    uint64_t tableStake_ = 0;
    TaiSaiWeights weights_;
};
