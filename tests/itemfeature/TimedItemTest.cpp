// Timed items: the dates (a 24-hour clock across a month's end, 0 hours
// never ending, the expiry minute itself kept, a date past 2038, the
// extension and its 90-day cap); the minute's checks (a decoration's clock
// saved through 13/73 before its cell changes, an expired item deleted
// through 13/89, a mount kept under its rider); and the term extension's
// refusals and its request, applied only by the database's success.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/CTermExtendItemBox.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/PackedDate.h"
#include "item/EquipView.h"
#include "item/ItemAttribute.h"
#include "item/RideItem.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/TimedItems.h"
#include "itemfeature/UsedItemEffect.h"
#include "platform/Clock.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/LocalDates.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ChargedRows.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"

namespace {

namespace cr = worldgen::chargedrows;
using zone_test::U16;
using zone_test::U32;


// The time under test comes in as an argument, so this case needs neither the fixture nor its
// clock. The expected values are packed through the same local-time helpers, which keeps them
// independent of the machine's time zone.
TEST(TimedDates, ClocksExpiriesAndExtensions) {
    using namespace timed_item;
    EXPECT_EQ(StartDate(24, zone_test::LocalMinute(2015, 3, 31, 23, 10)), zone_test::PackedLocalMinute(2015, 4, 1, 23, 10));
    EXPECT_EQ(StartDate(0, zone_test::LocalMinute(2015, 3, 31, 23, 10)), PackedDateTime::kNever);
    EXPECT_EQ(StartDate(24, zone_test::LocalMinute(2040, 12, 31, 12, 0)), zone_test::PackedLocalMinute(2041, 1, 1, 12, 0));
    const uint32_t end = zone_test::PackedLocalMinute(2015, 4, 1, 23, 10);
    // An item is kept through its whole expiry minute and goes only at the next one: a date of
    // 23:10 is still good at 23:10 and past at 23:11. The last row clears only the low byte of a
    // real date, so a clock that has not started must be recognised from that byte, since the rest
    // of the value is not zero.
    const struct {
        uint32_t date, now;
        bool expired;
    } cases[] = {
        {end, zone_test::PackedLocalMinute(2015, 4, 1, 23, 10), false},  // through its minute
        {end, zone_test::PackedLocalMinute(2015, 4, 1, 23, 11), true},
        {end, zone_test::PackedLocalMinute(2016, 1, 1, 0, 0), true},
        {PackedDateTime::kNever, zone_test::PackedLocalMinute(2200, 1, 1, 0, 0), false},
        {end & ~0xFFu, zone_test::PackedLocalMinute(2200, 1, 1, 0, 0), false},  // not started
    };
    for (const auto& c : cases) EXPECT_EQ(Expired(c.date, c.now), c.expired) << std::hex << c.date << " " << c.now;
    const uint32_t old = zone_test::PackedLocalMinute(2015, 5, 1, 12, 0);
    // 720 hours are 30 days, counted from the old date and not from now: May 1 12:00 becomes May
    // 31 12:00. The cap from April 20 is July 19, so it does not bite here.
    EXPECT_EQ(ExtendedDate(old, 720, zone_test::LocalMinute(2015, 4, 20, 10, 0)), zone_test::PackedLocalMinute(2015, 5, 31, 12, 0));
    // Here the cap decides. 90 days from March 1 10:00 end on May 30 10:00, earlier than the
    // uncapped May 31 12:00, and the capped date takes its time of day from now.
    EXPECT_EQ(ExtendedDate(old, 720, zone_test::LocalMinute(2015, 3, 1, 10, 0)), zone_test::PackedLocalMinute(2015, 5, 30, 10, 0));
}

// The row starts zeroed, so the fields not set here stay 0. strncpy pads a short name with zeros
// but adds no terminator to one that fills the field, so keep test names shorter than it.
ChargedEffect TimedRowOf(uint16_t id, const char* item, uint16_t hours, uint32_t kind) {
    ChargedEffect r{};
    r.id = id;
    std::strncpy(r.item, item, sizeof r.item);
    r.hours = hours;
    r.kind = kind;
    return r;
}

// Serves the field row from an array of its own, all zero at first, so that a test can switch on a
// single flag by its byte offset without loading a field table.
struct ItemUseMap : FieldMapBase {
    uint8_t row[512] = {};
    const uint8_t* fm_GetFieldRow() const override { return row; }
};

class TimedItems : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // The item table has to be loaded first: the extension table is read against it, and the
        // tests turn item names into ids through it.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_EQ(g_TermExtendItemBox.teib_TryLoad(world.Path("TermExtendMatch.orv").c_str(), g_ItemDataBox), nullptr);
        ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
        // The extender is the kind 37 row and adds 720 hours. The cape runs 24 hours, while the
        // hat and the panda have 0 hours and so never end. The potion has a row of another kind,
        // which lets it stand for an item that is known but cannot extend.
        rows_ = {TimedRowOf(cr::kTermExtenderEffect, "TermExtender30", 720, 37),
                 TimedRowOf(cr::kTimedCapeEffect, "TimedCape", 24, 9),
                 TimedRowOf(cr::kTimedHatEffect, "TimedHat", 0, 9), TimedRowOf(20, "MiniMonPanda", 0, 9),
                 TimedRowOf(21, "HPPotion", 2, 9)};
        ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(rows_.data(), uint32_t(rows_.size()), &UseEffect::ChargedBuff(), 91));
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        map.row[FieldListRow::kItemDrop] = 1;
        alice->so_SetFieldMap(&map);
        platform::SetClock(&clock_);
        // The wall clock stands still at April 20 2015, 10:00 local time, so the dates the fixture
        // tests expect are fixed values.
        clock_.SetWall(mktime(&now_));
    }
    // The map and the clock are members of this fixture, while the player and the platform keep
    // bare pointers to them. Both pointers are taken back before the base class tears down and
    // before the members are destroyed.
    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        platform::SetClock(nullptr);
        RecordFixture::TearDown();
    }
    ItemBag& Box(uint8_t type) { return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(type); }
    // The slot must exist in the box, because the cell pointer is used without a check.
    ItemInventoryCell& Cell(uint8_t type, int slot) { return *Box(type).ib_MutableCell(slot); }
    // A cape (or another item) in the cell with its date.
    void Put(uint8_t type, int slot, uint16_t id, uint32_t date, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
        // Stackable items start with a lot of 3, so one use of the extender must leave 2.
        kind.iac_SetLot(r, 3);
        // Where the date lies in the attribute bytes depends on the item's class, so the class
        // gives the address. A class without an end date gives null, and the date argument is then
        // ignored.
        if (uint8_t* d = kind.iac_GetEndDate(r)) std::memcpy(d, &date, 4);
        Cell(type, slot).iic_Store(r);
    }
    // Reads the date from a copy of the record, through the class of the item in the cell. Call it
    // only for items that have an end date, as the address is not checked for null here.
    uint32_t DateOf(uint8_t type, int slot) {
        ItemRecord r = Cell(type, slot).iic_Item;
        uint32_t d = 0;
        std::memcpy(&d, Cell(type, slot).iic_Kind->iac_GetEndDate(r), 4);
        return d;
    }
    // Collects the result codes of the 12/88 answers sent to the player: four bytes, the command
    // word and then the code. The output is cleared afterwards, so each call sees only what came
    // since the last one.
    std::vector<uint16_t> Answers() {
        std::vector<uint16_t> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() == 4 && U16(f, 0) == uint16_t(12 << 10 | 88)) out.push_back(U16(f, 2));
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    // The first two bytes are the command word, low byte first: 87 and 12 << 2 = 48 make 48 * 256
    // + 87 = 12375, which is 12 << 10 | 87. The two slots follow, the extender's before the
    // target's.
    void Extend(uint8_t ext, uint8_t target) {
        const char req[4] = {char(87), char(12 << 2), char(ext), char(target)};
        timed_item::sp_NC_ITEM_TERMEXTEND_REQ(*alice, req, 4);
    }
    // Plays the database's 13/184 answer: command, lock index, character number, handle and result
    // code at bytes 0, 2, 4, 8 and 10. The index must be the one the request carried, since it
    // names the locked cells that this answer settles.
    void ExtendAnswer(uint16_t lockIndex, uint16_t code) {
        std::string a(12, '\0');
        const uint16_t word = uint16_t(13 << 10 | 184), handle = uint16_t(alice->so_OwnHandle());
        const uint32_t charNo = record_test::Rec(*alice).charNo;
        std::memcpy(&a[0], &word, 2);
        std::memcpy(&a[2], &lockIndex, 2);
        std::memcpy(&a[4], &charNo, 4);
        std::memcpy(&a[8], &handle, 2);
        std::memcpy(&a[10], &code, 2);
        timed_item::gds_NC_ITEMDB_TERMEXTEND_ACK(a.data(), int(a.size()));
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    databox_test::TestWorld world;
    std::vector<ChargedEffect> rows_;
    ItemUseMap map;
    platform::ManualClock clock_;
    struct tm now_ = zone_test::LocalMinute(2015, 4, 20, 10, 0);
};

TEST_F(TimedItems, AWornDecorationGetsItsDateThroughTheDatabaseAndExpiredItemsGo) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(ItemBoxType::Equipment, 3, cr::kTimedCape, 0, 0x7001);
    Put(ItemBoxType::Equipment, 4, g_ItemDataBox.idb_IndexFromName("MiniMonPanda"), 0, 0x7002);  // 0 hours
    timed_item::sp_DecorationActivCheck(*alice);
    // Reading the captured packets also empties the capture, so every later call returns only
    // newer requests.
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 73));
    EXPECT_EQ(sent[0].size(), 20u + 8);  // a decoration's eight bytes
    // The attribute bytes start at byte 20 with the date: 24 hours after the fixture's 10:00 on
    // April 20.
    EXPECT_EQ(U32(sent[0], 20), zone_test::PackedLocalMinute(2015, 4, 21, 10, 0));
    EXPECT_EQ(U32(sent[1], 20), PackedDateTime::kNever);
    // The cells wait for the database; a second minute sends nothing more.
    EXPECT_EQ(DateOf(ItemBoxType::Equipment, 3), 0u);
    timed_item::sp_DecorationActivCheck(*alice);
    EXPECT_TRUE(db.Sent().empty());
    // Both dated items joined the equipment's changed items; the first
    // answer (13/74) shows them again and empties the list.
    const PendingViewList& pending = EquipView::StateOf(*alice).pending;
    ASSERT_EQ(pending.pvl_Count(), 2);
    EXPECT_EQ(pending.pvl_At(0), cr::kTimedCape);
    // This answer is laid out differently from the extension's: the handle comes at byte 2 and the
    // lock index at byte 8. The index is copied from byte 8 of the first request, so only the
    // cape's cell is settled.
    std::string done(12, '\0');
    const uint16_t word = uint16_t(13 << 10 | 74), handle = uint16_t(alice->so_OwnHandle()), done2305 = 2305;
    const uint32_t charNo = record_test::Rec(*alice).charNo;
    const uint16_t firstIndex = U16(sent[0], 8);
    std::memcpy(&done[0], &word, 2);
    std::memcpy(&done[2], &handle, 2);
    std::memcpy(&done[4], &charNo, 4);
    std::memcpy(&done[8], &firstIndex, 2);
    std::memcpy(&done[10], &done2305, 2);
    ride_item::gds_NC_ITEMDB_ITEMCHANGE_ACK(done.data(), int(done.size()));
    EXPECT_EQ(DateOf(ItemBoxType::Equipment, 3), zone_test::PackedLocalMinute(2015, 4, 21, 10, 0));
    EXPECT_EQ(pending.pvl_Count(), 0);

    // Deletion: past, at the minute, never and not started.
    Locks().icl_Clear();
    // The panda's request was never answered, so the locks are dropped along with the items before
    // the deletion part starts from an empty inventory.
    PlayerItems::OfPlayer(*alice).inventory.ci_Clear();
    Put(ItemBoxType::Inventory, 36, cr::kTimedCape, zone_test::PackedLocalMinute(2015, 4, 20, 9, 59), 0x7101);
    Put(ItemBoxType::Inventory, 37, cr::kTimedCape, zone_test::PackedLocalMinute(2015, 4, 20, 10, 0), 0x7102);
    Put(ItemBoxType::Inventory, 38, g_ItemDataBox.idb_IndexFromName("MiniMonPanda"), PackedDateTime::kNever, 0x7103);
    Put(ItemBoxType::Inventory, 39, cr::kTimedCape, 0, 0x7104);
    timed_item::sp_ChargedItemLimitCheck(*alice, ItemBoxType::Inventory);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 89));
    // The eight bytes are the registration number 0x7101, low byte first, which shows that the
    // item dated 9:59 is the one deleted. The length is given because the text contains zero
    // bytes.
    EXPECT_NE(sent[0].find(std::string("\x01\x71\0\0\0\0\0\0", 8)), std::string::npos);
}

TEST_F(TimedItems, AMountPastItsDateStaysUnderItsRider) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const uint16_t horse = g_ItemDataBox.idb_IndexFromName("BrownHorse");
    ASSERT_NE(horse, ItemRecord::kNoItem);
    Put(ItemBoxType::Inventory, 36, horse, zone_test::PackedLocalMinute(2015, 4, 1, 0, 0), 0x7201);
    // A date of 0 would also keep the horse from being deleted, so this makes sure that the check
    // below is held back by the rider's mode and not by a missing date.
    ASSERT_NE(DateOf(ItemBoxType::Inventory, 36), 0u);
    alice->so_SetMode(6);
    timed_item::sp_ChargedItemLimitCheck(*alice, ItemBoxType::Inventory);
    EXPECT_TRUE(db.Sent().empty());
    // Only the mode changes between the two checks. The same item is now deleted, so being ridden
    // postpones the deletion and does not cancel it.
    alice->so_SetMode(1);
    timed_item::sp_ChargedItemLimitCheck(*alice, ItemBoxType::Inventory);
    EXPECT_EQ(db.Sent().size(), 1u);
}

TEST_F(TimedItems, TheExtensionIsCheckedThenAppliedOnlyByTheDatabase) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const uint32_t old = zone_test::PackedLocalMinute(2015, 5, 1, 12, 0);
    struct Case {
        const char* what;
        uint8_t ext, target;
        uint16_t code;
    };
    Put(ItemBoxType::Inventory, 36, cr::kTermExtender, 0, 0x7301);
    Put(ItemBoxType::Inventory, 37, cr::kTimedCape, old, 0x7302);
    Put(ItemBoxType::Inventory, 38, cr::kTimedCape, 0, 0x7303);        // not started
    Put(ItemBoxType::Inventory, 39, cr::kTimedHat, PackedDateTime::kNever, 0x7304);  // 0 hours
    Put(ItemBoxType::Inventory, 41, g_ItemDataBox.idb_IndexFromName("HPPotion"), 0, 0x7305);  // a row, not kind 37
    // A refusal neither locks nor changes a cell, so the cases can share one inventory. The cape
    // used as extender has a row of kind 9, like the potion, yet gets another code: the missing
    // stack is noticed before the kind.
    const Case cases[] = {
        {"one cell for both", 36, 36, timed_item::kRefused},
        {"an empty extension cell", 40, 37, timed_item::kEmptyCell},
        {"a slot past the usable size", 200, 37, timed_item::kRefused},
        {"not an extension item", 41, 37, timed_item::kNotExtender},
        {"an extender without a stack", 37, 36, timed_item::kBadExtender},
        {"a clock not started", 36, 38, timed_item::kCannotExtend},
        {"an unlimited item", 36, 39, timed_item::kCannotExtend},
        {"an empty target", 36, 40, timed_item::kEmptyCell},
    };
    for (const Case& c : cases) {
        Extend(c.ext, c.target);
        EXPECT_EQ(Answers(), std::vector<uint16_t>{c.code}) << c.what;
    }
    EXPECT_TRUE(db.Sent().empty());

    Extend(36, 37);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    // Two bytes of command and a body of 141, whose last field starts at 137 and takes four bytes.
    // The offsets below are written as 2 plus the place in the body.
    ASSERT_EQ(r.size(), 143u);
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 183));
    EXPECT_EQ(U32(r, 2 + 18), 2u);                                   // the extender's stack after the use
    EXPECT_EQ(U32(r, 2 + 32), zone_test::PackedLocalMinute(2015, 5, 31, 12, 0));        // the new date in the form
    EXPECT_EQ(U32(r, 2 + 133), old);
    // The added time travels in seconds, 720 * 3600 = 2592000, although the row holds hours.
    EXPECT_EQ(U32(r, 2 + 137), 720u * 3600u);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(DateOf(ItemBoxType::Inventory, 37), old);
    // A refusal frees the cells; the success moves the date and the stack.
    ExtendAnswer(U16(r, 2), 13851);
    EXPECT_EQ(Answers(), std::vector<uint16_t>{13851});
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_EQ(DateOf(ItemBoxType::Inventory, 37), old);
    // The same request goes through again only because the refusal released both cells. It carries
    // a lock index of its own, so the answer must use the new one.
    Extend(36, 37);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ExtendAnswer(U16(sent[0], 2), timed_item::kExtended);
    EXPECT_EQ(Answers(), std::vector<uint16_t>{timed_item::kExtended});
    EXPECT_EQ(DateOf(ItemBoxType::Inventory, 37), zone_test::PackedLocalMinute(2015, 5, 31, 12, 0));
    EXPECT_EQ(Cell(ItemBoxType::Inventory, 36).iic_GetLot(), 2u);

    // At the cap already: nothing to gain, nothing spent.
    Put(ItemBoxType::Inventory, 37, cr::kTimedCape, zone_test::PackedLocalMinute(2015, 7, 19, 10, 0), 0x7302);
    // July 19 10:00 is exactly 90 days after the fixture's now. Thirty more days would be cut back
    // to the same date, so the request is refused before the database is asked.
    Extend(36, 37);
    EXPECT_EQ(Answers(), std::vector<uint16_t>{timed_item::kCannotExtend});
    EXPECT_TRUE(db.Sent().empty());
}

} // namespace
