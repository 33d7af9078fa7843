// The herald's script played over the real zoneserver and the local world:
// a click opens its server menu of three items; each answer runs the
// herald's function of that item, whose messages reach the one player, the
// players around or the whole map, and whose reward reaches the database
// and stays in the store; "help" said near it brings the speaker alone a
// dialog box.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/LuaHerald.h"

namespace lua_herald_process_test {

namespace {

using namespace zone_e2e;
namespace herald = worldgen::luaherald;

class LuaHeraldProcess : public ZoneProcess {
protected:
    static void Say(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    static std::optional<Frame> Wait(Player& p, uint16_t command, size_t minimum = 0) {
        return p.Until([&](const Frame& f) { return f.command == command && f.body.size() >= minimum; }, 15000);
    }
    // The first frame of the command received since frame `from`, waiting for it when none came yet.
    static std::optional<Frame> Since(Player& p, size_t from, uint16_t command, size_t minimum = 0) {
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == command && p.got[i].body.size() >= minimum) return p.got[i];
        return Wait(p, command, minimum);
    }
    static void Answer(Player& p, uint8_t item) {
        ASSERT_TRUE(p.client->SendScrambled(Command(15, 2), std::string(1, char(item))));
    }
    bool StoreHoldsReward(uint32_t charNo) {
        std::optional<peers::CharacterItems> items = local_->Items().Get(charNo);
        if (!items) return false;
        for (const peers::StoredItem& i : items->items)
            if (i.box == 2 && i.itemID == herald::kRewardItemId) return true;
        return false;
    }
};

TEST_F(LuaHeraldProcess, AClickOpensTheMenuWhoseItemsRunTheHeraldsScript) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 100, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 150, herald::kY + 50));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t handle = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (handle = MonsterShown(f, herald::kHerald)) != 0xFFFF; }, 20000))
        << a.Printed();
    std::string click(2, '\0');
    std::memcpy(click.data(), &handle, 2);

    // The click: 15/1 with three items. The script's first round names its
    // click function, so a click before it goes unanswered: click again.
    std::optional<Frame> menu;
    for (int tries = 0; tries < 10 && !menu; ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), click));
        menu = a.Until([](const Frame& f) { return f.command == Command(15, 1); }, 2000);
    }
    ASSERT_TRUE(menu.has_value()) << a.Printed() << LogsOfZone();
    ASSERT_GE(menu->body.size(), 142u);
    EXPECT_EQ(std::string(menu->body.c_str()), herald::kMenuTitle);
    EXPECT_EQ(uint8_t(menu->body[141]), 3);
    EXPECT_EQ(menu->body.size(), 142u + 3 * 33);

    // "Message": a script message, one map mark and a timer, to A alone.
    ASSERT_NO_FATAL_FAILURE(Answer(a, 0));
    std::optional<Frame> message = Wait(a, Command(8, 121), 39);
    ASSERT_TRUE(message.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U16(message->body, 0), handle);
    EXPECT_EQ(std::string(message->body.c_str() + 2), herald::kMessage);
    EXPECT_EQ(message->body.substr(39), herald::kMessageText);
    std::optional<Frame> mark = Wait(a, Command(27, 23), 2);
    ASSERT_TRUE(mark.has_value()) << a.Printed();
    ASSERT_EQ(mark->body.size(), 2u + 15);
    EXPECT_EQ(U16(mark->body, 0), 1);
    EXPECT_EQ(uint8_t(mark->body[12]), herald::kMarkIconCode);
    std::optional<Frame> timer = Wait(a, Command(27, 22), 2);
    ASSERT_TRUE(timer.has_value()) << a.Printed();
    EXPECT_EQ(U16(timer->body, 0), herald::kTimer);

    // "Score": the score line and the effect to A, the chat to both.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), click));
    ASSERT_TRUE(Wait(a, Command(15, 1)).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(Answer(a, 1));
    std::optional<Frame> score = Wait(a, Command(22, 54), 8);
    ASSERT_TRUE(score.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U32(score->body, 0), herald::kScore1);
    EXPECT_EQ(U32(score->body, 4), herald::kScore2);
    std::optional<Frame> effect = Wait(a, Command(8, 119), 4);
    ASSERT_TRUE(effect.has_value()) << a.Printed();
    EXPECT_EQ(U32(effect->body, 0), herald::kEffect);
    for (Player* p : {&a, &b}) {
        std::optional<Frame> chat = Wait(*p, Command(27, 17), 35);
        ASSERT_TRUE(chat.has_value()) << p->Printed();
        EXPECT_EQ(std::string(chat->body.c_str()), herald::kChat);
        EXPECT_EQ(U16(chat->body, 33), handle);
    }

    // "Reward": 13/77 at the database, the herb kept on A's reward page, and
    // the notice to both.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), click));
    ASSERT_TRUE(Wait(a, Command(15, 1)).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(Answer(a, 2));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 77)) == 1; })) << LogsOfZone();
    for (Player* p : {&a, &b}) {
        std::optional<Frame> notice = Wait(*p, Command(8, 17), 1);
        ASSERT_TRUE(notice.has_value()) << p->Printed();
        EXPECT_NE(notice->body.find(herald::kNotice), std::string::npos);
    }
    const uint32_t charNo = Character(0).charNo;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return StoreHoldsReward(charNo); }));

    // B got none of A's one-player packets.
    b.Until([](const Frame&) { return false; }, 1000);
    for (uint16_t command : {Command(8, 121), Command(27, 23), Command(27, 22), Command(22, 54), Command(8, 119)})
        EXPECT_FALSE(b.Saw(command)) << command << b.Printed();

    // "help": the dialog to A alone.
    ASSERT_NO_FATAL_FAILURE(Say(a, herald::kHelpWord));
    std::optional<Frame> dialog = Wait(a, Command(27, 12), 3);
    ASSERT_TRUE(dialog.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U16(dialog->body, 0), herald::kHerald);
    EXPECT_EQ(dialog->body.substr(3), herald::kDialogText);
    b.Until([](const Frame&) { return false; }, 1000);
    EXPECT_FALSE(b.Saw(Command(27, 12))) << b.Printed();

    // After logout the store still holds the reward.
    a.client.reset();
    b.Until([](const Frame&) { return false; }, 1000);
    EXPECT_TRUE(StoreHoldsReward(charNo));
}

// Saying "scores" near the herald: the board and the ranking table to the
// speaker, the result list to the players of the map, the top list (three of
// its five entries) to each listed player with his own index and figures.
// "camera": the camera packet, fog and timers to the map, the speaker's
// casting bar seen by the player near, which his jump cancels; "still" puts
// the camera back.
TEST_F(LuaHeraldProcess, ScoresAndTheCameraReachThePlayersOfTheMap) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 100, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 150, herald::kY + 50));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t handle = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (handle = MonsterShown(f, herald::kHerald)) != 0xFFFF; }, 20000))
        << a.Printed();

    // The chat trigger is registered at the herald's first round: say it again.
    std::optional<Frame> board;
    for (int tries = 0; tries < 10 && !board; ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(a, herald::kScoresWord));
        board = a.Until([](const Frame& f) { return f.command == Command(22, 60); }, 2000);
    }
    ASSERT_TRUE(board.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(board->body, std::string(reinterpret_cast<const char*>(herald::kBoard), 6));
    std::optional<Frame> ranking = Wait(a, Command(27, 32), 1000);
    ASSERT_TRUE(ranking.has_value()) << a.Printed();
    EXPECT_EQ(ranking->body.size(), 1000u);
    EXPECT_EQ(uint8_t(ranking->body[0]), 1);
    EXPECT_EQ(std::string(ranking->body.substr(1, 20).c_str()), Character(0).id);
    EXPECT_EQ(U32(ranking->body, 21), herald::kRankingScore);
    EXPECT_EQ(ranking->body.substr(500), std::string(500, '\0'));

    const std::string names[2] = {Character(0).id, Character(1).id};
    for (Player* p : {&a, &b}) {
        std::optional<Frame> result = Wait(*p, Command(22, 20), 5);
        ASSERT_TRUE(result.has_value()) << p->Printed() << LogsOfZone();
        ASSERT_EQ(uint8_t(result->body[0]), 2);
        ASSERT_EQ(result->body.size(), 5u + 2 * 38);
        std::vector<std::string> listed;
        for (size_t i = 0; i < 2; ++i) {
            const size_t at = 5 + 38 * i;
            listed.emplace_back(result->body.substr(at, 20).c_str());
            EXPECT_EQ(uint8_t(result->body[at + 20]) & 0x7F, int(i + 1)) << "the place";
            EXPECT_EQ(U32(result->body, at + 22), uint32_t(herald::kKill + 500));
            EXPECT_EQ(U32(result->body, at + 26), uint32_t(herald::kDeath));
            const uint32_t random = U32(result->body, at + 30);
            EXPECT_LT(random, 10u);
            EXPECT_EQ(U32(result->body, at + 34), uint32_t(herald::kKill + 500 - herald::kDeath) + random);
        }
        EXPECT_TRUE((listed == std::vector<std::string>{names[0], names[1]} ||
                     listed == std::vector<std::string>{names[1], names[0]}));
    }
    int ownIndex[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        Player& p = k == 0 ? a : b;
        std::optional<Frame> top = Wait(p, Command(22, 33), 18);
        ASSERT_TRUE(top.has_value()) << p.Printed() << LogsOfZone();
        EXPECT_EQ(uint8_t(top->body[0]), herald::kTopMaximum) << "three of five entries";
        ASSERT_EQ(top->body.size(), 18u + 32 * herald::kTopMaximum);
        EXPECT_EQ(U32(top->body, 1), uint32_t(herald::kTopBonus));
        ownIndex[k] = uint8_t(top->body[5]);
        ASSERT_LT(ownIndex[k], 2);
        EXPECT_EQ(std::string(top->body.substr(18 + 32 * size_t(ownIndex[k]), 20).c_str()), names[k]);
        EXPECT_EQ(U32(top->body, 6), uint32_t(herald::kKill));
        EXPECT_EQ(U32(top->body, 10), uint32_t(herald::kDeath));
        EXPECT_EQ(U32(top->body, 14), uint32_t(herald::kKill - herald::kDeath + herald::kTopBonus));
        EXPECT_EQ(std::string(top->body.substr(18 + 64, 20).c_str()), "Nobody");
    }
    EXPECT_NE(ownIndex[0], ownIndex[1]);

    // The camera on the herald, to both.
    const size_t markA = a.got.size(), markB = b.got.size();
    ASSERT_NO_FATAL_FAILURE(Say(a, herald::kCameraWord));
    for (Player* p : {&a, &b}) {
        const size_t mark = p == &a ? markA : markB;
        std::optional<Frame> camera = Since(*p, mark, Command(27, 20), 15);
        ASSERT_TRUE(camera.has_value()) << p->Printed() << LogsOfZone();
        EXPECT_EQ(uint8_t(camera->body[0]), 1);
        EXPECT_EQ(U32(camera->body, 1), uint32_t(herald::kX));
        EXPECT_EQ(U32(camera->body, 5), uint32_t(herald::kY));
        EXPECT_EQ(U16(camera->body, 9), herald::kCameraAngleXZ);
        EXPECT_EQ(U16(camera->body, 11), herald::kCameraAngleY);
        EXPECT_EQ(U16(camera->body, 13), herald::kCameraDist);
        std::optional<Frame> effect = Since(*p, mark, Command(8, 123), 6);
        ASSERT_TRUE(effect.has_value()) << p->Printed();
        EXPECT_EQ(U16(effect->body, 0), handle);
        EXPECT_EQ(U32(effect->body, 2), herald::kObjectEffect);
        std::optional<Frame> fog = Since(*p, mark, Command(27, 14), 3);
        ASSERT_TRUE(fog.has_value()) << p->Printed();
        EXPECT_EQ(uint8_t(fog->body[0]), herald::kFog);
        EXPECT_EQ(U16(fog->body, 1), herald::kFogDepth);
        std::optional<Frame> kqTimer = Since(*p, mark, Command(2, 16), 3);
        ASSERT_TRUE(kqTimer.has_value()) << p->Printed();
        EXPECT_EQ(uint8_t(kqTimer->body[0]), 1);
        EXPECT_EQ(U16(kqTimer->body, 1), herald::kKQTimer);
        std::optional<Frame> timerEnd = Since(*p, mark, Command(27, 34), 4);
        ASSERT_TRUE(timerEnd.has_value()) << p->Printed();
        EXPECT_EQ(U32(timerEnd->body, 0), herald::kTimerEnd);
    }
    std::optional<Frame> bar = Since(a, markA, Command(8, 71), 2);
    ASSERT_TRUE(bar.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U16(bar->body, 0), herald::kBarTime);
    std::optional<Frame> shown = Since(b, markB, Command(8, 116), 34);
    ASSERT_TRUE(shown.has_value()) << b.Printed();
    EXPECT_EQ(U16(shown->body, 0), a.handle);
    EXPECT_EQ(std::string(shown->body.c_str() + 2), herald::kBarText);
    ASSERT_TRUE(Since(a, markA, Command(27, 33), 1).has_value()) << a.Printed();
    std::optional<Frame> arrow = Since(a, markA, Command(27, 30), 8);
    ASSERT_TRUE(arrow.has_value()) << a.Printed();
    EXPECT_EQ(U32(arrow->body, 0), uint32_t(herald::kX));

    // A's jump cancels the bar: 8/72 to him, the emptied caption to B.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 36)));
    ASSERT_TRUE(Wait(a, Command(8, 72)).has_value()) << a.Printed() << LogsOfZone();
    std::optional<Frame> cleared = Wait(b, Command(8, 117), 34);
    ASSERT_TRUE(cleared.has_value()) << b.Printed();
    EXPECT_EQ(U16(cleared->body, 0), a.handle);
    EXPECT_EQ(cleared->body[2], '\0');

    ASSERT_NO_FATAL_FAILURE(Say(a, herald::kStillWord));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> camera = Wait(*p, Command(27, 20), 15);
        ASSERT_TRUE(camera.has_value()) << p->Printed();
        EXPECT_EQ(uint8_t(camera->body[0]), 0);
    }
    for (uint16_t command : {Command(22, 60), Command(27, 32), Command(8, 71), Command(27, 33), Command(27, 30)})
        EXPECT_FALSE(b.Saw(command)) << command << b.Printed();
}

// The camera's type 1 opens the map's view: a player far from the speaker
// hears his chat while it is on, and not before or after "still".
TEST_F(LuaHeraldProcess, TheCameraOpensTheMapsViewUntilItIsPutBack) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 100, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 150, herald::kY + 50));
    ASSERT_NO_FATAL_FAILURE(Place(2, herald::kMap, herald::kX - 3000, herald::kY));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    Player far = Enter(Character(2).id);
    ASSERT_NE(far.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([](const Frame& f) { return MonsterShown(f, herald::kHerald) != 0xFFFF; }, 20000))
        << a.Printed();
    auto heardFromA = [&](Player& p, int ms) {
        return p.Until([&](const Frame& f) { return f.command == Command(8, 2) && U16(f.body, 0) == a.handle; }, ms)
            .has_value();
    };
    ASSERT_NO_FATAL_FAILURE(Say(a, "before"));
    ASSERT_TRUE(heardFromA(b, 15000)) << b.Printed();
    EXPECT_FALSE(heardFromA(far, 1500)) << "out of view";

    // The chat trigger is registered at the herald's first round: say it again.
    std::optional<Frame> camera;
    for (int tries = 0; tries < 10 && !camera; ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(a, herald::kCameraWord));
        camera = far.Until([](const Frame& f) { return f.command == Command(27, 20); }, 2000);
    }
    ASSERT_TRUE(camera.has_value()) << far.Printed() << LogsOfZone();
    EXPECT_EQ(uint8_t(camera->body[0]), 1);
    ASSERT_NO_FATAL_FAILURE(Say(a, "open"));
    EXPECT_TRUE(heardFromA(far, 15000)) << "the whole map is in view" << far.Printed();

    ASSERT_NO_FATAL_FAILURE(Say(a, herald::kStillWord));
    camera = far.Until([](const Frame& f) { return f.command == Command(27, 20); }, 15000);
    ASSERT_TRUE(camera.has_value()) << far.Printed();
    EXPECT_EQ(uint8_t(camera->body[0]), 0);
    ASSERT_NO_FATAL_FAILURE(Say(a, "after"));
    ASSERT_TRUE(heardFromA(b, 15000)) << b.Printed();
    EXPECT_FALSE(heardFromA(far, 1500)) << "out of view again";
}

// Saying "erase" near the herald takes the arrows of every player of the
// map: the store loses them once the database agreed.
TEST_F(LuaHeraldProcess, AnItemErasedOnTheMapLeavesTheStoreOfEveryPlayer) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 100, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 150, herald::kY + 50));
    ASSERT_NO_FATAL_FAILURE(StartWithItems());
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([](const Frame& f) { return MonsterShown(f, herald::kHerald) != 0xFFFF; }, 20000))
        << a.Printed();
    auto holds = [&](int i) {
        std::optional<peers::CharacterItems> items = local_->Items().Get(Character(i).charNo);
        if (!items) return false;
        for (const peers::StoredItem& item : items->items)
            if (item.box == 9 && item.itemID == herald::kEraseItemId) return true;
        return false;
    };
    ASSERT_TRUE(holds(0) && holds(1));
    // The chat trigger is registered at the herald's first round: say it again.
    for (int tries = 0; tries < 10 && (holds(0) || holds(1)); ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(a, herald::kEraseWord));
        peers::ServerPeer::WaitFor([&] { return !holds(0) && !holds(1); }, 2000);
    }
    EXPECT_FALSE(holds(0)) << LogsOfZone();
    EXPECT_FALSE(holds(1)) << LogsOfZone();
}

// Saying "strike" near the herald: its script computes a skill's hit on the
// speaker without applying it, is refused the computation for the speaker
// as attacker, and sets its own attribute and dead delay.
TEST_F(LuaHeraldProcess, ASkillsDamageIsComputedForTheMonsterAndNothingIsApplied) {
    ASSERT_NO_FATAL_FAILURE(Place(0, herald::kMap, herald::kX + 100, herald::kY));
    ASSERT_NO_FATAL_FAILURE(Place(1, herald::kMap, herald::kX + 150, herald::kY + 50));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t handle = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (handle = MonsterShown(f, herald::kHerald)) != 0xFFFF; }, 20000))
        << a.Printed();
    std::optional<Frame> said;
    for (int tries = 0; tries < 10 && !said; ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(a, herald::kStrikeWord));
        said = a.Until([](const Frame& f) {
            return f.command == Command(27, 17) && std::string(f.body.c_str()).rfind(herald::kStrikeWord, 0) == 0;
        }, 2000);
    }
    ASSERT_TRUE(said.has_value()) << a.Printed() << LogsOfZone();
    const std::string text = said->body.c_str();
    // "strike <damage> nil 1 1"
    const size_t first = text.find(' ') + 1, second = text.find(' ', first);
    ASSERT_NE(second, std::string::npos) << text;
    const std::string damage = text.substr(first, second - first);
    ASSERT_FALSE(damage.empty()) << text;
    EXPECT_EQ(damage.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(text.substr(second), " nil 1 1");
    // Nothing was applied: no HP change reached A.
    a.Until([](const Frame&) { return false; }, 1000);
    EXPECT_FALSE(a.Saw(Command(9, 60))) << a.Printed();
}

} // namespace

}  // namespace lua_herald_process_test
