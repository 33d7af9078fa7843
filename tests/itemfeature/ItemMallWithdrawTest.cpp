// The withdrawal of a purchase: each refusal in its order with nothing sent,
// the request's layout (31 bytes, 38 a set, the forms after), the cells held
// under the request's index and filled only by the database's success; a
// refusal frees them, and an answer naming another index touches nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemMall.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"

namespace {

using zone_test::U16;
using zone_test::U32;

// The third number is put on the page but never in the shop rows, so looking it up in the mall
// must fail.
constexpr uint32_t kOneSet = 5, kThreeSets = 6, kNoSuchGoods = 77;

ItemShop WithdrawShopRow(uint32_t goodsNo, const char* item, uint32_t count) {
    // Zeroing the row first matters because strncpy adds no terminator to a name that fills the
    // field.
    ItemShop r{};
    r.goodsNo = goodsNo;
    std::strncpy(r.item, item, sizeof r.item);
    r.count = count;
    return r;
}

class ItemMallWithdraw : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // The item table has to be loaded before the mall is built, since the mall resolves the
        // item names of its rows against it.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        // Copies exactly 12 bytes, the three letters and nine zeros, so no old bytes stay behind
        // the name.
        std::memcpy(&map.fm_Name, "Rou\0\0\0\0\0\0\0\0\0", 12);
        alice->so_SetFieldMap(&map);
        // The second goods number has three rows and so three sets, each needing a cell of its
        // own; the room and lock checks below rely on that.
        const ItemShop rows[] = {WithdrawShopRow(kOneSet, "HPPotion", 5), WithdrawShopRow(kThreeSets, "HPPotion", 1),
                                 WithdrawShopRow(kThreeSets, "Pebble", 2), WithdrawShopRow(kThreeSets, "Arrow", 30)};
        ASSERT_TRUE(g_ItemMall.im_Build(rows, 4));
        potion = g_ItemDataBox.idb_IndexFromName("HPPotion");
    }
    void TearDown() override {
        // The player holds a pointer to this fixture's map, so it is cleared before the map is
        // destroyed.
        alice->so_SetFieldMap(nullptr);
        // The mall is global; building it from no rows keeps these goods from reaching other
        // tests.
        g_ItemMall.im_Build(nullptr, 0);
        RecordFixture::TearDown();
    }
    // The page holds purchases 1 (one set), 2 (three sets) and 3 (goods the
    // table lacks).
    void OpenPage() {
        // Clearing first lets a test call this repeatedly without doubling the entries. The opened
        // flag is set directly, so no list answer from the database is needed.
        ChargedItemList& page = PlayerItems::OfPlayer(*alice).charged;
        page.cil_Clear();
        page.cil_Append({1, kOneSet, 10, 11});
        page.cil_Append({2, kThreeSets, 0, 0});
        page.cil_Append({3, kNoSuchGoods, 0, 0});
        item_use::StateOf(*alice).mallOpened = true;
    }
    ItemInventoryCell& Cell(int slot) { return *PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot); }
    // Every usable cell taken but `free` of the first ones.
    void FillAllBut(int free) {
        // Fills slots `free` to 47, so 0 takes all 48 cells and 2 leaves slots 0 and 1 empty.
        for (int s = free; s < 48; ++s) {
            ItemRecord r;
            // The slot is added so that no two of the filler items share a registration number.
            r.ir_RegNo = 0x5000 + uint64_t(s);
            r.ir_ItemID = potion;
            std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
            ItemAttributeClassContainer::Get()[potion].iac_SetLot(r, 1);
            Cell(s).iic_Store(r);
        }
    }
    void Withdraw(uint32_t key) {
        // The handler reads the key after a two-byte command word, which is left zero here, making
        // six bytes in all.
        std::string s(2, '\0');
        s.append(reinterpret_cast<const char*>(&key), 4);
        item_mall::sp_NC_ITEM_CHARGED_WITHDRAW_REQ(*alice, s.data(), int(s.size()));
    }
    // The 12/35 answers since the last call: {key, code}.
    std::vector<std::pair<uint32_t, uint16_t>> Results() {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        // Eight bytes are the command word (2), the key (4) and the code (2).
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() == 8 && U16(f, 0) == uint16_t(12 << 10 | 35)) out.push_back({U32(f, 2), U16(f, 6)});
        // Reading consumes: the whole batch is cleared, other packets included, so the next call
        // sees only what was sent after this one.
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    void Answer(uint16_t lockIndex, uint16_t code) {
        // Only the command word, handle, character number, lock index and code are set. Bytes 10
        // to 25 stay zero, so the answer does not carry the purchase's key.
        std::string a(28, '\0');
        const uint16_t word = uint16_t(13 << 10 | 102), handle = uint16_t(alice->so_OwnHandle());
        const uint32_t charNo = record_test::Rec(*alice).charNo;
        std::memcpy(&a[0], &word, 2);
        std::memcpy(&a[2], &handle, 2);
        std::memcpy(&a[4], &charNo, 4);
        std::memcpy(&a[8], &lockIndex, 2);
        std::memcpy(&a[26], &code, 2);
        item_mall::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(a.data(), int(a.size()));
    }
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    databox_test::TestWorld world;
    FieldMapBase map;
    uint16_t potion = 0;
};

TEST_F(ItemMallWithdraw, EachRefusalInItsOrderSendsNothing) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    enum Arrange { kNothing, kMode, kNoMap, kNoPage, kFull, kTwoFree };
    struct Case {
        const char* what;
        uint32_t key;
        uint16_t code;
        Arrange arrange;
    };
    // Each case starts from a state in which purchases 1 and 2 would go through and spoils one
    // thing, either by its arrangement or by its key, so the code shows which check refused.
    const Case cases[] = {
        {"a mode that may not", 1, item_mall::kNotNow, kMode},
        {"no map", 1, item_mall::kNoMap, kNoMap},
        {"no page yet", 1, item_mall::kNotOpened, kNoPage},
        {"a key not on the page", 9, item_mall::kNoEntry, kNothing},
        {"goods the table lacks", 3, item_mall::kNoGoods, kNothing},
        {"a full inventory", 1, item_mall::kNoRoom, kFull},
        {"three sets, two free cells", 2, item_mall::kNoRoom, kTwoFree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player is shared by all cases, so whatever an earlier one changed is undone first;
        // the items left by the full inventory would otherwise refuse the cases after it for lack
        // of room.
        PlayerItems::OfPlayer(*alice).inventory.ci_Clear();
        alice->so_SetMode(1);
        alice->so_SetFieldMap(&map);
        OpenPage();
        switch (c.arrange) {
        case kMode: alice->so_SetMode(5); break;
        case kNoMap: alice->so_SetFieldMap(nullptr); break;
        case kNoPage: item_use::StateOf(*alice).mallOpened = false; break;
        case kFull: FillAllBut(0); break;
        case kTwoFree: FillAllBut(2); break;
        case kNothing: break;
        }
        Withdraw(c.key);
        EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint16_t>>{{c.key, c.code}}));
        EXPECT_TRUE(db.Sent().empty());
        // A refusal must leave no cell held, even where two of the three needed cells were free; a
        // leftover lock would make later withdrawals fail as busy.
        EXPECT_EQ(Locks().icl_Count(), 0);
    }
}

TEST_F(ItemMallWithdraw, TheCellsFillOnlyWhenTheDatabaseMadeTheItems) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    OpenPage();
    Withdraw(2);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 101));
    // Offsets in the request are counted after the command word, hence the 2 added throughout;
    // body byte 28 is the number of sets.
    EXPECT_EQ(uint8_t(r[2 + 28]), 3);
    const size_t records = 2 + 29;
    // The form offset is also counted from the body: 29 + 3 * 38 = 143, which is byte 145 of the
    // frame.
    const uint16_t firstForm = uint16_t(29 + 3 * 38);
    EXPECT_EQ(U16(r, records + 36), firstForm);
    // Each form runs up to the next one's offset, the last to the end.
    for (int i = 0; i < 3; ++i) {
        const size_t at = records + 38 * size_t(i);
        // The target cell has 9 above its low ten bits and the slot in them, so the three sets go
        // to slots 0, 1 and 2, the first empty ones.
        EXPECT_EQ(U16(r, at + 24), uint16_t(9 << 10 | i)) << i;
        EXPECT_EQ(ItemRegNo_Split(zone_test::U64(r, at + 26)).creationType, 9u) << i;  // the withdrawal's
    }
    EXPECT_LE(U16(r, records + 2 * 38 + 36), r.size() - 2);
    EXPECT_TRUE(Results().empty());
    // Held, not filled: a second withdrawal finds the list busy.
    EXPECT_TRUE(Cell(0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Locks().icl_Count(), 3);
    Withdraw(1);
    // Purchase 1 would succeed by itself; it is refused only because the three cells of purchase 2
    // are still held.
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint16_t>>{{1, item_mall::kNotNow}}));

    // An answer of another index is dropped; the refusal frees the cells.
    const uint16_t index = U16(r, 2 + 6);
    // The success code makes this the harder case: a matching index would have filled the cells.
    Answer(uint16_t(index + 1), item_mall::kDone);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(Locks().icl_Count(), 3);
    Answer(index, 4321);
    // The database's code reaches the player unchanged, and key 2 must come from what the server
    // kept of the withdrawal, as the answer holds no key.
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint16_t>>{{2, 4321}}));
    EXPECT_EQ(Locks().icl_Count(), 0);
    EXPECT_TRUE(Cell(0).iic_Item.ir_IsEmpty());

    Withdraw(1);
    sent = db.Sent();
    // One frame and not two: the refused withdrawal in between sent nothing, and frames already
    // read are not returned again.
    ASSERT_EQ(sent.size(), 1u);
    Answer(U16(sent[0], 2 + 6), item_mall::kDone);
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint16_t>>{{1, item_mall::kDone}}));
    EXPECT_EQ(Locks().icl_Count(), 0);
    // Slot 0 is used again because the refusal freed it, and the lot of 5 is the count in the row
    // of the one-set goods.
    EXPECT_EQ(Cell(0).iic_Item.ir_ItemID, potion);
    EXPECT_EQ(Cell(0).iic_GetLot(), 5u);
}

} // namespace
