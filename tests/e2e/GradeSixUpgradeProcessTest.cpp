// The grade-6 upgrade (12/109) over the real zoneserver at the town's
// upgrade NPC: a target below grade 6 is refused before anything is locked,
// a refusing database changes nothing and the next request is taken, and
// Aldric's StarBlade goes up with one StarStone fewer and no fee: the client
// hears the database's code (12/110), the store holds the new level and the
// game log has the upgrade (1/82).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ShopClient.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/GradeSixRows.h"
#include "tools/worldgen/ItemUpgradeRows.h"

namespace grade_six_upgrade_process_test {

namespace {

using namespace zone_e2e;
namespace g6 = worldgen::gradesix;
namespace us = worldgen::upgradesample;

constexpr uint8_t kBladeSlot = 40, kStoneSlot = 41, kSwordSlot = 42;
constexpr uint64_t kMoney = 1000;

class GradeSixUpgradeProcess : public ShopProcess {
protected:
    void SetUp() override {
        ShopProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peers::CharacterItems items = Stored();
        std::string error;
        std::vector<uint8_t> weapon(65, 0);
        weapon[64] = 1;  // an empty option block
        ASSERT_TRUE(items.Add({9, kBladeSlot, 0x53000001, g6::kBlade, weapon}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kStoneSlot, 0x53000002, g6::kStone, {3}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kSwordSlot, 0x53000003, us::kSword, weapon}, &error)) << error;
        items.money = kMoney;
        local_->Items().Put(Character(0).charNo, items);
    }
    // In play with the upgrade NPC's menu open (its 8/28 received).
    Player AtTheUpgradeNPC() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        std::optional<uint16_t> npc;
        p.Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId && int32_t(U32(f.body, at + 5)) == 1600 &&
                    int32_t(U32(f.body, at + 9)) == 1400)
                    npc = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return npc.has_value();
        }, 20000);
        EXPECT_TRUE(npc) << p.Printed();
        if (!npc) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(*npc)));
        EXPECT_TRUE(p.Until([](const Frame& f) { return f.command == Command(8, 28); })) << p.Printed();
        return p;
    }
    static uint16_t Upgrade(Player& p, uint8_t target) {
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 109), std::string{char(target), char(kStoneSlot)}));
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 110); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : uint16_t(0);
    }
    struct Held {
        uint8_t level = 0, fails = 0;
        uint32_t stones = 0;
        uint64_t money = 0;
    };
    Held Now() {
        const peers::CharacterItems items = Stored();
        Held h;
        if (const peers::StoredItem* s = Cell(items, kBladeSlot); s != nullptr && s->attributes.size() > 2)
            h.level = s->attributes[0], h.fails = s->attributes[2];
        if (const peers::StoredItem* s = Cell(items, kStoneSlot)) h.stones = peers::StoredLot(*s);
        h.money = items.money;
        return h;
    }
};

TEST_F(GradeSixUpgradeProcess, AGradeSixBladeGoesUpWithItsStoneAloneAndNoFee) {
    Player p = AtTheUpgradeNPC();
    if (HasFailure()) return;

    // A grade-1 sword on this road: refused before the database hears of it.
    EXPECT_EQ(Upgrade(p, kSwordSlot), 14343) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 209)), 0u);

    // A refusing database: nothing changes, and the menu is free again.
    local_->ItemPlay().RefuseWith(14345);
    EXPECT_EQ(Upgrade(p, kBladeSlot), 14345) << p.Printed();
    Held h = Now();
    EXPECT_EQ(h.level, 0);
    EXPECT_EQ(h.fails, 0);
    EXPECT_EQ(h.stones, 3u);
    local_->ItemPlay().RefuseWith(0);

    // Taken: one level (the grade-6 rows fail only on a draw of 0, which
    // counts a failure instead), one stone fewer, the money untouched.
    EXPECT_EQ(Upgrade(p, kBladeSlot), 14339) << p.Printed();
    h = Now();
    EXPECT_TRUE((h.level == 1 && h.fails == 0) || (h.level == 0 && h.fails == 1))
        << int(h.level) << " " << int(h.fails);
    EXPECT_EQ(h.stones, 2u);
    EXPECT_EQ(h.money, kMoney);
    EXPECT_EQ(DatabaseGot(Command(13, 209)), 2u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 82)).size() == 1u; }));
}

} // namespace

}  // namespace grade_six_upgrade_process_test
