// The item mall over the real zoneserver with the database peer: Aldric
// opens his charged inventory and withdraws a purchase of two sets; the
// store then holds both new items in his inventory and the purchase is gone.
// A refusing peer, a late one and a link cut after 13/101 leave the items
// and the purchases in one state across the client and the store.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "item/ItemRecord.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/MallRows.h"

namespace mall_process_test {

namespace {

using namespace zone_e2e;
namespace mr = worldgen::mallrows;

constexpr uint16_t kDone = 4161, kNotNow = 4162, kNotOpened = 4163, kNoEntry = 4164, kNoGoods = 4171;
constexpr uint16_t kPotion = 40, kArrow = 41;

std::string MallLe(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

class MallProcess : public ZoneProcess {
protected:
    bool HasPurchase(uint32_t key) {
        for (const peers::Purchase& p : Stored().purchases)
            if (p.key == key) return true;
        return false;
    }
    // The store's items of the withdrawal's kinds in the inventory.
    size_t MallItems() {
        size_t n = 0;
        for (const peers::StoredItem& i : Stored().items)
            n += i.box == 9 && (i.itemID == kPotion || i.itemID == kArrow) ? 1 : 0;
        return n;
    }
    // 12/32 for page 0; the count of its 12/33.
    std::optional<uint16_t> Open(Player& p) {
        if (!p.client->SendScrambled(Command(12, 32), MallLe(0, 2))) return std::nullopt;
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 33); }, 15000);
        if (!f || f->body.size() < 5 || U16(f->body, 0) != kDone) return std::nullopt;
        return U16(f->body, 3);
    }
    // The zone takes requests once the player is in play: until then the
    // mall answers 4162. A withdrawal before any page then answers 4163.
    void UntilInPlay(Player& p) {
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(Withdraw(p, 0));
            std::optional<uint16_t> code = Result(p, 0);
            ASSERT_TRUE(code.has_value()) << p.Printed();
            if (*code != kNotNow) {
                EXPECT_EQ(*code, kNotOpened);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        FAIL() << "never in play" << p.Printed();
    }
    bool Withdraw(Player& p, uint32_t key) { return p.client->SendScrambled(Command(12, 34), MallLe(key, 4)); }
    // The code of the next 12/35, which names the key.
    std::optional<uint16_t> Result(Player& p, uint32_t key, int ms = 15000) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 35); }, ms);
        if (!f || f->body.size() != 6) return std::nullopt;
        EXPECT_EQ(U32(f->body, 0), key);
        return U16(f->body, 4);
    }
};

TEST_F(MallProcess, APurchaseOfTwoSetsIsWithdrawnIntoTheInventory) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const size_t before = MallItems();
    ASSERT_NO_FATAL_FAILURE(UntilInPlay(a));
    ASSERT_EQ(Open(a), std::optional<uint16_t>(3)) << a.Printed();
    ASSERT_TRUE(Withdraw(a, 4242));
    EXPECT_EQ(Result(a, 4242), std::optional<uint16_t>(kNoEntry));
    ASSERT_TRUE(Withdraw(a, mr::kUnknownGoodsKey));
    EXPECT_EQ(Result(a, mr::kUnknownGoodsKey), std::optional<uint16_t>(kNoGoods));
    EXPECT_EQ(DatabaseGot(Command(13, 101)), 0u);

    ASSERT_TRUE(Withdraw(a, mr::kTwoSetsKey));
    EXPECT_EQ(Result(a, mr::kTwoSetsKey), std::optional<uint16_t>(kDone)) << a.Printed();
    EXPECT_FALSE(HasPurchase(mr::kTwoSetsKey));
    EXPECT_EQ(MallItems(), before + 2);
    // The request: 31 bytes, two records of 38, then the two forms.
    const std::string request = local_->GameDB().FramesOf(Command(13, 101)).at(0).frame.body;
    ASSERT_GE(request.size() + 2, 31u + 2 * 38);
    EXPECT_EQ(uint8_t(request[28]), 2);
    EXPECT_EQ(U16(request, 29 + 34), kPotion);
    EXPECT_EQ(U16(request, 29 + 38 + 34), kArrow);
    EXPECT_EQ(U16(request, 29 + 36), 29 + 2 * 38);
    // The creation type of the numbers is the withdrawal's (9).
    uint64_t regNo = 0;
    std::memcpy(&regNo, request.data() + 29 + 26, 8);
    EXPECT_EQ(ItemRegNo_Split(regNo).creationType, 9u);
    // The new cells reach the client.
    EXPECT_TRUE(a.Until([](const Frame& f) { return f.command == Command(12, 1) || f.command == Command(12, 2); }))
        << a.Printed();
}

TEST_F(MallProcess, ARefusalOrALateAnswerMovesNothingBeforeTheDatabaseSaysSo) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(UntilInPlay(a));
    ASSERT_EQ(Open(a), std::optional<uint16_t>(3)) << a.Printed();
    const size_t before = MallItems();
    local_->ItemPlay().RefuseWith(777);
    ASSERT_TRUE(Withdraw(a, mr::kTwoSetsKey));
    EXPECT_EQ(Result(a, mr::kTwoSetsKey), std::optional<uint16_t>(777)) << a.Printed();
    EXPECT_TRUE(HasPurchase(mr::kTwoSetsKey));
    EXPECT_EQ(MallItems(), before);
    local_->ItemPlay().RefuseWith(0);

    // Late: while the answer waits, another withdrawal is refused and the
    // store is unchanged; the answer then fills the same free cells.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(Withdraw(a, mr::kTwoSetsKey));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 101)) == 2; }));
    ASSERT_TRUE(Withdraw(a, mr::kThreeSetsKey));
    EXPECT_EQ(Result(a, mr::kThreeSetsKey), std::optional<uint16_t>(kNotNow)) << a.Printed();
    local_->ItemPlay().Release();
    EXPECT_EQ(Result(a, mr::kTwoSetsKey), std::optional<uint16_t>(kDone)) << a.Printed();
    EXPECT_FALSE(HasPurchase(mr::kTwoSetsKey));
    EXPECT_TRUE(HasPurchase(mr::kThreeSetsKey));
    EXPECT_EQ(MallItems(), before + 2);
    const auto frames = local_->GameDB().FramesOf(Command(13, 101));
    // The refused request and the applied one named the same cells.
    EXPECT_EQ(frames.at(0).frame.body.substr(29 + 24, 2), frames.at(1).frame.body.substr(29 + 24, 2));
}

class MallCut : public MallProcess, public ::testing::WithParamInterface<bool> {};

TEST_P(MallCut, ALinkCutAfterTheRequestCutsThePlayerWhoseNextLoginShowsTheStore) {
    const bool afterApplying = GetParam();
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(UntilInPlay(a));
    ASSERT_EQ(Open(a), std::optional<uint16_t>(3)) << a.Printed();
    const size_t before = MallItems();
    local_->ItemPlay().CloseOn(Command(13, 101), afterApplying);
    ASSERT_TRUE(Withdraw(a, mr::kTwoSetsKey));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 101)) == 1; }));
    a.Until([](const Frame&) { return false; }, 8000);
    EXPECT_NE(LogsOfZone().find("requests in doubt"), std::string::npos);
    // The items and the purchase moved together, or neither did.
    EXPECT_EQ(HasPurchase(mr::kTwoSetsKey), !afterApplying);
    EXPECT_EQ(MallItems(), before + (afterApplying ? 2 : 0));
    const std::string request = local_->GameDB().FramesOf(Command(13, 101)).at(0).frame.body;
    const std::string regNo = request.substr(29 + 26, 8);
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(UntilInPlay(again));
    again.Until([](const Frame&) { return false; }, 3000);
    bool shown = false;
    for (const Frame& f : again.got) shown = shown || f.body.find(regNo) != std::string::npos;
    EXPECT_EQ(shown, afterApplying) << again.Printed();
    // The page shows what the store holds.
    EXPECT_EQ(Open(again), std::optional<uint16_t>(afterApplying ? 2 : 3));
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterApplying, MallCut, ::testing::Bool());

} // namespace

}  // namespace mall_process_test
