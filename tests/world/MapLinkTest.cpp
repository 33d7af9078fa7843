#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/ClientSession.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelMover.h"
#include "world/OrvelNPC.h"
#include "world/WorldPacketHandlers.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// The disconnect codes the players were marked with.
class RecordingPort : public PlayerService {
public:
    // Calls with code 0 are dropped, so the size of codes counts real disconnects.
    void sp_SetBanned(OrvelPlayer&, int code) override {
        if (code != 0) codes.push_back(code);
    }
    std::vector<int> codes;
};

// A client connection that keeps what is written to it.
class CapturingClient : public ClientSession {
public:
    // Appends in call order, so several writes run together in one string and a test has to cut
    // out the frame it wants.
    int zbs_Write(const void* data, uint32_t length) override {
        written.append(static_cast<const char*>(data), length);
        return 1;
    }
    std::string written;
};

// The record starts zeroed, so whatever the setters leave alone is 0 and not stack garbage. The
// client's map name and the server's map name are separate fields; the tests here give both the
// same name.
MapLinkRecord Link(const char* clientMap, const char* map, int32_t x, int32_t y) {
    MapLinkRecord link{};
    link.mlr_SetClientMap(Name3(clientMap));
    link.mlr_SetMap(Name3(map));
    link.mlr_SetPoint(x, y);
    return link;
}

// Two maps of this zone (1), a kingdom-quest-free instance map (kind 3) of
// this zone, a map of zone 2 and one of zone 12, whose server record is
// missing.
class MapLink : public ::testing::Test {
protected:
    // "Far" and "Lost" are listed with their zone numbers, 2 and 12, but are not among the maps
    // that the zone member loads. A link to them therefore cannot end in a local placement.
    static std::vector<FieldListWriter::Field> Fields() {
        FieldListWriter::Field field = map_test::OneMap("Field", 1), town = map_test::OneMap("Town", 2),
                               dungeon = map_test::OneMap("Dungeon", 3), far = map_test::OneMap("Far", 4, 2),
                               lost = map_test::OneMap("Lost", 5, 12);
        dungeon.mapKind = 3;
        return {field, town, dungeon, far, lost};
    }

    // The port goes in before anything can mark the player with a code. The ASSERT stops the test
    // when the zone did not load, before zone.Find is used. The saved map "Field" and the point
    // (1000, 1000) are the values that a failed link has to bring back.
    void SetUp() override {
        PlayerService::Install(&port);
        ASSERT_TRUE(zone.loaded) << zone.z.tree.AssertLog();
        player = zone.Take<OrvelPlayer>(ObjectKind::Player);
        LoggedIn(*player);
        player->sp_LinkState().savedMap = Name3("Field");
        MapZone::Place(player, zone.Find("Field"), 1000, 1000);
    }
    // The service must not keep pointing at port, which is a member and dies with the fixture.
    void TearDown() override { PlayerService::Install(nullptr); }

    // Members are built in this order and destroyed in reverse, so the temporary folder exists
    // before the zone loads and outlives it.
    zone_test::ScopedTempDir dir;
    MapZone zone{{{"Field", 1}, {"Town", 2}, {"Dungeon", 3}}, Fields()};
    TestPlayerOps players;
    // Declared after players, so the registration ends while the object it points at still exists.
    Installed<player::ObjectOps> guard{&players, {ObjectKind::Player}};
    RecordingPort port;
    OrvelPlayer* player = nullptr;
};

// Follows a link between two maps of the same zone: the player is moved at once, its link state
// remembers both the new and the previous map, and the client gets a single frame under the
// command passed in, here 6/9.
TEST_F(MapLink, WithinTheZoneThePlayerIsPlacedOnTheOtherMapAndTold) {
    ASSERT_TRUE(player->so_LinkTo(Link("Town", "Town", 700, 800), 6, 9));
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Town"));
    EXPECT_TRUE(player->so_IsMarked());
    EXPECT_EQ(player->so_GetLocationX(), 700);
    EXPECT_EQ(player->so_GetLocationY(), 800);
    EXPECT_EQ(player->so_GetMode(), 0); // until its next map login
    EXPECT_EQ(player->sp_LinkState().savedMap, Name3("Town"));
    EXPECT_EQ(player->sp_LinkState().previousMap, Name3("Field"));
    EXPECT_EQ(player->so_LoginLocation()->x, 700);
    auto frames = Frames(player->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    // 2 bytes of command, 2 of map id, then 4 each for x and y: 2 + 2 + 4 + 4 = 12.
    EXPECT_EQ(frames[0].size(), 12u);
    EXPECT_EQ(Word(frames[0]), Command(6, 9));
    EXPECT_EQ(Word(frames[0], 2), 2); // the map id of "Town"
    EXPECT_EQ(Int(frames[0], 4), 700);
    EXPECT_EQ(Int(frames[0], 8), 800);
    // From now on the map sends it nothing until it logs in again.
    EXPECT_NE(player->so_GetPacketSink(), static_cast<PacketContainerBase*>(&player->sp_OutputBatch()));
    // A move inside the zone does not save the character; the link to zone 2 further down does.
    EXPECT_TRUE(players.saves.empty());
}

// The refusal comes from the placement on the new map, not from a check up front, so the old map,
// point, saved map and login location must be put back as well as the player being marked with
// 1669.
TEST_F(MapLink, AFailedPlacementDisconnectsAndRestoresTheOldPlace) {
    EXPECT_FALSE(player->so_LinkTo(Link("Town", "Town", 5000, 800), 6, 9)); // outside the map
    ASSERT_EQ(port.codes.size(), 1u);
    EXPECT_EQ(port.codes[0], 1669);
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Field"));
    EXPECT_EQ(player->sp_LinkState().savedMap, Name3("Field"));
    EXPECT_EQ(player->so_GetLocationX(), 1000);
    EXPECT_EQ(player->so_LoginLocation()->x, 1000);
}

TEST_F(MapLink, RefusalsBeforeAnythingHappens) {
    // Mode 3 refuses a link outright, while mode 4 is left on the way and the same link then
    // succeeds.
    player->so_SetMode(3);
    EXPECT_FALSE(player->so_LinkTo(Link("Town", "Town", 700, 800), 6, 9));
    player->so_SetMode(4); // a pitched tent is folded first
    EXPECT_TRUE(player->so_LinkTo(Link("Town", "Town", 700, 800), 6, 9));

    // A nonzero answer from icl_IsBusy is enough to refuse a link.
    struct Busy : item::ObjectOps {
        int32_t icl_IsBusy(const OrvelObject&) override { return 3; }
    } busy;
    {
        // The block limits the busy answer to this one link, so that the refusal after it comes
        // from the map lookup instead.
        Installed<item::ObjectOps> i(&busy, {ObjectKind::Player});
        // The successful link above left the player in mode 0 and on "Town", hence the reset to
        // mode 1 and "Field" as the destination.
        player->so_SetMode(1);
        EXPECT_FALSE(player->so_LinkTo(Link("Field", "Field", 700, 800), 6, 9));
        EXPECT_EQ(Count(ReadLogs("Assert"), "so_LinkTo : Link during item operation[0]"), 1u);
    }
    // A map that is not in the map list yields machine number -1, which is logged and refused.
    EXPECT_FALSE(player->so_LinkTo(Link("Nowhere", "Nowhere", 1, 1), 6, 9));
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelPlayer::so_LinkTo : machine number[-1]"), 1u);
}

// A trading player is refused on both maps. On the ordinary map the link is forgotten; on the
// instance map it is kept as a reservation that can be followed later, and the trade is closed.
TEST_F(MapLink, WhileTradingALinkIsReservedOnAnInstanceMapOnly) {
    OrvelPlayer partner;
    players.partner = &partner;
    EXPECT_FALSE(player->so_LinkTo(Link("Town", "Town", 700, 800), 6, 9));
    EXPECT_TRUE(players.reserved.empty());
    // The player has to leave the lists of "Field" before it is placed on "Dungeon".
    player->so_Unmark(0, false, 0);
    MapZone::Place(player, zone.Find("Dungeon"), 100, 100);
    EXPECT_FALSE(player->so_LinkTo(Link("Town", "Town", 700, 800), 6, 9));
    ASSERT_EQ(players.reserved.size(), 1u);
    // The x of 700 shows that the reserved record is the requested link and not the player's own
    // position.
    EXPECT_EQ(players.reserved[0].mlr_X(), 700);
    EXPECT_EQ(player->sp_LinkState().linkReserved, 1);
    EXPECT_EQ(player->sp_LinkState().linkSlot, 17);
    // The trade was closed: the player told 19/11.
    auto frames = Frames(player->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Word(frames[0]), Command(19, 11));
}

// Two refusals that look alike but are found at different points: "Lost" fails in the map list
// with machine number -1, whereas "Far" is found there as zone 2 and fails when the record of that
// zone's server is wanted.
TEST_F(MapLink, AZoneWithoutAServerRecordIsRefusedBeforeSavingOrSending) {
    // A zone the server information never listed is not even in the map list.
    EXPECT_FALSE(player->so_LinkTo(Link("Lost", "Lost", 10, 10), 6, 9));
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelPlayer::so_LinkTo : machine number[-1]"), 1u);
    // A zone whose record is gone when the player leaves.
    struct NoRecords : FieldEnvironment {
        // Answers the group name and the zone number and leaves the rest to the base class, so the
        // lookup of zone 2 finds no record.
        const char* fe_ServerGroupName() override { return "SampleGroup"; }
        int32_t fe_ZoneNumber() override { return 1; }
    } noRecords;
    // Swapped in after loading, so the map list still knows "Far" while the server record is gone.
    zone.z.container->fc_SetEnvironment(&noRecords);
    EXPECT_FALSE(player->so_LinkTo(Link("Far", "Far", 10, 10), 6, 9));
    // The real environment returns before the second attempt, which needs the record, and before
    // the local one goes out of scope.
    zone.z.container->fc_SetEnvironment(&zone.z.env);
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelPlayer::so_LinkTo : No zone server[2]"), 1u);
    // The refused link must leave no trace: nothing saved, nobody handed over, mode still 1,
    // zoneLink still 0 and the player still on its map.
    EXPECT_TRUE(players.saves.empty());
    EXPECT_EQ(players.handedOver, 0);
    EXPECT_EQ(player->so_GetMode(), 1);
    EXPECT_EQ(player->sp_LinkState().zoneLink, 0);
    EXPECT_TRUE(player->so_IsMarked());

    // With a record the player is saved and handed over, and stays on the
    // map until the world manager answers.
    EXPECT_TRUE(player->so_LinkTo(Link("Far", "Far", 10, 10), 6, 9));
    ASSERT_EQ(players.saves.size(), 1u);
    EXPECT_EQ(players.saves[0], 2);
    EXPECT_EQ(players.handedOver, 1);
    // Mode 0 takes the player out of play while it waits, although it is still marked on the old
    // map.
    EXPECT_EQ(player->so_GetMode(), 0);
    EXPECT_EQ(player->sp_LinkState().zoneLink, 1);
    EXPECT_TRUE(player->so_IsMarked());
}

// The handler checks length, character and life in turn before it forwards the destination, and
// each refusal has its own log line.
TEST_F(MapLink, TheWorldManagersAnswerPassesTheDestinationToTheClient) {
    CapturingClient client;
    player->so_ply_SetClientSession(&client);
    // Layout of the 40 bytes: command at 0, player handle at 2, character number at 4, two bytes
    // left 0 at 8, and 30 destination bytes from 10.
    std::string packet(40, '\0');
    uint16_t word = Command(6, 14), handle = player->so_OwnHandle();
    uint32_t charNo = players.sp_GetCharNo(*player);
    std::memcpy(&packet[0], &word, 2);
    std::memcpy(&packet[2], &handle, 2);
    std::memcpy(&packet[4], &charNo, 4);
    // Gives the 30 positions different values, from 'A' (65) up to 94, so a destination copied
    // from the wrong offset would not compare equal.
    for (int i = 0; i < 30; ++i)
        packet[10 + i] = char('A' + i);
    WorldManagerSession wm;
    WorldManagerSession* session = &wm;

    // A short packet, another character, a dead player: nothing sent.
    WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(*session, packet.data(), 39);
    std::string other = packet;
    // Flips one bit of the character number and keeps the handle, so the handle still finds the
    // player and it is the mismatch that gets refused.
    other[4] ^= 1;
    WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(*session, other.data(), 40);
    players.hp = 0;
    WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(*session, packet.data(), 40);
    std::string log = ReadLogs("Assert");
    EXPECT_EQ(Count(log, "wms_NC_MAP_LINKRESERVE_ACK : Short packet[39]"), 1u);
    EXPECT_EQ(Count(log, "WorldManagerSession::wms_NC_MAP_LINKRESERVE_ACK : Invalid player[0]"), 1u);
    EXPECT_EQ(Count(log, "WorldManagerSession::wms_NC_MAP_LINKRESERVE_ACK : Link Fail Player Die[0]"), 1u);
    EXPECT_EQ(client.written, "");

    players.hp = 40;
    WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(*session, packet.data(), 40);
    // One frame of 32 bytes: 6/10 and the 30 destination bytes.
    ASSERT_EQ(client.written.size(), 33u);
    // The client received 33 bytes, one in front of the frame. Counting 32 back from the end drops
    // it: 2 command bytes and the 30 from offset 10 of the packet.
    std::string frame = client.written.substr(client.written.size() - 32);
    EXPECT_EQ(Word(frame), Command(6, 10));
    EXPECT_EQ(frame.substr(2), packet.substr(10));
    // client is a local, so the player must stop pointing at it before the test returns.
    player->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
}

// A null name and point are logged as an error; an unknown map leaves the player where it is; a
// known one moves it to the given point.
TEST_F(MapLink, BriefLinkNeedsAKnownMap) {
    player->so_ply_BriefLink(nullptr, nullptr);
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelPlayer::so_ply_BriefLink : Error[0]"), 1u);
    Name3 unknown("Atlantis"), town("Town");
    LocationRecord point{300, 400};
    player->so_ply_BriefLink(&unknown, &point);
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Field"));
    player->so_ply_BriefLink(&town, &point);
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Town"));
    EXPECT_EQ(player->so_GetLocationY(), 400);

    player->sp_Admin_FindMob("NoSuchMob");
    ASSERT_FALSE(players.notices.empty());
    // The unknown name is reported back to the player as a notice, not as a log line.
    EXPECT_EQ(players.notices.back(), "NoSuchMob is not Mob index");
}

// The log line is made of the map name, x, y and a last number that matches the argument 1. The
// player is then put in mode 0 and marked with 1669, the same code as after a failed placement.
TEST_F(MapLink, ToNormalLocationLogsAndDisconnects) {
    player->so_ply_ToNormalLoc(1);
    EXPECT_EQ(Count(ReadLogs("CoordRepairLog"), "Field/1000/1000/1"), 1u);
    EXPECT_EQ(player->so_GetMode(), 0);
    ASSERT_EQ(port.codes.size(), 1u);
    EXPECT_EQ(port.codes[0], 1669);
}

// NPC roles with their link records, as the monster subsystem would hold them.
class TestNPCs : public MobService {
public:
    bool nm_FindNPC(uint16_t h) override { return h == gate; }
    bool nm_IsGate(uint16_t h) override { return h == gate; }
    // Gate and menu share one list. The pointer is returned for other handles too, so callers have
    // to go by the count, which is 0 for them.
    const MapLinkRecord* nm_RoleLinks(uint16_t h, uint32_t* count) override {
        *count = h == gate || h == menu ? uint32_t(links.size()) : 0;
        return links.data();
    }
    // The key is 20 bytes padded with zeros. For a handle other than the gate's the buffer is left
    // untouched and false is returned.
    bool nm_GateKey(uint16_t h, uint8_t key[20]) override {
        if (h != gate)
            return false;
        std::memset(key, 0, 20);
        std::memcpy(key, "ToTown", 6);
        return true;
    }
    // Records the link and then really follows it, so a test can check both which record was
    // chosen and where the player arrived.
    void smfm_Link(OrvelObject& player, const MapLinkRecord& link) override {
        followed.push_back(link);
        player.so_LinkTo(link, 6, 9);
    }
    // 0xFFFF is the handle of no object, so a real NPC matches neither role until the test assigns
    // its handle.
    uint16_t gate = 0xFFFF, menu = 0xFFFF;
    std::vector<MapLinkRecord> links;
    std::vector<MapLinkRecord> followed;
};

// Adds the NPC whose menu the player has open. It starts at 0xFFFF, which gives the case where no
// menu is open.
struct OpenNPC : TestPlayerOps {
    uint16_t sp_GetOpenNPC(const OrvelObject&) override { return npc; }
    uint16_t npc = 0xFFFF;
};

// Searches from the newest frame backwards, because the batch is not emptied between requests and
// still holds older answers. Returns the word behind the command, or 0 if the command was not
// sent. A request that gets no answer would show the previous code again.
uint16_t LastCode(OrvelPlayer& player, uint16_t command) {
    auto frames = Frames(player.sp_OutputBatch());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (Word(*it) == command)
            return Word(*it, 2);
    return 0;
}

// Asks for a map by name from the open NPC's menu. The answers are 8233 without an open NPC or in
// mode 3, 8235 when the NPC is too far away, 8237 when no link has that name and 8232 when the
// link is followed.
TEST_F(MapLink, MultiLinkSelection) {
    OpenNPC ops;
    // Takes over from the fixture's player operations, which know nothing of an open NPC.
    Installed<player::ObjectOps> p(&ops, {ObjectKind::Player});
    TestNPCs npcs;
    MobService::Install(&npcs);
    OrvelNPC* npc = zone.Take<OrvelNPC>(ObjectKind::NPC);
    MapZone::Place(npc, zone.Find("Field"), 1500, 1000);
    npcs.menu = npc->so_OwnHandle();
    MapLinkRecord toField = Link("Field", "Field", 10, 10), toTown = Link("Town", "Town", 20, 30);
    npcs.links = {toField, toTown};
    // 2 bytes of command and 12 of map name; the zero fill pads the short names.
    std::string request(14, '\0');
    uint16_t word = Command(6, 31);
    std::memcpy(&request[0], &word, 2);
    std::memcpy(&request[2], "Town", 4);
    auto ask = [&] {
        WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ(*player, request.data(), 14, 0);
        return LastCode(*player, Command(6, 32));
    };
    EXPECT_EQ(ask(), 8233); // no open NPC
    ops.npc = npc->so_OwnHandle();
    player->so_SetMode(3);
    EXPECT_EQ(ask(), 8233);
    player->so_SetMode(1);
    *npc->so_GetLocation() = {1000, 2001}; // 1001 units away
    // The player stands at (1000, 1000), so the NPC is 1001 units off and refused. At (1000,
    // 2000), exactly 1000 units, the next request gets past this check, so the limit itself is
    // still within reach.
    EXPECT_EQ(ask(), 8235);
    *npc->so_GetLocation() = {1000, 2000};
    // Four bytes are copied, the terminator included; with three the 'n' of "Town" would stay
    // behind and make the name "Eldn".
    std::memcpy(&request[2], "Eld\0", 4);
    EXPECT_EQ(ask(), 8237);
    std::memcpy(&request[2], "Town", 4);
    EXPECT_EQ(ask(), 8232);
    // The refused requests followed nothing, and a y of 30 identifies the second link, the one to
    // "Town".
    ASSERT_EQ(npcs.followed.size(), 1u);
    EXPECT_EQ(npcs.followed[0].mlr_Y(), 30);
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Town"));
    MobService::Install(nullptr);
}

// A gate is used without naming it: the handler looks for one in the player's view and follows the
// link that carries the gate's key. The answers are 9217 in mode 0, 9219 without a gate, 9218
// without a map and 9216 on success.
TEST_F(MapLink, GateUseByAutomaticWayFinding) {
    TestNPCs npcs;
    MobService::Install(&npcs);
    auto ask = [&] {
        // The data pointer is null, so the handler must manage without reading a request body.
        WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ(*player, nullptr, 2, 0);
        return LastCode(*player, Command(8, 113));
    };
    player->so_SetMode(0);
    EXPECT_EQ(ask(), 9217);
    player->so_SetMode(1);
    EXPECT_EQ(ask(), 9219); // no gate in view
    OrvelNPC* gate = zone.Take<OrvelNPC>(ObjectKind::NPC);
    MapZone::Place(gate, zone.Find("Field"), 1200, 1000);
    npcs.gate = gate->so_OwnHandle();
    MapLinkRecord toTown = Link("Town", "Town", 50, 60);
    // Puts the gate's key at the start of the record. The link to "Field" does not carry it, so
    // taking simply the first link would send the player to the wrong map.
    std::memcpy(toTown.bytes, "ToTown", 6);
    npcs.links = {Link("Field", "Field", 1, 1), toTown};
    EXPECT_EQ(ask(), 9216);
    EXPECT_EQ(player->so_GetFieldMap(), zone.Find("Town"));
    EXPECT_EQ(player->so_GetLocationX(), 50);

    // Riding someone else's mover: no answer at all.
    player->sp_MapSinkOpen();
    player->so_SetMode(1);
    player->so_Unmark(0, false, 0);
    MapZone::Place(player, zone.Find("Field"), 1000, 1000);
    OrvelMover mover;
    player->sp_SetMover(&mover);
    // Throws away the earlier answers; otherwise the batch could not be empty after the request.
    player->sp_OutputBatch().pcb_Clear();
    WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ(*player, nullptr, 2, 0);
    EXPECT_TRUE(Frames(player->sp_OutputBatch()).empty());
    // The mover is a local, and riding it would also hide the next answer.
    player->sp_SetMover(nullptr);
    player->so_Unmark(0, false, 0);
    player->so_SetFieldMap(nullptr);
    EXPECT_EQ(ask(), 9218);
    MobService::Install(nullptr);
}

} // namespace
