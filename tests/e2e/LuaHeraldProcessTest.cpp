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

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/LuaHerald.h"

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

} // namespace
