#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/TempDir.h"
#include "world/DirectDistanceTable.h"

namespace {

// One table for the whole test program: it takes a moment to build.
const DirectDistanceTable& Table() {
    static DirectDistanceTable* table = [] {
        auto* t = new DirectDistanceTable;
        zone_test::ScopedTempDir dir;
        t->ddt_Initialize();
        return t;
    }();
    return *table;
}

TEST(DirectDistanceTable, Distances) {
    const DirectDistanceTable& t = Table();
    EXPECT_EQ(t.ddt_Distance(0, 0), 0u);
    EXPECT_EQ(t.ddt_Distance(3, 4), 5u);
    EXPECT_EQ(t.ddt_Distance(-3, -4), 5u);
    EXPECT_EQ(t.ddt_Distance(1, 1), 1u); // truncated
    EXPECT_EQ(t.ddt_Distance(1024, 1024), 1448u);
    EXPECT_EQ(t.ddt_Distance(-1024, 0), 1024u);
    // Beyond 1024 the offset is halved until it fits.
    EXPECT_EQ(t.ddt_Distance(3000, 0), 3000u);  // (750, 0) x 4
    EXPECT_EQ(t.ddt_Distance(2049, 1), 2048u);  // (1024, 0) x 2
    EXPECT_EQ(t.ddt_Distance(1025, 0), 1024u);  // (512, 0) x 2
    EXPECT_EQ(t.ddt_Distance(-2049, -1), 2048u); // halving truncates toward zero
    // Offsets across a whole map coordinate range stay in 32 bits.
    EXPECT_EQ(t.ddt_Distance(16777214, 0), 16384u * 1023u); // 14 halvings, each truncating
    EXPECT_EQ(t.ddt_Distance(INT32_MIN, INT32_MIN), 2097152u * 1448u);
}

TEST(DirectDistanceTable, Directions) {
    const DirectDistanceTable& t = Table();
    EXPECT_EQ(t.ddt_Direction(0, 5), 0);
    EXPECT_EQ(t.ddt_Direction(5, 0), 45);
    EXPECT_EQ(t.ddt_Direction(0, -5), 90);
    EXPECT_EQ(t.ddt_Direction(-5, 0), 135);
    EXPECT_EQ(t.ddt_Direction(0, 0), 90);
    // The game's pi is a little large, so 22.5 comes out just below it.
    EXPECT_EQ(t.ddt_Direction(1, 1), 22);
    EXPECT_EQ(t.ddt_Direction(1, -1), 68);
    EXPECT_EQ(t.ddt_Direction(-1, -1), 112);
    EXPECT_EQ(t.ddt_Direction(-1, 1), 158);
    EXPECT_EQ(t.ddt_Direction(-1, 1000), 0); // 179.94 wraps to 0
    EXPECT_EQ(t.ddt_Direction(5000, 0), 45); // beyond the table
    EXPECT_EQ(t.ddt_Direction(-3000, -3000), 112);
    for (int dx = -1024; dx <= 1024; dx += 97)
        for (int dy = -1024; dy <= 1024; dy += 89)
            EXPECT_LT(t.ddt_Direction(dx, dy), 180);
}

TEST(DirectDistanceTable, UnitStepsAreAbout1024Long) {
    const DirectDistanceTable& t = Table();
    EXPECT_EQ(t.ddt_UnitStep(0).x, 0);
    EXPECT_EQ(t.ddt_UnitStep(0).y, 1024);
    EXPECT_EQ(t.ddt_UnitStep(45).x, 1024);
    EXPECT_EQ(t.ddt_UnitStep(45).y, 0);
    EXPECT_EQ(t.ddt_UnitStep(90).y, -1024);
    EXPECT_EQ(t.ddt_UnitStep(135).x, -1024);
    for (int d = 0; d < 180; ++d) {
        DirectDistancePoint s = t.ddt_UnitStep(d);
        double len = std::sqrt(double(s.x) * s.x + double(s.y) * s.y);
        // The candidate's length is truncated before the division.
        EXPECT_GE(len, 1023) << d;
        EXPECT_LT(len, 1030) << d;
        EXPECT_EQ(t.ddt_Direction(s.x, s.y), d);
    }
}

// The table is built one quadrant at a time; every cell and every unit
// step must be what one arc tangent per cell, row by row, gives.
TEST(DirectDistanceTable, EveryCellAsOneAtanPerCellGives) {
    const DirectDistanceTable& t = Table();
    constexpr double kPi = 3.1415927;
    double bestError[180];
    DirectDistancePoint best[180];
    for (double& e : bestError) e = 1000;
    int wrongLengths = 0, wrongDirections = 0;
    for (int32_t dx = -1024; dx <= 1024; ++dx) {
        for (int32_t dy = -1024; dy <= 1024; ++dy) {
            const uint32_t length = uint32_t(std::sqrt(double(dx) * dx + double(dy) * dy));
            double a;
            if (dx == 0) a = dy > 0 ? 0 : 90;
            else if (dy == 0) a = 45;
            else {
                a = std::atan(double(dx) / dy) * 90 / kPi;
                if (a < 0) a += 90;
            }
            if (dx < 0) a += 90;
            int direction = int(a + 0.5);
            while (direction > 179) {
                a -= 180;
                direction = int(a + 0.5);
            }
            wrongLengths += t.ddt_Distance(dx, dy) != length;
            wrongDirections += t.ddt_Direction(dx, dy) != direction;
            if (dx == 0 && dy == 0) continue;
            const double error = std::fabs(a - direction);
            if (error < bestError[direction]) {
                bestError[direction] = error;
                best[direction] = {dx, dy};
            }
        }
    }
    EXPECT_EQ(wrongLengths, 0);
    EXPECT_EQ(wrongDirections, 0);
    for (int d = 0; d < 180; ++d) {
        const int32_t len = int32_t(std::sqrt(double(best[d].x) * best[d].x + double(best[d].y) * best[d].y));
        EXPECT_EQ(t.ddt_UnitStep(d).x, best[d].x * 1024 / len) << d;
        EXPECT_EQ(t.ddt_UnitStep(d).y, best[d].y * 1024 / len) << d;
    }
}

TEST(DirectDistanceTable, DirectionDifference) {
    int sign = 0;
    EXPECT_EQ(DirectDistanceTable::ddt_OrvelRadianDiff(170, 10, &sign), 20);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(DirectDistanceTable::ddt_OrvelRadianDiff(10, 170, &sign), 20);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(DirectDistanceTable::ddt_OrvelRadianDiff(10, 40, &sign), 30);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(DirectDistanceTable::ddt_OrvelRadianDiff(40, 40, &sign), 0);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(DirectDistanceTable::ddt_OrvelRadianDiff(0, 90, &sign), 90);
    EXPECT_EQ(sign, 1);
}

TEST(DirectDistanceTable, AdvanceAndRotate) {
    const DirectDistanceTable& t = Table();
    DirectDistancePoint p{100, 100};
    t.ddt_Advance(45, 10, p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 100);
    DirectDistancePoint a{0, 0}, b{0, 0};
    t.ddt_Advance(-1, 1000, a); // -1 is 179
    t.ddt_Advance(179, 1000, b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    DirectDistancePoint c{0, 0}, d{0, 0};
    t.ddt_Advance(180, 50, c); // 180 is 0
    t.ddt_Advance(0, 50, d);
    EXPECT_EQ(c.y, d.y);

    DirectDistancePoint r{1024, 0};
    RotateByOrvelRadian(r, 45);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 1023);
    DirectDistancePoint q{0, 1024};
    RotateByOrvelRadian(q, 45);
    EXPECT_EQ(q.x, -1023);
    EXPECT_EQ(q.y, 0);
    DirectDistancePoint n1{300, 200}, n2{300, 200};
    RotateByOrvelRadian(n1, -1);
    RotateByOrvelRadian(n2, 179);
    EXPECT_EQ(n1.x, n2.x);
    EXPECT_EQ(n1.y, n2.y);
}

} // namespace

// Filled on a thread of its own, the table is the same once waited for; a
// wait with no fill under way returns at once.
TEST(DirectDistanceTable, FilledBesideIsTheSameOnceWaitedFor) {
    const DirectDistanceTable& reference = Table();
    zone_test::ScopedTempDir dir;
    auto beside = std::make_unique<DirectDistanceTable>();
    beside->ddt_AwaitFill();
    EXPECT_FALSE(beside->ddt_IsReady());
    beside->ddt_FillBeside();
    beside->ddt_AwaitFill();
    ASSERT_TRUE(beside->ddt_IsReady());
    for (int32_t dx = -1024; dx <= 1024; dx += 7)
        for (int32_t dy = -1024; dy <= 1024; dy += 5)
            ASSERT_EQ(beside->ddt_Direction(dx, dy), reference.ddt_Direction(dx, dy)) << dx << "," << dy;
    for (int d = 0; d < DirectDistanceTable::kDirections; ++d) {
        EXPECT_EQ(beside->ddt_UnitStep(d).x, reference.ddt_UnitStep(d).x) << d;
        EXPECT_EQ(beside->ddt_UnitStep(d).y, reference.ddt_UnitStep(d).y) << d;
    }
    // A reader that comes while the table fills waits for it: steps and
    // cells read at once are the whole table's.
    for (int reader = 0; reader < 3; ++reader) {
        auto early = std::make_unique<DirectDistanceTable>();
        early->ddt_FillBeside();
        if (reader == 0) {
            EXPECT_EQ(early->ddt_UnitStep(17).x, reference.ddt_UnitStep(17).x);
        } else if (reader == 1) {
            EXPECT_EQ(early->ddt_Direction(1000, -3), reference.ddt_Direction(1000, -3));
        } else {
            DirectDistancePoint a{0, 0}, b{0, 0};
            EXPECT_EQ(early->ddt_Advance(61, 5000, a).x, reference.ddt_Advance(61, 5000, b).x);
        }
        EXPECT_TRUE(early->ddt_IsReady());
    }
    // A table dropped while it fills waits for its filler first.
    auto dropped = std::make_unique<DirectDistanceTable>();
    dropped->ddt_FillBeside();
    dropped.reset();
}
