// The player subsystem's handlers of the world manager's and the database's
// records: the map login, the titles, the options with the rest bonus, and
// the removal of a user's players.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "platform/Clock.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerPacketHandlers.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using PWM = PlayerWorldManagerPackets;

// Hands packets built byte by byte to the handlers and checks what these do to alice and bob. The
// player operations, the player service and the abstate operations are replaced by versions that
// write their calls as text into the player's record, so the tests can compare arguments and order
// through Rec, and the packets sent through Packets. PlayerRecords installs these replacements
// together with a manual clock. The fields markingDefault, has345 and remain345 let a test choose
// what a handler is told and so which way it goes.
struct PlayerRecordHandlerPlayerOps : IdentityOps {
    bool markingDefault = true;
    // Every player here awaits the end of its data.
    bool sp_TakeCharDataEnd(OrvelObjectClass::OrvelObject&) override { return true; }
    void sp_SetupBriefInfo(OrvelObjectClass::OrvelObject& self) override { Call(self, "brief"); }
    bool so_MapMarkingAtDefaultCoord(OrvelObjectClass::OrvelObject& self) override {
        Call(self, "markdefault");
        return markingDefault;
    }
    void so_allparametercalculate(OrvelObjectClass::OrvelObject& self) override { Call(self, "parameters"); }
    void so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(OrvelObjectClass::OrvelObject&, uint8_t* out) override {
        // With the 2-byte command word in front, these 242 bytes make the 244 of the login answer.
        // The fill value shows at the last byte, 243, that the body reached the end of the packet.
        memset(out, 0x5A, 242);
    }
    void ct_SetCurrent(OrvelObjectClass::OrvelObject& self, uint8_t t, uint8_t e, uint16_t v) override {
        Call(self, "title " + std::to_string(t) + "/" + std::to_string(e) + "=" + std::to_string(v));
    }
    void ct_SetCounter(OrvelObjectClass::OrvelObject& self, int i, uint64_t) override {
        Call(self, "counter " + std::to_string(i));
    }
    void ct_SetTitleCount(OrvelObjectClass::OrvelObject& self, int n) override {
        Call(self, "titles " + std::to_string(n));
    }
};

// Counters with an even number carry the table's flag; bans are recorded.
struct Players : PlayerService {
    bool ct_CounterFlag(int i) override { return i % 2 == 0; }
    void sp_SetBanned(Player& p, int code) override { Call(p, "banned " + std::to_string(code)); }
};

struct PlayerRecordHandlerStates : abstate::ObjectOps {
    bool has345 = false;
    uint32_t remain345 = 0;
    // Answers from the two fields whatever index is asked for. The time is in milliseconds and is
    // written even when the answer is false.
    bool so_AbstateRemain(const OrvelObjectClass::OrvelObject&, uint16_t, uint32_t* ms) override {
        *ms = remain345;
        return has345;
    }
    bool so_SetAbstateForMs(OrvelObjectClass::OrvelObject& self, uint16_t i, uint32_t ms) override {
        Call(self, "abstate " + std::to_string(i) + " " + std::to_string(ms));
        return true;
    }
};

class PlayerRecords : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        platform::SetClock(&clock);
        UsePlayerOps(&ops);
        PlayerService::Install(&players);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
    }
    // The clock, the service and the states installed in SetUp are members of this fixture, so
    // they are taken out here before the fixture is destroyed.
    void TearDown() override {
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        platform::SetClock(nullptr);
        // The rest bonus test overwrites the global parameters 9 to 13; setting them to 1000 keeps
        // its numbers out of the tests that follow.
        for (int i = 9; i < 14; ++i) g_OrvelCommonParameter.scp_SetParameter(i, 1000);
        RecordFixture::TearDown();
    }

    platform::ManualClock clock;
    PlayerRecordHandlerPlayerOps ops;
    Players players;
    PlayerRecordHandlerStates states;
};

TEST_F(PlayerRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    const ShortCase<GameDBSession> db[] = {{&PlayerGameDBPackets::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK, 8}};
    // Each number is the length of the whole layout: the tests below send 4, 12 and 23 bytes as
    // complete packets of their kind. For the titles 1039 is the fixed part, to which each title
    // adds 2 bytes.
    const ShortCase<WorldManagerSession> wm[] = {
        {&PWM::wms_NC_MISC_WHSHANDLEREPAIR_CMD, 12},      {&PWM::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD, 26},
        {&PWM::wms_NC_USER_KICKOFFFROMWORLD_CMD, 12},     {&PWM::wms_NC_USER_CONNECTCUT2ZONE_CMD, 12},
        {&PWM::wms_NC_CHAR_ZONE_CHARDATA_ACK, 4},         {&PWM::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK, 4},
        {&PWM::wms_NC_CHAR_ZONE_CHARTITLE_CMD, 1039},     {&PWM::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD, 23},
        {&PWM::wms_NC_CHAR_SUPPORT_REWARD_CMD, 10},       {&PWM::wms_NC_CT_CHARTTING_CMD, 4},
        {&PWM::wms_NC_CT_ADD_FRIEND_CMD, 10},             {&PWM::wms_NC_MISC_CONNECTFROMWHERE_ACK, 9},
    };
    ExpectDropped(SendShort(db) + SendShort(wm));
}

TEST_F(PlayerRecords, TitlesUpTo511AreTakenAnd512Refused) {
    // Builds the title packet for alice: 1039 fixed bytes, then a type and an element for each
    // title. Entry 5 is 7/3, the same as the current title, and the others are 1/3, so just one
    // entry has to be marked in the answer.
    auto titles = [&](int count) {
        Packet p(1039 + 2 * count);
        p.Put<uint16_t>(0, MakeCommandWord(4, 49));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, 501);
        p.Put<uint8_t>(8, 0);   // mode 0: only counters with a flag
        p.Put<uint8_t>(9, 7);   // current type
        p.Put<uint8_t>(10, 3);  // current element
        p.Put<uint16_t>(11, 99);
        p.Put<uint16_t>(1037, uint16_t(count));
        for (int i = 0; i < count; ++i) {
            p.Put<uint8_t>(1039 + 2 * i, uint8_t(i == 5 ? 7 : 1));
            p.Put<uint8_t>(1040 + 2 * i, uint8_t(3));
        }
        WorldManagerSession s;
        PWM::wms_NC_CHAR_ZONE_CHARTITLE_CMD(s, p.data(), p.n);
    };
    // The refusal has to come before anything is set: alice's record stays empty and only the
    // assert log tells of the packet.
    titles(512);
    EXPECT_TRUE(Rec(*alice).calls.empty());
    EXPECT_NE(FilesStartingWith("Assert").find("Too many titles"), std::string::npos);
    titles(511);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    const std::string& r = out[0];
    EXPECT_EQ(r.size(), size_t(8 + 2 * 511));
    // Each title takes two bytes behind a head of 8, and the second byte holds the element with
    // flags in its top two bits. Entry 5 becomes 3 | 0xC0 = 0xC3; entry 4 has the same element but
    // type 1, so it stays 3.
    EXPECT_EQ(uint8_t(r[8 + 2 * 5 + 1]), 3 | 0xC0);  // the current title's flags set
    EXPECT_EQ(uint8_t(r[8 + 2 * 4 + 1]), 3);
    int counters = 0;
    for (const auto& c : Rec(*alice).calls) counters += c.rfind("counter ", 0) == 0;
    // The 1024 bytes between the current value at 11 and the count at 1037 hold 128 counters of 8
    // bytes. Mode 0 passes only the flagged ones, here the even numbers, which leaves 64.
    EXPECT_EQ(counters, 64);
    // The current title is set first and the number of titles last, with the counters in between.
    EXPECT_EQ(Rec(*alice).calls.front(), "title 7/3=99");
    EXPECT_EQ(Rec(*alice).calls.back(), "titles 511");
}

TEST_F(PlayerRecords, RestBonusFollowsTheTimeStampAndTheStateAlreadySet) {
    // threshold 3600 s, base 600, step 1800, amount 300, maximum 3000
    const int32_t rest[5] = {3600, 600, 1800, 300, 3000};
    for (int i = 0; i < 5; ++i) g_OrvelCommonParameter.scp_SetParameter(9 + i, rest[i]);
    // The stamps are set relative to the manual clock, which nothing here moves on, so the elapsed
    // seconds are exact.
    const uint32_t now = uint32_t(clock.WallSeconds());
    auto option = [&](uint32_t stamp) {
        Packet p(23);
        p.Put<uint16_t>(0, MakeCommandWord(4, 211));
        p.Put<uint32_t>(4, 501);
        p.Put<uint32_t>(12, stamp);
        p.Put<uint8_t>(22, 1);
        WorldManagerSession s;
        PWM::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(s, p.data(), p.n);
    };
    // Returns the abstate calls and empties the record, so each check sees only what happened
    // since the one before.
    auto abstateCalls = [&] {
        std::vector<std::string> found;
        for (const auto& c : Rec(*alice).calls)
            if (c.rfind("abstate", 0) == 0) found.push_back(c);
        Rec(*alice).calls.clear();
        return found;
    };
    option(now + 100);  // in the future: nothing
    option(now - 100);  // below the threshold: nothing
    EXPECT_TRUE(abstateCalls().empty());
    // 7200 s have passed, 3600 of them beyond the threshold. That is 2 steps of 1800 s, so 2 * 300
    // + 600 = 1200 s, set as 1200000 ms.
    option(now - 3600 - 3600);  // (3600 / 1800 * 300 + 600) s
    EXPECT_EQ(abstateCalls(), std::vector<std::string>{"abstate 345 1200000"});
    // Already resting: remaining time plus (3600 / 1800 + 1) * 300 s, capped at 3000 s.
    states.has345 = true;
    // 1000 ms left plus 3 * 300 s gives 901000 ms; the base of 600 s is not added to a state
    // already running.
    states.remain345 = 1000;
    option(now - 3600 - 3600);
    EXPECT_EQ(abstateCalls(), std::vector<std::string>{"abstate 345 901000"});
    // 2900000 + 900000 ms would be 3800000, so the maximum of 3000 s applies.
    states.remain345 = 2900000;
    option(now - 3600 - 3600);
    EXPECT_EQ(abstateCalls(), std::vector<std::string>{"abstate 345 3000000"});
}

TEST_F(PlayerRecords, KickoffRemovesTheFirstPlayerOfTheUserOnly) {
    Packet p(12);
    p.Put<uint16_t>(0, MakeCommandWord(3, 22));
    // No player belongs to user 7777, so the kickoff must neither touch a player nor write to the
    // disconnect log.
    p.Put<uint32_t>(8, 7777);
    WorldManagerSession s;
    PWM::wms_NC_USER_KICKOFFFROMWORLD_CMD(s, p.data(), p.n);
    EXPECT_TRUE(Rec(*alice).calls.empty() && Rec(*bob).calls.empty());
    EXPECT_EQ(FilesStartingWith("MoreDisconnectLog"), "");
    p.Put<uint32_t>(8, 9002);
    // Both commands carry the user number at byte 8, so the same packet serves with only that
    // number changed. The command word stays 3/22, which does not matter as the handler is called
    // directly.
    PWM::wms_NC_USER_CONNECTCUT2ZONE_CMD(s, p.data(), p.n);
    EXPECT_EQ(Rec(*bob).calls, std::vector<std::string>{"banned 0"});
    EXPECT_EQ(SessionOf(bob).zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_TRUE(Rec(*alice).calls.empty());
    EXPECT_NE(FilesStartingWith("MoreDisconnectLog").find("Char From world "), std::string::npos);
}

// No map is loaded: the login map refuses the player, so its default
// coordinates decide.
TEST_F(PlayerRecords, CharacterDataPlacesThePlayerOrSendsItToItsNormalLocation) {
    Packet p(4);
    p.Put<uint16_t>(0, MakeCommandWord(4, 29));
    p.Put<uint16_t>(2, Handle(alice));
    WorldManagerSession s;
    PWM::wms_NC_CHAR_ZONE_CHARDATA_ACK(s, p.data(), p.n);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 244u);
    EXPECT_EQ(uint8_t(out[0][243]), 0x5A);
    // The brief information is set up before the player is marked on the map, and the parameters
    // are calculated only after the marking succeeded; the second round, where it fails, ends
    // without them.
    EXPECT_EQ(Rec(*alice).calls, (std::vector<std::string>{"brief", "markdefault", "parameters"}));
    EXPECT_TRUE(SessionOf(alice).cs_IsMapLoginAnswered());

    // Packets, calls and the answered mark of the first round are cleared, or they would be taken
    // for results of the second.
    alice->sp_OutputBatch().pcb_Clear();
    Rec(*alice).calls.clear();
    SessionOf(alice).cs_SetMapLoginAnswered(false);
    ops.markingDefault = false;
    PWM::wms_NC_CHAR_ZONE_CHARDATA_ACK(s, p.data(), p.n);
    EXPECT_EQ(Rec(*alice).calls, (std::vector<std::string>{"brief", "markdefault"}));
    out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    // Read low byte first, the answer starts with 0x1804, command 6/4. It goes out in place of the
    // 244-byte login answer, and the login stays unanswered.
    EXPECT_EQ(out[0], std::string("\x04\x18\x42\x01\xFF", 5));
    EXPECT_FALSE(SessionOf(alice).cs_IsMapLoginAnswered());

    // Nobody on the handle: logged.
    p.Put<uint16_t>(2, 0xFFF0);
    PWM::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(s, p.data(), p.n);
    EXPECT_NE(FilesStartingWith("Assert").find("wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid Object"),
              std::string::npos);
}

} // namespace
