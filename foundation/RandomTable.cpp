#include "foundation/RandomTable.h"

#include "foundation/RandomCrt.h"
#include "platform/Clock.h"

RandomTable g_RandomTable;

void RandomRing::rr_Fill(uint32_t n) {
    cursor = 0;
    mask = kSize - 1;
    for (uint32_t j = 0; j < kSize; ++j)
        values[j] = uint16_t(j * n / kSize);
    for (uint32_t k = 0; k < kSize; ++k) {
        // 0 .. 16384; the top value (rand() = 32767) swaps nothing.
        const uint32_t t = uint32_t(double(crt::rand()) * 16384.0 / 32767.0);
        if (t < kSize) {
            const uint16_t v = values[k];
            values[k] = values[t];
            values[t] = v;
        }
    }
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
