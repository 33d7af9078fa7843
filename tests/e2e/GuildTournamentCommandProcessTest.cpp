// The operator's test match over the real zoneserver: "&guildtournament"
// finds its map "GuildT01" and starts seed 0 for guilds 4 and 1 (the world
// manager is asked for both guilds' grades, both members are offered the
// match and land on "GuildT0400"); "&flagcapture" then casts the operator's
// capture on the match's flag, found by its name, and the other team hears
// it taken. A name of no NPC is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "e2e/OperatorLines.h"
#include "e2e/ZoneProcess.h"
#include "tools/peers/TournamentPlay.h"
#include "tools/worldgen/TournamentCourse.h"
#include "tools/worldgen/TournamentRows.h"

namespace guild_tournament_command_process_test {

namespace {

using namespace zone_e2e;
namespace tw = worldgen::tournament;

// The guilds the command's own start record names, team A first.
constexpr uint32_t kGtcGuildA = 4, kGtcGuildB = 1;

class GuildTournamentCommandProcess : public ZoneProcess {
protected:
    void TearDown() override {
        peers::TheTournamentPlay().Reset();
        ZoneProcess::TearDown();
    }
    // The offer taken: the player lands on the match map and is told the match's guilds.
    static void Recall(Player& p, size_t from) {
        ASSERT_TRUE(Since(p, from, Command(29, 155))) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(29, 156), std::string(1, char(1))));
        std::optional<Frame> landed = Next(p, Command(6, 9));
        ASSERT_TRUE(landed) << p.Printed();
        ASSERT_EQ(U16(landed->body, 0), tw::kMapID);
        ASSERT_TRUE(p.client->SendScrambled(Command(6, 3)));
        std::optional<Frame> info = Next(p, Command(29, 131));
        ASSERT_TRUE(info && info->body.size() >= 8) << p.Printed();
        EXPECT_EQ(U32(info->body, 0), kGtcGuildA);
        EXPECT_EQ(U32(info->body, 4), kGtcGuildB);
    }
};

TEST_F(GuildTournamentCommandProcess, TheTestMatchStartsOnItsMapAndTheOperatorCapturesItsFlagByName) {
    for (size_t i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(Place(i, tw::kGatherMap, 1500 + int32_t(i) * 20, 1500));
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i >= 2) return;
        c.adminLevel = i == 0 ? 100 : 0;
        c.guildNo = i == 0 ? kGtcGuildA : kGtcGuildB;
    }));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player op = Enter(Character(0).id), b = Enter(Character(1).id);
    ASSERT_NE(op.handle, 0xFFFF);
    ASSERT_NE(b.handle, 0xFFFF);

    // No flag stands anywhere yet.
    ASSERT_NO_FATAL_FAILURE(Settled(op));
    size_t from = op.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&flagcapture GTFlag"));
    ASSERT_NO_FATAL_FAILURE(Settled(op));
    EXPECT_EQ(NoticesSince(op, from), (std::vector<std::string>{"Fail FlagCapture", "Admin level is 100"}));

    // The test match: seed 0, guilds 4 and 1 asked of the world manager.
    from = op.got.size();
    const size_t bFrom = b.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&guildtournament"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 198)) == 2; }, 30000));
    const auto asked = local_->WorldManager().FramesOf(Command(29, 198));
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& f : asked) {
        ASSERT_GE(f.frame.body.size(), 5u);
        EXPECT_EQ(uint8_t(f.frame.body[0]), 0u);
    }
    // (The two may travel on different world-manager links, so either may come first.)
    std::vector<uint32_t> guilds = {U32(asked[0].frame.body, 1), U32(asked[1].frame.body, 1)};
    std::sort(guilds.begin(), guilds.end());
    EXPECT_EQ(guilds, (std::vector<uint32_t>{kGtcGuildB, kGtcGuildA}));
    ASSERT_NO_FATAL_FAILURE(Recall(op, from));
    ASSERT_NO_FATAL_FAILURE(Recall(b, bFrom));
    // The course's film stands the flag once the match has begun, which a
    // loaded machine may reach after both landed.
    bool flagShown = false;
    for (size_t i = from; i < op.got.size() && !flagShown; ++i) flagShown = MonsterShown(op.got[i], tw::kFlagId) != 0xFFFF;
    if (!flagShown) {
        ASSERT_TRUE(op.Until([](const Frame& f) { return MonsterShown(f, tw::kFlagId) != 0xFFFF; }, 30000))
            << op.Printed();
    }

    // On the match map the operator casts on the flag by its name: the cast
    // is accepted, lands four seconds later, and team B hears team A took it.
    from = op.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&flagcapture NoSuchFlag"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&flagcapture GTFlag"));
    std::optional<Frame> accepted = Next(op, Command(29, 203));
    ASSERT_TRUE(accepted && accepted->body.size() >= 2) << op.Printed();
    EXPECT_EQ(U16(accepted->body, 0), 6976);
    std::optional<Frame> bar = Next(op, Command(8, 71));
    ASSERT_TRUE(bar && bar->body.size() >= 2) << op.Printed();
    EXPECT_EQ(U16(bar->body, 0), 4000);
    std::optional<Frame> taken = Next(b, Command(29, 205));
    ASSERT_TRUE(taken && taken->body.size() == 48) << b.Printed();
    EXPECT_EQ(U32(taken->body, 40), kGtcGuildA);
    EXPECT_EQ(U32(taken->body, 44), kGtcGuildA);
    std::optional<Frame> done = Next(op, Command(29, 203));
    ASSERT_TRUE(done && done->body.size() >= 2) << op.Printed();
    EXPECT_EQ(U16(done->body, 0), 6976);
    ASSERT_NO_FATAL_FAILURE(Settled(op));
    // (The map login's own greeting may come among them.)
    std::vector<std::string> replies = NoticesSince(op, from);
    std::erase_if(replies, [](const std::string& n) { return n.rfind("From ", 0) == 0; });
    EXPECT_EQ(replies, (std::vector<std::string>{"Fail FlagCapture", "FlagCapture", "Admin level is 100"}));
}

} // namespace

}  // namespace guild_tournament_command_process_test
