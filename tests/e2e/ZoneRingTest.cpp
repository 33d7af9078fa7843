// A ring of three zones over loopback: this server as zone 0 and two ring
// peers as zones 1 and 2. Find, summon, kick, bonus and the link test go
// round and come back; the ring port refuses any address but the previous
// zone's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetSocket.h"
#include "server/PacketRegistry.h"
#include "server/ServerInfo.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "support/TempDir.h"
#include "tools/peers/RingPeer.h"
#include "world/BehaviourTestSupport.h"
#include "world/PlayerRing.h"
#include "world/WorldPacketHandlers.h"
#include "world/WorldServiceImpl.h"

namespace zone_ring_test {

namespace {

using namespace behaviour_test;

// What the operator is told.
class OperatorOps : public TestPlayerOps {};

// The server's network steps run inside the test process, with a_ as zone 1 and b_ as zone 2, so
// the ring is this zone, a_, b_ and back to this zone. The server side advances only while Pump
// runs. The network, packet registry, address table and installed world service are shared by the
// process, so TearDown has to put them back for the next test.
class ZoneRingE2ETest : public ::testing::Test {
protected:
    ZoneRingE2ETest() {
        z.MapTable({{"Start", 1, 700, 10, 20}, {"Rou", 2, 700, 10, 20}});
        z.Block("Start", 2000, 2000);
        z.Block("Rou", 2000, 2000);
        z.Fields({map_test::OneMap("Start", 1), map_test::OneMap("Rou", 2)});
        // gtest's fatal assertions cannot be used in a constructor, so the outcome is kept here
        // and SetUp asserts on it. A null answer from Load is success.
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        InstallWorldService();
        op_ = taken_.Enter(Map("Start"));
        ASSERT_NE(op_, nullptr);
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        WorldPackets_Register();
        ZoneNetwork& net = TheZoneNetwork();
        ASSERT_EQ(net.pool.Start(2, true), 2);
        ASSERT_EQ(net.acceptor.Start(), 1);
        // Port 0 lets the system pick a free port. The real one is read back on the next line,
        // because both the address table and b_ need it.
        ASSERT_EQ(net.acceptor.Listen_Add("127.0.0.1", 0, ServerInfo::kZoneServer, 16), 1);
        ringPort_ = uint16_t(net.acceptor.sa_ListenPort(ServerInfo::kZoneServer));
        ASSERT_TRUE(a_.Start(1, "127.0.0.1"));
        ASSERT_TRUE(b_.Start(2, "127.0.0.1"));
        // The table is indexed by zone number, and the peers' ports are read only after their
        // Start. With 0, this zone's own number, given to zipc_SetNextZone, the link goes out to
        // zone 1.
        g_ZoneIPContainer.zipc_Clear();
        g_ZoneIPContainer.zipc_Store(0, "127.0.0.1", ringPort_);
        g_ZoneIPContainer.zipc_Store(1, "127.0.0.1", a_.Port());
        g_ZoneIPContainer.zipc_Store(2, "127.0.0.1", b_.Port());
        g_ZoneIPContainer.zipc_SetNextZone(0);
        // Closes the circle: zone 1 passes on to zone 2, and zone 2 passes back to this zone's
        // ring port.
        a_.SetNext("127.0.0.1", b_.Port());
        b_.SetNext("127.0.0.1", ringPort_);
        // Carol is in zone 2, so a request for her has to pass through zone 1 first.
        peers::RingPeer::Player carol;
        carol.map = "Rou", carol.x = 100, carol.y = 200;
        b_.AddPlayer("Carol", carol);
        peers::RingPeer::Player dave;
        dave.inGame = false;
        a_.AddPlayer("Dave", dave);
    }
    void TearDown() override {
        ZoneNetwork& net = TheZoneNetwork();
        a_.Stop();
        b_.Stop();
        net.acceptor.Stop();
        // The network object outlives the fixture, so both ring sessions are closed and set idle;
        // otherwise the next test would start with this one's links.
        for (ZoneBaseSession* s : {static_cast<ZoneBaseSession*>(&net.zoneConnect),
                                   static_cast<ZoneBaseSession*>(&net.zoneListen)}) {
            s->zbs_Close();
            s->zbs_SetState(ZoneBaseSession::kIdle);
        }
        net.zoneConnect.zcs_Reset();
        net.pool.Stop();
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        // The objects are freed while the world service and the fields they were entered under are
        // still installed.
        taken_.FreeAll();
        WorldService::Install(nullptr);
        ZoneFields_Set(nullptr);
    }
    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    const std::vector<std::string>& Notices() const { return ops_.notices; }
    // The experience rate every map of this zone has.
    std::vector<int32_t> ExpRates() const {
        std::vector<int32_t> rates;
        for (const char* name : {"Start", "Rou"}) rates.push_back(BonusRates(*Map(name)).first);
        return rates;
    }
    // Runs the server's connection steps until done or thirty seconds pass
    // (a loaded machine running every test at once is slow).
    bool Pump(const std::function<bool()>& done, int ms = 30000) {
        // The condition is checked after each round of steps, so at least one round runs even when
        // it already holds. A condition that stays false simply keeps the server running for the
        // given time.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            TheZoneServer().zs_connect();
            TheZoneServer().zs_RingParse();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Notices accumulate over a test, so n is the running total and not the number since the last
    // request.
    bool NoticeCount(size_t n) { return Notices().size() >= n; }

    zone_test::ScopedTempDir dir_;
    map_test::FieldZone z;
    bool loaded = false;
    OperatorOps ops_;
    // Declared after ops_, so it is destroyed first, while the object it points to still exists.
    Installed<player::ObjectOps> guard_{&ops_, {ObjectKind::Player}};
    TakenObjects taken_;
    OrvelObjectClass::OrvelPlayer* op_ = nullptr;
    peers::RingPeer a_, b_;
    uint16_t ringPort_ = 0;
};

// The requests share one ring and one operator, so each step counts on the notices and events left
// by the earlier ones; adding or moving a request shifts the later indexes.
TEST_F(ZoneRingE2ETest, RequestsTravelRoundThreeZonesAndComeBack) {
    PlayerRing::LinkTest(op_);
    ASSERT_TRUE(Pump([&] { return NoticeCount(4); }));
    // One summary line and one address for each of the three zones make the four notices waited
    // for.
    std::vector<std::string> linkTest = {"3 mechines travel complete", "127.0.0.1", "127.0.0.1", "127.0.0.1"};
    EXPECT_EQ(Notices(), linkTest);
    EXPECT_TRUE(b_.HasNext());  // zone 2 reached this zone's ring port

    // The 20-byte name starts at offset 9, which gives 9 + 20 = 29 bytes.
    char find[29] = {};
    memcpy(find + 9, Name5("Carol").fn_Bytes, 20);
    g_ZoneRingPacketFindPlayer.zrpb_Request(op_, find, 29);
    ASSERT_TRUE(Pump([&] { return NoticeCount(5); }));
    EXPECT_EQ(Notices()[4], "Carol is at Rou 100/200");
    EXPECT_EQ(op_->so_GetFieldMap(), Map("Rou"));  // moved to the found player's map

    // All 20 name bytes are overwritten, so nothing of the earlier name stays in the reused
    // buffer.
    memcpy(find + 9, Name5("Dave").fn_Bytes, 20);  // in zone 1, not in game
    g_ZoneRingPacketFindPlayer.zrpb_Request(op_, find, 29);
    ASSERT_TRUE(Pump([&] { return NoticeCount(6); }));
    EXPECT_EQ(Notices()[5], "Dave is not in game");

    // Two names follow the first 9 bytes, at 9 and 29. The second fills only 12 bytes, and the
    // last 8 stay zero.
    char summon[49] = {};
    memcpy(summon + 9, Name5("Carol").fn_Bytes, 20);
    memcpy(summon + 29, Name3("Eld").fn_Bytes, 12);
    g_ZoneRingPacketSummonPlayer.zrpb_Request(op_, summon, 49);
    // The wait is on zone 2's event, not on a notice. The finds before it left no event there, so
    // the summon is entry 0.
    ASSERT_TRUE(Pump([&] { return !b_.Events().empty(); }));
    EXPECT_EQ(b_.Events()[0].what, "summon");

    // The name starts at 10 here, one byte later than in the find request.
    char kick[30] = {};
    memcpy(kick + 10, Name5("Carol").fn_Bytes, 20);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(op_, kick, 30);
    ASSERT_TRUE(Pump([&] { return NoticeCount(7); }));
    EXPECT_EQ(Notices()[6], "Carol is banned");
    EXPECT_EQ(b_.Events()[1].what, "kick");
    EXPECT_EQ(b_.Events()[1].value, 1675);

    char bonus[11] = {};
    uint16_t rate = 1500;
    memcpy(bonus + 9, &rate, 2);
    g_ZoneRingPacketExpBonus.zrpb_Request(op_, bonus, 11);
    // This is zone 1's first event, while zone 2 already holds the summon and the kick, hence 1
    // and 3.
    ASSERT_TRUE(Pump([&] { return a_.Events().size() == 1 && b_.Events().size() == 3; }));
    // Give a stray second round the chance to show up.
    Pump([] { return false; }, 300);
    EXPECT_EQ(ExpRates(), (std::vector<int32_t>{1500, 1500}));
    // A second trip round the ring would show as 2 events here and 4 in zone 2.
    EXPECT_EQ(a_.Events().size(), 1u);
    EXPECT_EQ(a_.Events()[0].value, 1500);
    EXPECT_EQ(b_.Events().size(), 3u);
}

TEST_F(ZoneRingE2ETest, TheRingPortTakesOnlyThePreviousZone) {
    // Zone 2 (127.0.0.1) is the previous zone; a connection from 127.0.0.2 is refused.
    int s = platform::net::CreateTcpSocket();
    platform::net::SocketAddress local, remote;
    ASSERT_TRUE(platform::net::MakeAddress("127.0.0.2", 0, &local));
    ASSERT_TRUE(platform::net::MakeAddress("127.0.0.1", ringPort_, &remote));
    ASSERT_TRUE(platform::net::Bind(s, local));
    // The system completes the connection from the listen queue, so success here does not mean
    // that the server accepted the stranger.
    ASSERT_TRUE(platform::net::ConnectTimeout(s, remote, 2000));
    ASSERT_TRUE(Pump([&] { return platform::net::PollReadable(s, 0) != 0; }));
    char byte;
    // An orderly close reads as 0 and a reset as -1, so both pass.
    EXPECT_LE(recv(s, &byte, 1, 0), 0);  // closed by the server
    platform::net::Close(s);
    // The listen session holds the previous zone (or nobody), never the stranger.
    ZoneListenSession& listen = TheZoneNetwork().zoneListen;
    // Zone 2 may not have linked up yet, so an idle session is fine. Otherwise the last address
    // byte tells them apart: 1 for zone 2, 2 for the stranger.
    if (listen.zbs_GetState() != ZoneBaseSession::kIdle) {
        EXPECT_EQ(listen.PeerAddress().Byte(3), 1);
    }
    std::string logs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::current_path()))
        if (e.is_regular_file()) logs += zone_test::ReadFile(e.path());
    EXPECT_NE(logs.find("ZoneLis refused 127.0.0.2"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ZoneRingE2ETest, TheLinkToTheNextZoneWritesItsConnectLines) {
    PlayerRing::LinkTest(op_);
    // The link test comes back only after passing zone 1, so by then this zone's outgoing link has
    // been made.
    ASSERT_TRUE(Pump([&] { return NoticeCount(4); }));
    const std::string bind = TheZoneServer().zs_GetBindAddress();
    // The port is zone 1's, the next zone, and the closing newline makes the match run to the end
    // of the line.
    const std::string at = "[127.0.0.1:" + std::to_string(a_.Port()) + "] bind[" + bind + "]\n";
    const std::string message = zone_test::ReadFile("Message.txt");
    const size_t tried = message.find("Try to connect" + at), done = message.find("Connect Success" + at);
    ASSERT_NE(tried, std::string::npos) << message;
    ASSERT_NE(done, std::string::npos) << message;
    EXPECT_LT(tried, done);
}

} // namespace

}  // namespace zone_ring_test
