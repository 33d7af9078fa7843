// The dice table's outcome table and dividend rates, as the loading stages
// build them from a dividend row.
#include <gtest/gtest.h>

#include "house/TaiSai.h"

namespace {

TEST(TaiSaiOutcomes, DoublesTriplesAndTotals) {
    TaiSaiResultTable table;
    // Made with 0, the table gives a triple its face but no total and no parity, so 3, 3, 3 reads
    // total 0 below.
    table.tsrt_Make(0);
    // Index = (a-1)*36 + (b-1)*6 + (c-1).
    const auto& plain = table.tsrt_Outcome(0 * 36 + 1 * 6 + 3);  // 1, 2, 4
    EXPECT_EQ(plain.total, 7);
    EXPECT_EQ(plain.parity, 2);
    EXPECT_EQ(plain.size, 2);
    EXPECT_EQ(plain.doubleFace, 0);
    const auto& pair = table.tsrt_Outcome(4 * 36 + 4 * 6 + 0);  // 5, 5, 1
    EXPECT_EQ(pair.doubleFace, 5);
    EXPECT_EQ(pair.total, 11);
    EXPECT_EQ(pair.size, 1);
    const auto& triple = table.tsrt_Outcome(2 * 36 + 2 * 6 + 2);  // 3, 3, 3
    EXPECT_EQ(triple.tripleFace, 3);
    EXPECT_EQ(triple.total, 0);
    EXPECT_EQ(triple.parity, 0);

    // Making the table again replaces the outcomes in place: with 1 the same 3, 3, 3 now counts as
    // 9.
    table.tsrt_Make(1);
    EXPECT_EQ(table.tsrt_Outcome(2 * 36 + 2 * 6 + 2).total, 9);
    EXPECT_EQ(table.tsrt_Outcome(0).total, 0);  // 1, 1, 1 keeps none
    EXPECT_EQ(table.tsrt_Outcome(215).total, 0);  // 6, 6, 6 keeps none
    uint8_t faces[3];
    // Three dice have 6 * 6 * 6 = 216 outcomes, so 215 is the last index and 216 must be turned
    // down.
    EXPECT_FALSE(table.tsrt_IndexToDice(216, faces));
}

TEST(TaiSaiDividends, CompleteOnceAllFifteenAreSet) {
    TaiSaiDividend rates;
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(rates.tsd_SetRate(i, uint16_t(100 + i)));
    EXPECT_FALSE(rates.tsd_IsComplete());
    EXPECT_EQ(rates.tsd_Rate(14), 0);
    // Only indexes 0 to 14 exist. A rejected index must not count towards completion, so the first
    // true comes from setting 14.
    EXPECT_FALSE(rates.tsd_SetRate(15, 1));
    EXPECT_TRUE(rates.tsd_SetRate(14, 500));
    EXPECT_TRUE(rates.tsd_IsComplete());
    EXPECT_EQ(rates.tsd_Rate(14), 500);
}

} // namespace
