#pragma once
// The game's one random source. Small ranges (1-100) draw in order from rings
// of 16,384 pre-shuffled values, so over a full turn every value below n comes
// up a fixed number of times and a roll costs no arithmetic on reals; every
// other range draws from a WELL512a generator.
// A table made by its constructor fills each ring on the ring's first draw,
// from the generator state its turn in the eager fill would have had: the
// same values, and most rings are never drawn.
#include <atomic>
#include <cstdint>

#include "foundation/WellRandom.h"

struct RandomRing {
    static constexpr uint32_t kSize = 16384;

    uint16_t values[kSize];
    uint32_t cursor;
    uint32_t mask;

    // Fills with floor(j * n / 16384), shuffles with the C-library-style
    // generator and zeroes values >= n (so ring 0 is all zeros).
    void rr_Fill(uint32_t n);
    // The same from a given generator state; answers the state after.
    uint32_t rr_FillFrom(uint32_t n, uint32_t state);
    uint16_t rr_Draw() {
        cursor = (cursor + 1) & mask;
        return values[cursor];
    }
};

class RandomTable {
public:
    static constexpr int kRingCount = 101;
    static constexpr int kSpareRingCount = 4;

    // Seeds the C-library-style generator with the clock's seconds and
    // plans the fill: each ring is filled on its first draw.
    RandomTable();
    RandomTable(const RandomTable&) = delete;
    RandomTable& operator=(const RandomTable&) = delete;

    // Rebuilds every ring and reseeds the generator from the C-library-style
    // generator's current state (tests seed it first for a fixed table).
    void rt_Fill();
    // The same plan with every ring left for its first use: the generator
    // and the C-library-style state end where rt_Fill leaves them. A ring's
    // fields are its own only once it is filled (rt_Prepare).
    void rt_FillLazily();
    // Fills ring n (0 .. 100) now if it waits for its first use.
    void rt_Prepare(int n) {
        if (!filled_[n].load(std::memory_order_acquire))
            FillLate(n);
    }
    // Spare ring i (0 .. 3), filled if it waited.
    const RandomRing& rt_SpareRing(int i);

    // 0 .. n-1 from ring n for 1 <= n <= 100; 0 without drawing otherwise.
    uint16_t rt_TableRandom(int n) {
        if (uint32_t(n) - 1u > 99u)
            return 0;
        rt_Prepare(n);
        return rings[n].rr_Draw();
    }
    // Ring draw up to 100, the generator above; n <= 0 gives 0.
    uint32_t rt_Random(int n) {
        if (n > 100)
            return wr.wr_Random(uint32_t(n));
        return rt_TableRandom(n);
    }
    uint32_t rt_PerMille() { return wr.wr_Random(1000); }
    uint32_t rt_Million() { return wr.wr_Random(1000000); }
    uint32_t rt_Range(uint32_t a, uint32_t b) { return wr.wr_Range(a, b); }

    RandomRing rings[kRingCount];
    // Built for the range 1000 and drawn by no operation.
    RandomRing spareRings[kSpareRingCount];
    WellRandom wr;

private:
    static constexpr int kAllRings = kRingCount + kSpareRingCount;
    // The generator state each ring's fill starts from; spare rings after
    // the others.
    void Plan();
    void FillLate(int index);

    uint32_t seeds_[kAllRings] = {};
    std::atomic<bool> filled_[kAllRings] = {};
};

extern RandomTable g_RandomTable;
