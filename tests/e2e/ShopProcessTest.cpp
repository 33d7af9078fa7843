// Merchants over real sockets with the database peer: a client opens the
// item merchant's shop, sells, buys back and buys; the peer refusing, holding
// its answers and cutting the link mid-purchase loses nothing.
#include "e2e/ShopClient.h"

namespace shop_process_test {

namespace {

using namespace zone_e2e;

TEST_F(ShopProcess, AClientSellsBuysBackAndBuysAtTheItemMerchant) {
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    // The list file's places: the herb first, a free place, then the dagger.
    ASSERT_GE(shopList_->body.size(), 4u + 2 * 3);
    EXPECT_EQ(uint8_t(shopList_->body[4]), shop::kHerbPosition);
    EXPECT_EQ(U16(shopList_->body, 5), shop::kHerb);
    EXPECT_EQ(uint8_t(shopList_->body[7]), shop::kDaggerPosition);
    EXPECT_EQ(U16(shopList_->body, 8), shop::kDagger);

    // 5 of the 20 herbs, then the dagger whole.
    ASSERT_TRUE(Sell(p, kHerbSlot, 5));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 897) << p.Printed();
    ASSERT_TRUE(Sell(p, kDaggerSlot, 5));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 897) << p.Printed();
    peers::CharacterItems now = Stored();
    EXPECT_EQ(now.money, before_.money + 5 * shop::kHerbSell + shop::kDaggerSell);
    ASSERT_NE(Cell(now, kHerbSlot), nullptr);
    EXPECT_EQ(Cell(now, kHerbSlot)->attributes, std::vector<uint8_t>{uint8_t(kHerbLot - 5)});
    EXPECT_EQ(Cell(now, kDaggerSlot), nullptr);

    // Both sales entered the repurchase list (12/92 each); the dagger's entry is bought back.
    uint16_t daggerEntry = 0xFFFF;
    for (const Frame& f : p.got)
        if (f.command == Command(12, 92) && f.body.size() >= 4 && U16(f.body, 2) == shop::kDagger) daggerEntry = U16(f.body, 0);
    ASSERT_NE(daggerEntry, 0xFFFF) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 89), U16s(daggerEntry)));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 90))), 13928) << p.Printed();
    // The entry left the list before the answer went out.
    std::optional<Frame> removed;
    for (const Frame& f : p.got)
        if (f.command == Command(12, 93)) removed = f;
    ASSERT_TRUE(removed) << p.Printed();
    EXPECT_EQ(U16(removed->body, 0), daggerEntry);

    // Three herbs bought go onto the stack of 15.
    ASSERT_TRUE(Buy(p, shop::kHerb, 3));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    now = Stored();
    EXPECT_EQ(now.money, before_.money + 5 * shop::kHerbSell - 3 * shop::kHerbBuy);
    EXPECT_EQ(Cell(now, kHerbSlot)->attributes, std::vector<uint8_t>{uint8_t(kHerbLot - 5 + 3)});
    EXPECT_EQ(now.items.size(), before_.items.size());
    // An item the merchant does not sell, and a count of 0, are refused.
    ASSERT_TRUE(Buy(p, shop::kTableArrow, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 515);
    ASSERT_TRUE(Buy(p, shop::kHerb, 0));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 515);
}

TEST_F(ShopProcess, ARefusalFreesTheCellAndALateAnswerKeepsTheNextRequestBusy) {
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    local_->ItemPlay().RefuseWith(2000);
    ASSERT_TRUE(Sell(p, kDaggerSlot, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 2000) << p.Printed();
    EXPECT_EQ(Stored().money, before_.money);
    local_->ItemPlay().RefuseWith(0);

    // The cell is free again: this sale is held, the next request is busy.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(Sell(p, kDaggerSlot, 1));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 34)) == 2; }));
    ASSERT_TRUE(Sell(p, kHerbSlot, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 898) << p.Printed();
    ASSERT_TRUE(Buy(p, shop::kHerb, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 516) << p.Printed();
    local_->ItemPlay().Release();
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 897) << p.Printed();
    EXPECT_EQ(Stored().money, before_.money + shop::kDaggerSell);
}

TEST_F(ShopProcess, ALinkCutMidPurchaseCutsThePlayerAndTheNextLoginShowsWhatTheStoreHolds) {
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    // The database applies the purchase, then the link goes down unanswered.
    local_->ItemPlay().CloseOn(Command(13, 10), true);
    ASSERT_TRUE(Buy(p, shop::kDagger, 1));
    // The zone finds the request in doubt and cuts the player.
    p.Until([](const Frame&) { return false; }, 15000);
    const peers::CharacterItems after = Stored();
    EXPECT_EQ(after.money, before_.money - shop::kDaggerBuy);
    EXPECT_EQ(after.items.size(), before_.items.size() + 1);

    // Logged in again: the inventory and money the client gets are the store's.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameDB().Confirmed().size() >= 1; }, 30000));
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    std::optional<Frame> inventory;
    for (const Frame& f : again.got)
        if (f.command == Command(4, 71) && f.body.size() >= 2 && uint8_t(f.body[1]) == 9) inventory = f;
    ASSERT_TRUE(inventory) << again.Printed();
    EXPECT_EQ(uint8_t(inventory->body[0]), after.Box(9).size());
    std::optional<Frame> base;
    for (const Frame& f : again.got)
        if (f.command == Command(4, 56)) base = f;
    ASSERT_TRUE(base);
    uint64_t money = 0;
    memcpy(&money, base->body.data() + offsetof(layout::CharBaseRecord, money), 8);
    EXPECT_EQ(money, after.money);
}

TEST_F(ShopProcess, ItemMoneyPurchasesTakeTheHerbsOnlyWhenTheDatabaseConfirms) {
    // A charm stack of 1 for the stack purchases.
    constexpr uint16_t kCharmSlot = 12;
    peers::CharacterItems items = Stored();
    std::string error;
    ASSERT_TRUE(items.Add({9, kCharmSlot, 0x51000003, shop::kHerbCharm, {1}}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    // The lot the store holds in a cell.
    auto lotAt = [&](uint16_t slot) {
        const peers::CharacterItems now = Stored();
        const peers::StoredItem* i = Cell(now, slot);
        return i != nullptr && !i->attributes.empty() ? uint32_t(i->attributes[0]) : 0u;
    };
    auto herbs = [&] { return lotAt(kHerbSlot); };
    auto charms = [&] { return lotAt(kCharmSlot); };

    // A sword for 3 of the 20 herbs, into a free cell (13/176).
    ASSERT_TRUE(Buy(p, shop::kCardSword, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    EXPECT_EQ(herbs(), kHerbLot - 3);
    EXPECT_EQ(Stored().items.size(), items.items.size() + 1);
    // 4 charms onto the stack of 1 for 8 herbs (13/177).
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 4));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    EXPECT_EQ(herbs(), kHerbLot - 11);
    EXPECT_EQ(charms(), 5u);

    // A held answer: the next purchase finds the list busy, then the first applies.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 1));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 177)) == 2; }));
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 516) << p.Printed();
    local_->ItemPlay().Release();
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    EXPECT_EQ(herbs(), kHerbLot - 13);
    EXPECT_EQ(charms(), 6u);

    // Refused by the database: 12865, nothing taken, the waiting ended.
    local_->ItemPlay().RefuseWith(2000);
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 12865) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    EXPECT_EQ(herbs(), kHerbLot - 13);
    EXPECT_EQ(charms(), 6u);
    // The zone still counts 7 herbs: 8 are too few, 6 are bought.
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 4));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 527) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 177)), 3u);
    ASSERT_TRUE(Buy(p, shop::kHerbCharm, 3));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    EXPECT_EQ(herbs(), kHerbLot - 19);
    EXPECT_EQ(charms(), 9u);
}

} // namespace

}  // namespace shop_process_test
