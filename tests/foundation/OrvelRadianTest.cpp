/*
 * Pins down a fixed-point sine and cosine table that splits a full turn into 180 directions and
 * scales by 1024. The tests read entries, push out-of-range directions and degrees through the
 * conversions, then rotate points with the same table. Expected values are exact integers, so a
 * change of rounding fails here.
 */
#include <gtest/gtest.h>

#include "foundation/OrvelRadian.h"

TEST(OrvelRadian, TableValues) {
    const int32_t sine[] = {0, 35, 71, 107, 142, 177, 212, 247, 282, 316, 350};
    const int32_t cosine[] = {1024, 1023, 1021, 1018, 1014, 1008, 1001, 993, 984, 973, 962};
    for (int d = 0; d <= 10; ++d) {
        EXPECT_EQ(OrvelRadian::sr_Sin(d), sine[d]) << d;
        EXPECT_EQ(OrvelRadian::sr_Cos(d), cosine[d]) << d;
    }
    struct Case {
        int d;
        int32_t sin, cos;
    } cases[] = {{15, 512, 886}, {30, 886, 511}, {45, 1023, 0}, {90, 0, -1023}, {135, -1023, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(g_OrvelRadian.sr_Sin(c.d), c.sin) << c.d;
        EXPECT_EQ(g_OrvelRadian.sr_Cos(c.d), c.cos) << c.d;
    }
}

TEST(OrvelRadian, DirectionsWrapIncludingNegatives) {
    EXPECT_EQ(OrvelRadian::sr_Sin(180 + 15), 512);
    EXPECT_EQ(OrvelRadian::sr_Sin(-1), OrvelRadian::sr_Sin(179));
    EXPECT_EQ(OrvelRadian::sr_Cos(-180 - 30), OrvelRadian::sr_Cos(150));
    // The added multiple of 180 brings the smallest int to -128, the same direction, so wrapping
    // must cope with INT_MIN.
    EXPECT_EQ(OrvelRadian::sr_Cos(-2147483647 - 1), OrvelRadian::sr_Cos(-2147483647 - 1 + 180 * 11930464));

    // Halving rounds down, not toward zero: -3 becomes -2 and wraps to 178.
    struct Case {
        int in, out;
    } degrees[] = {{0, 0}, {1, 0}, {2, 1}, {359, 179}, {360, 0}, {-1, 179}, {-2, 179},
                   {-3, 178}, {-360, 0}, {-361, 179}, {-721, 179}, {725, 2}};
    for (const Case& c : degrees) EXPECT_EQ(OrvelRadian::sr_degree2sr(c.in), c.out) << c.in;

    // Positive multiples of 180 stay at 180 while -180 gives 0.
    Case wraps[] = {{-10, 170}, {190, 10}, {180, 180}, {0, 0}, {-180, 0}, {-190, 170}, {360, 180}, {400, 40}};
    for (const Case& c : wraps) EXPECT_EQ(OrvelRadian::sr_Wrap(c.in), c.out) << c.in;
}

TEST(OrvelRadian, RotationUsesTheTableAndTruncatesTowardZero) {
    struct Point {
        int32_t x, y;
    };
    struct Case {
        Point in;
        int d;
        // The x of the 15 case is -886512 / 1024, which truncates to -865; rounding down would
        // give -866.
        Point out;
    } cases[] = {
        {{1024, 0}, 45, {0, 1023}},
        {{0, 1024}, 45, {-1023, 0}},
        {{1024, 0}, 0, {1024, 0}},
        {{-1000, 1}, 15, {(-1000 * 886 - 512) / 1024, (886 - 1000 * 512) / 1024}},
        {{2000000000, 0}, 90, {-1998046875, 0}},         // no overflow in the products
    };
    for (const Case& c : cases) {
        Point p = c.in;
        RotateByRadianTable(p, c.d);
        EXPECT_EQ(p.x, c.out.x) << c.d;
        EXPECT_EQ(p.y, c.out.y) << c.d;
    }
}
