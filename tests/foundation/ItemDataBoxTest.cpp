/*
 * Checks how the item tables are loaded and cross-checked, and how two smaller boxes build on the
 * result. Each test takes a generated sample world, may change its rows, writes it out as table
 * files and loads them. A load answers null on success or the text of the place where it stopped,
 * while details go to the world's failure log, so most fault tests look at both. The item box has
 * to be loaded first, because the kingdom-quest and term-extension boxes use it to turn item names
 * into ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "DataBoxTestWorld.h"
#include "foundation/BTree.h"
#include "foundation/CTermExtendItemBox.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/KQItemDataBox.h"

namespace {

using databox_test::TestWorld;
using worldgen::DataBoxWorld;

// Writes the world as it stands and then loads the item box from those files, so rows must be
// changed before this call. The files of the other boxes are written here too, and their tests
// open them afterwards. A failed write marks the test failed but does not keep the load from
// running.
DataBoxStop Load(TestWorld& w, ItemDataBox& box) {
    EXPECT_TRUE(w.Write());
    return box.idb_TryLoad(w.Root().c_str());
}

// Gives the position of the row in the table, not the item id. An unknown name fails the test but
// still returns 0, so the caller carries on with the first row.
size_t ItemPosition(const DataBoxWorld& d, const char* name) {
    for (size_t i = 0; i < d.itemInfo.size(); ++i)
        if (std::string(DataBoxField::Name(&d.itemInfo[i], ItemInfoField::kIndexName, 32)) == name) return i;
    ADD_FAILURE() << name;
    return 0;
}

// The loader compares the item table and the server table row by row, so both lose the same
// position. With only one of them shortened, the load would stop at the differing counts and never
// reach the check for the missing item.
void RemoveItem(DataBoxWorld& d, const char* name) {
    size_t i = ItemPosition(d, name);
    d.itemInfo.erase(d.itemInfo.begin() + i);
    d.itemInfoServer.erase(d.itemInfoServer.begin() + i);
}

TEST(ItemDataBox, SampleWorldLoadsWithSpecialIdsAndCompanionRows) {
    TestWorld w;
    ItemDataBox box;
    ASSERT_EQ(Load(w, box), nullptr) << w.FailureLog();

    // One entry per id up to the highest the item table names.
    uint32_t highest = 0;
    for (const ItemInfo& row : w.world.itemInfo) {
        uint16_t id = 0;
        // The row is read as raw bytes at the offset of its id, and copying two bytes avoids an
        // unaligned read.
        memcpy(&id, reinterpret_cast<const uint8_t*>(&row) + ItemInfoField::kID, 2);
        highest = std::max<uint32_t>(highest, id);
    }
    // Ids start at 0 and index the entries directly, so a highest id of 9 would need 10 entries.
    // Unused ids in between have entries as well, which answer null.
    EXPECT_EQ(box.idb_GetEntryCount(), highest + 1);
    const uint16_t* special = box.idb_GetSpecialID();
    EXPECT_EQ(special[0], box.idb_IndexFromName("Cen"));
    // This slot names no item: 0xFFFF is also one of the ids for which the box answers null below.
    EXPECT_EQ(special[1], 0xFFFF);
    EXPECT_EQ(special[24], box.idb_IndexFromName("ProposeRing"));
    EXPECT_EQ(special[32], 100);  // the kind-3 item
    EXPECT_EQ(special[40], box.idb_IndexFromName("RandomOption_Recover"));

    // Gaps and ids past the end answer null without a log line.
    for (uint32_t id : {0u, 60u, 103u, 113u, 0xFFFFu}) EXPECT_EQ(box[id], nullptr) << id;
    EXPECT_EQ(box.idb_IndexFromName("ShortSword"), 101);
    EXPECT_EQ(box.idb_IndexFromName("shortsword"), ItemDataBox::kNoItem);  // case-sensitive
    EXPECT_STREQ(box.idb_GetIndexName(101), "ShortSword");
    EXPECT_EQ(box.idb_GetIndexName(103), nullptr);

    const ItemDataBox::ItemEntry* sword = box[101];
    ASSERT_NE(sword, nullptr);
    EXPECT_NE(sword->gradeOption, nullptr);
    EXPECT_NE(sword->dropLog, nullptr);
    EXPECT_NE(sword->money, nullptr);
    EXPECT_EQ(sword->weaponByte, 1);
    EXPECT_EQ(sword->weaponValue, 10);
    EXPECT_EQ(sword->weaponValues[0], 100);
    EXPECT_EQ(sword->weaponValues[2], 102);
    EXPECT_EQ(sword->userField, 0xFFFF);
    EXPECT_EQ(sword->sortIndex, 2);
    EXPECT_EQ(box[102]->weaponValue, 20);
    EXPECT_EQ(box[special[0]]->sortIndex, 3);
    EXPECT_EQ(box[111]->invenDelValue, 7u);
    // 110 has no weapon data and no grade option. Missing companion rows leave zero and null
    // behind and are no error.
    EXPECT_EQ(box[110]->weaponByte, 0);
    EXPECT_EQ(box[110]->gradeOption, nullptr);
    // Checked last so that it covers the failed lookups above as well as the load: gaps, a wrongly
    // cased name and an id without a name must all leave the log empty.
    EXPECT_EQ(w.FailureLog(), "");
}

// One way to spoil the sample world and what must come of it. The line needs to be only a part of
// the failure log, while the stop text has to match as a whole.
struct ItemFault {
    const char* what;
    std::function<void(DataBoxWorld&)> change;
    const char* stop;  // null: loads, with the line logged
    const char* line;
};

TEST(ItemDataBox, InconsistentTablesStopTheLoadWithTheirTexts) {
    // Each entry names a single log line, so a fault that logs two lines appears twice with the
    // same change. Apart from the rows it changes, an entry leaves the sample consistent, so that
    // the load gets as far as the check it is meant for.
    const ItemFault faults[] = {
        {"one server row fewer",
         [](DataBoxWorld& d) { d.itemInfoServer.erase(d.itemInfoServer.begin() + 1); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : DataNumber not match[0]"},
        {"one server row fewer: the first difference",
         [](DataBoxWorld& d) { d.itemInfoServer.erase(d.itemInfoServer.begin() + 1); },
         "ItemDataBox::idb_Load", "Diff : [2/3]"},
        {"same counts, other order",
         [](DataBoxWorld& d) { std::swap(d.itemInfoServer[3], d.itemInfoServer[4]); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : iteminfo iteminfoserver Order not match[4]"},
        {"duplicate id",
         [](DataBoxWorld& d) { d.AddItem(101, "ShortSword2", "Weapon"); },
         "ItemDataBox::idb_Load", "Duplicate Item handle[101]"},
        {"unknown sort name",
         [](DataBoxWorld& d) { d.AddItem(120, "Stone", "Rock"); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : Invalid ItemSort Index[120]"},
        {"sort names are compared byte for byte",
         [](DataBoxWorld& d) { d.AddItem(120, "Stone", "etc"); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : Invalid ItemSort Index[120]"},
        {"more sort rows than a byte indexes",
         [](DataBoxWorld& d) {
             // Fills the table up to exactly 256 rows, however many the sample has. Each added
             // name carries its own row position, so with 10 rows present the first new one is
             // "Sort10" and no added name repeats another.
             while (d.itemSort.size() < 256)
                 d.itemSort.push_back(DataBoxWorld::Named<ItemSort>(
                     0, 32, ("Sort" + std::to_string(d.itemSort.size())).c_str()));
         },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : Too many ItemSort[256]"},
        {"special item missing", [](DataBoxWorld& d) { RemoveItem(d, "LifeDust"); },
         "ItemDataBox::idb_MakeSpecialID", "ItemDataBox::idb_MakeSpecialID : Wrong Item Id[LifeDust]"},
        {"wedding item missing", [](DataBoxWorld& d) { RemoveItem(d, "InstantDivorce"); },
         "ItemDataBox::idb_MakeSpecialID", "ItemDataBox::idb_MakeSpecialID : Wrong Item Id[InstantDivorce]"},
        {"grade option of an unknown item",
         [](DataBoxWorld& d) { d.gradeItemOption.push_back(DataBoxWorld::Named<GradeItemOption>(0, 32, "Axe")); },
         "ItemDataBox::idb_MakeSpecialID", "ItemDataBox::idb_MakeSpecialID : Wrong Item Id[Axe]"},
        {"two grade options of one item",
         [](DataBoxWorld& d) { d.gradeItemOption.push_back(d.gradeItemOption[0]); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load(GradeItemOption) : Duplicate Item handle[101]"},
        {"inventory delete of an unknown item",
         [](DataBoxWorld& d) { d.itemInvenDel.push_back(DataBoxWorld::Named<ItemInvenDel>(0, 32, "Axe")); },
         "ItemDataBox::idb_Load", "ItemDataBox::idb_Load : Invalid ItemInvenDel Index[Axe]"},
        {"money row of an unknown item",
         [](DataBoxWorld& d) { d.itemMoney.push_back(DataBoxWorld::Money("Axe", "Cen")); },
         "ItemDataBox::idb_Load : Invalid ItemMoney IM_ItemIDX",
         "ItemDataBox::idb_Load : Invalid ItemMoney IM_ItemIDX[Axe]"},
        {"money row of an unknown money item",
         [](DataBoxWorld& d) { d.itemMoney.push_back(DataBoxWorld::Money("LongBow", "Gold")); },
         "ItemDataBox::idb_Load : Invalid ItemMoney IM_MoneyIDX",
         "ItemDataBox::idb_Load : Invalid ItemMoney IM_MoneyIDX[Gold]"},
        {"item priced in itself",
         [](DataBoxWorld& d) { d.itemMoney.push_back(DataBoxWorld::Money("LongBow", "LongBow")); },
         "ItemDataBox::idb_Load : Same ItemIndex, MoneyIndex",
         "ItemDataBox::idb_Load : Same ItemIndex, MoneyIndex[LongBow]"},
        {"two money rows of one item",
         [](DataBoxWorld& d) { d.itemMoney.push_back(DataBoxWorld::Money("ShortSword", "Cen")); },
         "ItemDataBox::idb_Load : Duplicate ItemMoney IM_ItemIDX",
         "ItemDataBox::idb_Load : Duplicate ItemMoney IM_ItemIDX[ShortSword]"},
        {"money item of class 29",
         [](DataBoxWorld& d) {
             // The voucher is added as a proper item and LongBow has no money row of its own yet,
             // so neither the unknown-name check nor the duplicate check can stop the load first.
             // Only the class, 29, is left to refuse.
             d.AddItem(121, "Voucher", "Money", 0, 0, 29);
             d.itemMoney.push_back(DataBoxWorld::Money("LongBow", "Voucher"));
         },
         "ItemDataBox::idb_Load : ItemMoney Invalid Item Class",
         "ItemDataBox::idb_Load : ItemMoney Invalid Item Class[Voucher]"},
        {"money item of class 15",
         [](DataBoxWorld& d) {
             d.AddItem(121, "Voucher", "Money", 0, 0, 15);
             d.itemMoney.push_back(DataBoxWorld::Money("LongBow", "Voucher"));
         },
         "ItemDataBox::idb_Load : ItemMoney Invalid Item Class",
         "ItemDataBox::idb_Load : ItemMoney Invalid Item Class[Voucher]"},
        {"a drop-log row without its item only logs",
         [](DataBoxWorld& d) { d.itemDropLog.push_back(DataBoxWorld::WithID32<ItemDropLog>(500)); },
         nullptr, "ItemDataBox::idb_Load : ItemDropLog - Not found item cnt[2]"},
        {"a class above the item classes is the default kind's, which is allowed",
         [](DataBoxWorld& d) {
             // Apart from the class these are the same rows as in the two cases before. That they
             // load shows that those cases stop because of the class and not because of the new
             // item or its money row.
             d.AddItem(121, "Voucher", "Money", 0, 0, 68);
             d.itemMoney.push_back(DataBoxWorld::Money("LongBow", "Voucher"));
         },
         nullptr, ""},
    };
    // Every fault gets a fresh world and a fresh box, so changes do not add up and no entry can be
    // left over from an earlier load.
    for (const ItemFault& f : faults) {
        TestWorld w;
        f.change(w.world);
        ItemDataBox box;
        DataBoxStop stop = Load(w, box);
        if (f.stop) {
            // Asserted, so a fault that wrongly loads ends the whole test here and the faults
            // after it are not tried.
            ASSERT_NE(stop, nullptr) << f.what;
            EXPECT_STREQ(stop, f.stop) << f.what;
            // Item 101 is part of the sample, so null here means that a stopped load leaves no
            // half-filled table behind, even where the fault is found late.
            EXPECT_EQ(box[101], nullptr) << f.what;
        } else {
            // The log is added to the message because the stop text alone does not say which row
            // was at fault.
            EXPECT_EQ(stop, nullptr) << f.what << "\n" << w.FailureLog();
        }
        EXPECT_NE(w.FailureLog().find(f.line), std::string::npos) << f.what << "\n" << w.FailureLog();
    }
}

TEST(ItemDataBox, WeaponAttributeTableOfAnotherCodeStops) {
    TestWorld w;
    ASSERT_TRUE(w.Write());
    // Replaces one table after the world has been written. The Load helper cannot be used here, as
    // it would write the proper file back. The row size is right, so only the code can be at
    // fault.
    BinaryTableWriter wrong(309, sizeof(WeaponAttrib));
    ASSERT_TRUE(wrong.btw_Write(w.Path("WeaponAttrib.orv")));
    ItemDataBox box;
    // The stop names the general table reader and not the item box, because the code is checked
    // before any item row is looked at.
    EXPECT_STREQ(box.idb_TryLoad(w.Root().c_str()), "BinaryDataBox<T>::bdb_ReadData");
    // Both codes are logged in hexadecimal and decimal: the expected 308 is 0x134 and the 309
    // found in the file is 0x135.
    EXPECT_NE(w.FailureLog().find("Code:134:308\tORV:135:309"), std::string::npos) << w.FailureLog();
}

// Takes the place of the trie insert and reports failure on each call, which the loader treats
// like running out of memory.
bool FailInsert(BTree&, const char*, int32_t) { return false; }

TEST(ItemDataBox, TrieAllocationFailureStopsTheLoad) {
    TestWorld w;
    ItemDataBox box;
    DataBoxTrieInsertFn previous = SetDataBoxTrieInsertForTest(FailInsert);
    DataBoxStop stop = Load(w, box);
    // The replacement outlives this test, so it is taken back before anything is checked. No
    // ASSERT may come between the two calls, because leaving early would make the item loads of
    // later tests fail.
    SetDataBoxTrieInsertForTest(previous);
    EXPECT_STREQ(stop, "ItemDataBox::idb_Load");
    EXPECT_NE(w.FailureLog().find("ItemDataBox::idb_Load : memory leak for BTree[1]"), std::string::npos);
}

TEST(KQItemDataBox, LimitsByItem) {
    TestWorld w;
    // Added before the load, which writes the table. It supplies the row with limit 0 that is
    // checked below through item 112.
    w.world.kqItem.push_back(DataBoxWorld::KQ("TimedHat", 0));
    ItemDataBox items;
    ASSERT_EQ(Load(w, items), nullptr);
    KQItemDataBox kq;
    ASSERT_EQ(kq.kqidb_TryLoad(w.Path("KQItem.orv").c_str(), items), nullptr);
    uint16_t crystal = items.idb_IndexFromName("KQ_SoulCrystal");
    EXPECT_NE(kq.kqidb_Find(crystal), nullptr);
    EXPECT_EQ(kq.kqidb_Find(101), nullptr);
    // The limit itself is still allowed: the crystal's is 5, so 5 passes and 6 does not.
    EXPECT_TRUE(kq.kqidb_CanHold(crystal, 5));
    EXPECT_FALSE(kq.kqidb_CanHold(crystal, 6));
    // The lower 32 bits of this number are all zero. Cut down to 32 bits it would be 0 and pass,
    // so the comparison has to be made in 64 bits.
    EXPECT_FALSE(kq.kqidb_CanHold(crystal, int64_t(1) << 40));
    EXPECT_TRUE(kq.kqidb_CanHold(112, 1000000));  // limit 0
    EXPECT_TRUE(kq.kqidb_CanHold(101, 1000000));  // no kingdom-quest item
}

TEST(KQItemDataBox, UnknownOrRepeatedItemStops) {
    for (int fault = 0; fault < 2; ++fault) {
        TestWorld w;
        // The first round adds a name that no item has, the second an item the sample already
        // lists. The different limit, 9, does not make the second row acceptable.
        w.world.kqItem.push_back(fault == 0 ? DataBoxWorld::KQ("Nothing", 1) : DataBoxWorld::KQ("KQ_SoulCrystal", 9));
        ItemDataBox items;
        // The item box takes no notice of the spoiled quest table, so it must load and the stop
        // can come only from the quest box.
        ASSERT_EQ(Load(w, items), nullptr);
        KQItemDataBox kq;
        EXPECT_STREQ(kq.kqidb_TryLoad(w.Path("KQItem.orv").c_str(), items), "KQItemDataBox::kqidb_Load");
        EXPECT_NE(w.FailureLog().find(fault == 0 ? "KQItemDataBox::kqidb_Load - invalid extend itemid[1]"
                                                 : "KQItemDataBox::kqidb_Load - duplicate Item[1]"),
                  std::string::npos)
            << w.FailureLog();
    }
}

TEST(CTermExtendItemBox, ExtensionListsAndTheirChecks) {
    TestWorld w;
    ItemDataBox items;
    ASSERT_EQ(Load(w, items), nullptr);
    CTermExtendItemBox box;
    ASSERT_EQ(box.teib_TryLoad(w.Path("TermExtendMatch.orv").c_str(), items), nullptr);
    EXPECT_TRUE(box.teib_IsExtendItem(110));
    EXPECT_FALSE(box.teib_IsExtendItem(111));
    // The answer has three forms: 1 if the extension item lists the timed item, 0 if it does not,
    // and 0xFF00 if the first id is no extension item or either id is 0xFFFF. Callers must not
    // take every nonzero answer for a yes.
    EXPECT_EQ(box.teib_CanExtend(110, 111), 1u);
    EXPECT_EQ(box.teib_CanExtend(110, 101), 0u);
    EXPECT_EQ(box.teib_CanExtend(111, 112), 0xFF00u);
    EXPECT_EQ(box.teib_CanExtend(0xFFFF, 111), 0xFF00u);
    EXPECT_EQ(box.teib_CanExtend(110, 0xFFFF), 0xFF00u);
    // An item that no extension item lists counts 0, and so does 0xFFFF. The faults below show
    // that a second listing stops the load.
    EXPECT_EQ(box.teib_CountTermItem(112), 1u);
    EXPECT_EQ(box.teib_CountTermItem(101), 0u);
    EXPECT_EQ(box.teib_CountTermItem(0xFFFF), 0u);

    const struct {
        TermExtendMatch row;
        const char* line;
    } faults[] = {
        {DataBoxWorld::TermExtend("Nothing", "TimedHat"), "CTermExtendItemBox::teib_Load - invalid extend itemid[2]"},
        {DataBoxWorld::TermExtend("LongBow", "Nothing"), "CTermExtendItemBox::teib_Load - invalid term itemid[2]"},
        // A timed item extended by two extension items.
        {DataBoxWorld::TermExtend("LongBow", "TimedHat"), "CTermExtendItemBox::teib_Load - term itemid error[112]"},
        // And one listed twice under the same extension item.
        {DataBoxWorld::TermExtend("TermExtender30", "TimedHat"), "CTermExtendItemBox::teib_Load - term itemid error[112]"},
    };
    for (const auto& f : faults) {
        TestWorld wf;
        // The faulty row is appended to the sample's valid ones, so they are in the table too when
        // the check fails.
        wf.world.termExtendMatch.push_back(f.row);
        ItemDataBox itemsF;
        ASSERT_EQ(Load(wf, itemsF), nullptr);
        CTermExtendItemBox boxF;
        EXPECT_STREQ(boxF.teib_TryLoad(wf.Path("TermExtendMatch.orv").c_str(), itemsF),
                     "CTermExtendItemBox::teib_Load");
        EXPECT_NE(wf.FailureLog().find(f.line), std::string::npos) << wf.FailureLog();
        // 110 is an extension item in the sample and its rows are still there, so false means that
        // a stopped load keeps none of the lists.
        EXPECT_FALSE(boxF.teib_IsExtendItem(110));
    }
}

} // namespace
