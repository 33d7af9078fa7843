#include "foundation/RandomTable.h"

#include <mutex>

#include "foundation/RandomCrt.h"
#include "platform/Clock.h"

RandomTable g_RandomTable;

void RandomRing::rr_Fill(uint32_t n) {
    // The generator's steps on a local copy of its state, put back after.
    crt::srand(rr_FillFrom(n, crt::state()));
}

uint32_t RandomRing::rr_FillFrom(uint32_t n, uint32_t state) {
    cursor = 0;
    mask = kSize - 1;
    for (uint32_t j = 0; j < kSize; ++j)
        values[j] = uint16_t(j * n / kSize);
    // Each place takes its value from itself or a place after it, one draw a
    // step (16,384 a ring, as the jumps between rings count). A partner taken from
    // the whole ring instead leaves the head with too many small values: the
    // first thousands of rolls after a start would lean low.
    for (uint32_t k = 0; k < kSize; ++k) {
        const uint32_t r = uint32_t(crt::Step(state)); // 0 .. 32767
        const uint32_t t = k + (r * (kSize - k) >> 15);
        const uint16_t v = values[k];
        values[k] = values[t];
        values[t] = v;
    }
    for (uint16_t& v : values)
        if (v >= n)
            v = 0;
    return state;
}

namespace {
// Late fills of two threads drawing the same new ring wait for each other.
std::mutex g_lateFill;
} // namespace

RandomTable::RandomTable() {
    crt::srand(uint32_t(platform::NowSeconds()));
    rt_FillLazily();
}

void RandomTable::rt_Fill() {
    Plan();
    for (int i = 0; i < kAllRings; ++i)
        FillLate(i);
}

void RandomTable::rt_FillLazily() { Plan(); }

const RandomRing& RandomTable::rt_SpareRing(int i) {
    if (!filled_[kRingCount + i].load(std::memory_order_acquire))
        FillLate(kRingCount + i);
    return spareRings[i];
}

void RandomTable::FillLate(int index) {
    std::lock_guard<std::mutex> lock(g_lateFill);
    if (filled_[index].load(std::memory_order_relaxed))
        return;
    if (index < kRingCount)
        rings[index].rr_FillFrom(uint32_t(index), seeds_[index]);
    else
        spareRings[index - kRingCount].rr_FillFrom(1000, seeds_[index]);
    filled_[index].store(true, std::memory_order_release);
}

// Each ring takes 16,384 steps of the C-library-style generator in turn;
// its first state is the state jumped ahead past the rings before it.
void RandomTable::Plan() {
    uint32_t state = crt::state();
    for (int i = 0; i < kAllRings; ++i) {
        filled_[i].store(false, std::memory_order_relaxed);
        seeds_[i] = state;
        state = crt::Jump(state, RandomRing::kSize);
    }
    // The rings themselves are not touched (a page each): a ring's cursor and
    // mask are set when it is filled.
    crt::srand(state);
    uint32_t words[16];
    for (uint32_t& w : words)
        w = uint32_t(crt::rand());
    wr.wr_Clear();
    wr.wr_Seed(words);
}
