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
#include "server/ZoneRingPackets.h"
#include "server/ZoneRingPort.h"
#include "server/ZoneServer.h"
#include "support/TempDir.h"
#include "tools/peers/RingPeer.h"

namespace {

struct Operator {
    std::vector<std::string> notices;
    std::vector<RingPlace> moves;
};

class OperatorPort : public ZoneRingPort {
public:
    Operator op;
    std::vector<uint16_t> expRates;
    Player* Me() { return reinterpret_cast<Player*>(&op); }
    Player* som_GetPlayer(uint16_t handle) override { return handle == 5 ? Me() : nullptr; }
    uint16_t so_GetHandle(Player&) override { return 5; }
    uint32_t sp_GetCharNo(Player&) override { return 500; }
    void so_ply_Notice(Player&, const char* text) override { op.notices.push_back(text); }
    void so_ply_BriefLink(Player&, const RingPlace& place) override { op.moves.push_back(place); }
    void fc_SetExpBonusAll(uint16_t rate) override { expRates.push_back(rate); }
};

class ZoneRingE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ZoneRingPort::Install(&port_);
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        ZoneNetwork& net = TheZoneNetwork();
        ASSERT_EQ(net.pool.Start(2, true), 2);
        ASSERT_EQ(net.acceptor.Start(), 1);
        ASSERT_EQ(net.acceptor.Listen_Add("127.0.0.1", 0, ServerInfo::kZoneServer, 16), 1);
        ringPort_ = uint16_t(net.acceptor.sa_ListenPort(ServerInfo::kZoneServer));
        ASSERT_TRUE(a_.Start(1, "127.0.0.1"));
        ASSERT_TRUE(b_.Start(2, "127.0.0.1"));
        g_ZoneIPContainer.zipc_Clear();
        g_ZoneIPContainer.zipc_Store(0, "127.0.0.1", ringPort_);
        g_ZoneIPContainer.zipc_Store(1, "127.0.0.1", a_.Port());
        g_ZoneIPContainer.zipc_Store(2, "127.0.0.1", b_.Port());
        g_ZoneIPContainer.zipc_SetNextZone(0);
        a_.SetNext("127.0.0.1", b_.Port());
        b_.SetNext("127.0.0.1", ringPort_);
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
        for (ZoneBaseSession* s : {static_cast<ZoneBaseSession*>(&net.zoneConnect),
                                   static_cast<ZoneBaseSession*>(&net.zoneListen)}) {
            s->zbs_Close();
            s->zbs_SetState(ZoneBaseSession::kIdle);
        }
        net.zoneConnect.zcs_Reset();
        net.pool.Stop();
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        ZoneRingPort::Install(nullptr);
    }
    // Runs the server's connection steps until done or ten seconds pass.
    bool Pump(const std::function<bool()>& done, int ms = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            TheZoneServer().zs_connect();
            TheZoneServer().zs_RingParse();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool NoticeCount(size_t n) { return port_.op.notices.size() >= n; }

    zone_test::ScopedTempDir dir_;
    OperatorPort port_;
    peers::RingPeer a_, b_;
    uint16_t ringPort_ = 0;
};

TEST_F(ZoneRingE2ETest, RequestsTravelRoundThreeZonesAndComeBack) {
    ZoneRing_LinkTest(port_.Me());
    ASSERT_TRUE(Pump([&] { return NoticeCount(4); }));
    std::vector<std::string> linkTest = {"3 mechines travel complete", "127.0.0.1", "127.0.0.1", "127.0.0.1"};
    EXPECT_EQ(port_.op.notices, linkTest);
    EXPECT_TRUE(b_.HasNext());  // zone 2 reached this zone's ring port

    char find[29] = {};
    memcpy(find + 9, Name5("Carol").fn_Bytes, 20);
    g_ZoneRingPacketFindPlayer.zrpb_Request(port_.Me(), find, 29);
    ASSERT_TRUE(Pump([&] { return NoticeCount(5); }));
    EXPECT_EQ(port_.op.notices[4], "Carol is at Rou 100/200");
    ASSERT_EQ(port_.op.moves.size(), 1u);
    EXPECT_EQ(port_.op.moves[0].map, Name3("Rou"));

    memcpy(find + 9, Name5("Dave").fn_Bytes, 20);  // in zone 1, not in game
    g_ZoneRingPacketFindPlayer.zrpb_Request(port_.Me(), find, 29);
    ASSERT_TRUE(Pump([&] { return NoticeCount(6); }));
    EXPECT_EQ(port_.op.notices[5], "Dave is not in game");

    char summon[49] = {};
    memcpy(summon + 9, Name5("Carol").fn_Bytes, 20);
    memcpy(summon + 29, Name3("Eld").fn_Bytes, 12);
    g_ZoneRingPacketSummonPlayer.zrpb_Request(port_.Me(), summon, 49);
    ASSERT_TRUE(Pump([&] { return !b_.Events().empty(); }));
    EXPECT_EQ(b_.Events()[0].what, "summon");

    char kick[30] = {};
    memcpy(kick + 10, Name5("Carol").fn_Bytes, 20);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(port_.Me(), kick, 30);
    ASSERT_TRUE(Pump([&] { return NoticeCount(7); }));
    EXPECT_EQ(port_.op.notices[6], "Carol is banned");
    EXPECT_EQ(b_.Events()[1].what, "kick");
    EXPECT_EQ(b_.Events()[1].value, 1675);

    char bonus[11] = {};
    uint16_t rate = 1500;
    memcpy(bonus + 9, &rate, 2);
    g_ZoneRingPacketExpBonus.zrpb_Request(port_.Me(), bonus, 11);
    ASSERT_TRUE(Pump([&] { return a_.Events().size() == 1 && b_.Events().size() == 3; }));
    // Give a stray second round the chance to show up.
    Pump([] { return false; }, 300);
    EXPECT_EQ(port_.expRates, std::vector<uint16_t>{1500});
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
    ASSERT_TRUE(platform::net::ConnectTimeout(s, remote, 2000));
    ASSERT_TRUE(Pump([&] { return platform::net::PollReadable(s, 0) != 0; }));
    char byte;
    EXPECT_LE(recv(s, &byte, 1, 0), 0);  // closed by the server
    platform::net::Close(s);
    // The listen session holds the previous zone (or nobody), never the stranger.
    ZoneListenSession& listen = TheZoneNetwork().zoneListen;
    if (listen.zbs_GetState() != ZoneBaseSession::kIdle) {
        EXPECT_EQ(listen.PeerAddress().Byte(3), 1);
    }
    std::string logs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::current_path()))
        if (e.is_regular_file()) logs += zone_test::ReadFile(e.path());
    EXPECT_NE(logs.find("ZoneLis refused 127.0.0.2"), std::string::npos);
}

} // namespace
