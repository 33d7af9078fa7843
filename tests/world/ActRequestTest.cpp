// The client's movement and action requests of department 8.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MoveFixture.h"
#include "mob/MobService.h"
#include "server/PacketFrame.h"
#include "support/LogFiles.h"
#include "world/ActRequests.h"
#include "world/MapBlockInformation.h"
#include "world/FieldListRow.h"
#include "world/ObjectRoutines.h"
#include "world/OrvelMover.h"

using MapFileWriter::BlockBitmap;
using move_test::Has;

namespace {

// A request packet: command word and body.
struct Req {
    // The packet as it goes to a handler: two bytes of command word, then the body with no padding
    // between the fields.
    std::string bytes;
    // Copies the word in the machine's own byte order. Every request here is of department 8, so a
    // test gives only the command number.
    Req(uint32_t cmd) {
        uint16_t w = MakeCommandWord(8, cmd);
        bytes.assign(reinterpret_cast<const char*>(&w), 2);
    }
    Req& i32(int32_t v) { return raw(&v, 4); }
    Req& u8(uint8_t v) { return raw(&v, 1); }
    Req& u16(uint16_t v) { return raw(&v, 2); }
    Req& text(const std::string& t) { return raw(t.data(), t.size()); }
    // Every field goes through here. Returning the object itself lets calls be chained in body
    // order, and text gets no terminating zero, so its length must be sent as a field of its own.
    Req& raw(const void* p, size_t n) {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    // Counts the command word too: a packet with four coordinates is 2 + 4 * 4 = 18 bytes.
    int n() const { return int(bytes.size()); }
    const char* data() const { return bytes.data(); }
};

// The body shared by the walk and run requests: start x, y, then end x, y.
Req Move(uint32_t cmd, int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
    Req r(cmd);
    r.i32(fx).i32(fy).i32(tx).i32(ty);
    return r;
}

// Calls the request handlers directly on a player of the fixture's map. Answers are read from the
// player's output batch, which keeps what earlier calls put there until a test clears it.
class ActTest : public move_test::MoveFixture {
protected:
    // Blocks a band from x0 to x1 over the full height; with x1 not above x0, as by default, the
    // map stays open. Chat and tents are allowed here, so a test of their refusal clears the flag
    // itself.
    void Map(uint32_t x0 = 0, uint32_t x1 = 0, uint32_t width = 1000) {
        BlockBitmap b = BlockBitmap::ForSize(width, 1000);
        if (x1 > x0) b.BlockRect(x0, 0, x1, 1000);
        SetUpMap(b);
        map->row[FieldListRow::kChat] = 1;
        map->row[FieldListRow::kTent] = 1;
    }
    void MoveWalk(OrvelObjectClass::OrvelPlayer* p, int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        Req r = Move(23, fx, fy, tx, ty);
        ActRequests::sp_NC_ACT_MOVEWALK_CMD(*p, r.data(), r.n(), p->so_OwnHandle());
    }
};

} // namespace

// The distance is taken from the server's position to the start point the client claims, and
// compared as a square: 120 and 160 give 14,400 + 25,600 = 40,000, just allowed, while 201 gives
// 40,401.
TEST_F(ActTest, MoveWalkStartPointUpTo200UnitsAwayAndDistinctEnds) {
    Map();
    auto* p = AddPlayer(500, 500);
    struct Case {
        int32_t fx, fy, tx, ty;
        bool taken;
    } cases[] = {
        {700, 500, 600, 600, true},   // 200 units: 40,000 is allowed
        {701, 500, 600, 600, false},  // 201 units
        {500, 500, 500, 500, false},  // from = to
        {380, 340, 600, 400, true},   // 200 units on a slant (120, 160)
    };
    for (const Case& c : cases) {
        // Each case begins standing and with an empty batch, so a step or an answer can only come
        // from its own request. The position stays at 500, 500 throughout, because an accepted
        // move-walk sets a step and does not jump to the claimed start.
        p->smo_MoveManager().mm_Stop();
        p->sp_OutputBatch().pcb_Clear();
        MoveWalk(p, c.fx, c.fy, c.tx, c.ty);
        EXPECT_EQ(p->smo_MoveManager().mm_HasStep(), c.taken) << c.fx << "," << c.fy;
        // A refusal is always answered with command 27, so exactly one of step and answer is
        // expected.
        EXPECT_EQ(Has(*p, 8, 27), !c.taken) << c.fx << "," << c.fy;
        if (c.taken) {
            EXPECT_EQ(p->smo_LastMovePacket().command, 24);
            EXPECT_EQ(p->smo_MoveManager().mm_GetSpeed(), ops.walk);
            // The batch was cleared before each case, so the speeds missing from the later
            // accepted case shows they were not sent again.
            EXPECT_EQ(Has(*p, 8, 62), &c == &cases[0]);  // the speeds: told once, until they change
        }
    }
}

TEST_F(ActTest, OneWallSampleIsCrossedTwoInARowAreNot) {
    // Makes a wall test that blocks the given x values at any y. The list is captured by value
    // because the returned function outlives the parameter.
    auto at = [](std::vector<int32_t> xs) {
        return [xs](int32_t x, int32_t) {
            for (int32_t w : xs)
                if (w == x) return true;
            return false;
        };
    };
    const LocationRecord a{0, 0}, b{100, 7};
    EXPECT_FALSE(ActRequests::CrossesWallBy(a, b, at({50})));
    // Three walls, but each is followed by a free sample, which starts the count again.
    EXPECT_FALSE(ActRequests::CrossesWallBy(a, b, at({30, 50, 70})));
    EXPECT_TRUE(ActRequests::CrossesWallBy(a, b, at({50, 51})));
    // For a walk from 0 to 100 the samples are x = 1 to 99. Of the walls at 0 and 1 only the
    // second is seen, and one alone is crossed.
    EXPECT_FALSE(ActRequests::CrossesWallBy(a, b, at({0, 1})));     // the ends are not sampled
    EXPECT_FALSE(ActRequests::CrossesWallBy(a, b, at({99, 100})));
    // Along y when y is the longer axis, and backwards.
    EXPECT_TRUE(ActRequests::CrossesWallBy({5, 100}, {0, 0}, [](int32_t, int32_t y) { return y == 40 || y == 39; }));
}

// Walks on a grid of 6.25-unit cells, stepped unit by unit (the reference)
// and by runs of equal cells: the same answers, with far fewer samples.
TEST_F(ActTest, WallTestByCellRunsAnswersAsUnitSteps) {
    // Negative coordinates get a cell of their own, -1. Cast to unsigned they would turn into huge
    // coordinates instead.
    auto cellOf = [](int64_t v) -> int64_t { return v < 0 ? -1 : int64_t(MapBlock::mbi_CellOf(uint32_t(v))); };
    // A blocked cell: a thick band across x = 1000..1030, a thin one at y = 2000, scattered cells.
    auto blockedCell = [&](int64_t cx, int64_t cy) {
        // Everything off the grid is blocked, so the walks that start at -500 or 4100 begin inside
        // a wall.
        if (cx < 0 || cy < 0 || cx > cellOf(4000) || cy > cellOf(4000)) return true;
        return (cx >= cellOf(1000) && cx <= cellOf(1030)) || cy == cellOf(2000) || (cx * 7 + cy * 13) % 11 == 0;
    };
    auto blocked = [&](int64_t x, int64_t y) { return blockedCell(cellOf(x), cellOf(y)); };
    long calls = 0;
    // A wall only when the point's cell, its eight neighbours and the four points 10 units away
    // are all blocked. The answer depends on x only through the cells of x - 10, x and x + 10, and
    // likewise for y; between changes of those cells it is constant, which is what lets a run be
    // sampled once.
    auto sample = [&](int32_t x, int32_t y) {
        ++calls;
        bool anyFree = false;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) anyFree = anyFree || !blockedCell(cellOf(x) + i, cellOf(y) + j);
        return !anyFree && blocked(x + 10, y) && blocked(x - 10, y) && blocked(x, y + 10) && blocked(x, y - 10);
    };
    // The reference: one unit at a time along the longer axis, the other coordinate in proportion
    // and rounded toward the start. From 900, 500 to 1100, 520 there are 200 steps, and step 100
    // samples 1000, 510.
    auto unitSteps = [&](LocationRecord a, LocationRecord b) {
        const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        const int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
        bool previous = false;
        // Both ends are left out. A walk of zero or one unit has no samples at all, so the
        // division by steps is never reached with zero.
        for (int64_t k = 1; k < steps; ++k) {
            int64_t x = xMajor ? a.x + (dx < 0 ? -k : k) : a.x + dx * k / steps;
            int64_t y = xMajor ? a.y + dy * k / steps : a.y + (dy < 0 ? -k : k);
            bool wall = sample(int32_t(x), int32_t(y));
            if (wall && previous) return true;
            previous = wall;
        }
        return false;
    };
    const struct { LocationRecord a, b; } walks[] = {
        {{0, 0}, {100, 7}},       {{900, 500}, {1100, 520}},  {{1100, 520}, {900, 480}},
        {{500, 1900}, {530, 2100}}, {{530, 2100}, {500, 1900}}, {{50, 50}, {2950, 3000}},
        {{3950, 10}, {20, 3990}}, {{100, 3900}, {3000, 3900}},  {{-500, -500}, {2400, 300}},
        {{10, 10}, {3990, 3990}}, {{2000, 5}, {2000, 3995}},   {{3, 2000}, {3997, 2001}},
        {{700, 700}, {701, 700}}, {{700, 700}, {700, 700}},    {{4100, 100}, {1000, 100}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(testing::Message() << w.a.x << "," << w.a.y << " -> " << w.b.x << "," << w.b.y);
        const bool expected = unitSteps(w.a, w.b);
        // The reference counted its samples in the same counter, so it must be reset before the
        // tested walk.
        calls = 0;
        EXPECT_EQ(ActRequests::CrossesWallBy(w.a, w.b, sample, cellOf), expected);
        // A call for each run of cells, not each unit: three cell edges (x - 10,
        // x, x + 10) per cell crossed on each axis at most.
        const int64_t cellsCrossed = std::llabs(cellOf(w.b.x) - cellOf(w.a.x)) + std::llabs(cellOf(w.b.y) - cellOf(w.a.y));
        // The added 2 leaves room for walks that stay within one cell. The walk along x = 2000
        // crosses about 640 cells, so some 1,900 calls are allowed where unit steps have 3,989
        // sample points.
        EXPECT_LE(calls, 3 * (cellsCrossed + 2));
    }
}

TEST_F(ActTest, MoveWalkThroughAThickWallIsRefusedAThinOneIsNot) {
    Map(600, 700);
    auto* p = AddPlayer(500, 500);
    MoveWalk(p, 500, 500, 800, 500);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    EXPECT_TRUE(Has(*p, 8, 27));
    std::string body = move_test::LastBody(*p, MakeCommandWord(8, 27));
    // The answer carries x and y as two 32-bit values; the size is asserted before x is copied
    // out.
    ASSERT_EQ(body.size(), 8u);
    int32_t x = 0;
    std::memcpy(&x, body.data(), 4);
    EXPECT_EQ(x, 500);  // the server's position
}

// The same walk as through the thick wall, with a band 6 units wide in place of 100.
TEST_F(ActTest, MoveWalkOverAOneCellWallIsTaken) {
    Map(600, 606);
    auto* p = AddPlayer(500, 500);
    MoveWalk(p, 500, 500, 800, 500);
    EXPECT_TRUE(p->smo_MoveManager().mm_HasStep());
}

// Unlike the move-walk, these requests change the position at once, so the position itself is
// checked rather than a step.
TEST_F(ActTest, PlainWalkIsCheckedLikeMoveWalk) {
    Map(600, 700);
    auto* p = AddPlayer(500, 500);
    // Stands near the walker to receive what others are told of an accepted walk.
    auto* other = AddPlayer(550, 550);
    Req through = Move(3, 500, 500, 800, 500);
    ActRequests::sp_NC_ACT_WALK_REQ(*p, through.data(), through.n(), 0);
    EXPECT_EQ(p->so_GetLocationX(), 500);  // no jump through the wall
    EXPECT_TRUE(Has(*p, 8, 27));
    // 400 units off on each axis, a square of 320,000 against the 40,000 allowed to a move-walk.
    Req far = Move(5, 900, 900, 550, 500);  // a start point far from the server's
    ActRequests::sp_NC_ACT_RUN_REQ(*p, far.data(), far.n(), 0);
    EXPECT_EQ(p->so_GetLocationX(), 500);

    Req ok = Move(3, 500, 500, 560, 520);
    ActRequests::sp_NC_ACT_WALK_REQ(*p, ok.data(), ok.n(), 0);
    EXPECT_EQ(p->so_GetLocationX(), 560);
    EXPECT_EQ(p->so_GetLocationY(), 520);
    EXPECT_TRUE(Has(*other, 8, 4));  // told at once
    // A short packet is dropped.
    ActRequests::sp_NC_ACT_WALK_REQ(*p, ok.data(), ok.n() - 1, 0);
    EXPECT_EQ(p->so_GetLocationX(), 560);
}

TEST_F(ActTest, AStopIsTakenNearTheServersPositionAndIgnoredInAForcedMove) {
    Map();
    auto* p = AddPlayer(500, 500);
    MoveWalk(p, 500, 500, 900, 500);
    ASSERT_TRUE(p->smo_MoveManager().mm_HasStep());
    // Ten units from the server's position, which is still 500, 500 because no routine has run
    // since the walk began.
    Req stop(18);
    stop.i32(510).i32(500);
    ActRequests::sp_NC_ACT_STOP_REQ(*p, stop.data(), stop.n(), 0);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    // Command 0 means that no move is remembered any more.
    EXPECT_EQ(p->smo_LastMovePacket().command, 0);
    EXPECT_TRUE(Has(*p, 8, 19));

    // From here the step belongs to the server: the same stop packet that was just accepted must
    // leave it running.
    ASSERT_TRUE(p->so_ReinforceMove({900, 500}, 150, 0, nullptr));
    ActRequests::sp_NC_ACT_STOP_REQ(*p, stop.data(), stop.n(), 0);
    EXPECT_TRUE(p->smo_MoveManager().mm_HasStep());
    EXPECT_EQ(p->smo_MoveManager().mm_GetMode(), MoveManager::kForced);
    MoveWalk(p, 500, 500, 600, 600);  // nor does a move-walk take over
    EXPECT_EQ(p->smo_MoveManager().mm_GetMode(), MoveManager::kForced);
}

TEST_F(ActTest, APassengerCannotMoveTheMover) {
    Map();
    auto* p = AddPlayer(500, 500);
    ObjectHandle h = kNoObject;
    auto* mover = static_cast<OrvelObjectClass::OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
    ASSERT_NE(mover, nullptr);
    struct Riding : move_test::TestPlayerOps {
        OrvelObjectClass::OrvelObject* mover = nullptr;
        OrvelObjectClass::OrvelObject* sp_GetRidingMover(const OrvelObjectClass::OrvelObject&) override { return mover; }
    } riding;
    riding.mover = mover;
    // The table is global and is handed the address of a local object, so the fixture's own ops
    // must go back before the test returns.
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &riding);
    MoveWalk(p, 500, 500, 600, 600);
    EXPECT_TRUE(Has(*p, 8, 27));
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
}

TEST_F(ActTest, ModesAndFearGateTheRequests) {
    Map();
    auto* p = AddPlayer(500, 500);
    p->so_SetMode(4);  // in a tent: no moves
    MoveWalk(p, 500, 500, 600, 600);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    EXPECT_FALSE(Has(*p, 8, 27));  // dropped without an answer
    // Back to the mode a player starts in, so that fear is the only reason left for the next
    // refusal.
    p->so_SetMode(1);
    p->smo_SetFear(true);
    MoveWalk(p, 500, 500, 600, 600);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());

    Req mode(8);
    mode.u8(2);
    p->smo_SetFear(false);
    ActRequests::sp_NC_ACT_CHANGEMODE_REQ(*p, mode.data(), mode.n(), 0);
    EXPECT_EQ(p->so_GetMode(), 2);
    Req bad(8);
    bad.u8(6);
    // The mode must still be 2 from the accepted request: a refused value changes nothing.
    ActRequests::sp_NC_ACT_CHANGEMODE_REQ(*p, bad.data(), bad.n(), 0);
    EXPECT_EQ(p->so_GetMode(), 2);
}

TEST_F(ActTest, ChatLengthByteIsCheckedAgainstThePacket) {
    Map();
    auto* p = AddPlayer(500, 500);
    Req lying(1);
    lying.u8(40).text("hello");  // says 40 bytes, carries 5
    ActRequests::sp_NC_ACT_CHAT_REQ(*p, lying.data(), lying.n(), 0);
    EXPECT_FALSE(Has(*p, 8, 2));
    Req good(1);
    good.u8(5).text("hello");
    ActRequests::sp_NC_ACT_CHAT_REQ(*p, good.data(), good.n(), 0);
    ASSERT_TRUE(Has(*p, 8, 2));
    std::string body = move_test::LastBody(*p, MakeCommandWord(8, 2));
    // Six bytes come before the text, so five letters make a body of eleven.
    ASSERT_EQ(body.size(), 6u + 5u);
    EXPECT_EQ(body.substr(6), "hello");
    // An operator command never goes out as chat.
    p->sp_OutputBatch().pcb_Clear();
    Req amp(1);
    // The length matches the text, trailing space included, so the packet passes the length check
    // and is refused for its leading sign.
    amp.u8(6).text("&tele ");
    ActRequests::sp_NC_ACT_CHAT_REQ(*p, amp.data(), amp.n(), 0);
    EXPECT_FALSE(Has(*p, 8, 2));
    // Nor on a map whose data forbids chat.
    map->row[FieldListRow::kChat] = 0;
    // The very packet that was accepted above; only the map's flag differs.
    ActRequests::sp_NC_ACT_CHAT_REQ(*p, good.data(), good.n(), 0);
    EXPECT_FALSE(Has(*p, 8, 2));
}

TEST_F(ActTest, ShoutNeedsALengthThatFitsAndReachesTheWholeMap) {
    Map();
    auto* p = AddPlayer(100, 100);
    // 800 units away on both axes, near the opposite corner of the map.
    auto* far = AddPlayer(900, 900);
    Req lying(30);
    lying.u8(200).text("hey");
    ActRequests::sp_NC_ACT_SHOUT_CMD(*p, lying.data(), lying.n(), 0);
    EXPECT_FALSE(Has(*far, 8, 31));
    Req good(30);
    good.u8(3).text("hey");
    ActRequests::sp_NC_ACT_SHOUT_CMD(*p, good.data(), good.n(), 0);
    EXPECT_TRUE(Has(*far, 8, 31));
}

TEST_F(ActTest, ActionByItemChecksTheSlotBeforeUse) {
    Map();
    auto* p = AddPlayer(500, 500);
    struct Items : move_test::TestPlayerOps {
        int lookups = 0;
        uint8_t sp_InventorySlotCount(const OrvelObjectClass::OrvelObject&) override { return 24; }
        // Slot 3 holds an item without an action, slot 4 one with an action, and the rest are
        // empty, marked 0xFFFF. The count shows whether a slot was looked up at all.
        uint16_t sp_InventoryItemID(const OrvelObjectClass::OrvelObject&, uint8_t slot) override {
            ++lookups;
            return slot == 3 ? 700 : slot == 4 ? 701 : 0xFFFF;
        }
        bool sp_ItemActionValue(const OrvelObjectClass::OrvelObject&, uint16_t item, uint8_t* action) override {
            if (item != 701) return false;
            *action = 9;
            return true;
        }
    } items;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &items);
    // Sends the request for one slot and returns the code of its answer, or 0 when there is no
    // answer of exactly three bytes. Clearing first keeps an earlier answer from being read.
    auto code = [&](uint8_t slot) {
        p->sp_OutputBatch().pcb_Clear();
        Req r(103);
        r.u8(slot);
        ActRequests::sp_NC_ACT_ACTIONBYITEM_REQ(*p, r.data(), r.n(), 0);
        std::string body = move_test::LastBody(*p, MakeCommandWord(8, 104));
        uint16_t c = 0;
        if (body.size() == 3) std::memcpy(&c, body.data(), 2);
        return c;
    };
    EXPECT_EQ(code(200), 7210);
    EXPECT_EQ(items.lookups, 0);  // a slot past the box is never looked up
    // Slot 5 is within the 24 but empty, and gets the same code as a slot that does not exist.
    EXPECT_EQ(code(5), 7210);
    EXPECT_EQ(code(3), 7211);
    EXPECT_EQ(code(4), 7208);
    // Slot 4 succeeded a moment ago, so the new code comes from the mode alone.
    p->so_SetMode(3);
    EXPECT_EQ(code(4), 7209);
    items.busy = true;
    p->sp_OutputBatch().pcb_Clear();
    Req r(103);
    r.u8(4);
    ActRequests::sp_NC_ACT_ACTIONBYITEM_REQ(*p, r.data(), r.n(), 0);
    EXPECT_TRUE(Has(*p, 8, 27));
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

TEST_F(ActTest, TentAnswers) {
    Map();
    auto* p = AddPlayer(500, 500);
    // These requests have no body: the length is the command word's two bytes and no data is
    // given.
    ActRequests::sp_NC_ACT_FOLDTENT_REQ(*p, nullptr, 2, 0);
    ASSERT_FALSE(ops.errors.empty());
    EXPECT_EQ(ops.errors.back(), (std::pair<uint16_t, uint16_t>{MakeCommandWord(8, 43), 2690}));
    map->row[FieldListRow::kTent] = 0;
    ActRequests::sp_NC_ACT_PITCHTENT_REQ(*p, nullptr, 2, 0);
    EXPECT_EQ(ops.errors.back(), (std::pair<uint16_t, uint16_t>{MakeCommandWord(8, 40), 2692}));
    // The map still forbids tents, yet the code changes from 2692 to 2694: the hold is checked
    // before the map's flag.
    p->smo_SetHold(true);
    ActRequests::sp_NC_ACT_PITCHTENT_REQ(*p, nullptr, 2, 0);
    EXPECT_EQ(ops.errors.back().second, 2694);
}

TEST_F(ActTest, APlayerOnTheFarEdgeIsTreatedAsInsideEverywhere) {
    Map(0, 0, 1000);
    // The last coordinate inside, taken from the loaded map's own width rather than from the
    // number asked for.
    const int32_t edge = int32_t(map->map->fm_Width) - 1;
    auto* p = AddPlayer(edge, 500);
    EXPECT_TRUE(map->map->fm_IsInside(edge, 500));
    p->so_Routine(nullptr, 0);
    EXPECT_TRUE(port.disconnects.empty());
    EXPECT_FALSE(p->smo_IsRemoveMarked());
    // A walk to the width itself leaves the player where it was: the server
    // never places anyone where its own routine would cut them.
    Req out = Move(3, edge, 500, int32_t(map->map->fm_Width), 500);
    ActRequests::sp_NC_ACT_WALK_REQ(*p, out.data(), out.n(), 0);
    EXPECT_EQ(p->so_GetLocationX(), edge);
    p->so_Routine(nullptr, 0);
    EXPECT_TRUE(port.disconnects.empty());
    // Placement refuses the width as well.
    p->so_Unmark(0, false, 0);
    *p->so_GetLocation() = {int32_t(map->map->fm_Width), 500};
    // Marking returns 0 when it succeeds, so anything else is a refusal. The player was unmarked
    // first, and one unit back the same call succeeds.
    EXPECT_NE(map->map->fm_Marking(p, 0, 0, 1), 0);
    *p->so_GetLocation() = {edge, 500};
    EXPECT_EQ(map->map->fm_Marking(p, 0, 0, 1), 0);
}

TEST_F(ActTest, EveryFixedRequestOneByteShortIsDroppedWithItsLine) {
    Map();
    auto* p = AddPlayer(500, 500);
    using Handler = void (*)(OrvelObjectClass::OrvelPlayer&, const NETCOMMAND*, int, uint16_t);
    struct Case {
        uint32_t command;
        Handler handler;
        const char* name;
        // The full packet length, command word included: 18 is four coordinates, 10 is two, and 3
        // is a single byte.
        int length;
    };
    const Case cases[] = {
        {3, &ActRequests::sp_NC_ACT_WALK_REQ, "sp_NC_ACT_WALK_REQ", 18},
        {5, &ActRequests::sp_NC_ACT_RUN_REQ, "sp_NC_ACT_RUN_REQ", 18},
        {23, &ActRequests::sp_NC_ACT_MOVEWALK_CMD, "sp_NC_ACT_MOVEWALK_CMD", 18},
        {25, &ActRequests::sp_NC_ACT_MOVERUN_CMD, "sp_NC_ACT_MOVERUN_CMD", 18},
        {18, &ActRequests::sp_NC_ACT_STOP_REQ, "sp_NC_ACT_STOP_REQ", 10},
        {8, &ActRequests::sp_NC_ACT_CHANGEMODE_REQ, "sp_NC_ACT_CHANGEMODE_REQ", 3},
        {32, &ActRequests::sp_NC_ACT_EMOTICON_CMD, "sp_NC_ACT_EMOTICON_CMD", 3},
        {34, &ActRequests::sp_NC_ACT_EMOTICONSTOP_CMD, "sp_NC_ACT_EMOTICONSTOP_CMD", 5},
        {103, &ActRequests::sp_NC_ACT_ACTIONBYITEM_REQ, "sp_NC_ACT_ACTIONBYITEM_REQ", 3},
        {1, &ActRequests::sp_NC_ACT_CHAT_REQ, "sp_NC_ACT_CHAT_REQ", 3},
        {30, &ActRequests::sp_NC_ACT_SHOUT_CMD, "sp_NC_ACT_SHOUT_CMD", 3},
    };
    // One player serves all the cases, so a handler that acted on its short packet would also
    // leave its mark on the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body the layout needs, one byte short; the bytes past it are
        // there so that a read beyond n would find a move to make.
        Req r = Move(c.command, 500, 500, 600, 600);
        p->sp_OutputBatch().pcb_Clear();
        c.handler(*p, r.data(), c.length - 1, 0);
        const std::string line = std::string("OrvelObjectClass::OrvelPlayer::") + c.name + " : Short packet[" +
                                 std::to_string(c.length - 1) + "]";
        // The log text holds the lines of earlier cases too; the handler's name in the line ties
        // it to this one.
        EXPECT_NE(zone_test::AllLogText().find(line), std::string::npos);
        // Dropped means without any answer, not even the refusal with the server's position.
        EXPECT_EQ(p->sp_OutputBatch().pcb_Length(), 0);
        EXPECT_EQ(p->so_GetLocationX(), 500);
        EXPECT_EQ(p->so_GetMode(), 1);
        EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    }
}
