// The item mall: goods rows of one number form one record (rows 7, 7, 9, 7
// give two goods), an eleventh set and an unknown item stop the load; the
// page answer keeps at most 24 entries and says so, an answer whose count
// runs past its body is dropped, and a player in a mode that may not open
// it is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "itemfeature/ItemMall.h"
#include "itemfeature/ItemUse.h"
#include "support/RecordHandlerFixture.h"
#include "world/OrvelPlayer.h"

namespace {

ItemShop ShopRow(uint32_t goodsNo, const char* item, uint32_t count) {
    ItemShop r{};
    r.goodsNo = goodsNo;
    std::strncpy(r.item, item, sizeof r.item);
    r.count = count;
    return r;
}

uint16_t MallCommandOf(const std::string& frame) { return uint16_t(uint8_t(frame[0]) | uint8_t(frame[1]) << 8); }

template <class T>
void MallPut(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

class ItemMallTest : public record_test::RecordFixture {
protected:
    void SetUp() override {
        record_test::RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_SetMode(1);
    }
    // 13/100 for alice with entries keyed 1..count, naming count entries
    // while carrying `carried` of them.
    std::string ListAnswer(uint16_t count, uint16_t carried, uint8_t flags = 1) {
        std::string s(2, '\0');
        MallPut<uint16_t>(s, uint16_t(alice->so_OwnHandle()));
        MallPut<uint32_t>(s, record_test::Rec(*alice).charNo);
        MallPut<uint16_t>(s, item_mall::kDone);
        MallPut<uint8_t>(s, flags);
        MallPut<uint16_t>(s, count);
        for (uint32_t i = 1; i <= carried; ++i) {
            MallPut<uint32_t>(s, i);
            MallPut<uint32_t>(s, 7);
            MallPut<uint32_t>(s, 0);
            MallPut<uint32_t>(s, 0);
        }
        return s;
    }
    std::vector<std::string> Pages() {
        std::vector<std::string> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() >= 4 && MallCommandOf(f) == uint16_t(12 << 10 | 33)) out.push_back(f);
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    databox_test::TestWorld world;
};

TEST_F(ItemMallTest, RowsOfOneNumberFormOneGoodsAndBadRowsStopTheLoad) {
    ItemMall mall;
    const ItemShop rows[] = {ShopRow(7, "HPPotion", 5), ShopRow(7, "Pebble", 1), ShopRow(9, "HPPotion", 2),
                             ShopRow(7, "LuckTonic", 3)};
    ASSERT_TRUE(mall.im_Build(rows, 4));
    EXPECT_EQ(mall.im_GoodsCount(), 2u);
    const ItemMall::Goods* seven = mall.im_GetGoods(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->setCount, 3u);
    EXPECT_EQ(seven->sets[2].itemID, g_ItemDataBox.idb_IndexFromName("LuckTonic"));
    EXPECT_EQ(seven->sets[2].count, 3u);
    EXPECT_EQ(mall.im_GetGoods(9)->setCount, 1u);
    EXPECT_EQ(mall.im_GetGoods(8), nullptr);

    const ItemShop unknown[] = {ShopRow(1, "NoSuchItem", 1)};
    EXPECT_FALSE(mall.im_Build(unknown, 1));
    std::vector<ItemShop> eleven(11, ShopRow(3, "HPPotion", 1));
    EXPECT_FALSE(mall.im_Build(eleven.data(), 11));
    eleven.pop_back();
    EXPECT_TRUE(mall.im_Build(eleven.data(), 10));
}

TEST_F(ItemMallTest, APageKeepsTwentyFourEntriesAndAShortAnswerIsDropped) {
    const std::string over = ListAnswer(30, 30);
    item_mall::gds_NC_ITEMDB_CHARGED_LIST_ACK(over.data(), int(over.size()));
    std::vector<std::string> pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 2u + 5u + 16u * 24u);
    EXPECT_EQ(uint8_t(pages[0][4]), 1 | 2);
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).charged.cil_Count(), 24);
    EXPECT_TRUE(item_use::StateOf(*alice).mallOpened);

    // Thirty named, three carried: nothing read past the body, nothing sent.
    const std::string shortAnswer = ListAnswer(30, 3);
    item_mall::gds_NC_ITEMDB_CHARGED_LIST_ACK(shortAnswer.data(), int(shortAnswer.size()));
    EXPECT_TRUE(Pages().empty());
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).charged.cil_Count(), 24);
}

TEST_F(ItemMallTest, OpeningInAModeThatMayNotIsRefused) {
    alice->so_SetMode(5);
    std::string open(2, '\0');
    MallPut<uint16_t>(open, 0);
    item_mall::sp_NC_ITEM_CHARGEDINVENOPEN_REQ(*alice, open.data(), int(open.size()));
    std::vector<std::string> pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(uint16_t(uint8_t(pages[0][2]) | uint8_t(pages[0][3]) << 8), item_mall::kNotNow);
}

} // namespace
