// A guild tournament over the real zoneserver: the world manager starts seed
// 0 for guilds 10 and 20; A and B of guild 10 and C of guild 20 are offered
// the match and recalled onto "GuildT0400", a kill across the teams scores,
// D of no guild watches as an observer and leaves again, and the fee is
// taken only once the database agreed.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/peers/TournamentPlay.h"
#include "tools/worldgen/TournamentRows.h"

namespace guild_tournament_process_test {

namespace {

using namespace zone_e2e;
namespace tw = worldgen::tournament;

constexpr uint32_t kGuildA = 10, kGuildB = 20;
constexpr uint16_t kSeedMatch = 20;  // 20 x 48 s

bool Is(const Frame& f, uint32_t department, uint32_t command) { return f.command == Command(department, command); }

class GuildTournamentProcess : public ZoneProcess {
protected:
    void TearDown() override {
        peers::TheTournamentPlay().Reset();
        ZoneProcess::TearDown();
    }
    // A, B of guild 10, C of guild 20 (few points left), D of none, all on
    // the guild ground.
    void Guilds() {
        for (size_t i = 0; i < 4; ++i)
            ASSERT_NO_FATAL_FAILURE(Place(i, tw::kGatherMap, 1500 + int32_t(i) * 20, 1500));
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            c.guildNo = i <= 1 ? kGuildA : i == 2 ? kGuildB : 0;
            if (i == 2) c.hp = 30;
        }));
    }
    // The player accepts the offer and lands on the match map (6/3 sent).
    static void Recall(Player& p, uint32_t x, uint32_t y) {
        ASSERT_TRUE(p.Until([](const Frame& f) { return Is(f, 29, 155); }, 20000).has_value()) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(29, 156), std::string(1, char(1))));
        std::optional<Frame> answer = p.Until([](const Frame& f) { return Is(f, 29, 157); });
        ASSERT_TRUE(answer.has_value()) << p.Printed();
        EXPECT_EQ(U16(answer->body, 0), 5184);
        std::optional<Frame> landed = p.Until([](const Frame& f) { return Is(f, 6, 9); }, 30000);
        ASSERT_TRUE(landed.has_value()) << p.Printed();
        EXPECT_EQ(U16(landed->body, 0), tw::kMapID);
        EXPECT_EQ(U32(landed->body, 2), x);
        EXPECT_EQ(U32(landed->body, 6), y);
        ASSERT_TRUE(p.client->SendScrambled(Command(6, 3)));
        std::optional<Frame> info = p.Until([](const Frame& f) { return Is(f, 29, 131); }, 20000);
        ASSERT_TRUE(info.has_value()) << p.Printed();
        EXPECT_EQ(U32(info->body, 0), kGuildA);
        EXPECT_EQ(U32(info->body, 4), kGuildB);
        ASSERT_TRUE(p.Until([](const Frame& f) { return Is(f, 29, 221); }).has_value()) << p.Printed();
    }
};

TEST_F(GuildTournamentProcess, MembersAreRecalledKillsScoreAndAnObserverComesAndGoes) {
    ASSERT_NO_FATAL_FAILURE(Guilds());
    Start();
    Player a = Enter(Character(0).id), b = Enter(Character(1).id), c = Enter(Character(2).id),
           d = Enter(Character(3).id);
    for (Player* p : {&a, &b, &c, &d}) ASSERT_NE(p->handle, 0xFFFF);

    ASSERT_TRUE(local_->SendFromWorldManager(peers::TournamentPlay::StartFrame(0, kGuildA, kGuildB, kSeedMatch)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 198)) == 2; }));
    // One request a guild (the links may deliver them in either order).
    const auto asked = local_->WorldManager().FramesOf(Command(29, 198));
    EXPECT_EQ(U32(asked[0].frame.body, 1) + U32(asked[1].frame.body, 1), kGuildA + kGuildB);
    EXPECT_NE(U32(asked[0].frame.body, 1), U32(asked[1].frame.body, 1));

    ASSERT_NO_FATAL_FAILURE(Recall(a, tw::kTeamA[0], tw::kTeamA[1]));
    ASSERT_NO_FATAL_FAILURE(Recall(b, tw::kTeamA[0], tw::kTeamA[1]));
    ASSERT_NO_FATAL_FAILURE(Recall(c, tw::kTeamB[0], tw::kTeamB[1]));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 200)) == 3; }));
    EXPECT_FALSE(d.Saw(Command(29, 155)));

    // No duel runs: a throw is refused.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 211)));
    std::optional<Frame> thrown = a.Until([](const Frame& f) { return Is(f, 29, 212); });
    ASSERT_TRUE(thrown.has_value()) << a.Printed();
    EXPECT_EQ(U16(thrown->body, 0), 6995);

    // A strikes C down: both teams' scores go to the map, the notices by guild.
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    std::optional<Frame> notice;
    for (int attempt = 0; attempt < 120 && !notice; ++attempt) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(c.handle)));
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
        notice = c.Until([](const Frame& f) { return Is(f, 29, 222); }, 1000);
    }
    ASSERT_TRUE(notice.has_value()) << c.Printed();
    ASSERT_GE(notice->body.size(), 44u);
    EXPECT_EQ(notice->body.substr(20, Character(0).id.size()), Character(0).id);
    std::optional<Frame> own = b.Until([](const Frame& f) { return Is(f, 29, 223); });
    ASSERT_TRUE(own.has_value()) << b.Printed();
    int scores = 0;
    for (const Frame& f : c.got) scores += Is(f, 29, 221) && f.body.size() >= 17 && U32(f.body, 13) == 1 ? 1 : 0;
    EXPECT_GE(scores, 2) << c.Printed();

    // D watches: the world manager agrees and he lands on the map with 289.
    ASSERT_TRUE(d.client->SendScrambled(Command(29, 215), std::string(1, char(0))));
    std::optional<Frame> observe = d.Until([](const Frame& f) { return Is(f, 29, 216); }, 20000);
    ASSERT_TRUE(observe.has_value()) << d.Printed();
    EXPECT_EQ(observe->body.size() + 2, 13u);
    EXPECT_EQ(U16(observe->body, 0), 6976);
    EXPECT_EQ(U32(observe->body, 3), kGuildA);
    EXPECT_EQ(U32(observe->body, 7), kGuildB);
    std::optional<Frame> watching = d.Until([](const Frame& f) { return Is(f, 6, 9); }, 30000);
    ASSERT_TRUE(watching.has_value()) << d.Printed();
    EXPECT_EQ(U16(watching->body, 0), tw::kMapID);
    ASSERT_TRUE(d.client->SendScrambled(Command(6, 3)));
    ASSERT_TRUE(d.Until([](const Frame& f) { return Is(f, 29, 221); }, 20000).has_value()) << d.Printed();

    // 29/219 brings him back where he stood.
    ASSERT_TRUE(d.client->SendScrambled(Command(29, 219)));
    std::optional<Frame> back = d.Until([](const Frame& f) { return Is(f, 6, 9); }, 30000);
    ASSERT_TRUE(back.has_value()) << d.Printed();
    EXPECT_NE(U16(back->body, 0), tw::kMapID);

    // No film of the match plays here: the next world-time minute ends the seed.
    const time_t later = time(nullptr) + 120;
    struct tm t {};
    localtime_r(&later, &t);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::WorldTimeAt(t)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 130)) >= 1; }, 30000));
    const Frame end = local_->WorldManager().FramesOf(Command(29, 130))[0].frame;
    ASSERT_EQ(end.body.size(), 12u);
    EXPECT_EQ(std::string(end.body.data(), 4), std::string("\0\0\0\1", 4));
    EXPECT_EQ(U32(end.body, 4), 0u);
    EXPECT_EQ(U32(end.body, 8), 0u);
}

TEST_F(GuildTournamentProcess, TheFeeIsTakenOnlyOnceTheDatabaseAgreed) {
    ASSERT_NO_FATAL_FAILURE(Guilds());
    StartWithItems();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const std::optional<peers::CharacterItems> items = local_->Items().Get(Character(0).charNo);
    ASSERT_TRUE(items.has_value());
    const uint64_t all = items->money;
    ASSERT_GT(all, 0u);
    auto answered = [&](size_t n) { return WorldManagerGot(Command(29, 228)) == n; };
    auto lastCode = [&] {
        const auto got = local_->WorldManager().FramesOf(Command(29, 228));
        return U16(got.back().frame.body, 0);
    };

    // Refused by the database: the lock is freed, all the money may be asked again.
    peers::TheTournamentPlay().SetFeeCode(7233);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::TournamentPlay::FeeFrame(Character(0).charNo, all)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return answered(1); }));
    EXPECT_EQ(lastCode(), 7233);
    EXPECT_EQ(DatabaseGot(Command(29, 229)), 1u);

    // Never answered: the money stays reserved, a second fee finds too little.
    peers::TheTournamentPlay().SetFeeCode(std::nullopt);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::TournamentPlay::FeeFrame(Character(0).charNo, all)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(29, 229)) == 2; }));
    ASSERT_TRUE(local_->SendFromWorldManager(peers::TournamentPlay::FeeFrame(Character(0).charNo, 1)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return answered(2); }));
    EXPECT_EQ(lastCode(), 7236);
    EXPECT_EQ(DatabaseGot(Command(29, 229)), 2u);
}

} // namespace

}  // namespace guild_tournament_process_test
