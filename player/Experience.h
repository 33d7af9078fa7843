#pragma once
// The arithmetic of experience, fame and the death loss, apart from the
// player that carries the values, so each rule is checked on its own.
#include <cstdint>

namespace Experience {

constexpr uint32_t kFameCap = 1000000;
constexpr uint8_t kMaxLevel = 150;
// A loss is answered as a signed 32-bit value.
constexpr uint32_t kLossCap = 0x7FFFFFFFu;

// What a kill's experience is multiplied by, in the order it is applied.
struct MobFactors {
    uint16_t chargedRate = 1000;   // per mille
    bool onMap = false;
    int32_t mapRate = 1000;        // per mille
    uint8_t connectedFrom = 0;     // 1 multiplies by 1.2
    bool restBonus = false;
    uint32_t restExpRate = 1000;   // per mille
    const int32_t* stateAnswers = nullptr; // per mille added to 1000, list order
    int stateCount = 0;
    double maxExpBonus = 2.0;
};

// The product of the factors as doubles in their order, capped.
double ExpRate(const MobFactors& f);
// base × rate truncated toward zero, held in signed 32 bits first; at least 1.
int32_t GainFromRate(int32_t base, double rate);
// The total after a gain; a loss never takes it below 0 nor a gain past the top.
uint64_t AddExp(uint64_t total, int32_t exp);
// Adds to fame up to the cap; answers what was added (0: fame was already
// at the cap and nothing is reported).
uint32_t AddFame(uint32_t* fame, uint32_t amount);

// 1 % of the level's span, scaled by the map's per-mille rate when there is
// a map row; a result past 31 bits is logged and held at 2^31 - 1.
uint32_t LossByMob(uint64_t start, uint64_t end, const uint16_t* mapRate);
// The StatTable's PK loss, scaled by the map's PK rate (held in 31 bits).
uint32_t LossByPK(uint32_t pkLoss, const uint16_t* mapRate);
// Takes the loss from the total without going below the level's start
// (the loss becomes what was taken); false, nothing taken, when the loss is
// 0 or more than the total.
bool TakeLoss(uint64_t* total, uint64_t levelStart, uint32_t* loss);

} // namespace Experience
