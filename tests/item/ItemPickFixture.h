/*
 * Stands in for the party, raid and identity services with plain maps, so a test decides by hand
 * who belongs to which group. SetUp writes and loads the item tables, installs these services and
 * a tick source that moves only when a test changes it, then places the players. A test usually
 * fills the maps with Party, builds a record with Record or Money, puts it down with Drop, and
 * reads what the players were sent with Sent or Of. TearDown frees the ground items while the
 * services are still installed, and only then takes the services away.
 */
#pragma once
// Three players of one party on a real map with the sample items, a party
// and raid service the test sets up, and ground items put down beside them:
// what picks, distributions and the loot dice need.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "social/SocialService.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/BehaviourTestSupport.h"
#include "world/FieldMap.h"
#include "world/OrvelDropItem.h"

namespace pick_test {

using namespace record_test;
using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;
constexpr uint16_t kNone = 0xFFFF;
constexpr uint16_t kPotion = 40;  // a stack of at most 99

struct Groups : IdentityOps {
    // Keyed by the object's address. An entry stays until it is overwritten, so a player left out
    // of a later Party call still answers with the old number.
    std::map<const OrvelObject*, uint16_t> party, raid;
    uint16_t so_GetPartyNo(const OrvelObject& o) override { return party.count(&o) ? party.at(&o) : kNone; }
    uint16_t so_GetRaidNo(const OrvelObject& o) override { return raid.count(&o) ? raid.at(&o) : kNone; }
    const Name5& sp_GetCharName(const OrvelObject& o) override {
        // Static, because the caller gets a reference that must outlive the call; map nodes do not
        // move when other names are added.
        static std::map<const OrvelObject*, Name5> names;
        Name5& n = names[&o];
        const std::string s = "P" + std::to_string(Rec(o).charNo);
        // Wiped before each rebuild: after charNo went from 501 to 0, copying "P0" over "P501"
        // would leave "P001".
        n = Name5{};
        std::memcpy(&n, s.data(), s.size());
        return n;
    }
};

struct Parties : SocialService {
    std::map<uint16_t, party::PartyRecord> parties;
    std::map<uint16_t, party::CLooting> raids;
    std::map<uint16_t, std::vector<OrvelObject*>> raidMembers;
    party::PartyRecord& pm_GetParty(uint16_t no) override {
        auto it = parties.find(no);
        return it != parties.end() ? it->second : party::EmptyPartyRecord();
    }
    OrvelObject* pm_FindMember(uint16_t no, int n) override {
        auto it = parties.find(no);
        // memberCount is the limit, not the number of objects filled in. A test that raises it by
        // hand gets the slot as PartyRecord{} left it.
        if (it == parties.end() || n < 0 || n >= it->second.memberCount) return nullptr;
        return it->second.members[n].object;
    }
    void pm_SetDiceRunning(uint16_t no, bool running) override {
        if (auto it = parties.find(no); it != parties.end()) it->second.diceRunning = running ? 1 : 0;
    }
    bool pm_IsDiceRunning(uint16_t no) override {
        auto it = parties.find(no);
        return it != parties.end() && it->second.diceRunning != 0;
    }
    // A raid's flag (its first party's, in the zone's records).
    std::map<uint16_t, bool> raidDice;
    void rd_SetDiceRunning(uint16_t no, bool running) override {
        // A mark for an unknown raid is ignored, as pm_SetDiceRunning does for an unknown party.
        if (raids.count(no) != 0) raidDice[no] = running;
    }
    bool rd_IsDiceRunning(uint16_t no) override { return raids.count(no) != 0 && raidDice[no]; }
    const party::CLooting* rd_GetLooting(uint16_t no) override {
        auto it = raids.find(no);
        return it != raids.end() ? &it->second : nullptr;
    }
    // The asking object and the distance are ignored: whoever a test lists in raidMembers counts
    // as near. An unknown raid gives -1, a known one without members 0.
    int rt_NearMembers(uint16_t no, const OrvelObject&, uint32_t, OrvelObject** out, int room) override {
        auto it = raidMembers.find(no);
        if (it == raidMembers.end()) return -1;
        int n = 0;
        for (OrvelObject* o : it->second)
            if (n < room) out[n++] = o;
        return n;
    }
};

class PickFixture : public RecordFixture {
protected:
    // Static because the tick source is a plain function without access to the fixture. It
    // outlives a test, so SetUp sets it back to 50000.
    static inline uint32_t s_now = 50000;
    static uint32_t Clock() { return s_now; }
    void SetUp() override {
        RecordFixture::SetUp();
        s_now = 50000;
        ServerTick::SetSource(&Clock);
        // The files must be written before idb_TryLoad reads them from the same root.
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(zone.loaded);
        carol = Add(503, 9003);
        UsePlayerOps(&groups);
        SocialService::Install(&social);
        for (Player* p : {alice, bob, carol}) {
            p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
            p->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob);
            p->so_SetMode(1);
            PlayerItems::OfPlayer(*p).owner.inventoryExtensions = 4;
        }
        // Neighbours stand 20 units apart, alice and carol 40. A test that needs somebody far away
        // has to move that player itself.
        behaviour_test::MapZone::Place(alice, zone.First(), 500, 500);
        behaviour_test::MapZone::Place(bob, zone.First(), 520, 500);
        behaviour_test::MapZone::Place(carol, zone.First(), 540, 500);
    }
    void TearDown() override {
        // Handles 10500 to 13499 are tried one by one and empty ones skipped, so a test may also
        // free its items itself.
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
                o->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 99);
            }
        for (Player* p : {alice, bob, carol}) {
            p->so_Unmark(0, false, 3);
            // The map belongs to this fixture's zone, so no player may keep pointing to it
            // afterwards.
            p->so_SetFieldMap(nullptr);
        }
        SocialService::Install(nullptr);
        ServerTick::SetSource(nullptr);
        RecordFixture::TearDown();
    }

    // Party number with the members in order and loot type t for grade 0.
    void Party(uint16_t no, std::vector<Player*> members, int32_t t) {
        party::PartyRecord& r = social.parties[no];
        // Starts from an empty record, so a second call with the same number also drops the old
        // members and the dice mark.
        r = party::PartyRecord{};
        r.memberCount = uint8_t(members.size());
        for (size_t k = 0; k < members.size(); ++k) {
            r.members[k].object = members[k];
            // Both directions are needed: the record leads from party to member, this map from
            // member to party.
            groups.party[members[k]] = no;
        }
        r.looting.type[0] = t;
    }
    ItemRecord Record(uint16_t id, uint32_t lot, uint64_t regNo = 0x5500) {
        ItemRecord r;
        r.ir_Clear();
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        // The item's attribute class, found by id, stores the lot. Items a test must tell apart
        // need different regNo values.
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        return r;
    }
    ItemRecord Money(uint32_t amount) {
        ItemRecord r;
        r.ir_Clear();
        r.ir_RegNo = 0x7700;
        r.ir_ItemID = g_ItemDataBox.idb_GetSpecialID()[0];
        // Money keeps its amount in the first four attribute bytes instead of going through
        // iac_SetLot.
        std::memcpy(r.ir_Attr, &amount, 4);
        return r;
    }
    // A ground item of the record beside alice, owned as given.
    OrvelDropItem* Drop(const ItemRecord& r, const OrvelMultiTypeHandle& owner) {
        ObjectHandle h = kNoObject;
        auto* item = static_cast<OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
        // EXPECT rather than ASSERT, since ASSERT may only be used in functions returning void.
        EXPECT_NE(item, nullptr);
        EXPECT_EQ(GroundItem::so_ItemDrop(item, h, alice, r, owner, 0), GroundItem::kPlaced);
        return item;
    }
    static OrvelMultiTypeHandle Owner(int32_t kind, int32_t id) {
        OrvelMultiTypeHandle o;
        o.kind = kind, o.id = id;
        return o;
    }
    static uint16_t H(const OrvelObject* o) { return uint16_t(o->so_GetHandle()); }
    // The frames sent to a player since the last call, as "d/c:body-hex"-free
    // command words with their bodies.
    std::vector<std::string> Sent(Player* p) {
        std::vector<std::string> all = Packets(*p);
        // Cleared after copying, so the next call returns only newer frames.
        p->sp_OutputBatch().pcb_Clear();
        return all;
    }
    static uint16_t Word(const std::string& f) { return zone_test::U16(f, 0); }
    // The frames of one command word.
    std::vector<std::string> Of(Player* p, uint32_t department, uint32_t command) {
        std::vector<std::string> out;
        // Sent empties the whole batch, so frames of other commands are lost here. To check two
        // commands, call Sent once and filter its result.
        for (const std::string& f : Sent(p))
            if (Word(f) == MakeCommandWord(department, command)) out.push_back(f);
        return out;
    }
    ItemInventoryCell& Cell(Player* p, uint16_t slot) {
        return *PlayerItems::OfPlayer(*p).inventory.inventory.ib_MutableCell(slot);
    }
    InventoryLocking::InventoryCellLockList& Locks(Player* p) { return *ItemDB::LockListOf(*p); }
    Packet Answer(Player* p, uint32_t command, int n) {
        // Bytes 0 to 7 are the common head, so n must be at least 8; the caller fills in the rest,
        // such as a refusal code at 8.
        Packet a(n);
        a.Put<uint16_t>(0, MakeCommandWord(13, command));
        a.Put<uint16_t>(2, Handle(p));
        a.Put<uint32_t>(4, Rec(*p).charNo);
        return a;
    }

    databox_test::TestWorld world;
    behaviour_test::MapZone zone;
    Groups groups;
    Parties social;
    Player* carol = nullptr;
};

} // namespace pick_test
