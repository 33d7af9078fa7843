// The work of the busy-map round on a small crowd, counted rather than
// timed: a fixed seed and a fixed clock make every figure exact, so a change
// that makes the scans read more of the grid, visit more objects or send
// more bytes fails here (times are only measured, in bench/BusyMapBench.cpp).
// A change that cuts the work on purpose updates the figures it lowers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BusyMapScene.h"
#include "support/TempDir.h"
#include "tools/worldgen/MonsterBrains.h"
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
    // draw their choices from the seeded rings, so the rings' shuffle moves
    // the figures below a little.
    // Steps that stay on the mover's point scan nothing (8,710 and 66,253
    // before): the same visits, appends, frames and bytes.
    EXPECT_EQ(w.scans, 8642u);
    // Fewer than before cells of 256 units and full exchanges read from the
    // grid (97,279 and 60,108): the same appends, frames and bytes.
    EXPECT_EQ(w.candidates, 66105u);
    EXPECT_EQ(w.visits, 55799u);
    // Every mobile routine tests for a changed speed; a walk that has ended
    // is not announced again (that doubled these).
    EXPECT_EQ(w.appends, 38664u);
    EXPECT_EQ(w.appendBytes, 927936u);
    EXPECT_EQ(w.framesReceived, 54148u);
    EXPECT_EQ(w.bytesReceived, 4624204u);

    // Walking the lists instead of reading the grid, every client receives
    // exactly as many frames and bytes.
    AreaScan::UseGrid(false);
    const Delivered walk = RunRounds(SmallCrowd(), 40);
    AreaScan::UseGrid(true);
    EXPECT_EQ(walk.frames, grid.frames);
    EXPECT_EQ(walk.bytes, grid.bytes);
    EXPECT_EQ(walk.work.appends, w.appends);
}

// Hornets (they spot, chase and attack) spread wider than the players'
// town, so that many stand quiet while some fight, and players of whom
// every fourth fights the nearest monster; at 10 ms ten rounds share a
// server tick, as over sockets, at 100 ms each round is a tick of its own.
busymap::Options ThinkingCrowd(uint32_t roundMs, bool rest) {
    busymap::Options o = SmallCrowd();
    o.crowdMonsters = false;
    o.areaSide = 9000;
    o.realPlayers = true;
    o.fighterEvery = 4;
    o.brains = true;
    o.brainsAggressive = worldgen::brains::kHornet;
    // Deer cannot walk and fight only back: they rest taking turns.
    o.brainsPassive = worldgen::brains::kDeer;
    o.roundMs = roundMs;
    o.rest = rest;
    return o;
}

// A living monster of the scene still on its slot.
bool Placed(const OrvelObjectClass::OrvelMob* m) {
    return g_OrvelObjectManager.som_GetObject(m->so_OwnHandle()) == m && m->so_GetMode() == 1;
}

// Mid-tick, as a hit would: one monster a step takes aggro from the player
// nearest to it and is told of the damage, another is walked off by the
// server and a third pushed a little (moves not their own), whether they
// rest or not.
void Provoke(const busymap::Scene& scene, int round) {
    const std::vector<OrvelObjectClass::OrvelMob*>& monsters = scene.Monsters();
    if (OrvelObjectClass::OrvelMob* walked = monsters[size_t(round) * 13 % monsters.size()]; Placed(walked)) {
        const LocationRecord& at = *walked->so_GetLocation();
        walked->so_MoveByServer({at.x + 40, at.y + 20}, 24, 24, 1, 0);
    }
    // Hurt without aggro: what it was thinking decides (a wander stops).
    if (OrvelObjectClass::OrvelMob* hurt = monsters[size_t(round) * 5 % monsters.size()]; Placed(hurt))
        mob::ObjectOps::Of(*hurt).mts_Damaged(*hurt, nullptr, 1);
    if (OrvelObjectClass::OrvelMob* pushed = monsters[size_t(round) * 11 % monsters.size()]; Placed(pushed)) {
        const LocationRecord& at = *pushed->so_GetLocation();
        pushed->so_SetLocation({at.x + 3, at.y}, 0);
    }
    OrvelObjectClass::OrvelMob* m = monsters[size_t(round) * 7 % monsters.size()];
    if (!Placed(m)) return;
    OrvelObjectClass::OrvelObject* nearest = nullptr;
    uint32_t best = UINT32_MAX;
    for (const busymap::Client& c : scene.Clients())
        if (c.player != nullptr && c.player->so_IsMarked() && m->so_DistanceSquare(c.player) < best)
            best = m->so_DistanceSquare(c.player), nearest = c.player;
    if (nearest == nullptr) return;
    mob::ObjectOps& ops = mob::ObjectOps::Of(*m);
    ops.so_mob_AppendAggro(*m, nearest, 100);
    ops.mts_Damaged(*m, nearest, 1);
}

// What a script may read of the monsters' moves (whether each is moving,
// since when), which no frame shows.
uint64_t MoveWatchDigest(const busymap::Scene& scene) {
    uint64_t h = 1469598103934665603ull;
    for (const OrvelObjectClass::OrvelMob* m : scene.Monsters()) {
        const uint64_t v = Placed(m) ? uint64_t(m->smo_IsMovingWatched()) << 32 | m->smo_MoveWatchTick() : 0;
        h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

// Every client's digest of what it had received before each round and
// after the last, then the monsters' move watches, with the run's counters.
struct SeenByRound {
    busymap::Work work;
    std::vector<std::vector<uint64_t>> digests;
};

// Run in a child process forked from this one, so that both runs start from
// the same pools, rings and world (a scene run here would leave the next one
// other handles).
SeenByRound DigestsByRoundApart(const busymap::Options& o, int rounds) {
    busymap::TheWorld();
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::vector<uint64_t> out;
        busymap::Work work;
        {
            busymap::Scene scene(o);
            auto take = [&] {
                for (const busymap::Client& c : scene.Clients()) out.push_back(c.digest);
                out.push_back(MoveWatchDigest(scene));
            };
            for (int r = 0; r < rounds; ++r) {
                scene.Between();
                if (scene.Acting()) Provoke(scene, r);
                take();
                scene.Round();
            }
            work = scene.Finish();
            take();
        }
        bool written = ::write(ends[1], &work, sizeof work) == ssize_t(sizeof work);
        for (size_t at = 0; written && at < out.size() * sizeof(uint64_t);) {
            const ssize_t n = ::write(ends[1], reinterpret_cast<const char*>(out.data()) + at, out.size() * sizeof(uint64_t) - at);
            written = n > 0;
            at += written ? size_t(n) : 0;
        }
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(buffer, size_t(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    SeenByRound seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (bytes.size() < sizeof seen.work) return seen;
    std::memcpy(&seen.work, bytes.data(), sizeof seen.work);
    const size_t clients = size_t(o.players) + 1, each = clients * sizeof(uint64_t);
    for (size_t at = sizeof seen.work; at + each <= bytes.size(); at += each) {
        std::vector<uint64_t> d(clients);
        std::memcpy(d.data(), bytes.data() + at, each);
        seen.digests.push_back(std::move(d));
    }
    return seen;
}

// Ten rounds a tick (the rest until the tick moves saves most there) and a
// round a tick over more than a minute of game time (only the rest past
// the tick saves there; every wander timer fires, the region return too).
TEST_F(BusyMapCounters, RestingMonstersAndUnscannedStillStepsSendEveryPlayerTheSameFramesRoundForRound) {
    struct Run {
        uint32_t roundMs;
        int rounds;
        // The players hold no abnormal state, so that the walkers may rest
        // between units (at 3 ms, two or three rounds a unit).
        bool stateless;
    };
    for (const Run run : {Run{3, 3000, true}, Run{10, 800, false}, Run{100, 700, false}}) {
        SCOPED_TRACE(testing::Message() << run.roundMs << " ms a round");
        auto options = [&run](bool rest) {
            busymap::Options o = ThinkingCrowd(run.roundMs, rest);
            o.heldStates = !run.stateless;
            return o;
        };
        const SeenByRound on = DigestsByRoundApart(options(true), run.rounds);
        const SeenByRound off = DigestsByRoundApart(options(false), run.rounds);

        // Both were at work: monsters rested, steps stayed put (only a short
        // round's step can); and monsters and players fought, so the frames
        // hold more than moves.
        EXPECT_GT(on.work.restedSlots, 0u);
        EXPECT_GT(on.work.monsterRests, 0u);
        EXPECT_EQ(on.work.stillSteps > 0, run.roundMs < 100);
        // Walkers rest between units where rounds come faster than units.
        EXPECT_EQ(on.work.walkRests > 0, run.stateless);
        EXPECT_EQ(off.work.walkRests, 0u);
        EXPECT_EQ(off.work.restedSlots, 0u);
        EXPECT_EQ(off.work.stillSteps, 0u);
        EXPECT_GT(off.work.swingsSeen, 0u);
        EXPECT_GT(off.work.targetsTaken, 0u);
        EXPECT_EQ(on.work.cutSessions, 0u);

        ASSERT_EQ(on.digests.size(), size_t(run.rounds) + 1);
        ASSERT_EQ(off.digests.size(), on.digests.size());
        for (size_t r = 0; r < on.digests.size(); ++r)
            ASSERT_EQ(on.digests[r], off.digests[r]) << "the frames or move watches part before round " << r;
        EXPECT_EQ(on.work.framesReceived, off.work.framesReceived);
        EXPECT_EQ(on.work.bytesReceived, off.work.bytesReceived);
    }
}

} // namespace

}  // namespace busy_map_counters_test
