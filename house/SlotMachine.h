#pragma once
// The slot machines' shared machinery: the nine symbol strips and how a spin
// fills a 3 x 3 screen from them, the NPC machines and their bet coins, the
// combination rules and the evaluation of one spin; the jackpot pools, rates
// and rankings. Screens and clusters are in house/SlotScreen.h.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataReader.h"
#include "house/HouseTableRows.h"

namespace slot_machine {
// One round of every slot-machine cluster: idle warnings, removal, prices.
void sm_Routine();
} // namespace slot_machine

namespace SlotMachine {

constexpr int kCells = 9;
constexpr int kLines = 8;
constexpr uint8_t kJackpotSymbol = 8;
constexpr int kMachineCount = 3;
constexpr int kMaxRanking = 50;

// Line indices in the bet's field order.
enum Line { kTopRow, kMiddleRow, kBottomRow, kLeftColumn, kMiddleColumn, kRightColumn, kFalling, kRising };

struct LineShape {
    int startRow, startColumn, rowStep, columnStep;
    uint8_t mask;
};
extern const LineShape kLineShapes[kLines];

// The 3-bit bet of one line: even lines in bits 0-2 of byte line/2, odd in bits 3-5.
inline uint32_t LineBet(const uint8_t bet[4], int line) { return (bet[line / 2] >> (line % 2 == 0 ? 0 : 3)) & 7u; }
uint32_t Units(const uint8_t bet[4]);
bool FullBet(const uint8_t bet[4]);

struct CardRate {
    uint32_t symbol;
    uint16_t count;
};
struct NPCMachine {
    char name[32];
    uint32_t machine;
};
struct BetCoin {
    uint32_t machine;
    uint16_t coin;
};

class SlotMachineScreenManager {
public:
    // GBSMCardRate, GBSMNPC, GBSMBetCoin; an empty GBSMCardRate or GBSMBetCoin stops the start.
    void smsm_Load();
    // The same from rows already read; false for no strips or no bet coins.
    bool smsm_Build(const std::vector<CardRate>& rates, const std::vector<NPCMachine>& npcs,
                    const std::vector<BetCoin>& coins);

    // The machine of the first row naming the NPC; 3 when none does.
    uint32_t smsm_NPCData(const char* indexName) const;
    // The bet coin of the machine's first row; 0 when none.
    uint16_t smsm_BettingAtOnce(uint32_t machine) const;
    // Fills bytes 2..10 of out with the cells 0..8 of a spin.
    void smsm_Action(uint8_t out[11], uint32_t machine, uint16_t betCoin, const uint8_t bet[4], const std::string& code);
    void smsm_ShuffleStrips();

    const std::vector<uint8_t>& smsm_Strip(int r) const { return strips_[r]; }
    uint32_t smsm_Position() const { return position_; }
    const std::array<uint8_t, kCells>& smsm_ReelOrder() const { return reelOrder_; }

private:
    std::array<uint8_t, kCells> reelOrder_{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::vector<uint8_t>, kCells> strips_;
    uint32_t position_ = 0;
    std::vector<NPCMachine> npcs_;
    std::vector<BetCoin> betCoins_;
};

struct LineCombination {
    uint8_t key, distinct;
    uint16_t rate;
};
struct AllCombination {
    uint8_t key, distinct;
    uint16_t rate;
    uint8_t jackpot;
};
struct CenterCombination {
    uint8_t key;
    uint16_t rate;
};

class SlotMachineAnalyse {
public:
    // GBSMGroup, GBSMLine, GBSMAll, GBSMCenter.
    void sma_Load();
    struct Group {
        uint8_t key;
        uint32_t symbol;
    };
    void sma_Build(const std::vector<Group>& groups, std::vector<LineCombination> lines,
                   std::vector<AllCombination> all, std::vector<CenterCombination> center);

    // Cells are indexed 0..8; null for no match.
    const LineCombination* sma_1LineMatch(const uint8_t cells[kCells], int startRow, int startColumn, int rowStep,
                                          int columnStep) const;
    const AllCombination* sma_AllMatch(const uint8_t cells[kCells]) const;
    const CenterCombination* sma_CenterMatch(const uint8_t cells[kCells]) const;
    uint16_t sms_LineRate(const uint8_t cells[kCells], int line) const;

private:
    bool Belongs(uint8_t symbol, uint8_t key) const;
    template <class C>
    bool Matches(const C& c, const uint8_t* symbols, int n) const;

    std::array<std::set<uint16_t>, kCells> groups_;
    std::vector<LineCombination> lines_;
    std::vector<AllCombination> all_;
    std::vector<CenterCombination> center_;
};

// The game-type-26 row of GBTaxRate.
struct TaxInfo {
    uint16_t fee = 0;  // tenths of a percent
    uint32_t jackpotSwitch = 0;
    uint16_t share = 0;  // tenths of a percent
};

struct ZONE_PACKED RankEntry {
    char name[20];
    uint32_t amount;
};
static_assert(sizeof(RankEntry) == 24);

struct JackPotRate {
    uint32_t lower, upper, rate;
};

class SlotMachineJackPotRanking {
public:
    // The tax row of type 26 (none stops the start) and GBSMJPRate.
    void smjpr_Load();
    void smjpr_SetTables(bool hasTax, const TaxInfo& tax, std::vector<JackPotRate> rates);

    // 47/213, once per process; then three empty machines.
    void smjpr_RankingReq();
    // The machines without sending (tests, and the request's second half).
    void smjpr_MakeMachines();
    // 47/214's body after the command word.
    void smjpr_RankingSet(const uint8_t* body, int n);

    void smjpr_JackpotAccumulate(uint32_t machine, uint64_t bet);
    uint64_t smjpr_JackpotAccumulate(uint32_t machine) const;
    uint32_t smjpr_JackPotRateCalc(uint32_t machine, uint16_t betCoin) const;
    // share x pool / 1000; the pool starts again at 0.
    uint64_t smjpr_GetJackpotPrice(uint32_t machine);
    void smjpr_JackPotRankingSet(uint32_t machine, const char* name, uint32_t amount);
    // { 8-bit n; n entries }, at most 50; the length written.
    int smjpr_PacketMake(uint8_t* out, int capacity, uint32_t machine) const;
    // { 8-bit n; n x { bet coin, price } }; 0 bytes without tax info.
    int smjpr_PacketMake_JackPotPrice(uint8_t* out, int capacity) const;

    bool smjpr_HasTax() const { return hasTax_; }
    const TaxInfo& smjpr_Tax() const { return tax_; }
    size_t smjpr_MachineCount() const { return machines_.size(); }
    const std::vector<RankEntry>& smjpr_Ranking(uint32_t machine) const;
    void smjpr_Reset();

private:
    struct Machine {
        uint64_t pool = 0;
        std::vector<RankEntry> ranking;
    };
    uint64_t Price(uint32_t machine) const;

    bool requested_ = false;
    std::vector<Machine> machines_;
    std::vector<JackPotRate> rates_;
    bool hasTax_ = false;
    TaxInfo tax_;
};

// One spin's evaluation, in 64 bits.
struct SpinResult {
    uint64_t totalBet = 0;
    uint64_t payout = 0;
    uint8_t mask = 0;
    uint8_t flags = 0;  // 1 full screen, 2 centre, 4 jackpot
    bool won = false;
};
SpinResult sm_Evaluate(const SlotMachineAnalyse& rules, const uint8_t bet[4], uint16_t betCoin,
                       const uint8_t cells[kCells]);

extern SlotMachineScreenManager g_SlotMachineScreenManager;
extern SlotMachineAnalyse g_SlotMachineAnalyse;
extern SlotMachineJackPotRanking g_SlotMachineJackPotRanking;

} // namespace SlotMachine
