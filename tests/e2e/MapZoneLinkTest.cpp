// A player's link to a map of another zone against the test peers: the
// world manager gets 6/11 and 6/13, the game log 50/9, and the world
// manager's answer 6/14 reaches the client as 6/10. A zone whose server
// record is gone is refused before anything leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/PacketRegistry.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "support/ServerInfoText.h"
#include "support/TempDir.h"
#include "tools/peers/ServerPeer.h"
#include "world/BehaviourTestSupport.h"
#include "world/WorldPacketHandlers.h"

namespace map_zone_link_test {

namespace {

using namespace behaviour_test;
using peers::ServerPeer;

// Stands in for the player's connection: whatever the zone writes is appended to one string, so
// frame boundaries are lost and a test must read them from the length bytes. Writing and reading
// take the same lock, so they may come from different threads, and Written hands back a copy.
class CapturingClient : public ClientSession {
public:
    int zbs_Write(const void* data, uint32_t length) override {
        std::lock_guard<std::mutex> hold(lock);
        written.append(static_cast<const char*>(data), length);
        return 1;
    }
    std::string Written() {
        std::lock_guard<std::mutex> hold(lock);
        return written;
    }
    std::mutex lock;
    std::string written;
};

// Gives the object's raw bytes in the machine's own order, so the template suits only plain
// values. On a little-endian machine uint16_t(0x4321) becomes 21 43.
template <class T>
std::string MapZoneLinkBytes(const T& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

class MapZoneLink : public ::testing::Test {
protected:
    // The order matters: the peers listen before ReadInfo writes their ports into the server file,
    // and the packet handlers are registered before the first round parses anything. The player is
    // set up only when the links to all three peers are verified, so a test can send at once.
    void SetUp() override {
        g_ServerClock = ServerClock();
        g_ServerClock.sc_Init();
        for (ServerPeer* p : {&db_, &log_, &wm_}) ASSERT_TRUE(p->Start("127.0.0.1", 0));
        ASSERT_EQ(TheZoneNetwork().pool.Start(2, true), 2);
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        WorldPackets_Register();
        ResetLinks();
        ASSERT_TRUE(zone_.loaded);
        ReadInfo();
        ASSERT_TRUE(RunUntil([&] {
            return Verified(GameDBLinks()) && Verified(GameLogLinks()) && Verified(WorldManagerLinks());
        }));
        player_ = zone_.Take<OrvelObjectClass::OrvelPlayer>(ObjectKind::Player);
        ASSERT_NE(player_, nullptr);
        LoggedIn(*player_);
        player_->so_ply_SetClientSession(&client_);
        player_->sp_LinkState().savedMap = Name3("Field");
        MapZone::Place(player_, zone_.Find("Field"), 1000, 1000);
    }
    // The player belongs to zone_, which is destroyed after client_, so he must let go of the
    // client session here. player_ is still null when SetUp stopped early.
    void TearDown() override {
        if (player_) player_->so_ply_SetClientSession(OrvelObjectClass::OrvelPlayer::s_PlaceholderSession);
        ResetLinks();
        TheZoneNetwork().pool.Stop();
        PacketRegistry::pr_Reset();
        for (ServerPeer* p : {&db_, &log_, &wm_}) p->Stop();
        g_ServerClock = ServerClock();
    }
    static void ResetLinks() {
        GameDBLinks().sls_Reset();
        GameLogLinks().sls_Reset();
        WorldManagerLinks().sls_Reset();
    }
    // One link that is unverified or in a state other than 2 fails the whole set. The session is
    // looked at only for an entry already verified.
    static bool Verified(ServerLinkSetBase& set) {
        for (int i = 0; i < ServerLinkSetBase::kLinks; ++i)
            if (!set.sls_Entry(i).verified || set.sls_Entry(i).session->zbs_GetState() != 2) return false;
        return true;
    }
    // This zone (7 of world 1) and where its three peers listen.
    void ReadInfo() {
        std::filesystem::create_directories("world/ZoneServer/ZoneServerInfo");
        char text[1024];
        // The three ports fill the rows in the order of the text: world manager, game database,
        // game log.
        snprintf(text, sizeof text,
                 "SERVER \"Zone07Ring\" 6 1 7 6 \"127.0.0.1\" 0 16 0\n"
                 "SERVER \"WorldManager\" 5 1 0 6 \"127.0.0.1\" %d 16 0\n"
                 "SERVER \"GameDB\" 2 1 0 6 \"127.0.0.1\" %d 16 0\n"
                 "SERVER \"GameLog\" 3 1 0 0 \"127.0.0.1\" %d 16 0\n",
                 wm_.Port(), db_.Port(), log_.Port());
        zone_test::WriteFile("world/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt", zone_test::Zone07ServerInfo(text));
        // The directory changes only after the file is written, because the path above is relative
        // to the old one.
        std::filesystem::current_path("world/ZoneServer");
        zs_.zs_ReadServerInformation();
    }
    // One turn of the zone's link work, driven by the test itself: the clock moves first, then
    // arrived packets are handled, then links are reconnected.
    void Round() {
        g_ServerClock.sc_Advance();
        zs_.zs_LinkParse();
        zs_.zs_LinkReconnect();
    }
    // Use this when the zone has to act on something it receives, as it keeps calling Round;
    // ServerPeer::WaitFor is given only a condition on what a peer got. After the time limit the
    // condition is checked once more, without another round.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            Round();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static MapLinkRecord Link(const char* map, int32_t x, int32_t y) {
        MapLinkRecord link{};
        link.mlr_SetClientMap(Name3(map));
        link.mlr_SetMap(Name3(map));
        link.mlr_SetPoint(x, y);
        return link;
    }

    zone_test::ScopedTempDir dir_;
    ServerPeer db_, log_, wm_;
    // "Field" has map id 1; "Far" has map id 4 and lies in zone 2, which makes a link to it leave
    // this zone.
    MapZone zone_{{{"Field", 1}, {"Far", 4}},
                  {map_test::OneMap("Field", 1), map_test::OneMap("Far", 4, 2)}};
    TestPlayerOps players_;
    // Takes the address of players_, so it is declared after it and destroyed before it.
    Installed<player::ObjectOps> guard_{&players_, {ObjectKind::Player}};
    CapturingClient client_;
    OrvelObjectClass::OrvelPlayer* player_ = nullptr;
    ZoneServer& zs_ = TheZoneServer();
};

TEST_F(MapZoneLink, ALinkToAnotherZoneGoesThroughTheWorldManagerToTheClient) {
    uint32_t charNo = players_.sp_GetCharNo(*player_);
    ASSERT_TRUE(player_->so_LinkTo(Link("Far", 10, 20), 6, 9));

    // The two may travel on different links of the set, so either may arrive first.
    ASSERT_TRUE(ServerPeer::WaitFor([&] {
        return wm_.FramesOf(peers::Command(6, 13)).size() == 1 && wm_.FramesOf(peers::Command(6, 11)).size() == 1;
    }));
    auto reserve = wm_.FramesOf(peers::Command(6, 11));
    ASSERT_EQ(reserve.size(), 1u);
    EXPECT_EQ(reserve[0].frame.body, MapZoneLinkBytes(uint16_t(0x4321)) + MapZoneLinkBytes(charNo)); // 8 bytes in all
    std::string b = wm_.FramesOf(peers::Command(6, 13))[0].frame.body;
    // The full length is 61 with the two command bytes, which the body leaves out. The last field
    // checked below starts at 57 and takes 2 bytes, ending at 59.
    ASSERT_EQ(b.size(), 61u - 2);
    EXPECT_EQ(b.substr(0, 2), MapZoneLinkBytes(player_->so_OwnHandle()));
    EXPECT_EQ(b.substr(2, 4), MapZoneLinkBytes(charNo));
    EXPECT_EQ(b.substr(6, 2), MapZoneLinkBytes(uint16_t(0x4321)));
    EXPECT_EQ(b[8], 2);                                   // the target zone
    EXPECT_EQ(b.substr(9, 12), std::string("Far\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(b.substr(21, 8), MapZoneLinkBytes(int32_t(10)) + MapZoneLinkBytes(int32_t(20)));
    EXPECT_EQ(b.substr(29, 2), MapZoneLinkBytes(uint16_t(4)));       // the map id of "Far"
    EXPECT_EQ(b.substr(31, 8), MapZoneLinkBytes(int32_t(10)) + MapZoneLinkBytes(int32_t(20)));
    // The address field runs from 39 to 55; only the nine characters and the first zero are
    // compared.
    EXPECT_EQ(b.substr(39, 10), std::string("127.0.0.2\0", 10)); // the target zone's address
    EXPECT_EQ(b.substr(55, 2), MapZoneLinkBytes(uint16_t(17002)));
    EXPECT_EQ(b.substr(57, 2), MapZoneLinkBytes(uint16_t(0x0A0B)));

    ASSERT_TRUE(ServerPeer::WaitFor([&] { return log_.FramesOf(peers::Command(50, 9)).size() == 1; }));
    std::string l = log_.FramesOf(peers::Command(50, 9))[0].frame.body;
    // The body is 4 + 4 + 3 = 11 bytes, and the command adds 2.
    EXPECT_EQ(l, MapZoneLinkBytes(uint32_t(777)) + MapZoneLinkBytes(charNo) + std::string("\x02\x01\x05", 3)); // 13 bytes in all
    EXPECT_EQ(player_->sp_LinkState().zoneLink, 1);
    // The client hears nothing until the world manager has answered.
    EXPECT_EQ(client_.Written(), "");

    // The world manager's answer: the destination goes to the client.
    std::string answer = MapZoneLinkBytes(player_->so_OwnHandle()) + MapZoneLinkBytes(charNo) + std::string(2, '\0');
    // The bytes run from 0x40 to 0x5D, all different, so a shifted or shortened copy would show.
    // They follow a head of 2 + 4 + 2 = 8 bytes, which the client's frame must not carry.
    for (int i = 0; i < 30; ++i) answer += char(0x40 + i);
    ASSERT_TRUE(wm_.Send(0, peers::Command(6, 14), answer));
    ASSERT_TRUE(RunUntil([&] { return !client_.Written().empty(); }));
    std::string out = client_.Written();
    ASSERT_EQ(out.size(), 33u); // one frame: length, then 6/10 and 30 bytes
    // The length byte does not count itself: 2 command bytes and 30 of body make 32.
    EXPECT_EQ(uint8_t(out[0]), 32);
    EXPECT_EQ(out.substr(1, 2), MapZoneLinkBytes(uint16_t(peers::Command(6, 10))));
    EXPECT_EQ(out.substr(3), answer.substr(8));
}

TEST_F(MapZoneLink, AZoneWhoseServerRecordIsGoneIsRefusedBeforeAnythingLeaves) {
    // Overrides just the group name and the zone number; the lookup of the target's server record
    // is left to the base class.
    struct NoRecords : FieldEnvironment {
        const char* fe_ServerGroupName() override { return "SampleGroup"; }
        int32_t fe_ZoneNumber() override { return 1; }
    } noRecords;
    zone_.z.container->fc_SetEnvironment(&noRecords);
    EXPECT_FALSE(player_->so_LinkTo(Link("Far", 10, 20), 6, 9));
    // The container holds a pointer to a local object, so the fixture's environment is put back
    // before that object goes out of scope.
    zone_.z.container->fc_SetEnvironment(&zone_.z.env);
    // A ping after it: once the world manager has it, anything sent before
    // would have arrived too.
    PacketBuilder<> out;
    out.pp_SetProtocol(2, 9);
    out.pp_SetPacketLen(2);
    // Order holds only within one connection, so a ping is sent for each link of the set, and all
    // four must arrive before the absence of 6/11 and 6/13 means anything.
    for (int i = 0; i < ServerLinkSetBase::kLinks; ++i) ASSERT_TRUE(WorldManagerLinks().sls_SendPacket(out));
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return wm_.FramesOf(peers::Command(2, 9)).size() == 4; }));
    EXPECT_TRUE(wm_.FramesOf(peers::Command(6, 11)).empty());
    EXPECT_TRUE(wm_.FramesOf(peers::Command(6, 13)).empty());
    EXPECT_TRUE(log_.FramesOf(peers::Command(50, 9)).empty());
    // The refusal also leaves the player as he was: nothing saved, and his mode still 1.
    EXPECT_TRUE(players_.saves.empty());
    EXPECT_EQ(player_->so_GetMode(), 1);
}

} // namespace

}  // namespace map_zone_link_test
