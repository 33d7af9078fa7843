// Soul stones over the real zoneserver: at the town's soul-stone merchant
// Aldric buys HP stones up to his class row's maximum (13/65 → 13/66 → 12/4
// 513, the price leaves his money in the store); one more answers 1858
// before anything is sent, and a database refusal answers its code. Then he
// uses a stone (20/8, 20/11 at the other client), a second press right
// after answers 20/6, and a press six seconds after the use is reserved and
// carried out at the seventh.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/NPCFiles.h"

namespace soul_stone_process_test {

namespace {

using namespace zone_e2e;

constexpr int32_t kMerchantX = 1600, kMerchantY = 1000;  // the "SoulStone" merchant of the town
constexpr uint32_t kStonePrice = 10;

class SoulStoneProcess : public ZoneProcess {
protected:
    void StartAtTheMerchant() {
        Place(0, "Rou", kMerchantX + 50, kMerchantY);
        Place(1, "Rou", kMerchantX + 100, kMerchantY);
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i != 0) return;
            c.hpStones = 0;
            c.hp = 10;
        });
        StartWithItems();
    }
    uint64_t Money() {
        return local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{}).money;
    }
    // Opens the merchant standing at its point (the soul-stone list, 15/5).
    static bool OpenMerchant(Player& p) {
        std::optional<uint16_t> merchant;
        p.Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId && int32_t(U32(f.body, at + 5)) == kMerchantX &&
                    int32_t(U32(f.body, at + 9)) == kMerchantY)
                    merchant = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return merchant.has_value();
        }, 20000);
        if (!merchant) return false;
        return p.client->SendScrambled(Command(8, 10), U16Body(*merchant)) &&
               p.Until([](const Frame& f) { return f.command == Command(15, 5); }).has_value();
    }
    static std::optional<Frame> Next(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; }, 15000);
    }
};

TEST_F(SoulStoneProcess, StonesAreBoughtUpToTheLimitAndUsedUnderTheirCoolDown) {
    StartAtTheMerchant();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(OpenMerchant(a)) << a.Printed();
    const uint64_t before = Money();
    const uint16_t limit = uint16_t(10 + Character(0).level / 10);

    // A refusal of the database: its code, nothing bought.
    local_->ItemPlay().RefuseWith(777);
    ASSERT_TRUE(a.client->SendScrambled(Command(20, 1), U16Body(1)));
    std::optional<Frame> refused = Next(a, Command(12, 4));
    ASSERT_TRUE(refused && refused->body.size() == 2) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 777);
    local_->ItemPlay().RefuseWith(0);
    EXPECT_EQ(Money(), before);

    ASSERT_TRUE(a.client->SendScrambled(Command(20, 1), U16Body(limit)));
    std::optional<Frame> bought = Next(a, Command(12, 4));
    ASSERT_TRUE(bought && bought->body.size() == 2) << a.Printed();
    EXPECT_EQ(U16(bought->body, 0), 513);
    EXPECT_EQ(Money(), before - uint64_t(limit) * kStonePrice);
    const auto& sent = local_->GameDB().FramesOf(Command(13, 65));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].frame.body.size() + 2, 25u);

    // Above the limit: refused by the zone.
    ASSERT_TRUE(a.client->SendScrambled(Command(20, 1), U16Body(1)));
    std::optional<Frame> over = Next(a, Command(20, 5));
    ASSERT_TRUE(over && over->body.size() == 2) << a.Printed();
    EXPECT_EQ(U16(over->body, 0), 1858);
    EXPECT_EQ(DatabaseGot(Command(13, 65)), 2u);

    // One stone used; the next press is within the cool-down and refused.
    ASSERT_TRUE(a.client->SendScrambled(Command(20, 7)));
    ASSERT_TRUE(Next(a, Command(20, 8)).has_value()) << a.Printed();
    const auto used = std::chrono::steady_clock::now();
    std::optional<Frame> seen = Next(b, Command(20, 11));
    ASSERT_TRUE(seen && seen->body.size() == 2) << b.Printed();
    EXPECT_EQ(U16(seen->body, 0), a.handle);
    ASSERT_TRUE(a.client->SendScrambled(Command(20, 7)));
    ASSERT_TRUE(Next(a, Command(20, 6)).has_value()) << a.Printed();

    // Six seconds after the use a press falls in the reservation window (5
    // to 7 s): it is not refused, and the stone is used once the seven
    // seconds are up without another press.
    std::this_thread::sleep_until(used + std::chrono::milliseconds(6000));
    a.got.clear();
    b.got.clear();
    ASSERT_TRUE(a.client->SendScrambled(Command(20, 7)));
    bool pressRefused = false;
    std::optional<Frame> reserved = a.Until([&](const Frame& f) {
        pressRefused = pressRefused || f.command == Command(20, 6);
        return f.command == Command(20, 8);
    }, 15000);
    ASSERT_TRUE(reserved.has_value()) << a.Printed();
    EXPECT_FALSE(pressRefused) << a.Printed();
    std::optional<Frame> again = Next(b, Command(20, 11));
    ASSERT_TRUE(again && again->body.size() == 2) << b.Printed();
    EXPECT_EQ(U16(again->body, 0), a.handle);
}

} // namespace

}  // namespace soul_stone_process_test
