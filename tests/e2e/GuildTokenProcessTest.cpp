// Guild-token goods over the real zoneserver: two members of one guild open
// its storage, one buys the merchant's guild banner with the guild's tokens;
// the database takes them (13/144, 13/145), the world manager hears of it
// (29/192) and answers every zone with the total (29/193), and the other
// member is told of the new cell (29/148).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ShopItems.h"

namespace guild_token_process_test {

namespace {

using namespace zone_e2e;
namespace tokshop = worldgen::shopsample;

constexpr uint32_t kTokenGuildNo = 10;

std::string TokU16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string TokU32(uint32_t v) { return TokU16(uint16_t(v)) + TokU16(uint16_t(v >> 16)); }

class GuildTokenProcess : public ZoneProcess {
protected:
    // The merchant's handle once the player sees him.
    static std::optional<uint16_t> Merchant(Player& p) {
        std::optional<uint16_t> merchant;
        p.Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId &&
                    int32_t(U32(f.body, at + 5)) == tokshop::kItemMerchantX &&
                    int32_t(U32(f.body, at + 9)) == tokshop::kItemMerchantY)
                    merchant = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return merchant.has_value();
        }, 20000);
        return merchant;
    }
};

TEST_F(GuildTokenProcess, AMemberBuysWithTheGuildsTokensAndTheOtherSeesTheCell) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i < 2) c.guildNo = kTokenGuildNo;
    }));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const std::optional<uint16_t> merchant = Merchant(a);
    ASSERT_TRUE(merchant) << a.Printed();
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    for (Player* p : {&a, &b}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(29, 145)));
        auto contents = p->Until([](const Frame& f) { return f.command == Command(29, 146); }, 15000);
        ASSERT_TRUE(contents.has_value()) << p->Printed();
        EXPECT_EQ(U16(contents->body, 0), 4672);
    }
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), TokU16(*merchant)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(15, 11); }, 15000)) << a.Printed();
    // Nothing is bought before this opening's grade came from the world
    // manager: the request goes unanswered until then.
    std::optional<Frame> answer;
    for (int attempt = 0; attempt < 50 && !answer; ++attempt) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 3), TokU16(tokshop::kGuildBanner) + TokU32(1)));
        answer = a.Until([](const Frame& f) { return f.command == Command(12, 4); }, 300);
    }
    ASSERT_TRUE(answer.has_value()) << a.Printed();
    EXPECT_EQ(U16(answer->body, 0), 513) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 144)), 1u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 192)) == 1; }));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->Guilds().StorageOf(kTokenGuildNo).tokens == 293; }));
    // B, with the storage open, hears of the new cell.
    auto told = b.Until([](const Frame& f) { return f.command == Command(29, 148); }, 15000);
    ASSERT_TRUE(told.has_value()) << b.Printed();
    EXPECT_EQ(U16(told->body, 22), tokshop::kGuildBanner);
    // The purchase landed in the guild storage, never in the inventory: B
    // opening again is shown the total of tokens the world manager sent.
    ASSERT_TRUE(b.client->SendScrambled(Command(29, 145)));
    auto again = b.Until([](const Frame& f) { return f.command == Command(29, 146); }, 15000);
    ASSERT_TRUE(again.has_value()) << b.Printed();
    EXPECT_EQ(U32(again->body, 10), 293u);
}

} // namespace

}  // namespace guild_token_process_test
