// A kingdom quest won over the real zoneserver: the world manager lists A
// for side 1; the gate links A to side 1's entry point and the map login
// tells him his side (22/58 with 1). A kills both slimes: a kill count
// (22/34) comes with the first, and once none stands the film ends the quest
// as won (22/18; 1/66 with the success flag), pays A the row's chest through
// the database (22/21) and tells the world manager (22/16), whose own
// destroy (22/17) leaves the map free for the next quest.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "tools/peers/KingdomQuestPlay.h"
#include "tools/worldgen/KingdomQuestWorld.h"

namespace kingdom_quest_win_process_test {

namespace {

using namespace zone_e2e;
namespace kqw = worldgen::kq;

constexpr uint16_t kSlime = 1;

class KingdomQuestWinProcess : public ZoneProcess {
protected:
    static peers::KQRecord Hunt(int32_t handle) {
        peers::KQRecord r;
        r.handle = handle;
        r.number = 6;
        r.minutes = 30;
        r.questId = 9;
        r.rewardId = kqw::kRewardId;
        r.requiredKills = 1;
        r.indexMap = kqw::kMap;
        r.fieldMap = kqw::kMap;
        r.scenario = kqw::kScenario;
        r.argument = "1200";
        r.side0X = kqw::kSide0X, r.side0Y = kqw::kSide0Y;
        r.side1X = kqw::kSide1X, r.side1Y = kqw::kSide1Y;
        return r;
    }
    size_t LogGot(uint16_t command) { return local_->GameLog().FramesOf(command).size(); }
};

TEST_F(KingdomQuestWinProcess, ASide1PlayerKillsBothSlimesAndWins) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const int32_t handle = 7101;
    const peers::KQRecord hunt = Hunt(handle);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) == 1; }));
    ASSERT_EQ(U16(local_->WorldManager().FramesOf(Command(22, 14))[0].frame.body, 4), 2433);

    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQStart(hunt, {{Character(0).charNo, 1}})));
    std::optional<Frame> landed = a.Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
    ASSERT_TRUE(landed.has_value()) << a.Printed();
    // The start map's own slimes (how many have spawned depends on the
    // machine's speed) were shown before the move: only what follows counts.
    const size_t onField = a.got.size();
    EXPECT_EQ(int32_t(U32(landed->body, 2)), kqw::kSide1X);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), kqw::kSide1Y);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    std::optional<Frame> side = a.Until([](const Frame& f) { return f.command == Command(22, 58); }, 20000);
    ASSERT_TRUE(side.has_value()) << a.Printed();
    ASSERT_GE(side->body.size(), 1u);
    EXPECT_EQ(uint8_t(side->body[0]), 1);

    // Both slimes, as the map shows them; each is chased and hit until it
    // falls.
    std::set<uint16_t> slimes, dead;
    std::map<uint16_t, std::pair<int32_t, int32_t>> at;
    bool counted = false, won = false;
    int32_t ax = kqw::kSide1X, ay = kqw::kSide1Y;
    auto watch = [&](const Frame& f) {
        // Every slime of a single (7/8) or batch (7/9) brief.
        auto shown = [&](size_t o) {
            if (o + kMobBriefSize > f.body.size() || U16(f.body, o + 3) != kSlime) return;
            const uint16_t s = U16(f.body, o);
            if (slimes.insert(s).second) at[s] = {I32(f.body, o + 5), I32(f.body, o + 9)};
        };
        if (f.command == Command(7, 8)) shown(0);
        if (f.command == Command(7, 9) && !f.body.empty())
            for (size_t i = 0; i < uint8_t(f.body[0]); ++i) shown(1 + i * kMobBriefSize);
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 &&
            slimes.count(U16(f.body, 0)))
            at[U16(f.body, 0)] = {I32(f.body, 10), I32(f.body, 14)};
        if (f.command == Command(9, 74) && f.body.size() == 4 && slimes.count(U16(f.body, 0))) dead.insert(U16(f.body, 0));
        if (f.command == Command(22, 34)) counted = true;
        if (f.command == Command(22, 18)) won = true;
        return false;
    };
    for (size_t i = onField; i < a.got.size(); ++i) watch(a.got[i]);
    a.Until([&](const Frame& f) { return watch(f), slimes.size() == 2; }, 20000);
    ASSERT_EQ(slimes.size(), 2u) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    for (uint16_t s : slimes) {
        for (int tries = 0; tries < 40 && !dead.count(s); ++tries) {
            const auto [sx, sy] = at[s];
            if (ax != sx - 60 || ay != sy) {
                ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(ax, ay, sx - 60, sy)));
                ax = sx - 60, ay = sy;
                a.Until([&](const Frame& f) { return watch(f), dead.count(s) > 0; }, 1500);
            }
            ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(s)));
            ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
            a.Until([&](const Frame& f) { return watch(f), dead.count(s) > 0; }, 3000);
        }
        ASSERT_TRUE(dead.count(s)) << a.Printed();
    }
    EXPECT_TRUE(counted || a.Until([&](const Frame& f) { return watch(f), counted; }, 10000).has_value())
        << a.Printed();
    EXPECT_TRUE(won || a.Until([&](const Frame& f) { return watch(f), won; }, 30000).has_value()) << a.Printed();

    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogGot(Command(1, 66)) >= 1; }));
    const Frame result = local_->GameLog().FramesOf(Command(1, 66))[0].frame;
    ASSERT_EQ(result.body.size(), 31u);
    EXPECT_EQ(int32_t(U32(result.body, 26)), handle);
    EXPECT_EQ(uint8_t(result.body[30]), 1);
    // A made the kills the row asks for: his chest goes to the database.
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(22, 21)) == 1; }));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 16)) == 1; }));

    // The world manager's own destroy freed the map: the quest is made anew.
    bool remade = false;
    for (int tries = 0; tries < 10 && !remade; ++tries) {
        const size_t n = WorldManagerGot(Command(22, 14));
        ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) > n; }));
        remade = U16(local_->WorldManager().FramesOf(Command(22, 14)).back().frame.body, 4) == 2433;
    }
    EXPECT_TRUE(remade);
}

} // namespace

}  // namespace kingdom_quest_win_process_test
