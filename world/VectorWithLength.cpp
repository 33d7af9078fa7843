/*
 * Builds integer vectors whose length comes from the distance table once that is ready, and from a
 * truncated square root before.
 */
#include "world/VectorWithLength.h"

#include <cmath>

#include "world/DirectDistanceTable.h"

namespace VectorClass {

namespace {
// Before the table is built (tools, early start) the length is computed.
int32_t Length(int32_t x, int32_t y) {
    if (g_DirectDistanceTable.ddt_IsReady())
        return int32_t(g_DirectDistanceTable.ddt_Distance(x, y));
    return int32_t(std::sqrt(double(x) * x + double(y) * y));
}
} // namespace

VectorWithLength::VectorWithLength(int32_t x_, int32_t y_)
    : x(x_), y(y_), length(Length(x_, y_)) {}

VectorWithLength::VectorWithLength(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    : VectorWithLength(x1 - x0, y1 - y0) {}

int32_t VectorWithLength::vwl_SetLength(int32_t newLength) {
    if (length == 0) {
        x = 1;
        y = 0;
        length = 1;
    }
    // The 64-bit product cannot overflow. UnitVector(30, 40) starts with length 50, so x = 960 /
    // 50 = 19 and y = 1280 / 50 = 25; the length is then taken anew from (19, 25).
    x = int32_t(int64_t(newLength) * x / length);
    y = int32_t(int64_t(newLength) * y / length);
    length = Length(x, y);
    return length;
}

VectorWithLength UnitVector(int32_t dx, int32_t dy) {
    VectorWithLength v(dx, dy);
    v.vwl_SetLength(32);
    return v;
}

} // namespace VectorClass
