// A guild war over the real zoneserver: "GuildField" is a group map, where
// members of two guilds who share a party may not strike each other until
// the world manager starts their guilds' war (29/67); then the swing lands.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"

namespace guild_war_process_test {

namespace {

using namespace zone_e2e;

constexpr uint32_t kWarGuildA = 10, kWarGuildC = 20;

std::string WarU32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class GuildWarProcess : public ZoneProcess {
protected:
    static bool Swing(const Frame& f, uint16_t attacker, uint16_t target) {
        return f.command == Command(9, 71) && f.body.size() >= 4 && U16(f.body, 0) == attacker &&
               U16(f.body, 2) == target;
    }
    static void Strike(Player& a, uint16_t target) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(target)));
        a.Until([](const Frame& f) { return f.command == Command(9, 2); });
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    }
};

TEST_F(GuildWarProcess, MembersOfTwoGuildsStrikeEachOtherOnlyOnceTheirWarStarted) {
    for (size_t i : {size_t(0), size_t(2)})
        ASSERT_NO_FATAL_FAILURE(Place(i, worldgen::battlemaps::kGuildField, 1500 + int32_t(i) * 30, 1500));
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kWarGuildA;
        if (i == 2) c.guildNo = kWarGuildC;
    }));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    Player c = Enter(Character(2).id);
    ASSERT_NE(c.handle, 0xFFFF);
    ASSERT_TRUE(c.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value()) << c.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(c));
    ASSERT_NE(local_->FormParty({Character(0).charNo, Character(2).charNo}), 0xFFFF);
    ASSERT_TRUE(c.Until([](const Frame& f) { return f.command == Command(14, 51); }, 15000)) << c.Printed();

    // No war yet: a party member of the other guild is no enemy here.
    ASSERT_NO_FATAL_FAILURE(Strike(a, c.handle));
    EXPECT_FALSE(c.Until([&](const Frame& f) { return Swing(f, a.handle, c.handle); }, 1500)) << c.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));

    // Guild 10 declares war on guild 20.
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(29, 67), WarU32(kWarGuildA) + WarU32(kWarGuildC)}));
    std::optional<Frame> swing;
    for (int attempt = 0; attempt < 20 && !swing; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(Strike(a, c.handle));
        swing = c.Until([&](const Frame& f) { return Swing(f, a.handle, c.handle); }, 1000);
    }
    ASSERT_TRUE(swing.has_value()) << c.Printed();
}

} // namespace

}  // namespace guild_war_process_test
