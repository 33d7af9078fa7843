/*
 * Holds the random sources to reference models: the 15-bit rand of crt, the WellRandom generator,
 * and RandomTable with its shuffled rings. Most checks start the tested object and a model from
 * one seed and compare them draw by draw, so a draw too many or too few shows up in the values
 * after it. The state behind crt::rand is shared, so tests reseed it before they compare. rt_Fill
 * spends that source on the rings first and then on the seed of the table's own WellRandom. Table
 * draws for 2 to 100 read a ring, while rt_Random above 100 goes to the WellRandom.
 */
#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "foundation/WellRandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// WELL512a as published (Panneton, L'Ecuyer, Matsumoto), written apart from
// the production code: R = 16, M1 = 13, M2 = 9, tempering mask 0xda442d24.
struct ReferenceWell512a {
    uint32_t STATE[16];
    // Steps downwards through the ring of 16 words: adding 15 modulo 16 takes 0 to 15, then to 14.
    // wr_Next is checked against this index as well as against the words.
    uint32_t state_i = 0;

    uint32_t Next() {
#define MAT0POS(t, v) (v ^ (v >> t))
#define MAT0NEG(t, v) (v ^ (v << (-(t))))
#define MAT3NEG(t, v) (v << (-(t)))
#define MAT4NEG(t, b, v) (v ^ ((v << (-(t))) & b))
        // V0 is a reference into STATE, so z1 must be computed before STATE[state_i] is
        // overwritten with newV1. The other three words are copies taken before either write.
        uint32_t& V0 = STATE[state_i];
        uint32_t VM1 = STATE[(state_i + 13) & 0xF];
        uint32_t VM2 = STATE[(state_i + 9) & 0xF];
        uint32_t VRm1 = STATE[(state_i + 15) & 0xF];
        uint32_t z0 = VRm1;
        uint32_t z1 = MAT0NEG(-16, V0) ^ MAT0NEG(-15, VM1);
        uint32_t z2 = MAT0POS(11, VM2);
        uint32_t newV1 = z1 ^ z2;
        STATE[state_i] = newV1;
        uint32_t z3 = MAT0NEG(-2, z0) ^ MAT0NEG(-18, z1) ^ MAT3NEG(-28, z2) ^ MAT4NEG(-5, 0xda442d24U, newV1);
        STATE[(state_i + 15) & 0xF] = z3;
        state_i = (state_i + 15) & 0xF;
        return STATE[state_i];
#undef MAT0POS
#undef MAT0NEG
#undef MAT3NEG
#undef MAT4NEG
    }
};

constexpr uint32_t kSeed[16] = {0x12345678, 0x9ABCDEF0, 1,          2,          0xFFFFFFFF, 0x80000000,
                                0x7FFFFFFF, 0xDEADBEEF, 0x0BADF00D, 31337,      0,          42,
                                0xCAFEBABE, 0x13579BDF, 0x2468ACE0, 0xF0F0F0F0};

// Models how a raw word becomes an integer draw: scale it to [0, 1), multiply by 1e11, cut to a
// whole number and keep the low 32 bits. For 0x80000000 that is 0.5, then 50000000000, which
// modulo 2^32 leaves 2755359744; a draw below 1000 then gives 744. The step through int64_t
// matters, since values up to 1e11 do not fit 32 bits and converting such a double straight to
// uint32_t is undefined.
uint32_t Reduce(uint32_t word) {
    double x = double(word) / 4294967296.0;
    return uint32_t(uint64_t(int64_t(x * 1e11)));
}

TEST(CRand, IsTheClassicFifteenBitGenerator) {
    crt::srand(1);
    // Seed 1 steps to 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 gives the leading 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(crt::rand(), e);
    crt::srand(12345);
    uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(crt::rand(), int((state >> 16) & 0x7FFF));
    }
}

TEST(WellRandom, MatchesThePublishedAlgorithm) {
    WellRandom well;
    well.wr_Seed(kSeed);
    ReferenceWell512a ref;
    std::memcpy(ref.STATE, kSeed, sizeof kSeed);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t word = ref.Next();
        const double x = well.wr_Next();
        // Exact equality is right here: a double holds any 32-bit word exactly, and dividing by a
        // power of two does not round. The largest word gives 4294967295 / 4294967296, still below
        // 1.
        ASSERT_EQ(x, double(word) / 4294967296.0) << "step " << i;
        ASSERT_LT(x, 1.0);
        ASSERT_EQ(well.index, ref.state_i);
    }
    EXPECT_EQ(0, std::memcmp(well.state, ref.STATE, sizeof well.state));
}

// Both generators start from kSeed, and ref.Next() is called just where the tested call is
// expected to draw. One draw more or less in wr_Random or wr_Range would put the later lines out
// of step.
TEST(WellRandom, ReductionsAndRanges) {
    WellRandom well;
    well.wr_Seed(kSeed);
    ReferenceWell512a ref;
    std::memcpy(ref.STATE, kSeed, sizeof kSeed);

    EXPECT_EQ(well.wr_Random(1000), Reduce(ref.Next()) % 1000);
    EXPECT_EQ(well.wr_Random(7), Reduce(ref.Next()) % 7);
    // Both ends belong to the range, so 10 to 20 spans 20 - 10 + 1 = 11 values.
    EXPECT_EQ(well.wr_Range(10, 20), 10 + Reduce(ref.Next()) % 11);
    // The whole 32-bit range: the span 2^32 does not fit 32 bits.
    EXPECT_EQ(well.wr_Range(0, 0xFFFFFFFFu), Reduce(ref.Next()));
    EXPECT_EQ(well.wr_Range(1, 0xFFFFFFFFu), 1 + Reduce(ref.Next()) % 0xFFFFFFFFu);

    // No draw for an empty range or n = 0.
    EXPECT_EQ(well.wr_Range(7, 7), 7u);
    EXPECT_EQ(well.wr_Range(9, 3), 9u);
    EXPECT_EQ(well.wr_Random(0), 0u);
    // The reference has not moved during the three calls above, so agreement here proves that they
    // drew nothing.
    EXPECT_EQ(well.wr_Random(1000), Reduce(ref.Next()) % 1000);

    for (int i = 0; i < 10000; ++i) {
        // The upper end is the largest uint32_t, so a sum that overflowed would wrap to a small
        // number and fail the lower bound.
        const uint32_t v = well.wr_Range(0xFFFFFFF0u, 0xFFFFFFFFu);
        ASSERT_GE(v, 0xFFFFFFF0u);
        ASSERT_LT(well.wr_Random(3), 3u);
    }
}

TEST(WellRandom, GlobalGeneratorFollowsTheSameSteps) {
    WellRandomGlobalSeed(kSeed);
    WellRandom well;
    well.wr_Seed(kSeed);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(WellRandomGlobalNext(), well.wr_Next());
}

class RandomTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // On the heap because of its size: a ring has 16384 values of two bytes, 32 KB, and the
        // table has over a hundred rings, more than 3 MB. The fixed seed below makes the
        // statistical checks give the same result on each run.
        table_ = std::make_unique<RandomTable>();
        crt::srand(20260101);
        table_->rt_Fill();
    }
    std::unique_ptr<RandomTable> table_;
};

TEST_F(RandomTableTest, RingOfHundredHoldsEachValueEvenlyAndRepeats) {
    // One full turn of the ring. The cursor advances before the read, so the turn runs through
    // positions 1 to 16383 and ends at 0, and the second turn must repeat it value for value.
    std::vector<uint16_t> turn(RandomRing::kSize);
    int counts[100] = {};
    for (uint16_t& v : turn) {
        v = table_->rt_TableRandom(100);
        ASSERT_LT(v, 100);
        ++counts[v];
    }
    // 16384 / 100 = 163.84, so 84 values occur 164 times and 16 values 163 times: 13776 + 2608 =
    // 16384.
    for (int v = 0; v < 100; ++v)
        EXPECT_TRUE(counts[v] == 163 || counts[v] == 164) << v << ": " << counts[v];
    for (uint32_t i = 0; i < RandomRing::kSize; ++i)
        ASSERT_EQ(table_->rt_TableRandom(100), turn[i]);
    // The first draw reads position 1.
    EXPECT_EQ(turn[0], table_->rings[100].values[1]);
}

TEST_F(RandomTableTest, RingsAreReallyShuffled) {
    for (int n : {7, 100}) {
        const RandomRing& ring = table_->rings[n];
        int inPlace = 0, ascending = 0;
        uint32_t headSum = 0;
        for (uint32_t j = 0; j < RandomRing::kSize; ++j) {
            // Counts the places that still hold the value of the unshuffled layout. A good shuffle
            // leaves about one in n, 163 for ring 100, and the limit below is twice that, 327.
            inPlace += ring.values[j] == j * n / RandomRing::kSize;
            if (j > 0)
                ascending += ring.values[j] >= ring.values[j - 1];
            if (j < 2000)
                headSum += ring.values[j];
        }
        // Unshuffled, every value is in place, every pair ascends and the
        // head holds only the smallest values.
        EXPECT_LT(inPlace, 2 * int(RandomRing::kSize) / n) << n;
        // Equal neighbours count as ascending, so a mixed ring has a share of (1 + 1/n) / 2: about
        // 57% for ring 7 and 50.5% for ring 100. The limit of 70% clears both.
        EXPECT_LT(ascending, int(RandomRing::kSize) * 7 / 10) << n;
        const double headMean = headSum / 2000.0;
        // The mean of a whole ring is near (n - 1) / 2. For ring 100 the head must lie between
        // 39.6 and 59.4; unshuffled, its first 2000 places hold just 0 to 12.
        EXPECT_GT(headMean, 0.4 * (n - 1)) << n;
        EXPECT_LT(headMean, 0.6 * (n - 1)) << n;
    }
    // Another seed gives another ring.
    auto other = std::make_unique<RandomTable>();
    crt::srand(7);
    other->rt_Fill();
    EXPECT_NE(0, std::memcmp(other->rings[100].values, table_->rings[100].values, sizeof other->rings[100].values));
}

// Draws after a start read the head of each ring: every stretch of a ring
// must be as mixed as the whole, or early rolls lean to small values.
TEST(RandomTableMix, EveryQuarterOfARingHoldsItsShareOfSmallValues) {
    for (uint32_t seed : {20260101u, 1700009414u}) {
        auto table = std::make_unique<RandomTable>();
        crt::srand(seed);
        table->rt_Fill();
        for (int n : {2, 3, 7, 100}) {
            const RandomRing& ring = table->rings[n];
            // The lower half of the values, with the middle one included when n is odd: 0 to 3 for
            // ring 7, 0 for ring 2.
            const auto small = [n](uint16_t v) { return 2 * v < n; };
            int total = 0;
            for (uint16_t v : ring.values) total += small(v);
            const double p = double(total) / RandomRing::kSize;
            constexpr int kQuarter = RandomRing::kSize / 4;
            // Drawn without replacement from the whole ring.
            const double sd = std::sqrt(kQuarter * p * (1 - p) * 0.75);
            for (int q = 0; q < 4; ++q) {
                int count = 0;
                for (int j = q * kQuarter; j < (q + 1) * kQuarter; ++j) count += small(ring.values[j]);
                EXPECT_NEAR(count, total / 4.0, 4 * sd) << "seed " << seed << " ring " << n << " quarter " << q;
            }
        }
    }
}

TEST_F(RandomTableTest, RingZeroAndSpareRings) {
    for (uint16_t v : table_->rings[0].values)
        ASSERT_EQ(v, 0);
    int counts[1000] = {};
    for (uint16_t v : table_->spareRings[3].values) {
        ASSERT_LT(v, 1000);
        ++counts[v];
    }
    // 16384 / 1000 = 16.384, so 384 values occur 17 times and the other 616 occur 16 times.
    for (int c : counts)
        ASSERT_TRUE(c == 16 || c == 17);
}

TEST_F(RandomTableTest, OutOfRangeDrawsNothing) {
    // Ring 1 can yield nothing but 0, yet its draws are real ones and move its cursor. That is why
    // the last loop expects 50 there and 0 for the other rings.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(table_->rt_TableRandom(1), 0);
    for (int n : {0, 101, -5, INT_MIN, INT_MAX}) {
        EXPECT_EQ(table_->rt_TableRandom(n), 0) << n;
        // Values above 100 are replaced by 0 because rt_Random would answer them from the
        // generator instead of refusing them.
        EXPECT_EQ(table_->rt_Random(n <= 100 ? n : 0), 0u) << n;
    }
    for (int n = 0; n < RandomTable::kRingCount; ++n)
        EXPECT_EQ(table_->rings[n].cursor, n == 1 ? 50u : 0u) << n;
}

TEST_F(RandomTableTest, SourcesByRange) {
    const WellRandom before = table_->wr;
    EXPECT_EQ(table_->rt_Random(100), table_->rings[100].values[1]);
    EXPECT_EQ(0, std::memcmp(&before, &table_->wr, sizeof before)) << "ring draw leaves the generator";

    // A copy of the generator that is advanced beside the table. The final memcmp shows that the
    // table drew from its generator exactly as often as the copy did, and that the two empty
    // ranges drew nothing.
    WellRandom expected = before;
    EXPECT_EQ(table_->rt_Random(101), expected.wr_Random(101));
    EXPECT_EQ(table_->rings[100].cursor, 1u);
    EXPECT_EQ(table_->rt_PerMille(), expected.wr_Random(1000));
    EXPECT_EQ(table_->rt_Million(), expected.wr_Random(1000000));
    EXPECT_EQ(table_->rt_Range(5, 9), expected.wr_Range(5, 9));
    EXPECT_EQ(table_->rt_Range(7, 7), 7u);
    EXPECT_EQ(table_->rt_Range(9, 3), 9u);
    EXPECT_EQ(0, std::memcmp(&expected, &table_->wr, sizeof expected));
}

TEST_F(RandomTableTest, GeneratorSeededFromTheFifteenBitSource) {
    // After the rings, 16 further draws of the 15-bit source seed the generator.
    crt::srand(99);
    table_->rt_Fill();
    crt::srand(99);
    // Skips the draws spent on shuffling, one per place for all rings and spare rings. Ring 0
    // counts too, although it holds nothing but zeros.
    for (int i = 0; i < (RandomTable::kRingCount + RandomTable::kSpareRingCount) * int(RandomRing::kSize); ++i)
        crt::rand();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table_->wr.state[i], uint32_t(crt::rand()));
    EXPECT_EQ(table_->wr.index, 0u);
}

} // namespace

TEST(RandomRingFill, DrawsTheGeneratorStepByStepAsTheShuffleWasWritten) {
    for (uint32_t n : {1u, 37u, 100u, 1000u}) {
        crt::srand(4242 + n);
        RandomRing reference;
        reference.cursor = 0;
        reference.mask = RandomRing::kSize - 1;
        for (uint32_t j = 0; j < RandomRing::kSize; ++j) reference.values[j] = uint16_t(j * n / RandomRing::kSize);
        // Place k swaps with one of k .. 16383, picked by one 15-bit draw.
        for (uint32_t k = 0; k < RandomRing::kSize; ++k) {
            // The draw is below 32768, so the quotient stays below 1 and t never passes the last
            // place. At k = 0 a draw of 41 gives 41 / 32768 * 16384 = 20.5, hence place 20. The
            // last place can pick only itself but still uses up a draw.
            const uint32_t t = k + uint32_t(double(crt::rand()) / 32768.0 * double(RandomRing::kSize - k));
            std::swap(reference.values[k], reference.values[t]);
        }
        for (uint16_t& v : reference.values)
            if (v >= n) v = 0;
        // Taken after the reference shuffle and compared after rr_Fill, to show that both consumed
        // the same number of draws.
        const int nextAfter = crt::rand();

        crt::srand(4242 + n);
        auto ring = std::make_unique<RandomRing>();
        ring->rr_Fill(n);
        EXPECT_EQ(0, std::memcmp(ring->values, reference.values, sizeof ring->values)) << n;
        // The generator stands where as many rand() calls leave it.
        EXPECT_EQ(crt::rand(), nextAfter) << n;
    }
}

TEST(CrtJump, LandsWhereAsManyStepsLand) {
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
        uint32_t stepped = seed;
        uint64_t done = 0;
        for (uint64_t steps : {0ull, 1ull, 2ull, 3ull, 255ull, 16384ull, 100000ull}) {
            // stepped and done carry over from one entry to the next, so the step counts must be
            // listed in ascending order; going from 3 to 255 costs 252 steps.
            for (; done < steps; ++done) crt::Step(stepped);
            EXPECT_EQ(crt::Jump(seed, steps), stepped) << seed << " " << steps;
        }
    }
    // The generator's period is 2^32: a full turn comes back.
    EXPECT_EQ(crt::Jump(12345, uint64_t(1) << 32), 12345u);
}

// A table filled on first draw holds, ring for ring, what the eager fill
// holds, and leaves the generators where the eager fill leaves them.
TEST(RandomTableLazy, RingsFilledOnFirstUseEqualTheEagerFill) {
    for (uint32_t seed : {1u, 20260101u, 0xFFFFFFFFu}) {
        auto eager = std::make_unique<RandomTable>();
        crt::srand(seed);
        eager->rt_Fill();
        const int eagerNext = crt::rand();

        auto lazy = std::make_unique<RandomTable>();
        crt::srand(seed);
        // Must move the shared source and seed the table's generator just as rt_Fill does,
        // although the rings may still be empty. The two checks that follow hold it to that.
        lazy->rt_FillLazily();
        EXPECT_EQ(crt::rand(), eagerNext) << seed;
        EXPECT_EQ(0, std::memcmp(&lazy->wr, &eager->wr, sizeof lazy->wr)) << seed;

        // Drawn out of order, as a running server would; the generator's
        // state moves no further whatever rings are filled late.
        crt::srand(77);
        for (int n : {100, 1, 37, 2, 99, 50}) {
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(lazy->rt_TableRandom(n), eager->rt_TableRandom(n)) << seed << " ring " << n;
        }
        // The draws above filled rings late, yet the shared source still stands at its seed, so a
        // late fill works from a state of its own.
        EXPECT_EQ(crt::state(), 77u);
        for (int n = 0; n < RandomTable::kRingCount; ++n) {
            // Fills a ring that has not been drawn from yet; without it the comparison could read
            // an unfilled ring. It must not move the cursor, which stays 3 for the six drawn rings
            // and 0 for the rest.
            lazy->rt_Prepare(n);
            ASSERT_EQ(0, std::memcmp(lazy->rings[n].values, eager->rings[n].values, sizeof eager->rings[n].values))
                << seed << " ring " << n;
            ASSERT_EQ(lazy->rings[n].cursor, eager->rings[n].cursor) << seed << " ring " << n;
        }
        for (int i = 0; i < RandomTable::kSpareRingCount; ++i)
            ASSERT_EQ(0, std::memcmp(lazy->rt_SpareRing(i).values, eager->spareRings[i].values,
                                     sizeof eager->spareRings[i].values))
                << seed << " spare " << i;
    }
}

// The process's table is made lazily at start: its first draw of a ring
// reads position 1 of a ring already filled, and a refill starts it over.
TEST(RandomTableLazy, FirstDrawAfterStartFindsItsRingReady) {
    const uint16_t first = g_RandomTable.rt_TableRandom(42);
    EXPECT_LT(first, 42);
    EXPECT_EQ(first, g_RandomTable.rings[42].values[g_RandomTable.rings[42].cursor]);
    crt::srand(5);
    g_RandomTable.rt_FillLazily();
    const uint16_t drawn = g_RandomTable.rt_TableRandom(42);
    // Ring 42 starts where the 42 rings before it leave the generator.
    auto reference = std::make_unique<RandomRing>();
    // The rings before it take one draw per place, 42 * 16384 = 688128 in all. Jump finds the
    // state after them without filling those rings.
    reference->rr_FillFrom(42, crt::Jump(5, 42 * RandomRing::kSize));
    EXPECT_EQ(drawn, reference->values[1]);
    EXPECT_EQ(g_RandomTable.rings[42].cursor, 1u);
}
