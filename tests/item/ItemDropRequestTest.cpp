// Dropping from the inventory: the request's refusals, and that a confirmed
// drop changes nothing before the database's success answer. A refusal
// (13/24, 13/27) leaves the cell as it was, frees it and passes the code on
// without cutting the player (changed: the player used to be cut and the
// partial drop's item lay on the ground already).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemBreaker.h"
#include "item/ItemDB.h"
#include "item/ItemDropRequest.h"
#include "item/AutoPickup.h"
#include "item/RideItem.h"
#include "foundation/ServerTick.h"
#include "mob/MobPlayerState.h"
#include "mob/ServerMenu.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/EquipItems.h"
#include "world/BehaviourTestSupport.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/OrvelDropItem.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

constexpr uint16_t kItemDropRequestPotion = 40;  // a byte stack of at most 99
constexpr uint8_t kItemDropRequestInv = ItemBoxType::Inventory;

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;

// "Field" allows dropping, "Shut" does not (its row's item-drop flag is 0).
std::vector<FieldListWriter::Field> Fields() {
    FieldListWriter::Field shut = map_test::OneMap("Shut", 2);
    shut.itemDrop = 0;
    return {map_test::OneMap("Field", 1), shut};
}

// Reads the lot through the potion kind's own decoder, so the result has meaning for potions
// alone. The cast relies on the ground item's record and ItemRecord having the same byte layout.
uint32_t GroundLot(const OrvelObjectClass::OrvelDropItem& g) {
    return ItemAttributeClassContainer::Get()[kItemDropRequestPotion].iac_GetLot(*reinterpret_cast<const ItemRecord*>(&g.sdi_Record()));
}

// Puts one player on the map "Field" with the item table loaded, and plays client, menu and
// database by hand: Request() and Confirm() bring a drop as far as the database request, and
// Answer() builds the reply that a test passes to the handler itself.
class ItemDrop_ : public RecordFixture {
protected:
    // The item table has to be written before idb_TryLoad reads it, and the player needs his
    // feature states, mode and place on the map before a request can pass the checks. Null from
    // idb_TryLoad means success.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob).serverMenu.sma_SetOwner(alice);
        alice->so_SetMode(1);
        ASSERT_TRUE(zone.loaded);
        behaviour_test::MapZone::Place(alice, zone.First(), 500, 500);
        Items().owner.inventoryExtensions = 4;
        // Names the function that takes over once the player has said yes; Confirm() leads to a
        // database request through it.
        ItemDropper::SetContinuation(&ItemDropRequest::sp_ItemDropConfirmed);
    }
    // Frees the ground items a test left behind, since the object manager is global and they would
    // show up in the next test's Ground(). An object is taken off the map before it is freed, and
    // the player leaves the map before the base fixture goes down.
    void TearDown() override {
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
                o->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 99);
            }
        alice->so_Unmark(0, false, 3);
        alice->so_SetFieldMap(nullptr);
        RecordFixture::TearDown();
    }
    // The ground items on the map: {id, lot, shown} of each.
    std::vector<OrvelObjectClass::OrvelDropItem*> Ground() {
        std::vector<OrvelObjectClass::OrvelDropItem*> all;
        // Handles 10500 to 13499 are taken to be ground items, which the unchecked static_cast
        // depends on. The pointers go stale once som_FreeObject runs, so tests call Ground()
        // afresh after a change.
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(h))
                all.push_back(static_cast<OrvelObjectClass::OrvelDropItem*>(o));
        return all;
    }
    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }
    ItemInventoryCell& Cell(uint16_t slot) { return *Items().inventory.inventory.ib_MutableCell(slot); }
    // Derives the registration number from the cell, so slot 0 holds 0x1000 and a test can
    // recognise the item in a packet or on the ground. The attributes are zeroed first so that the
    // bytes outside the lot are known too.
    void Put(uint16_t slot, uint32_t lot) {
        ItemRecord r;
        r.ir_RegNo = 0x1000 + slot;
        r.ir_ItemID = kItemDropRequestPotion;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        ItemAttributeClassContainer::Get()[kItemDropRequestPotion].iac_SetLot(r, lot);
        Cell(slot).iic_Store(r);
    }
    uint32_t Lot(uint16_t slot) { return Cell(slot).iic_Item.ir_IsEmpty() ? 0 : Cell(slot).iic_GetLot(); }
    // Builds the request by hand: command word at 0, cell at 2, count at 4, 8 bytes in all. A
    // smaller n leaves out the fields that would not fit, so n = 6 carries the cell but no count.
    void Request(uint16_t loc, uint32_t count, int n = 8) {
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(12, 7));
        if (n >= 4) p.Put<uint16_t>(2, loc);
        if (n >= 8) p.Put<uint32_t>(4, count);
        ItemDropRequest::sp_NC_ITEM_DROP_REQ(*alice, p.data(), p.n);
    }
    // Reply 0 is the yes to the drop question, 1 would cancel it. The question must be open, so
    // Request() comes first.
    void Confirm() {
        bool withoutRange = false;
        ServerMenu::sp_GetServerMenuActor(*alice)->sma_Reply(*alice, 0, &withoutRange);
    }
    // Builds the 8-byte head shared by the database's answers: command, the player's handle at 2,
    // character number at 4. A refusal has its code at 8, so n must be 10 there. Another charNo
    // imitates an answer meant for someone else.
    Packet Answer(uint32_t command, int n, uint32_t charNo = 501) {
        Packet p(n);
        p.Put<uint16_t>(0, MakeCommandWord(13, command));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, charNo);
        return p;
    }
    // Empties the record as it reads it, so a check sees just what was called since the previous
    // Calls(). A call left unread would turn up in the next comparison.
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }

    databox_test::TestWorld world;
    behaviour_test::MapZone zone{{{"Field", 1}, {"Shut", 2}}, Fields()};
};

TEST_F(ItemDrop_, RequestsAreCheckedBeforeTheQuestion) {
    Put(0, 10);
    struct Case {
        const char* name;
        uint16_t loc;
        uint32_t count;
        int n;
        uint8_t mode;
        std::string answer;
    };
    // Six bytes hold the cell but cut off the count, and the request ends without an answer. The
    // other rows are complete and get a code: 770 for the mode, 771 for a cell, box or count that
    // gives nothing to drop, 782 for the furniture box in this place.
    const Case cases[] = {
        {"short body", Loc::icl_Make(kItemDropRequestInv, 0), 1, 6, 1, ""},
        {"wrong mode", Loc::icl_Make(kItemDropRequestInv, 0), 1, 8, 3, "error 12/8 770;"},
        {"empty cell", Loc::icl_Make(kItemDropRequestInv, 5), 1, 8, 1, "error 12/8 771;"},
        {"unknown box", Loc::icl_Make(5, 0), 1, 8, 1, "error 12/8 771;"},
        {"furniture box off the mini house", Loc::icl_Make(13, 0), 1, 8, 1, "error 12/8 782;"},
        {"count 0", Loc::icl_Make(kItemDropRequestInv, 0), 0, 8, 1, "error 12/8 771;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alice->so_SetMode(c.mode);
        Request(c.loc, c.count, c.n);
        EXPECT_EQ(Calls(), c.answer);
        EXPECT_EQ(Lot(0), 10u);
        EXPECT_EQ(Locks().icl_Count(), 0);
    }
}

// Takes a drop through both endings: question, confirmation, request, refusal, then the same drop
// again with success. The second attempt can work only if the refusal really gave back the cell
// and the reservation.
TEST_F(ItemDrop_, AConfirmedDropAsksTheDatabaseAndARefusalChangesNothing) {
    struct Case {
        const char* name;
        uint32_t count;
        uint16_t command;
    };
    // Command 22 drops a whole stack and 25 splits one. The count is compared with the lot of 10:
    // 10 and 50 both reach it and give 22, while 3 stays below and gives 25.
    const Case cases[] = {
        {"whole stack", 10, 22},
        {"more than the lot drops the whole stack", 50, 22},
        {"3 of 10", 3, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Items().inventory.ci_Clear();
        Locks().icl_Clear();
        Put(0, 10);
        Request(Loc::icl_Make(kItemDropRequestInv, 0), c.count);
        EXPECT_EQ(Calls(), "error 12/8 769;");
        Confirm();
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u) << Calls();
        const std::string& r = sent[0];
        EXPECT_EQ(U16(r, 0), MakeCommandWord(13, c.command));
        EXPECT_EQ(U16(r, 2), Handle(alice));
        EXPECT_EQ(U32(r, 4), 501u);
        EXPECT_EQ(U64(r, 10), 0x1000u);
        if (c.command == 22) {
            EXPECT_EQ(r.size(), 131u);
            EXPECT_EQ(U16(r, 18), Loc::icl_Make(kItemDropRequestInv, 0));
        } else {
            EXPECT_EQ(U16(r, 18), 36);
            EXPECT_NE(U64(r, 22), 0x1000u);  // the part's own number
            // The split names the part, 3, and the lot held before it, 10, rather than the 7 that
            // will remain.
            EXPECT_EQ(U32(r, 30), 3u);
            EXPECT_EQ(U32(r, 34), 10u);
        }
        // Nothing changes before the answer; the cell is locked meanwhile and
        // the item's place on the ground is held, shown to nobody.
        EXPECT_EQ(Lot(0), 10u);
        ASSERT_EQ(Ground().size(), 1u);
        EXPECT_TRUE(Ground()[0]->sdi_IsReserved());
        EXPECT_EQ(Ground()[0]->so_BriefSightClass(), 0);
        EXPECT_FALSE(Ground()[0]->so_drpitm_CanLooting(alice));
        EXPECT_TRUE(Locks().icl_IsLocked(kItemDropRequestInv, 0));
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 1);
        // An answer for another character is dropped.
        Packet other = Answer(c.command == 22 ? 24 : 27, 10, 999);
        other.Put<uint16_t>(8, 5);
        // The refusals are 24 for the whole drop and 27 for the split, with a handler for each;
        // the successes 23 and 26 pair up in the same way.
        c.command == 22 ? ItemDropRequest::gds_NC_ITEMDB_DROPALLFAIL_ACK(other.data(), other.n)
                        : ItemDropRequest::gds_NC_ITEMDB_DROPLOTFAIL_ACK(other.data(), other.n);
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 1);
        // The refusal: code 5 reaches the client, nothing changed, nobody cut.
        Packet no = Answer(c.command == 22 ? 24 : 27, 10);
        no.Put<uint16_t>(8, 5);
        c.command == 22 ? ItemDropRequest::gds_NC_ITEMDB_DROPALLFAIL_ACK(no.data(), no.n)
                        : ItemDropRequest::gds_NC_ITEMDB_DROPLOTFAIL_ACK(no.data(), no.n);
        EXPECT_EQ(Calls(), "error 12/8 5;");
        EXPECT_EQ(Lot(0), 10u);
        EXPECT_TRUE(Ground().empty());
        EXPECT_FALSE(Locks().icl_IsLocked(kItemDropRequestInv, 0));
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 0);
        // Asked again and confirmed: the cell empties or keeps the rest.
        Request(Loc::icl_Make(kItemDropRequestInv, 0), c.count);
        Confirm();
        // Sent() hands over what was captured since its last call: the first request was taken
        // above, so this one is the second.
        ASSERT_EQ(db.Sent().size(), 1u);
        // Drops the 769 of the question, so that the one expected below comes from the success
        // answer.
        Calls();
        Packet yes = Answer(c.command == 22 ? 23 : 26, c.command == 22 ? 8 + 111 : 8);
        c.command == 22 ? ItemDropRequest::gds_NC_ITEMDB_DROPALLSUC_ACK(yes.data(), yes.n)
                        : ItemDropRequest::gds_NC_ITEMDB_DROPALLLOT_ACK(yes.data(), yes.n);
        EXPECT_EQ(Lot(0), c.command == 22 ? 0u : 7u);
        EXPECT_FALSE(Locks().icl_IsLocked(kItemDropRequestInv, 0));
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 0);
        EXPECT_EQ(Calls(), "error 12/8 769;");
        // The zone's record lies where it was reserved, shown and owned by him.
        ASSERT_EQ(Ground().size(), 1u);
        OrvelObjectClass::OrvelDropItem& g = *Ground()[0];
        EXPECT_FALSE(g.sdi_IsReserved());
        EXPECT_EQ(g.so_BriefSightClass(), 2);
        EXPECT_TRUE(g.so_drpitm_CanLooting(alice));
        EXPECT_EQ(GroundLot(g), c.command == 22 ? 10u : 3u);
        // A whole stack keeps its registration number 0x1000 on the ground, while a split part
        // must have another, since the rest of the stack still carries the old one. Comparing the
        // two truth values covers both cases.
        EXPECT_EQ(U64(std::string(reinterpret_cast<const char*>(g.sdi_Record().regNo), 8), 0) == 0x1000u,
                  c.command == 22);
        EXPECT_EQ(g.sdi_GetOwner(), 501);
        g.so_Unmark(0, false, 3);
        g_OrvelObjectManager.som_FreeObject(uint16_t(g.so_GetHandle()), 0, 99);
    }
}

TEST_F(ItemDrop_, AMapWhoseRowRefusesItemActionsRefusesTheDrop) {
    Put(0, 10);
    alice->so_Unmark(0, false, 3);
    behaviour_test::MapZone::Place(alice, zone.Find("Shut"), 500, 500);
    Request(Loc::icl_Make(kItemDropRequestInv, 0), 1);
    EXPECT_EQ(Calls(), "error 12/8 782;");
    EXPECT_EQ(Locks().icl_Count(), 0);
}

// A drop whose answer was lost cannot be judged from the server's memory, so its hidden item waits
// for the inventory read at the next login. If the item is missing there, the store did the drop;
// if it is present, the store did not.
TEST_F(ItemDrop_, ADropInDoubtWaitsHiddenUntilTheNextLoginTells) {
    struct Case {
        const char* name;
        bool storeDidIt;  // what the inventory read at the next login shows
    };
    const Case cases[] = {{"the store dropped it: the item is shown", true},
                          {"the store kept it: the reservation goes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        Rec(*alice).charNo = 501;
        Items().inventory.ci_Clear();
        Locks().icl_Clear();
        Put(0, 10);
        Request(Loc::icl_Make(kItemDropRequestInv, 0), 10);
        Confirm();
        ASSERT_EQ(Ground().size(), 1u);
        // The link is cut: the request is let go, the player leaves.
        Locks().icl_Clear();
        Rec(*alice).charNo = 0;
        ASSERT_EQ(Ground().size(), 1u);
        EXPECT_TRUE(Ground()[0]->sdi_IsReserved()) << "in doubt: hidden, not given back";
        // He logs in again (a new object) with what the store holds.
        Player* again = Add(501, 9001);
        again->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        PlayerItems::OfPlayer(*again).owner.inventoryExtensions = 4;
        // Copies the record still held by the old object, registration number included, as the
        // store would hand it out had it kept the item. In the other case the new inventory stays
        // empty.
        if (!c.storeDidIt) {
            ItemRecord r = Cell(0).iic_Item;
            PlayerItems::OfPlayer(*again).inventory.inventory.ib_MutableCell(0)->iic_Store(r);
        }
        behaviour_test::MapZone::Place(again, zone.First(), 600, 500);
        // Any drop answer settles the drops in doubt.
        Packet other = Answer(24, 10, 501);
        other.Put<uint16_t>(2, Handle(again));
        // The refusal in this packet does not decide the result: the same answer shows the item in
        // one case and removes it in the other, depending on the inventory.
        ItemDropRequest::gds_NC_ITEMDB_DROPALLFAIL_ACK(other.data(), other.n);
        if (c.storeDidIt) {
            ASSERT_EQ(Ground().size(), 1u);
            EXPECT_FALSE(Ground()[0]->sdi_IsReserved());
            EXPECT_EQ(GroundLot(*Ground()[0]), 10u);
        } else {
            EXPECT_TRUE(Ground().empty());
        }
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 0);
        again->so_Unmark(0, false, 3);
        again->so_SetFieldMap(nullptr);
        Rec(*again).charNo = 0;
        for (auto* g : Ground()) {
            g->so_Unmark(0, false, 3);
            g_OrvelObjectManager.som_FreeObject(uint16_t(g->so_GetHandle()), 0, 99);
        }
    }
}

uint32_t g_itemDropRequestNow = 1000;
uint32_t TestClock() { return g_itemDropRequestNow; }

TEST_F(ItemDrop_, AnInventoryItemWaitsForTheCastAndTheMountStays) {
    ServerTick::SetSource(&TestClock);
    Put(2, 10);
    Items().inventory.equipment.ib_MutableCell(12)->iic_Store(Cell(2).iic_Item);
    struct Case {
        const char* name;
        uint32_t busyUntil;
        uint8_t mode;
        int16_t rideCell;
        int feedSlot;  // -1: no feeding under way
        uint16_t loc;
        std::string answer;
    };
    const uint16_t two = Loc::icl_Make(kItemDropRequestInv, 2);
    // The present is 1000. A cast until 1005 refuses an inventory item with 770, one until exactly
    // 1000 has ended and lets it pass. Mode 6 is riding: 783 comes if cell 2 is the mount's or
    // holds the food in use, while in mode 1 the mount's cell does not matter. With both
    // obstacles, 770 shows that the cast is checked first.
    const Case cases[] = {
        {"a cast ends later", g_itemDropRequestNow + 5, 1, -1, -1, two, "error 12/8 770;"},
        {"the cast has ended", g_itemDropRequestNow, 1, -1, -1, two, "error 12/8 769;"},
        {"the cast holds no worn item", g_itemDropRequestNow + 5, 1, -1, -1, Loc::icl_Make(8, 12), "error 12/8 769;"},
        {"riding: the mount's cell", 0, 6, 2, -1, two, "error 12/8 783;"},
        {"riding: the food a feeding takes", 0, 6, -1, 2, two, "error 12/8 783;"},
        {"riding: another cell", 0, 6, 3, 4, two, "error 12/8 769;"},
        {"the mount's cell off the mount", 0, 1, 2, -1, two, "error 12/8 769;"},
        {"the cast comes before the mount", g_itemDropRequestNow + 5, 6, 2, -1, two, "error 12/8 770;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState::Of(*alice)->itemBusyUntil = c.busyUntil;
        alice->so_SetMode(c.mode);
        ride_item::Rider& r = ride_item::RiderOf(*alice);
        r.rideCell = c.rideCell;
        r.feed.active = c.feedSlot >= 0;
        r.feed.foodWord = c.feedSlot >= 0 ? Loc::icl_Make(kItemDropRequestInv, uint16_t(c.feedSlot)) : 0;
        Request(c.loc, 1);
        EXPECT_EQ(Calls(), c.answer);
        // A question asked is cancelled again.
        bool withoutRange = false;
        // Reply 1 declines. A question left open would still be waiting when the next case sends
        // its request.
        if (c.answer == "error 12/8 769;") ServerMenu::sp_GetServerMenuActor(*alice)->sma_Reply(*alice, 1, &withoutRange);
        Calls();
        EXPECT_EQ(Lot(2), 10u);
        EXPECT_EQ(Locks().icl_Count(), 0);
    }
    // Mount state and the tick source outlive this test, so both are given back; null removes the
    // test clock.
    ride_item::Forget(*alice);
    ServerTick::SetSource(nullptr);
}

// A worn item takes the same route as a whole stack, command 22, but its loss also changes what
// the player wears, which can switch automatic pick-up off. The refusal runs first since it leaves
// the sword in place for the confirmed round.
TEST_F(ItemDrop_, AWornItemLeavesOnlyWhenTheDatabaseConfirms) {
    constexpr uint16_t kSword = worldgen::equipsample::kSword;
    // The sample's sword, which anybody may drop (belong type 0).
    worldgen::AddEquipItems(world.world);
    // SetUp loaded the world without the equipment rows, so it is written and read again. The
    // belong table is a separate load.
    ASSERT_TRUE(world.Write());
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
    ASSERT_EQ(g_ItemBelongAttribute.iba_TryLoad(world.Path("BelongTypeInfo.orv").c_str()), nullptr);
    const uint16_t loc = Loc::icl_Make(8, 12);
    ItemRecord sword;
    sword.ir_Clear();
    sword.ir_RegNo = 0x2012;
    sword.ir_ItemID = kSword;
    ItemInventoryCell& worn = *Items().inventory.equipment.ib_MutableCell(12);
    worn.iic_Store(sword);
    // Automatic pick-up is on with no minimon worn (as a saved option may be).
    PlayerState::Of(*alice)->autoPick = 1;
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "confirmed");
        // A count of 5 is more than the one sword, so it is taken as the whole item, as with the
        // 50 potions.
        Request(loc, 5);
        EXPECT_EQ(Calls(), "error 12/8 769;");
        Confirm();
        std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u) << Calls();
        EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(13, 22));
        EXPECT_EQ(sent[0].size(), 131u);
        EXPECT_EQ(U16(sent[0], 8), kSword);
        EXPECT_EQ(U64(sent[0], 10), 0x2012u);
        EXPECT_EQ(U16(sent[0], 18), loc);
        // Still worn while the database decides.
        EXPECT_EQ(worn.iic_Item.ir_ItemID, kSword);
        EXPECT_TRUE(Locks().icl_IsLocked(uint8_t(8), uint16_t(12)));
        if (refused) {
            Packet no = Answer(24, 10);
            no.Put<uint16_t>(8, 5);
            ItemDropRequest::gds_NC_ITEMDB_DROPALLFAIL_ACK(no.data(), no.n);
            EXPECT_EQ(Calls(), "error 12/8 5;");
            EXPECT_EQ(worn.iic_Item.ir_ItemID, kSword);
            EXPECT_EQ(worn.iic_Item.ir_RegNo, 0x2012u);
            EXPECT_TRUE(Ground().empty());
            EXPECT_TRUE(AutoPickup::IsOn(*alice));
            EXPECT_TRUE(db.Sent().empty());
        } else {
            Packet yes = Answer(23, 8 + 111);
            ItemDropRequest::gds_NC_ITEMDB_DROPALLSUC_ACK(yes.data(), yes.n);
            EXPECT_NE(Calls().find("error 12/8 769;"), std::string::npos);
            EXPECT_TRUE(worn.iic_Item.ir_IsEmpty());
            ASSERT_EQ(Ground().size(), 1u);
            EXPECT_EQ(Ground()[0]->sdi_Record().ItemID(), kSword);
            EXPECT_FALSE(Ground()[0]->sdi_IsReserved());
            // The worn items changed without an auto-pick minimon: it goes off and is saved.
            EXPECT_FALSE(AutoPickup::IsOn(*alice));
            sent = db.Sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(16, 28));
        }
        EXPECT_FALSE(Locks().icl_IsLocked(uint8_t(8), uint16_t(12)));
        EXPECT_EQ(ItemDropRequest::PendingDrops(), 0);
    }
}

} // namespace
