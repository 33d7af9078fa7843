// Players with nothing to do sleep out of the round's walk until the tick
// moves; every kind of work wakes them for the next walk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MoveFixture.h"
#include "WorldTestSupport.h"
#include "server/ClientSession.h"
#include "server/ProtocolPacket.h"
#include "platform/Clock.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectRoutines.h"
#include "world/WalkRest.h"
#include "world/PacketBuild.h"

using MapFileWriter::BlockBitmap;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Counts the frames parsed and the bytes written, answers nothing.
class QuietSession : public ClientSession {
public:
    void zbs_Parsing(OrvelPlayer*, uint16_t) override { ++parsed; }
    int zbs_Write(const void* data, uint32_t length) override {
        written.append(static_cast<const char*>(data), length);
        return 1;
    }
    void Receive(const std::string& bytes) {
        std::memcpy(Packet().WriteArea(), bytes.data(), bytes.size());
        Packet().cp_AddFill(int32_t(bytes.size()));
    }
    int parsed = 0;
    std::string written;
};

std::string Frame() {
    const uint16_t word = MakeCommandWord(8, 3);
    std::string f(3, '\0');
    f[0] = 2;
    std::memcpy(&f[1], &word, 2);
    return f;
}

// Counts the player's rounds (the scheduler is asked once in each).
struct SleepOps : move_test::TestPlayerOps {
    int rounds = 0;
    bool idle = true;
    // Set: only this player's rounds are counted.
    const OrvelObjectClass::OrvelObject* only = nullptr;
    bool sp_TimeScheduler(OrvelObjectClass::OrvelObject& o) override {
        if (only == nullptr || only == &o) ++rounds;
        return false;
    }
    bool sp_RoutineIdle(OrvelObjectClass::OrvelObject&) override { return idle; }
};

class RoutineSleep : public move_test::MoveFixture {
protected:
    void SetUp() override {
        SetUpMap(BlockBitmap::ForSize(1000, 1000));
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &sleepOps);
        tick.Set(100);
    }
    void TearDown() override {
        for (auto* p : players) p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        MoveFixture::TearDown();
    }
    OrvelPlayer* Connected() {
        auto* p = AddPlayer(500, 500);
        session.zbs_SetState(ZoneBaseSession::kConnected);
        p->so_ply_SetClientSession(&session);
        return p;
    }
    // One round of the players' walk.
    void Walk() { g_OrvelObjectManager.som_GetKindList(ObjectKind::Player)->soel_Routine(nullptr, ObjectKind::Player); }
    // Walks until the player falls asleep; false when it never does.
    bool Settle(OrvelPlayer& p) {
        for (int i = 0; i < 3; ++i) {
            Walk();
            if (p.sp_IsAsleep(ServerTick::Now())) return true;
        }
        return false;
    }

    world_test::FixedTick tick;
    SleepOps sleepOps;
    QuietSession session;
};

} // namespace

TEST_F(RoutineSleep, AnIdlePlayerSleepsUntilTheTickMoves) {
    auto* p = Connected();
    ASSERT_TRUE(Settle(*p));
    const int before = sleepOps.rounds;
    for (int i = 0; i < 5; ++i) Walk();
    EXPECT_EQ(sleepOps.rounds, before);
    tick.Set(101);
    Walk();
    EXPECT_EQ(sleepOps.rounds, before + 1);  // the first round of the tick, as every timed rule needs
    EXPECT_TRUE(p->sp_IsAsleep(101));
}

TEST_F(RoutineSleep, EachKindOfWorkWakesThePlayerForTheNextWalk) {
    struct Case {
        const char* what;
        std::function<void(OrvelPlayer&)> give;
    };
    const LocationRecord far{700, 700};
    const std::vector<Case> cases = {
        {"a work mark", [](OrvelPlayer& p) { p.sp_RaiseRoutineWork(OrvelPlayer::kWorkObservers); }},
        {"a mode change", [](OrvelPlayer& p) { p.so_SetMode(3); }},
        {"a move by the server", [&](OrvelPlayer& p) { p.smo_MoveManager().mm_MoveStart(&far, 100, 1); }},
        {"a parameter change", [](OrvelPlayer& p) { p.smo_SetParameterChanged(); }},
        {"fear", [](OrvelPlayer& p) { p.smo_SetFear(true); }},
        {"hold", [](OrvelPlayer& p) { p.smo_SetHold(true); }},
        {"a disconnect", [](OrvelPlayer& p) { p.so_Disconnect(1665, 0, 1); }},
        {"a wake of all (a scheduling)", [](OrvelPlayer&) { g_OrvelObjectManager.som_WakeAllPlayers(); }},
        {"a wake by handle (input came)", [](OrvelPlayer& p) { g_OrvelObjectManager.som_WakePlayer(p.so_OwnHandle()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* p = Connected();
        ASSERT_TRUE(Settle(*p));
        const int before = sleepOps.rounds;
        c.give(*p);
        Walk();
        EXPECT_EQ(sleepOps.rounds, before + 1);
        // Teardown of this case's player.
        p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.clear();
        session.Packet().cp_Reset();
    }
}

// The periodic checks' marks leave the sleep alone: their work waits for the
// tick or a wake either way (OrvelPlayer::kWorkPeriodic). A new slot has them
// all up, and still settles.
TEST_F(RoutineSleep, APeriodicMarkNeitherWakesNorKeepsAwake) {
    auto* p = Connected();
    ASSERT_TRUE(p->sp_HasRoutineWork(OrvelPlayer::kWorkPeriodic));
    ASSERT_TRUE(Settle(*p));
    const int before = sleepOps.rounds;
    p->sp_NoteRoutineWork(OrvelPlayer::kWorkStoneReserve);
    Walk();
    EXPECT_EQ(sleepOps.rounds, before);
}

// Input wakes the sleeper for the walk's next round; output for a sleeper is
// sent by the next walk that passes it over, as its routine would (the
// routine only flushes then), and it sleeps on.
TEST_F(RoutineSleep, InputIsParsedInTheRoundOfItsWakeAndOutputFlushedThere) {
    auto* p = Connected();
    ASSERT_TRUE(Settle(*p));
    session.Receive(Frame());
    g_OrvelObjectManager.som_WakePlayer(p->so_OwnHandle());
    Walk();
    EXPECT_EQ(session.parsed, 1);
    // A round that parsed is never the last before sleep.
    EXPECT_FALSE(p->sp_IsAsleep(100));
    ASSERT_TRUE(Settle(*p));
    PacketBuilder<> out;
    PacketBuild(out, 8, 2).u16(7).pb_Finish();
    const int before = sleepOps.rounds;
    p->so_SendProtocol(out);
    EXPECT_TRUE(session.written.empty());
    Walk();
    EXPECT_FALSE(session.written.empty());
    EXPECT_EQ(p->sp_OutputBatch().pcb_Length(), 0);
    EXPECT_EQ(sleepOps.rounds, before);
    EXPECT_TRUE(p->sp_IsAsleep(100));
    // A session that no longer writes: the walk runs the routine instead.
    session.written.clear();
    p->so_SendProtocol(out);
    session.zbs_SetState(ZoneBaseSession::kClosing);
    Walk();
    EXPECT_TRUE(session.written.empty());
    EXPECT_EQ(sleepOps.rounds, before + 1);
}

TEST_F(RoutineSleep, WhatKeepsAPlayerAwake) {
    struct Case {
        const char* what;
        std::function<void(OrvelPlayer&)> set;
    };
    const LocationRecord far{900, 900};
    const std::vector<Case> cases = {
        {"a feature with timed work", [this](OrvelPlayer&) { sleepOps.idle = false; }},
        {"a partial frame", [this](OrvelPlayer&) { session.Receive(std::string(1, '\x05')); }},
        {"a mark", [](OrvelPlayer& p) { p.sp_RaiseRoutineWork(OrvelPlayer::kWorkStopNotice); }},
        {"dead", [](OrvelPlayer& p) { p.so_SetMode(3); }},
        {"walking", [&](OrvelPlayer& p) { p.smo_MoveManager().mm_MoveStart(&far, 10, 1); }},
        {"a closing session", [this](OrvelPlayer&) { session.zbs_SetState(ZoneBaseSession::kClosing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* p = Connected();
        c.set(*p);
        const int before = sleepOps.rounds;
        for (int i = 0; i < 3; ++i) Walk();
        EXPECT_EQ(sleepOps.rounds, before + 3);
        sleepOps.idle = true;
        p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.clear();
        session.Packet().cp_Reset();
    }
}

TEST_F(RoutineSleep, AFreedSlotIsAwakeForItsNextPlayer) {
    auto* p = Connected();
    ASSERT_TRUE(Settle(*p));
    p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
    p->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
    players.clear();
    EXPECT_FALSE(p->sp_IsAsleep(100));
}

// An entry is the last tick slept through, read across the tick's wrap; the
// awake mark never reads as a tick ahead, however far the clock has run.
TEST_F(RoutineSleep, ASleepPastTheTickHoldsUntilItsLastTickAcrossTheWrap) {
    auto* p = Connected();
    sleepOps.idle = false;
    tick.Set(0xFFFFFFFEu);
    p->sp_SleepThrough(1);
    const int before = sleepOps.rounds;
    for (uint32_t t : {0xFFFFFFFEu, 0xFFFFFFFFu, 0u, 1u}) {
        tick.Set(t);
        Walk();
        EXPECT_TRUE(p->sp_IsAsleep(t)) << t;
    }
    EXPECT_EQ(sleepOps.rounds, before);
    tick.Set(2);
    Walk();
    EXPECT_EQ(sleepOps.rounds, before + 1);
    EXPECT_FALSE(p->sp_IsAsleep(1)); // the spent entry was cleared
    tick.Set(0x80000005u);
    Walk();
    EXPECT_EQ(sleepOps.rounds, before + 2);
}

namespace {

// A walker on a map whose steps to the same point scan nothing (no top view).
class WalkRestTest : public RoutineSleep {
protected:
    void SetUp() override {
        // Across the line of Walked, a wall one block cell wide (units 112.5
        // to 118.75), which a sub-step lands in or jumps by its time, and a
        // wall wider than the 30 units a walk may cross of blocked ground.
        BlockBitmap b = BlockBitmap::ForSize(1000, 1000);
        b.BlockRect(114, 0, 117, 1000);
        b.BlockRect(700, 0, 780, 1000);
        SetUpMap(b);
        map->map->fm_SetTopView(0);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &sleepOps);
        tick.Set(100);
    }
    void TearDown() override {
        walk_rest::Use(true);
        RoutineSleep::TearDown();
    }
    // Clear of the map's middle sentinels (their keys are multiples of 100).
    OrvelPlayer* Walker(LocationRecord from = {530, 530}, LocationRecord to = {590, 560}) {
        auto* p = Connected();
        *p->so_GetLocation() = from;
        p->so_SetLocation(from, 0);
        p->smo_MoveManager().mm_MoveStart(&to, sleepOps.walk, 1);
        return p;
    }
    void Drop(OrvelPlayer* p) {
        p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        std::erase(players, p);
    }
    struct Seen {
        int32_t x, y;
        uint32_t elapsed;
        int32_t lastFreeX;  // where a blocked sub-step would put it back
        bool operator==(const Seen&) const = default;
    };
    // The walker's point after each walk, 1 ms apart but for one walk 120 ms
    // late, to the walk's end, with the line's timing and the last free
    // point of its block tests where the point moved; and its routines. At
    // 64 units a second the late walk's sub-step from the last walk (at 200
    // ms, 300 ms in) jumps the thin wall; one from the last unit crossed (188
    // ms, then 288 ms) would land in it and leave another last free point.
    // The wide wall puts the walker back on the last free point, which every
    // step on it renews.
    std::vector<Seen> Walked(bool rest, int* routines) {
        walk_rest::Use(rest);
        sleepOps.walk = 64;
        auto* p = Walker({100, 500}, {900, 500});
        const int before = sleepOps.rounds;
        std::vector<Seen> seen;
        for (int i = 0; i < 20000 && p->so_HasMoveStep(); ++i) {
            clock.clock.AdvanceMs(i == 200 ? 120 : 1);
            Walk();
            // The timing is taken where the point moved: there both ran.
            const bool moved = seen.empty() || seen.back().x != p->so_GetLocationX() || seen.back().y != p->so_GetLocationY();
            seen.push_back({p->so_GetLocationX(), p->so_GetLocationY(), moved ? p->smo_MoveManager().mm_GetElapsed() : 0,
                            moved ? p->smo_ServerMove().lastFree.x : 0});
        }
        *routines = sleepOps.rounds - before;
        Drop(p);
        sleepOps.walk = 60;
        return seen;
    }
    // The owners of the links of the walker's x key, in list order.
    static std::vector<ObjectHandle> EqualXRun(OrvelPlayer& p) {
        const SlantedCoordList::CoordedNode* n = &p.so_XLink();
        const int32_t key = n->cn_KeyCopy;
        while (n->cn_Prev != n && n->cn_Prev->cn_KeyCopy == key) n = n->cn_Prev;
        std::vector<ObjectHandle> run;
        for (; n->cn_KeyCopy == key && n->cn_Owner() != nullptr; n = n->cn_Next) {
            run.push_back(n->cn_Owner()->so_OwnHandle());
            if (n->cn_Next == n) break;
        }
        return run;
    }
    // A walker along one x; players come onto that x now and then from
    // above, each linked behind it, and its next step's re-sort moves it
    // behind them. After each walk, 1 ms apart (one 120 ms late): the walker's
    // point and who stands where on the x key (0 the walker, 1 a stander);
    // the walker's routines.
    std::vector<std::vector<int32_t>> WalkedAmongStanders(bool rest, int* routines) {
        walk_rest::Use(rest);
        sleepOps.walk = 64;
        OrvelPlayer* a = Walker({530, 300}, {530, 900});
        sleepOps.only = a;
        const int before = sleepOps.rounds;
        std::vector<std::vector<int32_t>> seen;
        for (int i = 0; i < 3000 && a->so_HasMoveStep(); ++i) {
            clock.clock.AdvanceMs(i == 200 ? 120 : 1);
            if (i % 300 == 57) {
                OrvelPlayer* stander = AddPlayer(531, 100 + i / 100);
                // Moved onto the key from above: linked behind the walker.
                stander->so_SetLocation({530, 100 + i / 100}, 0);
            }
            Walk();
            std::vector<int32_t> row{a->so_GetLocationY()};
            for (ObjectHandle h : EqualXRun(*a)) row.push_back(h == a->so_OwnHandle() ? 0 : 1);
            seen.push_back(row);
        }
        *routines = sleepOps.rounds - before;
        sleepOps.only = nullptr;
        while (!players.empty()) Drop(players.back());
        sleepOps.walk = 60;
        return seen;
    }
};

} // namespace

// Between two units the walker's steps would only stand on its point: it
// rests, and where it steps on, its point and the line's timing are those
// of a walker run in every walk (the late walk's sub-steps included).
TEST_F(WalkRestTest, AWalkerRestsBetweenUnitsAndStepsAsInEveryWalk) {
    int everyWalk = 0, resting = 0;
    const std::vector<Seen> off = Walked(false, &everyWalk);
    const std::vector<Seen> on = Walked(true, &resting);
    ASSERT_GT(off.size(), 8000u);
    EXPECT_EQ(off.back().x, 699);
    EXPECT_EQ(on, off);
    EXPECT_EQ(everyWalk, int(off.size()));
    EXPECT_LT(resting, everyWalk / 4);
}

// A walker beside others of its own key rests too: the walk that passes it
// over takes its step's re-sort, and the list holds the order that a walker
// run in every walk gives it.
TEST_F(WalkRestTest, AWalkerAmongItsKeyRestsAndTheListKeepsTheOrderOfEveryWalk) {
    int everyWalk = 0, resting = 0;
    const auto off = WalkedAmongStanders(false, &everyWalk);
    const auto on = WalkedAmongStanders(true, &resting);
    ASSERT_GT(off.size(), 2000u);
    ASSERT_EQ(off.back().size(), 12u);  // its point, itself, ten standers
    EXPECT_EQ(on, off);
    EXPECT_LT(resting, everyWalk / 4);
}

// A resting walker whose output cannot be flushed by the walk runs its
// routine, which takes the walk's step: one re-sort, not one in the walk
// and another in the routine.
TEST_F(WalkRestTest, AWalkerWhoseFlushFailsStepsOnceInItsRoutine) {
    sleepOps.walk = 64;
    OrvelPlayer* a = Walker({530, 300}, {530, 900});
    // Past the line's first 100 ms, where a routine in the millisecond of
    // the last step steps again.
    for (int i = 0; i < 200 && (i < 150 || !a->smo_WalkResting()); ++i) {
        clock.clock.AdvanceMs(1);
        Walk();
    }
    ASSERT_TRUE(a->smo_WalkResting());
    // Two players come onto its key from above, both linked behind it.
    std::vector<ObjectHandle> order{a->so_OwnHandle()};
    for (int32_t y : {100, 110}) {
        OrvelPlayer* s = AddPlayer(531, y);
        s->so_SetLocation({530, y}, 0);
        order.push_back(s->so_OwnHandle());
    }
    ASSERT_EQ(EqualXRun(*a), order);
    PacketBuilder<> notice;
    PacketBuild(notice, 8, 2).u16(0).pb_Finish();
    a->so_SendProtocol(notice);
    session.zbs_SetState(ZoneBaseSession::kClosing);
    clock.clock.AdvanceMs(1);
    Walk();
    // Its step's re-sort moves it behind the first of them only.
    EXPECT_EQ(EqualXRun(*a), (std::vector<ObjectHandle>{order[1], order[0], order[2]}));
    session.zbs_SetState(ZoneBaseSession::kConnected);
    sleepOps.walk = 60;
    while (!players.empty()) Drop(players.back());
    session.Packet().cp_Reset();
}

TEST_F(WalkRestTest, WhatEndsARestAndWhatLeavesIt) {
    struct Case {
        const char* what;
        std::function<void(OrvelPlayer&)> give;
        bool wakes;
    };
    PacketBuilder<> notice;
    PacketBuild(notice, 8, 2).u16(0).pb_Finish();
    const std::vector<Case> cases = {
        // Its re-sort to the same point moves it behind the newcomer: the
        // walk takes it.
        {"another object on the list at its own key",
         [this](OrvelPlayer& p) { AddPlayer(p.so_GetLocationX(), 100); }, false},
        {"another object beside it at another key",
         [this](OrvelPlayer& p) { AddPlayer(p.so_GetLocationX() - 1, 100); }, false},
        {"a speed that may have changed", [](OrvelPlayer&) { walk_rest::InputsChanged(); }, true},
        {"block data that changed", [](OrvelPlayer&) { MapBlock::mbi_BlockDataChanged(); }, true},
        // Sent by the walk that passes the walker over.
        {"output for the player", [&](OrvelPlayer& p) { p.so_SendProtocol(notice); }, false},
        {"a move by another", [](OrvelPlayer& p) { p.so_SetLocation({p.so_GetLocationX() + 3, 520}, 0); }, true},
        {"the clock a millisecond short of its next unit",
         [this](OrvelPlayer& p) { clock.clock.AdvanceMs(p.smo_WalkRest()->due - platform::NowMs() - 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* p = Walker();
        for (int i = 0; i < 40 && !p->smo_WalkResting(); ++i) {
            clock.clock.AdvanceMs(1);
            Walk();
        }
        ASSERT_TRUE(p->smo_WalkResting());
        sleepOps.only = p;
        const int before = sleepOps.rounds;
        c.give(*p);
        Walk();
        EXPECT_EQ(sleepOps.rounds, before + (c.wakes ? 1 : 0));
        sleepOps.only = nullptr;
        while (players.size() > 0) Drop(players.back());
        session.Packet().cp_Reset();
    }
}
