// The inventory arrangement: its start checks, one relocation a step taken
// from the first cell out of order, two stacks brought together, the stop at
// a locked cell, the 144-step budget and the 5-second gap; and the deletion
// at login by delete code in requests of at most 127 items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/InventoryArrange.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

// The arrangement is driven either by its request packet, which runs the start checks, or by
// setting the run and calling its step directly. A step picks two cells, locks them and sends one
// relocation to the database; the inventory itself waits for the answer. The tests therefore look
// at the error calls, the locked slots and the captured requests rather than at moved items. Time
// comes from a clock the tests set themselves, and it has to be moved on between starts or the gap
// check refuses the next one.
constexpr uint16_t kPotion = 40;  // a byte stack of at most 99
constexpr uint16_t kSword = 45;
constexpr uint8_t kInv = ItemBoxType::Inventory;

// The clock outlives a single test, so SetUp puts it back to 1000.
uint32_t g_now = 1000;
uint32_t InventoryArrangeNow() { return g_now; }

using zone_test::U16;

// Gives alice a loaded item table, a map, a living mode and the fake clock. TearDown takes the
// clock source and the map pointer out again, since both would otherwise outlast the test.
class Arrange : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob).serverMenu.sma_SetOwner(alice);
        std::memcpy(&map.fm_Name, "Rou\0\0\0\0\0\0\0\0\0", 12);
        alice->so_SetFieldMap(&map);
        alice->so_SetMode(1);
        Items().owner.inventoryExtensions = 4;
        ServerTick::SetSource(&InventoryArrangeNow);
        g_now = 1000;
    }
    void TearDown() override {
        ServerTick::SetSource(nullptr);
        alice->so_SetFieldMap(nullptr);
        RecordFixture::TearDown();
    }

    PlayerItems& Items() { return PlayerItems::OfPlayer(*alice); }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }
    // The record number is 0x1000 plus the slot, so the numbers in a captured request tell which
    // slots it moves: 0x1001 came from slot 1.
    void Put(uint16_t slot, uint16_t id, uint32_t lot = 1) {
        ItemRecord r;
        r.ir_RegNo = 0x1000 + slot;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        // Where the lot is kept depends on the item's attribute class, so the class writes it. It
        // has to follow the memset, which would wipe it.
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        Items().inventory.inventory.ib_MutableCell(slot)->iic_Store(r);
    }
    void Request() {
        Packet p(2);
        p.Put<uint16_t>(0, MakeCommandWord(12, 74));
        InventoryArrange::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(*alice, p.data(), p.n);
    }
    std::string Calls() {
        // The calls are joined with a semicolon after each, so one string comparison checks their
        // number, order and text.
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }
    // The inventory slots the relocation in flight holds.
    std::vector<int> LockedSlots() {
        // Slots are scanned upwards, so the result is sorted and can be compared with a plain
        // list.
        std::vector<int> out;
        for (int s = 0; s < 144; ++s)
            if (Locks().icl_IsLocked(kInv, uint16_t(s))) out.push_back(s);
        return out;
    }

    databox_test::TestWorld world;
    FieldMapBase map;
};

TEST_F(Arrange, TheStartIsRefusedWithTheFirstCodeThatApplies) {
    struct Case {
        const char* what;
        uint8_t mode;
        bool lock, upgradeMenu, moneyWait;
        uint16_t code;
    };
    // The rows also fix the order of the checks. Mode 3 with a lock gives 12458, not 12459, so the
    // mode is looked at before the locks. The menu row also has a money purchase waiting and still
    // gives 12460, so the menu comes before the purchase.
    const Case cases[] = {
        {"no mode", 0, false, false, false, 12458},
        {"dead", 3, true, false, false, 12458},
        {"riding", 6, false, false, false, 12459},
        {"a lock waiting", 1, true, true, false, 12459},
        {"the upgrade menu", 2, false, true, true, 12460},
        {"an item-money purchase", 1, false, false, true, 12458},
        {"started", 1, false, false, false, 12456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves past the gap between starts, so no row can be refused with 12457.
        g_now += 100;
        alice->so_SetMode(c.mode);
        // Locks, menus and the waiting flag are set afresh for each row, or one row's obstacle
        // would decide the next row's code.
        Locks().icl_Clear();
        if (c.lock) Locks().icl_OnlyLock(1, kInv, 40);
        MobPlayerState::Of(*alice)->menus = DuplicatedMenuControl{};
        if (c.upgradeMenu) MobPlayerState::Of(*alice)->menus.dmc_Open(6);
        Items().itemMoneyBuyWaiting = c.moneyWait;
        Request();
        EXPECT_EQ(Calls(), "error 12/75 " + std::to_string(c.code) + ";");
    }
}

TEST_F(Arrange, AnOrderedInventoryStartsAndStopsWithoutARequestAndAnotherStartWaitsFiveSeconds) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kSword);
    // The clock's first seconds: no start is on record, so none is too near.
    g_now = 10;
    // At tick 10 an unset start time taken as 0 would look ten ticks old and be refused; the
    // request must start all the same.
    Request();
    EXPECT_EQ(Calls(), "error 12/75 12456;");
    EXPECT_FALSE(InventoryArrange::sp_ArrangeRunning(*alice));
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);
    // Ended, yet within 50 ticks of its start.
    g_now += 50;
    // The last start was at tick 10 and it is now 60, a difference of exactly 50, which is still
    // too near. One tick later, at 51, the start is accepted.
    Request();
    EXPECT_EQ(Calls(), "error 12/75 12457;");
    g_now += 1;
    Request();
    EXPECT_EQ(Calls(), "error 12/75 12456;");
}

// 30 and 50 make 80, which fits in one stack of at most 99, so a single merge is asked for.
TEST_F(Arrange, TwoStacksOfAnItemAreBroughtTogetherTheLaterOntoTheEarlier) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kPotion, 30);
    Put(1, kPotion, 50);
    Request();
    EXPECT_EQ(Calls(), "error 12/75 12456;");
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // A merge {.., the destination's number at 20, the source's at 28}.
    EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(13, 46));
    EXPECT_EQ(U16(sent[0], 20), 0x1000);
    EXPECT_EQ(U16(sent[0], 28), 0x1001);
    EXPECT_EQ(LockedSlots(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(InventoryArrange::sp_ArrangeRunning(*alice));
    // Nothing moved before the answer.
    EXPECT_EQ(Items().inventory.inventory.ib_Cell(0).iic_GetLot(), 30u);
}

TEST_F(Arrange, ARefusedStepStopsTheArrangementAndFreesItsCells) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kPotion, 30);
    Put(1, kPotion, 50);
    Request();
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(InventoryArrange::sp_ArrangeRunning(*alice));
    Packet fail(12);
    fail.Put<uint16_t>(0, MakeCommandWord(13, 48));
    fail.Put<uint16_t>(2, Handle(alice));
    fail.Put<uint32_t>(4, 501);
    fail.Put<uint16_t>(8, 4321);
    // The refusal returns the lock index the request carried at offset 16, which is how its two
    // cells are found and freed.
    fail.Put<uint16_t>(10, U16(sent[0], 16));
    ItemReloc::gds_NC_ITEMDB_MERGEFAIL_ACK(fail.data(), fail.n);
    EXPECT_FALSE(InventoryArrange::sp_ArrangeRunning(*alice));
    EXPECT_TRUE(LockedSlots().empty());
    EXPECT_EQ(Items().inventory.inventory.ib_Cell(0).iic_GetLot(), 30u);
    // The first request was already read out, so an empty capture means no further step was sent.
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(Arrange, ALaterSmallerKeyIsFetchedIntoTheFirstCellOutOfOrder) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kSword);
    Put(1, kPotion, 5);
    Put(3, kSword);
    const uint64_t sword = InventoryArrange::SortKey(Items().inventory.inventory.ib_Cell(0));
    const uint64_t potion = InventoryArrange::SortKey(Items().inventory.inventory.ib_Cell(1));
    ASSERT_NE(sword, potion);
    // An empty cell has the highest possible key, so the gaps sort behind the items.
    EXPECT_EQ(InventoryArrange::SortKey(Items().inventory.inventory.ib_Cell(2)), ~uint64_t(0));
    Request();
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The smaller key comes first; two equal swords never move.
    EXPECT_EQ(LockedSlots(), potion < sword ? (std::vector<int>{0, 1}) : (std::vector<int>{1, 3}));
}

TEST_F(Arrange, ALockedCellStopsTheArrangementWithoutALockOfItsOwn) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kPotion, 30);
    Put(1, kPotion, 50);
    // The run is set directly because a request would already be refused for the waiting lock, and
    // the step itself would never be reached.
    InventoryArrange::sp_ArrangeSet(*alice, 1);
    Locks().icl_OnlyLock(1, kInv, 1);
    InventoryArrange::so_ply_ArrangeInven(*alice);
    EXPECT_EQ(Calls(), "error 12/75 12459;");
    EXPECT_FALSE(InventoryArrange::sp_ArrangeRunning(*alice));
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 1);  // only the lock it met
}

TEST_F(Arrange, NoArrangementTakesMoreThan144Relocations) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, kPotion, 30);
    Put(1, kPotion, 50);
    InventoryArrange::sp_ArrangeSet(*alice, 1);
    // Every relocation's locks are freed unapplied, so the inventory never
    // gets in order.
    for (int step = 0; step < 200; ++step) {
        InventoryArrange::so_ply_ArrangeInven(*alice);
        // Without this the next step would meet the previous step's locks and stop there. The
        // loop's 200 rounds go well beyond the budget of 144.
        Locks().icl_Clear();
    }
    EXPECT_EQ(db.Sent().size(), 144u);
    EXPECT_FALSE(InventoryArrange::sp_ArrangeRunning(*alice));
}

TEST_F(Arrange, LoginDeletionTakesMatchingUnlockedItemsInRequestsOf127) {
    const uint16_t cape = g_ItemDataBox.idb_IndexFromName("TimedCape");
    ASSERT_NE(cape, ItemRecord::kNoItem);
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    EXPECT_FALSE(InventoryArrange::sp_ItemInvenDelete(*alice, 7));  // nothing held
    // 131 capes less the locked one in slot 5 leave 130 to delete: a full request of 127 and a
    // second of 3.
    for (uint16_t s = 0; s < 131; ++s) Put(s, cape);
    Put(131, kSword);                  // delete code 0
    Locks().icl_OnlyLock(1, kInv, 5);  // locked: kept
    EXPECT_FALSE(InventoryArrange::sp_ItemInvenDelete(*alice, 6));  // another code
    ASSERT_TRUE(InventoryArrange::sp_ItemInvenDelete(*alice, 7));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(U16(sent[0], 0), MakeCommandWord(13, 89));
    EXPECT_EQ(uint8_t(sent[0][10]), 127);
    EXPECT_EQ(uint8_t(sent[1][10]), 3);
    // A header of 25 bytes and 8 for each item, so 1041 bytes here.
    EXPECT_EQ(sent[0].size(), 25u + 8 * 127);
    EXPECT_NE(U16(sent[0], 8), U16(sent[1], 8));  // each under its own lock index
    // The lock set by the test and one record for each of the 130 capes.
    EXPECT_EQ(Locks().icl_Count(), 1 + 130);
    EXPECT_FALSE(Items().inventory.inventory.ib_Cell(0).iic_Item.ir_IsEmpty());  // until the answer
    uint16_t cell = 0;
    EXPECT_TRUE(InventoryArrange::sp_FindItemFromInventory(*alice, kSword, &cell));
    EXPECT_EQ(cell, Loc::icl_Make(kInv, 131));
    EXPECT_FALSE(InventoryArrange::sp_FindItemFromInventory(*alice, cape, &cell));  // all locked now
}

} // namespace

namespace {

TEST_F(Arrange, TheOperatorListingNamesInventoryThenEquipmentAndEndsAtAnUnknownItem) {
    Put(3, kPotion, 5);
    Put(7, kSword);
    ItemRecord worn;
    worn.ir_RegNo = 0x2000;
    worn.ir_ItemID = kSword;
    std::memset(worn.ir_Attr, 0, sizeof worn.ir_Attr);
    Items().inventory.equipment.ib_MutableCell(12)->iic_Store(worn);
    std::vector<std::string> lines = InventoryArrange::so_ply_InvenWrite(*alice, true);
    ASSERT_EQ(lines.size(), 3u);
    // The third column is the record number in decimal: 0x1003 is 4099, 0x1007 is 4103 and 0x2000
    // is 8192. A match at position 0 checks the prefix alone, leaving the item's name open.
    EXPECT_EQ(lines[0].rfind("     Inv   3   4099   ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("     Inv   7   4103   ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("     Equ  12   8192   ", 0), 0u) << lines[2];
    EXPECT_GT(lines[0].size(), std::string("     Inv   3   4099   ").size());  // the item's name
    // An item the table does not know ends the whole listing there.
    Put(5, 0xFFF0);
    // Slot 5 lies between the two known items, so the line for slot 3 remains while slot 7 and the
    // worn sword are lost.
    lines = InventoryArrange::so_ply_InvenWrite(*alice, true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("     Inv   3", 0), 0u);
}

} // namespace
