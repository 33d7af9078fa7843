// The link sets' bookkeeping and the database and world-manager handlers,
// against a fake of what the game above the server answers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "server/ClientSession.h"
#include "server/CurrentServerTime.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/LinkPort.h"
#include "server/PingTest.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "support/TempDir.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

std::string FilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

struct FakePlayer {
    uint16_t handle = 0;
    uint32_t charNo = 0;
    uint32_t userNo = 0;
    bool gone = false;
    bool applyOk = true;
    bool has345 = false;
    uint32_t remain345 = 0;
    PingItem item;
    bool hasItem = false;
    ClientSession* session = nullptr;
    bool marking = true;
    bool markingDefault = true;
    std::vector<std::string> calls;
    std::vector<std::string> packets;
};

// The server code only passes a player's address around and asks the port.
FakePlayer& F(Player& p) { return reinterpret_cast<FakePlayer&>(p); }
Player* P(FakePlayer& f) { return reinterpret_cast<Player*>(&f); }

class FakePort : public LinkPort {
public:
    std::vector<FakePlayer*> players;
    std::vector<std::string> global;
    uint32_t rest[5] = {};

    Player* som_GetPlayer(uint16_t h) override {
        for (auto* f : players)
            if (f->handle == h) return P(*f);
        return nullptr;
    }
    Player* som_FindPlayer(uint32_t c) override {
        for (auto* f : players)
            if (f->charNo == c) return P(*f);
        return nullptr;
    }
    void som_ForEachPlayer(PlayerVisitor v, void* ctx) override {
        for (auto* f : players)
            if (!v(*P(*f), ctx)) return;
    }
    bool sp_IsGone(Player& p) override { return F(p).gone; }
    uint32_t sp_GetCharNo(Player& p) override { return F(p).charNo; }
    uint32_t sp_GetUserNo(Player& p) override { return F(p).userNo; }
    uint16_t so_GetHandle(Player& p) override { return F(p).handle; }
    ClientSession* so_ply_GetClientSession(Player& p) override { return F(p).session; }
    void pcb_Append(Player& p, const ProtocolPacket& out) override {
        F(p).packets.emplace_back(out.pp_Data(), size_t(out.pp_Length()));
    }
    void so_SendErrorCode(Player& p, uint32_t d, uint32_t c, uint16_t code) override {
        Call(p, "error " + std::to_string(d) + "/" + std::to_string(c) + " " + std::to_string(code));
    }
    void so_banning(Player& p, int v) override { Call(p, "banning " + std::to_string(v)); }
    void so_Disconnect(Player& p, int code) override { Call(p, "disconnect " + std::to_string(code)); }
    bool icl_Apply_N_Free(Player& p, uint16_t i) override {
        Call(p, "apply " + std::to_string(i));
        return F(p).applyOk;
    }
    void icl_Free(Player& p, uint16_t i) override { Call(p, "free " + std::to_string(i)); }
    void so_ply_NpcReaction(Player& p, int v) override { Call(p, "npc " + std::to_string(v)); }
    void sp_SetItemMoneyBuyWaiting(Player& p, int v) override { Call(p, "moneybuywait " + std::to_string(v)); }
    void sp_SetMoverUpgradeWaiting(Player& p, int v) override { Call(p, "moverwait " + std::to_string(v)); }
    void so_ply_InitFreeStat(Player& p) override { Call(p, "initfreestat"); }
    void sp_ClearFreeStatWaiting(Player& p) override { Call(p, "freestatwait 0"); }
    void sp_SetupBriefInfo(Player& p) override { Call(p, "brief"); }
    bool so_MapMarking(Player& p) override {
        Call(p, "mark");
        return F(p).marking;
    }
    bool so_MapMarkingAtDefaultCoord(Player& p) override {
        Call(p, "markdefault");
        return F(p).markingDefault;
    }
    void so_Unmark(Player& p, int a, int b, int c) override {
        Call(p, "unmark " + std::to_string(a) + std::to_string(b) + std::to_string(c));
    }
    void so_ply_ToNormalLoc(Player& p, int v) override { Call(p, "normalloc " + std::to_string(v)); }
    void so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(Player&, char* out) override { memset(out, 0x5A, 242); }
    void ct_SetCurrent(Player& p, uint8_t t, uint8_t e, uint16_t v) override {
        Call(p, "title " + std::to_string(t) + "/" + std::to_string(e) + "=" + std::to_string(v));
    }
    void ct_SetCounter(Player& p, int i, uint64_t) override { Call(p, "counter " + std::to_string(i)); }
    bool ct_CounterFlag(int i) override { return i % 2 == 0; }
    void ct_SetTitleCount(Player& p, int n) override { Call(p, "titles " + std::to_string(n)); }
    void scp_RestBonus(uint32_t out[5]) override { memcpy(out, rest, sizeof rest); }
    bool so_AbstateRemain(Player& p, uint16_t, uint32_t* ms) override {
        *ms = F(p).remain345;
        return F(p).has345;
    }
    bool so_SetAbstateForMs(Player& p, uint16_t i, uint32_t ms) override {
        Call(p, "abstate " + std::to_string(i) + " " + std::to_string(ms));
        return true;
    }
    bool sp_PingItem(Player& p, PingItem* out) override {
        *out = F(p).item;
        return F(p).hasItem;
    }
    void sp_PingItemAdvance(Player& p) override { Call(p, "pingadvance"); }

    void Call(Player& p, const std::string& s) { F(p).calls.push_back(s); }
};

class LinkHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        g_ServerClock = ServerClock();
        g_WorldTimeRecord = WorldTimeRecord();
        LinkPort_Install(&port_);
        port_.players = {&alice_, &bob_};
        alice_.handle = 8001;
        alice_.charNo = 501;
        alice_.userNo = 9001;
        bob_.handle = 8002;
        bob_.charNo = 502;
        bob_.userNo = 9002;
        GameDBLinks().sls_Reset();
        GameLogLinks().sls_Reset();
        WorldManagerLinks().sls_Reset();
    }
    void TearDown() override {
        LinkPort_Install(nullptr);
        platform::SetClock(nullptr);
        g_ServerClock = ServerClock();
        g_WorldTimeRecord = WorldTimeRecord();
    }

    // A packet of exactly n bytes (command word first), so that a read past
    // it is caught by the address sanitizer.
    struct Packet {
        std::unique_ptr<char[]> bytes;
        int n;
        explicit Packet(int length) : bytes(new char[size_t(length)]()), n(length) {}
        template <class T>
        void Put(int at, T v) {
            memcpy(bytes.get() + at, &v, sizeof v);
        }
        char* data() { return bytes.get(); }
    };

    platform::ManualClock clock_;
    zone_test::ScopedTempDir dir_;
    FakePort port_;
    FakePlayer alice_, bob_;
};

TEST_F(LinkHandlerTest, SendsRotateOverTheConnectedVerifiedLinksAndFailWithoutOne) {
    auto& set = GameDBLinks();
    EXPECT_EQ(set.sls_GetSession(), nullptr);
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    out.pp_SetProtocol(2, 5);
    out.pp_SetPacketLen(2);
    EXPECT_FALSE(set.sls_SendPacket(out));

    for (int i : {0, 2}) {
        set.sls_Session(i).zbs_SetState(ZoneBaseSession::kConnected);
        set.sls_SetVerified(set.sls_Session(i));
    }
    // Link 1 is connected but not verified, link 3 verified but closed.
    set.sls_Session(1).zbs_SetState(ZoneBaseSession::kConnected);
    set.sls_SetVerified(set.sls_Session(3));
    set.sls_SetIndex(0);
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(2));
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(0));
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(2));

    GameDBSession stranger;
    set.sls_SetVerified(stranger);
    EXPECT_NE(FilesStartingWith("SocketMultiplicateLog").find("Varification error4"), std::string::npos);
    EXPECT_EQ(set.sls_Entry(1).verified, 0);
}

TEST_F(LinkHandlerTest, ACutLinkWaitsItsDelayAndTheWalkStopsAtTheFirstLinkNotDue) {
    g_ServerClock.tick = 1000;
    auto& db = GameDBLinks();
    db.sls_Session(1).zbs_SetState(ZoneBaseSession::kClosing);
    db.sls_Entry(1).verified = 1;
    db.sls_CloseClosing("DB");
    EXPECT_EQ(db.sls_Session(1).zbs_GetState(), ZoneBaseSession::kIdle);
    EXPECT_EQ(db.sls_Entry(1).reconnectTick, 1200u);
    EXPECT_EQ(db.sls_Entry(1).verified, 0);
    auto& log = GameLogLinks();
    log.sls_Session(0).zbs_SetState(ZoneBaseSession::kClosing);
    log.sls_CloseClosing("Log");
    EXPECT_EQ(log.sls_Entry(0).reconnectTick, 7000u);
    std::string text = FilesStartingWith("SocketMultiplicateLog");
    EXPECT_NE(text.find("DB Close during SESSION_STATUS_CLOSEING 1"), std::string::npos);
    EXPECT_NE(text.find("Log Close during SESSION_STATUS_CLOSEING 0"), std::string::npos);

    // Every link down; link 0 not due: nothing is tried this round.
    ZoneServer zs;
    db.sls_Entry(0).reconnectTick = 1100;
    for (int i = 1; i < 4; ++i) db.sls_Entry(i).reconnectTick = 0;
    db.sls_Reconnect("DB", zs, 2);
    EXPECT_EQ(FilesStartingWith("SocketMultiplicateLog").find("try reconnect"), std::string::npos);
    // Once it is due every link is tried once (no peer is known: each fails,
    // and each waits 12 ticks before its next try).
    g_ServerClock.tick = 1100;
    db.sls_Reconnect("DB", zs, 2);
    text = FilesStartingWith("SocketMultiplicateLog");
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(text.find("DB Socket cut - try reconnect " + std::to_string(i) + " : reconnect fail"),
                  std::string::npos);
    EXPECT_EQ(db.sls_Entry(3).reconnectTick, 1112u);
    EXPECT_NE(FilesStartingWith("Assert").find("No serverinfo for connect to server"), std::string::npos);

    // The clock's restart moves the reconnect ticks with it.
    g_ServerClock.sc_RestartOnce();
    EXPECT_EQ(db.sls_Entry(1).reconnectTick, 12u);
}

TEST_F(LinkHandlerTest, ItemMoneyPurchaseAppliesOrFreesForTheSameCharacterOnly) {
    auto ack = [&](uint16_t handle, uint32_t charNo, uint16_t result) {
        Packet p(12);
        p.Put<uint16_t>(0, MakeCommandWord(13, 178));
        p.Put<uint16_t>(2, 7);
        p.Put<uint32_t>(4, charNo);
        p.Put<uint16_t>(8, handle);
        p.Put<uint16_t>(10, result);
        GameDBSession s;
        GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(s, p.data(), p.n);
    };
    ack(8001, 501, 12864);
    EXPECT_EQ(alice_.calls, (std::vector<std::string>{"apply 7", "error 12/4 513", "npc 1", "moneybuywait 0"}));
    alice_.calls.clear();
    ack(8001, 501, 1);
    EXPECT_EQ(alice_.calls, (std::vector<std::string>{"error 12/4 12865", "free 7", "npc 1", "moneybuywait 0"}));
    alice_.calls.clear();
    // Another character on the handle, or nobody: nothing happens.
    ack(8001, 502, 12864);
    ack(8009, 501, 12864);
    EXPECT_TRUE(alice_.calls.empty());
    EXPECT_TRUE(bob_.calls.empty());
    // Nothing applied: the lock index goes to the lock log.
    alice_.applyOk = false;
    ack(8001, 501, 12864);
    EXPECT_NE(FilesStartingWith("LockIndexLog").find("GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK : 7"),
              std::string::npos);
}

TEST_F(LinkHandlerTest, MoverUpgradeAnswersWithTheAcknowledgementsBytes) {
    Packet p(117);
    p.Put<uint16_t>(0, MakeCommandWord(13, 173));
    p.Put<uint16_t>(2, 3);
    p.Put<uint32_t>(4, 502);
    p.Put<uint16_t>(8, 8002);
    p.Put<uint16_t>(10, 12848);
    p.Put<uint8_t>(12, 0x11);
    p.Put<uint8_t>(13, 0x22);
    p.Put<uint16_t>(14, 0x4433);
    for (int i = 0; i < 101; ++i) p.data()[16 + i] = char(i);
    GameDBSession s;
    GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK(s, p.data(), p.n);
    ASSERT_EQ(bob_.packets.size(), 1u);
    const std::string& r = bob_.packets[0];
    ASSERT_EQ(r.size(), 110u);
    EXPECT_EQ(uint16_t(uint8_t(r[0]) | uint8_t(r[1]) << 8), MakeCommandWord(12, 82));
    EXPECT_EQ(uint8_t(r[2]) | uint8_t(r[3]) << 8, 12840);
    EXPECT_EQ(std::string(r.data() + 4, 5), std::string("\x00\x11\x22\x33\x44", 5));
    EXPECT_EQ(r[9], 0);
    EXPECT_EQ(r[109], char(100));
    EXPECT_EQ(bob_.calls, (std::vector<std::string>{"apply 3", "moverwait 0"}));
}

TEST_F(LinkHandlerTest, EveryHandlerDropsAPacketShorterThanItsLayout) {
    using DB = GameDBSession;
    using WM = WorldManagerSession;
    struct DBCase {
        void (*handler)(GameDBSession&, NETCOMMAND*, int);
        int need;
    };
    const DBCase db[] = {
        {&DB::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK, 10},  {&DB::NC_CHAR_TUTORIAL_STEP_SAVE_ACK, 11},
        {&DB::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK, 8}, {&DB::gds_NC_ITEMDB_MOVER_UPGRADE_ACK, 117},
        {&DB::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK, 116},  {&DB::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK, 12},
        {&DB::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK, 12}, {&DB::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, 12},
        {&DB::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK, 10},
        {&DB::gds_NC_ITEMDB_CLASS_CHANGE_ACK, 12},      {&DB::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK, 25},
        {&DB::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK, 30}, {&DB::gds_NC_ITEMDB_MIX_ITEM_ACK, 12},
        {&DB::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK, 17},  {&PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB, 92},
        {&PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, 132},
        {&PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, 60},
    };
    struct WMCase {
        void (*handler)(WorldManagerSession&, NETCOMMAND*, int);
        int need;
    };
    const WMCase wm[] = {
        {&WM::wms_NC_MISC_TIMEFROMWORLD_CMD, 38},         {&WM::wms_NC_MISC_WHSHANDLEREPAIR_CMD, 12},
        {&WM::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD, 26}, {&WM::wms_Packet_2_106, 34},
        {&WM::wms_Packet_2_107, 34},                      {&WM::wms_NC_USER_KICKOFFFROMWORLD_CMD, 12},
        {&WM::wms_NC_USER_CONNECTCUT2ZONE_CMD, 12},       {&WM::wms_NC_CHAR_ZONE_CHARDATA_ACK, 4},
        {&WM::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK, 4},      {&WM::wms_NC_CHAR_ZONE_CHARTITLE_CMD, 1039},
        {&WM::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD, 23},    {&WM::wms_NC_CHAR_SUPPORT_REWARD_CMD, 10},
        {&WM::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD, 58}, {&WM::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD, 8},
        {&WM::wms_NC_QUEST_RESET_TIME_ZONE_CMD, 6},       {&WM::wms_NC_CT_CHARTTING_CMD, 4},
        {&WM::wms_NC_CT_ADD_FRIEND_CMD, 10},              {&WM::wms_NC_MOVER_LINKDATA_ZONE_CMD, 34},
        {&PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, 60}, {&PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE, 36},
    };
    // Every field points at a player who would react to anything.
    auto fill = [](Packet& p) {
        for (int i = 2; i + 1 < p.n; i += 2) p.Put<uint16_t>(i, 8001);
    };
    GameDBSession dbs;
    for (const auto& c : db) {
        Packet p(c.need - 1);
        fill(p);
        c.handler(dbs, p.data(), p.n);
    }
    WorldManagerSession wms;
    for (const auto& c : wm) {
        Packet p(c.need - 1);
        fill(p);
        c.handler(wms, p.data(), p.n);
    }
    EXPECT_TRUE(alice_.calls.empty());
    EXPECT_TRUE(alice_.packets.empty());
    std::string failures = FilesStartingWith("Assert");
    size_t count = 0;
    for (size_t at = failures.find("Short packet"); at != std::string::npos; at = failures.find("Short packet", at + 1))
        ++count;
    EXPECT_EQ(count, std::size(db) + std::size(wm));
}

TEST_F(LinkHandlerTest, TitlesUpTo511AreTakenAnd512Refused) {
    auto titles = [&](int count) {
        Packet p(1039 + 2 * count);
        p.Put<uint16_t>(0, MakeCommandWord(4, 49));
        p.Put<uint16_t>(2, 8001);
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
        WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD(s, p.data(), p.n);
    };
    titles(512);
    EXPECT_TRUE(alice_.calls.empty());
    EXPECT_NE(FilesStartingWith("Assert").find("Too many titles"), std::string::npos);
    titles(511);
    ASSERT_EQ(alice_.packets.size(), 1u);
    const std::string& r = alice_.packets[0];
    EXPECT_EQ(r.size(), size_t(8 + 2 * 511));
    EXPECT_EQ(uint8_t(r[8 + 2 * 5 + 1]), 3 | 0xC0);  // the current title's flags set
    EXPECT_EQ(uint8_t(r[8 + 2 * 4 + 1]), 3);
    int counters = 0;
    for (const auto& c : alice_.calls) counters += c.rfind("counter ", 0) == 0;
    EXPECT_EQ(counters, 64);
    EXPECT_EQ(alice_.calls.back(), "titles 511");
}

TEST_F(LinkHandlerTest, RestBonusFollowsTheTimeStampAndTheStateAlreadySet) {
    // threshold 3600 s, base 600, step 1800, amount 300, maximum 3000
    uint32_t rest[5] = {3600, 600, 1800, 300, 3000};
    memcpy(port_.rest, rest, sizeof rest);
    const uint32_t now = uint32_t(clock_.WallSeconds());
    auto option = [&](uint32_t stamp) {
        Packet p(23);
        p.Put<uint16_t>(0, MakeCommandWord(4, 211));
        p.Put<uint32_t>(4, 501);
        p.Put<uint32_t>(12, stamp);
        p.Put<uint8_t>(22, 1);
        WorldManagerSession s;
        WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(s, p.data(), p.n);
    };
    option(now + 100);  // in the future: nothing
    option(now - 100);  // below the threshold: nothing
    EXPECT_TRUE(alice_.calls.empty());
    option(now - 3600 - 3600);  // (3600 / 1800 * 300 + 600) s
    ASSERT_EQ(alice_.calls.size(), 1u);
    EXPECT_EQ(alice_.calls[0], "abstate 345 1200000");
    alice_.calls.clear();
    // Already resting: remaining time plus (3600 / 1800 + 1) * 300 s, capped at 3000 s.
    alice_.has345 = true;
    alice_.remain345 = 1000;
    option(now - 3600 - 3600);
    EXPECT_EQ(alice_.calls.at(0), "abstate 345 901000");
    alice_.calls.clear();
    alice_.remain345 = 2900000;
    option(now - 3600 - 3600);
    EXPECT_EQ(alice_.calls.at(0), "abstate 345 3000000");
}

TEST_F(LinkHandlerTest, KickoffRemovesTheFirstPlayerOfTheUserOnly) {
    Packet p(12);
    p.Put<uint16_t>(0, MakeCommandWord(3, 22));
    p.Put<uint32_t>(8, 7777);
    WorldManagerSession s;
    WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD(s, p.data(), p.n);
    EXPECT_TRUE(alice_.calls.empty() && bob_.calls.empty());
    EXPECT_EQ(FilesStartingWith("MoreDisconnectLog"), "");
    p.Put<uint32_t>(8, 9002);
    WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD(s, p.data(), p.n);
    EXPECT_EQ(bob_.calls, std::vector<std::string>{"banning 1"});
    EXPECT_NE(FilesStartingWith("MoreDisconnectLog").find("Char From world "), std::string::npos);
}

TEST_F(LinkHandlerTest, CharacterDataPlacesThePlayerOrSendsItToItsNormalLocation) {
    ClientSession session;
    alice_.session = &session;
    Packet p(4);
    p.Put<uint16_t>(0, MakeCommandWord(4, 29));
    p.Put<uint16_t>(2, 8001);
    WorldManagerSession s;
    WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK(s, p.data(), p.n);
    ASSERT_EQ(alice_.packets.size(), 1u);
    EXPECT_EQ(alice_.packets[0].size(), 244u);
    EXPECT_EQ(uint8_t(alice_.packets[0][243]), 0x5A);
    EXPECT_TRUE(session.cs_IsMapLoginAnswered());

    alice_.packets.clear();
    alice_.calls.clear();
    session.cs_SetMapLoginAnswered(false);
    alice_.marking = alice_.markingDefault = false;
    WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK(s, p.data(), p.n);
    EXPECT_EQ(alice_.calls,
              (std::vector<std::string>{"brief", "mark", "unmark 013", "markdefault", "normalloc 2"}));
    ASSERT_EQ(alice_.packets.size(), 1u);
    EXPECT_EQ(alice_.packets[0], std::string("\x04\x18\x42\x01\xFF", 5));
    EXPECT_FALSE(session.cs_IsMapLoginAnswered());

    // Nobody on the handle: logged.
    p.Put<uint16_t>(2, 8100);
    WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(s, p.data(), p.n);
    EXPECT_NE(FilesStartingWith("Assert").find("wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid Object"),
              std::string::npos);
}

TEST_F(LinkHandlerTest, TimeMessageSetsTheOffsetOnceRestartsTheClockAndLeavesTheHostClock) {
    // The machine says 11:59:30; the world says 12:00:00.
    struct tm local = platform::LocalTime();
    local.tm_hour = 11;
    local.tm_min = 59;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    clock_.SetWall(mktime(&local));
    struct tm world = local;
    world.tm_hour = 12;
    world.tm_min = 0;
    world.tm_sec = 0;
    mktime(&world);
    auto message = [&](const struct tm& t) {
        Packet p(38);
        p.Put<uint16_t>(0, MakeCommandWord(2, 33));
        int32_t f[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
        memcpy(p.data() + 2, f, sizeof f);
        WorldManagerSession s;
        WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD(s, p.data(), p.n);
    };
    g_ServerClock.tick = 5000;
    message(world);
    EXPECT_EQ(g_WorldTimeRecord.offset, 30);
    EXPECT_EQ(CurrentServerTime(), int32_t(clock_.WallSeconds()) + 30);
    EXPECT_EQ(g_ServerClock.tick, 0u);
    EXPECT_EQ(platform::NowSeconds(), mktime(&local));  // the machine keeps its time

    g_ServerClock.tick = 300;
    world.tm_min = 1;
    message(world);
    EXPECT_EQ(g_WorldTimeRecord.offset, 90);
    EXPECT_EQ(g_ServerClock.tick, 300u);  // no second restart
    int32_t out = 0;
    EXPECT_EQ(CurrentServerTime(&out), out);
    EXPECT_EQ(out, int32_t(clock_.WallSeconds()) + 90);
}

TEST_F(LinkHandlerTest, DatabasePingAnswerAdvancesTheTestItemAndGoesToThePlayer) {
    Packet p(92);
    p.Put<uint16_t>(0, MakeCommandWord(2, 18));
    for (int i = 2; i < 92; ++i) p.data()[i] = char(i);
    p.Put<uint16_t>(14, 8002);
    GameDBSession s;
    PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(s, p.data(), p.n);
    EXPECT_TRUE(bob_.packets.empty());  // no test item in cell 0
    bob_.hasItem = true;
    bob_.item.id = 2505;
    clock_.SetMonotonic(0x01020304);
    PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(s, p.data(), p.n);
    ASSERT_EQ(bob_.packets.size(), 1u);
    const std::string& r = bob_.packets[0];
    ASSERT_EQ(r.size(), 92u);
    EXPECT_EQ(std::string(r.data() + 20, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(std::string(r.data() + 24, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(r[19], char(19));
    EXPECT_EQ(r[91], char(91));
    EXPECT_EQ(bob_.calls, std::vector<std::string>{"pingadvance"});
}

} // namespace
