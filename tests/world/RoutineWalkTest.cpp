/*
 * Runs a two-level object walk over small in-memory lists and checks which objects ran, what the
 * round answered and what reached the log. An outer list holds two kinds, each a list of four
 * objects that count their runs and may carry a scripted body. A test takes the slots, installs
 * bodies, sets the tick and then walks, since the tick decides whether a pending stop count is
 * written during that round.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "WorldTestSupport.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

using namespace OrvelObjectClass;
using world_test::Count;
using world_test::ReadLogs;

namespace {

struct Runner : OrvelMob {
    std::function<bool(OrvelObjectEachList*, uint16_t)> body;
    int runs = 0;
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override {
        // Counted before the body runs, so a run that stops the walk is counted too.
        ++runs;
        return body ? body(list, index) : true;
    }
};

// Two kinds of four objects each, walked the way the manager walks its kinds.
struct TwoKinds : List<OrvelObjectEachList> {
    Runner objects[2][4];
    OrvelObjectEachList kinds[2] = {OrvelObjectEachList(4), OrvelObjectEachList(4)};

    TwoKinds() : List(2) {
        for (int k = 0; k < 2; ++k) {
            slots_[k].element = &kinds[k];
            // Only the outer slots are taken here; the inner objects are merely bound until
            // TakeAll allocates their nodes.
            l_AllocZ(ListHandle(k));
            for (int i = 0; i < 4; ++i)
                kinds[k].soel_Bind(ListHandle(i), &objects[k][i]);
        }
    }
    void TakeAll() {
        for (auto& k : kinds)
            while (k.AllocNode(nullptr)) {
            }
    }
    bool Round() { return l_ForEach(&OrvelObjectEachList::soel_Routine); }
    int Runs(int k) const {
        int n = 0;
        for (const Runner& r : objects[k])
            n += r.runs;
        return n;
    }
};

class RoutineWalk : public ::testing::Test {
protected:
    // Declared before the lists, so the directory and the tick exist before them and outlive them.
    zone_test::ScopedTempDir dir;
    world_test::FixedTick tick;
    TwoKinds w;
};

TEST_F(RoutineWalk, EveryObjectInUseRunsOnceInKindOrder) {
    w.TakeAll();
    w.kinds[1].l_Free(2);
    tick.Set(100);
    EXPECT_TRUE(w.Round());
    EXPECT_EQ(w.Runs(0), 4);
    EXPECT_EQ(w.Runs(1), 3);
    EXPECT_EQ(w.objects[1][2].runs, 0);
}

TEST_F(RoutineWalk, ReleasingItsOwnObjectDoesNotStopTheWalk) {
    w.TakeAll();
    // The "|| true" makes the routine answer true whatever l_Free returns, so only the release
    // itself could stop the walk.
    w.objects[0][1].body = [](OrvelObjectEachList* list, uint16_t index) { return list->l_Free(index) || true; };
    tick.Set(100);
    EXPECT_TRUE(w.Round());
    EXPECT_EQ(w.Runs(0), 4);
    EXPECT_EQ(w.Runs(1), 4);
    EXPECT_EQ(w.kinds[0].soel_StopCount, 0u);
}

TEST_F(RoutineWalk, ReleasingTheNextObjectStopsThisKindAndEveryLaterKind) {
    w.TakeAll();
    // The routine answers true, so the stop comes from slot 2 being freed while slot 1 runs.
    w.objects[0][1].body = [](OrvelObjectEachList* list, uint16_t index) {
        list->l_Free(uint16_t(index + 1));
        return true;
    };
    tick.Set(0); // no report yet: the first report tick is passed only after 0
    EXPECT_FALSE(w.Round());
    EXPECT_EQ(w.objects[0][0].runs, 1);
    EXPECT_EQ(w.objects[0][1].runs, 1);
    EXPECT_EQ(w.objects[0][2].runs, 0);
    EXPECT_EQ(w.objects[0][3].runs, 0);
    EXPECT_EQ(w.Runs(1), 0);
    EXPECT_EQ(w.kinds[0].soel_StopCount, 1u);
}

TEST_F(RoutineWalk, ARoutineAnsweringFalseStopsTheRound) {
    w.TakeAll();
    w.objects[0][0].body = [](OrvelObjectEachList*, uint16_t) { return false; };
    tick.Set(0);
    EXPECT_FALSE(w.Round());
    EXPECT_EQ(w.Runs(0), 1);
    EXPECT_EQ(w.Runs(1), 0);
}

TEST_F(RoutineWalk, StopsAreReportedAtMostOncePer600Ticks) {
    w.TakeAll();
    bool stop = true;
    w.objects[0][0].body = [&stop](OrvelObjectEachList*, uint16_t) { return !stop; };

    tick.Set(1000); // first round: the report tick (0) has passed
    w.Round();
    EXPECT_EQ(Count(ReadLogs("OrvelObjectHandleLog"), "ObjectType[0] LISTNO Count[1]"), 1u);
    EXPECT_EQ(w.kinds[0].soel_NextReportTick, 1600u);

    for (uint32_t t : {1100u, 1300u, 1600u}) { // three stops within the minute
        // 1600 equals the stored report tick and does not pass it, so all three stops stay
        // pending.
        tick.Set(t);
        w.Round();
    }
    EXPECT_EQ(Count(ReadLogs("OrvelObjectHandleLog"), "LISTNO"), 1u);
    stop = false;
    tick.Set(1601);
    // This round completes, yet still writes the three pending stops. It is also the first to
    // reach kind 1, whose next report tick becomes 1601 + 600 = 2201 although it logs nothing.
    w.Round();
    std::string log = ReadLogs("OrvelObjectHandleLog");
    EXPECT_EQ(Count(log, "OrvelObjectEachList::soel_Routine - ObjectType[0] LISTNO Count[3]"), 1u);
    EXPECT_EQ(Count(log, "ObjectType[1]"), 0u); // a kind without stops writes nothing
    EXPECT_EQ(w.kinds[1].soel_NextReportTick, 2201u);

    // After the clock restarts at zero the kind reports only once the new
    // clock passes its stored report tick.
    stop = true;
    tick.Set(5);
    w.Round();
    tick.Set(2201);
    w.Round();
    EXPECT_EQ(Count(ReadLogs("OrvelObjectHandleLog"), "LISTNO"), 2u);
    tick.Set(2202);
    // Third stop since the last report, after those at 5 and 2201, hence a second Count[3].
    w.Round();
    EXPECT_EQ(Count(ReadLogs("OrvelObjectHandleLog"), "LISTNO Count[3]"), 2u);
}

} // namespace
