// Trades at street booths: which request goes to the database, what waits
// locked on both sides until the answer, what the answer applies or frees,
// and every refusal.
#include "BoothFixture.h"

#include "item/MarketSearch.h"

namespace {

using namespace booth_test;
using Locks = InventoryLocking::InventoryCellLockList;

class BoothTrade : public BoothFixture {
protected:
    // An owner selling a herb stack of `lot` at 30 a unit on board 0, and a visitor next to him.
    void SellingBooth(uint8_t lot, uint64_t visitorMoney = 100000) {
        owner = Trader(1000, 1000);
        visitor = Trader(1100, 1000, visitorMoney);
        Put(*owner, 0, Herb(0x100, lot));
        // An ASSERT in a helper leaves only the helper, so callers wrap this in
        // ASSERT_NO_FATAL_FAILURE; otherwise a test would run on with a booth that did not open.
        ASSERT_EQ(Open(*owner, true, {{0, 0, 30}}), booth::kDone);
    }
    std::string OnlyRequest(zone_test::LinkCapture<GameDBSession>& db) {
        // The buying test asks the same capture again after a second trade and expects one request
        // each time, so Sent() has to give only what came since it was last asked.
        std::vector<std::string> sent = db.Sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? std::string() : sent.back();
    }
    Player* owner = nullptr;
    Player* visitor = nullptr;
};

// The request depends on what the units become on the buyer's side: 13/85 splits them off as a new
// item, 13/83 moves the whole item, and 13/84 adds them to a stack already there. The next two
// tests cover the other forms.
TEST_F(BoothTrade, BuyingPartOfAStackSplitsItAndTheAnswerAppliesBothSides) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10));
    const uint32_t oldHandle = Index().Items().Items().at(0).handle;
    EXPECT_EQ(Trade(*visitor, *owner, 0, 3), 0);
    const std::string r = OnlyRequest(db);
    ASSERT_EQ(r.size(), 105u);
    EXPECT_EQ(At<uint16_t>(r, 0), Word(13, 85));
    EXPECT_EQ(At<uint64_t>(r, 29), 0x100u);                 // the seller's stack
    EXPECT_NE(At<uint64_t>(r, 63), 0x100u);                 // a number of its own
    EXPECT_EQ(At<uint16_t>(r, 75), 3);                      // units
    EXPECT_EQ(At<uint64_t>(r, 77), 90u);                    // price
    EXPECT_EQ(At<uint16_t>(r, 85), 7);                      // the seller keeps 7
    EXPECT_EQ(At<uint16_t>(r, 87), 3);                      // the new item's lot
    // Until the answer both sides wait, busy: nothing moved.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 1), 516);
    Player& second = *Trader(1000, 1100);
    // Another visitor meets the same 516, so it is the offer that is held, not just the first
    // buyer.
    EXPECT_EQ(Trade(second, *owner, 0, 1), 516);
    EXPECT_EQ(Lot(*owner, 0), 10u);
    EXPECT_TRUE(Cell(*visitor, 0).iic_Item.ir_IsEmpty());
    AnswerTrade(r, 6, 3, booth::kDone);
    EXPECT_EQ(Lot(*owner, 0), 7u);
    EXPECT_EQ(Lot(*visitor, 0), 3u);
    EXPECT_EQ(Cell(*visitor, 0).iic_Item.ir_RegNo, At<uint64_t>(r, 63));
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*owner), 100090u);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*visitor), 99910u);
    // The index lowered the lot and gave the item a new handle.
    ASSERT_EQ(Index().Items().Items().size(), 1u);
    EXPECT_NE(Index().Items().Items()[0].handle, oldHandle);
}

TEST_F(BoothTrade, BuyingTheWholeStackMovesItAndRemovesTheOffer) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10));
    // All 10 units go, so the item moves under its own number 0x100 and no new one is made. The
    // price is 10 * 30 = 300.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 10), 0);
    const std::string r = OnlyRequest(db);
    ASSERT_EQ(r.size(), 70u);
    EXPECT_EQ(At<uint16_t>(r, 0), Word(13, 83));
    EXPECT_EQ(At<uint64_t>(r, 46), 300u);
    AnswerTrade(r, 4, 10, booth::kDone);
    EXPECT_TRUE(Cell(*owner, 0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Cell(*visitor, 0).iic_Item.ir_RegNo, 0x100u);
    EXPECT_TRUE(Index().Items().Items().empty());
    // The emptied offer leaves the list.
    Send(booth::sp_NC_BOOTH_REFRESH_REQ, *visitor, Body().u16(uint16_t(owner->so_GetHandle())));
    EXPECT_EQ(At<uint8_t>(move_test::LastBody(*visitor, Word(26, 11)), 4), 0);
}

TEST_F(BoothTrade, UnitsMergeIntoTheBuyersStack) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10));
    // This stack lies in cell 4 while cell 0 is free, so the test shows that units join a matching
    // stack with room before an empty cell is used: 20 + 5 = 25 of 50.
    Put(*visitor, 4, Herb(0x400, 20));
    EXPECT_EQ(Trade(*visitor, *owner, 0, 5), 0);
    const std::string r = OnlyRequest(db);
    ASSERT_EQ(r.size(), 76u);
    EXPECT_EQ(At<uint16_t>(r, 0), Word(13, 84));
    EXPECT_EQ(At<uint64_t>(r, 37), 0x400u);
    EXPECT_EQ(At<uint16_t>(r, 56), 5);   // the seller's rest
    EXPECT_EQ(At<uint16_t>(r, 58), 25);  // the merged lot
    AnswerTrade(r, 5, 5, booth::kDone);
    EXPECT_EQ(Lot(*visitor, 4), 25u);
    EXPECT_EQ(Lot(*owner, 0), 5u);
}

TEST_F(BoothTrade, ARefusedAnswerFreesBothSidesAndTellsTheBuyer) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10));
    EXPECT_EQ(Trade(*visitor, *owner, 0, 3), 0);
    const std::string r = OnlyRequest(db);
    visitor->sp_OutputBatch().pcb_Clear();
    // A code other than kDone, here 777, is passed on to the buyer as it came. Nothing is applied,
    // and what was held on both sides is freed.
    AnswerTrade(r, 0, 0, 777);
    EXPECT_EQ(At<uint16_t>(move_test::LastBody(*visitor, Word(26, 14)), 0), 777);
    EXPECT_EQ(Lot(*owner, 0), 10u);
    EXPECT_TRUE(Cell(*visitor, 0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*visitor), 100000u);
    EXPECT_EQ(ItemDB::LockListOf(*visitor)->icl_Count(), 0);
    // The offer is the booth's again.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 3), 0);
}

TEST_F(BoothTrade, TheSellingBoothsRefusals) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10, 300));
    Put(*owner, 1, Dagger(0x101));
    struct Case {
        const char* what;
        uint8_t index;
        uint16_t units;
        uint16_t code;
    } cases[] = {
        {"no units", 0, 0, booth::kRefused},
        {"more than the stack", 0, 11, booth::kStackShort},
        {"a board past the size", 25, 1, booth::kRefused},
        {"an empty board", 3, 1, booth::kNothingThere},
    };
    PlayerMoney::sp_SetMoney(*visitor, 299);
    EXPECT_EQ(Trade(*visitor, *owner, 0, 10), booth::kNotForBooth) << "299 for 300";
    // The buyer still has 299 here. 11 units would cost 330, yet the answer is kStackShort, so the
    // stack is checked before the money.
    for (const Case& c : cases) {
        EXPECT_EQ(Trade(*visitor, *owner, c.index, c.units), c.code) << c.what;
    }
    // A refused trade must neither reach the database nor leave a side busy, or the purchase at
    // exactly 300 would fail.
    EXPECT_TRUE(db.Sent().empty());
    PlayerMoney::sp_SetMoney(*visitor, 300);
    EXPECT_EQ(Trade(*visitor, *owner, 0, 10), 0) << "exactly the price";
    EXPECT_EQ(db.Sent().size(), 1u);
}

TEST_F(BoothTrade, DistanceModeAndPriceLimits) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    owner = Trader(1000, 1000);
    Put(*owner, 0, Herb(0x100, 10));
    ASSERT_EQ(Open(*owner, true, {{0, 0, UINT64_MAX / 2}}), booth::kDone);
    // 300 away is too far and 299 is near enough, so these two stand on either side of the limit.
    Player& far = *Trader(1300, 1000);
    Player& near = *Trader(1000, 1299);
    EXPECT_EQ(Trade(far, *owner, 0, 1), booth::kTooFar);
    // A price times units past 64 bits is refused, not wrapped.
    PlayerMoney::sp_SetMoney(near, UINT64_MAX);
    // Three units at 2^63 - 1 each would wrap to 2^63 - 3, which this buyer could pay, so only a
    // check on the multiplication itself refuses the trade.
    EXPECT_EQ(Trade(near, *owner, 0, 3), booth::kNotForBooth);
    // The seller's money would pass the maximum.
    PlayerMoney::sp_SetMoney(*owner, UINT64_MAX - 10);
    // One unit does not overflow the price and the buyer can pay it, but the owner has room for
    // only 10 more.
    EXPECT_EQ(Trade(near, *owner, 0, 1), booth::kRefused);
    near.so_SetMode(3);
    // The owner's money is still near the top, so getting kModeRefused shows that the mode is
    // looked at first.
    EXPECT_EQ(Trade(near, *owner, 0, 1), booth::kModeRefused);
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(BoothTrade, ABuyingBoothLowersItsWantedCountWhenTheDatabaseConfirms) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    owner = Trader(1000, 1000);
    visitor = Trader(1100, 1000);
    Put(*owner, 0, Herb(0x100, 1, kWanted));  // the item the booth wants
    Put(*owner, 1, Herb(0x101, 1, kWanted));
    Put(*visitor, 0, Herb(0x200, 9, kWanted));
    // Two entries for the herb: 4 and 7 wanted.
    ASSERT_EQ(Open(*owner, false, {{0, 0, 2, 4}, {1, 1, 2, 7}}), booth::kDone);
    // In a buying booth the index is the visitor's own inventory cell. The entries are not added
    // up: 4 + 7 would cover 8, but no single entry does.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 8), booth::kOverCount);
    // The owner who cannot pay 2 x 5.
    PlayerMoney::sp_SetMoney(*owner, 9);
    EXPECT_EQ(Trade(*visitor, *owner, 0, 5), booth::kOwnerCannotPay);
    PlayerMoney::sp_SetMoney(*owner, 100000);
    EXPECT_EQ(Trade(*visitor, *owner, 0, 5), 0);
    std::string r = OnlyRequest(db);
    EXPECT_EQ(At<uint16_t>(r, 0), Word(13, 84));  // into the owner's herb stack
    // While the first waits, both sides are busy.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 3), 516);
    // Refused: the count stays 7.
    AnswerTrade(r, 0, 0, 777);
    // Only a confirmed trade lowers the count. Had the refused one lowered 7 to 2, these 5 would
    // now be turned down.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 5), 0);
    r = OnlyRequest(db);
    owner->sp_OutputBatch().pcb_Clear();
    AnswerTrade(r, 0, 5, booth::kDone);
    const std::string lowered = move_test::LastBody(*owner, Word(26, 15));
    ASSERT_EQ(lowered.size(), 3u);
    // Board 1 answers, since the entry wanting 4 cannot take 5; there 7 - 5 = 2 are still wanted.
    EXPECT_EQ(At<uint8_t>(lowered, 0), 1);
    EXPECT_EQ(At<uint16_t>(lowered, 1), 2);
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*visitor), 100010u);
    EXPECT_EQ(Lot(*visitor, 0), 4u);
}

TEST_F(BoothTrade, ABuyingBoothWantingFiveTakesFiveThenNoMore) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    owner = Trader(1000, 1000);
    visitor = Trader(1100, 1000);
    Put(*owner, 0, Herb(0x100, 1, kWanted));
    Put(*visitor, 0, Herb(0x200, 6, kWanted));
    Put(*visitor, 1, Herb(0x201, 5, kWanted));
    ASSERT_EQ(Open(*owner, false, {{0, 0, 2, 5}}), booth::kDone);
    // Cell 0 holds 6, one more than wanted, and the trade is refused rather than cut down to 5.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 6), booth::kOverCount);
    EXPECT_EQ(Trade(*visitor, *owner, 1, 5), 0);
    AnswerTrade(OnlyRequest(db), 0, 5, booth::kDone);
    // With the count used up the entry takes nothing more, and the code is kRefused, not
    // kOverCount.
    EXPECT_EQ(Trade(*visitor, *owner, 0, 1), booth::kRefused);
}

TEST_F(BoothTrade, ABuyingBoothClosedWithATradeInDoubtWantsAgainWhatItOpensWith) {
    owner = Trader(1000, 1000);
    visitor = Trader(1100, 1000);
    Put(*owner, 0, Herb(0x100, 1, kWanted));
    Put(*visitor, 0, Herb(0x200, 5, kWanted));
    ASSERT_EQ(Open(*owner, false, {{0, 0, 2, 5}}), booth::kDone);
    {
        // The capture lives only in this block, so leaving it takes the database link away with
        // the request unanswered.
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        EXPECT_EQ(Trade(*visitor, *owner, 0, 5), 0);
    }
    // The link went: both are cut, the owner's leaving closes his booth.
    EXPECT_TRUE(ItemDB::CheckLinks(*visitor));
    // CheckLinks returns true for a player whose request was lost with the link. It has to run for
    // both sides, as both were waiting.
    EXPECT_TRUE(ItemDB::CheckLinks(*owner));
    booth::CloseStreetBooth(*owner);
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The wanted count comes from this opening alone: were the 5 units in doubt still taken off,
    // the next trade would be refused.
    ASSERT_EQ(Open(*owner, false, {{0, 0, 2, 5}}), booth::kDone);
    EXPECT_EQ(Trade(*visitor, *owner, 0, 5), 0);
}

TEST_F(BoothTrade, ACutLinkFreesBothSidesAndCutsBoth) {
    ASSERT_NO_FATAL_FAILURE(SellingBooth(10));
    {
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        EXPECT_EQ(Trade(*visitor, *owner, 0, 3), 0);
        EXPECT_EQ(db.Sent().size(), 1u);
    }
    // The link went with the request in doubt.
    EXPECT_TRUE(ItemDB::CheckLinks(*visitor));
    EXPECT_TRUE(ItemDB::CheckLinks(*owner));
    // The request got no answer, so nothing is applied here: money, stack and the buyer's cell
    // stay as they were, and his locks are freed.
    EXPECT_EQ(PlayerMoney::sp_GetMoney(*visitor), 100000u);
    EXPECT_EQ(Lot(*owner, 0), 10u);
    EXPECT_TRUE(Cell(*visitor, 0).iic_Item.ir_IsEmpty());
    EXPECT_EQ(ItemDB::LockListOf(*visitor)->icl_Count(), 0);
}

} // namespace

namespace {

using namespace booth_test;

class BoothTradeSingle : public BoothFixture {};

TEST_F(BoothTradeSingle, AnItemThatDoesNotStackGoesOnlyWhole) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Player& owner = *Trader(1000, 1000);
    Player& visitor = *Trader(1100, 1000);
    Put(owner, 0, Dagger(0x100));
    ASSERT_EQ(Open(owner, true, {{0, 0, 40}}), booth::kDone);
    EXPECT_EQ(Trade(visitor, owner, 0, 0), booth::kRefused);
    // A dagger counts as a stack of one, so 2 units fall short, while 1 unit is the whole item and
    // goes out as 13/83.
    EXPECT_EQ(Trade(visitor, owner, 0, 2), booth::kStackShort);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Trade(visitor, owner, 0, 1), 0);
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(At<uint16_t>(sent[0], 0), Word(13, 83));
}

} // namespace

namespace {

using namespace booth_test;

class BoothTradeTerm : public BoothFixture {};

// The year byte of a weapon's end date (attribute byte 59) decides.
TEST_F(BoothTradeTerm, ABuyingBoothTakesOnlyAWeaponWhoseTermNeverStarted) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Player& owner = *Trader(1000, 1000);
    Player& visitor = *Trader(1100, 1000);
    ItemRecord blade;
    blade.ir_RegNo = 0x100;
    blade.ir_ItemID = worldgen::boothsample::kBoothBlade;
    Put(owner, 0, blade);
    // Three are wanted at 40 each, so count and price would allow all the blades below, and only
    // the year byte can refuse one.
    ASSERT_EQ(Open(owner, false, {{0, 0, 40, 3}}), booth::kDone);
    const struct {
        uint8_t year;
        uint16_t code;
    } cases[] = {{15, booth::kRefused}, {255, booth::kRefused}, {0, 0}};
    for (uint16_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(int(cases[i].year));
        ItemRecord r = blade;
        r.ir_RegNo = 0x200 + i;
        r.ir_Attr[59] = cases[i].year;
        // Each blade gets its own cell and number, so the one request can be traced to cell 2,
        // which holds 0x202. The two refusals before it must not leave the visitor busy, or this
        // last trade would fail.
        Put(visitor, i, r);
        EXPECT_EQ(Trade(visitor, owner, uint8_t(i), 1), cases[i].code);
    }
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(At<uint16_t>(sent[0], 0), Word(13, 83));
    EXPECT_EQ(At<uint64_t>(sent[0], 27), 0x202u);
}

} // namespace
