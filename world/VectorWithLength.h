#pragma once
// A two-dimensional integer vector that keeps its length, the length taken
// from the distance table (so it matches every other length of the game).
#include <cstdint>

namespace VectorClass {

class VectorWithLength {
public:
    VectorWithLength() = default;
    VectorWithLength(int32_t x, int32_t y);
    // The vector from the first point to the second.
    VectorWithLength(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    virtual ~VectorWithLength() = default;

    // Scales to length L: a zero vector first becomes (1, 0); the parts are
    // divided toward zero, so the new length may differ from L by rounding.
    virtual int32_t vwl_SetLength(int32_t length);

    int32_t x = 0;
    int32_t y = 0;
    int32_t length = 0;
};

// The vector scaled to length 32; a zero vector gives (32, 0).
VectorWithLength UnitVector(int32_t dx, int32_t dy);

} // namespace VectorClass
