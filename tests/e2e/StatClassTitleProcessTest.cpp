// Stat points, the class exchange and titles over the real zoneserver, with
// the local world's database playing the items they consume: a point is
// spent and taken back with the stat-reset item (the last of its stack);
// a fighter trades his class-change item for his partner class and is
// logged out to load again; a title granted and chosen is shown to the
// player beside and comes back with the next login. The clock runs ten
// times faster (the ten-second title cool-down, the logout after the
// exchange).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "foundation/BinaryTableWriter.h"
#include "item/ItemTableRows.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "tools/worldgen/StatClassItems.h"
#include "tools/worldgen/TitleTables.h"

namespace stat_class_title_process_test {

namespace {

using namespace zone_e2e;
namespace T = worldgen::titles;
namespace I = worldgen::statitems;

constexpr uint16_t kResetSlot = 3, kExchangeSlot = 5;
constexpr uint64_t kResetRegNo = 0x52000001, kExchangeRegNo = 0x52000002;

std::string Byte(int v) { return std::string(1, char(v)); }

class StatClassTitleProcess : public FastClockProcess {
protected:
    // The first character holds these items and nothing else.
    void GiveItems(std::initializer_list<peers::StoredItem> list) {
        peers::CharacterItems items;
        items.money = 1000;
        std::string error;
        for (const peers::StoredItem& i : list) ASSERT_TRUE(items.Add(i, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    static std::optional<Frame> Next(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; });
    }
    static uint16_t Code(const std::optional<Frame>& f) { return f && f->body.size() >= 2 ? U16(f->body, 0) : 0; }
};

TEST_F(StatClassTitleProcess, APointIsSpentAndTakenBackWithTheLastResetItem) {
    Start();
    ASSERT_NO_FATAL_FAILURE(GiveItems({{9, kResetSlot, kResetRegNo, I::kFreeStatReset, {1}}}));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // Nothing to take back yet: the item is there, the counter is 0.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 98), Byte(0)));
    EXPECT_EQ(Code(Next(a, Command(4, 103))), 2757) << a.Printed();
    // A bad index; then a point on STR, the database holding its answer:
    // a second request meanwhile is refused.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 92), Byte(7)));
    EXPECT_EQ(Code(Next(a, Command(4, 97))), 2755) << a.Printed();
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 92), Byte(0)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 209)) == 1; }));
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 92), Byte(1)));
    EXPECT_EQ(Code(Next(a, Command(4, 97))), 2759) << a.Printed();
    local_->ItemPlay().Release();
    std::optional<Frame> raised = Next(a, Command(4, 95));
    ASSERT_TRUE(raised) << a.Printed();
    EXPECT_EQ(raised->body, Byte(0));
    EXPECT_EQ(DatabaseGot(Command(4, 209)), 1u);

    // Taken back: the item's cell goes with the database's answer.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 98), Byte(0)));
    std::optional<Frame> lowered = Next(a, Command(4, 101));
    ASSERT_TRUE(lowered) << a.Printed();
    EXPECT_EQ(lowered->body, Byte(0));
    const auto sets = local_->GameDB().FramesOf(Command(4, 209));
    ASSERT_EQ(sets.size(), 2u);
    const std::string& set = sets[1].frame.body;
    ASSERT_EQ(set.size() + 2, 29u);
    EXPECT_EQ(set.substr(7, 5), std::string(5, '\0'));
    EXPECT_EQ(uint8_t(set[14]), 1);  // the item is consumed
    EXPECT_EQ(uint8_t(set[15]), 1);  // and its cell deleted
    EXPECT_EQ(U32(set, 16), kResetRegNo);
    EXPECT_EQ(U16(set, 24), I::kFreeStatReset);
    EXPECT_FALSE(Item(kResetRegNo).has_value());
    // No item left: refused before the counter is looked at.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 98), Byte(0)));
    EXPECT_EQ(Code(Next(a, Command(4, 103))), 2758) << a.Printed();
}

TEST_F(StatClassTitleProcess, AFighterTradesHisItemForThePartnerClassAndLoadsAgain) {
    // Fighters and clever fighters are partners in this world.
    BinaryTableWriter writer = BinaryTableWriter::For<UseClassTypeInfo>();
    for (UseClassTypeInfo row : worldgen::item_rules::UseClassRows()) {
        if (DataBoxField::U32(&row, 0) == 5) row = worldgen::item_rules::UseClassRow({5, {1, 2}});
        writer.btw_AddRow(row);
    }
    ASSERT_TRUE(writer.btw_Write((world_.root / "9Data" / "Orvel" / UseClassTypeInfo::kFile).string()));
    Start();
    ASSERT_EQ(Character(0).classId, 1);
    ASSERT_NO_FATAL_FAILURE(GiveItems({{9, kExchangeSlot, kExchangeRegNo, I::kClassChange, {3}}}));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // An empty slot first, then the item.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 94), Byte(kExchangeSlot + 1)));
    EXPECT_EQ(Code(Next(a, Command(12, 95))), 13956) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 94), Byte(kExchangeSlot)));
    EXPECT_EQ(Code(Next(a, Command(12, 95))), 13952) << a.Printed();
    const auto orders = local_->GameDB().FramesOf(Command(13, 189));
    ASSERT_EQ(orders.size(), 1u);
    const std::string& order = orders[0].frame.body;
    ASSERT_GE(order.size() + 2, 43u);
    EXPECT_EQ(U32(order, 0), Character(0).charNo);
    EXPECT_EQ(U16(order, 4), a.handle);
    EXPECT_EQ(U32(order, 6), kExchangeRegNo);
    EXPECT_EQ(U16(order, 14), I::kClassChange);
    EXPECT_EQ(U32(order, 16), 2u);     // a stack of 3 leaves 2
    EXPECT_EQ(uint8_t(order[26]), 2);  // the partner class
    EXPECT_EQ(order.size() + 2, 43 + 2 * size_t(U32(order, 37)));

    // Logged out 30 ticks later, to load again as a clever fighter.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 49)) == 1; }));
    EXPECT_TRUE(a.client->Peer().WaitClosed(10000));
    std::optional<peers::StoredItem> left = Item(kExchangeRegNo);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->attributes, std::vector<uint8_t>{2});
    peers::StoredCharacter now;
    ASSERT_TRUE(local_->StoredNow(Character(0).charNo, &now));
    EXPECT_EQ(now.classId, 2);
    Player again = Enter(Character(0).id);
    EXPECT_NE(again.handle, 0xFFFF);
}

TEST_F(StatClassTitleProcess, ATitleChosenIsShownBesideAndComesBackWithTheNextLogin) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value()) << b.Printed();

    const std::string text = "hello";
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 30), Byte(int(text.size())) + text));
    std::optional<Frame> granted = Next(a, Command(24, 4));
    ASSERT_TRUE(granted) << a.Printed();
    EXPECT_EQ(granted->body, Byte(T::kShout) + Byte(0 | 2 << 6));
    // A level not owned, then the one granted.
    ASSERT_TRUE(a.client->SendScrambled(Command(24, 1), Byte(T::kShout) + Byte(1) + Byte(0) + Byte(0)));
    std::optional<Frame> refused = Next(a, Command(24, 2));
    ASSERT_TRUE(refused && refused->body.size() == 6) << a.Printed();
    EXPECT_EQ(U16(refused->body, 4), 2562);
    ASSERT_TRUE(a.client->SendScrambled(Command(24, 1), Byte(T::kShout) + Byte(0) + Byte(7) + Byte(0)));
    std::optional<Frame> chosen = Next(a, Command(24, 2));
    ASSERT_TRUE(chosen && chosen->body.size() == 6) << a.Printed();
    EXPECT_EQ(U16(chosen->body, 4), 2561);
    std::optional<Frame> shown = Next(b, Command(24, 3));
    ASSERT_TRUE(shown) << b.Printed();
    const std::string expected{char(a.handle & 0xFF), char(a.handle >> 8), char(T::kShout), 0, 7, 0};
    EXPECT_EQ(shown->body, expected);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(24, 8)) == 1; }));

    // Out and in again: the block brings the level back, current.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 113)));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(a.client->SendScrambled(Command(3, 24)));
    ASSERT_TRUE(a.client->Peer().WaitClosed(10000));
    Player again = Connect(Character(0).id);
    ASSERT_TRUE(again.client);
    std::optional<Frame> block = Next(again, Command(4, 73));
    ASSERT_TRUE(block) << again.Printed();
    ASSERT_GE(block->body.size(), 6u);
    EXPECT_EQ(uint8_t(block->body[0]), T::kShout);
    EXPECT_EQ(uint8_t(block->body[1]), 0);
    EXPECT_EQ(U16(block->body, 2), 7);
    const size_t pairs = U16(block->body, 4);
    ASSERT_EQ(block->body.size(), 6 + 2 * pairs);
    bool current = false;
    for (size_t i = 0; i < pairs; ++i)
        current |= uint8_t(block->body[6 + 2 * i]) == T::kShout && uint8_t(block->body[7 + 2 * i]) == (0 | 3 << 6);
    EXPECT_TRUE(current) << "pairs " << pairs;
}

} // namespace

}  // namespace stat_class_title_process_test
