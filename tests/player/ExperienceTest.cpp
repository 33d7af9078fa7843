// The experience, fame and death-loss rules on their own.
#include <gtest/gtest.h>

#include <cfloat>

#include "player/Experience.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

using namespace Experience;

TEST(ExperienceRate, TheCapAppliesToTheProductOfTheFactors) {
    // An answer of 200 adds 200 thousandths to the rate, which makes a factor of 1.2.
    const int32_t answers[] = {200};
    MobFactors f;
    f.onMap = true;
    f.mapRate = 1500;
    f.connectedFrom = 1;
    f.stateAnswers = answers;
    f.stateCount = 1;
    f.maxExpBonus = 2.0;
    EXPECT_DOUBLE_EQ(ExpRate(f), 2.0);  // 1.0 × 1.5 × 1.2 × 1.2 = 2.16
    EXPECT_EQ(GainFromRate(100, ExpRate(f)), 200);
    // With the ceiling above the product, the product itself comes back.
    f.maxExpBonus = 3.0;
    EXPECT_NEAR(ExpRate(f), 2.16, 1e-12);
    // A map rate is read only on a map, the rest bonus only while it is held.
    f.onMap = false;
    f.restBonus = true;
    f.restExpRate = 500;
    // mapRate still holds 1500 but no longer counts: 1.2 x 0.5 x 1.2 = 0.72.
    EXPECT_NEAR(ExpRate(f), 1.2 * 0.5 * 1.2, 1e-12);
}

// The bounds must be applied while the product is still a double, since converting one outside the
// int32_t range is undefined in C++. INT32_MIN x 2.0 = -4294967296 therefore ends at 1.
TEST(ExperienceRate, GainIsAtLeast1AndHeldIn32Bits) {
    struct Case {
        int32_t base;
        double rate;
        int32_t gain;
    } cases[] = {
        {1, 0.1, 1},                  // truncates to 0
        {0, 2.0, 1},
        {-50, 1.0, 1},
        {100, 1.999, 199},            // toward zero
        {INT32_MAX, 2.0, INT32_MAX},  // out of the int range
        {INT32_MAX, DBL_MAX, INT32_MAX},
        {INT32_MIN, 2.0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GainFromRate(c.base, c.rate), c.gain) << c.base << " " << c.rate;
}

TEST(ExperienceTotal, ANegativeGainNeverGoesBelow0) {
    EXPECT_EQ(AddExp(100, -30), 70u);
    EXPECT_EQ(AddExp(100, -300), 0u);
    EXPECT_EQ(AddExp(0, INT32_MIN), 0u);
    // A plain unsigned sum would wrap to 3 here; the total stays at the largest value.
    EXPECT_EQ(AddExp(UINT64_MAX - 1, 5), UINT64_MAX);
    EXPECT_EQ(AddExp(5000000000ull, 7), 5000000007ull);
}

TEST(Fame, StopsAtTheCapAndReportsWhatWasAdded) {
    uint32_t fame = 999990;
    EXPECT_EQ(AddFame(&fame, 20), 10u);
    EXPECT_EQ(fame, kFameCap);
    EXPECT_EQ(AddFame(&fame, 20), 0u);
    fame = 5;
    EXPECT_EQ(AddFame(&fame, 7), 7u);
    EXPECT_EQ(fame, 12u);
    // 12 + UINT32_MAX wraps to 11 in 32 bits, so the room left under the cap has to be measured
    // before adding.
    EXPECT_EQ(AddFame(&fame, UINT32_MAX), kFameCap - 12);
}

// TakeLoss reads the wanted loss and writes back what it took. A true answer can still mean a loss
// of 0, when total already equals start; a false one leaves both values alone.
TEST(DeathLoss, NeverCostsALevel) {
    struct Case {
        uint64_t total, start;
        uint32_t loss;
        bool taken;
        uint32_t took;
        uint64_t after;
    } cases[] = {
        {100000, 99000, 5000, true, 1000, 99000},  // 1,000 above the start
        {100000, 50000, 5000, true, 5000, 95000},
        {4000, 0, 5000, false, 5000, 4000},        // the total itself below the loss
        {100000, 50000, 0, false, 0, 100000},
        {100000, 100000, 5000, true, 0, 100000},
    };
    for (const Case& c : cases) {
        uint64_t total = c.total;
        uint32_t loss = c.loss;
        EXPECT_EQ(TakeLoss(&total, c.start, &loss), c.taken) << c.total;
        EXPECT_EQ(loss, c.took) << c.total;
        EXPECT_EQ(total, c.after) << c.total;
    }
}

TEST(DeathLoss, MobLossIsAHundredthOfTheSpanScaledByTheMap) {
    zone_test::ScopedTempDir dir;
    const uint16_t half = 500;
    // (11000 - 1000) / 100 = 100; a null map rate leaves that as it is, and 500 halves it.
    EXPECT_EQ(LossByMob(1000, 11000, nullptr), 100u);
    EXPECT_EQ(LossByMob(1000, 11000, &half), 50u);
    const uint16_t most = 65535;
    // 2^40 / 100 × 65.535 does not fit 31 bits: held at 2^31 - 1, logged.
    EXPECT_EQ(LossByMob(0, 1ull << 40, &most), kLossCap);
    EXPECT_EQ(LossByMob(0, UINT64_MAX, &most), kLossCap);
    EXPECT_NE(zone_test::AllLogText().find("sp_LostExpWhenKilledByMob : overflow"), std::string::npos);
    EXPECT_EQ(LossByPK(3000, nullptr), 3000u);
    EXPECT_EQ(LossByPK(3000, &half), 1500u);
    EXPECT_EQ(LossByPK(UINT32_MAX, &most), kLossCap);
}

} // namespace
