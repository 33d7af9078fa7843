// The quest and kingdom-quest Lua globals against a live kingdom quest over
// the real zoneserver: the world manager makes the sample quest and starts
// it listing A for side 0; B, by the herald on the town map, says "kq" with
// A's handle. The herald's script reads A's team and joining, B's joining
// and the quest's limit, turns team battle on (6/40 to A), ends the quest as
// lost (22/19 to A, 1/66 at the log), hands out the rewards (A made no kill:
// 22/35 with 4356) and tells the world manager (22/16 with the key). Asked
// again once the world manager destroyed the quest, every kingdom-quest
// global finds no quest.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/KingdomQuestPlay.h"
#include "tools/worldgen/KingdomQuestWorld.h"
#include "tools/worldgen/LuaHerald.h"

namespace kq_herald_process_test {

namespace {

using namespace zone_e2e;
namespace kqw = worldgen::kq;
namespace herald = worldgen::luaherald;

class KQHeraldProcess : public ZoneProcess {
protected:
    static peers::KQRecord KQHeraldHunt(int32_t handle) {
        peers::KQRecord r;
        r.handle = handle;
        r.number = 8;
        r.minutes = 30;
        r.questId = 9;
        r.rewardId = kqw::kRewardId;
        r.requiredKills = 1;
        r.indexMap = kqw::kMap;
        r.fieldMap = kqw::kMap;
        r.scenario = kqw::kScenario;
        // The film's own limit lies far beyond the test.
        r.argument = "1200";
        r.side0X = kqw::kSide0X, r.side0Y = kqw::kSide0Y;
        r.side1X = kqw::kSide1X, r.side1Y = kqw::kSide1Y;
        return r;
    }
    static void Say(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    // The herald's next chat line that starts with the word.
    static std::optional<std::string> HeraldSays(Player& p, const std::string& word, size_t from) {
        auto said = [&](const Frame& f) {
            return f.command == Command(27, 17) && std::string(f.body.c_str()).rfind(word + " ", 0) == 0;
        };
        for (size_t i = from; i < p.got.size(); ++i)
            if (said(p.got[i])) return std::string(p.got[i].body.c_str());
        std::optional<Frame> f = p.Until(said, 15000);
        if (!f) return std::nullopt;
        return std::string(f->body.c_str());
    }
    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    size_t LogGot(uint16_t command) { return local_->GameLog().FramesOf(command).size(); }
};

TEST_F(KQHeraldProcess, TheHeraldsScriptReadsAndEndsALiveKingdomQuest) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 900, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 100, herald::kY));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return MonsterShown(f, herald::kHerald) != 0xFFFF; }, 20000))
        << b.Printed();
    // The herald's first round registers its chat trigger: "help" answers once it did.
    std::optional<Frame> dialog;
    for (int tries = 0; tries < 10 && !dialog; ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(b, herald::kHelpWord));
        dialog = b.Until([](const Frame& f) { return f.command == Command(27, 12); }, 2000);
    }
    ASSERT_TRUE(dialog.has_value()) << b.Printed() << LogsOfZone();

    const int32_t key = 7301;
    const peers::KQRecord hunt = KQHeraldHunt(key);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQMake(hunt)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 14)) == 1; }));
    ASSERT_EQ(U16(local_->WorldManager().FramesOf(Command(22, 14))[0].frame.body, 4), 2433);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::KQStart(hunt, {{Character(0).charNo, 0}})));
    std::optional<Frame> landed = a.Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
    ASSERT_TRUE(landed.has_value()) << a.Printed();
    ASSERT_EQ(U16(landed->body, 0), kqw::kMapID);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(22, 58); }, 20000).has_value())
        << a.Printed();
    const size_t aFrom = a.got.size();

    // Team 0, A joined, B did not, 30 minutes; then the result, the reward
    // and the end each answer 1.
    const size_t bFrom = b.got.size();
    ASSERT_NO_FATAL_FAILURE(Say(b, std::string(herald::kQuestWord) + " " + std::to_string(a.handle)));
    std::optional<std::string> said = HeraldSays(b, herald::kQuestWord, bFrom);
    ASSERT_TRUE(said.has_value()) << b.Printed() << LogsOfZone();
    EXPECT_EQ(*said, "kq 0 true false 1800 1 1 1");

    bool teamBattle = false, lost = false, shortOfKills = false;
    auto watch = [&](const Frame& f) {
        if (f.command == Command(6, 40)) teamBattle = true;
        if (f.command == Command(22, 19)) lost = true;
        if (f.command == Command(22, 35) && f.body.size() >= 2 && U16(f.body, 0) == 4356) shortOfKills = true;
        return teamBattle && lost && shortOfKills;
    };
    for (size_t i = aFrom; i < a.got.size(); ++i) watch(a.got[i]);
    if (!(teamBattle && lost && shortOfKills)) a.Until(watch, 15000);
    EXPECT_TRUE(teamBattle) << a.Printed();
    EXPECT_TRUE(lost) << a.Printed();
    EXPECT_TRUE(shortOfKills) << a.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogGot(Command(1, 66)) >= 1; })) << LogsOfZone();
    const Frame result = local_->GameLog().FramesOf(Command(1, 66))[0].frame;
    ASSERT_EQ(result.body.size(), 31u);
    EXPECT_EQ(int32_t(U32(result.body, 26)), key);
    EXPECT_EQ(uint8_t(result.body[30]), 0);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(22, 16)) >= 1; }));
    EXPECT_EQ(int32_t(U32(local_->WorldManager().FramesOf(Command(22, 16))[0].frame.body, 0)), key);

    // The local world manager's destroy (22/17) leaves the map without a
    // quest: nobody joins it, and the limit, the reward and the end find
    // none; the result still goes to the map.
    std::optional<std::string> again;
    for (int tries = 0; tries < 10; ++tries) {
        const size_t from = b.got.size();
        ASSERT_NO_FATAL_FAILURE(Say(b, std::string(herald::kQuestWord) + " " + std::to_string(a.handle)));
        again = HeraldSays(b, herald::kQuestWord, from);
        std::string texts;
        for (const Frame& f : b.got)
            if (f.command == Command(27, 17)) texts += "[" + std::string(f.body.c_str()) + "]";
        ASSERT_TRUE(again.has_value()) << texts << b.Printed() << LogsOfZone();
        if (EndsWith(*again, " nil 1 nil nil")) break;
        b.Until([](const Frame&) { return false; }, 500);
    }
    EXPECT_TRUE(EndsWith(*again, " false nil 1 nil nil")) << *again;
}

} // namespace

}  // namespace kq_herald_process_test
