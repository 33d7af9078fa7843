// The move manager's timing and sub-steps, the block checks of moving
// players, forced moves, and the server's own moves.
#include <gtest/gtest.h>

#include "MoveFixture.h"
#include "platform/Clock.h"
#include "world/MapBlockInformation.h"
#include "world/ServerMove.h"

using MapFileWriter::BlockBitmap;
using move_test::Has;

namespace {

class MoveTest : public move_test::MoveFixture {
protected:
    // A 1,000-unit square map, with a wall across it from x0 to x1 (none when x1 = 0).
    void Map(uint32_t x0 = 0, uint32_t x1 = 0) {
        BlockBitmap b = BlockBitmap::ForSize(1000, 1000);
        if (x1 > x0) b.BlockRect(x0, 0, x1, 1000);
        SetUpMap(b);
    }
    void Step(uint32_t ms, OrvelObjectClass::OrvelPlayer* p) {
        clock.clock.AdvanceMs(ms);
        p->smo_MoveManager().mm_Step(false);
    }
};

} // namespace

TEST_F(MoveTest, ThreeHundredUnitsAtSpeedOneFiftyTakeTwoSeconds) {
    Map();
    auto* p = AddPlayer(100, 500);
    MoveManager& mm = p->smo_MoveManager();
    LocationRecord to{400, 500};
    mm.mm_MoveStart(&to, 150, 1);
    EXPECT_EQ(mm.mm_GetTotal(), 2000u);

    Step(350, p);  // sub-steps at 100, 200, 300 and 350 ms
    EXPECT_EQ(mm.mm_GetElapsed(), 350u);
    EXPECT_EQ(p->so_GetLocationX(), 152);
    Step(1649, p);
    EXPECT_EQ(p->so_GetLocationX(), 399);
    EXPECT_TRUE(mm.mm_HasStep());
    Step(1, p);
    EXPECT_EQ(p->so_GetLocationX(), 400);
    EXPECT_FALSE(mm.mm_HasStep());
    EXPECT_EQ(mm.mm_GetMode(), 1);  // the finishing reset keeps the mode...
    Step(1, p);
    EXPECT_EQ(mm.mm_GetMode(), 0);  // ...until the next step

    // A move to where the object stands, or at no speed, never starts.
    mm.mm_MoveStart(p->so_GetLocation(), 150, 1);
    EXPECT_FALSE(mm.mm_HasStep());
    mm.mm_MoveStart(&to, 0, 1);
    EXPECT_FALSE(mm.mm_HasStep());
}

TEST_F(MoveTest, ALateRoutineStillChecksEverySubStep) {
    Map(200, 300);
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    Step(2500, p);  // the whole move at once: it must stop at the wall, not jump over it
    EXPECT_LT(p->so_GetLocationX(), 200);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    EXPECT_TRUE(Has(*p, 8, 74));
}

TEST_F(MoveTest, BlockedSubStepWithAFreeNeighbourKeepsMoving) {
    Map(200, 206);  // one column of cells
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    for (int i = 0; i < 25; ++i) Step(100, p);
    EXPECT_EQ(p->so_GetLocationX(), 400);
    EXPECT_FALSE(Has(*p, 8, 74));
}

TEST_F(MoveTest, BlockedAllRoundThirtyUnitsOnIsPutBackWithACorrection) {
    Map(200, 300);
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    for (int i = 0; i < 25; ++i) Step(100, p);
    // Sub-steps every 15 units: 205 is taken (within 30 of the last free
    // point 175), 220 has no free neighbour: back to 175.
    EXPECT_EQ(p->so_GetLocationX(), 175);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    ASSERT_TRUE(Has(*p, 8, 74));
    std::string body = move_test::LastBody(*p, MakeCommandWord(8, 74));
    ASSERT_EQ(body.size(), 8u);
    int32_t x = 0;
    std::memcpy(&x, body.data(), 4);
    EXPECT_EQ(x, 175);
}

TEST_F(MoveTest, ASubStepOnTheSamePointSeesABlockWrittenSinceTheLastTest) {
    Map();
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    Step(1, p);  // 0.15 units on: (100, 500) tested, free
    EXPECT_EQ(p->smo_ServerMove().lastFree.x, 100);
    p->smo_ServerMove().lastFree = {90, 500};
    // A door closes on the point's cell.
    const uint32_t cell = MapBlock::mbi_CellOf(100);
    MapBlock::MapBlockInformation* info = map->map->fm_GetBlockInfo();
    info->mbi_MoveBlockRow(MapBlock::mbi_CellOf(500))[cell / 8] |= uint8_t(1u << (cell % 8));
    Step(1, p);  // (100, 500) again: blocked now, within 30 of the last free point
    EXPECT_EQ(p->so_GetLocationX(), 100);
    EXPECT_EQ(p->smo_ServerMove().lastFree.x, 90);
}

TEST_F(MoveTest, LongMovesOnLargeMapsInterpolateWithoutOverflow) {
    SetUpMap(BlockBitmap::ForSize(21000, 100));
    auto* p = AddPlayer(100, 50);
    LocationRecord to{20100, 50};
    MoveManager& mm = p->smo_MoveManager();
    mm.mm_MoveStart(&to, 80, 2);
    ASSERT_EQ(mm.mm_GetTotal(), 250000u);
    Step(200000, p);  // 200,000 ms x 20,000 units passes 32 bits
    EXPECT_EQ(p->so_GetLocationX(), 16100);
}

TEST_F(MoveTest, AForcedMoveIgnoresStopsButNotTheLockOfEveryMove) {
    Map();
    auto* p = AddPlayer(100, 500);
    uint8_t body[22] = {};
    ASSERT_TRUE(p->so_ReinforceMove({400, 500}, 150, 1, body));
    MoveManager& mm = p->smo_MoveManager();
    EXPECT_EQ(mm.mm_GetMode(), MoveManager::kForced);
    EXPECT_EQ(p->smo_LastMovePacket().command, 105);
    EXPECT_EQ(body[20] & 1, 1);  // the flag travels in bit 0
    mm.mm_Stop();
    p->so_mobile_StopHere();
    EXPECT_TRUE(mm.mm_HasStep());
    ops.locks = 1;  // stops normal moves only
    Step(100, p);
    EXPECT_TRUE(mm.mm_HasStep());
    EXPECT_GT(p->so_GetLocationX(), 100);
    ops.locks = 2;  // stops every move
    Step(100, p);
    EXPECT_FALSE(mm.mm_HasStep());
    EXPECT_EQ(mm.mm_GetMode(), 0);
}

TEST_F(MoveTest, NoForcedMoveIntoSolidGround) {
    Map(600, 1000);
    auto* p = AddPlayer(100, 500);
    EXPECT_FALSE(p->so_ReinforceMove({800, 500}, 150, 0, nullptr));
    EXPECT_TRUE(p->so_ReinforceMove({590, 500}, 150, 0, nullptr));
}

TEST_F(MoveTest, NormalMovesStopOnALockOrWhenBusy) {
    Map();
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    ops.busy = true;
    Step(100, p);
    EXPECT_FALSE(p->smo_MoveManager().mm_HasStep());
    EXPECT_EQ(p->so_GetLocationX(), 100);
}

TEST_F(MoveTest, StraightTestsAndBlockWalks) {
    Map(500, 520);
    const FieldMapBase* m = map->map.get();
    EXPECT_TRUE(fm_IsStreight(m, {510, 10}, {514, 10}));  // closer than 5: no look at the map
    EXPECT_TRUE(fm_IsStreight(m, {100, 100}, {400, 900}));
    EXPECT_FALSE(fm_IsStreight(m, {100, 100}, {900, 100}));

    auto* p = AddPlayer(100, 500);
    LocationRecord out;
    EXPECT_FALSE(p->so_FindBlockLocate({900, 500}, 780, &out, &MoveBlocks_IsMoveBlocked));  // 800 > 780 + 10
    ASSERT_TRUE(p->so_FindBlockLocate({900, 500}, 800, &out, &MoveBlocks_IsMoveBlocked));
    EXPECT_LT(out.x, 500);
    EXPECT_GT(out.x, 490);
}

TEST_F(MoveTest, FearRunsToAReachablePointAndTheDashCirclesTheTarget) {
    Map();
    auto* p = AddPlayer(500, 500);
    p->smo_RunInFear();
    EXPECT_TRUE(p->smo_MoveManager().mm_HasStep());
    EXPECT_EQ(p->smo_LastMovePacket().command, 73);
    EXPECT_EQ(p->smo_MoveManager().mm_GetMode(), 2);

    auto* target = AddPlayer(300, 300);
    auto* dasher = AddPlayer(300, 400);  // in front of the target, which faces +y
    target->so_SetFacing(0);
    bool dashed = dasher->smo_ShadowStep(target);
    ASSERT_TRUE(dashed) << port.disconnects.size();
    int64_t dx = dasher->so_GetLocationX() - 300, dy = dasher->so_GetLocationY() - 300;
    EXPECT_NEAR(double(dx * dx + dy * dy), 100.0 * 100.0, 2500.0);
    EXPECT_LT(dasher->so_GetLocationY(), 300);  // round to the target's back
    EXPECT_TRUE(Has(*dasher, 8, 106));
}

TEST_F(MoveTest, OnlyCarriedPassengersFollowTheirMover) {
    Map();
    auto* p = AddPlayer(100, 100);
    p->smo_CarryTo(200, 200, 30);
    EXPECT_EQ(p->so_GetLocationX(), 100);
    p->smo_ServerMove().carried = true;
    p->smo_CarryTo(200, 210, 30);
    EXPECT_EQ(p->so_GetLocationX(), 200);
    EXPECT_EQ(p->so_GetLocationY(), 210);
    EXPECT_EQ(p->so_GetFacing(), 30);
}

// The next change a rest waits for is the first millisecond whose step
// leaves the point (on either axis) or ends the walk, found here by stepping.
TEST_F(MoveTest, TheNextChangeIsTheFirstMillisecondThatLeavesThePoint) {
    Map();
    struct Line {
        LocationRecord to;
        int32_t speed;
    };
    for (const Line& l : {Line{{400, 500}, 150}, Line{{130, 507}, 60}, Line{{95, 380}, 64}, Line{{103, 503}, 7},
                          Line{{100, 900}, 250}}) {
        SCOPED_TRACE(testing::Message() << l.to.x << "," << l.to.y << " at " << l.speed);
        auto* p = AddPlayer(100, 500);
        MoveManager& mm = p->smo_MoveManager();
        mm.mm_MoveStart(&l.to, l.speed, 1);
        for (int changes = 0; changes < 40 && mm.mm_HasStep();) {
            const uint32_t due = mm.mm_NextChangeMs();
            const LocationRecord at = *p->so_GetLocation();
            uint32_t now = platform::NowMs();
            while (mm.mm_HasStep() && p->so_GetLocationX() == at.x && p->so_GetLocationY() == at.y) Step(1, p), ++now;
            ASSERT_EQ(now, due);
            ++changes;
        }
        p->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        players.clear();
    }
}
