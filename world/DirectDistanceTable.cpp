#include "world/DirectDistanceTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/AssertClass.h"
#include "foundation/OrvelRadian.h"
#include "platform/CrashSignals.h"
#include "platform/LargePages.h"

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

// The angle a (in direction units, before the half turn of negative dx) of
// one cell resolved: its direction, and a as the direction's error is
// measured from.
inline int Resolve(int32_t dx, double& a) {
    if (dx < 0)
        a += 90;
    int direction = int(a + 0.5);
    while (direction > 179) {
        a -= 180;
        direction = int(a + 0.5);
    }
    return direction;
}

inline void Bid(BestCells& best, int direction, double a, size_t c, int32_t dx, int32_t dy) {
    double error = std::fabs(a - direction);
    if (error < best.error[direction] || (error == best.error[direction] && c < best.cell[direction])) {
        best.error[direction] = error;
        best.cell[direction] = c;
        best.point[direction] = {dx, dy};
    }
}

void InvalidDirection(int direction) {
    g_Assert.ac_AssertFail("Invalid OrvelRadian1", direction);
    g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
}

} // namespace

// Places the angle a (in direction units, before the half turn of negative
// dx) of one cell: its direction and, unless at the origin, its bid for the
// best cell of that direction.
void DirectDistanceTable::Place(int32_t dx, int32_t dy, double a, uint8_t* directions, void* bestCells) {
    BestCells& best = *static_cast<BestCells*>(bestCells);
    const size_t c = Cell(dx, dy);
    int direction = Resolve(dx, a);
    if (direction < 0 || direction > 179)
        InvalidDirection(direction);
    directions[c] = uint8_t(direction);
    if (dx == 0 && dy == 0)
        return;
    Bid(best, direction, a, c, dx, dy);
}

namespace {

// One column off the axes (a fixed |dx| = x, |dy| = y from 1 to the reach)
// in its four quadrants. The arc tangent t of x / y falls as y grows, and the
// angle of each quadrant is a monotone function of t made of rounded
// operations, so each quadrant's direction changes only where t crosses a
// half unit, and a direction's error is least where t crosses a whole unit.
// Those cells (found by the inverse tangent, with a cell of margin on each
// side) and the column's ends are computed exactly; between two computed
// cells whose directions agree in all four quadrants every cell has those
// directions, and its error is no less than at one of the two. A span whose
// ends disagree is computed cell by cell.
class Column {
public:
    Column(int32_t x, uint8_t* directions, BestCells& best) : x_(x), directions_(directions), best_(best) {}

    void Run() {
        constexpr int32_t R = DirectDistanceTable::kReach;
        // Ascending: y grows as the crossing t falls.
        int32_t samples[4 * 90 + 2];
        int n = 0;
        samples[n++] = 1;
        for (int half = 90; half >= 1; --half) {
            // t = half / 2 where y = x / tan(half / 2 * pi / 90).
            const double y = double(x_) / std::tan(half * 0.5 * kPi / 90);
            if (!(y > -2))
                continue;
            if (y > R + 2)
                break;
            const int32_t base = int32_t(std::floor(y));
            for (int32_t k = base - 1; k <= base + 2; ++k)
                if (k > samples[n - 1] && k <= R)
                    samples[n++] = k;
        }
        if (samples[n - 1] != R)
            samples[n++] = R;

        int previous[4];
        Compute(samples[0], previous);
        for (int i = 1; i < n; ++i) {
            const int32_t from = samples[i - 1], to = samples[i];
            int now[4];
            Compute(to, now);
            if (to - from > 1) {
                if (now[0] == previous[0] && now[1] == previous[1] && now[2] == previous[2] &&
                    now[3] == previous[3]) {
                    for (int q = 0; q < 4; ++q)
                        Fill(q, from + 1, to - 1, uint8_t(now[q]));
                } else {
                    int between[4];
                    for (int32_t y = from + 1; y < to; ++y)
                        Compute(y, between);
                }
            }
            for (int q = 0; q < 4; ++q)
                previous[q] = now[q];
        }
    }

private:
    static constexpr int kSx[4] = {1, 1, -1, -1};
    static constexpr int kSy[4] = {1, -1, 1, -1};

    // The exact directions of the four cells of y, each placed and bidding.
    void Compute(int32_t y, int out[4]) {
        const double t = std::atan(double(x_) / y) * 90 / kPi;
        for (int q = 0; q < 4; ++q) {
            const int32_t dx = kSx[q] * x_, dy = kSy[q] * y;
            double a = kSx[q] * kSy[q] > 0 ? t : -t;
            if (a < 0)
                a += 90;
            const int direction = Resolve(dx, a);
            if (direction < 0 || direction > 179)
                InvalidDirection(direction);
            const size_t c = Cell(dx, dy);
            directions_[c] = uint8_t(direction);
            Bid(best_, direction, a, c, dx, dy);
            out[q] = direction;
        }
    }
    void Fill(int q, int32_t y1, int32_t y2, uint8_t direction) {
        const int32_t dx = kSx[q] * x_;
        const size_t first = kSy[q] > 0 ? Cell(dx, y1) : Cell(dx, -y2);
        std::memset(directions_ + first, direction, size_t(y2 - y1 + 1));
    }
    static size_t Cell(int32_t dx, int32_t dy) {
        return size_t(dx + DirectDistanceTable::kReach) * DirectDistanceTable::kSide +
               size_t(dy + DirectDistanceTable::kReach);
    }

    int32_t x_;
    uint8_t* directions_;
    BestCells& best_;
};

} // namespace

void DirectDistanceTable::PlaceColumn(int32_t x, uint8_t* directions, void* bestCells) {
    Column(x, directions, *static_cast<BestCells*>(bestCells)).Run();
}

void DirectDistanceTable::LargeFree::operator()(uint8_t* block) const {
    platform::FreeLarge(block, size_t(kSide) * kSide);
}

void DirectDistanceTable::ddt_Initialize() {
    // Ready (direction_ set) only once every cell is placed.
    const size_t cells = size_t(kSide) * kSide;
    std::unique_ptr<uint8_t[], LargeFree> directions(static_cast<uint8_t*>(platform::AllocateLarge(cells)));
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
    // its sign (atan is odd and so is the quotient): a column of the
    // positive quadrant places its three mirrors too.
    for (int32_t x = 1; x <= kReach; ++x)
        PlaceColumn(x, directions.get(), &best);
    for (int d = 0; d < kDirections; ++d) {
        if (!(best.error[d] < 0.1)) {
            g_Assert.ac_AssertFail("DirectDistanceTable::ddt_Initialize : Too much diff", d);
            g_Assert.ac_AssertExit("DirectDistanceTable::ddt_Initialize");
        }
        const DirectDistancePoint& p = best.point[d];
        int32_t len = int32_t(std::sqrt(double(p.x) * p.x + double(p.y) * p.y));
        steps_[d] = {p.x * kReach / len, p.y * kReach / len};
    }
    ready_.store(nullptr, std::memory_order_relaxed);
    direction_ = std::move(directions);
    ready_.store(direction_.get(), std::memory_order_release);
}

void DirectDistanceTable::ddt_FillBeside() {
    ddt_AwaitFill();
    filling_ = true;
    filler_ = std::thread([this] {
        platform::EnsureThreadSignalStack();
        ddt_Initialize();
    });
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
    return Ready()[Cell(dx, dy)];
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
    Ready();
    const DirectDistancePoint& step = steps_[WrapDirection(d)];
    point.x += int32_t(int64_t(distance) * step.x / kReach);
    point.y += int32_t(int64_t(distance) * step.y / kReach);
    return point;
}

void RotateByOrvelRadian(DirectDistancePoint& point, int r) {
    r = WrapDirection(r);
    RotateByRadianTable(point.x, point.y, r);
}
