// The gamble house over the real zoneserver: the first character stands in
// the house, which he entered from the town (the world manager tells the
// zone, 47/1, and his coins, 4/221). He opens the exchange, buys coins
// (47/15: the database takes the money and gives the coins, all or
// nothing), asks where to stand at the dice table (47/23), sits down
// (47/100) and bets (47/113); the timer runs out, the roll is settled
// through the database (47/120, 47/121) and the table moves on. He leaves
// the house for the town (47/2). A refusing database changes neither money
// nor coins, in the store or on the client.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/GamblePlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/NPCFiles.h"

namespace gamble_house_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U64;
namespace gb = worldgen::gamble;

std::string U16s(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32s(uint32_t v) { return U16s(uint16_t(v)) + U16s(uint16_t(v >> 16)); }
std::string U64s(uint64_t v) { return U32s(uint32_t(v)) + U32s(uint32_t(v >> 32)); }

class GambleHouseProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(Place(0, gb::kMap, gb::kExchangeX, gb::kExchangeY + 100));
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(CharNo()).value_or(peers::CharacterItems{});
        items.money = 5000;
        local_->Items().Put(CharNo(), items);
        peers::GamblePlay::Coins coins;
        coins.previousMap = "Rou";
        peers::TheGamblePlay().Set(Character(0).charNo, coins);
    }
    uint32_t CharNo() const { return Character(0).charNo; }
    uint64_t StoredMoney() { return local_->Items().Get(CharNo()).value_or(peers::CharacterItems{}).money; }
    uint64_t StoredCoins() { return peers::TheGamblePlay().Of(CharNo()).coins; }

    static std::optional<Frame> Next(Player& p, uint16_t command, int ms = 20000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static std::optional<Frame> Seen(Player& p, uint16_t command, int ms = 20000) {
        for (const Frame& f : p.got)
            if (f.command == command) return f;
        return Next(p, command, ms);
    }
    // The handle of the first NPC of that monster id shown so far or next.
    static uint16_t Npc(Player& p, uint16_t id) {
        for (const Frame& f : p.got)
            if (uint16_t h = MonsterShown(f, id); h != 0xFFFF) return h;
        uint16_t found = 0xFFFF;
        p.Until([&](const Frame& f) { return (found = MonsterShown(f, id)) != 0xFFFF; }, 20000);
        return found;
    }
    // The last coins the client was told (47/4).
    static std::optional<uint64_t> ToldCoins(const Player& p) {
        std::optional<uint64_t> v;
        for (const Frame& f : p.got)
            if (f.command == Command(47, 4) && f.body.size() >= 8) v = U64(f.body, 0);
        return v;
    }
    // In play in the house with the exchange's menu open.
    Player AtExchange() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        if (p.handle == 0xFFFF) return p;
        EXPECT_TRUE(Seen(p, Command(4, 222))) << p.Printed();
        const uint16_t exchange = Npc(p, worldgen::npcsample::kShopkeeperId);
        EXPECT_NE(exchange, 0xFFFF) << p.Printed();
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(exchange)));
        EXPECT_TRUE(Next(p, Command(8, 28))) << p.Printed();
        return p;
    }
    uint16_t Buy(Player& p, uint64_t coins) {
        EXPECT_TRUE(p.client->SendScrambled(Command(47, 15), U64s(coins)));
        std::optional<Frame> answer = Next(p, Command(47, 16));
        EXPECT_TRUE(answer) << p.Printed();
        return answer && answer->body.size() >= 2 ? U16(answer->body, 0) : 0;
    }
};

TEST_F(GambleHouseProcess, BuysCoinsBetsAtTheDiceTableAndLeavesForTheTown) {
    Player p = AtExchange();
    ASSERT_NE(p.handle, 0xFFFF);
    const uint64_t money = StoredMoney();
    ASSERT_GE(money, 100u * gb::kCoinPrice);

    // 100 coins for 1000 money; the remaining exchange follows (47/5).
    ASSERT_EQ(Buy(p, 100), 10248) << p.Printed();
    EXPECT_EQ(StoredMoney(), money - 100 * gb::kCoinPrice);
    EXPECT_EQ(StoredCoins(), 100u);
    EXPECT_EQ(ToldCoins(p), 100u) << p.Printed();
    // More than the day allows.
    EXPECT_EQ(Buy(p, gb::kDailyCoins), 10252);

    // Where to stand at the dice table: its first seat.
    const uint16_t table = Npc(p, gb::kDiceMob);
    ASSERT_NE(table, 0xFFFF) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 23), U16s(table)));
    std::optional<Frame> where = Next(p, Command(47, 24));
    ASSERT_TRUE(where && where->body.size() >= 9) << p.Printed();
    EXPECT_EQ(U16(where->body, 0), 9728);
    EXPECT_EQ(U16(where->body, 2), table);
    EXPECT_EQ(U32(where->body, 4), 1u);
    const uint8_t seat = uint8_t(where->body[8]);

    ASSERT_TRUE(p.client->SendScrambled(Command(47, 100), U16s(table) + std::string{char(seat), char(1)}));
    std::optional<Frame> joined = Next(p, Command(47, 101));
    ASSERT_TRUE(joined && joined->body.size() >= 2) << p.Printed();
    ASSERT_EQ(U16(joined->body, 0), 9744);

    // 110 coins are more than he holds; 10 on kind 1 start the timer.
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 113), U32s(1) + U32s(110) + U16s(7)));
    std::optional<Frame> refused = Next(p, Command(47, 114));
    ASSERT_TRUE(refused && refused->body.size() >= 4) << p.Printed();
    EXPECT_EQ(U16(refused->body, 0), 9786);
    EXPECT_EQ(U16(refused->body, 2), 7);
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 113), U32s(1) + U32s(10) + U16s(8)));
    std::optional<Frame> bet = Next(p, Command(47, 114));
    ASSERT_TRUE(bet && bet->body.size() >= 4) << p.Printed();
    ASSERT_EQ(U16(bet->body, 0), 9776);

    // The roll: he takes part, the database settles, the result is shown
    // and the next game begins.
    std::optional<Frame> rolled = Next(p, Command(47, 119));
    ASSERT_TRUE(rolled && rolled->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(rolled->body, 0), 9824);
    std::optional<Frame> result = Next(p, Command(47, 123));
    ASSERT_TRUE(result && result->body.size() >= 5) << p.Printed();
    EXPECT_EQ(U16(result->body, 0), 9840);
    ASSERT_TRUE(Next(p, Command(47, 128))) << p.Printed();
    const uint64_t afterRoll = StoredCoins();
    EXPECT_TRUE(afterRoll == 90u || afterRoll > 100u) << afterRoll;
    EXPECT_EQ(ToldCoins(p), afterRoll) << p.Printed();

    // Out of the house to the map he came from.
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 2)));
    std::optional<Frame> left = Next(p, Command(47, 3));
    ASSERT_TRUE(left && left->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(left->body, 0), 10240);
    ASSERT_TRUE(Next(p, Command(6, 9))) << p.Printed();
}

TEST_F(GambleHouseProcess, ARefusingDatabaseChangesNeitherMoneyNorCoins) {
    Player p = AtExchange();
    ASSERT_NE(p.handle, 0xFFFF);
    const uint64_t money = StoredMoney();
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(Buy(p, 20), 777);
    EXPECT_EQ(StoredMoney(), money);
    EXPECT_EQ(StoredCoins(), 0u);
    EXPECT_FALSE(ToldCoins(p).has_value());
    // The lock is gone with the answer: the next request goes through.
    local_->ItemPlay().RefuseWith(0);
    EXPECT_EQ(Buy(p, 20), 10248);
    EXPECT_EQ(StoredMoney(), money - 20 * gb::kCoinPrice);
    EXPECT_EQ(StoredCoins(), 20u);
}

} // namespace

}  // namespace gamble_house_process_test
