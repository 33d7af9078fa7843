// A character's map login on the zone's side: the client's data digests,
// the registration with the world manager and its answer, the seed request,
// and the disconnect and error answer they use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/MapLoginFixture.h"

namespace {

using namespace record_test;

class MapLogin : public MapLoginFixture {
protected:
    // The request is the two-byte word alone, with no body.
    void Seed(Player* p) {
        Packet packet(2);
        packet.Put<uint16_t>(0, Word(2, 6));
        PlayerClientPackets::sp_NC_MISC_SEED_REQ(*p, packet.data(), packet.n, 0);
    }
    // The one 4/75 or 4/28 the world manager is sent: the player's handle, a
    // number (none yet for 4/75), the handle the world manager gave and the
    // character's ID.
    static void ExpectNaming(const std::vector<std::string>& sent, uint16_t word, Player* p, uint32_t number,
                             uint16_t wmsHandle, const std::string& id) {
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps the reads
        // below from running past a short or absent message.
        ASSERT_EQ(sent.size(), 1u);
        // The fields before the ID take 2 + 2 + 4 + 2 = 10 bytes, which leaves 20 for the ID.
        ASSERT_EQ(sent[0].size(), 30u);
        EXPECT_EQ(U16(sent[0], 0), word);
        EXPECT_EQ(U16(sent[0], 2), Handle(p));
        EXPECT_EQ(U32(sent[0], 4), number);
        EXPECT_EQ(U16(sent[0], 8), wmsHandle);
        // One character more than the ID is compared, so a longer name that merely begins with it
        // fails.
        EXPECT_EQ(sent[0].substr(10, id.size() + 1), id + '\0');
    }
    // The 3/26 the world manager is sent for a disconnect: its reason.
    static void ExpectDisconnectNotice(const std::vector<std::string>& sent, uint16_t reason) {
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 16u);
        EXPECT_EQ(U16(sent[0], 0), Word(3, 26));
        EXPECT_EQ(U16(sent[0], 14), reason);
    }
};

TEST_F(MapLogin, MatchingDigestsRegisterTheCharacterAndItsAnswerAsksForItsData) {
    Login(alice, "Aldric");
    // A matching login is not answered to the client at this point; only the world manager hears
    // of it.
    EXPECT_TRUE(Packets(*alice).empty());
    // 0xFFFFFFFF is the value of a number not yet given, the same one sp_GetCharNo returns before
    // an accepted answer.
    ExpectNaming(worldManager.Sent(), Word(4, 75), alice, 0xFFFFFFFFu, kWMSHandle, "Aldric");

    Answer(Handle(alice), 7001, 8001, "Aldric");
    // The handle is now the one the answer carried, no longer the one from the login. ExpectNaming
    // also proves that 4/75 was taken out by the earlier Sent.
    ExpectNaming(worldManager.Sent(), Word(4, 28), alice, 8001u, kAnsweredWMSHandle, "Aldric");
    player::ObjectOps& ops = player::ObjectOps::Of(*alice);
    EXPECT_EQ(ops.sp_GetUserNo(*alice), 7001u);
    EXPECT_EQ(ops.sp_GetCharNo(*alice), 8001u);
    EXPECT_EQ(ops.sp_GetWMSHandle(*alice), kAnsweredWMSHandle);
    EXPECT_FALSE(Cut(alice));

    // Taken once: a repeated answer is dropped and changes nothing.
    Answer(Handle(alice), 1, 2, "Aldric");
    EXPECT_TRUE(worldManager.Sent().empty());
    EXPECT_EQ(ops.sp_GetCharNo(*alice), 8001u);
    EXPECT_FALSE(Cut(alice));
    EXPECT_EQ(record_test::Count(AllLogs(), "wms_NC_CHAR_REGISTNUMBER_ACK : Invalid player"), 1u);
}

// The digests are compared entry by entry, and the refusal names the lowest entry that differs.
// With entries 40 and 3 both changed, the client is told 3.
TEST_F(MapLogin, ADifferingDigestIsRefusedWithTheFirstIndexAndCuts) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        uint8_t index;
    };
    // Each edit keeps the digest's length. The first case works on the last character of the last
    // entry: 48 is 0x30, so its digest ends in '0' and becomes '1'.
    const Case cases[] = {
        {"the last file", [](auto& d) { d[48][31] = d[48][31] == '0' ? '1' : '0'; }, 48},
        {"two files", [](auto& d) { d[40][0] ^= 1, d[3][5] ^= 1; }, 3},
        {"upper-case hexadecimal", [](auto& d) { d[7][27] = 'A'; }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player of the pass before has been cut, so each case logs in with a new one.
        Player* p = Add(600, 9600);
        Login(p, "Brenna", c.edit);
        std::vector<std::string> out = Packets(*p);
        ASSERT_EQ(out.size(), 1u);
        // The refusal is the word, a two-byte error code and one byte for the index: 2 + 2 + 1 =
        // 5.
        ASSERT_EQ(out[0].size(), 5u);
        EXPECT_EQ(U16(out[0], 0), Word(6, 4));
        EXPECT_EQ(U16(out[0], 2), 327);
        EXPECT_EQ(uint8_t(out[0][4]), c.index);
        EXPECT_TRUE(Cut(p));
        // No registration: only the disconnect reaches the world manager.
        ExpectDisconnectNotice(worldManager.Sent(), 1678);
    }
    // The logs gather over the whole loop, so one line per case makes three.
    EXPECT_EQ(record_test::Count(AllLogs(), "sp_NC_MAP_LOGIN_REQ : DataFail [CharID=Brenna]"), 3u);
}

TEST_F(MapLogin, ALoginInPlayIsOnlyLogged) {
    // Mode 1 puts the player in play, where a login must neither register, answer nor cut.
    alice->so_SetMode(1);
    Login(alice, "Aldric");
    EXPECT_TRUE(Packets(*alice).empty());
    EXPECT_TRUE(worldManager.Sent().empty());
    EXPECT_FALSE(Cut(alice));
    EXPECT_EQ(record_test::Count(AllLogs(), "sp_NC_MAP_LOGIN_REQ : Invalid Mode [CharID=Aldric]"), 1u);
    // Nor does it make the player await an answer.
    Answer(Handle(alice), 7001, 8001, "Aldric");
    EXPECT_TRUE(worldManager.Sent().empty());
}

TEST_F(MapLogin, AnAnswerThatDoesNotFitTheLoginCutsWithoutAskingForData) {
    struct Case {
        const char* what;
        uint32_t user, character;
        const char* id;
        const char* line;
    };
    // The answer's ID must equal the one named in 6/1, and 0xFFFFFFFF in either number counts as
    // none given.
    const Case cases[] = {
        {"another character", 7001, 8001, "Mallory", "so_SetRegistNumber : CharID Not Match [Aldric/Mallory]"},
        {"no character number", 7001, 0xFFFFFFFFu, "Aldric", "so_SetRegistNumber : Invalid Regnum [CharID=Aldric]"},
        {"no user number", 0xFFFFFFFFu, 8001, "Aldric", "so_SetRegistNumber : Invalid Regnum [CharID=Aldric]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = Add(600, 9600);
        Login(p, "Aldric");
        // Drops the 4/75 that the login caused; ExpectDisconnectNotice accepts exactly one
        // message.
        worldManager.Sent();
        Answer(Handle(p), c.user, c.character, c.id);
        EXPECT_TRUE(Cut(p));
        ExpectDisconnectNotice(worldManager.Sent(), 1673);
        EXPECT_NE(AllLogs().find(c.line), std::string::npos);
        // The refused answer stores nothing, so the character number stays unset even where the
        // answer's own number was valid.
        EXPECT_EQ(player::ObjectOps::Of(*p).sp_GetCharNo(*p), 0xFFFFFFFFu);
    }
}

TEST_F(MapLogin, AnAnswerForAPlayerNotAwaitingItIsDropped) {
    // bob sent no 6/1; handle 0xFFFE holds nobody.
    Answer(Handle(bob), 7002, 8002, "Bob");
    Answer(0xFFFE, 7003, 8003, "Nobody");
    EXPECT_FALSE(Cut(bob));
    EXPECT_TRUE(worldManager.Sent().empty());
    EXPECT_EQ(player::ObjectOps::Of(*bob).sp_GetCharNo(*bob), 0xFFFFFFFFu);
    const std::string logs = AllLogs();
    // Both answers are logged by the session, whether the handle finds a player who isn't waiting
    // or no player at all.
    EXPECT_EQ(record_test::Count(logs, "WorldManagerSession::wms_NC_CHAR_REGISTNUMBER_ACK : Invalid player"), 2u);
    EXPECT_EQ(record_test::Count(logs, "NC_CHAR_REGISTNUMBER_ACK : Invalid Player [CharID=Bob]"), 1u);
}

TEST_F(MapLogin, SeedRequestsAnswerTheirOwnCounterOnlyWhileOutsideTheMap) {
    // Taken by value, so the comparison at the end is with the state before the requests and not
    // with the live one.
    PlayerService::ScrambleState before = *PlayerService::Get().sp_ScrambleState(*alice);
    // Starts just below the wrap: the first request gives 498, and the next would give 499 but
    // goes back to 0. The third comes in mode 1, is not answered and leaves the counter at 0.
    PlayerClientPackets::s_SeedCounter = 497;
    Seed(alice);
    Seed(alice);
    alice->so_SetMode(1);
    Seed(alice);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(U16(out[0], 0), Word(2, 7));
    EXPECT_EQ(U16(out[0], 2), 498);
    EXPECT_EQ(U16(out[1], 2), 0);
    EXPECT_EQ(PlayerClientPackets::s_SeedCounter, 0);
    // The session keeps descrambling with the seed of its connection.
    EXPECT_EQ(PlayerService::Get().sp_ScrambleState(*alice)->start, before.start);
    EXPECT_EQ(PlayerService::Get().sp_ScrambleState(*alice)->current, before.current);
}

TEST_F(MapLogin, ErrorAnswersGoOnThePlayChannelOnly) {
    player::ObjectOps& ops = player::ObjectOps::Of(*alice);
    ops.so_SendErrorCode(*alice, Word(12, 5), 898);
    EXPECT_TRUE(Packets(*alice).empty());
    alice->sp_MapSinkOpen();
    // This builder is begun before the send and read after it: sending an error must not disturb a
    // packet its caller is still building.
    PacketBuilder<16> outer;
    outer.pp_SetProtocol(9, 9);
    ops.so_SendErrorCode(*alice, Word(12, 5), 898);
    EXPECT_EQ(U16(std::string(outer.pp_Data(), 2), 0), Word(9, 9));
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    // 12/5 is 12 * 1024 + 5 = 0x3005 and 898 is 0x0382, both low byte first.
    EXPECT_EQ(out[0], std::string("\x05\x30\x82\x03", 4));
}

TEST_F(MapLogin, DisconnectTellsTheWorldManagerUnlessSilent) {
    // The last argument makes the disconnect silent: with 1 the player is cut without a 3/26, with
    // 0 the world manager is told the reason.
    alice->so_Disconnect(1665, 0, 1);
    EXPECT_TRUE(Cut(alice));
    EXPECT_TRUE(worldManager.Sent().empty());
    bob->so_Disconnect(1670, 0, 0);
    ExpectDisconnectNotice(worldManager.Sent(), 1670);
    const std::string logs = AllLogs();
    EXPECT_EQ(record_test::Count(logs, "Char so_Disconnect "), 2u);
    EXPECT_EQ(record_test::Count(logs, "OrvelObjectClass::OrvelPlayer::so_Disconnect"), 1u);
}

} // namespace
