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
// The state that many steps from state leave, in O(log steps) products:
// k steps are one affine map, state * A + C, built by squaring.
constexpr uint32_t Jump(uint32_t state, uint64_t steps) {
    uint32_t mulStep = 214013u, addStep = 2531011u; // the map of 2^i steps
    uint32_t mul = 1, add = 0;                       // the map gathered so far
    for (; steps != 0; steps >>= 1) {
        if (steps & 1) {
            mul *= mulStep;
            add = add * mulStep + addStep;
        }
        addStep = addStep * mulStep + addStep;
        mulStep *= mulStep;
    }
    return state * mul + add;
}

} // namespace crt
