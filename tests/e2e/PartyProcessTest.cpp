// A party played over the real zoneserver with the local world's world
// manager, its clock run ten times faster: three clients are made a party
// (14/1, then 14/8), each sees the others' points and class (14/50, 14/51),
// a walk is told (14/73), 14/72 brings fresh ones, a cut link is told to the
// others (14/74) and the next login fills the member's entry again. The
// party becomes a raid whose members get each other's records (44/35,
// 44/38); a fourth joins it (44/19), leaves it (44/23), and 44/7 ends it.
// A party's kill under the dice rule (14/77) starts one dice at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"

namespace party_process_test {

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;

bool LeftSightOf(const Frame& f, uint16_t handle) {
    return f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == handle;
}
// The 20-byte name of 14/50, 14/51 and 14/73 (after the byte 1) and of 14/74.
std::string PartyName(const Frame& f) {
    const size_t at = f.command == Command(14, 74) ? 0 : 1;
    if (f.body.size() < at + 20) return {};
    const std::string name = f.body.substr(at, 20);
    return name.substr(0, name.find('\0'));
}

class PartyProcess : public FastClockProcess {
protected:
    // Everybody in play: the world manager heard of each.
    void EnterAll(std::vector<Player*> players) {
        for (size_t i = 0; i < players.size(); ++i) {
            *players[i] = Enter(Character(int(i)).id);
            ASSERT_NE(players[i]->handle, 0xFFFF);
            ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == i + 1; }));
        }
    }
    // Until the player got the command about each of the named characters,
    // counting what he received from frame `from` on.
    void ExpectAbout(Player& p, uint16_t command, std::set<std::string> names, size_t length, size_t from = 0) {
        std::set<std::string> seen;
        auto about = [&](const Frame& f) {
            if (f.command != command) return false;
            EXPECT_EQ(f.body.size() + 2, length);
            seen.insert(PartyName(f));
            for (const std::string& n : names)
                if (seen.count(n) == 0) return false;
            return true;
        };
        for (size_t i = from; i < p.got.size(); ++i)
            if (about(p.got[i])) return;
        ASSERT_TRUE(p.Until(about, 15000)) << (command >> 10) << "/" << (command & 0x3FF) << " to handle " << p.handle
                                           << p.Printed();
    }
    std::string Id(int i) const { return Character(i).id; }
};

TEST_F(PartyProcess, ThreeClientsPlayAPartyOverRealSockets) {
    Start();
    Player a, b, c;
    ASSERT_NO_FATAL_FAILURE(EnterAll({&a, &b, &c}));
    const uint16_t party = local_->FormParty({Character(0).charNo, Character(1).charNo});
    ASSERT_NE(party, 0xFFFF);
    ASSERT_TRUE(local_->JoinParty(party, Character(2).charNo));
    // Each one's points and class reach every member on the map.
    for (Player* p : {&a, &b}) {
        ASSERT_NO_FATAL_FAILURE(ExpectAbout(*p, Command(14, 50), {Id(0), Id(1), Id(2)}, 35));
        ASSERT_NO_FATAL_FAILURE(ExpectAbout(*p, Command(14, 51), {Id(0), Id(1), Id(2)}, 38));
    }
    // The newcomer asks for the others' state (14/72).
    const size_t asked = c.got.size();
    ASSERT_TRUE(c.client->SendScrambled(Command(14, 72)));
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(c, Command(14, 51), {Id(0), Id(1)}, 38, asked));

    // A walk of 500 units is told to the party.
    const int32_t x = int32_t(Character(0).x), y = int32_t(Character(0).y);
    const size_t walked = b.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(x, y, x + 500, y)));
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(b, Command(14, 73), {Id(0)}, 31, walked));

    // C's link is cut: the others hear he left; gone from the world, he logs in again.
    const size_t cut = a.got.size();
    c.client->Peer().Close();
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(a, Command(14, 74), {Id(2)}, 22));
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(b, Command(14, 74), {Id(2)}, 22));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return LeftSightOf(f, c.handle); }, 15000)) << b.Printed();
    Player again = Enter(Id(2));
    ASSERT_NE(again.handle, 0xFFFF);
    // His entry filled: his state reaches the others, theirs reaches him.
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(a, Command(14, 51), {Id(2)}, 38, cut));
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(again, Command(14, 51), {Id(0), Id(1)}, 38));
    EXPECT_EQ(local_->PartyOf(Character(2).charNo), party);
}

TEST_F(PartyProcess, APartyBecomesARaidTakesAFourthAndEnds) {
    Start();
    Player a, b, c, d;
    ASSERT_NO_FATAL_FAILURE(EnterAll({&a, &b, &c, &d}));
    const uint16_t party = local_->FormParty({Character(0).charNo, Character(1).charNo, Character(2).charNo});
    ASSERT_NE(party, 0xFFFF);
    // The last to join hears himself once he is in; then everybody sends again.
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(c, Command(14, 51), {Id(2)}, 38));
    size_t asked[3] = {a.got.size(), b.got.size(), c.got.size()};
    ASSERT_TRUE(c.client->SendScrambled(Command(14, 72)));
    int k = 0;
    for (Player* p : {&a, &b, &c})
        ASSERT_NO_FATAL_FAILURE(ExpectAbout(*p, Command(14, 51), {Id(0), Id(1), Id(2)}, 38, asked[k++]));
    const uint16_t raid = local_->MakeRaid(party);
    ASSERT_NE(raid, 0xFFFF);
    // Each member's record (44/35, one record: 61 bytes) and location (44/38, 15) to each.
    for (Player* p : {&a, &b, &c}) {
        size_t records = 0, locations = 0;
        ASSERT_TRUE(p->Until(
            [&](const Frame& f) {
                if (f.command == Command(44, 35) && f.body.size() + 2 == 61) ++records;
                if (f.command == Command(44, 38) && f.body.size() + 2 == 15) ++locations;
                return records == 3 && locations == 3;
            },
            15000))
            << p->Printed();
    }
    // The fourth joins: he gets the raid's records, the others his.
    ASSERT_TRUE(local_->JoinRaid(raid, Character(3).charNo));
    ASSERT_TRUE(d.Until([](const Frame& f) { return f.command == Command(44, 35) && f.body.size() + 2 == 3 + 58 * 4; },
                        15000))
        << d.Printed();
    ASSERT_TRUE(a.Until(
        [&](const Frame& f) {
            return f.command == Command(44, 35) && f.body.size() + 2 == 61 && f.body.substr(5, Id(3).size()) == Id(3);
        },
        15000))
        << a.Printed();
    // He leaves: a cut link of his is no longer told to the raid.
    ASSERT_TRUE(local_->LeaveRaid(raid, Character(3).charNo));
    d.Until([](const Frame&) { return false; }, 500);
    d.client->Peer().Close();
    // A member's cut link goes to the raid (44/33), not the party.
    c.client->Peer().Close();
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(44, 33); }, 15000)) << a.Printed();
    EXPECT_EQ(PartyName(Frame{Command(14, 74), a.got.back().body}), Id(2));
    for (const Frame& f : a.got) EXPECT_NE(f.command, Command(14, 74)) << a.Printed();
    // Ended: the zone keeps neither the raid nor its parties.
    ASSERT_TRUE(local_->DismissRaid(raid));
    a.Until([](const Frame&) { return false; }, 500);
    ASSERT_TRUE(b.client->SendScrambled(Command(14, 72)));
    EXPECT_FALSE(a.Until([](const Frame& f) { return f.command == Command(14, 51); }, 1500)) << a.Printed();
}

TEST_F(PartyProcess, APartysKillUnderTheDiceRuleRunsOneDiceAtATime) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    // The dice's 15 s at the real pace: the walk to the second item fits in them.
    unsetenv("ZONE_TEST_CLOCK_SPEED");
    StartWithItems();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterAll({&a, &b}));
    const uint16_t party = local_->FormParty({Character(0).charNo, Character(1).charNo});
    ASSERT_NE(party, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(ExpectAbout(b, Command(14, 51), {Id(0)}, 38));
    // 14/77: every grade goes to the dice.
    std::string rule = U16Body(party) + std::string{char(0), char(3)} + I32Body(int32_t(Character(0).charNo));
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(14, 77), rule}));
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill));
    // The first pick starts the party's dice; the second item waits for it.
    EXPECT_EQ(WalkAndPick(a, kill.items.at(drops::kHerb), &kill.ax, &kill.ay), 846) << a.Printed();
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(12, 59); })) << b.Printed();
    EXPECT_EQ(WalkAndPick(a, kill.items.at(drops::kBlade), &kill.ax, &kill.ay), 845) << a.Printed();
}

} // namespace

}  // namespace party_process_test
