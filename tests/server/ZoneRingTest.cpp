// The zone ring without the network: the ring of machines and its previous
// zone, the forwarding rule for origins at home, foreign and unknown, short
// packets, a zone alone in its ring, and requests served in this zone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "server/ZoneRingPackets.h"
#include "server/ZoneRingPort.h"
#include "support/TempDir.h"

namespace {

struct FakePlayer {
    std::string name;
    uint16_t handle = 0;
    uint32_t charNo = 0;
    bool inGame = true;
    RingPlace place;
    bool inHouse = false;
    RingPlace house;
    bool searchAllowed = true;
    std::vector<std::string> notices;
    std::vector<RingPlace> moves;
    int kicked = 0;
};

class FakePort : public ZoneRingPort {
public:
    std::vector<FakePlayer> players;
    std::vector<uint16_t> expRates, itemRates;

    FakePlayer& Of(Player& p) { return *reinterpret_cast<FakePlayer*>(&p); }
    Player* As(FakePlayer& f) { return reinterpret_cast<Player*>(&f); }

    Player* som_FindPlayerByName(const Name5& name) override {
        for (auto& f : players)
            if (Name5(f.name.c_str()) == name) return As(f);
        return nullptr;
    }
    Player* som_FindPlayer(uint32_t charNo) override {
        for (auto& f : players)
            if (f.charNo == charNo) return As(f);
        return nullptr;
    }
    Player* som_GetPlayer(uint16_t handle) override {
        for (auto& f : players)
            if (f.handle == handle) return As(f);
        return nullptr;
    }
    uint16_t so_GetHandle(Player& p) override { return Of(p).handle; }
    uint32_t sp_GetCharNo(Player& p) override { return Of(p).charNo; }
    Name5 sp_GetCharName(Player& p) override { return Name5(Of(p).name.c_str()); }
    bool so_GetPlace(Player& p, bool house, RingPlace* out) override {
        if (!Of(p).inGame) return false;
        *out = house && Of(p).inHouse ? Of(p).house : Of(p).place;
        return true;
    }
    bool sp_MapSearchCheck(Player& p) override { return Of(p).searchAllowed; }
    void so_ply_Notice(Player& p, const char* text) override { Of(p).notices.push_back(text); }
    void so_ply_BriefLink(Player& p, const RingPlace& place) override { Of(p).moves.push_back(place); }
    void so_Disconnect(Player& p, int code) override { Of(p).kicked = code; }
    void fc_SetExpBonusAll(uint16_t rate) override { expRates.push_back(rate); }
    void fc_SetItemBonusAll(uint16_t rate) override { itemRates.push_back(rate); }
};

RingPlace Place(const char* map, int32_t x, int32_t y) {
    RingPlace p;
    p.map = Name3(map);
    p.x = x, p.y = y;
    return p;
}

std::string FailureLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// A packet laid out like a ring packet: command word, head, zeroed body.
std::vector<char> RingPacket(uint32_t dept, uint32_t cmd, int n, uint8_t origin, uint16_t handle, uint32_t charNo) {
    std::vector<char> p(size_t(n), 0);
    uint16_t word = uint16_t(dept << 10 | cmd);
    memcpy(p.data(), &word, 2);
    ZoneRing::RingHead h;
    h.originZone = origin, h.originHandle = handle, h.originCharNo = charNo;
    ZoneRing::zr_WriteHead(p.data(), h);
    return p;
}

void PutName(std::vector<char>& p, int at, const char* name) { memcpy(p.data() + at, Name5(name).fn_Bytes, 20); }

class ZoneRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZoneRingPort::Install(&port_);
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        g_ZoneIPContainer.zipc_Clear();
        FakePlayer op;
        op.name = "Operator", op.handle = 5, op.charNo = 500, op.place = Place("Rou", 1, 2);
        port_.players.push_back(op);
    }
    void TearDown() override {
        ZoneRingPort::Install(nullptr);
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
    }
    // Machines 0, 1 and 2 known; this zone is own.
    void ThreeZones(uint32_t own) {
        g_ZoneIPContainer.zipc_Store(0, "10.0.0.10", 9010);
        g_ZoneIPContainer.zipc_Store(1, "10.0.0.11", 9011);
        g_ZoneIPContainer.zipc_Store(2, "10.0.0.12", 9012);
        g_ZoneIPContainer.zipc_SetNextZone(own);
    }
    void OneZone() {
        g_ZoneIPContainer.zipc_Store(0, "10.0.0.10", 9010);
        g_ZoneIPContainer.zipc_SetNextZone(0);
    }
    FakePlayer& Op() { return port_.players[0]; }
    ZoneRingPort::Player* OpPlayer() { return port_.As(port_.players[0]); }
    void Deliver(std::vector<char>& p) {
        uint16_t word;
        memcpy(&word, p.data(), 2);
        g_ZoneListenProtocol.pft_Lookup(word)(listen_, p.data(), int(p.size()));
    }

    zone_test::ScopedTempDir dir_;
    FakePort port_;
    ZoneListenSession listen_;
};

TEST_F(ZoneRingTest, RingOfThreeMachinesAndItsPreviousZone) {
    ThreeZones(2);
    EXPECT_EQ(g_ZoneIPContainer.zipc_NextMachine(0), 1u);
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

TEST_F(ZoneRingTest, OriginsOfTenAndElevenAreBackHomeAndUnknownOriginsAreDropped) {
    ThreeZones(0);
    for (uint8_t origin : {uint8_t(10), uint8_t(11), uint8_t(0)}) {
        auto p = RingPacket(4, 104, 29, origin, 5, 500);
        PutName(p, 9, "Nobody");
        Deliver(p);
    }
    ASSERT_EQ(Op().notices.size(), 3u);
    for (const auto& n : Op().notices) EXPECT_EQ(n, "Nobody is not in game");
    // Machine 7 is not in the ring: nobody would ever take the packet back.
    auto stray = RingPacket(4, 104, 29, 7, 5, 500);
    PutName(stray, 9, "Nobody");
    Deliver(stray);
    EXPECT_EQ(Op().notices.size(), 3u);
    EXPECT_NE(FailureLog().find("Origin zone not in ring"), std::string::npos);
    // Back at its origin, a player who left (handle reused by another
    // character) hears nothing.
    auto left = RingPacket(4, 104, 29, 0, 5, 501);
    Deliver(left);
    EXPECT_EQ(Op().notices.size(), 3u);
}

TEST_F(ZoneRingTest, ShortRingPacketsAreDroppedAndLogged) {
    ThreeZones(0);
    struct Case {
        uint32_t dept, cmd;
        int need;
    } cases[] = {{2, 17, 10},  {4, 104, 29}, {4, 105, 49}, {4, 106, 49}, {4, 107, 30}, {4, 108, 29},
                 {6, 16, 11},  {6, 17, 11},  {4, 173, 29}, {4, 174, 50}};
    for (const auto& c : cases) {
        auto p = RingPacket(c.dept, c.cmd, c.need - 1, 0, 5, 500);
        Deliver(p);
    }
    // A link test whose count claims more addresses than it carries.
    auto lying = RingPacket(2, 17, 10 + 16, 0, 5, 500);
    lying[9] = 3;
    Deliver(lying);
    EXPECT_TRUE(Op().notices.empty());
    EXPECT_TRUE(port_.expRates.empty());
    std::string failures = FailureLog();
    size_t count = 0;
    for (size_t at = failures.find("Short packet"); at != std::string::npos; at = failures.find("Short packet", at + 1))
        ++count;
    EXPECT_EQ(count, std::size(cases) + 1);
}

TEST_F(ZoneRingTest, AloneInTheRingEveryRequestFailsAtOnce) {
    OneZone();
    char find[29] = {};
    memcpy(find + 9, Name5("Bob").fn_Bytes, 20);
    g_ZoneRingPacketFindPlayer.zrpb_Request(OpPlayer(), find, 29);
    char summon[49] = {};
    memcpy(summon + 9, Name5("Bob").fn_Bytes, 20);
    g_ZoneRingPacketSummonPlayer.zrpb_Request(OpPlayer(), summon, 49);
    char kick[30] = {};
    memcpy(kick + 10, Name5("Bob").fn_Bytes, 20);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(OpPlayer(), kick, 30);
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(OpPlayer(), find, 29);
    ZoneRing_LinkTest(OpPlayer());
    char bonus[11] = {};
    uint16_t rate = 1500;
    memcpy(bonus + 9, &rate, 2);
    g_ZoneRingPacketExpBonus.zrpb_Request(OpPlayer(), bonus, 11);
    g_ZoneRingPacketItemBonus.zrpb_Request(OpPlayer(), bonus, 11);

    std::vector<std::string> expected = {"Bob is not in game", "Bob is not in game", "Bob is not in game",
                                         "Bob is not in game", "1 mechines travel complete", ""};
    EXPECT_EQ(Op().notices, expected);
    EXPECT_EQ(port_.expRates, std::vector<uint16_t>{1500});
    EXPECT_EQ(port_.itemRates, std::vector<uint16_t>{1500});
}

TEST_F(ZoneRingTest, RequestsForPlayersOfThisZoneAreServedHere) {
    OneZone();
    FakePlayer bob;
    bob.name = "Bob", bob.handle = 6, bob.charNo = 600, bob.place = Place("Eld", 30, 40);
    bob.inHouse = true, bob.house = Place("MiniHouse", 7, 8);
    port_.players.push_back(bob);
    FakePlayer cid;
    cid.name = "Cid", cid.handle = 7, cid.charNo = 700, cid.inGame = false;
    port_.players.push_back(cid);

    char find[29] = {};
    memcpy(find + 9, Name5("Bob").fn_Bytes, 20);
    g_ZoneRingPacketFindPlayer.zrpb_Request(OpPlayer(), find, 29);
    ASSERT_EQ(Op().notices.size(), 1u);
    EXPECT_EQ(Op().notices[0], "Bob is at MiniHouse 7/8");
    ASSERT_EQ(Op().moves.size(), 1u);
    EXPECT_EQ(Op().moves[0].map, Name3("MiniHouse"));

    char summon[49] = {};
    memcpy(summon + 9, Name5("Bob").fn_Bytes, 20);
    memcpy(summon + 29, Name3("Rou").fn_Bytes, 12);
    int32_t x = 11, y = 12;
    memcpy(summon + 41, &x, 4);
    memcpy(summon + 45, &y, 4);
    g_ZoneRingPacketSummonPlayer.zrpb_Request(OpPlayer(), summon, 49);
    ASSERT_EQ(port_.players[1].moves.size(), 1u);
    EXPECT_EQ(port_.players[1].moves[0].x, 11);

    char kick[30] = {};
    memcpy(kick + 10, Name5("Cid").fn_Bytes, 20);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(OpPlayer(), kick, 30);  // here but not in game: goes round
    memcpy(kick + 10, Name5("Bob").fn_Bytes, 20);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(OpPlayer(), kick, 30);
    EXPECT_EQ(port_.players[1].kicked, ZoneRingPacketKickPlayerOut::kKickReason);
    EXPECT_EQ(port_.players[2].kicked, 0);
    std::vector<std::string> tail(Op().notices.end() - 2, Op().notices.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Cid is not in game", "Bob is banned"}));

    // A normal user's search moves only when the found player's map allows it.
    port_.players[1].searchAllowed = false;
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(OpPlayer(), find, 29);
    EXPECT_EQ(Op().moves.size(), 1u);
    port_.players[1].searchAllowed = true;
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(OpPlayer(), find, 29);
    ASSERT_EQ(Op().moves.size(), 2u);
    EXPECT_EQ(Op().moves[1].map, Name3("Eld"));
}

} // namespace
