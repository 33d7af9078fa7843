// The ring mechanics without the network: the ring of machines and its
// previous zone, the forwarding rule, and the send of a zone alone in its
// ring, which hands the packet at once to its handler as come back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "support/LogFiles.h"
#include "support/RingRecorder.h"
#include "support/TempDir.h"
#include "world/WorldService.h"

namespace {

// The packet registry, the ring's address container and the recorded packets are shared by the
// whole process, so each test starts from cleared ones and leaves none of its handlers or machines
// to the next.
class ZoneRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        zone_test::RingPackets().clear();
    }
    void TearDown() override {
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        // A test may install a world that is a local of its own body, so the global pointer must
        // not outlive the test.
        WorldService::Install(nullptr);
    }
    void ThreeZones(uint32_t own) { zone_test::RingOfThree(own); }
    void OneZone() { zone_test::RingOfOne(); }

    zone_test::ScopedTempDir dir_;
};

TEST_F(ZoneRingTest, RingOfThreeMachinesAndItsPreviousZone) {
    ThreeZones(2);
    EXPECT_EQ(g_ZoneIPContainer.zipc_NextMachine(0), 1u);
    // The ring closes on itself: 0, 1, 2 and back to 0. With machine 2 as the own one, the next
    // address is therefore machine 0's and the previous machine is 1.
    EXPECT_EQ(g_ZoneIPContainer.zipc_NextMachine(2), 0u);
    EXPECT_STREQ(g_ZoneIPContainer.zipc_GetNextIP().fn_Bytes, "10.0.0.10");
    EXPECT_EQ(ZoneRing::zr_PreviousMachine(), 1);
    platform::net::SocketAddress from;
    ASSERT_TRUE(platform::net::MakeAddress("10.0.0.11", 4000, &from));
    EXPECT_TRUE(ZoneRing::zr_IsPreviousZone(from));
    for (const char* other : {"10.0.0.10", "10.0.0.12", "10.0.0.99"}) {
        ASSERT_TRUE(platform::net::MakeAddress(other, 4000, &from));
        EXPECT_FALSE(ZoneRing::zr_IsPreviousZone(from)) << other;
    }
    // Alone in the ring nobody may take the listen session.
    g_ZoneIPContainer.zipc_Clear();
    OneZone();
    EXPECT_TRUE(g_ZoneIPContainer.zipc_GetNextIP().fn_IsEmpty());
    ASSERT_TRUE(platform::net::MakeAddress("10.0.0.10", 4000, &from));
    EXPECT_FALSE(ZoneRing::zr_IsPreviousZone(from));
}

TEST_F(ZoneRingTest, TheForwardingRuleForHomeForeignAndUnknownOrigins) {
    ThreeZones(0);
    EXPECT_EQ(ZoneRing::zr_Where("H", 0), ZoneRing::kAtOrigin);
    EXPECT_EQ(ZoneRing::zr_Where("H", 10), ZoneRing::kAtOrigin);
    EXPECT_EQ(ZoneRing::zr_Where("H", 11), ZoneRing::kAtOrigin);
    // Origins 0, 10 and 11 count as home on machine 0, so several origin numbers can belong to one
    // machine; 2 is another machine of the ring, and its packet has to travel on.
    EXPECT_EQ(ZoneRing::zr_Where("H", 2), ZoneRing::kInRing);
    EXPECT_TRUE(ZoneListenSession::zls_IsFromThisZone(10));
    EXPECT_FALSE(ZoneListenSession::zls_IsFromThisZone(1));
    // Machine 7 is not in the ring: nobody would ever take the packet back.
    EXPECT_EQ(ZoneRing::zr_Where("H", 7), ZoneRing::kStray);
    EXPECT_NE(zone_test::AllLogText().find("H : Origin zone not in ring"), std::string::npos);
}

// Players as the frame sees them: opaque pointers found by handle and number.
class TwoPlayers : public WorldService {
public:
    Player* som_GetPlayer(uint16_t handle) override { return handle == 5 ? A() : handle == 6 ? B() : nullptr; }
    Player* som_FindPlayer(uint32_t charNo) override { return charNo == 500 ? A() : charNo == 600 ? B() : nullptr; }
    uint32_t so_GetCharNo(const Player& p) override { return &p == A() ? 500 : &p == B() ? 600 : 0; }
    // The addresses of two ints serve as players. They are only compared and must not be
    // dereferenced as players.
    Player* A() { return reinterpret_cast<Player*>(&a_); }
    Player* B() { return reinterpret_cast<Player*>(&b_); }

private:
    int a_ = 0, b_ = 0;
};

// The handle finds the player, and the character number in the head then has to match. For
// example, handle 5 finds A with number 500, so a head of 5 and 600 gives null.
TEST_F(ZoneRingTest, TheOriginPlayerIsTheHandlesPlayerWhileItIsTheHeadsCharacter) {
    TwoPlayers world;
    WorldService::Install(&world);
    auto head = [](uint16_t handle, uint32_t charNo) {
        std::vector<char> p(ZoneRing::kHeadLength, 0);
        ZoneRing::zr_WriteHead(p.data(), ZoneRing::zr_OwnHead(handle, charNo));
        return p;
    };
    EXPECT_EQ(ZoneListenSession::zls_GetOriginPlayer(head(5, 500).data()), world.A());
    EXPECT_EQ(ZoneListenSession::zls_GetOriginPlayer(head(6, 600).data()), world.B());
    EXPECT_EQ(ZoneListenSession::zls_GetOriginPlayer(head(5, 600).data()), nullptr);  // handle reused
    EXPECT_EQ(ZoneListenSession::zls_GetOriginPlayer(head(7, 500).data()), nullptr);
    EXPECT_EQ(ZoneListenSession::zls_GetOriginPlayer(head(ZoneRing::kNoHandle, 0).data()), nullptr);
}

TEST_F(ZoneRingTest, AloneInTheRingAPacketComesStraightBackToItsHandler) {
    OneZone();
    g_ZoneListenProtocol.pft_Store(4, 104, &zone_test::RecordRing);
    PacketBuilder<64> out;
    char* p = out.pp_SetProtocol(4, 104);
    // Fills the 27 bytes behind the protocol word, 29 in total. The head is written afterwards
    // because it overlays the first of these bytes.
    memset(p + 2, 'x', 27);
    ZoneRing::zr_WriteHead(p, ZoneRing::zr_OwnHead(5, 500));
    ZoneRing::zr_Send(out, 29);
    ASSERT_EQ(zone_test::RingPackets().size(), 1u);
    const std::string back = zone_test::RingPackets()[0];
    ASSERT_EQ(back.size(), 29u);
    EXPECT_EQ(zone_test::Field<uint16_t>(back, 3), 5);
    EXPECT_EQ(zone_test::Field<uint32_t>(back, 5), 500u);
    // The head ends at byte 9, so 29 - 9 = 20 filler bytes must come back untouched.
    EXPECT_EQ(back.substr(9), std::string(20, 'x'));
    // A packet passed on goes the same way, unchanged.
    ZoneRing::zr_PassOn(back.data(), int(back.size()));
    ASSERT_EQ(zone_test::RingPackets().size(), 2u);
    EXPECT_EQ(zone_test::RingPackets()[1], back);
}

} // namespace
