// A divorce by agreement whose database answer (4/138) is late or never
// comes, over the real zoneserver, Aldric and Brina married. Held: Aldric's
// fee waits under its lock, his further divorce requests wait silently (no
// second request, no second fee), and the late answer takes the fee once.
// Cut: the database link closes before it applies the request; Aldric is
// cut (the request in doubt), nothing is taken, and his next login shows the
// money and the record as stored.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/WeddingPlay.h"

namespace wedding_hold_process_test {

namespace {

using namespace zone_e2e;
using WeddingHoldRecord = peers::WeddingPlay::Record;

constexpr uint64_t kWeddingHoldMoney = 1000000;
constexpr uint64_t kAgreementFee = 250000;

class WeddingHoldProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        peers::TheWeddingPlay().Reset();
    }
    void TearDown() override {
        peers::TheWeddingPlay().Reset();
        ZoneProcess::TearDown();
    }
    uint64_t StoredMoney(uint32_t charNo) {
        return local_->Items().Get(charNo).value_or(peers::CharacterItems{}).money;
    }
    // Both married, a million each; both in play with their records shown.
    void Married(Player* a, Player* b) {
        StartWithItems();
        if (IsSkipped() || HasFatalFailure()) return;
        const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
        for (uint32_t c : {aldric, brina}) {
            peers::CharacterItems items = local_->Items().Get(c).value_or(peers::CharacterItems{});
            items.money = kWeddingHoldMoney;
            local_->Items().Put(c, items);
        }
        peers::TheWeddingPlay().Set(aldric, WeddingHoldRecord{2, 0, peers::WeddingPlay::kPast, brina, 0});
        peers::TheWeddingPlay().Set(brina, WeddingHoldRecord{2, 0, peers::WeddingPlay::kPast, aldric, 0});
        ASSERT_NO_FATAL_FAILURE(EnterBoth(a, b));
        ASSERT_TRUE(StatusShown(*a, 0x02)) << a->Printed();
        ASSERT_TRUE(StatusShown(*b, 0x02)) << b->Printed();
    }
    // The record shown to the client (4/129) with this status byte.
    static bool StatusShown(Player& p, uint8_t status, int timeoutMs = 20000) {
        auto shown = [&](const Frame& f) {
            return f.command == Command(4, 129) && f.body.size() == 43 && uint8_t(f.body[8]) == status;
        };
        for (const Frame& f : p.got)
            if (shown(f)) return true;
        return p.Until(shown, timeoutMs).has_value();
    }
    // Frames of the command received from the index on.
    static size_t GotSince(const Player& p, size_t from, uint16_t command) {
        size_t n = 0;
        for (size_t i = from; i < p.got.size(); ++i) n += p.got[i].command == command;
        return n;
    }
};

TEST_F(WeddingHoldProcess, AHeldAnswerTakesTheFeeOnceAndFurtherRequestsWait) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Married(&a, &b));
    if (IsSkipped()) return;
    const uint32_t aldric = Character(0).charNo;
    peers::TheWeddingPlay().HoldAnswer(138);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 91)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 137)) == 1; }, 30000))
        << a.Printed() << LogsOfZone();

    // While the answer waits: again by agreement, then by force; neither
    // reaches the database, and nothing is taken.
    const size_t from = a.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 91)));
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 92)));
    a.Until([](const Frame&) { return false; }, 2000);
    EXPECT_EQ(DatabaseGot(Command(4, 137)), 1u);
    EXPECT_EQ(DatabaseGot(Command(4, 139)), 0u);
    EXPECT_EQ(DatabaseGot(Command(13, 122)), 0u);
    EXPECT_EQ(GotSince(a, from, Command(8, 93)), 0u) << a.Printed();
    EXPECT_EQ(StoredMoney(aldric), kWeddingHoldMoney);
    // The database applied it already; only the answer is late.
    EXPECT_EQ(peers::TheWeddingPlay().Get(aldric).divorceState, 1);

    peers::TheWeddingPlay().ReleaseHeld();
    std::optional<Frame> told = a.Until(
        [](const Frame& f) { return f.command == Command(8, 93) && f.body.size() >= 2 && U16(f.body, 0) == 4992; }, 20000);
    EXPECT_TRUE(told.has_value()) << a.Printed();
    EXPECT_TRUE(StatusShown(a, 0x12)) << a.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return StoredMoney(aldric) == kWeddingHoldMoney - kAgreementFee; }))
        << StoredMoney(aldric);
    // One take only, however long one looks.
    a.Until([](const Frame&) { return false; }, 2000);
    EXPECT_EQ(DatabaseGot(Command(13, 122)), 1u);
    EXPECT_EQ(DatabaseGot(Command(4, 137)), 1u);
    EXPECT_EQ(StoredMoney(aldric), kWeddingHoldMoney - kAgreementFee);
}

TEST_F(WeddingHoldProcess, ACutBeforeTheAnswerTakesNothingAndTheNextLoginShowsTheStore) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(Married(&a, &b));
    if (IsSkipped()) return;
    const uint32_t aldric = Character(0).charNo;
    peers::TheWeddingPlay().CutBefore(138);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 91)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 137)) == 1; }, 30000))
        << a.Printed() << LogsOfZone();
    // The request is in doubt: Aldric is cut, Brina plays on.
    EXPECT_TRUE(a.client->Peer().WaitClosed(30000)) << a.Printed();
    EXPECT_NE(LogsOfZone().find("requests in doubt"), std::string::npos) << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(13, 122)), 0u);
    EXPECT_EQ(StoredMoney(aldric), kWeddingHoldMoney);
    EXPECT_EQ(peers::TheWeddingPlay().Get(aldric).divorceState, 0);

    // In again once the link is back: the money and the record as stored.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameDB().Confirmed().size() >= 1; }, 30000));
    a.client.reset();
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF) << again.Printed();
    ASSERT_TRUE(StatusShown(again, 0x02)) << again.Printed();
    bool moneyShown = false;
    for (const Frame& f : again.got)
        if (f.command == Command(4, 56) && f.body.size() >= sizeof(layout::CharBaseRecord)) {
            uint64_t money = 0;
            std::memcpy(&money, f.body.data() + offsetof(layout::CharBaseRecord, money), 8);
            EXPECT_EQ(money, kWeddingHoldMoney);
            moneyShown = true;
        }
    EXPECT_TRUE(moneyShown) << again.Printed();
    // The fee may be asked again, and this time it is taken.
    ASSERT_TRUE(again.client->SendScrambled(Command(8, 91)));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return StoredMoney(aldric) == kWeddingHoldMoney - kAgreementFee; }))
        << StoredMoney(aldric) << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(13, 122)), 1u);
}

} // namespace

}  // namespace wedding_hold_process_test
