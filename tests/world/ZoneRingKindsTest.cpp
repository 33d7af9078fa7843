// The ring kinds that find, summon and kick players and set the bonus rates,
// over real players on real maps: origins at home, foreign and unknown,
// short packets, a zone alone in its ring, and requests served in this zone.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "house/HouseObjectOps.h"
#include "player/PlayerService.h"
#include "server/PacketRegistry.h"
#include "server/ProtocolCommands.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "support/LogFiles.h"
#include "support/RingRecorder.h"
#include "world/PlayerRing.h"
#include "world/WorldPacketHandlers.h"
#include "world/WorldServiceImpl.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using namespace PlayerRing;

namespace {

// Players with names, what each is told, and the map checks of each.
class ZoneRingKindsRingOps : public NamedPlayerOps {
public:
    bool sp_InMiniHouse(const OrvelObject& self) override { return inHouse.count(self.so_OwnHandle()) != 0; }
    bool sp_MapSearchCheck(OrvelObject& self) override { return searchRefused.count(self.so_OwnHandle()) == 0; }

    std::set<uint16_t> inHouse, searchRefused;
};

// Every player inside a mini house is inside the one house of the test.
class ZoneRingKindsHouseOps : public house::ObjectOps {
public:
    uint16_t so_mh_GetMiniHouseHandle(const OrvelObject&) override { return house; }
    uint16_t house = 0xFFFF;
};

class ZoneRingKindsRecordingDisconnects : public PlayerService {
public:
    // The ban mark of so_Disconnect carries its code (a plain ban has 0).
    void sp_SetBanned(OrvelPlayer& player, int code) override {
        if (code != 0) codes[&player] = code;
    }
    std::map<OrvelPlayer*, int> codes;
};

// A packet laid out like a ring packet: command word, head, zeroed body.
std::vector<char> RingPacket(ProtocolCommand word, int n, uint8_t origin, uint16_t handle, uint32_t charNo) {
    std::vector<char> p(size_t(n), 0);
    uint16_t w = word.Word();
    memcpy(p.data(), &w, 2);
    ZoneRing::RingHead h;
    h.originZone = origin, h.originHandle = handle, h.originCharNo = charNo;
    if (n >= ZoneRing::kHeadLength) ZoneRing::zr_WriteHead(p.data(), h);
    return p;
}

void PutName(std::vector<char>& p, int at, const char* name) { memcpy(p.data() + at, Name5(name).fn_Bytes, 20); }

template <class Layout>
const NETCOMMAND* Bytes(const Layout& l) {
    return reinterpret_cast<const NETCOMMAND*>(&l);
}

// "Rou", "Eld" and "MiniHouse" of this zone; the operator stands on "Rou".
class ZoneRingKinds : public ::testing::Test {
protected:
    ZoneRingKinds() {
        z.MapTable({{"Rou", 1, 700, 10, 20}, {"Eld", 2, 700, 10, 20}, {"MiniHouse", 3, 700, 10, 20}});
        for (const char* name : {"Rou", "Eld", "MiniHouse"}) z.Block(name, 2000, 2000);
        z.Fields({map_test::OneMap("Rou", 1), map_test::OneMap("Eld", 2), map_test::OneMap("MiniHouse", 3)});
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        PlayerService::Install(&disconnects);
        InstallWorldService();
        PacketRegistry::pr_Reset();
        WorldPackets_Register();
        g_ZoneIPContainer.zipc_Clear();
        op = Enter("Operator", "Rou", 100, 200);
    }
    void TearDown() override {
        taken.FreeAll();
        PacketRegistry::pr_Reset();
        g_ZoneIPContainer.zipc_Clear();
        WorldService::Install(nullptr);
        PlayerService::Install(nullptr);
        ZoneFields_Set(nullptr);
    }
    void ThreeZones(uint32_t own) { zone_test::RingOfThree(own); }
    void OneZone() { zone_test::RingOfOne(); }
    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    OrvelPlayer* Take(const char* name) {
        auto* p = taken.Take<OrvelPlayer>(ObjectKind::Player);
        LoggedIn(*p);
        ops.names[p->so_OwnHandle()] = Name5(name);
        return p;
    }
    OrvelPlayer* Enter(const char* name, const char* map, int32_t x, int32_t y) {
        OrvelPlayer* p = Take(name);
        p->sp_LinkState().savedMap = Map(map)->fm_Name;
        MapZone::Place(p, Map(map), x, y);
        return p;
    }
    std::vector<std::string>& Heard(OrvelPlayer* p) { return ops.heard[p->so_OwnHandle()]; }
    uint16_t Handle(OrvelPlayer* p) { return uint16_t(p->so_OwnHandle()); }
    uint32_t CharNo(OrvelPlayer* p) { return ops.sp_GetCharNo(*p); }
    void Deliver(std::vector<char>& p) {
        uint16_t word;
        memcpy(&word, p.data(), 2);
        g_ZoneListenProtocol.pft_Lookup(word)(listen, p.data(), int(p.size()));
    }
    static PlayerSearchLayout Search(const char* name) {
        PlayerSearchLayout l{};
        l.name = Name5(name);
        return l;
    }

    zone_test::ScopedTempDir dir;
    map_test::FieldZone z;
    bool loaded = false;
    ZoneRingKindsRingOps ops;
    Installed<player::ObjectOps> guard{&ops, {ObjectKind::Player}};
    ZoneRingKindsHouseOps houses;
    Installed<house::ObjectOps> houseGuard{&houses, {ObjectKind::Player}};
    ZoneRingKindsRecordingDisconnects disconnects;
    ZoneListenSession listen;
    TakenObjects taken;
    OrvelPlayer* op = nullptr;
};

TEST_F(ZoneRingKinds, OriginsOfTenAndElevenAreBackHomeAndUnknownOriginsAreDropped) {
    ThreeZones(0);
    for (uint8_t origin : {uint8_t(10), uint8_t(11), uint8_t(0)}) {
        auto p = RingPacket(proto::NC_CHAR_PLAYERSEARCH_RNG, 29, origin, Handle(op), CharNo(op));
        PutName(p, 9, "Nobody");
        Deliver(p);
    }
    ASSERT_EQ(Heard(op).size(), 3u);
    for (const auto& n : Heard(op)) EXPECT_EQ(n, "Nobody is not in game");
    // Machine 7 is not in the ring: nobody would ever take the packet back.
    auto stray = RingPacket(proto::NC_CHAR_PLAYERSEARCH_RNG, 29, 7, Handle(op), CharNo(op));
    PutName(stray, 9, "Nobody");
    Deliver(stray);
    EXPECT_EQ(Heard(op).size(), 3u);
    EXPECT_NE(zone_test::AllLogText().find("Origin zone not in ring"), std::string::npos);
    // Back at its origin, a player who left (handle reused by another
    // character) hears nothing.
    auto left = RingPacket(proto::NC_CHAR_PLAYERSEARCH_RNG, 29, 0, Handle(op), CharNo(op) + 1);
    Deliver(left);
    EXPECT_EQ(Heard(op).size(), 3u);
}

TEST_F(ZoneRingKinds, ShortRingPacketsAreDroppedAndLogged) {
    ThreeZones(0);
    Map("Rou")->fm_SetBonusRate(1234, 1234);
    struct Case {
        ProtocolCommand word;
        int need;
    } cases[] = {{proto::NC_MISC_ZONERINGLINKTEST_RNG, 10},
                 {proto::NC_CHAR_PLAYERSEARCH_RNG, 29},
                 {proto::NC_CHAR_PLAYERFOUND_RNG, 49},
                 {proto::NC_CHAR_PLAYERSUMMON_RNG, 49},
                 {proto::NC_CHAR_KICKPLAYEROUT_RNG, 30},
                 {proto::NC_CHAR_PLAYERBANNED_RNG, 29},
                 {proto::NC_MAP_EXPBONUS_RNG, 11},
                 {proto::NC_MAP_ITEMBONUS_RNG, 11},
                 {proto::NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG, 29},
                 {proto::NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG, 50}};
    for (const auto& c : cases) {
        auto p = RingPacket(c.word, c.need - 1, 0, Handle(op), CharNo(op));
        Deliver(p);
    }
    // A link test whose count claims more addresses than it carries.
    auto lying = RingPacket(proto::NC_MISC_ZONERINGLINKTEST_RNG, 10 + 16, 0, Handle(op), CharNo(op));
    lying[9] = 3;
    Deliver(lying);
    EXPECT_TRUE(Heard(op).empty());
    EXPECT_EQ(BonusRates(*Map("Rou")), std::make_pair(1234, 1234));  // no rate applied from a cut packet
    std::string failures = zone_test::AllLogText();
    size_t count = 0;
    for (size_t at = failures.find("Short packet"); at != std::string::npos; at = failures.find("Short packet", at + 1))
        ++count;
    EXPECT_EQ(count, std::size(cases) + 1);
}

TEST_F(ZoneRingKinds, AloneInTheRingEveryRequestFailsAtOnce) {
    OneZone();
    for (const char* name : {"Rou", "Eld", "MiniHouse"}) Map(name)->fm_SetBonusRate(1000, 1000);
    PlayerSearchLayout find = Search("Bob");
    g_ZoneRingPacketFindPlayer.zrpb_Request(op, Bytes(find), sizeof find);
    PlayerSummonLayout summon{};
    summon.name = Name5("Bob");
    g_ZoneRingPacketSummonPlayer.zrpb_Request(op, Bytes(summon), sizeof summon);
    KickPlayerOutLayout kick{};
    kick.name = Name5("Bob");
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(op, Bytes(kick), sizeof kick);
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(op, Bytes(find), sizeof find);
    LinkTest(op);
    BonusLayout bonus{};
    bonus.rate = 1500;
    g_ZoneRingPacketExpBonus.zrpb_Request(op, Bytes(bonus), sizeof bonus);
    bonus.rate = 700;
    g_ZoneRingPacketItemBonus.zrpb_Request(op, Bytes(bonus), sizeof bonus);

    std::vector<std::string> expected = {"Bob is not in game", "Bob is not in game", "Bob is not in game",
                                         "Bob is not in game", "1 mechines travel complete", ""};
    EXPECT_EQ(Heard(op), expected);
    // Applied here once each, and not again when the packet came back.
    for (const char* name : {"Rou", "Eld", "MiniHouse"})
        EXPECT_EQ(BonusRates(*Map(name)), std::make_pair(1500, 700)) << name;
}

TEST_F(ZoneRingKinds, RequestsForPlayersOfThisZoneAreServedHere) {
    OneZone();
    OrvelPlayer* bob = Enter("Bob", "Eld", 300, 400);
    // Bob is inside a mini house that stands on "MiniHouse" at 70/80.
    OrvelObject* house = taken.Take<OrvelObject>(ObjectKind::MiniHouse);
    ASSERT_NE(house, nullptr);
    MapZone::Place(house, Map("MiniHouse"), 70, 80);
    houses.house = uint16_t(house->so_OwnHandle());
    ops.inHouse.insert(Handle(bob));
    OrvelPlayer* cid = Take("Cid");  // here, but on no map: not in game

    PlayerSearchLayout find = Search("Bob");
    g_ZoneRingPacketFindPlayer.zrpb_Request(op, Bytes(find), sizeof find);
    ASSERT_EQ(Heard(op).size(), 1u);
    EXPECT_EQ(Heard(op)[0], "Bob is at MiniHouse 70/80");
    EXPECT_EQ(op->so_GetFieldMap(), Map("MiniHouse"));
    op->so_SetMode(1);  // its map login done, the operator may move again
    op->sp_MapSinkOpen();

    // A normal user's search moves only when the found player's map allows
    // it, and to the player's own map (the house does not count).
    ops.searchRefused.insert(Handle(bob));
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(op, Bytes(find), sizeof find);
    EXPECT_EQ(op->so_GetFieldMap(), Map("MiniHouse"));
    ops.searchRefused.clear();
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(op, Bytes(find), sizeof find);
    EXPECT_EQ(op->so_GetFieldMap(), Map("Eld"));

    PlayerSummonLayout summon{};
    summon.name = Name5("Bob");
    summon.to.map = Name3("Rou"), summon.to.x = 110, summon.to.y = 120;
    g_ZoneRingPacketSummonPlayer.zrpb_Request(op, Bytes(summon), sizeof summon);
    EXPECT_EQ(bob->so_GetFieldMap(), Map("Rou"));
    EXPECT_EQ(bob->so_GetLocationX(), 110);

    KickPlayerOutLayout kick{};
    kick.name = Name5("Cid");
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(op, Bytes(kick), sizeof kick);  // not in game: goes round
    kick.name = Name5("Bob");
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(op, Bytes(kick), sizeof kick);
    EXPECT_EQ(disconnects.codes, (std::map<OrvelPlayer*, int>{{bob, ZoneRingPacketKickPlayerOut::kKickReason}}));
    EXPECT_EQ(disconnects.codes.count(cid), 0u);
    std::vector<std::string> tail(Heard(op).end() - 2, Heard(op).end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Cid is not in game", "Bob is banned"}));
}

} // namespace
