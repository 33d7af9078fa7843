#include "world/DirectDistanceTable.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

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

namespace {

// The best cell found so far for each direction: the smallest error, the
// first cell in row order among equal errors.
struct BestCells {
    double error[DirectDistanceTable::kDirections];
    size_t cell[DirectDistanceTable::kDirections];
    DirectDistancePoint point[DirectDistanceTable::kDirections];
};

} // namespace

// Places the angle a (in direction units, before the half turn of negative
// dx) of one cell: its direction and, unless at the origin, its bid for the
// best cell of that direction.
void DirectDistanceTable::Place(int32_t dx, int32_t dy, double a, uint8_t* directions, void* bestCells) {
    BestCells& best = *static_cast<BestCells*>(bestCells);
    const size_t c = Cell(dx, dy);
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
    directions[c] = uint8_t(direction);
    if (dx == 0 && dy == 0)
        return;
    double error = std::fabs(a - direction);
    if (error < best.error[direction] || (error == best.error[direction] && c < best.cell[direction])) {
        best.error[direction] = error;
        best.cell[direction] = c;
        best.point[direction] = {dx, dy};
    }
}

void DirectDistanceTable::ddt_Initialize() {
    // Ready (direction_ set) only once every cell is placed.
    const size_t cells = size_t(kSide) * kSide;
    std::unique_ptr<uint8_t[]> directions(new (std::nothrow) uint8_t[cells]);
    if (!directions) {
        g_Assert.ac_AssertFail("DirectDistanceTable::ddt_Initialize : Memory", 0);
        g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
    }
    BestCells best;
    for (int d = 0; d < kDirections; ++d) {
        best.error[d] = 1000;
        best.cell[d] = cells;
    }

    // The axes: a fixed angle each.
    for (int32_t v = -kReach; v <= kReach; ++v) {
        Place(0, v, v > 0 ? 0 : 90, directions.get(), &best);
        if (v != 0)
            Place(v, 0, 45, directions.get(), &best);
    }
    // Off the axes, the four cells (+-x, +-y) share their arc tangent up to
    // its sign (atan is odd and so is the quotient), so it is computed once
    // for the positive quadrant: one atan in four.
    for (int32_t x = 1; x <= kReach; ++x) {
        for (int32_t y = 1; y <= kReach; ++y) {
            const double t = std::atan(double(x) / y) * 90 / kPi;
            for (int sx = -1; sx <= 1; sx += 2) {
                for (int sy = -1; sy <= 1; sy += 2) {
                    const int32_t dx = sx * x, dy = sy * y;
                    double a = sx * sy > 0 ? t : -t;
                    if (a < 0)
                        a += 90;
                    Place(dx, dy, a, directions.get(), &best);
                }
            }
        }
    }
    for (int d = 0; d < kDirections; ++d) {
        if (!(best.error[d] < 0.1)) {
            g_Assert.ac_AssertFail("DirectDistanceTable::ddt_Initialize : Too much diff", d);
            g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
        }
        const DirectDistancePoint& p = best.point[d];
        int32_t len = int32_t(std::sqrt(double(p.x) * p.x + double(p.y) * p.y));
        steps_[d] = {p.x * kReach / len, p.y * kReach / len};
    }
    direction_ = std::move(directions);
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
    // A root costs less than the miss of a 17 MB table and is the same value.
    return c * uint32_t(std::sqrt(double(dx) * dx + double(dy) * dy));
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
