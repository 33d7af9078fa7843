// Chat flood control over its two tables: the window, the steps of the
// penalty and its watch, the client's notice, the saves to the database
// and the world manager, and the block the world manager restores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "foundation/BinaryTableWriter.h"
#include "itemfeature/ItemFeatureService.h"
#include "platform/Clock.h"
#include "player/SpamerPenalty.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"

namespace {

using player_test::Field;

template <class Row>
void LoadRows(BinaryDataBox<Row>& box, const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    const std::vector<uint8_t> bytes = w.btw_Bytes();
    ASSERT_TRUE(box.dr_LoadBytes(Row::kFile, bytes.data(), bytes.size()));
}

// Five messages within 3 s flood; steps block 10 s, 30 s, 60 s and are
// watched 60 s, 120 s, 300 s.
const std::vector<SpamerPenalty> kSteps = {{1, 10, 60}, {2, 30, 120}, {3, 60, 300}};

class ChatFloodTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        platform::SetClock(&clock_);
        LoadRows(g_SpamerPenaltyRule, {SpamerPenaltyRule{3000, 5}});
        LoadRows(g_SpamerPenalty, kSteps);
        player::ObjectOps::Of(*player).sp_ResetChatFlood(*player);
    }
    void TearDown() override {
        LoadRows(g_SpamerPenaltyRule, {});
        LoadRows(g_SpamerPenalty, {});
        platform::SetClock(nullptr);
        PlayerFixture::TearDown();
    }
    // One chat message now: true when refused.
    bool Say() { return player::ObjectOps::Of(*player).sp_ChatSpamCheck(*player); }
    // count messages, gap ticks apart; how many were refused.
    int SayMany(int count, uint32_t gap) {
        int refused = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0) Advance(gap);
            refused += Say() ? 1 : 0;
        }
        return refused;
    }
    // The 2/72 notices sent since the last call, their seconds.
    std::vector<uint32_t> Notices() {
        std::vector<uint32_t> seconds;
        for (const std::string& f : Sent())
            if (zone_test::FrameCommand(f) == (2u << 10 | 72u)) seconds.push_back(Field<uint32_t>(f, 2));
        return seconds;
    }
    uint32_t BlockEnd() const { return state->chatBlockStart; }
    uint32_t WatchEnd() const { return state->chatBlockEnd; }

    platform::ManualClock clock_;
};

TEST_F(ChatFloodTest, TheFifthMessageWithinTheWindowBlocks) {
    struct Case {
        uint32_t span;  // ticks from the first message to the fifth
        bool blocked;
    } cases[] = {{0, true}, {28, true}, {30, true}, {31, false}, {200, false}};
    for (const Case& c : cases) {
        chatflood::Reset(*state);
        state->chatBlockStart = state->chatBlockEnd = 0;
        Advance(1000);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Say());
        Advance(c.span);
        EXPECT_EQ(Say(), c.blocked) << c.span;
        EXPECT_EQ(Notices().size(), c.blocked ? 1u : 0u) << c.span;
    }
}

TEST_F(ChatFloodTest, WhileBlockedEveryMessageIsRefusedWithTheSecondsLeft) {
    ASSERT_EQ(SayMany(5, 1), 1);
    EXPECT_EQ(Notices(), std::vector<uint32_t>{10});
    EXPECT_EQ(BlockEnd(), Now() + 100);
    EXPECT_EQ(WatchEnd(), BlockEnd() + 600);
    struct Case {
        uint32_t after;  // ticks since the block began
        bool refused;
        uint32_t seconds;
    } cases[] = {{0, true, 10}, {25, true, 7}, {90, true, 1}, {91, true, 1}, {99, true, 1}, {100, false, 0}};
    const uint32_t start = Now();
    for (const Case& c : cases) {
        SetTick(start + c.after);
        EXPECT_EQ(Say(), c.refused) << c.after;
        std::vector<uint32_t> notices = Notices();
        if (c.refused) EXPECT_EQ(notices, std::vector<uint32_t>{c.seconds}) << c.after;
        else EXPECT_TRUE(notices.empty()) << c.after;
    }
}

TEST_F(ChatFloodTest, AFloodWhileWatchedBlocksAtTheNextStepUntilTheWatchEnds) {
    SayMany(5, 1);
    const uint32_t firstBlockEnd = BlockEnd();
    // Right after the block, inside the 60 s watch: step 2.
    SetTick(firstBlockEnd);
    SayMany(5, 1);
    EXPECT_EQ(BlockEnd(), Now() + 300);
    EXPECT_EQ(WatchEnd(), BlockEnd() + (60 + 120) * 10);
    // Step 3, and the highest step stays the highest.
    SetTick(BlockEnd());
    SayMany(5, 1);
    EXPECT_EQ(BlockEnd(), Now() + 600);
    EXPECT_EQ(WatchEnd(), BlockEnd() + (60 + 120 + 300) * 10);
    SetTick(BlockEnd());
    SayMany(5, 1);
    EXPECT_EQ(BlockEnd(), Now() + 600);
    // Once the watch is over a flood starts at step 1 again.
    SetTick(WatchEnd());
    SayMany(5, 1);
    EXPECT_EQ(BlockEnd(), Now() + 100);
    EXPECT_EQ(WatchEnd(), BlockEnd() + 600);
}

TEST_F(ChatFloodTest, AMissingStepRefusesTheMessageWithoutABlock) {
    LoadRows(g_SpamerPenalty, {SpamerPenalty{2, 30, 120}});
    EXPECT_EQ(SayMany(5, 1), 1);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(BlockEnd(), 0u);
    // The ring was not emptied: within the window the flood goes on.
    Advance(1);
    EXPECT_TRUE(Say());
    Advance(40);
    EXPECT_FALSE(Say());
}

TEST_F(ChatFloodTest, WithoutARuleRowFloodControlIsOff) {
    LoadRows(g_SpamerPenaltyRule, {});
    chatflood::Reset(*state);
    EXPECT_EQ(SayMany(50, 0), 0);
    // A block restored from the world manager still holds.
    state->chatBlockStart = Now() + 200;
    state->chatBlockEnd = Now() + 800;
    SetTick(Now() + 150);
    EXPECT_TRUE(Say());
}

TEST_F(ChatFloodTest, EarlyTicksDoNotCountAnEmptyRingAsAFlood) {
    SetTick(5);
    EXPECT_EQ(SayMany(4, 1), 0);
}

TEST_F(ChatFloodTest, TheDatabaseHearsOfABlockAndOnceOfItsEnd) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    sp_SendSpamerDataToCharDB(*player);
    EXPECT_TRUE(db.Sent().empty());

    SayMany(5, 1);
    sp_SendSpamerDataToCharDB(*player);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(zone_test::FrameCommand(sent[0]), 16u << 10 | 34u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 2), 501u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 6), 10u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 10), 60u);  // blocked: the watch's length

    // After the block, while watched: the wall-clock second the watch ends.
    SetTick(BlockEnd() + 100);
    sp_SendSpamerDataToCharDB(*player);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 6), 0u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 10), uint32_t(clock_.WallSeconds() + 50));

    SetTick(WatchEnd());
    for (int save = 0; save < 3; ++save) sp_SendSpamerDataToCharDB(*player);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 6), 0u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 10), 0u);
}

TEST_F(ChatFloodTest, TheWorldManagerGetsTheBlockEveryTime) {
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    state->nWMSHandle = 77;
    sp_SendSpamerToWM(*player);
    SayMany(5, 1);
    sp_SendSpamerToWM(*player);
    std::vector<std::string> sent = wm.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(zone_test::FrameCommand(sent[1]), 16u << 10 | 33u);
    EXPECT_EQ(Field<uint16_t>(sent[1], 2), 77u);
    EXPECT_EQ(Field<uint32_t>(sent[1], 4), 501u);
    EXPECT_EQ(Field<uint32_t>(sent[1], 8), 10u);
    EXPECT_EQ(Field<uint32_t>(sent[1], 12), 60u);
    EXPECT_EQ(Field<uint32_t>(sent[0], 8), 0u);
}

TEST_F(ChatFloodTest, ColoursShowOnlyWithTheirChargedEffectAndAreSavedAsStored) {
    state->chatColor1 = 3;
    state->chatColor2 = 4;
    // Shown only while a charged colour effect runs: 13 colour 1, 14 colour 2, 15 both.
    struct Charged : itemfeature::ObjectOps {
        int running = 0;
        bool sp_ChargedEffectFlag(const OrvelObjectClass::OrvelObject&, int flag) override { return flag == running; }
    } charged;
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &charged);
    struct Case {
        int running;
        uint8_t c1, c2;
    } cases[] = {{0, 0, 0}, {13, 3, 0}, {14, 0, 4}, {15, 3, 4}};
    for (const Case& c : cases) {
        charged.running = c.running;
        uint8_t c1 = 9, c2 = 9;
        player::ObjectOps::Of(*player).sp_GetChatColors(*player, &c1, &c2);
        EXPECT_EQ(c1, c.c1) << c.running;
        EXPECT_EQ(c2, c.c2) << c.running;
    }
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
    // Saved as stored.
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    sp_ChatColor_Save2World(*player);
    std::vector<std::string> sent = wm.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::string("\x32\x40\xF5\x01\x00\x00\x03\x04", 8));
}

} // namespace
