// The gamble house: its tables' answers, the coin exchange's arithmetic, the
// seats and gamers every game shares, and the tai-sai table's bets, roll and
// settlement with players whose numbers and coins the test sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/ServerTick.h"
#include "house/GambleCoins.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleTables.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using Table = CGambleDiceTaiSaiObject;

// The type of v decides how many bytes are written, so callers cast: uint16_t(3000) fills two
// bytes where a plain 3000 would fill four and run into the next field. Nothing checks that the
// value fits inside the row.
template <class Row, class T>
void Set(Row& row, size_t at, T v) {
    std::memcpy(row.raw + at, &v, sizeof v);
}

// Builds the table in memory and loads it from there, so no file is written. Loading again
// replaces the rows of before, and an empty list is accepted as a table without rows.
template <class Row>
void Load(BinaryDataBox<Row>& box, const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    const std::vector<uint8_t> bytes = w.btw_Bytes();
    ASSERT_TRUE(box.dr_LoadBytes(Row::kFile, bytes.data(), bytes.size()));
}

// The game type takes bytes 0 to 3 and the number of members is the single byte 5.
GBJoinGameMember Members(uint32_t type, uint8_t n) {
    GBJoinGameMember r{};
    Set(r, 0, type);
    r.raw[5] = n;
    return r;
}

TEST(GambleTables, JoinMembersTakeTheFirstRowOfTheTypeElseTheLastRow) {
    Load(gGBJoinGameMember, {Members(26, 2), Members(23, 9), Members(23, 4)});
    EXPECT_EQ(gamble_tables::JoinMembers(23), 9);
    // No row has type 23, so the last row answers with 5, though it belongs to type 30. An empty
    // table gives 0.
    Load(gGBJoinGameMember, {Members(26, 2), Members(30, 5)});
    EXPECT_EQ(gamble_tables::JoinMembers(23), 5);
    Load(gGBJoinGameMember, {});
    EXPECT_EQ(gamble_tables::JoinMembers(23), 0);
}

TEST(GambleTables, RemainingExchangeAndSellMoney) {
    EXPECT_EQ(gamble_tables::RemainingExchange(1000, 900), 100u);
    EXPECT_EQ(gamble_tables::RemainingExchange(1000, 1000), 0u);
    // More used than allowed leaves 0 and does not wrap. Cut to 32 bits the used amount would be 0
    // and the full 1000 would seem left.
    EXPECT_EQ(gamble_tables::RemainingExchange(1000, uint64_t(1) << 32), 0u);
    const struct {
        uint32_t price, fee;
        uint64_t n, money;
        bool paid;
    } cases[] = {
        {10, 50, 3, 29, true},   // value 30, fee 1
        {10, 50, 1, 9, true},    // value 10, fee 0: value - 1
        {1, 50, 1, 0, false},    // nothing paid: refused
        {10, 50, 0, 0, false},
        {10, 50, ~uint64_t(0) / 2, 0, false},  // past 64 bits
    };
    // The fee is in thousandths, rounded down: 30 x 50 / 1000 is 1, so 29 is paid. For 10 it
    // rounds to 0 and 1 is taken instead. That leaves nothing of a value of 1, which is refused
    // like a count of 0 or a product past 64 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        uint64_t money = 12345;
        EXPECT_EQ(gamble_tables::SellMoney(c.price, c.fee, c.n, &money), c.paid);
        // After a refusal the amount is left unchecked, so callers should not rely on it.
        if (c.paid) {
            EXPECT_EQ(money, c.money);
        }
    }
}

TEST(GambleTables, TheExchangeDayStartsAtTheResetTimeOfTodayOrYesterday) {
    const char* old = std::getenv("TZ");
    // The day's start is worked out in local time. A fixed zone makes the expected numbers hold on
    // any machine, and tzset makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    gamble_tables::House house;
    house.hour = 6;
    const std::time_t today6 = 1767247200;  // 2026-01-01 06:00:00 UTC
    // One second before six still belongs to the day that began 86400 seconds earlier; six o'clock
    // itself opens the new one.
    EXPECT_EQ(gamble_tables::ExchangeDayStart(today6 - 1, house), today6 - 86400);
    EXPECT_EQ(gamble_tables::ExchangeDayStart(today6, house), today6);
    EXPECT_EQ(gamble_tables::ExchangeDayStart(today6 + 3600, house), today6);
    if (old) setenv("TZ", old, 1); else unsetenv("TZ");
    tzset();
}

// A game with an empty unmarking step, enough to create the base class and test its seats on their
// own.
class NoGame : public CGambleObject {
public:
    void go_PlayerUnmarking(Player&) override {}
};

TEST(GambleObject, ThirteenSeatsComeRoundToTheFirst) {
    NoGame g;
    g.go_MakeSeatList(13);
    std::vector<int> seats;
    for (int i = 0; i < 14; ++i) {
        // 99 is no seat of this list, so a call that left the value alone would show up in the
        // checks.
        uint8_t seat = 99;
        // Each call moves on to the next seat although nobody sits down, so the fourteenth call
        // comes back to seat 0.
        ASSERT_TRUE(g.go_FindEmptySeat(&seat));
        seats.push_back(seat);
    }
    EXPECT_EQ(seats[0], 0);
    EXPECT_EQ(seats[1], 1);
    EXPECT_EQ(seats[12], 12);
    EXPECT_EQ(seats[13], 0);
    EXPECT_TRUE(g.go_IsEmptySeat(12));
    // Seats run from 0 to 12; a number past the list is not an empty seat.
    EXPECT_FALSE(g.go_IsEmptySeat(13));
    // Without go_MakeSeatList there is no seat to find.
    NoGame none;
    uint8_t seat = 0;
    EXPECT_FALSE(none.go_FindEmptySeat(&seat));
}

// --- the tai-sai table ---

std::map<uint16_t, uint32_t> g_numbers;
uint32_t g_tick = 1000;
uint32_t Tick() { return g_tick; }

// Answers for a player's character number from the map by object handle, and with 0xFFFFFFFF for
// an object that the test gave no number.
struct NumberOps : player::ObjectOps {
    uint32_t sp_GetCharNo(const OrvelObject& self) override {
        auto it = g_numbers.find(self.so_OwnHandle());
        return it != g_numbers.end() ? it->second : 0xFFFFFFFFu;
    }
};

// Sets up one dice table hosted by an NPC through the global house manager. Tests drive it by
// direct calls and move g_tick themselves; results are read from the returned codes and the
// table's own state.
class GambleDiceTableTest : public ::testing::Test {
protected:
    static constexpr uint32_t kLimit = 1000;
    // The tables are loaded before ghm_AddGame, so that the rows for type 23 are there when the
    // game is made.
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
        InstallHousePlayerOps();
        ServerTick::SetSource(&Tick);
        g_tick = 1000;
        Load(gGBJoinGameMember, {Members(23, 3)});
        GBDiceGame game{};
        // The payout limit is at byte 0 and the betting time of 3000 ms at byte 4.
        Set(game, 0, kLimit);
        Set(game, 4, uint16_t(3000));
        Set(game, 6, uint16_t(2000));
        Load(gGBDiceGame, {game});
        // One weight for each of the 216 throws of three dice. The cast matters, as the weight is
        // a four-byte field.
        std::vector<GBDiceRate> rates(216);
        for (GBDiceRate& r : rates) Set(r, 0, uint32_t(1));
        Load(gGBDiceRate, rates);
        GBTaxRate tax{};
        Set(tax, 0, uint32_t(23));
        Set(tax, 4, uint16_t(50));
        Load(g_GambleTables.gt_TaxRate(), {tax});
        Load(g_GambleTables.gt_EventCode(), {});
        // Rates 100, 150, ... 800 by slot; the outcomes without the triple switch.
        for (int i = 0; i < TaiSaiDividend::kRateCount; ++i) g_GambleTaiSaiDividend.tsd_SetRate(i, uint16_t(100 + 50 * i));
        g_GambleTaiSaiResult.tsrt_Make(0);
        // The host is the first entry in objects; the players made by Gamer follow it in the order
        // of their calls.
        host = NewObject(ObjectKind::NPC);
        ASSERT_TRUE(g_GambleHouseManager.ghm_AddGame(*host, 23));
        // The cast gives null for a game of another class, which the assertion below catches
        // before a test uses it.
        table = dynamic_cast<Table*>(g_GambleHouseManager.ghm_GetGame(1, 0));
        ASSERT_NE(table, nullptr);
    }
    // The games go first, since they still refer to the host and the gamers freed after them.
    // Numbers, tick source, ops and state makers are global and are taken back so that none
    // reaches the next test.
    void TearDown() override {
        g_GambleHouseManager.ghm_Clear();
        for (OrvelObject* o : objects) g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        g_numbers.clear();
        ServerTick::SetSource(nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
    }
    // The object manager owns the object. The list is there so that TearDown can free it, and a
    // test that frees one itself must take it off the list.
    OrvelObject* NewObject(uint16_t kind) {
        ObjectHandle h = kNoObject;
        OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        objects.push_back(o);
        return o;
    }
    // The number is entered in the map before the table is asked to seat the player. EXPECT is
    // used because ASSERT does not compile in a function that returns a value.
    OrvelPlayer* Gamer(uint32_t number, uint64_t coins) {
        auto* p = static_cast<OrvelPlayer*>(NewObject(ObjectKind::Player));
        g_numbers[p->so_OwnHandle()] = number;
        PlayerMoney::sp_SetCoin(*p, coins);
        EXPECT_EQ(table->GDTSO_DiceTaiSai_Enter(*p), 9744);
        return p;
    }

    NumberOps numbers;
    std::vector<OrvelObject*> objects;
    OrvelObject* host = nullptr;
    Table* table = nullptr;
};

TEST_F(GambleDiceTableTest, BetsAreCheckedAgainstCoinsKindsAndThePayoutLimit) {
    OrvelPlayer* p = Gamer(7, 100);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 1, 60), 9776);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 2, 40), 9776);
    // Bets do not take coins at once: 60 + 40 are staked against a purse of 100, and the sum with
    // the new stake, 101, is what fails.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 3, 1), 9786);  // 100 staked of 100
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 3, 0), 9783);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 52, 1), 9784);
    EXPECT_EQ(table->TableStake(), 100u);
    EXPECT_EQ(table->Board(1).bettors, 1);

    OrvelPlayer* rich = Gamer(8, 1000000);
    // The highest rate's kind pays at most the limit: 1000 x 100 / 800 = 125.
    uint32_t kind = 0;
    // Looks for a kind in slot 14, which has the top rate of 800. With a million coins, a refusal
    // of 126 can come from the limit and not from the purse.
    for (uint32_t k = 0; k < 52; ++k)
        if (g_GambleTaiSaiDividend.tsd_Slot(k) == 14) kind = k;
    const uint32_t most = kLimit * 100 / g_GambleTaiSaiDividend.tsd_Rate(14);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*rich, kind, most + 1), 9787);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*rich, kind, most), 9776);
    // A gamer who is not at a dice table->
    gamble_player::sp_SetGambleKind(*rich, 0);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*rich, 1, 1), 9780);
}

TEST_F(GambleDiceTableTest, TheFirstStakeStartsTheTimerAndCancellingTheLastStopsIt) {
    OrvelPlayer* a = Gamer(7, 100);
    OrvelPlayer* b = Gamer(8, 100);
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*a, 1, 10), 9776);
    // Betting alone does not start the clock; this call has to follow it. 3000 ms become 30 ticks,
    // so the end is tick 1030.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_BroadSetTimer(0), 9776);
    EXPECT_EQ(table->go_GetGameState(), Table::kBetting);
    const uint32_t end = table->TimerEnd();
    EXPECT_EQ(end, g_tick + 30);
    // A restart at tick 1005 would move the end to 1035.
    g_tick += 5;
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*b, 2, 10), 9776);
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    EXPECT_EQ(table->TimerEnd(), end);  // not restarted

    // One more than b's stake of 10 is refused as a whole and not cut down to 10.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_BettingCancel(*b, 2, 11), 9802);
    ASSERT_EQ(table->GDTSO_DiceTaiSai_BettingCancel(*b, 2, 10), 9792);
    table->GDTSO_DiceTaiSai_BroadSetTimer(1);
    EXPECT_EQ(table->go_GetGameState(), Table::kBetting);  // a still has a stake
    ASSERT_EQ(table->GDTSO_DiceTaiSai_BettingCancel(*a, 1, 10), 9792);
    table->GDTSO_DiceTaiSai_BroadSetTimer(1);
    EXPECT_EQ(table->go_GetGameState(), Table::kWaiting);
    EXPECT_EQ(table->TableStake(), 0u);
}

TEST_F(GambleDiceTableTest, FixedDiceRollAsFixedAndLeavingWaitsForTheGamesEnd) {
    OrvelPlayer* p = Gamer(7, 100);
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 1, 10), 9776);
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    const uint8_t faces[3] = {2, 5, 6};
    // Dice can be fixed while bets are open, and no longer once they have been rolled.
    ASSERT_TRUE(table->GDTSO_SetDiceFix(faces));
    ASSERT_EQ(table->GDTSO_DiceTaiSai_DiceRoll(), 9808);
    EXPECT_EQ(std::memcmp(table->Dice(), faces, 3), 0);
    EXPECT_EQ(table->go_GetGameState(), Table::kRolled);
    EXPECT_FALSE(table->GDTSO_SetDiceFix(faces));
    // Rolled: bets, cancels and leaving wait.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 1, 10), 9782);
    EXPECT_EQ(table->GDTSO_DiceTaiSai_BettingCancel(*p, 1, 10), 9799);
    // The leave is answered with a code for waiting, and the gamer is still counted.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_Out(*p), 9767);
    EXPECT_EQ(table->go_GetGamerCount(), 1);
    // The logout waits 50 ticks for the settlement, then goes on.
    EXPECT_FALSE(gamble_player::sp_CanLeaveGamble(*p));
    g_tick += 49;
    EXPECT_FALSE(gamble_player::sp_CanLeaveGamble(*p));
    g_tick += 1;
    EXPECT_TRUE(gamble_player::sp_CanLeaveGamble(*p));
}

TEST_F(GambleDiceTableTest, WeightsOfZeroRefuseTheRoll) {
    OrvelPlayer* p = Gamer(7, 100);
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 1, 10), 9776);
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    // Every one of the 216 throws is set to weight 0, which leaves nothing to draw from.
    for (uint8_t a = 1; a <= 6; ++a)
        for (uint8_t b = 1; b <= 6; ++b)
            for (uint8_t c = 1; c <= 6; ++c) {
                const uint8_t faces[3] = {a, b, c};
                ASSERT_TRUE(table->GDTSO_SetDiceProbability(faces, 0));
            }
    EXPECT_EQ(table->GDTSO_DiceTaiSai_DiceRoll(), 9810);
    // The refused roll keeps the table in its betting state with the stake in place, so it can be
    // tried again.
    EXPECT_EQ(table->go_GetGameState(), Table::kBetting);
    // Reloaded from the rate table, the roll goes on.
    ASSERT_TRUE(table->GDTSO_SetDiceProbability(nullptr, 0));
    // The null faces above reload all weights at once, and the same stake is rolled without a new
    // bet.
    EXPECT_EQ(table->GDTSO_DiceTaiSai_DiceRoll(), 9808);
}

// Without a database link the roll cannot be settled: no coin moves, no
// lock stays, the stakes go back and the table plays on from state 0.
TEST_F(GambleDiceTableTest, AnUnsentSettlementLeavesCoinsAndLocksAlone) {
    OrvelPlayer* p = Gamer(7, 100);
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, 1, 10), 9776);
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    // Reaching the end tick is enough; go_Routine then rolls and tries to settle within this one
    // call.
    g_tick = table->TimerEnd();
    table->go_Routine();
    EXPECT_EQ(table->go_GetGameState(), Table::kWaiting);
    EXPECT_EQ(table->TableStake(), 0u);
    // Nothing was paid in or out, and no coins are left pending, which would count against the
    // player's next bets.
    EXPECT_EQ(gamble_coins::gc_GetCoins(*p), 100u);
    EXPECT_EQ(gamble_coins::gc_PendingCoins(*p), 0);
    // The failed game costs the player the round but not the seat.
    EXPECT_EQ(table->go_GetGamerCount(), 1);
}

TEST_F(GambleDiceTableTest, AGamerWhoLeftTheZoneIsNeverReached) {
    OrvelPlayer* a = Gamer(7, 100);
    Gamer(8, 100);
    const uint16_t handle = a->so_OwnHandle();
    g_OrvelObjectManager.som_FreeObject(handle, 0, 0);
    // Index 0 is the host and 1 is a. It has been freed already, so TearDown must not touch it
    // again.
    objects.erase(objects.begin() + 1);
    // The seat is still on the list, but the lookup gives null and not a pointer to the freed
    // object.
    EXPECT_EQ(table->go_GetGamer(0), nullptr);
    EXPECT_EQ(table->go_FindGamerByCharNo(7), nullptr);
    // Dropped when the table is idle.
    table->go_Routine();
    // The gamer is taken off the list by the idle routine and not at the moment of leaving, so
    // until then the count may include someone who is gone.
    EXPECT_EQ(table->go_GetGamerCount(), 1);
    EXPECT_NE(table->go_FindGamerByCharNo(8), nullptr);
}

// The settled game's winning bets go to the dice title's counter (58): one
// per winning kind once the database confirmed the roll, none for a loss.
TEST_F(GambleDiceTableTest, WinningBetsCountTowardsTheDiceTitle) {
    // Installed before Gamer creates the player, because the title counters live in PlayerState.
    g_OrvelObjectManager.som_SetFeatureStateMaker(
        ObjectFeature::Player, ObjectKind::Player,
        [](OrvelObject&) -> std::unique_ptr<ObjectFeatureState> { return std::make_unique<PlayerState>(); });
    OrvelPlayer* p = Gamer(7, 100);
    ASSERT_NE(PlayerState::Of(*p), nullptr);
    const uint8_t faces[3] = {2, 5, 6};
    uint32_t index = 0;
    TaiSaiWinList wins;
    ASSERT_TRUE(TaiSaiResultTable::tsrt_DiceToIndex(faces, &index));
    ASSERT_TRUE(g_GambleTaiSaiResult.tsrt_GetWinList(index, &wins));
    // With a single winning kind the test could not tell one count per kind from one count per
    // game.
    ASSERT_GT(wins.count, 1);
    // One coin on a kind that loses and on every winning kind; the first
    // stake starts the timer.
    uint32_t losing = 0;
    while (wins.twl_Find(losing) != nullptr) ++losing;
    ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, losing, 1), 9776);
    table->GDTSO_DiceTaiSai_BroadSetTimer(0);
    // Together with the losing one this stakes wins.count + 1 coins, which has to stay within the
    // player's 100 and the kinds' limits.
    for (int i = 0; i < wins.count; ++i) ASSERT_EQ(table->GDTSO_DiceTaiSai_Betting(*p, wins.entries[i].kind, 1), 9776);
    ASSERT_TRUE(table->GDTSO_SetDiceFix(faces));
    ASSERT_EQ(table->GDTSO_DiceTaiSai_DiceRoll(), 9808);
    // Stands in for the database's reply that the roll was booked; the counter is checked after
    // this call.
    table->GDTSO_DiceTaiSai_DatabaseAnswer(9856, 1, nullptr, 0);
    // One less than the number of bets, as the losing stake adds nothing.
    EXPECT_EQ(PlayerState::Of(*p)->titles.counters[58], uint64_t(wins.count));
    // TearDown takes back the House makers but not this one.
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
}

} // namespace
