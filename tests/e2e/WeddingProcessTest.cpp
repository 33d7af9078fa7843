// Weddings over the real zoneserver, Aldric and Brina: his proposal item on
// her, 8/79 to 8/80, her yes (8/81) answered 4800, the engagement at the
// database (4/131) and both records at stage 1, the item gone from the store;
// a refused engagement (4833) keeps the item. Married, both ask a divorce by
// agreement: each pays 250,000 when the database agrees and both end cleaned
// up (4998); a refused request takes nothing. Engaged, they reserve the hall
// (4864, fifteen invitations each, 1/605); twenty world minutes on, both
// are brought to "Wedding" by their preparation items, the film completes
// the wedding (4/145 -> 4/146): married, a ring each and both wedding
// skills; a guest is told the hall (4928) and the partner's level comes back
// (4/147 -> 4/148).
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "foundation/ItemDataBox.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/WeddingPlay.h"

namespace wedding_process_test {

namespace {

using namespace zone_e2e;
using Record = peers::WeddingPlay::Record;

constexpr uint8_t kProposeSlot = 40, kPrepareSlot = 41;
constexpr uint64_t kMoney = 1000000;

// The worldgen's id of a special item: the special names in order from 1.
uint16_t SpecialItemID(uint32_t index) {
    uint16_t id = 1;
    for (uint32_t k = 0; k < ItemDataBox::kSpecialCount; ++k) {
        if (!ItemDataBox::kSpecialNames[k]) continue;
        if (k == index) return id;
        ++id;
    }
    return 0;
}

class WeddingProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        peers::TheWeddingPlay().Reset();
    }
    void TearDown() override {
        peers::TheWeddingPlay().Reset();
        ZoneProcess::TearDown();
    }
    uint16_t ProposeItem() const { return SpecialItemID(24); }
    void GiveProposalItem(uint32_t charNo) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        items.items.push_back({9, kProposeSlot, 0x0123456789ABCDEFull, ProposeItem(), {1}});
        local_->Items().Put(charNo, items);
    }
    void SetMoney(uint32_t charNo, uint64_t money) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        items.money = money;
        local_->Items().Put(charNo, items);
    }
    bool HasProposalItem(uint32_t charNo) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.itemID == ProposeItem()) return true;
        return false;
    }
    // The preparation item (special 26) in an inventory cell of its own.
    void GivePreparation(uint32_t charNo) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        items.items.push_back({9, kPrepareSlot, 0x0F00000000000000ull | charNo, SpecialItemID(26), {1}});
        local_->Items().Put(charNo, items);
    }
    size_t Held(uint32_t charNo, uint16_t id) {
        size_t n = 0;
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            n += i.itemID == id;
        return n;
    }
    uint64_t Money(uint32_t charNo) { return local_->Items().Get(charNo).value_or(peers::CharacterItems{}).money; }
    // The record shown to the client (4/129) with this status byte.
    static bool RecordShown(Player& p, uint8_t status, int timeoutMs = 20000) {
        return p
            .Until([&](const Frame& f) { return f.command == Command(4, 129) && f.body.size() == 43 && uint8_t(f.body[8]) == status; },
                   timeoutMs)
            .has_value();
    }
    static std::optional<uint16_t> ProposeCode(Player& p, int timeoutMs = 20000) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(8, 82); }, timeoutMs);
        if (!f || f->body.size() != 41) return std::nullopt;
        return U16(f->body, 2);
    }
    // Waits for the 8/93 notice; the codes told meanwhile are kept in seen.
    bool Notice(Player& p, uint16_t code, int timeoutMs = 20000) {
        return p.Until([&](const Frame& f) {
                    if (f.command != Command(8, 93) || f.body.size() < 2) return false;
                    seen += " " + std::to_string(U16(f.body, 0));
                    return U16(f.body, 0) == code;
                }, timeoutMs)
            .has_value();
    }
    std::string seen;
    // Aldric's item on Brina, then his 8/79 reaching her.
    void Propose(Player& a, Player& b) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kProposeSlot), char(9)}));
        std::optional<Frame> used = a.Until([](const Frame& f) { return f.command == Command(12, 22); }, 20000);
        ASSERT_TRUE(used && used->body.size() >= 2) << a.Printed();
        ASSERT_EQ(U16(used->body, 0), 1792);
        ASSERT_NE(a.Printed().find(" 8/78("), std::string::npos) << a.Printed();
        ASSERT_TRUE(a.client->SendScrambled(Command(8, 79), std::string(36, 'w')));
        std::optional<Frame> asked = b.Until([](const Frame& f) { return f.command == Command(8, 80); }, 20000);
        ASSERT_TRUE(asked && asked->body.size() == 39) << b.Printed();
        EXPECT_EQ(U16(asked->body, 0), a.handle);
        EXPECT_EQ(asked->body.substr(2, 36), std::string(36, 'w'));
    }
    static std::string Yes() { return std::string(2, '\0') + std::string(1, '\1') + "Yes"; }
};

TEST_F(WeddingProcess, AProposalAcceptedEngagesBothAndSpendsTheItem) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
    GiveProposalItem(aldric);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000)) << b.Printed();
    ASSERT_TRUE(RecordShown(a, 0)) << a.Printed();

    ASSERT_NO_FATAL_FAILURE(Propose(a, b));
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 81), Yes()));
    EXPECT_EQ(ProposeCode(a), std::optional<uint16_t>(4800)) << a.Printed();
    EXPECT_TRUE(RecordShown(a, 1)) << a.Printed();
    EXPECT_TRUE(RecordShown(b, 1)) << b.Printed();
    EXPECT_EQ(DatabaseGot(Command(4, 131)), 1u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return !HasProposalItem(aldric); })) << "the proposal item stays";
    EXPECT_EQ(peers::TheWeddingPlay().Get(brina).partner, aldric);
}

TEST_F(WeddingProcess, ARefusedEngagementKeepsTheItem) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t aldric = Character(0).charNo;
    GiveProposalItem(aldric);
    peers::TheWeddingPlay().RefuseAnswer(132);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000)) << b.Printed();

    ASSERT_NO_FATAL_FAILURE(Propose(a, b));
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 81), Yes()));
    EXPECT_EQ(ProposeCode(a), std::optional<uint16_t>(4800)) << a.Printed();
    EXPECT_EQ(ProposeCode(b), std::optional<uint16_t>(4833)) << b.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 89)), 0u);
    EXPECT_TRUE(HasProposalItem(aldric));
    // The hold is gone: the item may be proposed with again.
    ASSERT_NO_FATAL_FAILURE(Propose(a, b));
}

TEST_F(WeddingProcess, ADivorceByAgreementCostsEachTheFeeAndCleansBothUp) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
    SetMoney(aldric, kMoney);
    SetMoney(brina, kMoney);
    peers::TheWeddingPlay().Set(aldric, Record{2, 0, peers::WeddingPlay::kPast, brina, 0});
    peers::TheWeddingPlay().Set(brina, Record{2, 0, peers::WeddingPlay::kPast, aldric, 0});
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(RecordShown(a, 0x02)) << a.Printed();
    ASSERT_TRUE(RecordShown(b, 0x02)) << b.Printed();

    // Brina asks first and is refused: nothing taken (her hold is gone by
    // the time the database's later answers reach her).
    peers::TheWeddingPlay().RefuseAnswer(138);
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 91)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 137)) == 1; }));

    // Aldric asks: his fee goes, Brina's record shows his request.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 91)));
    EXPECT_TRUE(Notice(a, 4992)) << seen << a.Printed();
    EXPECT_TRUE(RecordShown(a, 0x12)) << a.Printed();
    ASSERT_TRUE(RecordShown(b, 0x22)) << b.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 122)), 1u);

    // Brina agrees: her fee goes and both are cleaned up.
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 91)));
    EXPECT_TRUE(Notice(b, 4998)) << seen << b.Printed();
    EXPECT_TRUE(Notice(a, 4998)) << seen << a.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Money(aldric) == kMoney - 250000 && Money(brina) == kMoney - 250000; }))
        << Money(aldric) << " " << Money(brina);
    EXPECT_EQ(DatabaseGot(Command(4, 141)), 1u);
    // Both wedding skills of each go, and the records are stored settled.
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 37)) == 4; })) << DatabaseGot(Command(18, 37));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] {
        return peers::TheWeddingPlay().Get(aldric).divorceState == 0 && peers::TheWeddingPlay().Get(brina).divorceState == 0;
    }));
}

TEST_F(WeddingProcess, AReservedHallBringsTheCoupleInAndTheFilmMarriesThem) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
    peers::TheWeddingPlay().Set(aldric, Record{1, 0, peers::WeddingPlay::kNever, brina, 0});
    peers::TheWeddingPlay().Set(brina, Record{1, 0, peers::WeddingPlay::kNever, aldric, 0});
    GivePreparation(aldric);
    GivePreparation(brina);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(RecordShown(a, 1)) << a.Printed();
    ASSERT_TRUE(RecordShown(b, 1)) << b.Printed();

    // The reservation: both told, fifteen invitations each, the game log.
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 83)));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> told = p->Until([](const Frame& f) { return f.command == Command(8, 84); }, 20000);
        ASSERT_TRUE(told && told->body.size() >= 2) << p->Printed();
        EXPECT_EQ(U16(told->body, 0), 4864);
    }
    const uint16_t invitation = SpecialItemID(25), preparation = SpecialItemID(26), ring = SpecialItemID(27);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Held(aldric, invitation) == 1 && Held(brina, invitation) == 1; }));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 605)).size() == 1; }));

    // Twenty world minutes on: both brought to the hall.
    const time_t later = time(nullptr) + 21 * 60;
    struct tm t {};
    localtime_r(&later, &t);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::WorldTimeAt(t)));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> moved = p->Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
        ASSERT_TRUE(moved.has_value()) << p->Printed();
        EXPECT_EQ(int32_t(U32(moved->body, 2)), 558);
        EXPECT_EQ(int32_t(U32(moved->body, 6)), 154);
        ASSERT_TRUE(p->client->SendScrambled(Command(6, 3)));
    }
    EXPECT_EQ(Held(aldric, preparation), 0u);
    EXPECT_EQ(Held(brina, preparation), 0u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 606)).size() == 1; }));

    // The film completes the wedding: married, a ring and two skills each.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 145)) == 1; }, 30000));
    EXPECT_TRUE(RecordShown(a, 2)) << a.Printed();
    EXPECT_TRUE(RecordShown(b, 2)) << b.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Held(aldric, ring) == 1 && Held(brina, ring) == 1; }));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 1)) >= 4; })) << DatabaseGot(Command(18, 1));
    EXPECT_EQ(peers::TheWeddingPlay().Get(aldric).stage, 2);

    // A guest asking is told the hall; the partner's level comes back.
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 86)));
    std::optional<Frame> info = b.Until([](const Frame& f) { return f.command == Command(8, 87); }, 20000);
    ASSERT_TRUE(info && info->body.size() >= 2) << b.Printed();
    EXPECT_EQ(U16(info->body, 0), 4928);
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 147)));
    std::optional<Frame> partner = a.Until([](const Frame& f) { return f.command == Command(4, 148); }, 20000);
    ASSERT_TRUE(partner && partner->body.size() == 14) << a.Printed();
    EXPECT_EQ(uint8_t(partner->body[7]), 1) << "online";
}

TEST_F(WeddingProcess, AHallTheWorldManagerCancelsIsFreeAgain) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
    peers::TheWeddingPlay().Set(aldric, Record{1, 0, peers::WeddingPlay::kNever, brina, 0});
    peers::TheWeddingPlay().Set(brina, Record{1, 0, peers::WeddingPlay::kNever, aldric, 0});
    GivePreparation(aldric);
    GivePreparation(brina);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(RecordShown(a, 1)) << a.Printed();
    ASSERT_TRUE(RecordShown(b, 1)) << b.Printed();
    auto reserve = [&]() -> std::optional<uint16_t> {
        if (!a.client->SendScrambled(Command(8, 83))) return std::nullopt;
        std::optional<Frame> told = a.Until([](const Frame& f) { return f.command == Command(8, 84); }, 20000);
        if (!told || told->body.size() < 2) return std::nullopt;
        return U16(told->body, 0);
    };
    EXPECT_EQ(reserve(), std::optional<uint16_t>(4864)) << a.Printed();
    EXPECT_EQ(reserve(), std::optional<uint16_t>(4870)) << a.Printed();
    // The world manager cancels Brina's hall before it starts: it is free.
    ASSERT_TRUE(local_->SendFromWorldManager(peers::WeddingHallCancel(brina)));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<uint16_t> code = reserve();
        return code == std::optional<uint16_t>(4864);
    }, 20000)) << a.Printed();
}

} // namespace

}  // namespace wedding_process_test
