// Street booths over real sockets with the database peer: one client opens a
// selling booth, a second finds it in the market search and buys from it.
// A refusing peer moves nothing, a late one keeps both sides locked until its
// answer applies to both, and a cut link (before or after the peer applied
// the trade) leaves the item and money totals of both characters as they
// were; each player's next login shows the store's state.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/PlayBytes.h"
#include "tools/peers/StoragePlay.h"

namespace booth_process_test {

namespace {

using namespace zone_e2e;

constexpr uint16_t kArrow = 41;  // 300 in the first character's cell 1
constexpr uint8_t kArrowSlot = 1;
constexpr uint64_t kPrice = 2;

std::string Le(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

// The money and item lots both characters hold in the store, together.
struct Totals {
    std::map<uint16_t, uint64_t> lots;
    uint64_t money = 0;
    bool operator==(const Totals& o) const { return lots == o.lots && money == o.money; }
};

class BoothProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Both in the town's market, 100 apart, far from every NPC.
        Place(0, "Rou", 1400, 3000);
        Place(1, "Rou", 1500, 3000);
        StartWithItems();
        if (HasFatalFailure()) return;
        // The buyer holds no arrows: what he buys lands in a cell of its own.
        peers::CharacterItems items = Stored(1);
        peers::play::Remove(items, [&] {
            for (const peers::StoredItem& it : items.items)
                if (it.itemID == kArrow) return it.regNo;
            return uint64_t(0);
        }());
        local_->Items().Put(Character(1).charNo, items);
    }
    peers::CharacterItems Stored(int i) { return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{}); }
    Totals Held() {
        Totals t;
        for (int i = 0; i < 2; ++i) {
            const peers::CharacterItems items = Stored(i);
            for (const peers::StoredItem& it : items.items) t.lots[it.itemID] += peers::StoredLot(it);
            t.money += items.money;
        }
        return t;
    }
    uint32_t ArrowsOf(int i) {
        uint32_t n = 0;
        for (const peers::StoredItem& it : Stored(i).items)
            if (it.itemID == kArrow && it.box == 9) n += peers::StoredLot(it);
        return n;
    }
    // The first frame of that command; its body.
    std::optional<std::string> Await(Player& p, uint16_t command, int ms = 10000) {
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        if (!f) return std::nullopt;
        return f->body;
    }
    // The seller opens a booth offering his arrows at 2 each on board 0.
    void OpenBooth(Player& seller) {
        std::string body(28, '\0');
        body += Le(7, 2) + std::string(1, char(1 << 1 | 1));
        body += std::string(1, char(kArrowSlot)) + std::string(1, '\0') + Le(kPrice, 8) + Le(0, 2);
        ASSERT_TRUE(seller.client->SendScrambled(Command(26, 1), body));
        std::optional<std::string> a = Await(seller, Command(26, 2));
        ASSERT_TRUE(a) << seller.Printed();
        ASSERT_EQ(U16(*a, 0), 2625);
    }
    bool Buy(Player& buyer, const Player& seller, uint16_t units) {
        return buyer.client->SendScrambled(Command(26, 13), Le(seller.handle, 2) + std::string(1, '\0') + Le(units, 2));
    }
    // Both in play, the first with his booth open.
    void Market(Player* seller, Player* buyer) {
        ASSERT_NO_FATAL_FAILURE(EnterBoth(seller, buyer));
        // Each sees the other before anything is asked.
        ASSERT_TRUE(seller->Until([&](const Frame& f) { return Shows(f, buyer->handle); }, 20000)) << seller->Printed();
        ASSERT_NO_FATAL_FAILURE(OpenBooth(*seller));
    }
    // Waits until the zone has closed the client (or the time passed).
    void UntilCut(Player& p) { p.Until([](const Frame&) { return false; }, 8000); }
};

TEST_F(BoothProcess, OneClientSellsAnotherFindsTheOfferAndBuys) {
    Player seller, buyer;
    ASSERT_NO_FATAL_FAILURE(Market(&seller, &buyer));
    const Totals before = Held();
    const uint64_t sellerMoney = Stored(0).money;
    // The search finds the offer, and where the booth stands.
    ASSERT_TRUE(buyer.client->SendScrambled(Command(26, 19), Le(0, 4) + std::string(1, '\0') + std::string(1, '\1')));
    std::optional<std::string> found = Await(buyer, Command(26, 20));
    ASSERT_TRUE(found) << buyer.Printed();
    EXPECT_EQ(U16(*found, 0), 12744);
    ASSERT_EQ(uint8_t((*found)[2]), 1);
    EXPECT_EQ(U16(*found, 8), seller.handle);
    ASSERT_TRUE(buyer.client->SendScrambled(Command(26, 21), found->substr(4, 4) + Le(seller.handle, 2)));
    std::optional<std::string> where = Await(buyer, Command(26, 22));
    ASSERT_TRUE(where);
    EXPECT_EQ(U16(*where, 0), 12744);
    EXPECT_EQ(U32(*where, 4), 1400u);
    // The list, then 100 of the 300 arrows.
    ASSERT_TRUE(buyer.client->SendScrambled(Command(26, 7), Le(seller.handle, 2)));
    std::optional<std::string> list = Await(buyer, Command(26, 8));
    ASSERT_TRUE(list) << buyer.Printed();
    EXPECT_EQ(uint8_t((*list)[4]), 1);
    ASSERT_TRUE(Buy(buyer, seller, 100));
    // The store writes the two sides one after the other: wait for both.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return ArrowsOf(1) == 100 && ArrowsOf(0) == 200; }))
        << ArrowsOf(1) << " " << ArrowsOf(0) << buyer.Printed() << LogsOfZone();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Stored(0).money == sellerMoney + 100 * kPrice; }))
        << Stored(0).money;
    EXPECT_EQ(Held(), before);
    // The buyer's client learns of his new stack.
    EXPECT_TRUE(buyer.Until([](const Frame& f) { return f.command == Command(12, 1) || f.command == Command(12, 2); }))
        << buyer.Printed();
    // The seller closes: the offer leaves the search.
    ASSERT_TRUE(seller.client->SendScrambled(Command(26, 4)));
    std::optional<std::string> closed = Await(seller, Command(26, 5));
    ASSERT_TRUE(closed);
    EXPECT_EQ(U16(*closed, 0), 2625);
    // The other search kind keeps its own pace: asked at once.
    ASSERT_TRUE(buyer.client->SendScrambled(Command(26, 19), Le(0, 4) + std::string(1, '\0') + std::string(1, '\2')));
    found = Await(buyer, Command(26, 20));
    ASSERT_TRUE(found);
    EXPECT_EQ(uint8_t((*found)[2]), 0);
}

TEST_F(BoothProcess, ARefusalMovesNothingAndALateAnswerKeepsBothSidesLocked) {
    Player seller, buyer;
    ASSERT_NO_FATAL_FAILURE(Market(&seller, &buyer));
    const Totals before = Held();
    local_->ItemPlay().RefuseWith(777);
    ASSERT_TRUE(Buy(buyer, seller, 50));
    std::optional<std::string> refused = Await(buyer, Command(26, 14));
    ASSERT_TRUE(refused) << buyer.Printed();
    EXPECT_EQ(U16(*refused, 0), 777);
    EXPECT_EQ(ArrowsOf(0), 300u);
    EXPECT_EQ(Held(), before);
    local_->ItemPlay().RefuseWith(0);

    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(Buy(buyer, seller, 300));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 83)) == 1; }));
    // While the answer waits, both sides are busy: a second request is refused (12/4 516).
    ASSERT_TRUE(Buy(buyer, seller, 1));
    std::optional<std::string> busy = Await(buyer, Command(12, 4));
    ASSERT_TRUE(busy) << buyer.Printed();
    EXPECT_EQ(U16(*busy, 0), 516);
    local_->ItemPlay().Release();
    EXPECT_TRUE(buyer.Until([](const Frame& f) { return f.command == Command(12, 1) || f.command == Command(12, 2); }))
        << buyer.Printed();
    EXPECT_EQ(ArrowsOf(1), 300u);
    EXPECT_EQ(ArrowsOf(0), 0u);
    EXPECT_EQ(Held(), before);
}


class BoothCut : public BoothProcess, public ::testing::WithParamInterface<bool> {};

TEST_P(BoothCut, ACutLinkFreesBothSidesAndCutsBothPlayers) {
    const bool afterApplying = GetParam();
    Player seller, buyer;
    ASSERT_NO_FATAL_FAILURE(Market(&seller, &buyer));
    const Totals before = Held();
    local_->ItemPlay().CloseOn(Command(13, 85), afterApplying);
    ASSERT_TRUE(Buy(buyer, seller, 40));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 85)) == 1; }))
        << buyer.Printed() << seller.Printed();
    UntilCut(buyer);
    UntilCut(seller);
    // Both were cut with the request in doubt.
    const std::string logs = LogsOfZone();
    size_t cuts = 0;
    for (size_t at = logs.find("requests in doubt"); at != std::string::npos; at = logs.find("requests in doubt", at + 1))
        ++cuts;
    EXPECT_EQ(cuts, 2u) << logs;
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(ArrowsOf(1), afterApplying ? 40u : 0u);
    // The new stack's registration number, as the request named it.
    const std::string request = local_->GameDB().FramesOf(Command(13, 85)).at(0).frame.body;
    const std::string regNo = request.substr(61, 8);
    // Logged in again, each is told the store's items.
    Player again = Enter(Character(1).id);
    ASSERT_NE(again.handle, 0xFFFF);
    again.Until([](const Frame&) { return false; }, 3000);
    bool shown = false;
    for (const Frame& f : again.got) shown = shown || f.body.find(regNo) != std::string::npos;
    EXPECT_EQ(shown, afterApplying) << again.Printed();
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterApplying, BoothCut, ::testing::Bool());

} // namespace

}  // namespace booth_process_test
