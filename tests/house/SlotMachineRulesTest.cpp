// The slot machines' reels, match rules, spin evaluation, jackpot pools,
// rates and rankings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/RandomCrt.h"
#include "house/SlotMachine.h"

namespace {

using namespace SlotMachine;

// A bet from the eight line bets in field order.
std::array<uint8_t, 4> Bet(std::array<uint8_t, 8> lines) {
    std::array<uint8_t, 4> b{};
    // Two lines share a byte, the even one in bits 0 to 2 and the odd one in bits 3 to 5, so bets
    // of 1 on both give 1 | 1 << 3 = 0x09. The & 7 keeps a larger bet from spilling into its
    // neighbour's bits.
    for (int l = 0; l < 8; ++l) b[size_t(l / 2)] |= uint8_t((lines[size_t(l)] & 7) << (l % 2 == 0 ? 0 : 3));
    return b;
}

// Turns nine digit characters into symbols, '8' into 8. The length is not checked, so the literal
// must hold at least nine characters.
std::array<uint8_t, 9> Cells(const char* s) {
    std::array<uint8_t, 9> c{};
    for (int i = 0; i < 9; ++i) c[size_t(i)] = uint8_t(s[i] - '0');
    return c;
}

TEST(SlotStrips, EveryStripIsItsOwnShuffleOfTheSameSymbols) {
    crt::srand(7);
    SlotMachineScreenManager m;
    // The symbol rows read symbol, then count: three 1s and two 2s make a strip of five, which is
    // where the sorted list below comes from.
    ASSERT_TRUE(m.smsm_Build({{1, 3}, {2, 2}}, {}, {{0, 10}}));
    std::vector<uint8_t> sorted{1, 1, 1, 2, 2};
    bool differ = false;
    for (int r = 0; r < 9; ++r) {
        // s is the test's own copy, so sorting it leaves the manager's strip in its shuffled
        // order.
        auto s = m.smsm_Strip(r);
        // Five cells with three 1s have just ten arrangements, so some strips may well coincide.
        // The test therefore asks for one strip that differs from strip 0, and the fixed seed
        // keeps the result repeatable.
        differ |= s != m.smsm_Strip(0);
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, sorted);
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(m.smsm_Position(), 0u);
    // No strips, or no bet coins, are refused.
    EXPECT_FALSE(m.smsm_Build({}, {}, {{0, 10}}));
    EXPECT_FALSE(m.smsm_Build({{1, 3}}, {}, {}));
}

TEST(SlotStrips, PositionWrapsAfterStripLengthSpinsAndReshuffles) {
    crt::srand(3);
    SlotMachineScreenManager m;
    // The counts 3 + 2 + 4 give strips of nine symbols, so eight spins move the position from 1 to
    // 8 and the ninth brings it back to 0.
    ASSERT_TRUE(m.smsm_Build({{1, 3}, {2, 2}, {5, 4}}, {}, {{0, 10}}));
    const uint8_t bet[4] = {};
    // Two leading bytes, then the nine cells of the screen at out[2] to out[10].
    uint8_t out[11];
    for (uint32_t i = 1; i < 9; ++i) {
        m.smsm_Action(out, 0, 10, bet, "");
        EXPECT_EQ(m.smsm_Position(), i);
        for (int c = 2; c < 11; ++c) EXPECT_TRUE(out[c] == 1 || out[c] == 2 || out[c] == 5);
    }
    const auto before = m.smsm_Strip(0);
    m.smsm_Action(out, 0, 10, bet, "");
    EXPECT_EQ(m.smsm_Position(), 0u);
    (void)before;  // reshuffled: the content stays a permutation
    auto s = m.smsm_Strip(0);
    std::sort(s.begin(), s.end());
    // The wrap shuffles the strip but must not add or lose a symbol: sorted, it still shows the
    // counts it was built with.
    EXPECT_EQ(s, (std::vector<uint8_t>{1, 1, 1, 2, 2, 5, 5, 5, 5}));
}

TEST(SlotStrips, NineCharacterCodeDecidesTheScreen) {
    SlotMachineScreenManager m;
    ASSERT_TRUE(m.smsm_Build({{1, 3}}, {}, {{0, 10}}));
    const uint8_t bet[4] = {};
    uint8_t out[11] = {};
    // The code lists the rows from the bottom up: characters 0 to 2 fill cells 6 to 8, 3 to 5 the
    // middle row, 6 to 8 cells 0 to 2. That is why "012345678" is expected as "678345012".
    struct Case {
        const char* code;
        const char* cells;  // cells 0..8
    } cases[] = {
        {"012345678", "678345012"},
        {"0a2345679", "670345002"},  // a letter and a 9 give symbol 0
    };
    for (const Case& c : cases) {
        m.smsm_Action(out, 0, 10, bet, c.code);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out[2 + i], uint8_t(c.cells[i] - '0')) << c.code << " cell " << i;
        // A screen given by a code uses no strip symbols, so the position stays where it was.
        EXPECT_EQ(m.smsm_Position(), 0u);
    }
    // Another length is ignored: the strips give every cell.
    m.smsm_Action(out, 0, 10, bet, "01234567");
    // The strips hold nothing but symbol 1, so this result does not depend on the shuffle.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[2 + i], 1);
    EXPECT_EQ(m.smsm_Position(), 1u);
}

TEST(SlotStrips, NPCMachinesAndBetCoins) {
    SlotMachineScreenManager m;
    NPCMachine a{}, b{};
    std::strcpy(a.name, "SlotA");
    a.machine = 1;
    std::strcpy(b.name, "SlotB");
    b.machine = 2;
    // Machine 1 has two bet coin rows, 20 and 30. The first one found is the one that counts, so
    // the lookup below expects 20.
    ASSERT_TRUE(m.smsm_Build({{1, 3}}, {a, b}, {{1, 20}, {1, 30}, {2, 50}}));
    EXPECT_EQ(m.smsm_NPCData("SlotB"), 2u);
    // 3 is the answer for a name without a machine, one past the valid numbers 0 to 2. "Slot" must
    // give it too: a mere prefix of "SlotA" is no match.
    EXPECT_EQ(m.smsm_NPCData("SlotC"), 3u);
    EXPECT_EQ(m.smsm_NPCData("Slot"), 3u);
    EXPECT_EQ(m.smsm_BettingAtOnce(1), 20);
    EXPECT_EQ(m.smsm_BettingAtOnce(3), 0);
}

TEST(SlotStrips, JackpotScreenOnlyWithAllLinesBet) {
    // The screen manager asks the global ranking for the jackpot rate, so this test fills the
    // global objects and resets the ranking at its end, or later tests would inherit its rate.
    SlotMachineScreenManager& m = g_SlotMachineScreenManager;
    ASSERT_TRUE(m.smsm_Build({{1, 3}}, {}, {{0, 10}}));
    g_SlotMachineJackPotRanking.smjpr_Reset();
    // The row covers the whole 32-bit range of pool per bet coin, and at a rate of 1000000 the
    // first qualifying spin must show the jackpot. The machines still have to be made, as without
    // them the rate reads 0.
    g_SlotMachineJackPotRanking.smjpr_SetTables(true, {}, {{0, 0xFFFFFFFF, 1000000}});
    g_SlotMachineJackPotRanking.smjpr_MakeMachines();
    uint8_t out[11];
    const auto partial = Bet({1, 1, 1, 1, 1, 1, 1, 0});
    // The strips hold only symbol 1, so a jackpot screen would show at once in out[2]. Twenty
    // spins with the eighth line left at 0 must not produce one.
    for (int i = 0; i < 20; ++i) {
        m.smsm_Action(out, 0, 10, partial.data(), "");
        EXPECT_EQ(out[2], 1);
    }
    const auto full = Bet({1, 1, 1, 1, 1, 1, 1, 1});
    m.smsm_Action(out, 0, 10, full.data(), "");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[2 + i], kJackpotSymbol);
    g_SlotMachineJackPotRanking.smjpr_Reset();
}

// Groups: key 1 = {1}, key 2 = {1, 2, 3}, key 9 = {8}, key 5 = {5}.
SlotMachineAnalyse Rules(std::vector<LineCombination> lines, std::vector<AllCombination> all,
                         std::vector<CenterCombination> center) {
    SlotMachineAnalyse a;
    a.sma_Build({{1, 1}, {2, 1}, {2, 2}, {2, 3}, {9, 8}, {5, 5}, {7, 200}}, std::move(lines), std::move(all),
                std::move(center));
    return a;
}

TEST(SlotRules, DistinctSymbolsDecideALine) {
    // A line row reads group key, number of different symbols, rate. With key 2 = {1, 2, 3}, "111"
    // has one symbol and earns 5, "123" has three and earns 7, and "112" has two, for which there
    // is no row.
    const SlotMachineAnalyse a = Rules({{2, 1, 5}, {2, 3, 7}}, {}, {});
    struct Case {
        const char* cells;
        uint16_t topRate;
    } cases[] = {
        {"111000000", 5}, {"222000000", 5}, {"123000000", 7},
        {"112000000", 0},  // two different: neither
        {"124000000", 0},  // 4 is not in key 2
    };
    for (const Case& c : cases) EXPECT_EQ(a.sms_LineRate(Cells(c.cells).data(), kTopRow), c.topRate) << c.cells;
    // The rising diagonal reads cells 2, 4, 6.
    EXPECT_EQ(a.sms_LineRate(Cells("001020300").data(), kRising), 7);
}

TEST(SlotRules, EvaluationPaysLinesFullScreenAndCentre) {
    // One unit is 10 coins here. Three 1s on a line pay 5 times that line's bet, a screen of 8s
    // pays 100 times the total bet and is marked as the jackpot, a screen of 1s pays 20 times, and
    // a 5 in the centre pays 3 times the total bet.
    const SlotMachineAnalyse a = Rules({{1, 1, 5}}, {{9, 1, 100, 1}, {1, 1, 20, 0}}, {{5, 3}});
    struct Case {
        const char* name;
        std::array<uint8_t, 8> lines;
        const char* cells;
        uint64_t totalBet, payout;
        uint8_t mask, flags;
        bool won;
    } cases[] = {
        {"top row only", {3, 0, 0, 0, 0, 0, 0, 0}, "111000000", 30, 150, 0x01, 0, true},
        {"a loss", {3, 0, 0, 0, 0, 0, 0, 0}, "123000000", 30, 0, 0, 0, false},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0}, "111111111", 0, 0, 0, 0, false},
        // Top row alone never reaches the centre bonus.
        {"top row, centre symbol", {1, 0, 0, 0, 0, 0, 0, 0}, "000050000", 10, 0, 0, 0, false},
        {"centre", {0, 2, 0, 0, 0, 0, 0, 0}, "000050000", 20, 60, 0, 2, true},
        {"two lines", {1, 0, 2, 0, 0, 0, 0, 0}, "111000111", 30, 150, 0x05, 0, true},
        // Full screen: no line is paid.
        {"full screen", {1, 1, 1, 1, 1, 1, 1, 1}, "111111111", 80, 1600, 0, 1, true},
        {"jackpot", {1, 1, 1, 1, 1, 1, 1, 1}, "888888888", 80, 8000, 0, 5, true},
        // A missing line bet stops the full screen; the lines pay.
        {"no full without all lines", {1, 1, 1, 1, 1, 1, 1, 0}, "111111111", 70, 350, 0x3F | 0x40, 0, true},
    };
    for (const Case& c : cases) {
        const auto bet = Bet(c.lines);
        const SpinResult r = sm_Evaluate(a, bet.data(), 10, Cells(c.cells).data());
        EXPECT_EQ(r.totalBet, c.totalBet) << c.name;
        EXPECT_EQ(r.payout, c.payout) << c.name;
        EXPECT_EQ(r.mask, c.mask) << c.name;
        EXPECT_EQ(r.flags, c.flags) << c.name;
        EXPECT_EQ(r.won, c.won) << c.name;
    }
    // Full screen and the centre bonus together.
    const SlotMachineAnalyse b = Rules({{5, 1, 5}}, {{5, 1, 20, 0}}, {{5, 3}});
    const auto all = Bet({1, 1, 1, 1, 1, 1, 1, 1});
    const SpinResult r = sm_Evaluate(b, all.data(), 10, Cells("555555555").data());
    EXPECT_EQ(r.payout, 20u * 80 + 3u * 80);
    EXPECT_EQ(r.flags, 3);
}

TEST(SlotRules, PayoutPassesThirtyTwoBits) {
    const SlotMachineAnalyse a = Rules({}, {{1, 1, 65535, 0}}, {});
    const auto bet = Bet({7, 7, 7, 7, 7, 7, 7, 7});
    const SpinResult r = sm_Evaluate(a, bet.data(), 65535, Cells("111111111").data());
    // 56 is eight lines at 7, the most three bits can hold. The product is 240,510,828,600, and
    // the ull suffix keeps the expected value itself from being computed in 32 bits.
    EXPECT_EQ(r.payout, 65535ull * 65535 * 56);
}

struct JackpotTest : ::testing::Test {
    SlotMachineJackPotRanking j;
    void SetUp() override {
        TaxInfo tax;
        tax.fee = 50;
        tax.jackpotSwitch = 1;
        // The share is in thousandths: 300 takes 6000 out of a pool of 20000.
        tax.share = 300;
        // A rate row reads lowest and highest pool per bet coin, then the rate.
        j.smjpr_SetTables(true, tax, {{0, 99, 10}, {100, 199, 50}});
    }
    // A 47/214 body.
    static std::vector<uint8_t> Answer(uint8_t machine, uint16_t result, uint32_t pool, uint8_t n, int entries) {
        // An 8-byte head, then 24 bytes per entry. The claimed count n is separate from the
        // entries really written, so a test can build a body that promises more than it holds.
        std::vector<uint8_t> b(8 + 24 * size_t(entries));
        b[0] = machine;
        // The result and the pool start at the odd offsets 1 and 3, so they are copied bytewise
        // and not written through a wider pointer.
        std::memcpy(&b[1], &result, 2);
        std::memcpy(&b[3], &pool, 4);
        b[7] = n;
        for (int i = 0; i < entries; ++i) {
            RankEntry e{};
            std::snprintf(e.name, sizeof e.name, "P%d", i);
            e.amount = uint32_t(1000 - i);
            std::memcpy(&b[8 + 24 * size_t(i)], &e, 24);
        }
        return b;
    }
};

TEST_F(JackpotTest, NothingBeforeTheRequest) {
    // With no machines made, this amount has no pool to go to and is dropped; the reads that
    // follow must give 0 and not fail.
    j.smjpr_JackpotAccumulate(0, 500);
    EXPECT_EQ(j.smjpr_JackpotAccumulate(0), 0u);
    EXPECT_EQ(j.smjpr_JackPotRateCalc(0, 100), 0u);
    uint8_t out[2000];
    EXPECT_EQ(j.smjpr_PacketMake(out, sizeof out, 0), 1);
    EXPECT_EQ(out[0], 0);
    // Prices read 0 without machines.
    ASSERT_EQ(j.smjpr_PacketMake_JackPotPrice(out, sizeof out), 19);
    EXPECT_EQ(out[0], 3);
}

TEST_F(JackpotTest, RatesFollowThePoolPerBetCoin) {
    j.smjpr_MakeMachines();
    struct Case {
        uint64_t pool;
        uint32_t rate;
    } cases[] = {{0, 10}, {9900, 10}, {15000, 50}, {50000, 50}};
    for (const Case& c : cases) {
        // Taking the price empties the pool, so the next line sets it to exactly the case's amount
        // and does not add to the previous one.
        j.smjpr_GetJackpotPrice(0);
        j.smjpr_JackpotAccumulate(0, c.pool);
        // The row is chosen by pool / bet coin: 9900 / 100 = 99 still falls in the first row,
        // 15000 / 100 = 150 in the second. 50000 / 100 = 500 lies past the last row, whose rate of
        // 50 then applies.
        EXPECT_EQ(j.smjpr_JackPotRateCalc(0, 100), c.rate) << c.pool;
    }
    // A bet coin of 0 cannot divide the pool, and machine 3 lies outside 0 to 2; both give a rate
    // of 0.
    EXPECT_EQ(j.smjpr_JackPotRateCalc(0, 0), 0u);
    EXPECT_EQ(j.smjpr_JackPotRateCalc(3, 100), 0u);
}

TEST_F(JackpotTest, PriceIsTheShareAndEmptiesThePool) {
    j.smjpr_MakeMachines();
    j.smjpr_JackpotAccumulate(1, 20000);
    uint8_t out[64];
    ASSERT_EQ(j.smjpr_PacketMake_JackPotPrice(out, sizeof out), 19);
    uint32_t price;
    // Skips the count byte, machine 0's six bytes and the two bytes ahead of machine 1's price.
    // Building the packet must not take the price: the call below still gets the full 6000, and
    // that call then clears the whole pool, not just the share.
    std::memcpy(&price, out + 1 + 6 + 2, 4);
    EXPECT_EQ(price, 6000u);
    EXPECT_EQ(j.smjpr_GetJackpotPrice(1), 6000u);
    EXPECT_EQ(j.smjpr_JackpotAccumulate(1), 0u);
    // The pool stops at the top of its 32-bit field.
    j.smjpr_JackpotAccumulate(2, 0xFFFFFFF0ull);
    // The sum would be 0x1000000F0. It is held at 0xFFFFFFFF, since a wrap would leave the pool at
    // 240.
    j.smjpr_JackpotAccumulate(2, 0x100);
    EXPECT_EQ(j.smjpr_JackpotAccumulate(2), 0xFFFFFFFFull);
    EXPECT_EQ(j.smjpr_GetJackpotPrice(2), 300ull * 0xFFFFFFFFull / 1000);
}

TEST_F(JackpotTest, RankingsKeepTheBestFiftyAndAnswersStayInTheirPacket) {
    j.smjpr_MakeMachines();
    // The amounts 0 to 79 arrive in rising order, so each new one goes to the top. Fifty places
    // keep 79 down to 30.
    for (int i = 0; i < 80; ++i) j.smjpr_JackPotRankingSet(0, "Winner", uint32_t(i));
    uint8_t out[2000];
    ASSERT_EQ(j.smjpr_PacketMake(out, sizeof out, 0), 1 + 50 * 24);
    EXPECT_EQ(out[0], 50);
    RankEntry first, last;
    std::memcpy(&first, out + 1, 24);
    std::memcpy(&last, out + 1 + 49 * 24, 24);
    EXPECT_EQ(first.amount, 79u);
    EXPECT_EQ(last.amount, 30u);

    // An answer claiming 200 entries but holding 2 takes the 2.
    const auto body = Answer(1, 10560, 777, 200, 2);
    // The body's length, 8 + 2 x 24 = 56 bytes, bounds the reading, not its count byte. The pool
    // in the answer is taken over as well.
    j.smjpr_RankingSet(body.data(), int(body.size()));
    EXPECT_EQ(j.smjpr_JackpotAccumulate(1), 777u);
    EXPECT_EQ(j.smjpr_Ranking(1).size(), 2u);
}

TEST_F(JackpotTest, RefusedOrUnknownMachineAnswersAreDropped) {
    j.smjpr_MakeMachines();
    // Result 1 is not the success code 10560, so neither the pool of 555 nor the entry may be
    // stored.
    const auto refused = Answer(0, 1, 555, 1, 1);
    j.smjpr_RankingSet(refused.data(), int(refused.size()));
    EXPECT_EQ(j.smjpr_JackpotAccumulate(0), 0u);
    EXPECT_TRUE(j.smjpr_Ranking(0).empty());
    const auto unknown = Answer(3, 10560, 0, 0, 0);
    j.smjpr_RankingSet(unknown.data(), int(unknown.size()));
    // A dropped answer must not block a later one: machine 0 still accepts its pool here.
    const auto good = Answer(0, 10560, 777, 0, 0);
    j.smjpr_RankingSet(good.data(), int(good.size()));
    EXPECT_EQ(j.smjpr_JackpotAccumulate(0), 777u);
}

} // namespace
