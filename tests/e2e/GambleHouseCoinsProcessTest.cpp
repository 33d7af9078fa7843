// The gamble house's coins when the database is slow or gone: a coin pouch
// used from the inventory (47/25 → 47/26), buying at the exchange (47/17)
// and a dice table's settlement (47/120), each with a refusing, late or
// cut database. Whatever happens, the store, the world manager's saves and
// the client's next login tell the same coins, money and items.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/GamblePlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/GambleCoinRows.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/NPCFiles.h"

namespace gamble_house_coins_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U64;
namespace gb = worldgen::gamble;

constexpr uint8_t kPouchSlot = 20, kCardSlot = 21, kEmptySlot = 22;
constexpr uint64_t kPouchRegNo = 0x7B00000000000475ull, kCardRegNo = 0x7B00000000000476ull;
constexpr uint64_t kStartCoins = 100;

std::string U16s(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32s(uint32_t v) { return U16s(uint16_t(v)) + U16s(uint16_t(v >> 16)); }
std::string U64s(uint64_t v) { return U32s(uint32_t(v)) + U32s(uint32_t(v >> 32)); }
std::string RegNoBytes(uint64_t v) { return U64s(v); }

class GambleHouseCoins : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(Place(0, gb::kMap, gb::kExchangeX, gb::kExchangeY + 100));
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(CharNo()).value_or(peers::CharacterItems{});
        items.money = 5000;
        std::string error;
        ASSERT_TRUE(items.Add({9, kPouchSlot, kPouchRegNo, gb::kCoinPouch, {0}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kCardSlot, kCardRegNo, gb::kVipCard, {1}}, &error)) << error;
        local_->Items().Put(CharNo(), items);
        peers::GamblePlay::Coins coins;
        coins.coins = kStartCoins;
        coins.previousMap = "Rou";
        peers::TheGamblePlay().Set(CharNo(), coins);
    }
    uint32_t CharNo() const { return Character(0).charNo; }
    peers::CharacterItems Stored() { return local_->Items().Get(CharNo()).value_or(peers::CharacterItems{}); }
    bool StoredHas(uint64_t regNo) {
        for (const peers::StoredItem& i : Stored().items)
            if (i.regNo == regNo) return true;
        return false;
    }
    uint64_t StoredCoins() { return peers::TheGamblePlay().Of(CharNo()).coins; }

    static std::optional<Frame> Next(Player& p, uint16_t command, int ms = 20000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static std::optional<Frame> Seen(Player& p, uint16_t command, int ms = 20000) {
        for (const Frame& f : p.got)
            if (f.command == command) return f;
        return Next(p, command, ms);
    }
    // The client was told these coins, or is told them within 20 s.
    static bool Told(Player& p, uint64_t coins) {
        return ToldCoins(p) == coins || p.Until([&](const Frame&) { return ToldCoins(p) == coins; }, 20000);
    }
    static void Idle(Player& p, int ms) {
        p.Until([](const Frame&) { return false; }, ms);
    }
    // The zone closes the client within 30 s; if not, the frames that came
    // meanwhile are read so that the failure shows them.
    static bool Cut(Player& p) {
        if (p.client->Peer().WaitClosed(30000)) return true;
        Idle(p, 1000);
        return false;
    }
    static uint16_t Npc(Player& p, uint16_t id) {
        for (const Frame& f : p.got)
            if (uint16_t h = MonsterShown(f, id); h != 0xFFFF) return h;
        uint16_t found = 0xFFFF;
        p.Until([&](const Frame& f) { return (found = MonsterShown(f, id)) != 0xFFFF; }, 20000);
        return found;
    }
    // The last coins the client was told: 47/4, or the login's 4/222.
    static std::optional<uint64_t> ToldCoins(const Player& p) {
        std::optional<uint64_t> v;
        for (const Frame& f : p.got) {
            if (f.command == Command(47, 4) && f.body.size() >= 8) v = U64(f.body, 0);
            if (f.command == Command(4, 222) && f.body.size() >= 16) v = U64(f.body, 0);
        }
        return v;
    }
    static bool Shown(const Player& p, uint64_t regNo) {
        const std::string bytes = RegNoBytes(regNo);
        for (const Frame& f : p.got)
            if (f.body.find(bytes) != std::string::npos) return true;
        return false;
    }
    // In play in the house: the login's coins told.
    Player InHouse() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        if (p.handle != 0xFFFF) {
            EXPECT_TRUE(Seen(p, Command(4, 222))) << p.Printed();
        }
        return p;
    }
    void OpenExchange(Player& p) {
        const uint16_t exchange = Npc(p, worldgen::npcsample::kShopkeeperId);
        ASSERT_NE(exchange, 0xFFFF) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(exchange)));
        ASSERT_TRUE(Next(p, Command(8, 28))) << p.Printed();
    }
    // 12/21 for an inventory slot and the code of its 12/22.
    static std::optional<uint16_t> Use(Player& p, uint8_t slot) {
        if (!p.client->SendScrambled(Command(12, 21), std::string{char(slot), char(9)})) return std::nullopt;
        std::optional<Frame> f = Next(p, Command(12, 22));
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    static std::optional<uint16_t> Ask(Player& p, uint16_t request, const std::string& body, uint16_t answer) {
        if (!p.client->SendScrambled(request, body)) return std::nullopt;
        std::optional<Frame> f = Next(p, answer);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    // At the dice table with a stake of 10 on kind 1: the timer runs.
    void BetAtTheTable(Player& p) {
        const uint16_t table = Npc(p, gb::kDiceMob);
        ASSERT_NE(table, 0xFFFF) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(47, 100), U16s(table) + std::string{char(0), char(1)}));
        std::optional<Frame> joined = Next(p, Command(47, 101));
        ASSERT_TRUE(joined && joined->body.size() >= 2) << p.Printed();
        ASSERT_EQ(U16(joined->body, 0), 9744);
        ASSERT_EQ(Ask(p, Command(47, 113), U32s(1) + U32s(10) + U16s(3), Command(47, 114)),
                  std::optional<uint16_t>(9776))
            << p.Printed();
    }
    // Cut: the next login tells the store's coins and shows the store's items.
    void NextLoginAgrees(uint64_t regNo, bool itemKept) {
        Player again = InHouse();
        ASSERT_NE(again.handle, 0xFFFF);
        Idle(again, 2000);
        EXPECT_EQ(ToldCoins(again), StoredCoins()) << again.Printed();
        if (regNo != 0) {
            EXPECT_EQ(Shown(again, regNo), itemKept) << again.Printed();
        }
    }
};

TEST_F(GambleHouseCoins, ACoinPouchGivesItsCoinsOnlyWhenTheDatabaseTookIt) {
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);

    // Refused: the pouch stays, the coins too, the client hears the code.
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(Use(p, kPouchSlot), std::optional<uint16_t>(777)) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    EXPECT_TRUE(StoredHas(kPouchRegNo));
    EXPECT_EQ(StoredCoins(), kStartCoins);
    EXPECT_EQ(ToldCoins(p), kStartCoins);

    // Taken: 12/22 1792, the database's value in 47/27, the coins in 47/4.
    EXPECT_EQ(Use(p, kPouchSlot), std::optional<uint16_t>(1792)) << p.Printed();
    std::optional<Frame> result = Next(p, Command(47, 27));
    ASSERT_TRUE(result && result->body.size() == 8) << p.Printed();
    EXPECT_EQ(U64(result->body, 0), kStartCoins + gb::kCoinPouchCoins);
    EXPECT_FALSE(StoredHas(kPouchRegNo));
    EXPECT_EQ(StoredCoins(), kStartCoins + gb::kCoinPouchCoins);
    EXPECT_TRUE(Told(p, StoredCoins())) << p.Printed();
    // A pouch's coins are not bought: the day's exchange is untouched.
    EXPECT_EQ(peers::TheGamblePlay().Of(CharNo()).exchanged, 0u);
    // The cell is empty now.
    EXPECT_NE(Use(p, kPouchSlot), std::optional<uint16_t>(1792));
    EXPECT_EQ(DatabaseGot(Command(47, 25)), 2u);

    // The VIP card is shown at the exchange and stays; a wrong or empty slot is refused.
    EXPECT_EQ(Ask(p, Command(47, 13), std::string{char(kCardSlot)}, Command(47, 14)), std::optional<uint16_t>(10264));
    EXPECT_EQ(Ask(p, Command(47, 13), std::string{char(250)}, Command(47, 14)), std::optional<uint16_t>(10265));
    EXPECT_EQ(Ask(p, Command(47, 13), std::string{char(kEmptySlot)}, Command(47, 14)), std::optional<uint16_t>(10271));
    EXPECT_TRUE(StoredHas(kCardRegNo));
}

TEST_F(GambleHouseCoins, ALateBuyAnswerHoldsTheExchangeUntilItSettles) {
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(OpenExchange(p));
    const uint64_t money = Stored().money;
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 15), U64s(30)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(47, 17)) == 1; }, 20000));
    // While it waits: no answer, and neither buying nor selling again.
    EXPECT_EQ(Ask(p, Command(47, 15), U64s(5), Command(47, 16)), std::optional<uint16_t>(10251));
    EXPECT_EQ(Ask(p, Command(47, 19), U64s(5), Command(47, 20)), std::optional<uint16_t>(10259));
    EXPECT_EQ(ToldCoins(p), kStartCoins);
    local_->ItemPlay().Release();
    EXPECT_EQ(Seen(p, Command(47, 16)).has_value(), true);
    EXPECT_TRUE(Told(p, kStartCoins + 30)) << p.Printed();
    EXPECT_EQ(StoredCoins(), kStartCoins + 30);
    EXPECT_EQ(Stored().money, money - 30 * gb::kCoinPrice);
    EXPECT_EQ(DatabaseGot(Command(47, 17)), 1u);
}

class GambleHouseCut : public GambleHouseCoins, public ::testing::WithParamInterface<bool> {};

TEST_P(GambleHouseCut, ALinkCutAfterTheBuyCutsThePlayerWhoseNextLoginShowsTheStore) {
    const bool afterApplying = GetParam();
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(OpenExchange(p));
    const uint64_t money = Stored().money;
    local_->ItemPlay().CloseOn(Command(47, 17), afterApplying);
    ASSERT_TRUE(p.client->SendScrambled(Command(47, 15), U64s(40)));
    EXPECT_TRUE(Cut(p)) << p.Printed();
    // Money and coins moved together, or neither did.
    EXPECT_EQ(StoredCoins(), kStartCoins + (afterApplying ? 40 : 0));
    EXPECT_EQ(Stored().money, money - (afterApplying ? 40 * gb::kCoinPrice : 0));
    EXPECT_NE(ToldCoins(p), kStartCoins + 40);
    NextLoginAgrees(0, false);
}

TEST_P(GambleHouseCut, ALinkCutAfterTheCoinPouchCutsThePlayerWhoseNextLoginShowsTheStore) {
    const bool afterApplying = GetParam();
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().CloseOn(Command(47, 25), afterApplying);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 21), std::string{char(kPouchSlot), char(9)}));
    EXPECT_TRUE(Cut(p)) << p.Printed();
    EXPECT_EQ(StoredHas(kPouchRegNo), !afterApplying);
    EXPECT_EQ(StoredCoins(), kStartCoins + (afterApplying ? gb::kCoinPouchCoins : 0));
    NextLoginAgrees(kPouchRegNo, !afterApplying);
}

TEST_P(GambleHouseCut, ALinkCutAfterTheRollCutsTheGamerWhoseNextLoginShowsTheStore) {
    const bool afterApplying = GetParam();
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().CloseOn(Command(47, 120), afterApplying);
    ASSERT_NO_FATAL_FAILURE(BetAtTheTable(p));
    EXPECT_TRUE(Cut(p)) << p.Printed() << LogsOfZone();
    ASSERT_EQ(DatabaseGot(Command(47, 120)), 1u);
    const uint64_t stored = StoredCoins();
    if (afterApplying) {
        EXPECT_TRUE(stored == kStartCoins - 10 || stored > kStartCoins) << stored;
    } else {
        EXPECT_EQ(stored, kStartCoins);
    }
    NextLoginAgrees(0, false);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterApplying, GambleHouseCut, ::testing::Bool());

TEST_F(GambleHouseCoins, ALateRollAnswerKeepsTheGamerInTheHouseUntilItSettles) {
    Player p = InHouse();
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_NO_FATAL_FAILURE(BetAtTheTable(p));
    std::optional<Frame> rolled = Next(p, Command(47, 119));
    ASSERT_TRUE(rolled && rolled->body.size() >= 2) << p.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(47, 120)) == 1; }, 20000));
    // The roll is being settled: he may not leave the house.
    EXPECT_EQ(Ask(p, Command(47, 2), "", Command(47, 3)), std::optional<uint16_t>(10259));
    EXPECT_EQ(ToldCoins(p), kStartCoins);
    local_->ItemPlay().Release();
    std::optional<Frame> result = Next(p, Command(47, 123));
    ASSERT_TRUE(result && result->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(result->body, 0), 9840);
    const uint64_t stored = StoredCoins();
    EXPECT_TRUE(stored == kStartCoins - 10 || stored > kStartCoins) << stored;
    EXPECT_TRUE(Told(p, stored)) << p.Printed();
    // The result shown, the next game begins; now he may go.
    ASSERT_TRUE(Next(p, Command(47, 128))) << p.Printed();
    EXPECT_EQ(Ask(p, Command(47, 2), "", Command(47, 3)), std::optional<uint16_t>(10240));
    ASSERT_TRUE(Next(p, Command(6, 9))) << p.Printed();
}

} // namespace

}  // namespace gamble_house_coins_process_test
