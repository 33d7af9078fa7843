/*
 * Checks which objects are described to which players, and in which packets. The tests place
 * objects on a ScanMap, give players a RecordingSink, trigger an exchange, a move or a request,
 * and then count and measure what was recorded. A packet starts with a 16-bit word that holds the
 * department from bit 10 up and the command below; in the batches a count byte and fixed-size
 * records follow. The object manager and the operation tables are global and outlive a test, so
 * the fixture puts neutral operations back before it frees the map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScanTestSupport.h"
#include "abstate/AbstateService.h"
#include "player/PlayerService.h"
#include "world/BriefInfoExchange.h"
#include "world/BriefInfoExchanger.h"
#include "world/BriefInfoRequests.h"
#include "world/CalculateBroadcastDistance.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;
using scan_test::ScanMap;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// Keeps every packet a player is sent.
class RecordingSink : public PacketContainerBase {
public:
    // bytes holds the whole packet with the word included, so the contents start at offset 2.
    struct Packet {
        uint16_t word;
        std::string bytes;
    };
    // Copies the bytes because p is only lent for the call. A packet must have at least two bytes,
    // or there is no word to read.
    void pcb_Append(OrvelPlayer*, const ProtocolPacket& p) override {
        std::string b(p.pp_Data(), size_t(p.pp_Length()));
        uint16_t w;
        std::memcpy(&w, b.data(), 2);
        packets.push_back({w, b});
    }
    // Returns the matches in the order they were sent. The shift binds tighter than the |, so (7,
    // 9) looks for 7 * 1024 + 9 = 7177.
    std::vector<Packet> Of(uint32_t dept, uint32_t cmd) const {
        std::vector<Packet> out;
        for (const Packet& p : packets)
            if (p.word == (dept << 10 | cmd))
                out.push_back(p);
        return out;
    }
    // True if a delete packet names this handle, which follows directly after the word.
    bool Deletes(uint16_t handle) const {
        for (const Packet& p : Of(7, 14))
            if (BriefRecord::Get16(reinterpret_cast<const uint8_t*>(p.bytes.data()), 2) == handle)
                return true;
        return false;
    }
    std::vector<Packet> packets;
};

class BriefInfo : public ::testing::Test {
protected:
    // The object manager stays initialised from one test to the next, hence the check, while the
    // map is new each time. The view of 1000 is the distance against which many of the tests
    // choose their coordinates.
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
        if (!g_OrvelObjectManager.som_IsInitialized())
            g_OrvelObjectManager.som_Initialize();
        map = std::make_unique<ScanMap>(g_OrvelObjectManager);
        map->field.view = 1000;
    }
    void TearDown() override {
        // The tests' own operations are gone by now: neutral ones free the map.
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        map.reset();
    }
    // The cast holds because Place is asked for ObjectKind::Player. Without a sink the player
    // still counts on the map, but its packets are not recorded.
    OrvelPlayer* Player(int32_t x, int32_t y, RecordingSink* sink = nullptr) {
        auto* p = static_cast<OrvelPlayer*>(map->Place(ObjectKind::Player, x, y));
        if (sink)
            p->sp_SetMapSink(sink);
        return p;
    }

    zone_test::ScopedTempDir dir;
    std::unique_ptr<ScanMap> map;
};

TEST_F(BriefInfo, MonstersInViewComeIn29RecordBatchesSplitAt30) {
    for (int n : {29, 30}) {
        // Each round gets a fresh map, so the 29 monsters of the first round are not seen in the
        // second.
        map = std::make_unique<ScanMap>(g_OrvelObjectManager);
        map->field.view = 1000;
        RecordingSink sink;
        OrvelPlayer* p = Player(5000, 5000, &sink);
        for (int i = 0; i < n; ++i)
            map->Place(ObjectKind::Mob, 5000 + i, 5100);
        so_BriefExchangeAll(p);
        std::vector<RecordingSink::Packet> batches = sink.Of(7, 9);
        ASSERT_EQ(batches.size(), n == 29 ? 1u : 2u) << n;
        EXPECT_EQ(uint8_t(batches[0].bytes[2]), 29);
        // The word and the count byte make 3 bytes and 29 records of 149 make 4321, together 4324.
        // The 30th record opens a second packet of 152 bytes.
        EXPECT_EQ(batches[0].bytes.size(), 3u + 29u * 149u);
        if (n == 30) {
            EXPECT_EQ(uint8_t(batches[1].bytes[2]), 1);
            EXPECT_EQ(batches[1].bytes.size(), 3u + 149u);
        }
    }
}

TEST_F(BriefInfo, TheCrowdShrinksTheRadiusFrom29PlayersOn) {
    const CalculateBroadcastDistance& cbd = g_CalculateBroadcastDistance;
    // Below the threshold the map's view decides; from 29 players on the table does, beginning
    // with entry 0. The entries are squared radii: 1581 * 1581 = 2499561 and 376 * 376 = 141376.
    EXPECT_EQ(cbd.cbd_Threshold(), 29u);
    EXPECT_EQ(cbd.cbd_Entry(0), 1600u * 1600u);
    EXPECT_EQ(cbd.cbd_Entry(1), 2499561u);
    EXPECT_EQ(cbd.cbd_Entry(499), 141376u);

    map->field.view = 5000; // larger than any crowd radius
    OrvelPlayer* p = Player(8000, 8000);
    struct Case {
        int players;
        uint32_t radius;
    };
    int placed = 0;
    // The counts leave out p itself. 30 players read entry 30 - 29 = 1, 528 read entry 499, and
    // 600 still get that same radius.
    for (Case c : {Case{28, 5000u * 5000u}, Case{29, 1600u * 1600u}, Case{30, 1581u * 1581u}, Case{528, 141376u},
                   Case{600, 141376u}}) {
        // placed carries on from case to case, so players are added to those already there. The
        // farthest stands 299 across and 201 up, about 360 away.
        for (; placed < c.players; ++placed)
            Player(8000 + placed % 300, 8200 + placed / 300); // within 500
        EXPECT_EQ(cbd.cbd_DistanceSquar(p), c.radius) << c.players;
    }
    // Players at 500 or more do not count; the map rule for open views.
    map = std::make_unique<ScanMap>(g_OrvelObjectManager);
    map->field.view = 700;
    p = Player(8000, 8000);
    // Exactly 500 away is already outside the count, so these 40 leave the view of 700 in force.
    for (int i = 0; i < 40; ++i)
        Player(8500, 8000 + i % 3);
    EXPECT_EQ(cbd.cbd_DistanceSquar(p), 700u * 700u);
    map->field.topView = 1;
    // With topView set the squared radius is the largest uint32_t, so distance no longer limits
    // what is shown.
    EXPECT_EQ(CalculateBroadcastDistance::cbd_MapRadius(p), 0xFFFFFFFFu);
}

TEST_F(BriefInfo, DoorsAndNPCsAtAnyDistanceGroundItemsWithinTheViewDistance) {
    RecordingSink sink;
    OrvelPlayer* p = Player(1000, 1000, &sink);
    map->Place(ObjectKind::Door, 19000, 19000);
    // The NPC and the first monster share a spot 17000 away from the player, so their kind alone
    // decides which of them is shown.
    map->Place(ObjectKind::NPC, 18000, 1000);
    map->Place(ObjectKind::Mob, 18000, 1000);     // too far
    map->Place(ObjectKind::DropItem, 1500, 1000); // within the view distance
    map->Place(ObjectKind::DropItem, 2500, 1000); // past it
    so_BriefExchangeAll(p);
    // Doors arrive in command 16, NPCs and monsters together in command 9, and ground items in
    // command 11.
    ASSERT_EQ(sink.Of(7, 16).size(), 1u);
    EXPECT_EQ(uint8_t(sink.Of(7, 16)[0].bytes[2]), 1);
    ASSERT_EQ(sink.Of(7, 9).size(), 1u);
    EXPECT_EQ(uint8_t(sink.Of(7, 9)[0].bytes[2]), 1); // the NPC only
    ASSERT_EQ(sink.Of(7, 11).size(), 1u);
    // 3 + 15 bytes hold a single record, so the item 1500 away is not in the packet.
    EXPECT_EQ(sink.Of(7, 11)[0].bytes.size(), 3u + 15u);
}

TEST_F(BriefInfo, PlayersShowEachOtherAndTheirRecordsCarryTheirPlace) {
    RecordingSink a, b;
    OrvelPlayer* pa = Player(1000, 1000, &a);
    OrvelPlayer* pb = Player(1200, 1300, &b);
    // -90 degrees is the same direction as 270, and half of 270 is the 135 expected in byte 30 of
    // the record.
    pb->so_SetFacing(BriefRecord::DirectionFromDegrees(-90));
    so_BriefExchangeAll(pa);
    std::vector<RecordingSink::Packet> batch = a.Of(7, 7);
    ASSERT_EQ(batch.size(), 1u);
    // Skips the word and the count byte to reach the first record, which has the handle at offset
    // 0, x at 22 and y at 26.
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(batch[0].bytes.data()) + 3;
    EXPECT_EQ(BriefRecord::Get16(rec, 0), pb->so_GetHandle());
    EXPECT_EQ(BriefRecord::Get32(rec, 22), 1200u);
    EXPECT_EQ(BriefRecord::Get32(rec, 26), 1300u);
    EXPECT_EQ(rec[30], 135);
    // pa's own packet went to pb (the mutual half).
    ASSERT_EQ(b.Of(7, 6).size(), 1u);
    EXPECT_EQ(b.Of(7, 6)[0].bytes.size(), 237u);
}

// 29 states shown by every mobile object.
class FullStates : public abstate::ObjectOps {
public:
    // Entries lie 12 bytes apart, and only the first four bytes of each are written here. The
    // caller's buffer must hold 29 * 12 = 348 bytes; with 5 bytes in front of them the packet has
    // the 353 bytes that the next test expects.
    uint8_t so_MakeAbstateBriefInfo(const OrvelObject&, uint8_t* entries) override {
        for (int i = 0; i < 29; ++i)
            BriefRecord::Put32(entries, i * 12, uint32_t(i));
        return 29;
    }
};

TEST_F(BriefInfo, StatesGoIn353BytePacketsAndTheSetIsSentBeforeA30th) {
    FullStates states;
    ObjectOpsTable<abstate::ObjectOps>::InstallAll(&states);
    RecordingSink sink, other;
    OrvelPlayer* p = Player(1000, 1000, &sink);
    Player(1010, 1000, &other);
    for (int i = 0; i < 30; ++i)
        map->Place(ObjectKind::Mob, 1100 + i, 1000);
    so_BriefExchangeAll(p);
    std::vector<RecordingSink::Packet> states25 = sink.Of(7, 25);
    ASSERT_EQ(states25.size(), 31u); // 30 monsters and the other player
    for (const auto& s : states25)
        EXPECT_EQ(s.bytes.size(), 353u);
    // The 30th monster sent the full monster batch, then the 29 packets of
    // set B, while the scan ran: ahead of the final batches.
    ASSERT_GE(sink.packets.size(), 30u);
    EXPECT_EQ(sink.packets[0].word, 7 << 10 | 9);
    // These are 29 of the 31 state packets; the remaining two come later, from index 30 on.
    for (size_t i = 1; i < 30; ++i)
        EXPECT_EQ(sink.packets[i].word, 7 << 10 | 25);
    // The other player got p's own states (mutual step).
    EXPECT_EQ(other.Of(7, 25).size(), 1u);
}

TEST_F(BriefInfo, AnItemRecordCarriesEachReceiversLootingBitAndUnknownItemsNone) {
    RecordingSink sa, sb;
    OrvelPlayer* a = Player(1000, 1000, &sa);
    OrvelPlayer* b = Player(1000, 1100, &sb);
    struct CharNo : player::ObjectOps {
        // Returning the handle gives each player a different number, so the item's owner can be
        // told from the other player.
        uint32_t sp_GetCharNo(const OrvelObject& o) override { return o.so_GetHandle(); }
    } numbers;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
    auto* item = static_cast<OrvelDropItem*>(map->Place(ObjectKind::DropItem, 1000, 1050));
    item->sdi_SetOwner(a->so_GetHandle(), -1);
    item->sdi_SetTimes(0xFFFFFFFFu, 0xFFFFFFFFu);
    a->so_drpitm_BriefInfo(item, 0);
    b->so_drpitm_BriefInfo(item, 0);
    ASSERT_EQ(sa.Of(7, 10).size(), 1u);
    ASSERT_EQ(sb.Of(7, 10).size(), 1u);
    // An item the item table does not know is lootable by nobody, its owner
    // included (each viewer's own bit is tested with the item tables).
    EXPECT_EQ(uint8_t(sa.Of(7, 10)[0].bytes[2 + 14]) & 0x08, 0);
    // Offset 2 + 14 is the last byte of the 15-byte item record that follows the word, and 0x08 is
    // the looting bit in it.
    EXPECT_EQ(uint8_t(sb.Of(7, 10)[0].bytes[2 + 14]) & 0x08, 0);
}

TEST_F(BriefInfo, MovingOutOfSightDeletesBothWaysAndMovingInShowsBothWays) {
    RecordingSink sm, so;
    OrvelPlayer* mover = Player(1000, 1000, &sm);
    OrvelPlayer* other = Player(1900, 1000, &so);
    OrvelObject* npc = map->Place(ObjectKind::NPC, 1500, 1000);
    // Moves 300 away: other is now 1200 away, out of the 1000 view.
    LocationRecord old = *mover->so_GetLocation();
    // old is a copy, taken before this call changes the location. smo_OldObjectDelete runs after
    // the move and needs both places: the other player was 900 away from the old one and is 1200
    // away from the new one.
    mover->so_SetLocation({700, 1000}, 0);
    smo_OldObjectDelete(mover, old);
    EXPECT_TRUE(sm.Deletes(other->so_GetHandle()));
    EXPECT_TRUE(so.Deletes(mover->so_GetHandle()));
    EXPECT_FALSE(sm.Deletes(npc->so_GetHandle())); // NPCs are never deleted

    // Coming back: exchanged both ways before the step.
    sm.packets.clear();
    so.packets.clear();
    LocationRecord back{1000, 1000};
    // The order is the reverse of the delete step: the mover still stands at x 700 and the new
    // place is passed in, so both sides are shown to each other before the location changes.
    smo_NewObjBriefInfoChange(mover, back);
    EXPECT_EQ(sm.Of(7, 6).size(), 1u);
    EXPECT_EQ(so.Of(7, 6).size(), 1u);
}

TEST_F(BriefInfo, InformRequestAnswersOnlyForWhatThePlayerCouldSee) {
    RecordingSink sink;
    OrvelPlayer* p = Player(1000, 1000, &sink);
    OrvelObject* near = map->Place(ObjectKind::Mob, 1100, 1000);
    OrvelObject* far = map->Place(ObjectKind::Mob, 9000, 1000);
    OrvelObject* otherDim = map->Place(ObjectKind::Mob, 1100, 1100);
    // At about 141 from the player this monster is well inside the view, so it is the dimension
    // that keeps it hidden.
    otherDim->so_SetDimension(0, 65536);
    OrvelObject* hiddenSub = map->Place(ObjectKind::Mob, 1100, 1200);
    hiddenSub->so_GetFieldState()->subLayer = 2;
    p->so_GetFieldState()->subLayer = 3;
    OrvelObject* door = map->Place(ObjectKind::Door, 19000, 19000);
    // This monster has the player's own coordinates but stands on another map. Both maps use one
    // object manager, so its handle can be found and the maps have to be compared.
    ScanMap other(g_OrvelObjectManager, 20000, 20000, "Elsewhere");
    OrvelObject* elsewhere = other.Place(ObjectKind::Mob, 1000, 1000);

    // Sends one request and returns how many packets came back, clearing the sink first so that
    // earlier answers do not count. The wanted handle sits at offset 6; the handle 1 and the
    // second command word turn up in the log line checked below. The leading :: is needed because
    // inside these tests plain BriefInfo means the fixture class.
    auto ask = [&](uint16_t handle) {
        char packet[8];
        BriefRecord::Put16(reinterpret_cast<uint8_t*>(packet), 0, 7 << 10 | 1);
        BriefRecord::Put16(reinterpret_cast<uint8_t*>(packet), 2, 1);
        BriefRecord::Put16(reinterpret_cast<uint8_t*>(packet), 4, 7 << 10 | 1);
        BriefRecord::Put16(reinterpret_cast<uint8_t*>(packet), 6, handle);
        sink.packets.clear();
        ::BriefInfo::InformRequest(*p, packet, 8);
        return sink.packets.size();
    };
    EXPECT_EQ(ask(near->so_GetHandle()), 1u);
    EXPECT_EQ(ask(door->so_GetHandle()), 1u);
    EXPECT_EQ(ask(far->so_GetHandle()), 0u);
    EXPECT_EQ(ask(otherDim->so_GetHandle()), 0u);
    EXPECT_EQ(ask(hiddenSub->so_GetHandle()), 0u);
    EXPECT_EQ(ask(elsewhere->so_GetHandle()), 0u);
    EXPECT_EQ(ask(60000), 0u);
    // The log shows the word 7 << 10 | 1 taken apart again, as command 1 and department 7.
    EXPECT_EQ(Count(ReadLogs("Assert"), "sp_NC_BRIEFINFO_INFORM_CMD - client hnd[1] server hnd[" +
                                            std::to_string(p->so_GetHandle()) +
                                            "] command[1] department[7]get handle[60000]"),
              1u);
    // A short packet is refused; a player not in its map is not answered.
    char shortPacket[6] = {};
    sink.packets.clear();
    ::BriefInfo::InformRequest(*p, shortPacket, 6);
    p->so_SetMode(0);
    EXPECT_EQ(ask(near->so_GetHandle()), 0u);
}

TEST_F(BriefInfo, HideExceptMeOnlyOnItsMapsAndItHidesOtherPlayers) {
    RecordingSink sink;
    OrvelPlayer* p = Player(1000, 1000, &sink);
    OrvelPlayer* q = Player(1100, 1000);
    ::BriefInfo::HideExceptMeOn(*p);
    // The fixture's default map does not allow hiding, so the request changes nothing. The map
    // named Kym, made next, does allow it.
    EXPECT_FALSE(p->so_ply_IsHideExceptMe());

    map = std::make_unique<ScanMap>(g_OrvelObjectManager, 20000, 20000, "Kym");
    map->field.view = 1000;
    // p and q belonged to the map that was just replaced, so both are placed anew.
    p = Player(1000, 1000, &sink);
    q = Player(1100, 1000);
    OrvelObject* npc = map->Place(ObjectKind::NPC, 1200, 1000);
    ::BriefInfo::HideExceptMeOn(*p);
    EXPECT_TRUE(p->so_ply_IsHideExceptMe());
    sink.packets.clear();
    q->so_SendMyBriefInfo(p);
    npc->so_SendMyBriefInfo(p);
    // The single packet is the NPC's. What q sends to p is dropped while hiding is on.
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].word, 7 << 10 | 8);

    sink.packets.clear();
    ::BriefInfo::HideExceptMeOff(*p);
    EXPECT_FALSE(p->so_ply_IsHideExceptMe());
    // Switching it off sends p its surroundings at once, q in a player batch and the NPC in a
    // monster batch, without a separate exchange call.
    EXPECT_EQ(sink.Of(7, 7).size(), 1u);
    EXPECT_EQ(sink.Of(7, 9).size(), 1u);
}

TEST_F(BriefInfo, DimensionsAreMadeForAPlayerAndChangedWithTheirGuards) {
    // order gains one letter for each move-fail message. inHouse lets the test change the answer
    // while the object stays installed.
    struct Ops : player::ObjectOps {
        uint32_t sp_GetCharNo(const OrvelObject&) override { return 7; }
        bool sp_InMiniHouse(const OrvelObject&) override { return inHouse; }
        void so_ply_SendMoveFail(OrvelObject&) override { order += "F"; }
        bool inHouse = false;
        std::string order;
    } ops;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
    RecordingSink sink, seen;
    OrvelPlayer* p = Player(1000, 1000, &sink);
    Player(1100, 1000, &seen);
    // The upper 32 bits are the first argument times 65536 plus the second, here 65536 + 1 =
    // 65537. The lower 32 bits carry the character number 7 when the second argument is 1, and 0
    // when it is 0. The pairs (2, 1) and (1, 2) give 0, and so does a monster.
    EXPECT_EQ(p->so_MakeDimension(1, 1), uint64_t(65537) << 32 | 7);
    EXPECT_EQ(p->so_MakeDimension(1, 0), uint64_t(65536) << 32);
    EXPECT_EQ(p->so_MakeDimension(2, 1), 0u);
    EXPECT_EQ(p->so_MakeDimension(1, 2), 0u);
    OrvelObject* mob = map->Place(ObjectKind::Mob, 1200, 1000);
    EXPECT_EQ(mob->so_MakeDimension(1, 1), 0u);

    p->so_EnterDimension(1, 0);
    EXPECT_EQ(p->so_GetDimension(), uint64_t(65536) << 32);
    EXPECT_TRUE(seen.Deletes(p->so_GetHandle())); // the others forgot it
    // Entering while already in a dimension changes nothing and returns the upper half of the
    // current one.
    EXPECT_EQ(p->so_EnterDimension(1, 1), 65536);  // already in one
    EXPECT_EQ(p->so_GetDimension(), uint64_t(65536) << 32);
    p->so_MoveToDimension(0, 0);
    EXPECT_EQ(p->so_GetDimension(), 0u);

    // While the player is in a mini house the move is refused with a non-zero result, and the
    // dimension stays as it was.
    ops.inHouse = true;
    EXPECT_NE(p->so_MoveToDimension(5, 5), 0);
    EXPECT_EQ(p->so_GetDimension(), 0u);
    ops.inHouse = false;

    // The map-wide move tells the player its place before the deletes.
    sink.packets.clear();
    p->so_MoveToDimensionMap(0, 65536);
    // One F means that the place was sent once. Asking for the same move again returns 0.
    EXPECT_EQ(ops.order, "F");
    EXPECT_EQ(p->so_MoveToDimensionMap(0, 65536), 0);
}

TEST_F(BriefInfo, ObjectsEnteringTheMapAreShownToItsPlayers) {
    RecordingSink nearSink, farSink;
    Player(1000, 1000, &nearSink);
    Player(19000, 19000, &farSink);
    OrvelObject* door = map->Place(ObjectKind::Door, 1100, 1000);
    // A layer other than 0 is set here so that the reset made by so_door_BuildComplete can be
    // seen.
    door->so_GetFieldState()->layer = 5;
    so_door_BuildComplete(door);
    EXPECT_EQ(door->so_GetMode(), 1);
    EXPECT_EQ(door->so_GetFieldState()->layer, 0);
    EXPECT_EQ(nearSink.Of(7, 15).size(), 1u);
    // The whole map is scanned, but a player is shown the door only within
    // the door's map radius (the player's sight class).
    EXPECT_EQ(farSink.Of(7, 15).size(), 0u);

    // A monster that does not show itself at once waits on sub-layer 3.
    OrvelObject* mob = map->Place(ObjectKind::Mob, 1200, 1000);
    so_mob_RegenComplete(mob);
    EXPECT_EQ(mob->so_GetMode(), 2);
    EXPECT_EQ(mob->so_GetFieldState()->subLayer, 3);
    EXPECT_EQ(nearSink.Of(7, 8).size(), 0u);
}

TEST_F(BriefInfo, ADoorOfAnUnknownMonsterIsNotBuiltAndOnlyDoorsBuild) {
    OrvelObject* door = map->Place(ObjectKind::Door, 100, 100);
    OrvelObject* mob = map->Place(ObjectKind::Mob, 100, 100);
    // The result tells the cases apart: 3 for a monster id that has no entry, 1 for an object that
    // is not a door.
    EXPECT_EQ(door->so_door_Build(&map->field, 500, 500, -90, door->so_GetHandle(), 4321, 7, 0, 0), 3);
    EXPECT_EQ(Count(ReadLogs("Assert"), "OrvelObjectClass::OrvelDoor::so_door_Build : Not in MobDataBox[4321]"), 1u);
    EXPECT_EQ(mob->so_door_Build(&map->field, 500, 500, 0, 0, 1, 7, 0, 0), 1);
}

TEST_F(BriefInfo, ACameraMoveShowsEveryPlayerWhatLiesAroundThePoint) {
    RecordingSink a, b;
    Player(1000, 1000, &a);
    OrvelPlayer* pb = Player(15000, 15000, &b);
    map->Place(ObjectKind::Mob, 10000, 10000);
    // Neither player is near the point, the first about 12700 away and pb about 7100, yet both
    // receive the monster. The 500 is measured from the point and not from the players.
    so_CameraMoveBriefExchange(pb, 10000, 10000, 500);
    EXPECT_EQ(a.Of(7, 9).size(), 1u);
    EXPECT_EQ(b.Of(7, 9).size(), 1u);
}

} // namespace
