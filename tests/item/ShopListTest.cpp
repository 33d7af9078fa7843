// The repurchase list and the merchants' list files, on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OrvelScript.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxFixture.h"
#include "item/NPCShop.h"
#include "item/SellItemManager.h"
#include "tools/worldgen/ShopItems.h"

namespace {

using namespace itembox_test;
namespace shop = worldgen::shopsample;

// A stack keeps its lot in the first attribute byte, so the tests can tell entries apart by lot as
// well as by regNo.
ItemRecord Herbs(uint8_t lot, uint64_t regNo) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = shop::kHerb;
    r.ir_Attr[0] = lot;
    return r;
}

// Adds nothing to the shared item table fixture; it only gives the tests of the sold list their
// own suite name.
class RepurchaseList : public ItemTableFixture {};

TEST_F(RepurchaseList, The43rdSaleDropsTheOldestAndTakesItsIndex) {
    CSellItemManager list;
    uint16_t dropped = 0;
    // While the list has room, each sale takes the next index, 0 up to kCapacity - 1, and reports
    // kNone as dropped.
    for (int i = 0; i < CSellItemManager::kCapacity; ++i) {
        EXPECT_EQ(list.simg_Insert(1000 + uint64_t(i), Herbs(uint8_t(i + 1), 1000 + uint64_t(i)), &dropped), i);
        EXPECT_EQ(dropped, CSellItemManager::kNone);
    }
    // With the list full, the returned index and the dropped index are the same: index 0 is
    // emptied and filled again in one call.
    EXPECT_EQ(list.simg_Insert(5000, Herbs(7, 5000), &dropped), 0);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(list.simg_Count(), CSellItemManager::kCapacity);
    EXPECT_EQ(list.simg_GetItem(0)->soldRegNo, 5000u);
    // The oldest is now the second sale, the newest sits last.
    EXPECT_EQ(list.simg_At(0), 1);
    // simg_At goes from a position in order of sale to an index. Index 0 was reused, so it is last
    // although its number is the lowest.
    EXPECT_EQ(list.simg_At(CSellItemManager::kCapacity - 1), 0);
    // A removed index is free for the next sale; removing it again or 0xFFFF changes nothing.
    EXPECT_TRUE(list.simg_Remove(5));
    EXPECT_FALSE(list.simg_Remove(5));
    EXPECT_FALSE(list.simg_Remove(CSellItemManager::kNone));
    EXPECT_EQ(list.simg_GetItem(5), nullptr);
    // Index 5 is the one gap, so the sale lands there and nothing has to be dropped.
    EXPECT_EQ(list.simg_Insert(6000, Herbs(1, 6000), &dropped), 5);
    EXPECT_EQ(dropped, CSellItemManager::kNone);
}

TEST_F(RepurchaseList, TheWorldManagersBlockRoundTripsAndBadBlocksReadNothingOutside) {
    CSellItemManager sold;
    uint16_t dropped;
    sold.simg_Insert(11, Herbs(5, ItemRecord::kNoRegNo), &dropped);
    sold.simg_Insert(22, Herbs(9, 22), &dropped);
    sold.simg_Remove(0);
    sold.simg_Insert(33, Herbs(3, 33), &dropped);  // index 0 again, now the newest
    std::vector<uint8_t> block(4096);
    uint8_t count = 0;
    // The return value is the number of bytes written, which the reading side needs as its limit;
    // count goes separately.
    const int n = sold.simg_FillBuffer_Server(&count, block.data(), int(block.size()));
    ASSERT_EQ(count, 2);

    CSellItemManager arrived;
    ASSERT_TRUE(arrived.simg_Initialize(count, block.data(), n));
    ASSERT_EQ(arrived.simg_Count(), 2);
    // The order of sale survives the trip: index 1 (sold as 22) is still the oldest, and index 0
    // with lot 3 comes after it.
    EXPECT_EQ(arrived.simg_At(0), 1);
    EXPECT_EQ(arrived.simg_GetItem(1)->soldRegNo, 22u);
    EXPECT_EQ(arrived.simg_GetItem(0)->item.ir_Attr[0], 3);

    // kept is what the list holds after the call, even a failed one. With n - 1 bytes the first
    // record fits and stays and the second fails, so kept is 1; a count of 43 is refused with
    // nothing stored.
    struct Case {
        const char* what;
        int count, n;
        bool ok;
        int kept;
    } cases[] = {
        {"all", 2, n, true, 2},
        {"more than 42", 43, n, false, 0},
        {"a record past the block", 2, n - 1, false, 1},
        {"an empty block", 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> exact(block.begin(), block.begin() + c.n);  // ASan sees a read past n
        CSellItemManager l;
        EXPECT_EQ(l.simg_Initialize(c.count, exact.data(), c.n), c.ok);
        EXPECT_EQ(l.simg_Count(), c.kept);
    }
    // The same index twice: the second record is skipped.
    std::vector<uint8_t> twice(block.begin(), block.begin() + block[0] + 1);
    twice.insert(twice.end(), twice.begin(), twice.end());
    CSellItemManager l;
    // Skipping a repeated index is not a failure, unlike a record that runs past the block, so the
    // result is still true.
    EXPECT_TRUE(l.simg_Initialize(2, twice.data(), int(twice.size())));
    EXPECT_EQ(l.simg_Count(), 1);
    // An index of 42 or more names no entry.
    std::vector<uint8_t> far(twice.begin(), twice.begin() + twice[0] + 1);
    // A record starts with the length of what follows it, which is why one record spans its first
    // byte plus one; the index comes right after that.
    far[1] = 42;
    // The same list held one entry before this call, so a count of 0 also shows that loading drops
    // the earlier contents.
    EXPECT_TRUE(l.simg_Initialize(1, far.data(), int(far.size())));
    EXPECT_EQ(l.simg_Count(), 0);
}

class MerchantList : public ItemTableFixture {
protected:
    // Wraps the rows in a one-table script of a record number and six goods columns, then builds
    // the list from it. A false result leaves the reason in stop.
    bool Build(const std::string& rows, NPCShop::NPCItemListTable::List* out, std::string* stop) {
        std::string doc = "#table\tTab00\n#columntype\tdwrd\tstring[33]\tstring[33]\tstring[33]\tstring[33]\t"
                          "string[33]\tstring[33]\n#columnname\tRec\tColumn00\tColumn01\tColumn02\tColumn03\t"
                          "Column04\tColumn05\n" +
                          rows + "#end\n";
        OrvelScript script;
        EXPECT_TRUE(script.ss_ReadBytes("list", doc.data(), doc.size())) << script.ss_ErrorMessage();
        return NPCShop::NPCItemListTable::nilt_Build("Tester", script, out, stop);
    }
};

TEST_F(MerchantList, PlacesKeepTheirPositionsAndUnknownNamesStayFree) {
    NPCShop::NPCItemListTable::List list;
    std::string stop;
    ASSERT_TRUE(Build("#record\t1\t-\tShopDagger\t-\t-\t-\t-\n"
                      "#record\t0\tShopHerb\t-\tNoSuchGood\tFameCharm\t-\t-\n",
                      &list, &stop))
        << stop;
    // Row 0 first, whatever the file order; "-" and the unknown name keep their places free.
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].position, 0);
    EXPECT_EQ(list.entries[0].itemId, shop::kHerb);
    EXPECT_EQ(list.entries[1].position, 3);
    EXPECT_EQ(list.entries[1].itemId, shop::kFameCharm);
    // A position is row times 6 plus column: ShopDagger in row 1, column 1 gives 1 x 6 + 1 = 7,
    // and FameCharm in row 0, column 3 gives 3.
    EXPECT_EQ(list.entries[2].position, 7);
    EXPECT_EQ(list.entries[2].itemId, shop::kDagger);
}

TEST_F(MerchantList, AMissingRowStopsTheLoad) {
    NPCShop::NPCItemListTable::List list;
    std::string stop;
    EXPECT_FALSE(Build("#record\t0\tShopHerb\t-\t-\t-\t-\t-\n#record\t2\tShopHerb\t-\t-\t-\t-\t-\n", &list, &stop));
    // Rows must follow on without a gap. Rows 0 and 2 are given, so the reason names row 1 at its
    // first column.
    EXPECT_NE(stop.find("No data T[0] R[1] C[0]"), std::string::npos) << stop;
}

} // namespace
