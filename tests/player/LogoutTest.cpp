// Leaving the zone under a server tick the test sets: the client's logout
// steps and their timing, the modes they are served in, the kick-out that
// holds a dropped player for 10 s, the ban, the house and gamble hold-backs,
// and the UI state saved through the game database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogoutFixture.h"
#include "player/Logout.h"
#include "player/PlayerPacketHandlers.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"

namespace {

using player_test::Count;
using player_test::Field;
using player_test::LogoutTest;
using player_test::Player;
using player_test::PCP;
using player_test::Word;

// From logout ready (tick 0 of each case), the ticks until the character
// is gone after the steps; a normal logout is served only after 8 s.
TEST_F(LogoutTest, TheLogoutStepsAndWhenTheCharacterLeaves) {
    struct Step {
        char what;  // r ready, c cancel, n normal logout, s a swing due at once
        uint32_t at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t goneAt;  // UINT32_MAX: stays
    } cases[] = {
        {"normal 5 s after ready waits for the timer", {{'r', 0}, {'n', 50}}, 130},
        {"normal 9 s after ready leaves at once", {{'r', 0}, {'n', 90}}, 90},
        {"normal exactly 8 s after ready waits", {{'r', 0}, {'n', 80}}, 130},
        {"cancel then normal stays", {{'r', 0}, {'c', 20}, {'n', 90}}, UINT32_MAX},
        {"normal without ready stays", {{'n', 90}}, UINT32_MAX},
        {"ready twice moves the logout", {{'r', 0}, {'r', 50}}, 180},
        // A swing must not pull the logout forward.
        {"a swing over a pending logout", {{'r', 0}, {'s', 10}}, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const uint32_t start = Now();
        uint32_t goneAt = UINT32_MAX;
        for (uint32_t t = 0; t <= 300 && goneAt == UINT32_MAX; ++t) {
            SetTick(start + t);
            for (const Step& s : c.steps) {
                if (s.at != t) continue;
                if (s.what == 'r') Ready();
                if (s.what == 'c') Cancel();
                if (s.what == 'n') Normal();
                if (s.what == 's') state->scheduler.ts_Set([](Player&) { return 0; }, 0, TimeScheduler::SwingStart, 0);
            }
            if (!Gone()) Poll();
            if (Gone()) goneAt = t;
        }
        EXPECT_EQ(goneAt, c.goneAt);
    }
}

TEST_F(LogoutTest, ALogoutTakesOffSavesTellsTheWorldManagerAndClosesTheSession) {
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    state->nCharRegNo = 4242;
    Ready();
    Advance(81);
    Normal();
    ASSERT_TRUE(Gone());
    EXPECT_EQ(session->zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_EQ(state->saves.count, 1u);
    EXPECT_TRUE(state->saves.full);
    EXPECT_EQ(state->saves.reason, Logout::kReasonLogout);
    std::vector<std::string> sent = wm.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 14u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), Word(3, 49));
    EXPECT_EQ(Field<uint16_t>(sent[0], 2), 0xFFFF);
    EXPECT_EQ(Field<uint32_t>(sent[0], 4), 0xFFFFFFFFu);
    EXPECT_EQ(Field<uint16_t>(sent[0], 8), 77);
    EXPECT_EQ(Field<uint32_t>(sent[0], 10), 4242u);
    const std::string log = zone_test::AllLogText();
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_LOGOUTREADY_CMD nCharNo - 4242"), 1u);
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelPlayer::sp_NC_USER_NORMALLOGOUT_CMD nCharNo - 4242"), 1u);
    EXPECT_EQ(Count(log, "OrvelObjectClass::OrvelPlayer::sp_Schedule_Logout nCharNo - 4242"), 1u);
}

TEST_F(LogoutTest, ReadyTwiceLogsTheRefusedScheduling) {
    Ready();
    Advance(50);
    Ready();
    EXPECT_EQ(Count(zone_test::AllLogText(), "OrvelPlayer::TimeScheduler::ts_Set - "), 1u);
    EXPECT_EQ(state->scheduler.ts_FireTick(), Now() + Logout::kLogoutTicks);
}

// Modes 1 to 6 are served (a dead character may log out); 0 and 7 are not,
// and leave no log line.
TEST_F(LogoutTest, OnlyModesOneToSixAreServed) {
    for (uint8_t mode : {0, 1, 3, 6, 7}) {
        SCOPED_TRACE(int(mode));
        TearDown();
        SetUp();
        player->so_SetMode(mode);
        const size_t lines = Count(zone_test::AllLogText(), "nCharNo - ");
        Ready();
        Advance(90);
        Normal();
        const bool served = mode >= 1 && mode <= 6;
        EXPECT_EQ(Gone(), served);
        EXPECT_EQ(Count(zone_test::AllLogText(), "nCharNo - ") - lines, served ? 3u : 0u);
    }
}

// A dropped connection of a living player: saved, kept in the world with
// every routine ended for 10 s, then kicked out. A later logout ready does
// not stand in for the kick-out's action.
TEST_F(LogoutTest, AKindOneTakeOffKeepsThePlayerTenSecondsThenKicksItOut) {
    player->so_Unmark(1, true, 7);
    EXPECT_EQ(state->saves.count, 1u);
    EXPECT_EQ(state->saves.reason, 7);
    EXPECT_TRUE(state->scheduler.ts_LogoutPending());
    for (int round = 0; round < 100; ++round, Advance(1)) ASSERT_TRUE(Poll()) << round;
    EXPECT_FALSE(Gone());
    EXPECT_TRUE(Poll());
    EXPECT_TRUE(Gone());
    EXPECT_EQ(state->saves.count, 2u);
    EXPECT_EQ(state->saves.reason, Logout::kReasonKickout);
    // The session of a kicked-out player is left as it is.
    EXPECT_NE(session->zbs_GetState(), ZoneBaseSession::kClosing);
}

TEST_F(LogoutTest, ASecondKindOneTakeOffDoesNotPushTheKickOutBack) {
    player->so_Unmark(1, true, 7);
    Advance(60);
    player->so_Unmark(1, true, 4);
    EXPECT_EQ(TicksUntilGone(), 40u);
}

TEST_F(LogoutTest, ABanRemovesAtOnceAndAKindOneBanKeepsThePlayerForItsKickOut) {
    player->so_banning(0);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(session->zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_TRUE(state->banned);
    EXPECT_EQ(state->saves.reason, Logout::kReasonBan);

    TearDown();
    SetUp();
    player->so_banning(1);
    EXPECT_FALSE(Gone());
    EXPECT_TRUE(player->so_IsGone());
    EXPECT_EQ(session->zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_EQ(TicksUntilGone(), 100u);
}

TEST_F(LogoutTest, TheUIStateGoesToTheDatabaseAndItsAnswerToTheSameCharacterOnly) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    state->nCharRegNo = 4242;
    Send(&PCP::sp_NC_MISC_DB_UI_STATE_SAVE_REQ, Word(16, 37), 2);  // no byte: refused
    EXPECT_EQ(db.Sent().size(), 0u);
    zone_test::ExactPacket req(3);
    req.Put<uint16_t>(0, Word(16, 37));
    req.Put<uint8_t>(2, 0x5C);
    PCP::sp_NC_MISC_DB_UI_STATE_SAVE_REQ(*player, reinterpret_cast<NETCOMMAND*>(req.data()), req.n, 0);
    EXPECT_EQ(state->uiState, 0x5C);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 9u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), Word(16, 39));
    EXPECT_EQ(Field<uint16_t>(sent[0], 2), handle);
    EXPECT_EQ(Field<uint32_t>(sent[0], 4), 4242u);
    EXPECT_EQ(Field<uint8_t>(sent[0], 8), 0x5C);

    // The answers: this character, another character at the handle, an
    // unknown handle, a short one.
    session->zbs_SetState(ZoneBaseSession::kConnected);
    struct Answer {
        uint16_t handle;
        uint32_t charNo;
        int n;
        bool heard;
    } answers[] = {{handle, 4242, 10, true}, {handle, 4243, 10, false}, {0x1234, 4242, 10, false}, {handle, 4242, 9, false}};
    for (const Answer& a : answers) {
        zone_test::ExactPacket ack(a.n);
        ack.Put<uint16_t>(0, Word(16, 40));
        ack.Put<uint16_t>(2, a.handle);
        ack.Put<uint32_t>(4, a.charNo);
        if (a.n >= 10) ack.Put<uint16_t>(8, 0x0B01);
        GameDBSession s;
        PlayerGameDBPackets::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK(s, reinterpret_cast<NETCOMMAND*>(ack.data()), ack.n);
        std::vector<std::string> out = Sent();
        if (!a.heard) {
            EXPECT_TRUE(out.empty()) << a.handle << " " << a.charNo << " " << a.n;
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), 4u);
        EXPECT_EQ(Field<uint16_t>(out[0], 0), Word(16, 38));
        EXPECT_EQ(Field<uint16_t>(out[0], 2), 0x0B01);
    }
}

} // namespace
