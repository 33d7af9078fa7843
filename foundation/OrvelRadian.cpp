/*
 * Serves sine and cosine from integer tables built once, and rotates points with them. Lookups
 * wrap the direction first, so the index stays within the 180 entries.
 */
#include "foundation/OrvelRadian.h"

#include <cmath>

namespace {

struct RadianTable {
    int32_t sine[OrvelRadian::kDirections];
    int32_t cosine[OrvelRadian::kDirections];

    RadianTable() {
        for (int d = 0; d < OrvelRadian::kDirections; ++d) {
            // A unit is two degrees, hence the division by 90: d = 45 gives about pi / 2.
            double angle = double(d) * 3.1415927 / 90.0;
            sine[d] = int32_t(std::sin(angle) * OrvelRadian::kScale);
            cosine[d] = int32_t(std::cos(angle) * OrvelRadian::kScale);
        }
    }
};

// Made on first use, so other start-up code may ask before our global is
// constructed.
const RadianTable& Table() {
    static const RadianTable table;
    return table;
}

} // namespace

const OrvelRadian g_OrvelRadian;

OrvelRadian::OrvelRadian() { Table(); }

int OrvelRadian::sr_Direction(int d) {
    int r = d % kDirections;
    return r < 0 ? r + kDirections : r;
}

int32_t OrvelRadian::sr_Sin(int d) { return Table().sine[sr_Direction(d)]; }
int32_t OrvelRadian::sr_Cos(int d) { return Table().cosine[sr_Direction(d)]; }

int OrvelRadian::sr_degree2sr(int degrees) {
    int r = degrees % 360;
    if (r < 0) r += 360;
    return r / 2;
}

int OrvelRadian::sr_Wrap(int difference) {
    if (difference < 0) {
        int r = difference % kDirections;
        return r < 0 ? r + kDirections : r;
    }
    // Multiples of 180 above zero stay at 180 instead of becoming 0: 360 gives 359 % 180 + 1 =
    // 180, and 181 gives 1.
    if (difference > kDirections) return (difference - 1) % kDirections + 1;
    return difference;
}

void RotateByRadianTable(int32_t& x, int32_t& y, int d) {
    // The products are taken in 64 bits so large coordinates do not overflow, and both results are
    // computed before x is overwritten.
    int64_t c = OrvelRadian::sr_Cos(d), s = OrvelRadian::sr_Sin(d);
    int64_t nx = (int64_t(x) * c - int64_t(y) * s) / OrvelRadian::kScale;
    int64_t ny = (int64_t(y) * c + int64_t(x) * s) / OrvelRadian::kScale;
    x = int32_t(nx);
    y = int32_t(ny);
}
