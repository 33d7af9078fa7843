// The work of the busy-map round on a small crowd, counted rather than
// timed: a fixed seed and a fixed clock make every figure exact, so a change
// that makes the scans read more of the grid, visit more objects or send
// more bytes fails here (times are only measured, in bench/BusyMapBench.cpp).
// A change that cuts the work on purpose updates the figures it lowers.
#include <gtest/gtest.h>

#include <vector>

#include "bench/BusyMapScene.h"
#include "support/TempDir.h"
#include "world/AxialListIterator.h"

namespace busy_map_counters_test {

namespace {

// 40 players and 160 monsters in a 1,200-unit square of the large field,
// everybody in view of everybody; moves start every few rounds.
busymap::Options SmallCrowd() {
    busymap::Options o;
    o.players = 40;
    o.monsters = 160;
    o.townSide = 1200;
    o.crowdMonsters = true;
    o.seed = 7;
    o.playerPeriod = 5;
    o.monsterPeriod = 10;
    return o;
}

struct Delivered {
    busymap::Work work;
    std::vector<uint64_t> frames, bytes;  // per client
};

Delivered RunRounds(const busymap::Options& o, int rounds) {
    busymap::Scene scene(o);
    for (int r = 0; r < rounds; ++r) {
        scene.Between();
        scene.Round();
    }
    Delivered d;
    d.work = scene.Finish();
    for (const busymap::Client& c : scene.Clients()) {
        d.frames.push_back(c.frames);
        d.bytes.push_back(c.bytes);
    }
    return d;
}

class BusyMapCounters : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir_;
};

TEST_F(BusyMapCounters, SmallCrowdDoesTheWorkItDidAndTheListWalkAgrees) {
    const Delivered grid = RunRounds(SmallCrowd(), 40);
    const busymap::Work& w = grid.work;

    // Nothing refused, cut short or handed back to the walk, nobody cut off.
    EXPECT_EQ(w.refusedOrCut, 0u);
    EXPECT_EQ(w.cutSessions, 0u);
    EXPECT_GT(w.steps1Pass, 0u);

    // The work itself.
    EXPECT_EQ(w.moveRequests, 320u);
    EXPECT_EQ(w.monsterMoves, 640u);
    // A walk stops the walker's attack only while a swing is scheduled: none
    // here, so no 9/61 is told around. The monsters act a step a round and
    // draw their choices from the seeded rings.
    EXPECT_EQ(w.scans, 8710u);
    // Fewer than before cells of 256 units and full exchanges read from the
    // grid (97,279 and 60,108): the same appends, frames and bytes.
    EXPECT_EQ(w.candidates, 66253u);
    EXPECT_EQ(w.visits, 55880u);
    // Every mobile routine tests for a changed speed; a walk that has ended
    // is not announced again (that doubled these).
    EXPECT_EQ(w.appends, 38744u);
    EXPECT_EQ(w.appendBytes, 929856u);
    EXPECT_EQ(w.framesReceived, 54202u);
    EXPECT_EQ(w.bytesReceived, 4625554u);

    // Walking the lists instead of reading the grid, every client receives
    // exactly as many frames and bytes.
    AreaScan::UseGrid(false);
    const Delivered walk = RunRounds(SmallCrowd(), 40);
    AreaScan::UseGrid(true);
    EXPECT_EQ(walk.frames, grid.frames);
    EXPECT_EQ(walk.bytes, grid.bytes);
    EXPECT_EQ(walk.work.appends, w.appends);
}

} // namespace

}  // namespace busy_map_counters_test
