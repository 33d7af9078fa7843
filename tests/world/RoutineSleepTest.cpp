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
#include "world/ObjectRoutines.h"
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
    bool sp_TimeScheduler(OrvelObjectClass::OrvelObject&) override { return ++rounds, false; }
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
    PacketBuilder<> notice;
    PacketBuild(notice, 8, 2).u16(0).pb_Finish();
    const LocationRecord far{700, 700};
    const std::vector<Case> cases = {
        {"a work mark", [](OrvelPlayer& p) { p.sp_RaiseRoutineWork(OrvelPlayer::kWorkObservers); }},
        {"output for the player", [&](OrvelPlayer& p) { p.so_SendProtocol(notice); }},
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

TEST_F(RoutineSleep, InputIsParsedInTheRoundOfItsWakeAndOutputFlushedThere) {
    auto* p = Connected();
    ASSERT_TRUE(Settle(*p));
    session.Receive(Frame());
    g_OrvelObjectManager.som_WakePlayer(p->so_OwnHandle());
    Walk();
    EXPECT_EQ(session.parsed, 1);
    // A round that parsed is never the last before sleep.
    EXPECT_FALSE(p->sp_IsAsleep(100));
    PacketBuilder<> out;
    PacketBuild(out, 8, 2).u16(7).pb_Finish();
    p->so_SendProtocol(out);
    Walk();
    EXPECT_FALSE(session.written.empty());
    EXPECT_TRUE(p->sp_IsAsleep(100));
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
