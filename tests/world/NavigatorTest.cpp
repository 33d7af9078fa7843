#include <gtest/gtest.h>

#include "MoveTestSupport.h"
#include "tools/worldgen/MazeMap.h"
#include "world/Navigator.h"

using MapFileWriter::BlockBitmap;
using Navigator::MapNavigator;
using Navigator::Path;
using Navigator::PathPoint;
using Navigator::VirtualMap;

TEST(PathFind, StraightLineGivesTwoPointsWithoutSearch) {
    move_test::OneMap m(BlockBitmap::ForSize(2000, 2000));
    ASSERT_EQ(m.stop, nullptr);
    VirtualMap vm(m.map.get());
    MapNavigator nav;
    Path p;
    EXPECT_EQ(nav.mn_PathFind(vm, 100, 100, 1900, 1700, &p), 2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], (PathPoint{100, 100, 0}));
    EXPECT_EQ(p[1], (PathPoint{1900, 1700, 0}));
    EXPECT_EQ(nav.mn_Generation(), 0);  // no grid search ran
    // Points closer than 5 units are straight without looking at the map.
    EXPECT_TRUE(VirtualMap().vm_IsStreight(10, 10, 14, 10));
    EXPECT_FALSE(VirtualMap().vm_IsStreight(10, 10, 15, 10));
}

TEST(PathFind, DetourAroundAWallAndPointOneIsTheFarthestVisible) {
    BlockBitmap b = BlockBitmap::ForSize(2000, 2000);
    b.BlockRect(900, 400, 1000, 700);
    move_test::OneMap m(b);
    VirtualMap vm(m.map.get());
    MapNavigator nav;
    Path p;
    int32_t n = nav.mn_PathFind(vm, 500, 550, 1500, 550, &p);
    ASSERT_GT(n, 4);
    ASSERT_EQ(size_t(n), p.size());
    EXPECT_EQ(p.front(), (PathPoint{500, 550, 0}));
    EXPECT_EQ(p.back(), (PathPoint{1500, 550, 0}));
    EXPECT_TRUE(vm.vm_IsStreight(p[0].x, p[0].y, p[1].x, p[1].y));
    EXPECT_FALSE(vm.vm_IsStreight(p[0].x, p[0].y, p.back().x, p.back().y));
    // The detour passes beyond one end of the wall.
    bool around = false;
    for (const PathPoint& q : p) around |= q.y < 400 || q.y >= 700;
    EXPECT_TRUE(around);
    // The detour's grid points stand on free ground.
    for (size_t k = 2; k + 1 < p.size(); ++k) EXPECT_FALSE(vm.vm_IsBlocked(p[k].x, p[k].y)) << k;

    // The next search treats the cells of this one as unvisited: same answer.
    Path again;
    EXPECT_EQ(nav.mn_PathFind(vm, 500, 550, 1500, 550, &again), n);
    EXPECT_EQ(again.size(), p.size());
    for (size_t k = 0; k < p.size() && k < again.size(); ++k) EXPECT_EQ(again[k], p[k]) << k;
}

TEST(PathFind, BlockedStartMovesToTheNearestFreePoint) {
    BlockBitmap b = BlockBitmap::ForSize(2000, 2000);
    b.BlockRect(500, 400, 506, 600);  // one column of cells, x in [500, 506.25)
    b.BlockRect(700, 450, 750, 650);  // a wall east of it
    move_test::OneMap m(b);
    VirtualMap vm(m.map.get());
    ASSERT_TRUE(vm.vm_IsBlocked(504, 500));
    ASSERT_FALSE(vm.vm_IsBlocked(507, 500));
    MapNavigator nav;

    Path two;
    EXPECT_EQ(nav.mn_PathFind(vm, 504, 500, 650, 300, &two), 2);
    EXPECT_EQ(two[0], (PathPoint{507, 500, 0}));  // moved 3 units east

    Path four;
    ASSERT_GT(nav.mn_PathFind(vm, 504, 500, 900, 550, &four), 2);
    EXPECT_EQ(four[0], (PathPoint{504, 500, 0}));  // the requested start

    // No free point within 49 units.
    BlockBitmap solid = BlockBitmap::ForSize(400, 400);
    solid.BlockRect(100, 100, 300, 300);
    move_test::OneMap s(solid);
    Path none;
    EXPECT_EQ(nav.mn_PathFind(VirtualMap(s.map.get()), 200, 200, 350, 350, &none), -1);
}

TEST(PathFind, UnreachableAndFarTargetsAnswerMinusOne) {
    BlockBitmap b = BlockBitmap::ForSize(7000, 2000);
    // A closed box around the goal.
    b.BlockRect(1400, 400, 1600, 420);
    b.BlockRect(1400, 680, 1600, 700);
    b.BlockRect(1400, 400, 1420, 700);
    b.BlockRect(1580, 400, 1600, 700);
    // An obstacle 4,200 units thick.
    b.BlockRect(2000, 1000, 6200, 1300);
    move_test::OneMap m(b);
    VirtualMap vm(m.map.get());
    MapNavigator nav;
    Path p;
    EXPECT_EQ(nav.mn_PathFind(vm, 500, 550, 1500, 550, &p), -1);
    Path far;
    EXPECT_EQ(nav.mn_PathFind(vm, 1900, 1150, 6400, 1150, &far), -1);
    EXPECT_EQ(nav.mn_Generation(), 1);  // the far target is refused before any search
}

TEST(PathFind, VisitStampsStayValidWhenTheCounterWraps) {
    BlockBitmap b = BlockBitmap::ForSize(2000, 2000);
    b.BlockRect(900, 400, 1000, 700);
    move_test::OneMap m(b);
    VirtualMap vm(m.map.get());
    MapNavigator nav;
    Path first;
    nav.mn_SetGeneration(4);
    int32_t n = nav.mn_PathFind(vm, 500, 550, 1500, 550, &first);
    ASSERT_GT(n, 4);
    ASSERT_EQ(nav.mn_Generation(), 5);

    // Round the counter (the last value before the wrap is 2^31 - 1)...
    nav.mn_SetGeneration(0x7FFFFFFF);
    Path other;
    nav.mn_PathFind(vm, 1500, 300, 500, 800, &other);
    EXPECT_EQ(nav.mn_Generation(), 0);
    // ...and come back to the generation of the first search: its stamps
    // must not count as visits of this one.
    nav.mn_SetGeneration(4);
    Path again;
    EXPECT_EQ(nav.mn_PathFind(vm, 500, 550, 1500, 550, &again), n);
    EXPECT_EQ(again.size(), first.size());
}

TEST(PathFind, MazeSearchesEndWithAPathOrMinusOne) {
    worldgen::MazeLayout maze;
    maze.rooms = 12;
    move_test::OneMap m(maze.Build());
    VirtualMap vm(m.map.get());
    MapNavigator nav;
    int found = 0;
    for (uint32_t k = 0; k < 11; ++k) {
        auto [ax, ay] = maze.RoomCentre(k, k % 3);
        auto [bx, by] = maze.RoomCentre(k + 1, (k + 1) % 3);
        Path p;
        int32_t n = nav.mn_PathFind(vm, int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by), &p);
        ASSERT_TRUE(n == -1 || n >= 2);
        if (n < 0) continue;
        ++found;
        EXPECT_EQ(p.front(), (PathPoint{int32_t(ax), int32_t(ay), 0}));
        EXPECT_EQ(p.back(), (PathPoint{int32_t(bx), int32_t(by), 0}));
        EXPECT_TRUE(vm.vm_IsStreight(p[0].x, p[0].y, p[1].x, p[1].y));
    }
    EXPECT_GT(found, 0);
}
