#pragma once
// Tai-sai dice rules: the 216 outcomes of three dice and the 15 dividend
// rates of a dice table (the mini house's and the gamble house's).
#include <cstdint>

// The winning bet kinds of one outcome, in evaluation order: at most 9 for
// three dice, room for 12. Kinds 46 to 51 carry how many dice show their
// face; every other kind 0.
struct TaiSaiWinList {
    static constexpr int kMax = 12;
    struct Entry {
        uint8_t diceCount;
        uint32_t kind;
    };
    uint8_t count = 0;
    Entry entries[kMax] = {};

    // The entry of a kind; null when the kind does not win.
    const Entry* twl_Find(uint32_t kind) const;
};

// A player's settled game: 16 bytes, carried to the game database and back.
struct __attribute__((packed)) TaiSaiMoneyResult {
    uint16_t result;     // 0 when sent; the database's code in the answer
    uint16_t lockIndex;  // the inventory lock holding the money change
    uint32_t charNo;
    int64_t net;         // negative for a loss
};
static_assert(sizeof(TaiSaiMoneyResult) == 16);

class TaiSaiResultTable {
public:
    static constexpr int kOutcomes = 216;
    static constexpr uint8_t kNone = 0;

    struct Outcome {
        uint8_t faces[3] = {};
        uint8_t parity = kNone;  // 1 even, 2 odd
        uint8_t size = kNone;    // 1 big (11 to 17), 2 small
        uint8_t doubleFace = kNone;
        uint8_t tripleFace = kNone;
        uint8_t total = kNone;
    };

    // Builds the outcomes; a non-zero switch gives the triples of faces 2
    // to 5 their total.
    void tsrt_Make(uint8_t tripleTotalSwitch);
    // False when the index is above 215.
    bool tsrt_IndexToDice(uint32_t index, uint8_t faces[3]) const;
    // False when a face is 0 or above 6.
    static bool tsrt_DiceToIndex(const uint8_t faces[3], uint32_t* index);
    // The outcome's winning kinds; false for an index above 215 or no list.
    bool tsrt_GetWinList(uint32_t index, TaiSaiWinList* list) const;
    const Outcome& tsrt_Outcome(uint32_t index) const { return outcomes_[index < kOutcomes ? index : 0]; }
    bool tsrt_IsMade() const { return made_; }

private:
    Outcome outcomes_[kOutcomes];
    bool made_ = false;
};

class TaiSaiDividend {
public:
    static constexpr int kRateCount = 15;
    static constexpr uint32_t kKinds = 52;

    // All rates 0 and unset; the fixed kind map.
    TaiSaiDividend();

    // False for a slot of 15 or more; else stores the rate and answers
    // whether all 15 are now set.
    bool tsd_SetRate(int slot, uint16_t rate);
    bool tsd_IsComplete() const;
    uint16_t tsd_Rate(int slot) const { return slot >= 0 && slot < kRateCount && set_[slot] ? rates_[slot] : 0; }
    // The rate that pays a winning bet of the kind: kinds 46 to 51 by the
    // dice showing their face (slots 12 to 14), the rest by the kind map.
    uint16_t tsd_GetRate(uint32_t kind, uint8_t diceCount) const;
    // The winnings of a winning bet: rate / 100 x stake, truncated, whole.
    uint64_t tsd_GetPayout(uint32_t kind, uint8_t diceCount, uint64_t stake) const;
    // A stake on the kind pays at most the payout limit (x 100 / rate, by
    // the kind map's slot, so 46 to 51 by the three-dice rate). A rate of 0
    // admits no stake.
    bool tsd_CheckStakeLimit(uint32_t kind, uint32_t payoutLimit, uint64_t stake) const;
    int32_t tsd_Slot(uint32_t kind) const { return kind < kKinds ? kindMap_[kind] : -1; }

private:
    int32_t kindMap_[kKinds];
    uint16_t rates_[kRateCount] = {};
    bool set_[kRateCount] = {};
};

// A game's 216 outcome weights (16 bits each) and their total, with the
// weighted roll and the operator's fixed outcome.
class TaiSaiWeights {
public:
    static constexpr int kOutcomes = TaiSaiResultTable::kOutcomes;

    // From the rate table's rows (one 32-bit weight per outcome); false for
    // fewer than 216 rows or a weight above 65535 (nothing kept).
    bool tsw_Load(const uint32_t* rows, int count);
    // One outcome's weight; false for a face outside 1 to 6.
    bool tsw_SetWeight(const uint8_t faces[3], uint16_t weight);
    uint16_t tsw_Weight(uint32_t index) const { return index < uint32_t(kOutcomes) ? weights_[index] : 0; }
    uint32_t tsw_Total() const { return total_; }
    // The next roll shows these faces; false for a face outside 1 to 6.
    bool tsw_FixNext(const uint8_t faces[3]);

    // The faces of the next roll: the fixed ones once, else drawn by weight
    // with r = (rand << 15 | rand) mod total + 1 from a 15-bit source. False
    // when the total is 0 (the weights all set to 0) or the walk passes 215.
    using Rand15 = int (*)();
    bool tsw_Roll(Rand15 rand15, uint8_t faces[3]);

private:
    uint16_t weights_[kOutcomes] = {};
    uint32_t total_ = 0;
    bool fixed_ = false;
    uint8_t fixedFaces_[3] = {};
};

// One player's settlement: every staked kind of the outcome's win list pays
// its payout less the fee (tenths of a percent, truncated per bet); every
// other stake is lost whole.
int64_t TaiSaiSettle(const TaiSaiDividend& rates, const TaiSaiWinList& wins, const uint64_t stakes[52],
                     uint32_t feePerMille);

extern TaiSaiResultTable g_MiniHouseTaiSaiResult;
extern TaiSaiDividend g_MiniHouseTaiSaiDividend;
extern TaiSaiResultTable g_GambleTaiSaiResult;
extern TaiSaiDividend g_GambleTaiSaiDividend;
