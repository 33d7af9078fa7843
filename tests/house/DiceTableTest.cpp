// The mini house's dice table on its own: seats, bets and cancels with
// their refusals, the betting timer, pausing, leaving while a game is
// rolled, the history, the logout hold of a rolled game, and what decides
// a table item's expiry and applies its change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/PackedDate.h"
#include "foundation/ServerTick.h"
#include "house/DiceTaiSai.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseTables.h"
#include "item/PlayerMoney.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "support/TempDir.h"
#include "world/OrvelMiniHouse.h"

namespace {

using namespace record_test;
using house::DiceBet;
using house::DiceTable;

// The clock carries on from test to test and is not set back, so expiries are compared with the
// current tick and not with fixed numbers.
uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

constexpr uint32_t kPayoutLimit = 1000;  // kind 46 at the three-dice rate 800: at most 125
// 3000 ms are 30 ticks, the form in which the timer keeps and sends them.
constexpr uint16_t kMinLevel = 10, kBettingMs = 3000;

// The command is the first two bytes of a packet, low byte first. Each char goes through uint8_t
// because a signed one such as 0xAC would otherwise spread its sign over the high byte.
uint16_t Word(const std::string& frame) { return uint16_t(uint8_t(frame[0]) | uint8_t(frame[1]) << 8); }
// The department sits above the low ten bits: 43 << 10 | 44 is 0xAC2C, sent as the bytes 2c ac.
constexpr uint16_t Cmd(int department, int command) { return uint16_t(department << 10 | command); }

// Level 30 is above the table's minimum of 10, so sitting down is not refused for the level.
struct LevelOps : IdentityOps {
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return 30; }
};
struct LowLevelOps : IdentityOps {
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return 5; }
};

// A failed assertion in here ends this function alone, which is why the callers wrap it in
// ASSERT_NO_FATAL_FAILURE. SetUp reads the file back under the same Row::kFile name.
template <class Row>
void WriteTable(const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    ASSERT_TRUE(w.btw_Write(Row::kFile));
}

// Writes the n low bytes of v, lowest first, whatever the machine's own byte order. n must not
// pass 8, as the shift would then exceed the 64 bits.
void Le(uint8_t* at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Gives each test an open dice table in a mini house, with alice and bob in that house, paid but
// not yet seated. The tests call the table directly in place of packet handlers, and read its
// answers from return codes and from the players' output batches.
class DiceTableTest : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ServerTick::SetSource(&Now);
        UsePlayerOps(&levels_);
        InstallHousePlayerOps();
        // The rules: rates 100 + 50 x slot; the table's row; weights 1.
        g_MiniHouseTaiSaiResult.tsrt_Make(0);
        // Fifteen slots from 100 to 800 in hundredths of the stake: slot 14 is 100 + 50 x 14 =
        // 800.
        for (int i = 0; i < 15; ++i) g_MiniHouseTaiSaiDividend.tsd_SetRate(i, uint16_t(100 + 50 * i));
        DiceGame row{};
        // The row is filled by byte offset: item id at 0, minimum level at 2, payout limit at 12,
        // betting time in milliseconds at 16.
        Le(row.raw, kTableItem, 2);
        Le(row.raw + 2, kMinLevel, 2);
        Le(row.raw + 4, 50, 2);
        Le(row.raw + 12, kPayoutLimit, 4);
        Le(row.raw + 16, kBettingMs, 2);
        Le(row.raw + 18, 2000, 2);
        // One row for each of the 6 x 6 x 6 throws of three dice, all equally likely.
        std::vector<DiceRate> rates(216);
        for (DiceRate& r : rates) Le(r.raw, 1, 4);
        ASSERT_NO_FATAL_FAILURE(WriteTable<DiceGame>({row}));
        ASSERT_NO_FATAL_FAILURE(WriteTable<DiceRate>(rates));
        ASSERT_TRUE(gMiniHouseDiecGame.bdb_TryReadData(DiceGame::kFile));
        ASSERT_TRUE(gMiniHouseDiceRate.bdb_TryReadData(DiceRate::kFile));
        // Comes after gMiniHouseDiceRate has been read, and before the table is opened.
        ASSERT_TRUE(house::DiceWeights_Load());

        ObjectHandle h = kNoObject;
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MiniHouse);
        ASSERT_NE(o, nullptr);
        // The handle is what the players' state stores and what TearDown frees the house by;
        // house_ merely points into the object and is not owned.
        houseHandle_ = uint16_t(o->so_OwnHandle());
        house_ = house::MiniHouse::Of(o);
        ASSERT_NE(house_, nullptr);
        // The table item placed in cell 0 of the mini-game box.
        ItemInventoryCell* cell = house_->so_mh_GetFurnitureBox(16)->ib_MutableCell(0);
        cell->iic_Item.ir_ItemID = kTableItem;
        // The number by which the pending changes and the database's answers name this item in the
        // tests below.
        cell->iic_Item.ir_RegNo = 0xD1CE;
        cell->iic_Item.ir_Attr[0] = 1;
        ASSERT_TRUE(Table().so_mh_DiceTaiSai_Open(&cell->iic_Item, 0));
        ASSERT_TRUE(Table().so_mh_DiceTaiSai_IsActive());
        // Has to follow the allocation above, because Ready copies houseHandle_ into each player.
        for (Player* p : {alice, bob}) Ready(p);
    }
    // Objects are freed while their ops are still installed. The ops and state makers are global,
    // so they go back to null before the next fixture sets its own, and the tick source goes last.
    void TearDown() override {
        for (Player* p : extra_) g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        g_OrvelObjectManager.som_FreeObject(houseHandle_, 0, 0);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::MiniHouse, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
        RecordFixture::TearDown();
        ServerTick::SetSource(nullptr);
    }
    DiceTable& Table() { return house_->smh_Dice(); }
    // In this house with money.
    void Ready(Player* p, uint64_t money = 100000) {
        HousePlayerState::Of(*p)->miniHouse = houseHandle_;
        p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        PlayerMoney::sp_SetMoney(*p, money);
    }
    // Asks first and then enters, the order a join takes. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE, since a failed assertion leaves just the helper.
    void Sit(Player* p) {
        ASSERT_EQ(Table().so_mh_DiceTaiSai_CanEnter(p), house::kJoinDone);
        ASSERT_EQ(Table().so_mh_DiceTaiSai_Enter(p), house::kJoinDone);
    }
    // Runs a bet through its three steps: check, take the stake, then let the timer react. The
    // first refusal is returned and the later steps are skipped, so a refused bet touches neither
    // stakes nor timer. The 0 tells the timer step that a stake was added.
    uint16_t Bet(Player* p, int32_t kind, uint32_t amount) {
        DiceBet bet{kind, amount};
        uint16_t code = Table().so_mh_DiceTaiSai_CanBet(p, &bet);
        if (code == house::kBetDone) code = Table().so_mh_DiceTaiSai_Betting(p, &bet);
        if (code == house::kBetDone) Table().so_mh_DiceTaiSai_BroadSetTimer(&bet, 0);
        return code;
    }
    // The counterpart of Bet, with 1 for a stake taken back, which lets the timer step stop the
    // clock when none is left.
    uint16_t Cancel(Player* p, int32_t kind, uint32_t amount) {
        DiceBet bet{kind, amount};
        uint16_t code = Table().so_mh_DiceTaiSai_CanBettingCancel(p, &bet);
        if (code == house::kCancelDone) code = Table().so_mh_DiceTaiSai_BettingCancel(p, &bet);
        if (code == house::kCancelDone) Table().so_mh_DiceTaiSai_BroadSetTimer(&bet, 1);
        return code;
    }
    // Returns the packets of one command and then empties the whole batch. Packets of other
    // commands are lost with it, so a test that wants two commands from one action cannot call
    // this twice.
    std::vector<std::string> Sent(Player* p, uint16_t command) {
        std::vector<std::string> out;
        for (const std::string& f : Packets(*p))
            if (Word(f) == command) out.push_back(f);
        p->sp_OutputBatch().pcb_Clear();
        return out;
    }

    static constexpr uint16_t kTableItem = 884;
    LevelOps levels_;
    zone_test::ScopedTempDir dir_;
    uint16_t houseHandle_ = 0;
    house::MiniHouse* house_ = nullptr;
    std::vector<Player*> extra_;
};

TEST_F(DiceTableTest, BetRefusalsComeInTheirOrderAndLeaveEverythingAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    EXPECT_EQ(Bet(bob, 0, 100), house::kBetNotSeated);
    // More than 32 bits of money. The last case, 125 + 0xFFFFFFFF, would be affordable, so its
    // refusal comes from the total's width and not from the purse.
    PlayerMoney::sp_SetMoney(*alice, 0x1FFFFFFFFull);
    const struct {
        int32_t kind;
        uint32_t amount;
        uint16_t code;
    } cases[] = {
        {52, 100, house::kBetKind},  {-1, 100, house::kBetKind}, {0, 0, house::kBetZero},
        {46, 126, house::kBetLimit},  // past 1000 x 100 / 800
        {46, 125, house::kBetDone},   {46, 1, house::kBetLimit},  // the whole stake on the kind counts
        {0, 0xFFFFFFFFu, house::kBetMoney},  // the total would pass 32 bits
    };
    // The cases build on each other. 125 pays 1000 at rate 800 and is taken; 1 more would make 126
    // and pay 1008, past the limit. The last case is far over the limit too, yet answers
    // kBetMoney, so money is checked before the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.amount));
        EXPECT_EQ(Bet(alice, c.kind, c.amount), c.code);
    }
    EXPECT_EQ(Table().dt_Total(), 125);
    PlayerMoney::sp_SetMoney(*alice, 200);
    EXPECT_EQ(Bet(alice, 0, 76), house::kBetMoney);  // 125 + 76 > 200
    EXPECT_EQ(Bet(alice, 0, 75), house::kBetDone);
    // Cancels: more than the stake, another kind, amount 0.
    EXPECT_EQ(Cancel(alice, 0, 76), house::kCancelTooMuch);
    EXPECT_EQ(Cancel(alice, 1, 1), house::kCancelTooMuch);
    EXPECT_EQ(Cancel(alice, 0, 0), house::kCancelZero);
    EXPECT_EQ(Cancel(alice, 60, 1), house::kCancelKind);
    // 125 on kind 46 and 75 on kind 0; none of the four refused cancels took anything off.
    EXPECT_EQ(Table().dt_Total(), 200);
    EXPECT_EQ(Table().dt_KindPlayers(0), 1);
}

TEST_F(DiceTableTest, TheFirstBetStartsTheTimerAndTheLastCancelStopsIt) {
    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    ASSERT_NO_FATAL_FAILURE(Sit(bob));
    // Drops what the joins sent, so that what is read later comes from the bets.
    alice->sp_OutputBatch().pcb_Clear();
    bob->sp_OutputBatch().pcb_Clear();
    EXPECT_EQ(Bet(alice, 0, 100), house::kBetDone);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetState(), 1);
    EXPECT_TRUE(Table().dt_TimerRunning());
    const uint32_t expiry = Table().dt_TimerExpiry();
    std::vector<std::string> timer = Sent(bob, Cmd(43, 44));
    ASSERT_EQ(timer.size(), 1u);
    // Two bytes of command, a running flag at 2, the time in tenths of a second at 3 and four more
    // bytes. 3000 ms arrive as 30.
    ASSERT_EQ(timer[0].size(), 9u);
    EXPECT_EQ(uint8_t(timer[0][2]), 1);
    EXPECT_EQ(uint16_t(uint8_t(timer[0][3]) | uint8_t(timer[0][4]) << 8), kBettingMs / 100);
    // A later bet does not restart it.
    EXPECT_EQ(Bet(bob, 1, 100), house::kBetDone);
    // Bet ran the timer step for bob too, but with the clock already running it neither moved the
    // expiry nor sent a packet.
    EXPECT_EQ(Table().dt_TimerExpiry(), expiry);
    EXPECT_TRUE(Sent(bob, Cmd(43, 44)).empty());
    // Stakes taken back: the timer runs while any remains.
    EXPECT_EQ(Cancel(bob, 1, 100), house::kCancelDone);
    // Alice's 100 is still on the table.
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetState(), 1);
    EXPECT_EQ(Cancel(alice, 0, 100), house::kCancelDone);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetState(), 0);
    EXPECT_FALSE(Table().dt_TimerRunning());
    timer = Sent(bob, Cmd(43, 44));
    ASSERT_EQ(timer.size(), 1u);
    // Flag and time are zero when the clock stops. The length 9 is given because the string would
    // otherwise end at its first zero byte.
    EXPECT_EQ(timer[0], std::string("\x2c\xac\0\0\0\0\0\0\0", 9));
}

TEST_F(DiceTableTest, JoinRefusalsAndTheHundredthPlayer) {
    // A player below the minimum level gets 7308 with the level at 49.
    LowLevelOps low;
    UsePlayerOps(&low);
    // The refused player still gets the game info, so the client can show which level is needed.
    EXPECT_EQ(Table().so_mh_SendTaiSaiGameInfo(alice), house::kJoinLevel);
    std::vector<std::string> info = Sent(alice, Cmd(43, 2));
    ASSERT_EQ(info.size(), 1u);
    ASSERT_EQ(info[0].size(), 52u);
    EXPECT_EQ(uint8_t(info[0][49]), kMinLevel);
    // The joins below need level 30 again, and low goes out of scope with this test while the ops
    // are held by pointer.
    UsePlayerOps(&levels_);

    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    EXPECT_EQ(Table().so_mh_DiceTaiSai_CanEnter(alice), house::kJoinSeatedElsewhere);
    // Starts at 1 because alice already has a seat; 98 more players fill all 99.
    for (int i = 1; i < DiceTable::kSeats; ++i) {
        Player* p = Add(600 + uint32_t(i), 9100 + uint32_t(i));
        Ready(p);
        ASSERT_NO_FATAL_FAILURE(Sit(p));
    }
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetPlayerCount(), 99);
    // Both steps refuse, so Enter does not depend on CanEnter having been asked.
    EXPECT_EQ(Table().so_mh_DiceTaiSai_CanEnter(bob), house::kJoinFull);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_Enter(bob), house::kJoinFull);
}

TEST_F(DiceTableTest, PausingStopsTheTimerAndUnpausingGivesAFullBettingTime) {
    // The mode change compares the player with the house's owner, so alice takes over the owner's
    // number.
    Rec(*alice).charNo = house_->so_mh_GetOwnerRegNum();  // alice owns the house
    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    ASSERT_NO_FATAL_FAILURE(Sit(bob));
    EXPECT_EQ(Table().so_mh_DiceTaiSai_ModeChange(bob), house::kModeNotOwner);
    EXPECT_EQ(Bet(bob, 0, 100), house::kBetDone);
    // The change itself and its broadcast are separate calls; the timer is checked after both have
    // run.
    ASSERT_EQ(Table().so_mh_DiceTaiSai_ModeChange(alice), house::kModeDone);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_BroadModeChange(alice), house::kModeDone);
    EXPECT_FALSE(Table().dt_TimerRunning());
    // Bob's stake is still there, but a paused table does not roll.
    EXPECT_EQ(Table().so_mh_DiceTaiSai_CanAutoRoll(), house::kRollPaused);
    // 17 of the 30 ticks pass during the pause. Unpausing counts 30 from now and not the time that
    // was left.
    g_now += 17;
    ASSERT_EQ(Table().so_mh_DiceTaiSai_ModeChange(alice), house::kModeDone);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_BroadModeChange(alice), house::kModeDone);
    EXPECT_TRUE(Table().dt_TimerRunning());
    EXPECT_EQ(Table().dt_TimerExpiry(), ServerTick::Now() + kBettingMs / 100);
}

TEST_F(DiceTableTest, ALeaveWhileRolledIsReservedAndAGoneSeatGoesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    ASSERT_NO_FATAL_FAILURE(Sit(bob));
    EXPECT_EQ(Bet(alice, 0, 100), house::kBetDone);
    // Rolled by a direct call, without waiting for the timer to run out.
    ASSERT_EQ(Table().so_mh_DiceTaiSai_DiceRoll(), house::kRolled);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetState(), 2);
    EXPECT_EQ(Bet(bob, 0, 100), house::kBetRolling);
    EXPECT_EQ(Cancel(alice, 0, 100), house::kCancelRolling);
    // The leave is noted and the seat stays taken, so the count is still 2 until the game is over.
    EXPECT_EQ(Table().so_mh_DiceTaiSai_Out(alice), house::kLeaveReserved);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetPlayerCount(), 2);
    // Leaving the house takes the seat whatever the state.
    Table().dt_PlayerGone(*bob);
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetPlayerCount(), 1);
    EXPECT_EQ(DiceTable::dt_Record(*bob), nullptr);
    // Bob's going does not shift alice, who keeps seat 0.
    EXPECT_EQ(Table().dt_Seat(0).charNo, 501u);
    // A refused settlement ends the game: stakes gone, idle, bets again.
    Table().dt_EndWithoutResult();
    EXPECT_EQ(Table().so_mh_DiceTaiSai_GetState(), 0);
    EXPECT_EQ(Table().dt_Total(), 0);
    // Ending the game this way does not carry out alice's reserved leave by itself: her record
    // remains, with its total back at 0, and she can bet again.
    ASSERT_NE(DiceTable::dt_Record(*alice), nullptr);
    EXPECT_EQ(DiceTable::dt_Record(*alice)->total, 0u);
    EXPECT_EQ(Bet(alice, 1, 10), house::kBetDone);
}

// Eight games go into seven places, so the first one drops out. The first die is 1 + g % 6, which
// stays within 1 to 6: game 8 shows 3 and game 7 shows 2.
TEST_F(DiceTableTest, TheHistoryKeepsSevenGamesNewestFirst) {
    for (uint8_t g = 1; g <= 8; ++g) {
        const uint8_t faces[3] = {uint8_t(1 + g % 6), 1, 1};
        // Sets the faces without a roll. ClearRound leaves them in place, as PushHistory can still
        // store them afterwards.
        ASSERT_TRUE(Table().so_mh_DiceTaiSai_DiceFix(faces));
        Table().so_mh_DiceTaiSai_ClearRound();
        Table().so_mh_DiceTaiSai_PushHistory();
    }
    const uint8_t* h = Table().dt_History();
    // Three bytes per game, of which the first is the die that varies. Entry 0 is game 8 and entry
    // 6 is game 2.
    for (int i = 0; i < DiceTable::kHistory; ++i) EXPECT_EQ(h[3 * i], 1 + (8 - i) % 6) << i;
}

// The first refused ask at tick 100 sets the deadline to 150. Asking again at 149 does not push it
// back, or a client that keeps asking would be held for as long as the dice are rolled.
TEST(DiceBetRecord, ARolledTableHoldsTheLogoutFiftyTicksFromTheFirstAsk) {
    house::DiceBetRecord r;
    EXPECT_TRUE(r.dbr_CanLogout(true, 100));  // not seated
    r.seated = 1;
    EXPECT_TRUE(r.dbr_CanLogout(false, 100));
    EXPECT_FALSE(r.dbr_CanLogout(true, 100));
    EXPECT_FALSE(r.dbr_CanLogout(true, 149));
    EXPECT_TRUE(r.dbr_CanLogout(true, 150));
    EXPECT_TRUE(r.dbr_CanLogout(true, 400));  // the deadline is kept
}

} // namespace

namespace {

// Only hour and minute vary, so the comparisons below turn on them. tm_mon counts from 0 and
// tm_year from 1900.
PackedDateTime DiceAt(int hour, int minute) {
    struct tm t {};
    t.tm_year = 126;
    t.tm_mon = 4;
    t.tm_mday = 10;
    t.tm_hour = hour;
    t.tm_min = minute;
    return PackedDateTime::pdt_FromTm(t);
}

// Which mini-game items the expiry changes: an item is due from the minute
// after its date; a placed one only at a game's end or at an idle table.
TEST(DiceTableExpiryRule, DueFromTheNextMinuteAndPlacedOnlyWhenNoGameRuns) {
    const uint32_t now = DiceAt(12, 30).pdt_Value;
    const uint32_t thisMinute = now, minuteAgo = DiceAt(12, 29).pdt_Value;
    struct Case {
        uint32_t date;
        bool placed;
        uint8_t flag;
        int32_t state;
        bool due;
    } cases[] = {
        {thisMinute, false, 0, 0, false},
        {minuteAgo, false, 0, 1, true},
        {0, false, 1, 0, false},  // no date
        {minuteAgo, true, 0, 1, false},
        {minuteAgo, true, 0, 2, false},
        {minuteAgo, true, 0, 0, true},
        {minuteAgo, true, 1, 3, true},
        {thisMinute, true, 1, 0, false},
    };
    // An item that is not placed ignores the state: a minute past its date it is due even in state
    // 1. A placed one waits in states 1 and 2 and is due in state 0, or with the flag set, as in
    // state 3. The date 0 is not due even with state 0.
    for (const Case& c : cases)
        EXPECT_EQ(house::DiceItemDue(c.date, now, c.placed, c.flag, c.state), c.due)
            << std::hex << c.date << " placed " << c.placed << " flag " << int(c.flag) << " state " << c.state;
}

} // namespace

// The database's answer to a change of the table's item: a removal waiting
// on it folds the game (43/10, nobody seated, no table), a placing waiting
// on it opens the table again; an answer for another item changes nothing.
TEST_F(DiceTableTest, AnAppliedChangeOfTheTableItemFoldsOrOpensTheTable) {
    // A reference to the live cell, while other is a copy that differs in its number alone.
    const ItemRecord& item = house_->so_mh_GetFurnitureBox(16)->ib_Cell(0).iic_Item;
    ItemRecord other = item;
    other.ir_RegNo = 0xBEEF;
    // Either match is enough: the item's own number at another cell, or the table's cell 0 with
    // another number. The third check fails both.
    EXPECT_TRUE(Table().so_mh_DiceTaiSai_IsTableItem(&item, 5));
    EXPECT_TRUE(Table().so_mh_DiceTaiSai_IsTableItem(&other, 0));
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_IsTableItem(&other, 5));

    ASSERT_NO_FATAL_FAILURE(Sit(alice));
    ASSERT_NO_FATAL_FAILURE(Sit(bob));
    ASSERT_TRUE(Table().so_mh_DiceTaiSai_SetRemovePending(1, 0xD1CE));
    // The answer names another item, so the waiting removal stays waiting and the table stays
    // open.
    Table().dt_FurnitureApplied(0xBEEF, 0);
    EXPECT_TRUE(Table().so_mh_DiceTaiSai_IsActive());
    EXPECT_TRUE(Sent(bob, Cmd(43, 10)).empty());

    // The number matches the pending removal: both players get one 43/10 and lose their seats, the
    // pending mark is cleared and the table closes.
    Table().dt_FurnitureApplied(0xD1CE, 0);
    EXPECT_EQ(Sent(alice, Cmd(43, 10)).size(), 1u);
    EXPECT_EQ(Sent(bob, Cmd(43, 10)).size(), 1u);
    EXPECT_EQ(DiceTable::dt_Record(*alice), nullptr);
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_IsActive());
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_IsRemovePending(0xD1CE));
    // A closed table claims no item, not even the one it was opened from at its own cell.
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_IsTableItem(&item, 0));

    ASSERT_TRUE(Table().so_mh_DiceTaiSai_SetPlacePending(1, 0xD1CE));
    // The same call as for the removal; which change is pending decides whether the table folds or
    // opens.
    Table().dt_FurnitureApplied(0xD1CE, 0);
    EXPECT_TRUE(Table().so_mh_DiceTaiSai_IsActive());
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_IsPlacePending(0xD1CE));
    // The id change's values need a filled box-16 cell and the owner.
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_ItemIDChange(uint16_t(9 << 10), 1, 2));
    // The position packs the box above the low ten bits, so this is box 16, cell 1, where nothing
    // was placed.
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_ItemIDChange(uint16_t(16 << 10 | 1), 1, 2));
    EXPECT_FALSE(Table().so_mh_DiceTaiSai_ItemIDChange(uint16_t(16 << 10), 1, 2));  // no owner here
}
