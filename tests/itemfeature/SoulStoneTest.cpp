// The soul stones' rules: the purchase limit with the reserved stones and
// the charged limit rate, computed without overflow; the amount a stone
// restores; what a press does against the cool-down and its window.
#include <gtest/gtest.h>

#include "itemfeature/SoulStone.h"

namespace {

using namespace soul_stone;

TEST(SoulStone, ThePurchaseLimitCountsHeldAskedAndReservedStones) {
    struct Case {
        uint32_t rate, maximum, held, asked, reserved;
        bool within;
    };
    const Case cases[] = {
        {1000, 100, 90, 5, 5, true},    // 90 held and 5 reserved: 5 more fit
        {1000, 100, 90, 6, 5, false},   // 6 do not
        {1500, 100, 90, 55, 5, true},   // a limit rate of 1500 raises it to 150
        {1500, 100, 90, 56, 5, false},
        // The product does not wrap in 32 bits.
        {60000, 0x7FFFFFFF, 0, 100, 0, true},
        // The counts are 16-bit: past 65535 is refused whatever the limit.
        {60000, 0x7FFFFFFF, 65000, 600, 0, false},
        {1000, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithinLimit(c.rate, c.maximum, c.held, c.asked, c.reserved), c.within)
            << c.rate << " " << c.maximum << " " << c.held << "+" << c.asked << "+" << c.reserved;
}

TEST(SoulStone, TheRestoredAmountFollowsTheRateIn64Bits) {
    EXPECT_EQ(RestoredAmount(1200, 500), 600u);
    EXPECT_EQ(RestoredAmount(1000, 500), 500u);
    EXPECT_EQ(RestoredAmount(65535, 4000000), 262140000u);
    EXPECT_EQ(RestoredAmount(65535, 0xFFFFFFFFu), 0xFFFFFFFFu) << "held at 32 bits";
}

TEST(SoulStone, APressUsesReservesOrIsRefused) {
    // A use at tick 100: the next at 170, the window from 150.
    StoneTiming timing;
    timing.nextUse = 100 + kNextUseTicks;
    timing.window = 100 + kWindowTicks;
    struct Case {
        uint32_t t, count;
        int decision;
    };
    for (const Case& c : {Case{130, 5, 0}, Case{149, 5, 0}, Case{160, 5, 2}, Case{169, 5, 2}, Case{170, 5, 1},
                          Case{400, 5, 1}, Case{170, 0, 0}, Case{160, 0, 0}})
        EXPECT_EQ(PressDecision(timing, c.t, c.count), c.decision) << c.t << " with " << c.count;
    EXPECT_EQ(PressDecision(StoneTiming{}, 0, 1), 1) << "never used: at once";
}

} // namespace
