// The world manager's item records (4/46) into a player's own boxes: each
// box loaded, sent on to the client from the box (4/71, parts of at most
// 8,000 bytes), and the players' item answers read from the boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ItemBoxFixture.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemService.h"
#include "player/CharacterDataPacketHandlers.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using itembox_test::ListRecord;
using itembox_test::kWeapon;
using itembox_test::kWordLot;
using itembox_test::kDwrdLot;
using itembox_test::kActionItem;
using itembox_test::Weapon;
using itembox_test::WordLot;
using itembox_test::DwrdLot;

// Builds item record packets for one logged-in player, hands them to the world manager's packet
// handler and checks what ends up in the boxes and in the player's output. The fixture loads the
// item tables, installs the player's services and starts with empty boxes and an empty output
// batch. A send flag in the packet decides whether the box goes on to the client after loading.
// Later tests read the same boxes back through the zone-change saving and the ping item, and
// compare the bytes with the records that were sent in.
class ItemLoginRecords : public RecordFixture {
protected:
    // The character number 501 must match the one Send writes into its packets. The output batch
    // is cleared last, so that Packets shows only what a test itself causes.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr);
        InstallPlayerService();
        InstallPlayerItemBoxes();
        PlayerState::Of(*alice)->nCharRegNo = 501;
        item::ObjectOps::Of(*alice).sp_ResetItemsForLogin(*alice);
        alice->sp_OutputBatch().pcb_Clear();
    }
    // The installed tables are global, so they are emptied again before the base fixture takes its
    // own state down.
    void TearDown() override {
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }
    // 4/46 for alice with the list.
    void Send(uint8_t sendFlag, uint8_t selector, const itembox_test::List& list) {
        // An 11-byte head comes before the records: command, player handle, character number, send
        // flag, box selector and record count.
        Packet p(11 + list.n());
        p.Put<uint16_t>(0, uint16_t(4 << 10 | 46));
        p.Put<uint16_t>(2, Handle(alice));
        p.Put<uint32_t>(4, 501);
        // 0x80 has the loaded box sent on to the client; 0x00 only loads it.
        p.Put<uint8_t>(8, sendFlag);
        // The selector is not the box number inside the records: 0x04 goes with box 9, 0x08 with
        // box 8 and 0x20 with box 15.
        p.Put<uint8_t>(9, selector);
        // The count is one byte, so a list may hold at most 255 records; the largest here has 144.
        p.Put<uint8_t>(10, uint8_t(list.count));
        memcpy(p.data() + 11, list.bytes.data(), size_t(list.n()));
        WorldManagerSession session;
        CharacterDataPackets::wms_NC_CHAR_ZONE_ITEM_CMD(session, p.data(), p.n);
    }
    databox_test::TestWorld w;
};

TEST_F(ItemLoginRecords, BoxesFillFromTheRecordsAndGoToTheClientFromTheBox) {
    // The inventory in two records, the first not sent on; one record for a
    // slot past the box. (A box past 8,000 bytes goes out in parts: the
    // process test over real sockets shows them.)
    itembox_test::List first, second, equipment;
    std::string expected;
    for (uint16_t slot = 0; slot < 90; ++slot) {
        auto r = ListRecord(9, slot, kWeapon, 0x100u + slot, Weapon(uint8_t(slot % 10)));
        (slot < 50 ? first : second).Add(r);
        expected.append(r.begin(), r.end());
    }
    // The slot lies outside the box, so this record is logged and dropped. Its lot of 3 must not
    // show up in any count below.
    second.Add(ListRecord(9, 150, kWordLot, 1, WordLot(3)));
    equipment.Add(ListRecord(8, 12, kWeapon, 0x900, Weapon(4))).Add(ListRecord(8, 10, kWordLot, 0x901, WordLot(7)));
    Send(0x00, 0x04, first);
    EXPECT_TRUE(Packets(*alice).empty());
    // Only 40 valid records are in this packet, yet the client gets 90: what goes out is the whole
    // box, including the 50 loaded without the flag.
    Send(0x80, 0x04, second);
    Send(0x00, 0x08, equipment);

    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    std::string all;
    int entries = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // A 4/71 packet has a 5-byte head: command in bytes 0 and 1, record count in 2, box number
        // in 3, and in 4 a flag expected to be 1 on the first packet and 0 on later ones. The
        // records follow unchanged.
        EXPECT_EQ(uint8_t(out[i][0]) | uint8_t(out[i][1]) << 8, 4 << 10 | 71);
        EXPECT_EQ(uint8_t(out[i][3]), 9);
        EXPECT_EQ(uint8_t(out[i][4]), i == 0 ? 1 : 0);
        EXPECT_LE(out[i].size() - 5, 8000u);
        entries += uint8_t(out[i][2]);
        all += out[i].substr(5);
    }
    EXPECT_EQ(entries, 90);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(record_test::Count(AllLogs(), "ItemBag::ib_Initializetotal : Invalid slot[150]"), 1u);

    item::ObjectOps& items = item::ObjectOps::Of(*alice);
    EXPECT_EQ(items.so_EquipItemID(*alice, 12), kWeapon);
    // 0xFFFF is the answer for a slot without an item.
    EXPECT_EQ(items.so_EquipItemID(*alice, 11), 0xFFFF);
    EXPECT_EQ(items.so_EquipItemID(*alice, 30), 0xFFFF);
    EXPECT_EQ(items.ib_GetItemLot(*alice, item::ObjectOps::Second, kWordLot), 7);
    // Each weapon counts as one, so the 90 filled cells give 90.
    EXPECT_EQ(items.ib_GetItemLot(*alice, item::ObjectOps::Inventory, kWeapon), 90);
    int64_t count = 0;
    int32_t error = 0;
    EXPECT_TRUE(alice->so_GetItemLot("Arrow", &count, &error));
    // The 7 worn in slot 10 are the whole sum; 10 would mean that the record for slot 150 had been
    // stored.
    EXPECT_EQ(count, 7);

    // A new login empties every box.
    items.sp_ResetItemsForLogin(*alice);
    EXPECT_EQ(items.so_EquipItemID(*alice, 12), 0xFFFF);
    EXPECT_EQ(items.ib_GetItemLot(*alice, item::ObjectOps::Inventory, kWeapon), 0);
}

TEST_F(ItemLoginRecords, StackLotsAddUpWithoutOverflow) {
    // 144 full 32-bit stacks: each box's count stays within what
    // so_GetItemLot adds up.
    itembox_test::List list;
    for (uint16_t slot = 0; slot < 144; ++slot) list.Add(ListRecord(9, slot, kDwrdLot, slot, DwrdLot(0xFFFFFFFFu)));
    Send(0, 0x04, list);
    const int32_t lot = item::ObjectOps::Of(*alice).ib_GetItemLot(*alice, item::ObjectOps::Inventory, kDwrdLot);
    // The true sum, 144 times 0xFFFFFFFF, is far beyond 32 bits. Added up with wrap-around it
    // would come out as -144, which this check catches.
    EXPECT_GT(lot, 0);
    int64_t count = 0;
    int32_t error = 0;
    EXPECT_TRUE(alice->so_GetItemLot("GoldBar", &count, &error));
    EXPECT_GT(count, 0);
}

TEST_F(ItemLoginRecords, TheActionItemBagGoesOutInOnePart) {
    itembox_test::List list;
    for (uint16_t slot = 0; slot < 42; ++slot) list.Add(ListRecord(15, slot, kActionItem, slot, DwrdLot(0x76BBECFF)));
    Send(0x80, 0x20, list);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(uint8_t(out[0][2]), 42);
    EXPECT_EQ(uint8_t(out[0][3]), 15);
    // The records after the 5-byte head are the same bytes that came in.
    EXPECT_EQ(out[0].substr(5), std::string(list.bytes.begin(), list.bytes.end()));
}

} // namespace

namespace {

using itembox_test::ListRecord;
using itembox_test::kWeapon;
using itembox_test::kWordLot;
using itembox_test::Weapon;
using itembox_test::WordLot;

// The zone-change hand-over writes each box back in the records it came in,
// in parts that fit the room; an empty box is one last part of nothing.
TEST_F(ItemLoginRecords, AZoneChangeHandsEachBoxOverInPartsOfWholeRecords) {
    itembox_test::List inventory, equipment;
    std::string expected;
    for (uint16_t slot = 0; slot < 40; ++slot) {
        auto r = ListRecord(9, slot, kWeapon, 0x100u + slot, Weapon(uint8_t(slot % 10)));
        inventory.Add(r);
        expected.append(r.begin(), r.end());
    }
    equipment.Add(ListRecord(8, 12, kWeapon, 0x900, Weapon(4)));
    Send(0x00, 0x04, inventory);
    Send(0x00, 0x08, equipment);

    item::ObjectOps& items = item::ObjectOps::Of(*alice);
    std::string all;
    // The cursor starts at 0 and is passed back unchanged, so that each call goes on where the one
    // before stopped.
    int entries = 0, parts = 0, cursor = 0;
    bool last = false;
    // The limit of 100 parts ends the loop should the last part never be reported.
    while (!last && parts < 100) {
        uint8_t out[1000];
        int bytes = -1;
        const int n = items.so_SaveItemBoxPart(*alice, 9, &cursor, out, int(sizeof out), &bytes, &last);
        // Both checks come before the append, which takes its length from bytes.
        ASSERT_GE(n, 0);
        ASSERT_LE(bytes, int(sizeof out));
        entries += n;
        all.append(reinterpret_cast<const char*>(out), size_t(bytes));
        ++parts;
    }
    EXPECT_TRUE(last);
    EXPECT_GT(parts, 1);
    EXPECT_EQ(entries, 40);
    // The joined parts must equal the input byte for byte, so no record is lost, repeated or
    // reordered at a part's edge.
    EXPECT_EQ(all, expected);

    uint8_t out[1000];
    int bytes = 0;
    // The cursor belongs to one pass over one box and has to return to 0 before the next box.
    cursor = 0;
    EXPECT_EQ(items.so_SaveItemBoxPart(*alice, 8, &cursor, out, int(sizeof out), &bytes, &last), 1);
    EXPECT_TRUE(last);
    const auto worn = ListRecord(8, 12, kWeapon, 0x900, Weapon(4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size_t(bytes)), std::string(worn.begin(), worn.end()));
    cursor = 0;
    EXPECT_EQ(items.so_SaveItemBoxPart(*alice, 12, &cursor, out, int(sizeof out), &bytes, &last), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_TRUE(last);
}

// The client ping's item: cell 0's id and first two words; the copy sent on
// carries its counter plus one while the cell keeps its own until the
// database's answer advances it.
TEST_F(ItemLoginRecords, ThePingItemIsCellZeroAndItsCounterMovesOnTheAnswer) {
    item::ObjectOps& items = item::ObjectOps::Of(*alice);
    item::PingItem ping;
    uint8_t out[200];
    EXPECT_FALSE(items.sp_PingItem(*alice, &ping)) << "cell 0 empty";
    EXPECT_EQ(items.sp_PingItemData(*alice, out, int(sizeof out)), -1);

    itembox_test::List list;
    list.Add(ListRecord(9, 0, kWordLot, 0x1122334455667788ull, WordLot(3)));
    Send(0x00, 0x04, list);
    ASSERT_TRUE(items.sp_PingItem(*alice, &ping));
    EXPECT_EQ(ping.id, kWordLot);
    // The two words are the halves of the 64-bit registration number, low half first.
    EXPECT_EQ(ping.word0, 0x55667788u);
    EXPECT_EQ(ping.word1, 0x11223344u);
    // The expected copy carries lot 4, one more than the 3 in the cell.
    const auto sent = ListRecord(9, 0, kWordLot, 0x1122334455667788ull, WordLot(4));
    const int size = items.sp_PingItemData(*alice, out, int(sizeof out));
    // The ping data leaves out the length byte and the two location bytes, hence 3 bytes fewer
    // than the list record.
    ASSERT_EQ(size, int(sent.size()) - 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size_t(size)), std::string(sent.begin() + 3, sent.end()));
    // Building the copy has not touched the cell; the advance below is what moves it from 3 to 4.
    EXPECT_EQ(items.ib_GetItemLot(*alice, item::ObjectOps::Inventory, kWordLot), 3);
    EXPECT_EQ(items.sp_PingItemData(*alice, out, 4), -1) << "no room";
    items.sp_PingItemAdvance(*alice);
    EXPECT_EQ(items.ib_GetItemLot(*alice, item::ObjectOps::Inventory, kWordLot), 4);
}

} // namespace
