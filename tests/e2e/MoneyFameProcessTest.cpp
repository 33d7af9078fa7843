// Money and fame over real sockets: what the client is told (4/51, 4/111)
// after buying with money and fame and selling is what the database peer's
// store holds; a refusal and a cut link change neither, and the next login
// shows the store's amounts.
#include "e2e/ShopClient.h"

namespace money_fame_process_test {

namespace {

using namespace zone_e2e;

using MoneyFameProcess = ShopProcess;

constexpr uint32_t kCharmMoney = 5, kCharmFame = 3;

TEST_F(MoneyFameProcess, BuyingAndSellingTellTheClientTheAmountsTheStoreHolds) {
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    ASSERT_EQ(Stored().fame, kFame);

    // The charm costs money and fame: both told, both as stored.
    size_t from = p.got.size();
    ASSERT_TRUE(Buy(p, shop::kFameCharm, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    peers::CharacterItems now = Stored();
    EXPECT_EQ(now.money, before_.money - kCharmMoney);
    EXPECT_EQ(now.fame, kFame - kCharmFame);
    EXPECT_EQ(ToldMoney(p, from), now.money);
    EXPECT_EQ(ToldFame(p, from), now.fame);

    // A sale adds money and leaves the fame alone.
    from = p.got.size();
    ASSERT_TRUE(Sell(p, kDaggerSlot, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 5))), 897) << p.Printed();
    now = Stored();
    EXPECT_EQ(now.money, before_.money - kCharmMoney + shop::kDaggerSell);
    EXPECT_EQ(ToldMoney(p, from), now.money);
    EXPECT_FALSE(ToldFame(p, from));

    // The database refuses: its code, and no amount changes anywhere.
    local_->ItemPlay().RefuseWith(2000);
    from = p.got.size();
    ASSERT_TRUE(Buy(p, shop::kFameCharm, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 2000) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    EXPECT_FALSE(ToldMoney(p, from));
    EXPECT_FALSE(ToldFame(p, from));
    EXPECT_EQ(Stored().money, now.money);
    EXPECT_EQ(Stored().fame, now.fame);
    // The zone refuses three charms for 7 fame before asking the database.
    const size_t asked = DatabaseGot(Command(13, 10));
    ASSERT_TRUE(Buy(p, shop::kFameCharm, 3));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 524) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 10)), asked);

    // Neither refusal moved the zone's amounts: the next charm is told from them.
    from = p.got.size();
    ASSERT_TRUE(Buy(p, shop::kFameCharm, 1));
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    now = Stored();
    EXPECT_EQ(now.fame, kFame - 2 * kCharmFame);
    EXPECT_EQ(ToldMoney(p, from), now.money);
    EXPECT_EQ(ToldFame(p, from), now.fame);
}

TEST_F(MoneyFameProcess, ACutLinkChangesNothingInTheZoneAndTheNextLoginShowsTheStore) {
    Player p = OpenShop();
    ASSERT_TRUE(shopList_) << p.Printed();
    // The link goes down before and after the database applied the charm.
    for (bool afterApplying : {false, true}) {
        SCOPED_TRACE(afterApplying ? "applied, then cut" : "cut unapplied");
        const peers::CharacterItems was = Stored();
        local_->ItemPlay().CloseOn(Command(13, 10), afterApplying);
        const size_t from = p.got.size();
        ASSERT_TRUE(Buy(p, shop::kFameCharm, 1));
        p.Until([](const Frame&) { return false; }, 30000);  // the zone cuts the player
        EXPECT_FALSE(ToldMoney(p, from));
        EXPECT_FALSE(ToldFame(p, from));
        const peers::CharacterItems after = Stored();
        EXPECT_EQ(after.money, was.money - (afterApplying ? kCharmMoney : 0));
        EXPECT_EQ(after.fame, was.fame - (afterApplying ? kCharmFame : 0));
        EXPECT_EQ(after.items.size(), was.items.size() + (afterApplying ? 1 : 0));

        // In again (the shop opened anew): the base record carries the store's amounts.
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameDB().Confirmed().size() >= 1; }, 30000));
        p = OpenShop();
        ASSERT_TRUE(shopList_) << p.Printed();
        uint64_t money = 0;
        uint32_t fame = 0;
        ASSERT_TRUE(LoginAmounts(p, &money, &fame)) << p.Printed();
        EXPECT_EQ(money, after.money);
        EXPECT_EQ(fame, after.fame);
        EXPECT_EQ(Stored().money, after.money);  // the logout save wrote nothing back
        EXPECT_EQ(Stored().fame, after.fame);
    }
}

} // namespace

}  // namespace money_fame_process_test
