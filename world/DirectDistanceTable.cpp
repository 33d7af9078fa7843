#include "world/DirectDistanceTable.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/AssertClass.h"
#include "foundation/OrvelRadian.h"

DirectDistanceTable g_DirectDistanceTable;

namespace {
constexpr double kPi = 3.1415927; // the game's constant, not the exact value

int WrapDirection(int d) {
    if (d < 0)
        return 179 - ((-(d + 1)) % 180);
    return d % 180;
}
} // namespace

void DirectDistanceTable::ddt_Initialize() {
    const size_t cells = size_t(kSide) * kSide;
    length_.reset(new (std::nothrow) uint32_t[cells]);
    direction_.reset(new (std::nothrow) uint8_t[cells]);
    if (!length_ || !direction_) {
        g_Assert.ac_AssertFail("DirectDistanceTable::ddt_Initialize : Memory", 0);
        g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
    }
    double bestError[kDirections];
    DirectDistancePoint best[kDirections];
    for (double& e : bestError)
        e = 1000;

    for (int32_t dx = -kReach; dx <= kReach; ++dx) {
        for (int32_t dy = -kReach; dy <= kReach; ++dy) {
            const size_t c = Cell(dx, dy);
            length_[c] = uint32_t(std::sqrt(double(dx) * dx + double(dy) * dy));
            double a;
            if (dx == 0) {
                a = dy > 0 ? 0 : 90;
            } else if (dy == 0) {
                a = 45;
            } else {
                a = std::atan(double(dx) / dy) * 90 / kPi;
                if (a < 0)
                    a += 90;
            }
            if (dx < 0)
                a += 90;
            int direction = int(a + 0.5);
            while (direction > 179) {
                a -= 180;
                direction = int(a + 0.5);
            }
            if (direction < 0 || direction > 179) {
                g_Assert.ac_AssertFail("Invalid OrvelRadian1", direction);
                g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
            }
            direction_[c] = uint8_t(direction);
            if (dx == 0 && dy == 0)
                continue;
            double error = std::fabs(a - direction);
            if (error < bestError[direction]) {
                bestError[direction] = error;
                best[direction] = {dx, dy};
            }
        }
    }
    for (int d = 0; d < kDirections; ++d) {
        if (!(bestError[d] < 0.1)) {
            g_Assert.ac_AssertFail("DirectDistanceTable::ddt_Initialize : Too much diff", d);
            g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
        }
        const DirectDistancePoint& p = best[d];
        int32_t len = int32_t(std::sqrt(double(p.x) * p.x + double(p.y) * p.y));
        steps_[d] = {p.x * kReach / len, p.y * kReach / len};
    }
}

void DirectDistanceTable::Fit(int32_t& dx, int32_t& dy, uint32_t* factor) {
    uint32_t c = 1;
    while (dx < -kReach || dx > kReach || dy < -kReach || dy > kReach) {
        c *= 2;
        dx /= 2;
        dy /= 2;
    }
    if (factor)
        *factor = c;
}

uint32_t DirectDistanceTable::ddt_Distance(int32_t dx, int32_t dy) const {
    uint32_t c = 1;
    Fit(dx, dy, &c);
    return c * length_[Cell(dx, dy)];
}

uint8_t DirectDistanceTable::ddt_Direction(int32_t dx, int32_t dy) const {
    Fit(dx, dy, nullptr);
    return direction_[Cell(dx, dy)];
}

int DirectDistanceTable::ddt_OrvelRadianDiff(int a, int b, int* sign) {
    int d = b - a;
    int s = 1;
    if (d <= 0) {
        s = -1;
        d = a - b;
    }
    if (d > 90) {
        s = -s;
        d = 180 - d;
    }
    if (sign)
        *sign = s;
    return d;
}

DirectDistancePoint& DirectDistanceTable::ddt_Advance(int d, int32_t distance, DirectDistancePoint& point) const {
    const DirectDistancePoint& step = steps_[WrapDirection(d)];
    point.x += int32_t(int64_t(distance) * step.x / kReach);
    point.y += int32_t(int64_t(distance) * step.y / kReach);
    return point;
}

void RotateByOrvelRadian(DirectDistancePoint& point, int r) {
    r = WrapDirection(r);
    RotateByRadianTable(point.x, point.y, r);
}
