// The mini house's dice table over real sockets, with one outcome weighted
// (1, 1, 2: even, small, total 4): the owner builds his house with the
// table placed in it, two visitors come in and sit down beside him, bet and
// cancel, the table rolls and the database settles: the winner gains his
// payout less the fee, the loser his stake, and the store and the clients
// agree; the owner asks the table's income. Then the database refuses the
// next game: nobody's money moves and the table plays on. Further cases: a
// cut settlement, a late one that holds a logout, and a table item past its
// date changed into the expired item, refused or cut, and paid out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "foundation/PackedDate.h"
#include "tools/peers/DicePlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DataBoxes.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace dice_table_process_test {

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;
namespace dice = worldgen::dice;

constexpr int32_t kBuildX = 3000, kBuildY = 2000;
constexpr uint64_t kTableRegNo = 0xD1CE0001;
constexpr uint64_t kStartMoney = 10000;
constexpr uint16_t kTableCell = 16 << 10;

std::string Le(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

uint64_t U64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

std::string Bet(uint32_t kind, uint32_t amount, uint16_t tag) { return Le(kind, 4) + Le(amount, 4) + Le(tag, 2); }

class DiceTableProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Place(0, "Rou", kBuildX, kBuildY);
        Place(1, "Rou", kBuildX + 150, kBuildY);
        Place(2, "Rou", kBuildX, kBuildY + 150);
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
            c.money = kStartMoney;
        }));
        // Only (1, 1, 2) can come up.
        const std::filesystem::path data = world_.root / "9Data" / "Orvel";
        ASSERT_TRUE(worldgen::DataBoxWorld::Put(data, dice::RateRows(1)));
        std::string error;
        ASSERT_TRUE(peers::ReadClientDigests(data.string(), &digests_, &error)) << error;
        StartWithItems();
        if (HasFatalFailure()) return;
        // The store serves the money at login.
        for (int i = 1; i <= 2; ++i) {
            peers::CharacterItems held = Stored(i);
            held.money = kStartMoney;
            local_->Items().Put(Character(i).charNo, held);
        }
        // The dice table stands placed in the owner's mini-game box.
        peers::CharacterItems items = Stored(0);
        items.money = kStartMoney;
        std::vector<uint8_t> a(36, 0);
        a[0] = 1;
        const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800, 0};
        std::memcpy(a.data() + 7, point, sizeof point);
        items.items.push_back(peers::StoredItem{16, 0, kTableRegNo, dice::kTableItem, a});
        local_->Items().Put(Character(0).charNo, items);
    }
    peers::CharacterItems Stored(int i) {
        return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{});
    }
    uint64_t StoredMoney(int i) {
        const peers::CharacterItems items = Stored(i);
        return items.money;
    }
    // The next frame of a command: first among those already received
    // since the last one taken, then from the socket.
    std::optional<std::string> Next(Player& p, uint16_t command, int ms = 20000) {
        size_t& from = cursor_[{p.handle, command}];
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == command) {
                from = i + 1;
                return p.got[i].body;
            }
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        from = p.got.size();
        if (!f) return std::nullopt;
        return f->body;
    }
    std::optional<uint16_t> Code(Player& p, uint16_t command) {
        std::optional<std::string> b = Next(p, command);
        if (!b || b->size() < 2) return std::nullopt;
        return U16(*b, 0);
    }
    bool Landed(Player& p) {
        std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
        return landed && p.client->SendScrambled(Command(6, 3));
    }
    std::optional<uint16_t> Arrive(Player& p) {
        if (!Landed(p) || !p.client->SendScrambled(Command(35, 10))) return std::nullopt;
        return Code(p, Command(35, 11));
    }
    // Asks again while the house still loads its furniture (4511).
    std::optional<uint16_t> Visit(Player& p, uint16_t house) {
        std::optional<uint16_t> code;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!p.client->SendScrambled(Command(35, 16), Le(house, 2) + "pw12")) return std::nullopt;
            code = Code(p, Command(35, 17));
            if (code != std::optional<uint16_t>(4511)) return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return code;
    }
    // The owner builds and arrives; the house's handle.
    uint16_t Build(Player& owner, Player& watcher) {
        std::string body(1, char(5));
        std::string pw(9, '\0'), t(21, '\0'), notice(100, '\0');
        std::memcpy(pw.data(), "pw12", 4);
        std::memcpy(t.data(), "Dice", 4);
        body += pw + t + std::string(1, '\1') + notice;
        EXPECT_TRUE(owner.client->SendScrambled(Command(35, 3), body));
        std::optional<std::string> built = Next(watcher, Command(35, 5), 30000);
        EXPECT_TRUE(built && built->size() >= 4) << watcher.Printed() << LogsOfZone();
        if (!built || built->size() < 4) return 0;
        EXPECT_EQ(Arrive(owner), std::optional<uint16_t>(4481)) << owner.Printed() << LogsOfZone();
        return U16(*built, 2);
    }
    // The money the client was last told (4/51).
    std::optional<uint64_t> ToldMoney(Player& p) {
        std::optional<std::string> b = Next(p, Command(4, 51));
        if (!b || b->size() < 8) return std::nullopt;
        return U64(*b, 0);
    }

    // The stored table item's use end date (the furniture's bytes 3..6).
    void DateTheTable(uint32_t date) {
        peers::CharacterItems items = Stored(0);
        for (peers::StoredItem& i : items.items)
            if (i.regNo == kTableRegNo) std::memcpy(i.attributes.data() + 3, &date, 4);
        local_->Items().Put(Character(0).charNo, items);
    }
    static uint32_t DaysAgo(int days) {
        const time_t t = time(nullptr) - time_t(days) * 86400;
        struct tm local {};
        localtime_r(&t, &local);
        return PackedDateTime::pdt_FromTm(local).pdt_Value;
    }
    // The owner's stored table item, by its registration number.
    std::optional<peers::StoredItem> StoredTable() {
        for (const peers::StoredItem& i : Stored(0).items)
            if (i.regNo == kTableRegNo) return i;
        return std::nullopt;
    }
    // The three enter, the owner builds, the visitors come in.
    void OwnerAndTwoVisitorsInTheHouse(Player* owner, Player* v1, Player* v2) {
        *owner = Enter(Character(0).id);
        ASSERT_NE(owner->handle, 0xFFFF);
        *v1 = Enter(Character(1).id);
        ASSERT_NE(v1->handle, 0xFFFF);
        *v2 = Enter(Character(2).id);
        ASSERT_NE(v2->handle, 0xFFFF);
        ASSERT_TRUE(v1->Until([&](const Frame& f) { return Shows(f, owner->handle); }, 20000)) << v1->Printed();
        const uint16_t house = Build(*owner, *v1);
        ASSERT_NE(house, 0);
        for (Player* v : {v1, v2}) {
            ASSERT_EQ(Visit(*v, house), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
            ASSERT_EQ(Arrive(*v), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
        }
    }

    std::map<std::pair<uint16_t, uint16_t>, size_t> cursor_;
};

TEST_F(DiceTableProcess, TwoVisitorsBetTheRollSettlesAndARefusingDatabaseMovesNothing) {
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    Player v1 = Enter(Character(1).id);
    ASSERT_NE(v1.handle, 0xFFFF);
    Player v2 = Enter(Character(2).id);
    ASSERT_NE(v2.handle, 0xFFFF);
    ASSERT_TRUE(v1.Until([&](const Frame& f) { return Shows(f, owner.handle); }, 20000)) << v1.Printed();
    const uint16_t house = Build(owner, v1);
    ASSERT_NE(house, 0);
    for (Player* v : {&v1, &v2}) {
        ASSERT_EQ(Visit(*v, house), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
        ASSERT_EQ(Arrive(*v), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
    }

    // Three seats: each join answers 7296 with the others' handles, and the
    // seated are told of each newcomer.
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 1)));
    std::optional<std::string> join = Next(owner, Command(43, 2));
    ASSERT_TRUE(join) << owner.Printed() << LogsOfZone();
    ASSERT_EQ(join->size() + 2, 52u);
    EXPECT_EQ(U16(*join, 0), 7296);
    EXPECT_EQ(U16(*join, 37), dice::kFee);
    EXPECT_EQ(U32(*join, 39), dice::kPayoutLimit);
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 1)));
    join = Next(v1, Command(43, 2));
    ASSERT_TRUE(join);
    ASSERT_EQ(join->size() + 2, 54u);
    EXPECT_EQ(U16(*join, 50), owner.handle);
    std::optional<std::string> sat = Next(owner, Command(43, 3));
    ASSERT_TRUE(sat);
    EXPECT_EQ(U16(*sat, 0), v1.handle);
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 1)));
    ASSERT_EQ(Code(v2, Command(43, 2)), std::optional<uint16_t>(7296));
    ASSERT_TRUE(Next(v1, Command(43, 3)));

    // The owner pauses the table so that the bets of a loaded machine all
    // come in; v1 stakes 1000 on even; v2 300 on big, takes it back, then
    // 500 on odd. The others see each bet and cancel.
    auto mode = [&](int32_t want) {
        ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
        std::optional<std::string> changed = Next(owner, Command(43, 20));
        ASSERT_TRUE(changed && changed->size() >= 6) << owner.Printed();
        EXPECT_EQ(U16(*changed, 0), 7328);
        EXPECT_EQ(int32_t(U32(*changed, 2)), want);
        std::optional<std::string> told = Next(v2, Command(43, 21));
        ASSERT_TRUE(told) << v2.Printed();
        EXPECT_EQ(int32_t(U32(*told, 0)), want);
    };
    ASSERT_NO_FATAL_FAILURE(mode(1));
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 26), Bet(0, 1000, 11)));
    std::optional<std::string> booked = Next(v1, Command(43, 27));
    ASSERT_TRUE(booked) << v1.Printed();
    EXPECT_EQ(U16(*booked, 0), 7344);
    EXPECT_EQ(U16(*booked, 2), 11);
    std::optional<std::string> seen = Next(v2, Command(43, 28));
    ASSERT_TRUE(seen);
    EXPECT_EQ(U16(*seen, 0), v1.handle);
    EXPECT_EQ(U32(*seen, 6), 1000u);
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(2, 300, 12)));
    EXPECT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 29), Bet(2, 300, 13)));
    EXPECT_EQ(Code(v2, Command(43, 30)), std::optional<uint16_t>(7360));
    std::optional<std::string> cancelled = Next(v1, Command(43, 31));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(U16(*cancelled, 0), v2.handle);
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(1, 500, 14)));
    EXPECT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
    // More than he has is refused.
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(5, uint32_t(kStartMoney), 15)));
    EXPECT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7353));

    // Unpaused: a full betting time, then the roll.
    ASSERT_NO_FATAL_FAILURE(mode(0));
    std::optional<std::string> timer = Next(v2, Command(43, 44));
    ASSERT_TRUE(timer) << v2.Printed();
    EXPECT_EQ(uint8_t((*timer)[0]), 1);
    EXPECT_EQ(U16(*timer, 1), dice::kBettingMs / 100);

    // The roll: all three take part; the faces; v1 wins 1000 - 5 % = 950,
    // v2 loses 500, the owner (no stake) settles 0.
    for (Player* p : {&owner, &v1, &v2}) EXPECT_EQ(Code(*p, Command(43, 34)), std::optional<uint16_t>(7392));
    std::optional<std::string> faces = Next(v1, Command(43, 38), 30000);
    ASSERT_TRUE(faces) << v1.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*faces, 0), 7400);
    EXPECT_EQ(faces->substr(2, 3), std::string("\1\1\2", 3));
    EXPECT_EQ(ToldMoney(v1), std::optional<uint64_t>(kStartMoney + 950));
    EXPECT_EQ(ToldMoney(v2), std::optional<uint64_t>(kStartMoney - 500));
    EXPECT_EQ(StoredMoney(1), kStartMoney + 950);
    EXPECT_EQ(StoredMoney(2), kStartMoney - 500);
    std::optional<std::string> reactions = Next(owner, Command(43, 39));
    ASSERT_TRUE(reactions);
    EXPECT_EQ(uint8_t((*reactions)[0]), 2);  // none for the owner's net 0
    std::optional<std::string> next = Next(v2, Command(43, 43));
    ASSERT_TRUE(next) << v2.Printed();
    EXPECT_EQ(next->substr(4, 3), std::string("\1\1\2", 3));
    ASSERT_TRUE(Next(v1, Command(43, 43))) << v1.Printed();
    EXPECT_EQ(DatabaseGot(Command(43, 35)), 1u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return peers::DiceBook::LoggedBets() >= 2; }));

    // The owner's income: the fee of the winning bet.
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 11), Le(kTableCell, 2)));
    std::optional<std::string> income = Next(owner, Command(43, 14));
    ASSERT_TRUE(income) << owner.Printed();
    ASSERT_EQ(income->size() + 2, 18u);
    EXPECT_EQ(U16(*income, 0), 7424);
    EXPECT_EQ(U32(*income, 4), 50u);

    // The database refuses the next game: no money moves anywhere, the game
    // ends without a result and the table takes bets again.
    local_->ItemPlay().RefuseWith(7777);
    ASSERT_NO_FATAL_FAILURE(mode(1));
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 26), Bet(0, 2000, 21)));
    EXPECT_EQ(Code(v1, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(1, 700, 22)));
    EXPECT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_NO_FATAL_FAILURE(mode(0));
    std::optional<std::string> ended = Next(v1, Command(43, 43), 30000);
    ASSERT_TRUE(ended) << v1.Printed() << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(43, 35)), 2u);
    EXPECT_EQ(StoredMoney(1), kStartMoney + 950);
    EXPECT_EQ(StoredMoney(2), kStartMoney - 500);
    EXPECT_FALSE(Next(v1, Command(43, 38), 500));
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(1, 100, 23)));
    EXPECT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
}

// The link cut after the database applied the settlement: every settled
// player's request is in doubt and he is cut, the store holds the whole
// settlement, and the table's game ends without a result.
TEST_F(DiceTableProcess, ACutLinkCutsTheSettledPlayersAndTheStoreHoldsTheWholeGame) {
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    Player v1 = Enter(Character(1).id);
    ASSERT_NE(v1.handle, 0xFFFF);
    Player v2 = Enter(Character(2).id);
    ASSERT_NE(v2.handle, 0xFFFF);
    ASSERT_TRUE(v1.Until([&](const Frame& f) { return Shows(f, owner.handle); }, 20000)) << v1.Printed();
    const uint16_t house = Build(owner, v1);
    ASSERT_NE(house, 0);
    for (Player* v : {&v1, &v2}) {
        ASSERT_EQ(Visit(*v, house), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
        ASSERT_EQ(Arrive(*v), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
    }
    for (Player* p : {&owner, &v1, &v2}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(43, 1)));
        ASSERT_EQ(Code(*p, Command(43, 2)), std::optional<uint16_t>(7296)) << p->Printed();
    }
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
    ASSERT_EQ(Code(owner, Command(43, 20)), std::optional<uint16_t>(7328));
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 26), Bet(0, 1000, 1)));
    ASSERT_EQ(Code(v1, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(1, 500, 2)));
    ASSERT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
    local_->ItemPlay().CloseOn(Command(43, 35), true);
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
    ASSERT_EQ(Code(owner, Command(43, 20)), std::optional<uint16_t>(7328));

    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(43, 35)) == 1; }, 30000)) << LogsOfZone();
    for (Player* p : {&v1, &v2}) ASSERT_TRUE(p->client->Peer().WaitClosed(30000)) << p->Printed() << LogsOfZone();
    EXPECT_FALSE(v1.Saw(Command(43, 38)));
    EXPECT_EQ(StoredMoney(1), kStartMoney + 950);
    EXPECT_EQ(StoredMoney(2), kStartMoney - 500);
    // The next login reads what the store holds.
    Player again = Enter(Character(1).id);
    ASSERT_NE(again.handle, 0xFFFF);
    EXPECT_EQ(StoredMoney(1), kStartMoney + 950);
}

} // namespace

namespace {

// The table item's date ran out two days ago: the house's expiry check
// asks the database to change it into the expired-table item (43/44); on
// 43/45 the table folds, the owner sees the changed cell with the
// database's income in it, and he collects the income (43/16 → 43/18):
// the money and the cleared cell agree with the store.
TEST_F(DiceTableProcess, AnExpiredTableBecomesTheExpiredItemAndItsIncomeIsPaidOut) {
    DateTheTable(DaysAgo(2));
    peers::DiceBook::SetIncome(kTableRegNo, 1234);
    Player owner, v1, v2;
    ASSERT_NO_FATAL_FAILURE(OwnerAndTwoVisitorsInTheHouse(&owner, &v1, &v2));

    // Within one round of the check (30 s) the change goes out and is
    // applied: 12/1 for the table's cell with the expired item's id.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(43, 44)) == 1; }, 90000)) << LogsOfZone();
    const Frame request = local_->GameDB().FramesOf(Command(43, 44)).front().frame;
    ASSERT_EQ(request.body.size() + 2, 34u);
    EXPECT_EQ(U16(request.body, 6), kTableCell);
    EXPECT_EQ(U64(request.body, 10), kTableRegNo);
    EXPECT_EQ(U16(request.body, 18), dice::kTableItem);
    EXPECT_EQ(U16(request.body, 20), dice::kExpiredItem);
    EXPECT_EQ(U32(request.body, 22), dice::kIncomeB);
    EXPECT_EQ(U16(request.body, 30), dice::kIncomeA);
    std::optional<Frame> changed = owner.Until(
        [&](const Frame& f) {
            return f.command == Command(12, 1) && f.body.size() >= 6 && U16(f.body, 2) == kTableCell &&
                   U16(f.body, 4) == dice::kExpiredItem && f.body.size() >= 6 + 36 && U32(f.body, 6 + 28) == 1234;
        },
        30000);
    ASSERT_TRUE(changed) << owner.Printed() << LogsOfZone();
    std::optional<peers::StoredItem> stored = StoredTable();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->itemID, dice::kExpiredItem);
    EXPECT_EQ(stored->attributes[0] & 1, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->attributes.data()) + 28, 8),
              changed->body.substr(6 + 28, 8));
    // No table stands any more.
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 1)));
    EXPECT_EQ(Code(v1, Command(43, 2)), std::optional<uint16_t>(7307));

    // The owner collects: the income, the money told and stored, the cell
    // emptied in both.
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 15), Le(kTableCell, 2)));
    std::optional<std::string> paid = Next(owner, Command(43, 18));
    ASSERT_TRUE(paid) << owner.Printed() << LogsOfZone();
    ASSERT_EQ(paid->size() + 2, 14u);
    EXPECT_EQ(U16(*paid, 0), 7424);
    EXPECT_EQ(U16(*paid, 2), kTableCell);
    EXPECT_EQ(U64(*paid, 4), 1234u);
    // The money told last, before the answer.
    std::optional<uint64_t> told;
    for (const Frame& f : owner.got)
        if (f.command == Command(4, 51) && f.body.size() >= 8) told = U64(f.body, 0);
    EXPECT_EQ(told, std::optional<uint64_t>(kStartMoney + 1234)) << owner.Printed();
    EXPECT_EQ(StoredMoney(0), kStartMoney + 1234);
    EXPECT_FALSE(StoredTable());
    // Nothing is left to collect twice.
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 15), Le(kTableCell, 2)));
    EXPECT_EQ(Code(owner, Command(43, 18)), std::optional<uint16_t>(7433));
    EXPECT_EQ(StoredMoney(0), kStartMoney + 1234);
}

// The table's check every 30 s of the zone's clock, run ten times faster:
// the check's requests are refused from the start (a refusal set after the
// visit could come after the first check), then its link is cut once.
class DiceTableFastCheck : public DiceTableProcess {
protected:
    void SetUp() override {
        setenv("ZONE_TEST_CLOCK_SPEED", "10", 1);
        DiceTableProcess::SetUp();
    }
    void TearDown() override {
        unsetenv("ZONE_TEST_CLOCK_SPEED");
        DiceTableProcess::TearDown();
    }
};

// A refused id change keeps the item and the table as they were and frees
// the cell: the next check asks again and the change then lands. A link cut
// after the database applied the change cuts the owner, whose next login
// finds the changed item.
TEST_F(DiceTableFastCheck, ARefusedIdChangeKeepsTheTableAndACutOneCutsTheOwner) {
    DateTheTable(DaysAgo(2));
    local_->ItemPlay().RefuseOn(Command(43, 44), 7777);
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    Player v1 = Enter(Character(1).id);
    ASSERT_NE(v1.handle, 0xFFFF);
    ASSERT_TRUE(v1.Until([&](const Frame& f) { return Shows(f, owner.handle); }, 20000)) << v1.Printed();
    const uint16_t house = Build(owner, v1);
    ASSERT_NE(house, 0);
    ASSERT_EQ(Visit(v1, house), std::optional<uint16_t>(4481)) << v1.Printed() << LogsOfZone();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->ItemPlay().Refused() >= 1; }, 60000)) << LogsOfZone();
    EXPECT_GE(DatabaseGot(Command(43, 44)), 1u);
    // The table still stands and takes a seat.
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 1)));
    EXPECT_EQ(Code(owner, Command(43, 2)), std::optional<uint16_t>(7296)) << LogsOfZone();
    std::optional<peers::StoredItem> stored = StoredTable();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->itemID, dice::kTableItem);
    EXPECT_EQ(stored->attributes[0] & 1, 1);

    // The next check asks again; the link is cut once the store changed.
    local_->ItemPlay().CloseOn(Command(43, 44), true);
    ASSERT_TRUE(owner.client->Peer().WaitClosed(60000)) << owner.Printed() << LogsOfZone();
    stored = StoredTable();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->itemID, dice::kExpiredItem);
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
}

// The database answers the settlement late: the table waits in state 2
// and a player who logs out meanwhile is held for 5 seconds, then leaves;
// the store holds his settled money, and the late answer settles the
// others.
TEST_F(DiceTableProcess, ALateSettlementHoldsALogoutFiveSecondsAndStillSettlesTheOthers) {
    Player owner, v1, v2;
    ASSERT_NO_FATAL_FAILURE(OwnerAndTwoVisitorsInTheHouse(&owner, &v1, &v2));
    for (Player* p : {&owner, &v1, &v2}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(43, 1)));
        ASSERT_EQ(Code(*p, Command(43, 2)), std::optional<uint16_t>(7296)) << p->Printed();
    }
    // v2 readies his logout now; the normal logout is served 8 s on.
    ASSERT_TRUE(v2.client->SendScrambled(Command(4, 113)));
    const auto ready = std::chrono::steady_clock::now();
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
    ASSERT_EQ(Code(owner, Command(43, 20)), std::optional<uint16_t>(7328));
    ASSERT_TRUE(v1.client->SendScrambled(Command(43, 26), Bet(0, 1000, 1)));
    ASSERT_EQ(Code(v1, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_TRUE(v2.client->SendScrambled(Command(43, 26), Bet(1, 500, 2)));
    ASSERT_EQ(Code(v2, Command(43, 27)), std::optional<uint16_t>(7344));
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
    ASSERT_EQ(Code(owner, Command(43, 20)), std::optional<uint16_t>(7328));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(43, 35)) == 1; }, 30000)) << LogsOfZone();
    // (The peer counts a frame before it applies it.)
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return StoredMoney(2) == kStartMoney - 500; })) << StoredMoney(2);

    // Past the ready time, the normal logout: held while the answer waits.
    std::this_thread::sleep_until(ready + std::chrono::milliseconds(8500));
    ASSERT_TRUE(v2.client->SendScrambled(Command(3, 24)));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(v2.client->Peer().WaitClosed(60000)) << v2.Printed() << LogsOfZone();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(4500));
    EXPECT_FALSE(v1.Saw(Command(43, 38)));

    // The answer comes: v1 and the owner see the result, v1's money moves.
    local_->ItemPlay().Release();
    std::optional<std::string> faces = Next(v1, Command(43, 38), 30000);
    ASSERT_TRUE(faces) << v1.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*faces, 0), 7400);
    EXPECT_EQ(ToldMoney(v1), std::optional<uint64_t>(kStartMoney + 950));
    EXPECT_EQ(StoredMoney(1), kStartMoney + 950);
    ASSERT_TRUE(Next(owner, Command(43, 43), 30000)) << owner.Printed();
    // v2's next login reads the store's settled money.
    Player again = Enter(Character(2).id);
    ASSERT_NE(again.handle, 0xFFFF);
    EXPECT_EQ(StoredMoney(2), kStartMoney - 500);
}

} // namespace

}  // namespace dice_table_process_test
