#include "foundation/RandomTable.h"

#include "foundation/RandomCrt.h"
#include "platform/Clock.h"

RandomTable g_RandomTable;

namespace {
// The swap partner of each 15-bit draw, floor(r * 16384.0 / 32767.0) as the
// shuffle computes it (0 .. 16384): one division per value instead of one
// per step of every ring's shuffle.
struct SwapTargets {
    uint16_t t[crt::kRandMax + 1];
    SwapTargets() {
        for (int r = 0; r <= crt::kRandMax; ++r) t[r] = uint16_t(double(r) * 16384.0 / 32767.0);
    }
};
} // namespace

void RandomRing::rr_Fill(uint32_t n) {
    static const SwapTargets swap;
    cursor = 0;
    mask = kSize - 1;
    for (uint32_t j = 0; j < kSize; ++j)
        values[j] = uint16_t(j * n / kSize);
    // The generator's steps on a local copy of its state, put back after.
    uint32_t state = crt::state();
    for (uint32_t k = 0; k < kSize; ++k) {
        // 0 .. 16384; the top value (rand() = 32767) swaps nothing.
        const uint32_t t = swap.t[crt::Step(state)];
        if (t < kSize) {
            const uint16_t v = values[k];
            values[k] = values[t];
            values[t] = v;
        }
    }
    crt::srand(state);
    for (uint16_t& v : values)
        if (v >= n)
            v = 0;
}

RandomTable::RandomTable() {
    crt::srand(uint32_t(platform::NowSeconds()));
    rt_Fill();
}

void RandomTable::rt_Fill() {
    for (int n = 0; n < kRingCount; ++n)
        rings[n].rr_Fill(uint32_t(n));
    for (RandomRing& spare : spareRings)
        spare.rr_Fill(1000);
    uint32_t words[16];
    for (uint32_t& w : words)
        w = uint32_t(crt::rand());
    wr.wr_Clear();
    wr.wr_Seed(words);
}
