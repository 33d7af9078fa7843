#pragma once
// Our own C-library-style generator: 15-bit results (0-32767) from the
// classic linear congruential step, so draws do not depend on the platform's
// rand(). Every place that calls "the C library's rand" uses this one.
// One process-wide state; draws belong to the game thread (another thread
// may draw without harm, but two racing draws can repeat a value).
#include <cstdint>

namespace crt {

constexpr int kRandMax = 32767;

// Restarts the sequence; the state starts at 1, as the C library's does.
void srand(uint32_t seed);
// Next value: state = state * 214013 + 2531011, bits 16-30 of the state.
int rand();
// The state itself, for a caller that runs many steps on a copy of it and
// puts it back (srand), drawing exactly what as many rand() calls would.
uint32_t state();
inline int Step(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

} // namespace crt
