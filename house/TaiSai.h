#pragma once
// Tai-sai dice rules: the 216 outcomes of three dice and the 15 dividend
// rates of a dice table (the mini house's and the gamble house's).
#include <cstdint>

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
    const Outcome& tsrt_Outcome(uint32_t index) const { return outcomes_[index < kOutcomes ? index : 0]; }
    bool tsrt_IsMade() const { return made_; }

private:
    Outcome outcomes_[kOutcomes];
    bool made_ = false;
};

class TaiSaiDividend {
public:
    static constexpr int kRateCount = 15;

    // False for a slot of 15 or more; else stores the rate and answers
    // whether all 15 are now set.
    bool tsd_SetRate(int slot, uint16_t rate);
    bool tsd_IsComplete() const;
    uint16_t tsd_Rate(int slot) const { return slot >= 0 && slot < kRateCount && set_[slot] ? rates_[slot] : 0; }

private:
    uint16_t rates_[kRateCount] = {};
    bool set_[kRateCount] = {};
};

extern TaiSaiResultTable g_MiniHouseTaiSaiResult;
extern TaiSaiDividend g_MiniHouseTaiSaiDividend;
extern TaiSaiResultTable g_GambleTaiSaiResult;
extern TaiSaiDividend g_GambleTaiSaiDividend;
