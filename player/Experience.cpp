/*
 * Pure arithmetic on values handed in, with no player or stored state. A kill's factors become a
 * capped rate, the rate becomes a whole gain, and the gain is added to the total; a death loss is
 * worked out first and then taken. Each step saturates at its limit instead of wrapping.
 */
#include "player/Experience.h"

#include <cmath>

#include "foundation/AssertClass.h"

namespace Experience {

double ExpRate(const MobFactors& f) {
    double rate = double(f.chargedRate) / 1000.0;
    if (f.onMap) rate = rate * double(f.mapRate) / 1000.0;
    if (f.connectedFrom == 1) rate = rate * 1.2;
    if (f.restBonus) rate = rate * double(f.restExpRate) / 1000.0;
    for (int i = 0; i < f.stateCount; ++i)
        rate = rate * (1000.0 + double(f.stateAnswers[i])) / 1000.0;
    // The cap applies to the finished product. With a charged rate of 1500, the 1.2 factor and a
    // state answer of 200, 1.5 x 1.2 x 1.2 = 2.16, held to 2.0 by the default cap.
    return rate < f.maxExpBonus ? rate : f.maxExpBonus;
}

int32_t GainFromRate(int32_t base, double rate) {
    const double gain = double(base) * rate;
    // A double outside the int range has no defined conversion.
    int32_t g;
    if (std::isnan(gain)) g = 0;
    else if (gain >= 2147483647.0) g = INT32_MAX;
    else if (gain <= -2147483648.0) g = INT32_MIN;
    else g = int32_t(gain);
    // The floor also covers a base of 0, a negative product and the NaN case: each gives 1.
    return g < 1 ? 1 : g;
}

uint64_t AddExp(uint64_t total, int32_t exp) {
    if (exp < 0) {
        // Widened before negating, because INT32_MIN has no positive counterpart in 32 bits.
        const uint64_t loss = uint64_t(-int64_t(exp));
        return loss > total ? 0 : total - loss;
    }
    const uint64_t sum = total + uint64_t(exp);
    return sum < total ? UINT64_MAX : sum;
}

uint32_t AddFame(uint32_t* fame, uint32_t amount) {
    if (*fame >= kFameCap) return 0;
    const uint64_t sum = uint64_t(*fame) + amount;
    if (sum >= kFameCap) {
        // Reports only what fitted: 999990 plus 20 answers 10.
        amount = kFameCap - *fame;
        *fame = kFameCap;
    } else {
        *fame = uint32_t(sum);
    }
    return amount;
}

uint32_t LossByMob(uint64_t start, uint64_t end, const uint16_t* mapRate) {
    // 128 bits keep the product with the map rate from overflowing before the division.
    unsigned __int128 loss = (end - start) / 100;
    if (mapRate != nullptr) loss = loss * *mapRate / 1000;
    if (loss > kLossCap) {
        const uint64_t shown = loss > UINT64_MAX ? UINT64_MAX : uint64_t(loss);
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_LostExpWhenKilledByMob : overflow",
                               int(shown > INT32_MAX ? INT32_MAX : shown));
        return kLossCap;
    }
    return uint32_t(loss);
}

uint32_t LossByPK(uint32_t pkLoss, const uint16_t* mapRate) {
    uint64_t loss = pkLoss;
    if (mapRate != nullptr) loss = loss * *mapRate / 1000;
    return loss > kLossCap ? kLossCap : uint32_t(loss);
}

bool TakeLoss(uint64_t* total, uint64_t levelStart, uint32_t* loss) {
    // A loss above the whole total is refused, not reduced.
    if (*loss == 0 || *total < *loss) return false;
    // A total already below its level's start has nothing of this level to lose.
    if (*total < levelStart) return false;
    uint64_t now = *total - *loss;
    // With a level start of 1000, a total of 1010 and a loss of 20, the total stops at 1000 and
    // the loss becomes 10.
    if (now < levelStart) {
        now = levelStart;
        *loss = uint32_t(*total - levelStart);
    }
    *total = now;
    return true;
}

} // namespace Experience
