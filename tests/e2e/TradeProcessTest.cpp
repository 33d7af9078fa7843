// Two clients trade over the real zoneserver with the database peer: the
// first offers his potions and 300 money, the second his sword. One
// request carries both sides; a refusing database moves nothing and closes
// both boards, a late one keeps the boards' items locked until its answers
// apply both sides, and a link cut after the request or after its first
// answer loses nothing: item and money totals over both characters stay,
// and each player's next login shows what the store holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"

namespace trade_process_test {

namespace {

using namespace zone_e2e;

std::string TradeWord64(uint64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}
uint64_t U64At(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

constexpr uint8_t kPotionSlot = 0, kTradeSwordSlot = 5;

// What the store holds of both characters together.
struct TradeTotals {
    std::map<uint16_t, uint64_t> lots;
    uint64_t money = 0;
    bool operator==(const TradeTotals& o) const { return lots == o.lots && money == o.money; }
};

class TradeProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
    }
    peers::CharacterItems Stored(int i) { return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{}); }
    TradeTotals Held() {
        TradeTotals t;
        for (int i : {0, 1}) {
            const peers::CharacterItems c = Stored(i);
            for (const peers::StoredItem& item : c.items)
                if (item.box == 9) t.lots[item.itemID] += peers::StoredLot(item);
            t.money += c.money;
        }
        return t;
    }
    // Inventory slot -> registration number, as the store holds it.
    std::map<uint16_t, uint64_t> StoredCells(int i) {
        std::map<uint16_t, uint64_t> out;
        for (const peers::StoredItem& item : Stored(i).Box(9)) out[item.slot] = item.regNo;
        return out;
    }
    // The same as the client was told at login (4/71 of box 9).
    static std::map<uint16_t, uint64_t> ShownCells(const Player& p) {
        std::map<uint16_t, uint64_t> out;
        for (const Frame& f : p.got) {
            if (f.command != Command(4, 71) || f.body.size() < 3 || uint8_t(f.body[1]) != 9) continue;
            size_t at = 3;
            for (int n = uint8_t(f.body[0]); n > 0 && at + 11 <= f.body.size(); --n) {
                const size_t len = uint8_t(f.body[at]);
                out[U16(f.body, at + 1) & 0x3FF] = U64At(f.body, at + 3);
                at += 1 + len;
            }
        }
        return out;
    }

    // Both in play, each seeing the other.
    void Meet(Player* a, Player* b) {
        ASSERT_NO_FATAL_FAILURE(EnterBoth(a, b));
        ASSERT_TRUE(a->Until([&](const Frame& f) { return Shows(f, b->handle); }, 20000)) << a->Printed();
    }
    static bool Is(const Frame& f, uint32_t command) { return f.command == Command(19, command); }
    void Expect(Player& p, uint32_t command) {
        ASSERT_TRUE(p.Until([&](const Frame& f) { return Is(f, command); })) << "19/" << command << p.Printed();
    }
    // a offers his potions and 300, b his sword; both lock, a decides first.
    void Trade(Player& a, Player& b) {
        ASSERT_TRUE(a.client->SendScrambled(Command(19, 1), U16Body(b.handle)));
        ASSERT_NO_FATAL_FAILURE(Expect(b, 2));
        ASSERT_TRUE(b.client->SendScrambled(Command(19, 6)));
        ASSERT_NO_FATAL_FAILURE(Expect(a, 9));
        ASSERT_NO_FATAL_FAILURE(Expect(b, 9));
        ASSERT_TRUE(a.client->SendScrambled(Command(19, 13), std::string(1, char(kPotionSlot))));
        ASSERT_NO_FATAL_FAILURE(Expect(a, 15));
        ASSERT_TRUE(a.client->SendScrambled(Command(19, 21), TradeWord64(300)));
        ASSERT_NO_FATAL_FAILURE(Expect(a, 23));
        ASSERT_TRUE(b.client->SendScrambled(Command(19, 13), std::string(1, char(kTradeSwordSlot))));
        ASSERT_NO_FATAL_FAILURE(Expect(b, 15));
        for (Player* p : {&a, &b}) {
            ASSERT_TRUE(p->client->SendScrambled(Command(19, 25)));
            ASSERT_NO_FATAL_FAILURE(Expect(*p, 27));
        }
        ASSERT_TRUE(a.client->SendScrambled(Command(19, 31)));
        ASSERT_NO_FATAL_FAILURE(Expect(a, 33));
        ASSERT_TRUE(b.client->SendScrambled(Command(19, 31)));
        ASSERT_NO_FATAL_FAILURE(Expect(b, 36));
        ASSERT_NO_FATAL_FAILURE(Expect(a, 36));
    }
    // The store after the trade: the sword in a's potion cell, the potions
    // in b's sword cell, 300 moved.
    void ExpectTraded(const std::map<uint16_t, uint64_t>& a0, const std::map<uint16_t, uint64_t>& b0,
                      uint64_t aMoney, uint64_t bMoney) {
        std::map<uint16_t, uint64_t> a1 = a0, b1 = b0;
        a1[kPotionSlot] = b0.at(kTradeSwordSlot);
        b1[kTradeSwordSlot] = a0.at(kPotionSlot);
        EXPECT_EQ(StoredCells(0), a1);
        EXPECT_EQ(StoredCells(1), b1);
        EXPECT_EQ(Stored(0).money, aMoney - 300);
        EXPECT_EQ(Stored(1).money, bMoney + 300);
    }
    void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
    // Logged in again: the inventory shown is the store's.
    void ExpectNextLoginShowsTheStore(int i) {
        Player again = Enter(Character(i).id);
        ASSERT_NE(again.handle, 0xFFFF);
        const auto bag = [](const Frame& f) { return f.command == Command(4, 71) && f.body.size() >= 2 && uint8_t(f.body[1]) == 9; };
        // The bag may already have come with the login's frames.
        if (std::none_of(again.got.begin(), again.got.end(), bag)) again.Until(bag, 10000);
        again.Until([](const Frame&) { return false; }, 500);
        EXPECT_EQ(ShownCells(again), StoredCells(i)) << again.Printed();
    }
};

TEST_F(TradeProcess, BothSidesChangeWhenTheDatabaseAnswersAndNotBefore) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    const TradeTotals before = Held();
    const auto a0 = StoredCells(0), b0 = StoredCells(1);
    const uint64_t aMoney = Stored(0).money, bMoney = Stored(1).money;

    // Late answers: the request was applied, the answers wait; meanwhile the
    // potions' cell stays locked (a move of it is refused with 578).
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_NO_FATAL_FAILURE(Trade(a, b));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 59)) == 1; }));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 11), U16Body(9 << 10 | kPotionSlot) + U16Body(9 << 10 | 20)));
    std::optional<Frame> refused = a.Until([](const Frame& f) { return f.command == Command(12, 12); });
    ASSERT_TRUE(refused) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 578);
    local_->ItemPlay().Release();
    // Each side's answer sends its own cell and money changes.
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(4, 51); })) << a.Printed();
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(4, 51); })) << b.Printed();
    ExpectTraded(a0, b0, aMoney, bMoney);
    EXPECT_EQ(Held(), before);

    // Both boards closed with the answers: the next trade starts afresh.
    ASSERT_TRUE(b.client->SendScrambled(Command(19, 1), U16Body(a.handle)));
    ASSERT_NO_FATAL_FAILURE(Expect(a, 2));
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    ASSERT_NO_FATAL_FAILURE(LogOut(b));
    ASSERT_NO_FATAL_FAILURE(ExpectNextLoginShowsTheStore(0));
}

TEST_F(TradeProcess, ARefusingDatabaseMovesNothingAndClosesBothBoards) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    const TradeTotals before = Held();
    const auto a0 = StoredCells(0), b0 = StoredCells(1);
    local_->ItemPlay().RefuseWith(777);
    ASSERT_NO_FATAL_FAILURE(Trade(a, b));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> failed = p->Until([](const Frame& f) { return f.command == Command(19, 35); });
        ASSERT_TRUE(failed) << p->Printed();
        EXPECT_EQ(U16(failed->body, 0), 777);
    }
    EXPECT_EQ(StoredCells(0), a0);
    EXPECT_EQ(StoredCells(1), b0);
    EXPECT_EQ(Held(), before);
    // The boards are closed and the items free: the trade can start again.
    local_->ItemPlay().RefuseWith(0);
    ASSERT_NO_FATAL_FAILURE(Trade(a, b));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(4, 51); })) << a.Printed();
    EXPECT_EQ(Held(), before);
}

TEST_F(TradeProcess, ALinkCutAfterTheRequestLosesNothingAndCutsBothPlayers) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    const TradeTotals before = Held();
    const auto a0 = StoredCells(0), b0 = StoredCells(1);
    local_->ItemPlay().CloseOn(Command(13, 59), false);
    ASSERT_NO_FATAL_FAILURE(Trade(a, b));
    ASSERT_TRUE(a.client->Peer().WaitClosed(15000)) << a.Printed();
    ASSERT_TRUE(b.client->Peer().WaitClosed(15000)) << b.Printed();
    EXPECT_EQ(StoredCells(0), a0);
    EXPECT_EQ(StoredCells(1), b0);
    EXPECT_EQ(Held(), before);
    ASSERT_NO_FATAL_FAILURE(ExpectNextLoginShowsTheStore(0));
    ASSERT_NO_FATAL_FAILURE(ExpectNextLoginShowsTheStore(1));
}

TEST_F(TradeProcess, ALinkCutAfterTheFirstAnswerLosesNothing) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Meet(&a, &b));
    const TradeTotals before = Held();
    const auto a0 = StoredCells(0), b0 = StoredCells(1);
    const uint64_t aMoney = Stored(0).money, bMoney = Stored(1).money;
    local_->ItemPlay().CloseAfterAnswers(Command(13, 59), 1);
    ASSERT_NO_FATAL_FAILURE(Trade(a, b));
    // The database applied the trade; b, who decided last, had his answer,
    // a's is in doubt and cuts him.
    ASSERT_TRUE(a.client->Peer().WaitClosed(15000)) << a.Printed();
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(4, 51); })) << b.Printed();
    ExpectTraded(a0, b0, aMoney, bMoney);
    EXPECT_EQ(Held(), before);
    ASSERT_NO_FATAL_FAILURE(LogOut(b));
    ASSERT_NO_FATAL_FAILURE(ExpectNextLoginShowsTheStore(0));
    ASSERT_NO_FATAL_FAILURE(ExpectNextLoginShowsTheStore(1));
}

} // namespace

}  // namespace trade_process_test
