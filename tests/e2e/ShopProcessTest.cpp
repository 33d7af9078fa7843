// Merchants over real sockets with the database peer: a client opens the
// item merchant's shop, sells, buys back and buys; the peer refusing, holding
// its answers and cutting the link mid-purchase loses nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ShopItems.h"

namespace {

using namespace zone_e2e;
namespace shop = worldgen::shopsample;

constexpr uint16_t kHerbSlot = 10, kDaggerSlot = 11;
constexpr uint32_t kHerbLot = 20;

std::string U16s(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32s(uint32_t v) { return U16s(uint16_t(v)) + U16s(uint16_t(v >> 16)); }

class ShopProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
        if (HasFatalFailure()) return;
        // The first character holds 20 herbs and a dagger besides his own items.
        const peers::StoredCharacter& c = Character(0);
        peers::CharacterItems items = local_->Items().Get(c.charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kHerbSlot, 0x51000001, shop::kHerb, {uint8_t(kHerbLot)}}, &error)) << error;
        std::vector<uint8_t> dagger(65, 0);
        dagger[64] = 1;
        ASSERT_TRUE(items.Add({9, kDaggerSlot, 0x51000002, shop::kDagger, dagger}, &error)) << error;
        local_->Items().Put(c.charNo, items);
        before_ = items;
    }

    // In play with the item merchant's shop open (its 15/11 received).
    Player OpenShop() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        std::optional<uint16_t> merchant;
        p.Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId &&
                    int32_t(U32(f.body, at + 5)) == shop::kItemMerchantX &&
                    int32_t(U32(f.body, at + 9)) == shop::kItemMerchantY)
                    merchant = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return merchant.has_value();
        }, 20000);
        EXPECT_TRUE(merchant) << p.Printed();
        if (!merchant) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(*merchant)));
        shopList_ = p.Until([](const Frame& f) { return f.command == Command(15, 11); });
        EXPECT_TRUE(shopList_) << p.Printed();
        return p;
    }
    // The next answer of one of the commands (12/4, 12/5, 12/90).
    static std::optional<Frame> AnswerOf(Player& p, uint16_t command, int ms = 10000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static uint16_t Code(const std::optional<Frame>& f) { return f && f->body.size() >= 2 ? U16(f->body, 0) : 0; }
    bool Sell(Player& p, uint16_t slot, uint32_t count) {
        return p.client->SendScrambled(Command(12, 6), std::string(1, char(slot)) + U32s(count));
    }
    bool Buy(Player& p, uint16_t id, uint32_t count) {
        return p.client->SendScrambled(Command(12, 3), U16s(id) + U32s(count));
    }
    peers::CharacterItems Stored() { return local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{}); }
    static const peers::StoredItem* Cell(const peers::CharacterItems& items, uint16_t slot) {
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return &i;
        return nullptr;
    }

    peers::CharacterItems before_;
    std::optional<Frame> shopList_;
};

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

} // namespace
