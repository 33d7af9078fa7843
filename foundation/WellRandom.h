#pragma once
// WELL512a (Panneton, L'Ecuyer, Matsumoto): the generator behind every draw
// whose range the pre-shuffled rings do not cover.
#include <cstdint>

class WellRandom {
public:
    WellRandom() { wr_Clear(); }

    void wr_Clear();
    void wr_Seed(const uint32_t words[16]);
    // One step; a real number in [0, 1).
    double wr_Next();
    // 0 .. n-1; 0 (without drawing) when n is 0.
    uint32_t wr_Random(uint32_t n);
    // a .. b, also over the whole 32-bit range; a without drawing when a >= b.
    uint32_t wr_Range(uint32_t a, uint32_t b);

    // The reduction every user of a [0, 1) draw applies: the low 32 bits of
    // the draw times 10^11.
    static uint32_t wr_Reduce(double x) { return uint32_t(uint64_t(int64_t(x * 100000000000.0))); }

    uint32_t state[16];
    uint32_t index;
    uint32_t z0, z1, z2;
};

// The second generator, seeded when the game thread starts; mover upgrades
// draw from it.
void WellRandomGlobalSeed(const uint32_t words[16]);
double WellRandomGlobalNext();
