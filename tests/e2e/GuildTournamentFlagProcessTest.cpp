// A tournament flag over the real zoneserver: the match's film places a flag,
// its portal and a gate of each team on "GuildT0400"; A of guild 10 casts a
// capture (29/202), which lands four seconds later, turning the flag, the
// portal and his team's gate (7/9) and telling the map (29/205); C of guild
// 20 then neutralises it, and A's gate closes again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/TournamentPlay.h"
#include "tools/worldgen/TournamentCourse.h"
#include "tools/worldgen/TournamentRows.h"

namespace guild_tournament_flag_process_test {

namespace {

using namespace zone_e2e;
namespace tw = worldgen::tournament;

constexpr uint32_t kFlagGuildA = 10, kFlagGuildB = 20;

bool FlagIs(const Frame& f, uint32_t department, uint32_t command) { return f.command == Command(department, command); }

class GuildTournamentFlagProcess : public ZoneProcess {
protected:
    void TearDown() override {
        peers::TheTournamentPlay().Reset();
        ZoneProcess::TearDown();
    }
    // The player accepts the offer and lands on the match map at his team's point.
    static void Recall(Player& p) {
        ASSERT_TRUE(p.Until([](const Frame& f) { return FlagIs(f, 29, 155); }, 20000).has_value()) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(29, 156), std::string(1, char(1))));
        std::optional<Frame> landed = p.Until([](const Frame& f) { return FlagIs(f, 6, 9); }, 30000);
        ASSERT_TRUE(landed.has_value()) << p.Printed();
        ASSERT_EQ(U16(landed->body, 0), tw::kMapID);
        ASSERT_TRUE(p.client->SendScrambled(Command(6, 3)));
        ASSERT_TRUE(p.Until([](const Frame& f) { return FlagIs(f, 29, 131); }, 20000).has_value()) << p.Printed();
    }
    // The handle of the first NPC of that look the player was shown since frame from.
    static uint16_t ShownIn(const Player& p, size_t from, uint16_t id) {
        for (size_t i = from; i < p.got.size(); ++i)
            if (uint16_t h = MonsterShown(p.got[i], id); h != 0xFFFF) return h;
        return 0xFFFF;
    }
    static uint16_t Shown(Player& p, size_t from, uint16_t id) {
        if (uint16_t h = ShownIn(p, from, id); h != 0xFFFF) return h;
        std::optional<Frame> f = p.Until([&](const Frame& g) { return MonsterShown(g, id) != 0xFFFF; }, 20000);
        return f ? MonsterShown(*f, id) : uint16_t(0xFFFF);
    }
    // The next 29/205 (flag taken) the player hears: {capturer's guild, new holder}.
    static std::optional<std::pair<uint32_t, uint32_t>> Taken(Player& p) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return FlagIs(g, 29, 205); }, 20000);
        if (!f || f->body.size() != 48) return std::nullopt;
        return std::make_pair(U32(f->body, 40), U32(f->body, 44));
    }
    // The look the player was last shown for the handle since frame from.
    static uint16_t LookOf(const Player& p, size_t from, uint16_t handle, std::initializer_list<uint16_t> ids) {
        uint16_t look = 0xFFFF;
        for (size_t i = from; i < p.got.size(); ++i)
            for (uint16_t id : ids)
                if (MonsterShown(p.got[i], id) == handle) look = id;
        return look;
    }
};

TEST_F(GuildTournamentFlagProcess, ACaptureTurnsTheFlagItsPortalAndTheGateAndTheOtherTeamNeutralisesIt) {
    for (size_t i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(Place(i, tw::kGatherMap, 1500 + int32_t(i) * 20, 1500));
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i < 2) c.guildNo = i == 0 ? kFlagGuildA : kFlagGuildB;
    }));
    Start();
    Player a = Enter(Character(0).id), c = Enter(Character(1).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NE(c.handle, 0xFFFF);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::TournamentPlay::StartFrame(0, kFlagGuildA, kFlagGuildB, 20)));
    const size_t aFrom = a.got.size(), cFrom = c.got.size();
    ASSERT_NO_FATAL_FAILURE(Recall(a));
    ASSERT_NO_FATAL_FAILURE(Recall(c));
    const uint16_t flag = Shown(a, aFrom, tw::kFlagId);
    ASSERT_NE(flag, 0xFFFF) << a.Printed();
    const uint16_t portal = Shown(c, cFrom, tw::kPortalId);
    ASSERT_NE(portal, 0xFFFF) << c.Printed();

    // A casts: accepted at once, his cast bar runs 4000 ms.
    size_t seen = c.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 202), U16Body(flag)));
    std::optional<Frame> accepted = a.Until([](const Frame& f) { return FlagIs(f, 29, 203); });
    ASSERT_TRUE(accepted.has_value()) << a.Printed();
    EXPECT_EQ(U16(accepted->body, 0), 6976);
    std::optional<Frame> bar = a.Until([](const Frame& f) { return FlagIs(f, 8, 71); });
    ASSERT_TRUE(bar.has_value()) << a.Printed();
    EXPECT_EQ(U16(bar->body, 0), 4000);
    // The capture lands: A is told again, the map hears who took it.
    std::optional<Frame> done = a.Until([](const Frame& f) { return FlagIs(f, 29, 203); }, 20000);
    ASSERT_TRUE(done.has_value()) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 6976);
    EXPECT_EQ(Taken(c), std::make_optional(std::make_pair(kFlagGuildA, kFlagGuildA))) << c.Printed();
    // C sees the flag and the portal in team A's looks and A's gate open.
    const auto turned = [&] {
        return LookOf(c, seen, flag, {tw::kFlagAId}) == tw::kFlagAId &&
               LookOf(c, seen, portal, {tw::kPortalAId}) == tw::kPortalAId &&
               ShownIn(c, seen, tw::kGateOpenId) != 0xFFFF;
    };
    if (!turned()) c.Until([&](const Frame&) { return turned(); }, 20000);
    ASSERT_TRUE(turned()) << c.Printed();
    const uint16_t gateA = ShownIn(c, seen, tw::kGateOpenId);
    ASSERT_NE(gateA, 0xFFFF);

    // His guild's own flag: refused.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 202), U16Body(flag)));
    std::optional<Frame> own = a.Until([](const Frame& f) { return FlagIs(f, 29, 203); });
    ASSERT_TRUE(own.has_value()) << a.Printed();
    EXPECT_EQ(U16(own->body, 0), 6984);

    // C captures it back: neutral again, the portal neutral and A's gate closed.
    seen = a.got.size();
    ASSERT_TRUE(c.client->SendScrambled(Command(29, 202), U16Body(flag)));
    std::optional<Frame> cAccepted = c.Until([](const Frame& f) { return FlagIs(f, 29, 203); });
    ASSERT_TRUE(cAccepted.has_value()) << c.Printed();
    EXPECT_EQ(U16(cAccepted->body, 0), 6976);
    EXPECT_EQ(Taken(a), std::make_optional(std::make_pair(kFlagGuildB, 0u))) << a.Printed();
    const auto looks = [&] {
        return LookOf(a, seen, flag, {tw::kFlagId, tw::kFlagAId}) == tw::kFlagId &&
               LookOf(a, seen, portal, {tw::kPortalId, tw::kPortalAId}) == tw::kPortalId &&
               LookOf(a, seen, gateA, {tw::kGateId, tw::kGateOpenId}) == tw::kGateId;
    };
    if (!looks()) a.Until([&](const Frame&) { return looks(); }, 20000);
    EXPECT_TRUE(looks()) << a.Printed();
}

} // namespace

}  // namespace guild_tournament_flag_process_test
