// Money shared among the members near a pick: amount / n each, one more to
// the first amount % n, so the shares always add up to the amount (a
// minimum of 1 each would hand out more than there is).
#include <gtest/gtest.h>

#include "item/ItemPickup.h"

namespace {

TEST(ItemPickShare, SharesAddUpToTheAmountAndTheFirstMembersTakeTheRest) {
    struct Case {
        uint32_t amount;
        int n;
        std::vector<uint32_t> shares;
    };
    const Case cases[] = {
        {10, 3, {4, 3, 3}},  // the raid's rule, now the party's too (was 3, 3, 3)
        {2, 3, {1, 1, 0}},   // changed: was 1 each, 3 money out of 2
        {9, 3, {3, 3, 3}},
        {7, 1, {7}},
        {0, 2, {0, 0}},
        {0xFFFFFFFFu, 5, {858993459, 858993459, 858993459, 858993459, 858993459}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        uint64_t sum = 0;
        for (int k = 0; k < c.n; ++k) {
            EXPECT_EQ(ItemPickup::MoneyShare(c.amount, c.n, k), c.shares[size_t(k)]) << k;
            sum += ItemPickup::MoneyShare(c.amount, c.n, k);
        }
        EXPECT_EQ(sum, c.amount);
    }
    EXPECT_EQ(ItemPickup::MoneyShare(10, 0, 0), 0u);
    EXPECT_EQ(ItemPickup::MoneyShare(10, 3, 3), 0u);
}

} // namespace
