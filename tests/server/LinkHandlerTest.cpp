// The link sets' bookkeeping and the database and world-manager handlers
// of the server's own, against a fake of the world's view of the players.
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
#include "server/LineBudget.h"
#include "server/PingTest.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "support/PacketBytes.h"
#include "support/TempDir.h"
#include "world/WorldService.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

// Reads the directory afresh at each call, so a text fetched before a step lacks the lines that
// step writes; tests call it again after acting. Files are joined in no set order, and no match
// gives an empty string, on which find answers npos.
std::string LinkHandlerFilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// Stands behind a Player pointer: the handle is the key for lookup, and packets keeps a copy of
// each packet sent to this player, in order.
struct LinkHandlerFakePlayer {
    uint16_t handle = 0;
    std::vector<std::string> packets;
};

// The server code only passes a player's address around and asks the
// world's service.
LinkHandlerFakePlayer& F(Player& p) { return reinterpret_cast<LinkHandlerFakePlayer&>(p); }
// The inverse of F. The pointer is only an address in disguise and must be turned back with F
// before anything is read through it.
Player* P(LinkHandlerFakePlayer& f) { return reinterpret_cast<Player*>(&f); }

// Answers lookups from its own list and records sends, so a test can tell whether a handler
// reached a player.
class LinkHandlerFakeWorld : public WorldService {
public:
    std::vector<LinkHandlerFakePlayer*> players;
    // Walks the list and returns the first player with the handle, or null for an unknown one.
    Player* som_GetPlayer(uint16_t h) override {
        for (auto* f : players)
            if (f->handle == h) return P(*f);
        return nullptr;
    }
    bool so_IsGone(const Player&) override { return false; }
    void so_SendProtocol(Player& p, const ProtocolPacket& out) override {
        // Copies by explicit length, because packet bytes may hold zeros and the sender may reuse
        // its buffer after the call.
        F(p).packets.emplace_back(out.pp_Data(), size_t(out.pp_Length()));
    }
};

class LinkHandlerTest : public ::testing::Test {
protected:
    // The clocks, the time record and the link sets are shared by the whole process, so each test
    // puts them back to a known state before it starts.
    void SetUp() override {
        platform::SetClock(&clock_);
        g_ServerClock = ServerClock();
        g_WorldTimeRecord = WorldTimeRecord();
        WorldService::Install(&world_);
        world_.players = {&alice_, &bob_};
        // The short-packet test fills its packets with 8001, so this handle must stay equal to
        // that number for its check on alice to mean anything.
        alice_.handle = 8001;
        bob_.handle = 8002;
        GameDBLinks().sls_Reset();
        GameLogLinks().sls_Reset();
        WorldManagerLinks().sls_Reset();
    }
    // The installed world and clock are members of this fixture. They must be unhooked here,
    // before the members are destroyed, or the globals would point at dead objects.
    void TearDown() override {
        WorldService::Install(nullptr);
        platform::SetClock(nullptr);
        g_ServerClock = ServerClock();
        g_WorldTimeRecord = WorldTimeRecord();
    }

    using Packet = zone_test::ExactPacket;

    platform::ManualClock clock_;
    zone_test::ScopedTempDir dir_;
    LinkHandlerFakeWorld world_;
    LinkHandlerFakePlayer alice_, bob_;
};

// A link is picked only when it is both connected and verified; the four links are set up so that
// two lack one condition each.
TEST_F(LinkHandlerTest, SendsRotateOverTheConnectedVerifiedLinksAndFailWithoutOne) {
    auto& set = GameDBLinks();
    // With no usable link the lookup gives null and a send reports false.
    EXPECT_EQ(set.sls_GetSession(), nullptr);
    PacketBuilder<16> out;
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
    // The search begins after the stored index. From 0 it skips link 1 and finds 2, from 2 it
    // skips 3 and wraps to 0, and from 0 it finds 2 again.
    set.sls_SetIndex(0);
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(2));
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(0));
    EXPECT_EQ(set.sls_GetSession(), &set.sls_Session(2));

    // This session belongs to no link of the set. Verifying it writes an error line and leaves
    // link 1, which is connected, unverified.
    GameDBSession stranger;
    set.sls_SetVerified(stranger);
    EXPECT_NE(LinkHandlerFilesStartingWith("SocketMultiplicateLog").find("Varification error4"), std::string::npos);
    EXPECT_EQ(set.sls_Entry(1).verified, 0);
}

// Covers the life of a cut link: closing makes it idle and sets a waiting time, the reconnect walk
// tries it when due, and a clock restart shifts the waiting time.
TEST_F(LinkHandlerTest, ACutLinkWaitsItsDelayAndTheWalkStopsAtTheFirstLinkNotDue) {
    g_ServerClock.tick = 1000;
    auto& db = GameDBLinks();
    db.sls_Session(1).zbs_SetState(ZoneBaseSession::kClosing);
    db.sls_Entry(1).verified = 1;
    db.sls_CloseClosing("DB");
    EXPECT_EQ(db.sls_Session(1).zbs_GetState(), ZoneBaseSession::kIdle);
    // 1000 + 200 ticks. A tick is a tenth of a second, so a cut database link waits 20 seconds.
    EXPECT_EQ(db.sls_Entry(1).reconnectTick, 1200u);
    EXPECT_EQ(db.sls_Entry(1).verified, 0);
    auto& log = GameLogLinks();
    log.sls_Session(0).zbs_SetState(ZoneBaseSession::kClosing);
    log.sls_CloseClosing("Log");
    // 1000 + 6000 ticks: the log link waits ten minutes, so the delay differs between the sets.
    EXPECT_EQ(log.sls_Entry(0).reconnectTick, 7000u);
    std::string text = LinkHandlerFilesStartingWith("SocketMultiplicateLog");
    EXPECT_NE(text.find("DB Close during SESSION_STATUS_CLOSEING 1"), std::string::npos);
    EXPECT_NE(text.find("Log Close during SESSION_STATUS_CLOSEING 0"), std::string::npos);

    // Every link down; link 0 not due: nothing is tried this round.
    ZoneServer zs;
    db.sls_Entry(0).reconnectTick = 1100;
    // Zero makes links 1 to 3 overdue at tick 1000. That no try is logged shows the walk ends at
    // link 0 instead of skipping it.
    for (int i = 1; i < 4; ++i) db.sls_Entry(i).reconnectTick = 0;
    db.sls_Reconnect("DB", zs, 2);
    EXPECT_EQ(LinkHandlerFilesStartingWith("SocketMultiplicateLog").find("try reconnect"), std::string::npos);
    // Once it is due every link is tried once (no peer is known: each fails,
    // and each waits 12 ticks before its next try).
    g_ServerClock.tick = 1100;
    db.sls_Reconnect("DB", zs, 2);
    text = LinkHandlerFilesStartingWith("SocketMultiplicateLog");
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(text.find("DB Socket cut - try reconnect " + std::to_string(i) + " : reconnect fail"),
                  std::string::npos);
    // The failed try at tick 1100 sets the next one at 1100 + 12.
    EXPECT_EQ(db.sls_Entry(3).reconnectTick, 1112u);
    EXPECT_NE(LinkHandlerFilesStartingWith("Assert").find("No serverinfo for connect to server"), std::string::npos);

    // The clock's restart moves the reconnect ticks with it.
    g_ServerClock.sc_RestartOnce();
    // The restart takes the old tick off: 1112 - 1100 = 12. The link still waits 12 ticks, not
    // over a thousand.
    EXPECT_EQ(db.sls_Entry(1).reconnectTick, 12u);
}

// Feeds each listed handler a packet one byte below its layout and expects a failure line and no
// packet to the player.
TEST_F(LinkHandlerTest, EveryHandlerDropsAPacketShorterThanItsLayout) {
    using WM = WorldManagerSession;
    struct DBCase {
        void (*handler)(GameDBSession&, NETCOMMAND*, int);
        // The full layout length in bytes, command word included.
        int need;
    };
    const DBCase db[] = {
        {&PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, 132},
        {&PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, 60},
    };
    struct WMCase {
        void (*handler)(WorldManagerSession&, NETCOMMAND*, int);
        int need;
    };
    // For the time message, 38 is the command word plus nine 32-bit fields, 2 + 9 * 4.
    const WMCase wm[] = {
        {&WM::wms_NC_MISC_TIMEFROMWORLD_CMD, 38},
        {&PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, 60},
        {&PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE, 36},
    };
    // Every field points at a player who would react to anything.
    auto fill = [](Packet& p) {
        // Starts behind the command word and writes whole 16-bit words. The bound keeps the last
        // write inside an odd length: with 35 bytes it ends at offset 33 and leaves byte 34 alone.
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
    EXPECT_TRUE(alice_.packets.empty());
    std::string failures = LinkHandlerFilesStartingWith("Assert");
    size_t count = 0;
    for (size_t at = failures.find("Short packet"); at != std::string::npos; at = failures.find("Short packet", at + 1))
        ++count;
    // One line for each case, 2 + 3 = 5; fewer would mean that a handler took the short packet or
    // dropped it silently.
    EXPECT_EQ(count, std::size(db) + std::size(wm));
}

// A peer flooding packets nobody handles, or short ones, writes the first
// few failure lines of each minute; the count of the rest follows.
TEST_F(LinkHandlerTest, APeerFloodingBadPacketsWritesBoundedLines) {
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    GameDBSession dbs;
    const uint16_t word = MakeCommandWord(63, 1000);
    // Parses one complete short frame per call: length 2, then the command word low byte first,
    // with no body. The reset puts each frame at the start of the buffer, so a thousand calls
    // cannot fill it.
    auto feed = [&] {
        CPacket& p = dbs.Packet();
        p.cp_Reset();
        const char frame[3] = {2, char(word & 0xff), char(word >> 8)};
        memcpy(p.WriteArea(), frame, 3);
        p.cp_AddFill(3);
        dbs.zbs_Parsing(nullptr, 0xFFFF);
    };
    for (int i = 0; i < 1000; ++i) feed();
    std::string failures = LinkHandlerFilesStartingWith("Assert");
    EXPECT_EQ(count(failures, "gds_DummyFunction"), LineBudget::kLinesPerWindow);

    // Short packets of another link draw on that link's own budget.
    WorldManagerSession wms;
    {
        // The handler is called directly here, not through a session's parsing, so the scope names
        // the budget its lines draw on.
        PacketLineScope lines(wms.zbs_Lines());
        // One byte below the 38 the time message needs.
        Packet p(37);
        for (int i = 0; i < 1000; ++i) WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD(wms, p.data(), p.n);
    }
    failures = LinkHandlerFilesStartingWith("Assert");
    EXPECT_EQ(count(failures, "Short packet"), LineBudget::kLinesPerWindow);

    // A minute later: the count of what was held back, then the line.
    clock_.AdvanceMs(LineBudget::kWindowMs);
    feed();
    failures = LinkHandlerFilesStartingWith("Assert");
    EXPECT_EQ(count(failures, "gds_DummyFunction"), LineBudget::kLinesPerWindow + 1);
    // 1000 frames less the 8 lines written in the first window leave 992 held back.
    EXPECT_NE(failures.find("Packet lines held back[992]"), std::string::npos) << failures;
    EXPECT_EQ(count(failures, "Packet lines held back"), 1u);
    // A new connection starts with a full budget.
    dbs.zbs_Lines().lb_Reset();
    for (int i = 0; i < 3; ++i) feed();
    // The 8 lines of the first window, one after the minute and three after the reset make 12.
    EXPECT_EQ(count(LinkHandlerFilesStartingWith("Assert"), "gds_DummyFunction"), LineBudget::kLinesPerWindow + 4);
}

// The world's time is kept as an offset added to the machine's clock; the machine's clock itself
// is not set.
TEST_F(LinkHandlerTest, TimeMessageSetsTheOffsetOnceRestartsTheClockAndLeavesTheHostClock) {
    // The machine says 11:59:30; the world says 12:00:00.
    struct tm local = platform::LocalTime();
    // Today's date is kept and only the time of day replaced. With tm_isdst at -1, mktime works
    // out daylight saving for that moment.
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
    // Lays out the message: the command word at offset 0, then the nine tm fields as 32-bit
    // integers in that order. Each call uses a new session, so what carries over between messages
    // lies in the globals.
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
    // 12:00:00 less 11:59:30.
    EXPECT_EQ(g_WorldTimeRecord.offset, 30);
    EXPECT_EQ(CurrentServerTime(), int32_t(clock_.WallSeconds()) + 30);
    EXPECT_EQ(g_ServerClock.tick, 0u);
    EXPECT_EQ(platform::NowSeconds(), mktime(&local));  // the machine keeps its time

    g_ServerClock.tick = 300;
    // The world now says 12:01:00 while the machine stands still at 11:59:30, so the new message
    // replaces the offset with 90. Only the clock restart is limited to the first message.
    world.tm_min = 1;
    message(world);
    EXPECT_EQ(g_WorldTimeRecord.offset, 90);
    EXPECT_EQ(g_ServerClock.tick, 300u);  // no second restart
    int32_t out = 0;
    EXPECT_EQ(CurrentServerTime(&out), out);
    EXPECT_EQ(out, int32_t(clock_.WallSeconds()) + 90);
}

} // namespace
