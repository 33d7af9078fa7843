// The game database's registration check, the login-side answers beside it,
// the shared ring of reserved links and the "Kym" watch.
#include <gtest/gtest.h>

#include <cstring>

#include "player/PlayerFixture.h"
#include "player/PlayerPacketHandlers.h"
#include "player/RegistNumberCheck.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "world/MapLinkRecord.h"

namespace {

using namespace player_test;

// Follows the registration check from both ends: the request is read from the captured database
// link, and answers are handed straight to their handler. What an answer did is read from
// PlayerState, the player's mode, the log and the notices captured on the world manager link.
// SetUp gives the player the values that come back in those packets and log lines. The reserved
// links and the region watch remember earlier calls, so the order of steps in their tests matters.
class RegistNumber : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // Seven bytes take the closing zero along with the six letters.
        memcpy(state->charID, "Aldric", 7);
        state->nUserRegNo = 7001;
        state->nWMSHandle = 33;
        player->so_SetMode(1);
    }
    // The full answer has 9 bytes: command word 2, handle 2, character number 4, result 1. A
    // smaller n only tells the handler that the packet is shorter; the data stays the same.
    void Answer(uint16_t handle, uint32_t charNo, uint8_t result, int n = 9) {
        layout::NC_CHAR_REGNUM_VARIFICATION_ACK ack{uint16_t(4 << 10 | 180), handle, charNo, result};
        GameDBSession session;
        PlayerGameDBPackets::gds_NC_CHAR_REGNUM_VARIFICATION_ACK(session, reinterpret_cast<NETCOMMAND*>(&ack), n);
    }
    uint16_t Handle() const { return uint16_t(player->so_OwnHandle()); }
    // The disconnect notices the world manager got, by reason.
    size_t Cuts(uint16_t reason) {
        size_t n = 0;
        // The reason is the last two bytes of a frame, and frames under 14 bytes are passed over.
        // Reading the capture empties it, so a later call counts only newer notices.
        for (const std::string& f : worldManager.Sent())
            if (f.size() >= 14 && Field<uint16_t>(f, f.size() - 2) == reason) ++n;
        return n;
    }

    zone_test::LinkCapture<GameDBSession> gameDB{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
};

TEST_F(RegistNumber, TheRequestCarriesHandleIDAndNumber) {
    regist::sp_RegistNumberVarification(*player);
    std::vector<std::string> sent = gameDB.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // 2 bytes of command word, 2 of handle, 20 for the ID and 4 for the character number at byte
    // 24 make 28.
    ASSERT_EQ(sent[0].size(), 28u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), 4 << 10 | 179);
    EXPECT_EQ(Field<uint16_t>(sent[0], 2), Handle());
    EXPECT_EQ(sent[0].substr(4, 7), std::string("Aldric\0", 7));
    EXPECT_EQ(Field<uint32_t>(sent[0], 24), 501u);
}

TEST_F(RegistNumber, ResultOneStaysResultZeroIsLoggedAndCut) {
    Answer(Handle(), 501, 1);
    EXPECT_FALSE(state->banned);
    EXPECT_EQ(player->so_GetMode(), 1);
    EXPECT_EQ(Cuts(1673), 0u);

    // Result 0 has to do all of it: ban the player, take the mode from 1 to 0, send one notice
    // with reason 1673 and write the log line.
    Answer(Handle(), 501, 0);
    EXPECT_TRUE(state->banned);
    EXPECT_EQ(player->so_GetMode(), 0);
    EXPECT_EQ(Cuts(1673), 1u);
    // The first number is the player's own and the second the one in the answer. They are equal
    // here; an answer for 777 is logged as 501/777.
    EXPECT_EQ(player_test::Count(zone_test::AllLogText(), "Incorrect bit 501/501  /  Aldric/"), 1u);
}

TEST_F(RegistNumber, AnAnswerForAnotherCharacterIsLoggedAndLeavesThePlayerAtTheHandle) {
    // A late answer for the handle's former player.
    Answer(Handle(), 777, 0);
    // Result 1 is logged like result 0, since the character number does not match; hence two lines
    // and no ban.
    Answer(Handle(), 777, 1);
    EXPECT_FALSE(state->banned);
    EXPECT_EQ(player->so_GetMode(), 1);
    EXPECT_EQ(Cuts(1673), 0u);
    EXPECT_EQ(player_test::Count(zone_test::AllLogText(), "Regist number invalid 501/777  /  Aldric/"), 2u);
}

TEST_F(RegistNumber, ShortAnswersAndFreeHandlesAreDropped) {
    Answer(Handle(), 501, 0, 8);
    // Neither this handle nor 0xFFFF has a player, so a complete answer with result 0 finds nobody
    // to cut.
    Answer(uint16_t(Handle() + 1), 501, 0);
    Answer(0xFFFF, 501, 0);
    EXPECT_FALSE(state->banned);
    EXPECT_EQ(Cuts(1673), 0u);
    EXPECT_NE(zone_test::AllLogText().find("gds_NC_CHAR_REGNUM_VARIFICATION_ACK : Short packet"), std::string::npos);
}

TEST_F(RegistNumber, TheClientIsToldItsAccountNumberAndTheServerParameters) {
    NETCOMMAND request[2] = {};
    PlayerClientPackets::sp_NC_USER_REGISENUMBER_REQ(*player, request, 2, 0);
    PlayerClientPackets::sp_NC_MISC_SERVERPARAMETER_REQ(*player, request, 2, 0);
    std::vector<std::string> out = Sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string("\x24\x0C\x59\x1B\x00\x00", 6)); // 3/36, 7001
    EXPECT_EQ(out[1], std::string("\x30\x08\x00\x00\x00", 5));     // 2/48, 0 and 0
}

TEST_F(RegistNumber, TheBeautyShopFlagSendsTheLogoutNoticeUntilCleared) {
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    ops.sp_RefreshWMSSocket(*player);
    EXPECT_TRUE(worldManager.Sent().empty());

    NETCOMMAND notice[2] = {};
    PlayerClientPackets::sp_NC_USER_USE_BEAUTY_SHOP_CMD(*player, notice, 2, 0);
    ops.sp_RefreshWMSSocket(*player);
    std::vector<std::string> sent = worldManager.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Low byte first: command 3/49, six bytes of FF, the handle 33 (0x21) from SetUp and the
    // character number 501 (0x1F5).
    EXPECT_EQ(sent[0], std::string("\x31\x0C\xFF\xFF\xFF\xFF\xFF\xFF\x21\x00\xF5\x01\x00\x00", 14));

    ops.sp_ClearBeautyShopFlag(*player);
    ops.sp_RefreshWMSSocket(*player);
    EXPECT_TRUE(worldManager.Sent().empty());
}

TEST_F(RegistNumber, AReservedLinkIsFetchedOnlyByItsPlayerUntilItsSlotIsReused) {
    // The ring is shared by all players and its index runs on, so it must be cleared for the first
    // store to land in slot 1.
    regist::LinkReserveClear();
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    MapLinkRecord link{};
    link.mlr_SetPoint(1234, 5678);
    const uint16_t slot = ops.sp_LinkReserveStore(*player, link, 0);
    EXPECT_EQ(slot, 1); // the index moves before each store
    MapLinkRecord got{};
    ASSERT_TRUE(ops.sp_LinkReserveFetch(*player, slot, &got));
    EXPECT_EQ(got.mlr_X(), 1234);
    // Slots run from 0 to 127, so the number of slots is itself the first index out of range.
    EXPECT_FALSE(ops.sp_LinkReserveFetch(*player, regist::kLinkReserveSlots, &got));
    EXPECT_FALSE(ops.sp_LinkReserveFetch(*player, 0xFFFF, &got));

    // 128 later stores come round to the same slot, now another handle's.
    ObjectHandle h = kNoObject;
    auto* other = static_cast<Player*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    ASSERT_NE(other, nullptr);
    // Starting behind slot 1, the 128 stores fill 2 to 127, then 0, and the last one overwrites
    // slot 1. The slot now carries the other player's handle, so the first player is refused.
    for (int i = 0; i < regist::kLinkReserveSlots; ++i) ops.sp_LinkReserveStore(*other, link, 0);
    EXPECT_FALSE(ops.sp_LinkReserveFetch(*player, slot, &got));
    EXPECT_TRUE(ops.sp_LinkReserveFetch(*other, slot, &got));
    g_OrvelObjectManager.som_FreeObject(other->so_OwnHandle(), 0, 0);
    regist::LinkReserveClear();
}

TEST_F(RegistNumber, KymWritesWhenFirstOutsideThenAtMostOnceAMinute) {
    // A written block has one double space, between the character number and the position, so
    // counting these counts the blocks.
    auto blocks = [] { return player_test::Count(zone_test::AllLogText(), "  "); };
    auto at = [&](int32_t x, int32_t y) { *player->so_GetLocation() = {x, y}; };
    // The watch writes the last protocol as department and command, found below as ":8/17".
    PlayerService::Get().sp_LastProtocol(*player, uint16_t(8 << 10 | 17));

    at(6000, 20000); // the bounds are inside
    regist::KymRegionCheck(*player, *state, true);
    EXPECT_EQ(blocks(), 0u);
    at(5999, 7000);
    regist::KymRegionCheck(*player, *state, false); // another map
    EXPECT_EQ(blocks(), 0u);

    regist::KymRegionCheck(*player, *state, true);
    const std::string first = zone_test::AllLogText();
    EXPECT_EQ(player_test::Count(first, "1000:501  5999/7000"), 1u);
    EXPECT_EQ(player_test::Count(first, ":8/17"), 1u);
    EXPECT_EQ(player_test::Count(first, "\t"), 16u);
    // The tick counts tenths of a second: five rounds come to 500, or 50 s, and write nothing. The
    // next 100 complete the 600 of a minute.
    for (int round = 0; round < 5; ++round) {
        Advance(100);
        regist::KymRegionCheck(*player, *state, true);
    }
    EXPECT_EQ(blocks(), 1u);
    Advance(100); // a minute after the first block
    regist::KymRegionCheck(*player, *state, true);
    EXPECT_EQ(blocks(), 2u);

    // Back inside and out again: written at once.
    at(7000, 7000);
    // This check inside the bounds is what makes the next one outside count as a first. Without it
    // the block one tick later would have to wait for the minute to pass.
    regist::KymRegionCheck(*player, *state, true);
    at(7000, 20001);
    Advance(1);
    regist::KymRegionCheck(*player, *state, true);
    EXPECT_EQ(blocks(), 3u);
}

} // namespace
