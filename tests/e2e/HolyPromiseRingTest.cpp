// Holy-promise transfers on a ring of four zones over loopback: this server
// as zone 0 with a player of its own, three ring peers as zones 1 to 3. A
// transfer from zone 3 for the player here is paid through the database and
// told (37/27); one for a player on no zone goes round once and stops where
// it started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "server/GameDBSession.h"
#include "server/PacketRegistry.h"
#include "server/ServerInfo.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "social/HolyPromise.h"
#include "social/PartyFixture.h"
#include "social/SocialPacketHandlers.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "tools/peers/RingPeer.h"
#include "world/WorldPacketHandlers.h"

namespace holy_promise_ring_test {

namespace {

// Copies the value's bytes as they lie in memory, so the field is exactly as wide as the
// argument's type and callers must pass the type the record needs. On a little-endian host
// uint32_t 700 (0x2BC) becomes BC 02 00 00.
template <class T>
std::string PromiseLe(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

class HolyPromiseRingE2ETest : public party_test::PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        holy_promise::HolyPromiseCenTransferManager::hpctm_Clear();
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        WorldPackets_Register();
        SocialPackets_Register();
        ZoneNetwork& net = TheZoneNetwork();
        ASSERT_EQ(net.pool.Start(2, true), 2);
        ASSERT_EQ(net.acceptor.Start(), 1);
        // Port 0 lets the system choose a free port, so the real number can only be read back
        // after this call; the zone table and c_ both need it below.
        ASSERT_EQ(net.acceptor.Listen_Add("127.0.0.1", 0, ServerInfo::kZoneServer, 16), 1);
        const uint16_t ringPort = uint16_t(net.acceptor.sa_ListenPort(ServerInfo::kZoneServer));
        peers::RingPeer* ring[3] = {&a_, &b_, &c_};
        // Index i is zone i + 1, since zone 0 is this server. The peers start before the table is
        // filled because their ports are read from them there.
        for (uint8_t i = 0; i < 3; ++i) ASSERT_TRUE(ring[i]->Start(uint8_t(i + 1), "127.0.0.1"));
        g_ZoneIPContainer.zipc_Clear();
        g_ZoneIPContainer.zipc_Store(0, "127.0.0.1", ringPort);
        for (uint8_t i = 0; i < 3; ++i) g_ZoneIPContainer.zipc_Store(uint8_t(i + 1), "127.0.0.1", ring[i]->Port());
        g_ZoneIPContainer.zipc_SetNextZone(0);
        // Closes the ring: 0 to 1 to 2 to 3 and back to 0, so c_ must be given this server's own
        // port.
        a_.SetNext("127.0.0.1", b_.Port());
        b_.SetNext("127.0.0.1", c_.Port());
        c_.SetNext("127.0.0.1", ringPort);
        // Waits with Pump, not a plain sleep, because this server's ring work runs only while the
        // test thread calls it.
        ASSERT_TRUE(Pump([&] { return c_.HasNext() && b_.HasNext() && a_.HasNext(); }));
        receiver_ = Join(7401, "Bora");
        ASSERT_NE(receiver_, nullptr);
        receiver_->sp_MapSinkOpen();
    }
    void TearDown() override {
        ZoneNetwork& net = TheZoneNetwork();
        a_.Stop();
        b_.Stop();
        c_.Stop();
        net.acceptor.Stop();
        // Both sessions belong to the shared network object and outlive the fixture, so they are
        // closed and set back to idle for the next test.
        for (ZoneBaseSession* s : {static_cast<ZoneBaseSession*>(&net.zoneConnect),
                                   static_cast<ZoneBaseSession*>(&net.zoneListen)}) {
            s->zbs_Close();
            s->zbs_SetState(ZoneBaseSession::kIdle);
        }
        net.zoneConnect.zcs_Reset();
        net.pool.Stop();
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        holy_promise::HolyPromiseCenTransferManager::hpctm_Clear();
        PartyFixture::TearDown();
    }
    // Drives the zone's ring on the calling thread, a round about every 2 ms, and tests the
    // condition after each round. Returns false once the time is up; a condition that is never
    // true simply runs the ring for that long.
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
    // 37/54's record: a transfer started on that zone.
    static std::string Transfer(uint8_t zone, uint32_t charNo, uint32_t money) {
        std::string giver(20, '\0');
        // Replaces three bytes by three, so the name field keeps its 20 bytes, padded with zeros.
        // The whole record is 1 + 6 + 4 + 4 + 20 = 35 bytes.
        giver.replace(0, 3, "Eun");
        return std::string(1, char(zone)) + std::string(6, '\0') + PromiseLe(charNo) + PromiseLe(money) + giver;
    }

    peers::RingPeer a_, b_, c_;
    party_test::Player* receiver_ = nullptr;
};

TEST_F(HolyPromiseRingE2ETest, ATransferPaysItsReceiverHereAndOneForNobodyGoesRoundOnce) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const uint16_t transfer = uint16_t(37 << 10 | 54);
    // This server follows zone 3 on the ring, so it is the first to see the transfer.
    ASSERT_TRUE(c_.SendToNext(transfer, Transfer(3, 7401, 700)));
    std::vector<std::string> told;
    ASSERT_TRUE(Pump([&] {
        // Matches are gathered in told during the polling, so the checks below don't depend on
        // reading the player's output again.
        for (const std::string& f : Of(Sent(receiver_), 37, 27)) told.push_back(f);
        return !told.empty();
    })) << zone_test::AllLogText();
    ASSERT_EQ(told[0].size(), 30u);
    // The giver's name fills bytes 2 to 21, which puts the money at 22.
    EXPECT_EQ(told[0].substr(2, 3), "Eun");
    uint32_t money = 0;
    std::memcpy(&money, told[0].data() + 22, 4);
    EXPECT_EQ(money, 700u);
    // The money is the database's to change (13/122); it was not passed on.
    const std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    // The command word is the first two bytes, low byte first: 13 << 10 | 122 is 13434, sent as 7A
    // 34.
    EXPECT_EQ(uint16_t(uint8_t(asked[0][0]) | uint8_t(asked[0][1]) << 8), uint16_t(13 << 10 | 122));
    // Zone 1 is next after this server, so a transfer passed on would show there first.
    EXPECT_EQ(ReceivedOf(a_, transfer), 0u);

    // Nobody here: passed on through zones 1 and 2 back to zone 3, which
    // started it, and no further.
    ASSERT_TRUE(c_.SendToNext(transfer, Transfer(3, 9999, 50)));
    ASSERT_TRUE(Pump([&] { return ReceivedOf(c_, transfer) == 1; }));
    // Runs the ring 300 ms longer, its result ignored on purpose: a second lap would start only
    // after the first arrival at zone 3 and would otherwise be missed by the counts below.
    Pump([] { return false; }, 300);
    EXPECT_EQ(ReceivedOf(a_, transfer), 1u);
    EXPECT_EQ(ReceivedOf(b_, transfer), 1u);
    EXPECT_EQ(ReceivedOf(c_, transfer), 1u);
    // The payment request was already read above, so an empty list means the transfer for nobody
    // asked the database for nothing.
    EXPECT_TRUE(db.Sent().empty());
}

} // namespace

}  // namespace holy_promise_ring_test
