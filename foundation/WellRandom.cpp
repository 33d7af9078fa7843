/*
 * Mixes sixteen state words into a fraction per step, which the integer draws reduce and take
 * modulo their span; from a cleared state every fraction is 0 until seeding.
 */
#include "foundation/WellRandom.h"

void WellRandom::wr_Clear() {
    for (uint32_t& w : state)
        w = 0;
    index = z0 = z1 = z2 = 0;
}

void WellRandom::wr_Seed(const uint32_t words[16]) {
    for (int i = 0; i < 16; ++i)
        state[i] = words[i];
    index = z0 = z1 = z2 = 0;
}

double WellRandom::wr_Next() {
    // The index walks backwards: from 0 the step reads slots 15, 0, 13 and 9, rewrites 0 and 15,
    // and ends at 15.
    const uint32_t i = index;
    z0 = state[(i + 15) & 15];
    const uint32_t a = state[i];
    const uint32_t c = state[(i + 13) & 15];
    z1 = a ^ (a << 16) ^ c ^ (c << 15);
    const uint32_t d = state[(i + 9) & 15];
    z2 = d ^ (d >> 11);
    const uint32_t w = z1 ^ z2;
    state[i] = w;
    state[(i + 15) & 15] = z0 ^ (z0 << 2) ^ z1 ^ (z1 << 18) ^ (z2 << 28) ^ w ^ ((w & 0xFED22169u) << 5);
    index = (i + 15) & 15;
    return double(state[index]) * (1.0 / 4294967296.0);
}

uint32_t WellRandom::wr_Random(uint32_t n) {
    if (n == 0)
        return 0;
    return wr_Reduce(wr_Next()) % n;
}

uint32_t WellRandom::wr_Range(uint32_t a, uint32_t b) {
    if (a >= b)
        return a;
    // The span of the whole 32-bit range is 2^32: count it in 64 bits.
    const uint64_t span = uint64_t(b) - a + 1;
    // For 5 to 7 the span is 3, so a remainder of 0 to 2 is added to 5.
    return a + uint32_t(wr_Reduce(wr_Next()) % span);
}

namespace {
WellRandom g_globalWell;
}

void WellRandomGlobalSeed(const uint32_t words[16]) { g_globalWell.wr_Seed(words); }

double WellRandomGlobalNext() { return g_globalWell.wr_Next(); }
