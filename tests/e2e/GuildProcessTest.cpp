// Guilds played over the real zoneserver with the local world: the world
// manager's guild list reaches the zone at its link (29/70, 29/71) and is
// all a member's join (29/74) needs to be shown to the players in sight
// (4/110); two members of
// one guild open its storage (29/145, 13/113 and 29/158 answered), one
// takes money out (12/38, 13/116) and the other is told (29/148).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"

namespace guild_process_test {

namespace {

using namespace zone_e2e;

constexpr uint32_t kGuildA = 10, kGuildC = 20;

std::string GuildU32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string GuildU64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
uint64_t GuildMoneyAt(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

class GuildProcess : public ZoneProcess {
protected:
    // A of guild 10, B without a guild, C of guild 20, side by side.
    void ThreeOnTheArena() {
        for (size_t i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(Place(i, worldgen::battlemaps::kArena, 1500 + int32_t(i) * 60, 1500));
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.guildNo = kGuildA;
            if (i == 2) c.guildNo = kGuildC;
        }));
    }
    static bool IsGuildChange(const Frame& f, uint16_t handle, uint32_t guildNo) {
        return f.command == Command(4, 110) && f.body.size() == 6 && U16(f.body, 0) == handle &&
               U32(f.body, 2) == guildNo;
    }
    // 29/146 with its code, money and tokens.
    static void ExpectContents(Player& p, uint16_t code, uint64_t money, uint64_t tokens) {
        auto got = p.Until([](const Frame& f) { return f.command == Command(29, 146); }, 15000);
        ASSERT_TRUE(got.has_value()) << p.Printed();
        ASSERT_EQ(got->body.size() + 2, 21u);
        EXPECT_EQ(U16(got->body, 0), code);
        EXPECT_EQ(GuildMoneyAt(got->body, 2), money);
        EXPECT_EQ(GuildMoneyAt(got->body, 10), tokens);
    }
};

TEST_F(GuildProcess, TwoMembersShareTheStorageAndHearOfAWithdrawal) {
    ASSERT_NO_FATAL_FAILURE(ThreeOnTheArena());
    Start();
    // The zone asked for the guild list once its world manager link held.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 70)) == 1; }));
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(a, 0, b, 1));
    Player c = Enter(Character(2).id);
    ASSERT_NE(c.handle, 0xFFFF);
    // The join goes to the players in sight: C must see B first, or a join
    // handled while C is still entering passes him by.
    ASSERT_TRUE(c.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << c.Printed();

    // B joins guild 10, known to the zone from the list that answered its
    // link-time 29/70: he and the players around him see it.
    ASSERT_TRUE(local_->SendFromWorldManager(
        Frame{Command(29, 74), GuildU32(kGuildA) + GuildU32(Character(1).charNo)}));
    for (Player* p : {&b, &a, &c})
        ASSERT_TRUE(p->Until([&](const Frame& f) { return IsGuildChange(f, b.handle, kGuildA); }, 15000))
            << p->Printed();

    // Both open the guild's storage: one element, its money and tokens.
    for (Player* p : {&a, &b}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(29, 145)));
        ASSERT_NO_FATAL_FAILURE(ExpectContents(*p, 4672, 5000, 300));
    }
    // C's guild has its own storage.
    ASSERT_TRUE(c.client->SendScrambled(Command(29, 145)));
    ASSERT_NO_FATAL_FAILURE(ExpectContents(c, 4672, 5000, 300));

    // A takes 1,200 out once his grade came (the world manager's link may
    // bring it after the database's contents): B hears of it.
    std::optional<Frame> answer;
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 38), GuildU64(1200)));
        answer = a.Until([](const Frame& f) { return f.command == Command(12, 39); }, 15000);
        ASSERT_TRUE(answer.has_value()) << a.Printed();
        if (U16(answer->body, 8) != 5252) break;  // not yet allowed
        a.Until([](const Frame&) { return false; }, 100);
    }
    EXPECT_EQ(U16(answer->body, 8), 5248) << a.Printed();
    EXPECT_EQ(GuildMoneyAt(answer->body, 0), 3800u);
    auto told = b.Until([](const Frame& f) { return f.command == Command(29, 148); }, 15000);
    ASSERT_TRUE(told.has_value()) << b.Printed();
    ASSERT_EQ(told->body.size() + 2, 35u);
    EXPECT_EQ(told->body[0], 2);                      // money
    EXPECT_EQ(GuildMoneyAt(told->body, 25), 3800u);   // the money after
    EXPECT_EQ(local_->Guilds().StorageOf(kGuildA).money, 3800u);
    // C, of another guild, hears nothing of it.
    EXPECT_FALSE(c.Until([](const Frame& f) { return f.command == Command(29, 148); }, 1000)) << c.Printed();
}

} // namespace

}  // namespace guild_process_test
