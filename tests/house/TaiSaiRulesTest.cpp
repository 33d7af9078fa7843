// The tai-sai rules both dice games share: outcomes and their win lists,
// rates and payouts, stake limits, the weighted roll and one player's
// settlement.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "house/TaiSai.h"

namespace {

using Kinds = std::vector<std::pair<uint32_t, uint8_t>>;  // kind, dice count

Kinds WinsOf(const TaiSaiResultTable& table, uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t faces[3] = {a, b, c};
    uint32_t index = 0;
    // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(TaiSaiResultTable::tsrt_DiceToIndex(faces, &index));
    TaiSaiWinList list;
    EXPECT_TRUE(table.tsrt_GetWinList(index, &list));
    Kinds out;
    for (int i = 0; i < list.count; ++i) out.emplace_back(list.entries[i].kind, list.entries[i].diceCount);
    return out;
}

TEST(TaiSaiWinLists, KindsInEvaluationOrder) {
    TaiSaiResultTable off, on;
    off.tsrt_Make(0);
    // The argument decides whether a triple also wins by its total: 2, 2, 2 lists kind 19, the
    // total of 6, only in this table.
    on.tsrt_Make(1);
    // Kinds 17 to 29 are the totals 4 to 16, so kind = total + 13. Kinds 31 to 45 are the pairs of
    // different faces, from 1-2 to 5-6. Kinds 46 to 51 are the single faces, the ones that carry a
    // dice count: 1, 1, 2 gives 46 with 2 and 47 with 1.
    struct Case {
        const TaiSaiResultTable* table;
        uint8_t a, b, c;
        Kinds wins;
    } cases[] = {
        {&off, 1, 1, 2, {{0, 0}, {3, 0}, {4, 0}, {17, 0}, {31, 0}, {46, 2}, {47, 1}}},
        {&off, 1, 2, 3, {{0, 0}, {3, 0}, {19, 0}, {31, 0}, {32, 0}, {36, 0}, {46, 1}, {47, 1}, {48, 1}}},
        {&off, 2, 2, 2, {{11, 0}, {16, 0}, {47, 3}}},
        {&on, 2, 2, 2, {{11, 0}, {16, 0}, {19, 0}, {47, 3}}},
        {&on, 6, 6, 6, {{15, 0}, {16, 0}, {51, 3}}},  // no total for 1s and 6s
        {&on, 1, 1, 1, {{10, 0}, {16, 0}, {46, 3}}},
        {&off, 6, 5, 4, {{1, 0}, {2, 0}, {28, 0}, {43, 0}, {44, 0}, {45, 0}, {49, 1}, {50, 1}, {51, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinsOf(*c.table, c.a, c.b, c.c), c.wins) << int(c.a) << int(c.b) << int(c.c);
}

TEST(TaiSaiWinLists, FacesAndIndicesOutsideTheDiceAreRefused) {
    TaiSaiResultTable table;
    table.tsrt_Make(0);
    uint8_t faces[3] = {};
    // Three dice have 6 x 6 x 6 = 216 outcomes, so 215 is the last index: 6, 6, 6 gives 5 x 36 + 5
    // x 6 + 5.
    EXPECT_FALSE(table.tsrt_IndexToDice(216, faces));
    TaiSaiWinList list;
    EXPECT_FALSE(table.tsrt_GetWinList(216, &list));
    EXPECT_FALSE(table.tsrt_GetWinList(0, nullptr));
    uint32_t index = 0;
    const uint8_t zero[3] = {0, 1, 1}, seven[3] = {1, 7, 1}, sixes[3] = {6, 6, 6};
    EXPECT_FALSE(TaiSaiResultTable::tsrt_DiceToIndex(zero, &index));
    EXPECT_FALSE(TaiSaiResultTable::tsrt_DiceToIndex(seven, &index));
    ASSERT_TRUE(TaiSaiResultTable::tsrt_DiceToIndex(sixes, &index));
    EXPECT_EQ(index, 215u);
}

// Rates 100, 150, ..., 800 by slot, single faces at 100, 200, 300.
TaiSaiDividend Rates() {
    TaiSaiDividend d;
    for (int s = 0; s < TaiSaiDividend::kRateCount; ++s) d.tsd_SetRate(s, uint16_t(100 + 50 * s));
    // The single faces take one slot per number of matching dice: slot 12 for one, 13 for two, 14
    // for three.
    d.tsd_SetRate(12, 100);
    d.tsd_SetRate(13, 200);
    d.tsd_SetRate(14, 300);
    return d;
}

TEST(TaiSaiPayouts, RatesByKindAndDiceCount) {
    const TaiSaiDividend d = Rates();
    // Rates are in hundredths of the stake. Kind 31 uses slot 11 at 650, so 999 pays 999 x 650 /
    // 100 = 6493 after truncation. Kind 52 is past the last kind and pays 0.
    struct Case {
        uint32_t kind;
        uint8_t dice;
        uint64_t stake, payout;
    } cases[] = {
        {46, 1, 1000, 1000}, {46, 2, 1000, 2000}, {46, 3, 1000, 3000}, {46, 0, 1000, 0},
        {0, 0, 1000, 1000},  {16, 0, 1000, 3000}, {17, 0, 1000, 3500}, {29, 0, 1000, 4000},  // totals 4 and 16
        {22, 0, 1000, 6000}, {31, 0, 999, 6493},  {52, 0, 1000, 0},
        // The whole payout, past 32 bits.
        {16, 0, 4000000000u, 12000000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(d.tsd_GetPayout(c.kind, c.dice, c.stake), c.payout) << c.kind << "/" << int(c.dice);
    // A dividend whose rates were not set pays 0.
    TaiSaiDividend unset;
    EXPECT_EQ(unset.tsd_GetPayout(0, 0, 1000), 0u);
}

TEST(TaiSaiPayouts, StakeLimitsUseTheKindMapsRate) {
    const TaiSaiDividend d = Rates();
    // Kind 46 by the three-dice rate (300): a limit of 3000 admits 1000.
    EXPECT_TRUE(d.tsd_CheckStakeLimit(46, 3000, 1000));
    // 1001 x 300 / 100 = 3003, just over the limit.
    EXPECT_FALSE(d.tsd_CheckStakeLimit(46, 3000, 1001));
    // A limit whose x 100 passes 32 bits: 32-bit arithmetic would wrap it
    // to 7,050,327 and refuse 8,000,000.
    EXPECT_TRUE(d.tsd_CheckStakeLimit(0, 50000000, 8000000));
    EXPECT_TRUE(d.tsd_CheckStakeLimit(0, 50000000, 50000000));
    EXPECT_FALSE(d.tsd_CheckStakeLimit(0, 50000000, 50000001));
    EXPECT_FALSE(d.tsd_CheckStakeLimit(52, 3000, 1));
    TaiSaiDividend zero = Rates();
    zero.tsd_SetRate(0, 0);
    EXPECT_FALSE(zero.tsd_CheckStakeLimit(0, 3000, 1));  // a rate of 0 admits nothing
    EXPECT_FALSE(TaiSaiDividend().tsd_CheckStakeLimit(0, 3000, 1));
}

TEST(TaiSaiSettlement, WinnersPayLessTheFeeLosersLoseTheStake) {
    const TaiSaiDividend d = Rates();
    TaiSaiResultTable table;
    table.tsrt_Make(0);
    const uint8_t faces[3] = {1, 1, 2};
    uint32_t index = 0;
    ASSERT_TRUE(TaiSaiResultTable::tsrt_DiceToIndex(faces, &index));
    TaiSaiWinList wins;
    ASSERT_TRUE(table.tsrt_GetWinList(index, &wins));
    struct Case {
        std::vector<std::pair<uint32_t, uint64_t>> stakes;
        uint32_t fee;
        int64_t net;
    } cases[] = {
        {{{46, 1000}}, 50, 1900},               // two dice: 2000 less 5 %
        {{{1, 500}}, 50, -500},                 // odd loses whole
        {{{46, 1000}, {1, 500}}, 50, 1400},
        {{{0, 19}, {0, 0}}, 50, 19 - 0},        // 19 pays 19, its fee 0.95 truncates to 0
        {{{0, 500}, {1, 500}}, 0, 0},           // net exactly 0
    };
    for (const Case& c : cases) {
        // One stake per kind, 0 to 51. Entries of the same kind add up, and kinds left at 0 change
        // nothing.
        uint64_t stakes[52] = {};
        for (auto [kind, stake] : c.stakes) stakes[kind] += stake;
        // A win adds its payout less the fee, without taking off the stake; a loss subtracts the
        // stake. Even (kind 0) and odd (kind 1) at 500 each thus cancel out when the fee is 0.
        EXPECT_EQ(TaiSaiSettle(d, wins, stakes, c.fee), c.net);
    }
}

int g_next = 0;
// Takes the place of the random source and returns 0, 1, 2 and so on, so the draws can be worked
// out by hand. Reset g_next before a roll whose result matters.
int Sequence() { return g_next++; }

TEST(TaiSaiRoll, WeightedWalkFixedFacesAndEmptyWeights) {
    std::vector<uint32_t> rows(216, 0);
    rows[5] = 3;  // faces 1, 1, 6
    // 200 = 5 x 36 + 3 x 6 + 2, faces 6, 4, 3. In the walk, draws 1 to 3 fall on index 5 and draw
    // 4 on index 200.
    rows[200] = 1;
    TaiSaiWeights w;
    ASSERT_TRUE(w.tsw_Load(rows.data(), int(rows.size())));
    EXPECT_EQ(w.tsw_Total(), 4u);
    uint8_t faces[3] = {};
    // r = (0 << 15 | 1) mod 4 + 1 = 2: index 5; then (2 << 15 | 3) mod 4 + 1 = 4: index 200.
    g_next = 0;
    ASSERT_TRUE(w.tsw_Roll(&Sequence, faces));
    EXPECT_EQ(faces[2], 6);
    ASSERT_TRUE(w.tsw_Roll(&Sequence, faces));
    EXPECT_EQ(faces[0], 200 / 36 + 1);

    const uint8_t fixed[3] = {3, 3, 3};
    // Fixed faces serve a single roll: the roll further down, with no weight left, is refused and
    // does not repeat them.
    ASSERT_TRUE(w.tsw_FixNext(fixed));
    ASSERT_TRUE(w.tsw_Roll(&Sequence, faces));
    EXPECT_EQ(faces[0] + faces[1] + faces[2], 9);

    // An operator's weights of 0 everywhere: the roll is refused.
    const uint8_t a[3] = {1, 1, 6}, b[3] = {6, 4, 3};
    // These two outcomes are the ones with a weight, so clearing them brings the total to 0, and a
    // draw modulo 0 must not happen.
    ASSERT_TRUE(w.tsw_SetWeight(a, 0));
    ASSERT_TRUE(w.tsw_SetWeight(b, 0));
    EXPECT_EQ(w.tsw_Total(), 0u);
    EXPECT_FALSE(w.tsw_Roll(&Sequence, faces));
    const uint8_t bad[3] = {1, 1, 7};
    EXPECT_FALSE(w.tsw_SetWeight(bad, 1));

    rows[7] = 65536;  // a weight the 16 bits cannot hold stops the load
    TaiSaiWeights big;
    EXPECT_FALSE(big.tsw_Load(rows.data(), int(rows.size())));
    EXPECT_FALSE(big.tsw_Load(rows.data(), 215));
}

} // namespace
