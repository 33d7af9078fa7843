// The guild storages' records on a ring of four zones over loopback: this
// server as zone 0 and three ring peers as zones 1 to 3. A guild storage
// change (29/147) is heard by the next zone only and changes the copy held
// there; an academy storage change (38/116) goes on round the whole ring
// and is applied once on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "item/AcademyStorage.h"
#include "item/ItemStorage.h"
#include "server/PacketRegistry.h"
#include "server/ServerInfo.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "social/SocialPacketHandlers.h"
#include "support/TempDir.h"
#include "tools/peers/RingPeer.h"
#include "world/BehaviourTestSupport.h"
#include "world/WorldPacketHandlers.h"
#include "world/WorldServiceImpl.h"

namespace guild_ring_test {

namespace {

using namespace behaviour_test;

constexpr uint32_t kRingGuild = 77;

template <class T>
std::string RingLe(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

class GuildRingE2ETest : public ::testing::Test {
protected:
    GuildRingE2ETest() {
        z.MapTable({{"Start", 1, 700, 10, 20}});
        z.Block("Start", 2000, 2000);
        z.Fields({map_test::OneMap("Start", 1)});
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        InstallWorldService();
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        WorldPackets_Register();
        SocialPackets_Register();
        GuildStorage::TheGuildStorages().gsm_Clear();
        GuildAcademyRewardStorage::TheAcademyStorages().garsm_Clear();
        ZoneNetwork& net = TheZoneNetwork();
        ASSERT_EQ(net.pool.Start(2, true), 2);
        ASSERT_EQ(net.acceptor.Start(), 1);
        ASSERT_EQ(net.acceptor.Listen_Add("127.0.0.1", 0, ServerInfo::kZoneServer, 16), 1);
        const uint16_t ringPort = uint16_t(net.acceptor.sa_ListenPort(ServerInfo::kZoneServer));
        peers::RingPeer* ring[3] = {&a_, &b_, &c_};
        for (uint8_t i = 0; i < 3; ++i) ASSERT_TRUE(ring[i]->Start(uint8_t(i + 1), "127.0.0.1"));
        g_ZoneIPContainer.zipc_Clear();
        g_ZoneIPContainer.zipc_Store(0, "127.0.0.1", ringPort);
        for (uint8_t i = 0; i < 3; ++i) g_ZoneIPContainer.zipc_Store(uint8_t(i + 1), "127.0.0.1", ring[i]->Port());
        g_ZoneIPContainer.zipc_SetNextZone(0);
        a_.SetNext("127.0.0.1", b_.Port());
        b_.SetNext("127.0.0.1", c_.Port());
        c_.SetNext("127.0.0.1", ringPort);
        // This zone connects to zone 1 when it first sends; zone 3 to this one now.
        ASSERT_TRUE(Pump([&] { return c_.HasNext() && b_.HasNext() && a_.HasNext(); }));
    }
    void TearDown() override {
        ZoneNetwork& net = TheZoneNetwork();
        a_.Stop();
        b_.Stop();
        c_.Stop();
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
        GuildStorage::TheGuildStorages().gsm_Clear();
        GuildAcademyRewardStorage::TheAcademyStorages().garsm_Clear();
        WorldService::Install(nullptr);
        ZoneFields_Set(nullptr);
    }
    bool Pump(const std::function<bool()>& done, int ms = 30000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            TheZoneServer().zs_connect();
            TheZoneServer().zs_RingParse();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static size_t ReceivedOf(peers::RingPeer& p, uint16_t command) {
        size_t n = 0;
        for (const peers::Frame& f : p.Received()) n += f.command == command ? 1 : 0;
        return n;
    }
    // 29/147's record: a money change of the guild made on that zone.
    static std::string GuildMoneyRecord(uint8_t zone, uint64_t moneyAfter) {
        return std::string(1, char(zone)) + RingLe(uint16_t(5)) + RingLe(uint32_t(9001)) + RingLe(kRingGuild) +
               std::string{char(2), char(0), char(0)} + std::string(20, 'R') + RingLe(uint16_t(0xFFFF)) +
               RingLe(moneyAfter);
    }
    // 38/114 or 38/116's record: an academy money change made on that zone.
    static std::string AcademyMoneyRecord(uint8_t zone, uint64_t amount, uint64_t moneyAfter) {
        return std::string(1, char(zone)) + RingLe(uint16_t(5)) + RingLe(uint32_t(9001)) + RingLe(kRingGuild) +
               std::string{char(1), char(0), char(2), char(0)} + std::string(20, 'R') + RingLe(uint16_t(0xFFFF)) +
               RingLe(amount) + RingLe(moneyAfter);
    }

    zone_test::ScopedTempDir dir_;
    map_test::FieldZone z;
    bool loaded = false;
    peers::RingPeer a_, b_, c_;
};

TEST_F(GuildRingE2ETest, AGuildStorageChangeReachesTheNextZoneOnlyAndChangesItsCopy) {
    GuildStorage::GuildStorageElement& e = GuildStorage::TheGuildStorages().gsm_Open(kRingGuild);
    e.money = 5000;
    const uint16_t command = uint16_t(29 << 10 | 147);
    // Zone 3's change: zone 3 is the previous zone, so this zone hears it.
    ASSERT_TRUE(c_.SendToNext(command, GuildMoneyRecord(3, 3800)));
    ASSERT_TRUE(Pump([&] { return e.money == 3800; }));
    // This zone's own record come back, and a record of no zone, change nothing.
    ASSERT_TRUE(c_.SendToNext(command, GuildMoneyRecord(0, 1)));
    ASSERT_TRUE(c_.SendToNext(command, GuildMoneyRecord(12, 2)));
    Pump([] { return false; }, 300);
    EXPECT_EQ(e.money, 3800u);
    // Nothing was passed on to zone 1.
    EXPECT_EQ(ReceivedOf(a_, command), 0u);
}

TEST_F(GuildRingE2ETest, AnAcademyChangeGoesRoundTheWholeRingAndIsAppliedOnce) {
    namespace gars = GuildAcademyRewardStorage;
    const uint16_t slot = gars::TheAcademyStorages().garsm_TakeFreeSlot();
    gars::GuildAcademyRewardStorageElement& e = *gars::TheAcademyStorages().garsm_Element(slot);
    e.guildNo = kRingGuild;
    e.inUse = true;
    e.money = 1000;
    const uint16_t deposit = uint16_t(38 << 10 | 116);
    // Zone 1 deposits 500: zones 2, 3 and this one apply it, then it stops at zone 1.
    ASSERT_TRUE(a_.SendToNext(deposit, AcademyMoneyRecord(1, 500, 1500)));
    ASSERT_TRUE(Pump([&] { return ReceivedOf(a_, deposit) == 1; }));
    EXPECT_EQ(e.money, 1500u);
    // This zone's own withdraw record that came round stops here.
    const uint16_t withdraw = uint16_t(38 << 10 | 114);
    ASSERT_TRUE(c_.SendToNext(withdraw, AcademyMoneyRecord(0, 200, 1300)));
    Pump([] { return false; }, 300);
    EXPECT_EQ(e.money, 1500u);
    EXPECT_EQ(ReceivedOf(a_, withdraw), 0u);
}

} // namespace

}  // namespace guild_ring_test
