// Chests and capsules over the real zoneserver: Aldric buys TreasureChest
// and LuckyCapsule at the item merchant (13/77, 13/160) and opens both; the
// contents and the inner item land in his cells and the containers leave
// the store (13/80, 13/164). A refusing database leaves both; a chest of
// three contents with two free cells answers 1812 with the notice and asks
// nothing; two quick uses open the chest once.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "e2e/ShopClient.h"
#include "tools/worldgen/ChestRows.h"

namespace chest_process_test {

namespace {

using namespace zone_e2e;
namespace cs = worldgen::chestsample;

// Follows a container through the store: buying puts it in box 9 and its contents in box 10, and
// opening moves the contents to box 9 and removes the container. The tests compare counts, or the
// store's whole text, before and after a use.
class ChestProcess : public ShopProcess {
protected:
    static std::string UseBody(uint16_t slot) { return std::string{char(slot), char(9)}; }
    // The slot a new item of the id reached in the client (12/1).
    static std::optional<uint16_t> Landed(Player& p, uint16_t id) {
        std::optional<Frame> f = p.Until(
            [id](const Frame& g) { return g.command == Command(12, 1) && g.body.size() >= 6 && U16(g.body, 4) == id; },
            15000);
        if (!f) return std::nullopt;
        // The low ten bits of the position word are the slot, with the box above them: box 9, slot
        // 33 is 9249, and masking gives 33.
        return uint16_t(U16(f->body, 2) & 0x3FF);
    }
    // Gives 0 when no 12/22 comes in time or its body is too short. No test expects 0, so a
    // missing answer fails the comparison.
    static uint16_t UseCode(Player& p) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 22); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : 0;
    }
    // Counts stored entries, not the amounts in their stacks. The default id 0xFFFF matches every
    // item in the box.
    size_t InBox(const peers::CharacterItems& items, uint8_t box, uint16_t id = 0xFFFF) {
        size_t n = 0;
        for (const peers::StoredItem& i : items.items) n += i.box == box && (id == 0xFFFF || i.itemID == id);
        return n;
    }
    // Bought and landed: the slot of the container.
    std::optional<uint16_t> BuyContainer(Player& p, uint16_t id) {
        // EXPECT is used because ASSERT cannot return from a function with a result; callers
        // assert on the returned slot instead.
        EXPECT_TRUE(Buy(p, id, 1));
        std::optional<uint16_t> slot = Landed(p, id);
        EXPECT_TRUE(slot) << p.Printed();
        return slot;
    }
};

TEST_F(ChestProcess, BoughtChestAndCapsuleOpenIntoTheCellsAndLeaveTheStore) {
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = OpenShop();
    ASSERT_TRUE(shopList_);
    const uint64_t money = Stored().money;

    const std::optional<uint16_t> chest = BuyContainer(p, cs::kChest);
    ASSERT_TRUE(chest);
    peers::CharacterItems bought = Stored();
    // The number of contents varies from chest to chest, so it is read after the purchase and the
    // later counts are worked out from it.
    const size_t contents = InBox(bought, 10);
    EXPECT_GE(contents, cs::kLowest);
    EXPECT_LE(contents, cs::kHighest);
    EXPECT_EQ(bought.money, money - cs::kChestPrice);
    const size_t before = InBox(bought, 9);

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*chest)));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    peers::CharacterItems opened = Stored();
    EXPECT_EQ(InBox(opened, 10), 0u);
    EXPECT_EQ(InBox(opened, 9, cs::kChest), 0u);
    // The count before includes the chest itself, so one cell is given back: 20 entries and 3
    // contents make 20 - 1 + 3 = 22.
    EXPECT_EQ(InBox(opened, 9), before - 1 + contents);
    EXPECT_EQ(DatabaseGot(Command(13, 80)), 1u);

    const std::optional<uint16_t> capsule = BuyContainer(p, cs::kCapsule);
    ASSERT_TRUE(capsule);
    std::optional<Frame> bought513 = AnswerOf(p, Command(12, 4));
    EXPECT_EQ(Code(bought513), 513) << p.Printed();
    EXPECT_EQ(Stored().money, money - cs::kChestPrice - cs::kCapsulePrice);
    // The chest's contents have already left box 10, so the one entry there is the capsule's inner
    // item.
    EXPECT_EQ(InBox(Stored(), 10), 1u);
    const size_t withCapsule = InBox(Stored(), 9);

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*capsule)));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    peers::CharacterItems used = Stored();
    EXPECT_EQ(InBox(used, 10), 0u);
    EXPECT_EQ(InBox(used, 9, cs::kCapsule), 0u);
    // The inner item comes in as the capsule goes, so the number of entries stays the same.
    EXPECT_EQ(InBox(used, 9), withCapsule);
    // The inner item may be a potion or an arrow, so the two counts are added: whichever it was,
    // the sum is one higher than before the capsule was bought.
    EXPECT_EQ(InBox(used, 9, cs::kPotion) + InBox(used, 9, cs::kArrow),
              InBox(opened, 9, cs::kPotion) + InBox(opened, 9, cs::kArrow) + 1);
}

TEST_F(ChestProcess, ARefusingDatabaseLeavesBothContainers) {
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = OpenShop();
    ASSERT_TRUE(shopList_);
    const std::optional<uint16_t> chest = BuyContainer(p, cs::kChest);
    const std::optional<uint16_t> capsule = BuyContainer(p, cs::kCapsule);
    ASSERT_TRUE(chest && capsule);
    EXPECT_EQ(Code(AnswerOf(p, Command(12, 4))), 513) << p.Printed();
    const peers::CharacterItems before = Stored();

    // The client does not hear 1799 itself: the zone answers a refused chest with 1814 and a
    // refused capsule with 1794.
    local_->ItemPlay().RefuseWith(1799);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*chest)));
    EXPECT_EQ(UseCode(p), 1814) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*capsule)));
    EXPECT_EQ(UseCode(p), 1794) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    const peers::CharacterItems after = Stored();
    // Comparing the whole text also catches an item that moved or changed its count, which
    // counting entries would miss.
    EXPECT_EQ(after.Text(), before.Text());

    // Nothing stayed locked: both open once the database agrees.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*chest)));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*capsule)));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    EXPECT_EQ(InBox(Stored(), 10), 0u);
}

TEST_F(ChestProcess, AChestOfThreeWithTwoFreeCellsAnswers1812AndAsksNothing) {
    if (IsSkipped() || HasFatalFailure()) return;
    // The two cells left free among slots 0 to 47, one fewer than the chest's three contents need.
    constexpr uint16_t kChestSlot = 22, kFree1 = 46, kFree2 = 47;
    peers::CharacterItems items = Stored();
    std::set<uint16_t> used;
    for (const peers::StoredItem& i : items.items)
        if (i.box == 9) used.insert(i.slot);
    std::string error;
    // The chest's form is a count byte followed by each content's registration number in eight
    // bytes, lowest byte first, 25 bytes in all. 0x7C000010 goes in as 10 00 00 7C 00 00 00 00.
    std::vector<uint8_t> chestForm{3};
    for (uint64_t k = 0; k < 3; ++k) {
        const uint64_t regNo = 0x7C000010 + k;
        // The contents lie in box 10 under the same numbers that the chest's form lists; these
        // numbers tie them to the chest.
        ASSERT_TRUE(items.Add({10, uint16_t(k), regNo, cs::kPotion, {2}}, &error)) << error;
        for (int b = 0; b < 8; ++b) chestForm.push_back(uint8_t(regNo >> (8 * b)));
    }
    ASSERT_TRUE(items.Add({9, kChestSlot, 0x7C000001, cs::kChest, chestForm}, &error)) << error;
    used.insert(kChestSlot);
    for (uint16_t s = 0; s < 48; ++s)
        if (!used.count(s) && s != kFree1 && s != kFree2) {
            // Fills every other cell. Adding the slot to a base apart from the chest's and
            // contents' numbers gives each filler its own registration number.
            ASSERT_TRUE(items.Add({9, s, 0x7D000000u + s, cs::kPotion, {1}}, &error)) << error;
        }
    // The store has to be complete before Enter, so this test logs in directly instead of going
    // through the shop.
    local_->Items().Put(Character(0).charNo, items);
    const std::string before = Stored().Text();

    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(kChestSlot)));
    // The notice is awaited before the 12/22 because it comes first; its text starts after one
    // leading byte.
    std::optional<Frame> notice = p.Until([](const Frame& f) { return f.command == Command(8, 17); }, 15000);
    ASSERT_TRUE(notice && !notice->body.empty()) << p.Printed();
    EXPECT_EQ(notice->body.substr(1), "Your inventory is full.");
    EXPECT_EQ(UseCode(p), 1812) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 80)), 0u);
    EXPECT_EQ(Stored().Text(), before);
}

TEST_F(ChestProcess, TwoQuickUsesOpenTheChestOnce) {
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = OpenShop();
    ASSERT_TRUE(shopList_);
    const std::optional<uint16_t> chest = BuyContainer(p, cs::kChest);
    ASSERT_TRUE(chest);
    const size_t contents = InBox(Stored(), 10);

    // Both asks are answered together: the second answer finds the chest
    // locked by the first opening.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*chest)));
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), UseBody(*chest)));
    // Both 13/109 asks must be waiting before the release. Otherwise the first opening could
    // finish before the second use was even asked, and the lock would not be tested.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 109)) == 2; }));
    local_->ItemPlay().Release();
    // A multiset, because the test does not depend on which code arrives first: one use succeeds
    // with 1792 and the other is refused with 1814.
    std::multiset<uint16_t> codes{UseCode(p), UseCode(p)};
    EXPECT_EQ(codes, (std::multiset<uint16_t>{1792, 1814})) << p.Printed();
    // The refused use never got as far as 13/80, so the database opened the chest a single time.
    EXPECT_EQ(DatabaseGot(Command(13, 80)), 1u);
    EXPECT_EQ(InBox(Stored(), 10), 0u);
    EXPECT_EQ(InBox(Stored(), 9, cs::kChest), 0u);
    EXPECT_GE(contents, cs::kLowest);
}

} // namespace

}  // namespace chest_process_test
