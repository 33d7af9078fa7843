// Map clusters and the zone ring over real players on real maps: a held
// copy with a player on it is occupied, releases and expulsions send its
// players to the revive map, the wall notice reaches the copy's players
// only, the ring port finds players and serves ring kinds, and a search for
// a dungeon hosted here leads the player into a copy.
#include <gtest/gtest.h>

#include <map>

#include "BehaviourTestSupport.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/ZoneIPContainer.h"
#include "world/InstanceDungeonRing.h"
#include "world/MapClusterManager.h"
#include "world/PlayerRing.h"
#include "world/WorldServiceImpl.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using namespace MapClusterManager;

namespace {

// Players with names, a party, and what each of them is told.
class RingOps : public NamedPlayerOps {
public:
    void sp_ReviveReqProcess(OrvelObject& self) override { revived.push_back(self.so_OwnHandle()); }
    uint16_t so_GetPartyNo(const OrvelObject&) override { return party; }

    std::vector<uint16_t> revived;
    uint16_t party = 0xFFFF;
};

class RecordingDisconnects : public PlayerService {
public:
    void sp_SetBanned(OrvelPlayer&, int code) override {
        if (code != 0) codes.push_back(code);
    }
    std::vector<int> codes;
};

// The NPC document of the monster subsystem.
class NPCDocument : public MobService {
public:
    const OrvelScript* nm_GetNPCScript() override { return &doc; }
    OrvelScript doc;
};

void ReadDocument(OrvelScript& doc, const std::string& text) {
    ASSERT_TRUE(doc.ss_ReadBytes("test", text.data(), text.size())) << doc.ss_ErrorMessage();
}

// "Town" (zone 1, revive point 300/400 of the dungeon) and the instance
// dungeon range "Dun01"-"Dun02" of this zone; the dungeon "DunKey" at
// level 1 is hosted by this zone's ring machine.
class ClusterPlayers : public ::testing::Test {
protected:
    ClusterPlayers() {
        loaded = LoadTownAndDungeon(z, "02", [](FieldListWriter::Field& dun) {
            dun.revive[0][0] = 300, dun.revive[0][1] = 400;
        });
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        PlayerService::Install(&disconnects);
        InstallWorldService();
        g_ClusterManager.cm_Reset();
        ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Dun"), 0));
        for (const char* name : {"Town", "Dun01", "Dun02"}) g_ClusterManager.cm_RegistMap(Map(name), 0);
        copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 0, 1, 0);
        ASSERT_NE(copy, nullptr);
        other = Map("Dun01") == copy ? Map("Dun02") : Map("Dun01");
    }
    void TearDown() override {
        taken.FreeAll();
        g_ClusterManager.cm_Reset();
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        MobService::Install(nullptr);
        ZoneFields_Set(nullptr);
    }

    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    OrvelPlayer* Enter(const char* name, FieldMap* map, int32_t x = 500, int32_t y = 500) {
        OrvelPlayer* p = taken.Enter(map, x, y);
        ops.names[p->so_OwnHandle()] = Name5(name);
        return p;
    }
    std::vector<std::string> Heard(OrvelPlayer* p) { return ops.heard[p->so_OwnHandle()]; }
    void RoutineTo(uint32_t& now, uint32_t until) {
        for (; now + 150 <= until;) g_ClusterManager.cm_RoutineAll(now += 150);
    }

    zone_test::ScopedTempDir dir;
    map_test::FieldZone z;
    bool loaded = false;
    RingOps ops;
    Installed<player::ObjectOps> guard{&ops, {ObjectKind::Player}};
    RecordingDisconnects disconnects;
    TakenObjects taken;
    FieldMap* copy = nullptr;
    FieldMap* other = nullptr;
};

TEST_F(ClusterPlayers, ACopyWithAPlayerOnItStaysHeldAndIsReleasedOnceItLeaves) {
    OrvelPlayer* alice = Enter("Alice", copy);
    EXPECT_TRUE(copy->fm_Exist(ObjectMask::kPlayer));
    EXPECT_FALSE(copy->fm_Exist(1u << ObjectKind::Mob));
    EXPECT_FALSE(other->fm_Exist(ObjectMask::kPlayer));
    uint32_t now = 0;
    RoutineTo(now, 6000);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 0, nullptr), copy);
    alice->so_Unmark(0, false, 0);
    EXPECT_FALSE(copy->fm_Exist(ObjectMask::kPlayer));
    // First seen empty at the step of 6150, released at 6150 + 3450.
    RoutineTo(now, 9450);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 0, nullptr), copy);
    RoutineTo(now, 9600);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 0, nullptr), nullptr);
}

TEST_F(ClusterPlayers, AReleaseSendsTheCopysPlayersToTheReviveMap) {
    Enter("Alice", copy);
    Enter("Bob", other);
    ASSERT_TRUE(g_ClusterManager.cm_DeleteDungeon(0, 7));
    ASSERT_EQ(ops.reserved.size(), 1u);
    const MapLinkRecord& link = ops.reserved[0];
    EXPECT_EQ(link.mlr_Map(), Name3("Town"));
    EXPECT_EQ(Name3(reinterpret_cast<const char*>(link.bytes + MapLinkRecord::kClientMap)), Name3("Town"));
    EXPECT_EQ(link.mlr_X(), 300);
    EXPECT_EQ(link.mlr_Y(), 400);
}

TEST_F(ClusterPlayers, TheWallNoticeReachesThePlayersOfTheCopyOnly) {
    OrvelPlayer* alice = Enter("Alice", copy);
    OrvelPlayer* carol = Enter("Carol", copy, 1500, 1500);
    OrvelPlayer* bob = Enter("Bob", other);
    OrvelPlayer* dave = Enter("Dave", Map("Town"));
    WallNotice(*copy, "Time is up");
    EXPECT_EQ(Heard(alice), std::vector<std::string>{"Time is up"});
    EXPECT_EQ(Heard(carol), std::vector<std::string>{"Time is up"});
    EXPECT_TRUE(Heard(bob).empty());
    EXPECT_TRUE(Heard(dave).empty());
}

TEST_F(ClusterPlayers, ExpellingFromAGroupsCopy) {
    ASSERT_NE(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 8, 0, 1, 0), nullptr);
    OrvelPlayer* alive = Enter("Alice", copy);
    OrvelPlayer* dead = Enter("Dan", copy, 800, 800);
    dead->so_SetMode(3);
    OrvelPlayer* elsewhere = Enter("Bob", other);
    OrvelPlayer* inTown = Enter("Tom", Map("Town"));
    for (OrvelPlayer* p : {alive, dead, elsewhere, inTown}) g_ClusterManager.cm_ExpelFromDungeon(p, 7, 0);
    // Only the group's own copy: the living player to the revive map, the dead one revived there.
    ASSERT_EQ(ops.reserved.size(), 1u);
    EXPECT_EQ(ops.reserved[0].mlr_Map(), Name3("Town"));
    EXPECT_EQ(ops.revived, std::vector<uint16_t>{uint16_t(dead->so_OwnHandle())});
    // Another group's number leaves them alone.
    g_ClusterManager.cm_ExpelFromDungeon(alive, 8, 0);
    EXPECT_EQ(ops.reserved.size(), 1u);
}

TEST_F(ClusterPlayers, TheFrameFindsPlayersAndRingKindsAreServedHere) {
    WorldService& world = WorldService::Get();
    OrvelPlayer* alice = Enter("Alice", copy, 500, 600);
    OrvelPlayer* op = Enter("Op", Map("Town"));
    uint32_t charNo = ops.sp_GetCharNo(*alice);
    EXPECT_EQ(world.som_FindPlayerByName(Name5("Alice")), alice);
    EXPECT_EQ(world.som_FindPlayer(charNo), alice);
    EXPECT_EQ(world.som_FindPlayerByName(Name5("Nobody")), nullptr);
    EXPECT_EQ(world.som_GetPlayer(world.so_GetHandle(*alice)), alice);
    EXPECT_EQ(PlayerRing::HeadOf(alice).originCharNo, charNo);
    EXPECT_EQ(PlayerRing::HeadOf(alice).originHandle, world.so_GetHandle(*alice));
    PlayerRing::PlaceLayout place;
    ASSERT_TRUE(PlayerRing::PlaceOf(*alice, true, &place));
    EXPECT_EQ(place.map, copy->fm_Name);
    EXPECT_EQ(place.x, 500);
    EXPECT_EQ(place.y, 600);
    EXPECT_TRUE(PlayerRing::MapSearchCheck(*alice));

    // A find served here: the operator is told and moved to the player.
    PlayerRing::PlayerSearchLayout search{};
    search.name = Name5("Alice");
    g_ZoneRingPacketFindPlayer.zrpb_Request(op, reinterpret_cast<const NETCOMMAND*>(&search), sizeof search);
    std::string where = "Alice is at " + std::string(copy->fm_Name.fn_Bytes, 5) + " 500/600";
    EXPECT_EQ(Heard(op), std::vector<std::string>{where});
    EXPECT_EQ(op->so_GetFieldMap(), copy);

    // A kick served here: 1675, and "banned".
    PlayerRing::KickPlayerOutLayout kick{};
    kick.name = Name5("Alice");
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(op, reinterpret_cast<const NETCOMMAND*>(&kick), sizeof kick);
    EXPECT_EQ(disconnects.codes, std::vector<int>{1675});
    EXPECT_EQ(Heard(op).back(), "Alice is banned");

    // Off its map a player is not in game and no map check passes.
    alice->so_Unmark(0, false, 0);
    EXPECT_FALSE(PlayerRing::PlaceOf(*alice, false, &place));
    EXPECT_FALSE(PlayerRing::MapSummonCheck(*alice));

    // The bonus rates of a ring packet go to every map of this zone.
    PlayerRing::BonusLayout exp{}, item{};
    exp.rate = 1500, item.rate = 700;
    g_ZoneRingPacketExpBonus.zrpb_Success(nullptr, reinterpret_cast<const NETCOMMAND*>(&exp), sizeof exp);
    g_ZoneRingPacketItemBonus.zrpb_Success(nullptr, reinterpret_cast<const NETCOMMAND*>(&item), sizeof item);
    for (const char* name : {"Town", "Dun01", "Dun02"})
        EXPECT_EQ(BonusRates(*Map(name)), std::make_pair(1500, 700)) << name;
}

TEST_F(ClusterPlayers, ASearchForADungeonHostedHereLeadsThePartyIntoACopy) {
    NPCDocument npcs;
    ReadDocument(npcs.doc, "#table\tLinkTable\n"
                           "#columntype\tstring[20]\tstring[33]\tstring[33]\tdwrd\tdwrd\tword\tbyte\n"
                           "#columnname\tLinkKey\tServerMap\tClientMap\tX\tY\tReserved\tPartyLink\n"
                           "#record\tOtherKey\tTown\tTown\t1\t1\t0\t0\n"
                           "#record\tDunKey\tDun\tDun\t600\t700\t0\t1\n#end\n");
    MobService::Install(&npcs);
    g_ETCScript.ss_Clear();
    ReadDocument(g_ETCScript, "#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n"
                              "#record\tCannotAddAnymore\tNo room\n#end\n");
    ASSERT_TRUE(g_ETCScript.ss_MakePrimaryKey("Script", "ScrIndex"));
    OrvelPlayer* p = Enter("Alice", Map("Town"));
    char request[InstanceDungeonRing::kFindLength] = {};
    int32_t regnum = 9;
    memcpy(request + InstanceDungeonRing::kFindRegnum, &regnum, 4);
    memcpy(request + InstanceDungeonRing::kFindKey, "DunKey", 6);
    request[InstanceDungeonRing::kFindAnswer] = 2;

    // Neither in a party nor a raid: refused.
    g_ZoneRingPacketFindInstanceDungeon.zrpb_Request(p, request, sizeof request);
    EXPECT_EQ(Heard(p), std::vector<std::string>{"No room"});
    EXPECT_EQ(p->so_GetFieldMap(), Map("Town"));

    ops.party = 4;
    g_ZoneRingPacketFindInstanceDungeon.zrpb_Request(p, request, sizeof request);
    FieldMap* held = g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), regnum, 0, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(p->so_GetFieldMap(), held);
    EXPECT_EQ(p->so_GetLocationX(), 600);
    EXPECT_EQ(p->so_GetLocationY(), 700);
    g_ETCScript.ss_Clear();
}

} // namespace
