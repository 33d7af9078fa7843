// Item upgrade over the real zoneserver at a town NPC whose menu the client
// opens (the store manager asks first, 8/28; an open shop would forbid the
// upgrade menu): Aldric upgrades his IronSword with an UpStone and a RedGem for a fee. The sample
// rate row of level 0 always succeeds: the client hears the database's code
// (12/24 2243), the store holds the sword at level 1 with no failures, one
// stone and one gem fewer and the fee gone, and the game log has the
// upgrade (1/82). A second request while the first waits is refused (2263);
// a refusing database changes nothing and the next request is taken.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ShopClient.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ItemUpgradeRows.h"

namespace item_upgrade_process_test {

namespace {

using namespace zone_e2e;
namespace us = worldgen::upgradesample;

constexpr uint8_t kSwordSlot = 30, kStoneSlot = 31, kGemSlot = 32;
constexpr uint8_t kNone = 255;

class ItemUpgradeProcess : public ShopProcess {
protected:
    void SetUp() override {
        ShopProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peers::CharacterItems items = Stored();
        std::string error;
        std::vector<uint8_t> sword(65, 0);
        sword[64] = 1;  // an empty option block
        ASSERT_TRUE(items.Add({9, kSwordSlot, 0x52000001, us::kSword, sword}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kStoneSlot, 0x52000002, us::kUpStone, {3}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kGemSlot, 0x52000003, us::kRedGem, {2}}, &error)) << error;
        items.money = 1000;
        local_->Items().Put(Character(0).charNo, items);
    }
    // In play with the store manager's menu link (its 8/28 received).
    Player OpenNPCMenu() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        std::optional<uint16_t> keeper;
        p.Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId && int32_t(U32(f.body, at + 5)) == 1600 &&
                    int32_t(U32(f.body, at + 9)) == 1400)
                    keeper = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return keeper.has_value();
        }, 20000);
        EXPECT_TRUE(keeper) << p.Printed();
        if (!keeper) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(*keeper)));
        EXPECT_TRUE(p.Until([](const Frame& f) { return f.command == Command(8, 28); })) << p.Printed();
        return p;
    }
    static std::string UpgradeBody(uint8_t gem1) {
        return std::string{char(kSwordSlot), char(kStoneSlot), char(gem1), char(kNone)} + U32s(us::kFee) +
               std::string(1, char(kNone));
    }
    static std::optional<Frame> UpgradeAnswer(Player& p) {
        return p.Until([](const Frame& f) { return f.command == Command(12, 24); }, 15000);
    }
    struct Held {
        uint8_t level = 0, fails = 0;
        uint32_t stones = 0, gems = 0;
        uint64_t money = 0;
    };
    Held Now() {
        const peers::CharacterItems items = Stored();
        Held h;
        if (const peers::StoredItem* s = Cell(items, kSwordSlot); s != nullptr && s->attributes.size() > 2)
            h.level = s->attributes[0], h.fails = s->attributes[2];
        if (const peers::StoredItem* s = Cell(items, kStoneSlot)) h.stones = peers::StoredLot(*s);
        if (const peers::StoredItem* s = Cell(items, kGemSlot)) h.gems = peers::StoredLot(*s);
        h.money = items.money;
        return h;
    }
};

TEST_F(ItemUpgradeProcess, ASwordUpgradedWithAStoneAndAGemAtAnNPC) {
    Player p = OpenNPCMenu();
    if (HasFailure()) return;

    // The database waits: a second request meanwhile finds the upgrade menu open.
    local_->ItemPlay().HoldAnswers(1500);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 23), UpgradeBody(kGemSlot)));
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 23), UpgradeBody(kGemSlot)));
    std::optional<Frame> busy = UpgradeAnswer(p);
    ASSERT_TRUE(busy && busy->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(busy->body, 0), 2263);
    std::optional<Frame> done = UpgradeAnswer(p);
    ASSERT_TRUE(done && done->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(done->body, 0), 2243);
    Held h = Now();
    EXPECT_EQ(h.level, 1);
    EXPECT_EQ(h.fails, 0);
    EXPECT_EQ(h.stones, 2u);
    EXPECT_EQ(h.gems, 1u);
    EXPECT_EQ(h.money, 1000u - us::kFee);
    EXPECT_EQ(DatabaseGot(Command(13, 71)), 1u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 82)).size() == 1u; }));

    // A refusal changes nothing, and the menu is free again for the next request.
    local_->ItemPlay().RefuseWith(2252);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 23), UpgradeBody(kNone)));
    std::optional<Frame> refused = UpgradeAnswer(p);
    ASSERT_TRUE(refused && refused->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(refused->body, 0), 2252);
    h = Now();
    EXPECT_EQ(h.level, 1);
    EXPECT_EQ(h.stones, 2u);
    EXPECT_EQ(h.money, 1000u - us::kFee);
    local_->ItemPlay().RefuseWith(0);

    // The last gem goes whole; the stone is named twice: refused before anything.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 23),
                                        std::string{char(kSwordSlot), char(kStoneSlot), char(kStoneSlot), char(kNone)} +
                                            U32s(us::kFee) + std::string(1, char(kNone))));
    std::optional<Frame> twice = UpgradeAnswer(p);
    ASSERT_TRUE(twice && twice->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(twice->body, 0), 2258);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 23), UpgradeBody(kGemSlot)));
    std::optional<Frame> again = UpgradeAnswer(p);
    ASSERT_TRUE(again && again->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(again->body, 0), 2243);
    h = Now();
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(h.stones, 1u);
    EXPECT_EQ(h.gems, 0u);
    EXPECT_EQ(Cell(Stored(), kGemSlot), nullptr);
    EXPECT_EQ(h.money, 1000u - 2 * us::kFee);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 82)).size() == 2u; }));
}

// The bracelet's request names only its source: the UpStone (the first
// bracelet source). An ordinary item as the target is refused before
// anything; the bracelet goes to level 1 and the stone goes down by one.
TEST_F(ItemUpgradeProcess, ABraceletUpgradedWithItsSourceAlone) {
    constexpr uint8_t kBraceletSlot = 29;
    peers::CharacterItems items = Stored();
    std::string error;
    ASSERT_TRUE(items.Add({9, kBraceletSlot, 0x52000004, us::kBracelet, std::vector<uint8_t>(13, 0)}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    Player p = OpenNPCMenu();
    if (HasFailure()) return;
    auto request = [&](uint8_t target) {
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 111), std::string{char(target), char(kStoneSlot)}));
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 112); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : uint16_t(0);
    };
    EXPECT_EQ(request(kSwordSlot), 15364) << p.Printed();
    EXPECT_EQ(request(kBraceletSlot), 15367) << p.Printed();
    const peers::CharacterItems after = Stored();
    const peers::StoredItem* bracelet = Cell(after, kBraceletSlot);
    ASSERT_NE(bracelet, nullptr);
    ASSERT_GT(bracelet->attributes.size(), 8u);
    EXPECT_EQ(bracelet->attributes[8], 1);
    EXPECT_EQ(Now().stones, 2u);
    EXPECT_EQ(Now().money, 1000u);
    EXPECT_EQ(DatabaseGot(Command(13, 211)), 1u);
}

} // namespace

}  // namespace item_upgrade_process_test
