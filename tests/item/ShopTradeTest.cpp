// Selling, buying and buying back at a merchant whose shop a player has open:
// the checks' codes, the requests the database gets, and what the answers
// apply or free.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemBuy.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "item/ItemDB.h"
#include "item/ItemSell.h"
#include "item/NPCShop.h"
#include "item/PlayerMoney.h"
#include "item/SellItemManager.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "player/CharClassManager.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ShopItems.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace record_test;
namespace shop = worldgen::shopsample;
constexpr uint16_t kShopTradeInv = ItemBoxType::Inventory;

// Gives the player level 10, which is too low for the level-99 blade and picks the level-10 class
// row in the stone merchant test.
struct LevelOps : IdentityOps {
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return level; }
    uint8_t level = 10;
};

// firstByte goes into attribute byte 0, which serves as the lot of a herb stack and as the number
// of entries in a chest.
ItemRecord ShopTradeItem(uint16_t id, uint64_t regNo, uint8_t firstByte = 0) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    r.ir_Attr[0] = firstByte;
    if (id == shop::kDagger) r.ir_Attr[64] = 1;
    return r;
}

// Puts alice in front of an open merchant with a known list, level and purse. The tests call the
// request handlers directly, read the requests captured on the database link, and play the
// database's part with Answer.
class Shop : public RecordFixture {
protected:
    // The order matters: the sample data must be written before it is loaded, and entry must be
    // filled before Talk stores its address. The merchant list is global, so it is cleared before
    // the one list used here is added.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // idb_TryLoad returns null on success, so any other result stops the setup.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        UsePlayerOps(&ops);
        InstallPlayerItemBoxes();
        scan_test::InitDistanceTable();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        *alice->so_GetLocation() = {5000, 5000};
        alice->so_ListCheck().lcs_Init(AreaScan::WalkSerials());
        map = std::make_unique<scan_test::ScanMap>(g_OrvelObjectManager);
        map->field.fmb_LinkObject(alice);
        alice->so_SetMode(1);
        // The name is copied without its terminator; row starts zeroed, so the name still ends
        // properly as long as it is shorter than the row.
        std::memcpy(row, shop::kListNPC, std::strlen(shop::kListNPC));
        entry = NPCEntry{row, &role, 77};
        Talk();
        NPCShop::g_NPCItemList.nilt_Clear();
        NPCShop::g_NPCItemList.nilt_Add({shop::kListNPC,
                                         {{0, shop::kHerb}, {2, shop::kDagger}, {3, shop::kFameCharm},
                                          {4, shop::kCoinTicket}, {5, shop::kGuildBanner}, {6, shop::kCardSword},
                                          {7, shop::kHighBlade}, {8, shop::kShopBind}, {9, shop::kShopChest}}});
        // The starting purse that the sale and repurchase tests count from; the purchase test sets
        // its own for each case.
        PlayerState::Of(*alice)->SetMoney(100000);
    }
    // The list and the ops table outlive the test, while the ops object is a member of this
    // fixture, so both are reset before the fixture goes away.
    void TearDown() override {
        NPCShop::g_NPCItemList.nilt_Clear();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    // Sets up the open conversation by hand instead of clicking through one. The handlers find the
    // merchant through this state, and the handle matches the 77 in entry.
    void Talk() {
        MobPlayerState& s = alice->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob);
        s.openEntry = &entry;
        s.openHandle = 77;
        s.openMobId = 13;
        NPCConversation::SetMenuLink(*alice, &role);
    }
    // Writes straight into the cell, with no database request and no lock, and replaces whatever
    // was there.
    void Put(uint16_t slot, const ItemRecord& r) {
        PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot)->iic_Store(r);
    }
    const ItemInventoryCell& Cell(uint16_t slot) { return PlayerItems::OfPlayer(*alice).inventory.inventory.ib_Cell(slot); }
    // Puts two zero bytes where the command word belongs, because the handlers take the whole
    // packet and its full size. The command is not needed here since the handler is chosen by the
    // caller.
    void Send(void (*handler)(Player&, const NETCOMMAND*, int), std::vector<uint8_t> body) {
        body.insert(body.begin(), {0, 0});
        handler(*alice, reinterpret_cast<const NETCOMMAND*>(body.data()), int(body.size()));
    }
    // Five bytes: the slot, then the count as 32 bits with the low byte first.
    static std::vector<uint8_t> SellBody(uint8_t slot, uint32_t n) {
        return {slot, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    }
    // Six bytes: a 16-bit item id, then the 32-bit count, both with the low byte first.
    static std::vector<uint8_t> BuyBody(uint16_t id, uint32_t n) {
        return {uint8_t(id), uint8_t(id >> 8), uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    }
    // Hands over the recorded calls and empties the record, so each check sees only what happened
    // since the one before.
    std::vector<std::string> Calls() {
        std::vector<std::string> c = Rec(*alice).calls;
        Rec(*alice).calls.clear();
        return c;
    }
    // Copies the value out because packet fields need not be aligned. A read past the end gives 0
    // instead of touching outside memory, so a packet that is too short shows up as a wrong value.
    template <class T>
    static T At(const std::string& s, size_t o) {
        T v{};
        if (o + sizeof v <= s.size()) std::memcpy(&v, s.data() + o, sizeof v);
        return v;
    }
    // The answer the database gives, by its command and body after the head.
    void Answer(void (*h)(GameDBSession&, NETCOMMAND*, int), uint32_t command, std::vector<uint8_t> tail) {
        // The command word has the group in its upper 6 bits and the number in the lower 10. For
        // 13/35 the bytes are 0x23 and 0x34, which read as 0x3423, or 13 << 10 | 35.
        std::vector<uint8_t> p{uint8_t(command), uint8_t((13 << 2) | (command >> 8))};
        const uint16_t handle = Handle(alice);
        const uint32_t charNo = Rec(*alice).charNo;
        // The handle and the character number follow the command word, so the tail starts at byte
        // 8.
        p.insert(p.end(), {uint8_t(handle), uint8_t(handle >> 8)});
        for (int i = 0; i < 4; ++i) p.push_back(uint8_t(charNo >> (8 * i)));
        p.insert(p.end(), tail.begin(), tail.end());
        GameDBSession s;
        h(s, reinterpret_cast<NETCOMMAND*>(p.data()), int(p.size()));
    }
    static std::vector<uint8_t> Word(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

    databox_test::TestWorld world;
    LevelOps ops;
    std::unique_ptr<scan_test::ScanMap> map;
    uint8_t row[NPCManager::kRowSize] = {};
    NPCRole_Merchant role{reinterpret_cast<const uint8_t*>("Item\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0")};
    // Holds pointers to row and role, so all three live in the fixture and last as long as the
    // test does.
    NPCEntry entry;
};

// Each case sells from its own slot and, if a request goes out, confirms it before the next one
// starts. Herbs sell at 4 apiece, so 20 bring 80 and 5 bring 20.
TEST_F(Shop, SalesAreWholeOrPartAndEveryRefusalHasItsCode) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Request 34 is a whole sale and 37 a part of a stack. A whole sale is 41 bytes, and the chest
    // with 3 entries is 71, which is 10 more for each entry.
    struct Case {
        const char* what;
        ItemRecord item;
        uint32_t count;
        std::vector<std::string> calls;
        uint16_t request;   // 0: none sent
        size_t length;      // of the request, command word included
        uint32_t price, lot;
    } cases[] = {
        {"1,000 of 20 sells the stack", ShopTradeItem(shop::kHerb, 1, 20), 1000, {}, 34, 41, 80, 20},
        {"exactly the lot sells whole", ShopTradeItem(shop::kHerb, 2, 20), 20, {}, 34, 41, 80, 20},
        {"part of the stack", ShopTradeItem(shop::kHerb, 3, 20), 5, {}, 37, 34 + 1, 20, 0},
        {"a weapon sells for one", ShopTradeItem(shop::kDagger, 4), 5, {}, 34, 41, 40, 1},
        {"a chest of 3 entries", ShopTradeItem(shop::kShopChest, 5, 3), 1, {}, 34, 71, 7, 1},
        {"a count of 0", ShopTradeItem(shop::kHerb, 6, 20), 0, {"error 12/5 901"}, 0, 0, 0, 0},
        {"a stack above its maximum", ShopTradeItem(shop::kHerb, 7, 51), 1, {"error 12/5 901"}, 0, 0, 0, 0},
        {"a chest of 9 entries", ShopTradeItem(shop::kShopChest, 8, 9), 1, {"error 12/5 899"}, 0, 0, 0, 0},
        {"an item without a price", ShopTradeItem(70, 9), 1, {"error 12/5 899"}, 0, 0, 0, 0},
    };
    // Moving to a new slot for every case keeps an earlier item, such as the refused ones that
    // stay put, out of the next sale.
    uint8_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(slot, c.item);
        Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(slot, c.count));
        // An accepted sale says nothing yet; only a refusal is answered at once.
        EXPECT_EQ(Calls(), c.calls);
        std::vector<std::string> sent = db.Sent();
        if (c.request == 0) {
            EXPECT_TRUE(sent.empty());
            // A refusal must not leave the cell locked, or the item could no longer be used.
            EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsLocked(kShopTradeInv, slot));
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | c.request);
            if (c.request == 34) {
                EXPECT_EQ(sent[0].size(), c.length);
                // The count asked for is already cut down here: 1,000 of a stack of 20 is priced
                // as 20, and 5 of a dagger as 1.
                EXPECT_EQ(At<uint32_t>(sent[0], 20), c.price);
                EXPECT_EQ(At<uint32_t>(sent[0], 32), c.lot);
            } else {
                EXPECT_EQ(At<uint32_t>(sent[0], 24), c.price);
                // The request carries the stack after the sale, 20 - 5 = 15, not the part that was
                // sold.
                EXPECT_EQ(uint8_t(sent[0][34]), 15);  // the stack as it remains
            }
            // The database confirms: the cell changes only now.
            EXPECT_FALSE(Cell(slot).iic_Item.ir_IsEmpty());
            // The lock index travels with the request and comes back in the answer, which is how
            // the answer finds the cells it is about.
            const uint16_t index = At<uint16_t>(sent[0], 8);
            Answer(&ItemGameDBPackets::gds_NC_ITEMDB_SELLALLSUC_ACK, 35, Word(index));
            // Code 897 is the success code; successes and refusals are recorded in the same form.
            EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/5 897"});
        }
        ++slot;
    }
    // Money from the five sales, and the four that are not chests in the list.
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 100000u + 80 + 80 + 20 + 40 + 7);
    EXPECT_EQ(SellItemManager::Of(*alice)->simg_Count(), 4);
    // Slot 2 held the part sale, so 15 of the 20 remain although the cell was confirmed with the
    // same command as the whole sales.
    EXPECT_EQ(Cell(2).iic_GetLot(), 15u);
}

// Walks through a sale from request to refusal and checks that money, lot and lock end up as they
// were before it.
TEST_F(Shop, ASaleWaitsForTheDatabaseAndARefusalFreesTheCell) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, ShopTradeItem(shop::kHerb, 1, 20));
    Put(1, ShopTradeItem(shop::kDagger, 2));
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(0, 5));
    ASSERT_EQ(db.Sent().size(), 1u);
    // Anything else meanwhile is busy; an empty slot gets no answer at all.
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(1, 1));
    // Slot 1 is not part of the pending sale, yet selling from it is refused too: one open request
    // blocks the player's other trades, not just its own cell. Sales answer busy with 898 and
    // purchases with 516.
    Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(shop::kHerb, 1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"error 12/5 898", "error 12/4 516"}));
    // Code 2000 passed on; the cell is free and nothing changed.
    const uint16_t index = ItemDB::LockListOf(*alice)->icl_NextIndex() - 1;
    // A refusal carries its code before the lock index. The bytes 0xD0 and 0x07 read as 0x07D0,
    // which is 2000.
    Answer(&ItemGameDBPackets::gds_NC_ITEMDB_SELLFAIL_ACK, 39, {0xD0, 0x07, uint8_t(index), uint8_t(index >> 8)});
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/5 2000"});
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsLocked(kShopTradeInv, 0));
    EXPECT_EQ(Cell(0).iic_GetLot(), 20u);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 100000u);
    // Slot 5 was never filled.
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(5, 1));
    EXPECT_TRUE(Calls().empty());
    // Short bodies are dropped.
    for (int n : {0, 4}) Send(ItemSell::sp_NC_ITEM_SELL_REQ, std::vector<uint8_t>(size_t(n), 0));
    // A sale needs five bytes after the command word, so bodies of 0 and 4 are both too short.
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(db.Sent().empty());
}

// Checks both sides of the distance limit, and what a sale answers once the conversation itself is
// gone.
TEST_F(Shop, TheShopLinkHoldsWithin1000AndANoNPCSaleAnswersOn12Slash4) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, ShopTradeItem(shop::kDagger, 1));
    *alice->so_GetLocation() = {6000, 5000};  // exactly 1000 away
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(0, 1));
    EXPECT_EQ(db.Sent().size(), 1u);
    // Confirming the first sale releases its lock. Otherwise the 898 expected further down could
    // come from the busy check, which uses the same code, and not from the distance.
    Answer(&ItemGameDBPackets::gds_NC_ITEMDB_SELLALLSUC_ACK, 35, Word(ItemDB::LockListOf(*alice)->icl_NextIndex() - 1));
    Calls();
    // The first dagger was sold, so the slot needs a new one for the refusal to be about distance.
    Put(0, ShopTradeItem(shop::kDagger, 2));
    *alice->so_GetLocation() = {6001, 5000};
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(0, 1));
    // One unit past the limit is enough, and the refusal also closes the conversation.
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/5 898"});
    EXPECT_EQ(MobPlayerState::Of(*alice)->openEntry, nullptr);  // the talk ended
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(0, 1));
    // The second try no longer has a merchant, so it fails earlier and answers with the purchase
    // command, 12/4, even though it was a sale.
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 515"});
    EXPECT_TRUE(db.Sent().empty());
}

// The cases run in order on one inventory: the first fills the stack in slot 0 to 50, and fame
// spent in one case is missing in the later ones.
TEST_F(Shop, PurchasesChooseStackOrCellAndCheckEveryCurrency) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, ShopTradeItem(shop::kHerb, 1, 45));
    // Request 13 adds to a stack and 10 fills a new cell. The money check uses the count asked
    // for, the charge uses the count delivered: 200 herbs at 10 need 2000, but only 50 are bought
    // for 500. In the same way 5 daggers need 500 and cost 100.
    struct Case {
        const char* what;
        uint16_t id;
        uint32_t count;
        uint64_t money;
        std::string call;   // the refusal, else empty
        uint16_t request;
        uint64_t paid;
        uint32_t fame;
    } cases[] = {
        {"5 onto the stack of 45", shop::kHerb, 5, 100000, "", 13, 50, 0},
        {"6 into a new cell", shop::kHerb, 6, 100000, "", 10, 60, 0},
        {"200 cut to 50, the money checked for 200", shop::kHerb, 200, 1999, "error 12/4 523", 0, 0, 0},
        {"200 cut to 50", shop::kHerb, 200, 2000, "", 10, 500, 0},
        {"5 of a weapon charge one", shop::kDagger, 5, 500, "", 10, 100, 0},
        {"5 of a weapon need money for 5", shop::kDagger, 5, 499, "error 12/4 523", 0, 0, 0},
        {"money and fame both", shop::kFameCharm, 1, 100000, "", 10, 5, 3},
        {"not enough fame", shop::kFameCharm, 4, 100000, "error 12/4 524", 0, 0, 0},
        {"a level-99 item", shop::kHighBlade, 1, 100000, "error 12/4 529", 0, 0, 0},
        {"not in the list", shop::kTableArrow, 1, 100000, "error 12/4 515", 0, 0, 0},
        {"a count of 0", shop::kHerb, 0, 100000, "error 12/4 515", 0, 0, 0},
        {"guild tokens without a guild", shop::kGuildBanner, 1, 100000, "error 12/12 582", 0, 0, 0},
        {"an unknown item", 103, 1, 100000, "", 0, 0, 0},
    };
    // Set once for all cases, unlike money. The charm costs 3 fame, which leaves 7, so the next
    // case's 4 x 3 = 12 cannot be paid.
    PlayerState::Of(*alice)->SetFame(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerState::Of(*alice)->SetMoney(c.money);
        Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(c.id, c.count));
        std::vector<std::string> sent = db.Sent();
        if (c.request == 0) {
            // The unknown item is dropped without an answer, so an empty call means that nothing
            // at all is expected.
            EXPECT_EQ(Calls(), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | c.request);
        // The two requests place the charge differently, but in both the fame follows directly
        // after the 64-bit money.
        const size_t moneyAt = c.request == 10 ? 48 : 24;
        EXPECT_EQ(At<uint64_t>(sent[0], moneyAt), c.paid);
        EXPECT_EQ(At<uint32_t>(sent[0], moneyAt + 8), c.fame);
        // The lock index sits at a different place in each request as well; the answer has to
        // return the right one.
        const uint16_t index = At<uint16_t>(sent[0], c.request == 10 ? 46 : 8);
        Answer(&ItemGameDBPackets::gds_NC_ITEMDB_BUYALLSUC_ACK, 11, Word(index));
        EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 513"});
        // Sent hands over what was captured and empties it, so this keeps the next case's count of
        // exactly one request true.
        db.Sent();  // a fame change is saved on its own
        EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), c.money - c.paid);
    }
    EXPECT_EQ(Cell(0).iic_GetLot(), 50u);
    // Of 10 fame only the one charm was paid for, 10 - 3 = 7; the refused purchase took none.
    EXPECT_EQ(PlayerMoney::sp_GetFame(*alice), 7u);
}

TEST_F(Shop, ABindItemOrAFullInventoryRefusesAndItemMoneyWaitsForItsAnswer) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, ShopTradeItem(shop::kShopBind, 1));
    // The item is on the merchant's list and affordable; it is the one already in slot 0 that
    // leads to 525.
    Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(shop::kShopBind, 1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 525"});
    // Three herbs a sword: from a stack of 2 whole and 1 of a stack of 5.
    Put(1, ShopTradeItem(shop::kHerb, 2, 2));
    Put(2, ShopTradeItem(shop::kHerb, 3, 5));
    Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(shop::kCardSword, 1));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u) << testing::PrintToString(Calls());
    // Paying with items has its own request, 176, apart from the 10 and 13 used for money.
    EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | 176);
    EXPECT_EQ(sent[0].size(), 36u + 113 + 10);
    EXPECT_EQ(At<uint32_t>(sent[0], 26), 1u);   // one unit of the part-taken stack
    EXPECT_EQ(At<uint32_t>(sent[0], 30), 3u);   // three in all
    Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(shop::kCardSword, 1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 516"});  // the list is busy
    // 13/178 (its own head): refused, the flag cleared, nothing taken.
    const uint16_t index = At<uint16_t>(sent[0], 2);
    // This answer puts the lock index first, then the character number and then the handle, so
    // Answer, which writes the handle first, cannot build it.
    std::vector<uint8_t> answer{uint8_t(178), uint8_t(13 << 2), uint8_t(index), uint8_t(index >> 8)};
    for (int i = 0; i < 4; ++i) answer.push_back(uint8_t(Rec(*alice).charNo >> (8 * i)));
    const uint16_t handle = Handle(alice);
    answer.insert(answer.end(), {uint8_t(handle), uint8_t(handle >> 8), 1, 0});
    GameDBSession s;
    ItemGameDBPackets::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(s, reinterpret_cast<NETCOMMAND*>(answer.data()), int(answer.size()));
    // The result 1 at the end of the packet is turned into 12865 for the player, unlike the sale's
    // refusal code, which is passed on as it came.
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 12865"});
    // The flag has to fall on a refusal too, since nothing else would come to end the wait.
    EXPECT_FALSE(PlayerItems::OfPlayer(*alice).itemMoneyBuyWaiting);
    EXPECT_EQ(Cell(1).iic_GetLot(), 2u);
    // A broken currency cell stops the purchase.
    PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(1)->iic_Kind = nullptr;
    // The stack in slot 2 still has 5 herbs, enough for a sword on its own, yet the purchase is
    // expected to stop and send nothing.
    Send(ItemBuy::sp_NC_ITEM_BUY_REQ, BuyBody(shop::kCardSword, 1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 516"});
    EXPECT_TRUE(db.Sent().empty());
}

// Follows one sold part back into its stack, then an entry that has to go into a cell of its own,
// and last a refusal and an index without an entry.
TEST_F(Shop, ASoldItemIsBoughtBackIntoAStackOrAFreeCellForWhatItPaid) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Put(0, ShopTradeItem(shop::kHerb, 1, 20));
    Send(ItemSell::sp_NC_ITEM_SELL_REQ, SellBody(0, 5));
    Answer(&ItemGameDBPackets::gds_NC_ITEMDB_SELLLOTSUC_ACK, 38, Word(At<uint16_t>(db.Sent().at(0), 8)));
    const SellItemInfo* e = SellItemManager::Of(*alice)->simg_GetItem(0);
    ASSERT_NE(e, nullptr);
    // The sold part does not take over the stack's number 1, because the 15 herbs left behind are
    // still in that cell.
    EXPECT_EQ(e->item.ir_RegNo, ItemRecord::kNoRegNo);
    EXPECT_EQ(e->item.ir_Attr[0], 5);
    Calls();
    // Into the stack of 15 (room for 5), for 5 x 4.
    Send(SellItemManager::sp_NC_ITEM_REPURCHASE_REQ, Word(0));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Request 187 merges into a stack and 185 fills a free cell; the price is at byte 24 in the
    // first and at byte 48 in the second.
    EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | 187);
    EXPECT_EQ(At<uint32_t>(sent[0], 24), 20u);
    // The answer begins with a result code: 0x68 and 0x36 read as 0x3668, which is 13928, the
    // success code. The lock index is copied from bytes 8 and 9 of the request.
    Answer(&ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_LOT_ACK, 188, {0x68, 0x36, uint8_t(sent[0][8]), uint8_t(sent[0][9])});
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/90 13928"});
    EXPECT_EQ(Cell(0).iic_GetLot(), 20u);
    EXPECT_EQ(SellItemManager::Of(*alice)->simg_Count(), 0);
    // The sale brought 20 and the repurchase cost 20, so the purse is back where it started.
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*alice), 100000u);
    // A stack of 48 leaves no room for 3: a free cell.
    Put(0, ShopTradeItem(shop::kHerb, 1, 48));
    uint16_t dropped;
    // Goes straight into the list without a sale. The list is empty at this point, so the entry
    // takes index 0.
    SellItemManager::Of(*alice)->simg_Insert(9, ShopTradeItem(shop::kHerb, ItemRecord::kNoRegNo, 3), &dropped);
    Send(SellItemManager::sp_NC_ITEM_REPURCHASE_REQ, Word(0));
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | 185);
    // Slot 0 has room for only 50 - 48 = 2, and the three herbs are not split, so slot 1 is the
    // first free cell.
    EXPECT_EQ(At<uint16_t>(sent[0], 34), ItemCellLocation::icl_Make(kShopTradeInv, 1));
    // Three herbs at 4 apiece, the same price that a sale pays.
    EXPECT_EQ(At<uint32_t>(sent[0], 48), 12u);
    // No such entry; a refusal frees and keeps the entry.
    Answer(&ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_ALL_ACK, 186, {0x10, 0x27, uint8_t(sent[0][8]), uint8_t(sent[0][9])});
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/90 10000"});
    // The entry leaves the list only on success, so the player can try again after a refusal.
    EXPECT_EQ(SellItemManager::Of(*alice)->simg_Count(), 1);
    // Index 7 is within the list's range but holds nothing, which gets a code of its own and sends
    // no request.
    Send(SellItemManager::sp_NC_ITEM_REPURCHASE_REQ, Word(7));
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/90 13930"});
}

// Lets the test choose the charged rates that the stone merchant reads while it builds its packet.
struct StoneRates : itemfeature::ObjectOps {
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObjectClass::OrvelObject&) override { return rates; }
    itemfeature::ChargedParameters rates;
};

// Opens two other kinds of merchant directly through ShopOpen. The guild part looks at which links
// get a request, the stone part at the numbers sent to the player.
TEST_F(Shop, TheGuildMerchantAsksForTheStorageAndTheStoneMerchantScalesItsLimits) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    NPCRole_Merchant guild{reinterpret_cast<const uint8_t*>("Guild\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0")};
    // Looks for 15/11 among the packets waiting for alice and then empties the batch, so each call
    // covers only the latest ShopOpen.
    auto shopSent = [&] {
        bool list = false;
        for (const std::string& f : Packets(*alice)) list = list || At<uint16_t>(f, 0) == (15 << 10 | 11);
        alice->sp_OutputBatch().pcb_Clear();
        return list;
    };
    // Without a guild only the shop goes out.
    NPCShop::ShopOpen(*alice, guild, entry, 77);
    EXPECT_TRUE(shopSent());
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_TRUE(wm.Sent().empty());
    PlayerState::Of(*alice)->guildNo = 4242;
    NPCShop::ShopOpen(*alice, guild, entry, 77);
    EXPECT_TRUE(shopSent());
    const std::vector<std::string> list = db.Sent(), grade = wm.Sent();
    ASSERT_EQ(list.size(), 1u);
    // The storage request is the command word, the handle, the character number and the guild
    // number: 2 + 2 + 4 + 4 = 12 bytes.
    ASSERT_EQ(list[0].size(), 12u);
    EXPECT_EQ(At<uint16_t>(list[0], 0), 13 << 10 | 113);
    EXPECT_EQ(At<uint16_t>(list[0], 2), Handle(alice));
    EXPECT_EQ(At<uint32_t>(list[0], 4), Rec(*alice).charNo);
    EXPECT_EQ(At<uint32_t>(list[0], 8), 4242u);
    ASSERT_EQ(grade.size(), 1u);
    ASSERT_EQ(grade[0].size(), 8u);
    // A second request goes to the world manager, so one opened shop asks both servers when the
    // player is in a guild.
    EXPECT_EQ(At<uint16_t>(grade[0], 0), 29 << 10 | 158);
    EXPECT_EQ(At<uint32_t>(grade[0], 4), Rec(*alice).charNo);

    // 15/5: the most stones held scale by the charged per-mille rates.
    CharClassLevelRow row{};
    // The level and the row number both have to be 10, the level that LevelOps reports for the
    // player.
    row.level = 10, row.hpStoneAmount = 50, row.hpStoneMax = 100, row.hpStonePrice = 30;
    row.spStoneAmount = 40, row.spStoneMax = 200, row.spStonePrice = 20;
    g_CharClassManager.ccm_Object(0).cc_SetRow(10, row);
    StoneRates stones;
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &stones);
    NPCRole_Merchant stone{reinterpret_cast<const uint8_t*>("SoulStone\0\0\0\0\0\0\0\0\0\0\0")};
    // Rates are in thousandths: 100 at 1500 becomes 150, and 200 at 500 becomes 100. With 1000 the
    // limits stay as they are in the row.
    struct Case {
        uint16_t hpRate, spRate;
        uint32_t hpMost, spMost;
    } cases[] = {{1000, 1000, 100, 200}, {1500, 500, 150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hpRate);
        stones.rates.hpStoneRate = c.hpRate;
        stones.rates.spStoneRate = c.spRate;
        NPCShop::ShopOpen(*alice, stone, entry, 77);
        const std::vector<std::string> sent = Packets(*alice);
        // Without emptying the batch the second case would find two packets and fail its count.
        alice->sp_OutputBatch().pcb_Clear();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 26u);
        EXPECT_EQ(At<uint16_t>(sent[0], 0), 15 << 10 | 5);
        // Amount, limit and price for the HP stones, then the same for the SP stones. Only the
        // limits change with the rates. Six 32-bit values after the command word make the 26
        // bytes.
        const uint32_t want[6] = {50, c.hpMost, 30, 40, c.spMost, 20};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(At<uint32_t>(sent[0], 2 + 4 * size_t(i)), want[i]) << i;
    }
    // stones is local to this test and the class table is global, so both must be put back before
    // later tests run.
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
    g_CharClassManager.ccm_Object(0).cc_SetRow(10, CharClassLevelRow{});
}

} // namespace
