// Item boxes: usable sizes, cursors, the database list loaders and the
// fillers that write boxes into packets a part at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ItemBoxFixture.h"
#include "item/ItemBoxCharacter.h"
#include "support/LogFiles.h"

namespace {

using namespace itembox_test;

// Feeds hand-built database records to the loaders, then reads the boxes back through cells,
// cursors and the bytes the fillers write. The tests on this fixture use items of the sample
// kinds, so the global item table is loaded before each of them; the size and box-table tests work
// on empty boxes and do without it. A load adds to what a box already holds and answers only the
// records that call took. A filler resumes from the `sent` value it is handed, so a walk starts
// with 0 and keeps the same variable from part to part.
class ItemBoxes : public ItemTableFixture {};

// Resumes one character past each hit, so overlapping matches would count too. The lot test needs
// a number and not just a find, to show that only one of its two records was logged.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ItemBoxSizes, UsableSizeByExtensionsAndTheCursorsEnd) {
    auto inventory = std::make_unique<ItemInventory>();
    auto storage = std::make_unique<ItemAccountStorage>();
    struct Case {
        uint8_t extensions;
        int inventory, storage;
    } cases[] = {{0, 48, 72}, {1, 72, 108}, {2, 96, 144}, {3, 120, 144}, {4, 144, 144}, {5, 144, 144}, {255, 144, 144}};
    // The inventory opens 48 cells plus 24 per extension and reaches 144 at four; the account
    // storage opens 72 plus 36 and reaches 144 at two. Larger counts, up to the 255 a byte can
    // hold, stay at 144.
    for (const Case& c : cases) {
        // Both extension counts get the same value here; the first is the inventory's and the
        // second the account storage's, as the owners {2, 0} and {0, 9} below rely on.
        ItemBoxOwner owner{c.extensions, c.extensions};
        EXPECT_EQ(inventory->ib_UsableSize(&owner), c.inventory) << int(c.extensions);
        EXPECT_EQ(storage->ib_UsableSize(&owner), c.storage) << int(c.extensions);
    }
    // Two extensions: slots 0-95 with the owner, 0-143 without.
    ItemBoxOwner two{2, 0};
    ItemBoxIterator withOwner(*inventory, &two), without(*inventory);
    ASSERT_TRUE(withOwner.ibi_Home());
    // A failed step leaves the cursor on its last cell, which is why the position can still be
    // read after the loop.
    while (withOwner.ibi_Next()) {}
    EXPECT_EQ(withOwner.ibi_Position(), 95);
    ASSERT_TRUE(without.ibi_Home());
    while (without.ibi_Next()) {}
    EXPECT_EQ(without.ibi_Position(), 143);
    // The account storage offers at most 144 of its 576 cells.
    ItemBoxOwner many{0, 9};
    ItemBoxIterEmpty empty(*storage, &many);
    // Home already stands on the first match, so it counts as one cell before the steps are added.
    int cells = empty.ibi_Home() ? 1 : 0;
    while (empty.ibi_Next()) ++cells;
    EXPECT_EQ(cells, 144);
    EXPECT_EQ(storage->ib_Capacity(), 576);

    ItemRewardStorage reward;
    // With an owner the reward storage has no usable cells, so Home fails at once, although its
    // loader fills up to 24 of them.
    EXPECT_EQ(reward.ib_UsableSize(&two), 0);
    ItemBoxIterator none(reward, &two);
    EXPECT_FALSE(none.ibi_Home());
    // Outside the capacity: the shared empty cell.
    EXPECT_TRUE(inventory->ib_Cell(144).iic_Item.ir_IsEmpty());
    EXPECT_TRUE(inventory->ib_Cell(-1).iic_Item.ir_IsEmpty());
    // Reading outside the range answers an empty cell, but asking for a writable one answers null,
    // so the shared cell cannot be changed through this call.
    EXPECT_EQ(inventory->ib_MutableCell(144), nullptr);
}

TEST_F(ItemBoxes, CursorsStopAtTheirCells) {
    ItemQuestItemBox box;
    itembox_test::List list;
    list.Add(ListRecord(7, 0, kWordLot, 0x1111, WordLot(3)));
    ASSERT_EQ(box.ib_Initializetotal(list.count, list.bytes.data(), list.n(), 7), 1);
    ItemBoxIterItem items(box);
    ASSERT_TRUE(items.ibi_Home());
    EXPECT_EQ(items.ibi_Position(), 0);
    // The one item sits in cell 0, so the step runs through the empty cells behind it and fails
    // instead of stopping on one of them.
    EXPECT_FALSE(items.ibi_Next());

    itembox_test::List more;
    more.Add(ListRecord(7, 2, kDwrdLot, 0x2222, DwrdLot(70000))).Add(ListRecord(7, 4, kWordLot, 0x3333, WordLot(5)));
    // The box is not cleared first: the answer is 2 for this call, while the item in cell 0 stays
    // and brings the total to three, in cells 0, 2 and 4.
    ASSERT_EQ(box.ib_Initializetotal(more.count, more.bytes.data(), more.n(), 7), 2);
    ItemBoxIterEmpty empty(box);
    ASSERT_TRUE(empty.ibi_Home());
    EXPECT_EQ(empty.ibi_Position(), 1);
    ASSERT_TRUE(empty.ibi_Next());
    EXPECT_EQ(empty.ibi_Position(), 3);
    // Cells 1 and 3 were the gaps; cell 4 is taken and no cell follows it, so the search for empty
    // cells ends here.
    EXPECT_FALSE(empty.ibi_Next());
    ItemBoxIterIdent ident(box, nullptr, kWordLot);
    ASSERT_TRUE(ident.ibi_Home());
    EXPECT_EQ(ident.ibi_Position(), 0);
    ASSERT_TRUE(ident.ibi_Next());
    EXPECT_EQ(ident.ibi_Position(), 4);
    ItemBoxIterItemRegNo reg(box, nullptr, 0x2222);
    ASSERT_TRUE(reg.ibi_Home());
    EXPECT_EQ(reg.ibi_Position(), 2);
    ItemBoxIterItemRegNo none(box, nullptr, 0x4444);
    EXPECT_FALSE(none.ibi_Home());
    EXPECT_EQ(box.ib_CountItems(), 3);
    // Lots are summed over the cells of one kind: 3 in cell 0 plus 5 in cell 4. The 70000 of the
    // other kind does not fit 16 bits, so a lot cut to a word would show up in the next check.
    EXPECT_EQ(box.ib_TotalLot(kWordLot), 8u);
    EXPECT_EQ(box.ib_TotalLot(kDwrdLot), 70000u);

    // Nothing is locked yet: the unlocked cursor stops where its cursor does.
    InventoryLocking::InventoryCellLockList locks;
    ItemBoxIterItem again(box);
    // The unlocked cursor wraps another cursor and moves it, so it gets a fresh one; box type 7
    // goes along with the lock list.
    UnlockedItemIterator unlocked(again, &locks, 7);
    ASSERT_TRUE(unlocked.uii_Home());
    EXPECT_EQ(unlocked.uii_Position(), 0);
    ASSERT_TRUE(unlocked.uii_Next());
    EXPECT_EQ(unlocked.uii_Position(), 2);

    box.ib_clear();
    EXPECT_EQ(box.ib_CountItems(), 0);
}

TEST_F(ItemBoxes, LoaderKeepsItsBoxTypeAndLogsSlotsPastTheCapacity) {
    auto inventory = std::make_unique<ItemInventory>();
    itembox_test::List list;
    list.Add(ListRecord(9, 0, kWordLot, 1, WordLot(1)))
        .Add(ListRecord(8, 1, kWordLot, 2, WordLot(2)))  // equipment: skipped silently
        .Add(ListRecord(9, 150, kWordLot, 3, WordLot(3)))
        .Add(ListRecord(9, 143, kWeapon, 4, Weapon(7)));
    // Two of four records are taken: one belongs to box 8 and one names slot 150, past the last
    // cell, 143. Neither stops the walk, since the weapon behind them still arrives.
    EXPECT_EQ(inventory->ib_Initializetotal(list.count, list.bytes.data(), list.n(), 9), 2);
    EXPECT_EQ(inventory->ib_Cell(0).iic_Item.ir_RegNo, 1u);
    EXPECT_EQ(inventory->ib_Cell(143).iic_Item.ir_ItemID, kWeapon);
    EXPECT_EQ(inventory->ib_Cell(143).iic_Kind->iac_GetUpgradeLevel(inventory->ib_Cell(143).iic_Item), 7);
    EXPECT_EQ(inventory->ib_CountItems(), 2);
    std::string log = w.FailureLog();
    EXPECT_NE(log.find("ItemBag::ib_Initializetotal : Invalid slot[150]"), std::string::npos) << log;

    // A count above what the bytes hold, or a record running past them, ends
    // the walk there.
    inventory->ib_clear();
    // Nine records are announced but the bytes hold four, so the walk ends with the bytes and the
    // same two are taken.
    EXPECT_EQ(inventory->ib_Initializetotal(list.count + 5, list.bytes.data(), list.n(), 9), 2);
    // One byte less cuts the weapon, the last record, so only the record for slot 0 counts. Cell
    // 143 still holds the weapon from the call before, which is why the answer is checked and not
    // the number of items in the box.
    EXPECT_EQ(inventory->ib_Initializetotal(list.count, list.bytes.data(), list.n() - 1, 9), 1);
    EXPECT_EQ(inventory->ib_Initializetotal(3, nullptr, 0, 9), 0);

    // A lot above what the item holds (999 arrows) is kept as stored and told.
    itembox_test::List lots;
    lots.Add(ListRecord(9, 7, kWordLot, 8, WordLot(999))).Add(ListRecord(9, 8, kWordLot, 9, WordLot(1000)));
    EXPECT_EQ(inventory->ib_Initializetotal(lots.count, lots.bytes.data(), lots.n(), 9), 2);
    EXPECT_EQ(inventory->ib_Cell(8).iic_GetLot(), 1000u);
    log = w.FailureLog();
    // Both records were loaded, but only the lot of 1000 is logged; 999 is still within the
    // maximum.
    EXPECT_EQ(Count(log, "ItemBag::ib_Initializetotal : Lot over maximum"), 1u) << log;
}

TEST_F(ItemBoxes, RewardLoaderPutsTheKthRecordInCellK) {
    ItemRewardStorage reward;
    itembox_test::List list;
    list.Add(ListRecord(9, 0, kWordLot, 1, WordLot(1)))
        .Add(ListRecord(6, 0, kWordLot, 2, WordLot(2)))
        .Add(ListRecord(2, 17, kWordLot, 3, WordLot(3)));  // its own slot does not count
    // The cell is the record's place in the whole list, and records of other box types use up a
    // place too: the third record goes to cell 2 although the two before it were skipped and it
    // names slot 17 itself.
    EXPECT_EQ(reward.irs_Initializetotal(list.count, list.bytes.data(), list.n(), 2), 1);
    EXPECT_EQ(reward.ib_Cell(2).iic_Item.ir_RegNo, 3u);
    EXPECT_EQ(reward.ib_CountItems(), 1);

    itembox_test::List past;
    for (int i = 0; i < 25; ++i) past.Add(ListRecord(2, 0, kWordLot, uint64_t(100 + i), WordLot(1)));
    ItemRewardStorage full;
    // Places 0 to 23 fit; the 25th record has place 24 and is logged instead of stored.
    EXPECT_EQ(full.irs_Initializetotal(past.count, past.bytes.data(), past.n(), 2), 24);
    EXPECT_NE(w.FailureLog().find("ItemRewardStorage::irs_Initializetotal : Invalid slot[24]"), std::string::npos);

    uint8_t count = 0, out[512];
    int sent = 0;
    const int n = full.irs_FillBufferItem(&count, out, sizeof out, &sent);
    EXPECT_EQ(count, 24);
    // The item form has no registration number: length byte, location word, item id and a 2-byte
    // lot make 7 bytes, 168 for all 24. The location carries box type 2 above bit 10 and the cell
    // number below.
    EXPECT_EQ(n, 24 * (1 + 2 + 2 + 2));
    EXPECT_EQ(out[1] | out[2] << 8, 2 << 10 | 0);
}

// Fills a box part by part until a call writes nothing; answers the parts.
template <class Fill>
std::vector<std::string> Parts(Fill fill, int* entries) {
    std::vector<std::string> parts;
    // Lives across the calls, because the filler reads it to find where the next part starts and
    // moves it on.
    int sent = 0;
    *entries = 0;
    // Caps the number of calls, so a filler that does not advance fails the test's counts instead
    // of looping forever.
    for (int guard = 0; guard < 100; ++guard) {
        // The count starts as 238, so a filler that writes bytes without setting it spoils the sum
        // of entries.
        uint8_t count = 0xEE, out[8192];
        const int n = fill(&count, out, &sent);
        if (n <= 0 || count == 0) break;
        *entries += count;
        parts.emplace_back(reinterpret_cast<const char*>(out), size_t(n));
    }
    return parts;
}

TEST_F(ItemBoxes, FillersStopAtTheLimitAndTheRoomAndResume) {
    auto storage = std::make_unique<ItemAccountStorage>();
    itembox_test::List list;
    // Slots 144 to 199 are beyond what extensions can open, yet they load and are sent below: the
    // loader goes by the 576 cells of capacity, and the filler is given no owner to narrow the
    // range.
    for (int i = 0; i < 200; ++i) list.Add(ListRecord(6, uint16_t(i), kWeapon, uint64_t(i), Weapon(uint8_t(i % 10))));
    // The list's count byte is 8-bit in the packets; the loader takes any count.
    ASSERT_EQ(storage->ib_Initializetotal(list.count, list.bytes.data(), list.n(), 6), 200);
    CharacterInventory inventory;
    const int entry = 1 + 2 + 2 + 65;  // item form of a weapon without options

    // Limit 1000: the answer comes at the first entry that reaches it.
    int sent = 0;
    uint8_t count = 0, out[8192];
    // The storage is handed in as the last argument because the character's own inventory has no
    // box of type 6.
    int n = inventory.ci_FillBufferInventoryItem(&count, out, sizeof out, 6, &sent, 1000, storage.get());
    // Rounds 1000 up to whole entries of 70 bytes: 14 make 980, still below the limit, so the 15th
    // is written and the part is 1050 bytes long. The limit may be overshot by part of an entry;
    // the room may not.
    EXPECT_EQ(n, ((1000 + entry - 1) / entry) * entry);
    EXPECT_EQ(count, n / entry);
    EXPECT_EQ(sent, int(count));
    // Again with the same count: the next item.
    const int first = sent;
    n = inventory.ci_FillBufferInventoryItem(&count, out, sizeof out, 6, &sent, 1000, storage.get());
    EXPECT_EQ(out[1] | out[2] << 8, 6 << 10 | first);
    EXPECT_EQ(sent, 2 * first);

    // A room smaller than the limit: whole entries only, never past it.
    int entries = 0;
    auto parts = Parts(
        [&](uint8_t* c, uint8_t* o, int* s) {
            return inventory.ci_FillBufferInventoryItem(c, o, 500, 6, s, 8000, storage.get());
        },
        &entries);
    EXPECT_EQ(entries, 200);
    for (const std::string& p : parts) EXPECT_LE(p.size(), 500u);
    // Seven entries of 70 bytes fit in 500, so 200 items need 29 parts: 28 full ones and a last
    // one with 4. The limit of 8000 is never reached here.
    EXPECT_EQ(parts.size(), size_t((200 + 500 / entry - 1) / (500 / entry)));

    // The account storage filler, by slot range.
    parts = Parts(
        [&](uint8_t* c, uint8_t* o, int* s) {
            return CharacterInventory::ias_FillBufferItem(*storage, c, o, 8192, "Aldric", 10, 19, s);
        },
        &entries);
    // Both ends of the slot range belong to it: 10 to 19 gives ten entries, 700 bytes in one part,
    // and the first location names slot 10.
    EXPECT_EQ(entries, 10);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(uint8_t(parts[0][1]) | uint8_t(parts[0][2]) << 8, 6 << 10 | 10);
}

TEST_F(ItemBoxes, AnItemWithoutATableRowEndsOrIsSkippedByFiller) {
    CharacterInventory inventory;
    itembox_test::List list;
    list.Add(ListRecord(9, 0, kWordLot, 1, WordLot(4)))
        .Add(ListRecord(9, 1, kNoRowItem, 2, {}))
        .Add(ListRecord(9, 2, kWordLot, 3, WordLot(6)))
        .Add(ListRecord(8, 5, kWeapon, 4, Weapon(2)));
    // The loader stores the item without a table row like the others, so it is the fillers that
    // have to deal with it.
    ASSERT_EQ(inventory.inventory.ib_Initializetotal(list.count, list.bytes.data(), list.n(), 9), 3);
    ASSERT_EQ(inventory.equipment.ib_Initializetotal(list.count, list.bytes.data(), list.n(), 8), 1);
    uint8_t count = 0, out[8192];
    int sent = 0;
    // The item form answers 0 and the total form -1, although the good item in cell 0 comes before
    // the one without a row. Parts() above stops on either value.
    EXPECT_EQ(inventory.ci_FillBufferInventoryItem(&count, out, sizeof out, 9, &sent, 8000), 0);
    sent = 0;
    EXPECT_EQ(inventory.ci_FillBufferInventoryTotal(&count, out, sizeof out, 9, &sent, 8000), -1);
    // The walk over every box skips it with a line and writes the rest, by
    // box type: equipment (8) before inventory (9).
    sent = 0;
    const int n = inventory.ci_fullbuffertotal(&count, out, sizeof out, &sent);
    EXPECT_EQ(count, 3);
    // The total form is a 3-byte head, 10 bytes of registration number and item id, then the
    // attributes: 78 bytes for the weapon and 15 for each stack, 108 together.
    EXPECT_EQ(n, (3 + 10 + 65) + 2 * (3 + 10 + 2));
    EXPECT_EQ(out[1] | out[2] << 8, 8 << 10 | 5);
    EXPECT_NE(zone_test::AllLogText().find("CharacterInventory::ci_fullbuffertotal : Invalid ItemID found[103]"),
              std::string::npos);
    // The whole set again from a list: the fill's entries are the records.
    std::string total(reinterpret_cast<const char*>(out), size_t(n));
    std::string expected;
    for (auto r : {ListRecord(8, 5, kWeapon, 4, Weapon(2)), ListRecord(9, 0, kWordLot, 1, WordLot(4)),
                   ListRecord(9, 2, kWordLot, 3, WordLot(6))})
        expected.append(r.begin(), r.end());
    EXPECT_EQ(total, expected);

    // The account storage filler logs the owner in StorageError.txt.
    auto storage = std::make_unique<ItemAccountStorage>();
    // A record without attributes is 13 bytes: length, location word, 8-byte registration number
    // and item id.
    ASSERT_EQ(storage->ib_Initializetotal(1, ListRecord(6, 3, kNoRowItem, 9, {}).data(), 13, 6), 1);
    sent = 0;
    EXPECT_EQ(CharacterInventory::ias_FillBufferItem(*storage, &count, out, sizeof out, "Aldric", 0, 143, &sent), 0);
    // Compares the whole file, so exactly one line is expected: the owner name passed to the
    // filler, a slash and the item id.
    EXPECT_EQ(zone_test::ReadFile("StorageError.txt"), "Aldric/103\n");
}

TEST_F(ItemBoxes, ActionItemBagAndChargedList) {
    CharacterInventory inventory;
    itembox_test::List list;
    list.Add(ListRecord(15, 0, kActionItem, 0xAB, DwrdLot(0x76BBECFF)))
        .Add(ListRecord(15, 42, kActionItem, 0xAC, DwrdLot(1)))
        .Add(ListRecord(9, 1, kDwrdLot, 0xAD, DwrdLot(1)));
    EXPECT_EQ(inventory.actionItems.isb_Initializetotal(list.count, list.bytes.data(), list.n(), 15), 1);
    EXPECT_EQ(inventory.actionItems.isb_Cell(0).regNo, 0xABu);
    // Attributes keep the record's byte order, lowest first, so the top byte of 0x76BBECFF is the
    // fourth.
    EXPECT_EQ(inventory.actionItems.isb_Cell(0).attr[3], 0x76);
    // Asking for a cell past the end answers one with item id 0xFFFF, the mark of an empty cell
    // here.
    EXPECT_EQ(inventory.actionItems.isb_Cell(42).itemID, 0xFFFF);
    EXPECT_EQ(inventory.actionItems.isb_FindEmpty(), 1);
    EXPECT_NE(w.FailureLog().find("ItemActionItemBox::isb_Initializetotal : Invalid slot[42]"), std::string::npos);
    uint8_t count = 0, out[256];
    int sent = 0;
    // Type 15 goes through the same filler as the item boxes, and a limit of 0 still lets the
    // entry out.
    const int n = inventory.ci_FillBufferInventoryTotal(&count, out, sizeof out, 15, &sent, 0);
    ASSERT_EQ(count, 1);
    // The length byte does not count itself, so the first record is one byte longer than it says:
    // 16 + 1 = 17 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size_t(n)),
              std::string(list.bytes.begin(), list.bytes.begin() + list.bytes[0] + 1));

    ChargedItemList charged;
    for (uint32_t k = 1; k <= 24; ++k) EXPECT_TRUE(charged.cil_Append({k, 100 + k, 0, 0}));
    // The list holds 24 entries; a further one is refused and, as the lookup of 25 shows, leaves
    // nothing behind.
    EXPECT_FALSE(charged.cil_Append({25, 0, 0, 0}));
    ASSERT_NE(charged.cil_Find(7), nullptr);
    EXPECT_EQ(charged.cil_Find(7)->goodsNo, 107u);
    EXPECT_EQ(charged.cil_Find(25), nullptr);
    charged.cil_Clear();
    EXPECT_EQ(charged.cil_Find(7), nullptr);
}

TEST(CharacterInventoryBoxes, BoxTableByType) {
    auto inventory = std::make_unique<CharacterInventory>();
    for (uint32_t t = 0; t < 20; ++t) {
        const ItemBag* box = inventory->ci_Box(t);
        // Only these four types answer an item bag. Type 15 is null here even though the filler
        // serves it, because the action items are kept in a box of their own.
        if (t == 7 || t == 8 || t == 9 || t == 12) {
            ASSERT_NE(box, nullptr) << t;
            EXPECT_EQ(box->ib_BoxType(), t);
        } else {
            EXPECT_EQ(box, nullptr) << t;
        }
    }
    uint8_t count = 9, out[16];
    int sent = 0;
    // Without a storage argument type 6 has no box: nothing is written, and the count is still set
    // to 0, so the 9 left in it cannot pass for entries.
    EXPECT_EQ(inventory->ci_FillBufferInventoryItem(&count, out, sizeof out, 6, &sent, 8000), 0);
    EXPECT_EQ(count, 0);
}

} // namespace
