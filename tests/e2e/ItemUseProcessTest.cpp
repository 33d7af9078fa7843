// Item use over the real zoneserver: Aldric, below his maximum HP, uses his
// HP potion: the cast ends (12/26), the database peer takes one of the stack
// (13/62), the client hears 12/22 1792 with the potion's id and his HP rises
// by the potion's 100; a second client sees the use (12/41). A use during the
// cast is refused (1806); a refusing database keeps the stack and its code
// reaches the client; the last potion goes by 13/63. The roar is answered
// once its item was consumed; a length past its body spends nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/SkillTables.h"

namespace item_use_process_test {

namespace {

using namespace zone_e2e;
namespace iu = worldgen::itemuse;

constexpr uint8_t kPotionSlot = 0;  // the sample characters' potions: 5 + n
constexpr uint8_t kRoarSlot = 17;   // Aldric's three roars
constexpr uint32_t kLowHP = 20;

class ItemUseProcess : public ZoneProcess {
protected:
    static std::string UseBody(uint8_t slot) {
        std::string b;
        b.push_back(char(slot));
        b.push_back(char(9));
        return b;
    }
    // The 12/22 answer: {code, item id, box}.
    static std::optional<Frame> UseAnswer(Player& p, int timeoutMs = 15000) {
        return p.Until([](const Frame& f) { return f.command == Command(12, 22); }, timeoutMs);
    }
    std::optional<uint32_t> StoredPotions(uint32_t charNo) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == kPotionSlot && i.itemID == iu::kPotion) return peers::StoredLot(i);
        return std::nullopt;
    }
    void LowHP() {
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.hp = kLowHP;
        });
    }
    // The HP the client was last told (9/14) within the wait.
    static std::optional<uint32_t> HPTold(Player& p, uint32_t atLeast, int timeoutMs = 10000) {
        std::optional<Frame> f = p.Until(
            [&](const Frame& g) { return g.command == Command(9, 14) && g.body.size() >= 4 && U32(g.body, 0) >= atLeast; },
            timeoutMs);
        if (!f) return std::nullopt;
        return U32(f->body, 0);
    }
};

TEST_F(ItemUseProcess, APotionUsedEndToEndHealsAndLeavesTheStoreOneFewer) {
    ASSERT_NO_FATAL_FAILURE(LowHP());
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    ASSERT_EQ(StoredPotions(charNo), std::optional<uint32_t>(5));
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kPotionSlot)));
    // Again while the first cast runs: refused, nothing else changes.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kPotionSlot)));
    std::optional<Frame> busy = UseAnswer(a);
    ASSERT_TRUE(busy && busy->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(busy->body, 0), 1806);
    EXPECT_EQ(U16(busy->body, 2), iu::kPotion);
    EXPECT_EQ(uint8_t(busy->body[4]), 9);

    EXPECT_TRUE(a.Until([](const Frame& f) { return f.command == Command(12, 26); }, 15000)) << a.Printed();
    std::optional<Frame> done = UseAnswer(a);
    ASSERT_TRUE(done && done->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 1792);
    EXPECT_EQ(U16(done->body, 2), iu::kPotion);
    EXPECT_EQ(HPTold(a, kLowHP + iu::kPotionHeal), std::optional<uint32_t>(kLowHP + iu::kPotionHeal)) << a.Printed();
    EXPECT_EQ(StoredPotions(charNo), std::optional<uint32_t>(4));
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 1u);

    // The potion is shown: the other player sees who used which item.
    std::optional<Frame> shown = b.Until([](const Frame& f) { return f.command == Command(12, 41); });
    ASSERT_TRUE(shown && shown->body.size() == 12) << b.Printed();
    EXPECT_EQ(U16(shown->body, 0), a.handle);
    EXPECT_EQ(U16(shown->body, 10), iu::kPotion);
}

TEST_F(ItemUseProcess, ARefusingDatabaseKeepsTheStackAndTheLastPotionGoesWhole) {
    ASSERT_NO_FATAL_FAILURE(LowHP());
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    // Aldric keeps a single potion.
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    for (peers::StoredItem& i : items.items)
        if (i.box == 9 && i.slot == kPotionSlot) i.attributes = {1};
    local_->Items().Put(charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    local_->ItemPlay().RefuseWith(1799);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kPotionSlot)));
    std::optional<Frame> refused = UseAnswer(a);
    ASSERT_TRUE(refused && refused->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 1799);
    EXPECT_EQ(StoredPotions(charNo), std::optional<uint32_t>(1));
    local_->ItemPlay().RefuseWith(0);

    // The last one goes whole (13/63) and the cell is empty afterwards: 1795.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kPotionSlot)));
    std::optional<Frame> done = UseAnswer(a);
    ASSERT_TRUE(done && done->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 1792) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 63)), 2u);
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 0u);
    EXPECT_EQ(StoredPotions(charNo), std::nullopt);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kPotionSlot)));
    std::optional<Frame> empty = UseAnswer(a);
    ASSERT_TRUE(empty && empty->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(empty->body, 0), 1795);
}

TEST_F(ItemUseProcess, RequestsOutsideTheBoxOrWithACorruptStackAreRefused) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    // A stack above the item's maximum (99).
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    for (peers::StoredItem& i : items.items)
        if (i.box == 9 && i.slot == kPotionSlot) i.attributes = {100};
    local_->Items().Put(charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    struct Case {
        uint8_t slot, box;
        uint16_t code;
    };
    // The slot is compared with the box's capacity (144), not its usable size.
    const Case cases[] = {{143, 9, 1795}, {144, 9, 1794}, {kPotionSlot, 7, 1794}, {kPotionSlot, 9, 1794}};
    for (const Case& c : cases) {
        std::string body{char(c.slot), char(c.box)};
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), body));
        std::optional<Frame> f = UseAnswer(a);
        ASSERT_TRUE(f && f->body.size() >= 5) << a.Printed();
        EXPECT_EQ(U16(f->body, 0), c.code) << int(c.slot) << " " << int(c.box);
        EXPECT_EQ(uint8_t(f->body[4]), c.box);
    }
    EXPECT_EQ(DatabaseGot(Command(13, 62)) + DatabaseGot(Command(13, 63)), 0u);
}

TEST_F(ItemUseProcess, ARoarIsAnsweredOnceItsItemIsSpent) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const std::string message = "Hear me!";
    std::string body;
    body.push_back(char(kRoarSlot));
    body.push_back(char(message.size()));
    body += message;
    // A length past the body is refused before anything is spent.
    std::string bad = body.substr(0, 4);
    bad[1] = char(100);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 75), bad));
    std::optional<Frame> refused = a.Until([](const Frame& f) { return f.command == Command(8, 76); });
    ASSERT_TRUE(refused && refused->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 1794);

    ASSERT_TRUE(a.client->SendScrambled(Command(8, 75), body));
    std::optional<Frame> used = UseAnswer(a);
    ASSERT_TRUE(used && used->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792);
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 1u);
    std::optional<Frame> done = a.Until([](const Frame& f) { return f.command == Command(8, 76); }, 15000);
    ASSERT_TRUE(done && done->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 1792);
    peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
    for (const peers::StoredItem& i : items.items)
        if (i.box == 9 && i.slot == kRoarSlot) { EXPECT_EQ(peers::StoredLot(i), 2u); }
}

// A scroll named for a skill Aldric has not learned: the cast, the database
// takes the scroll, then the learning goes to the database (18/1) and its
// answer teaches the skill (18/4). A second scroll is refused before the
// cast: the skill is learned (1803).
TEST_F(ItemUseProcess, ASkillScrollTeachesItsSkillOnceTheDatabaseAgrees) {
    constexpr uint8_t kScrollSlot = 19;
    constexpr uint16_t kScroll = iu::kSkillScroll;
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    items.items.push_back({9, kScrollSlot, 0x0123456789ABCDEFull, kScroll, {0}});
    items.items.push_back({9, kScrollSlot + 1u, 0x0123456789ABCDF0ull, kScroll, {0}});
    local_->Items().Put(charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kScrollSlot)));
    std::optional<Frame> done = UseAnswer(a);
    ASSERT_TRUE(done && done->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 1792);
    std::optional<Frame> learned = a.Until([](const Frame& f) { return f.command == Command(18, 4); }, 15000);
    ASSERT_TRUE(learned && learned->body.size() >= 3) << a.Printed();
    EXPECT_EQ(U16(learned->body, 0), worldgen::skills::kGuardAura);
    EXPECT_EQ(uint8_t(learned->body[2]), 0);
    EXPECT_EQ(DatabaseGot(Command(18, 1)), 1u);

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kScrollSlot + 1)));
    std::optional<Frame> again = UseAnswer(a);
    ASSERT_TRUE(again && again->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(again->body, 0), 1803);
    EXPECT_EQ(DatabaseGot(Command(18, 1)), 1u);
}

// The active-skill book fires its skill at once: refusals (a handle naming
// nothing, a point out of reach) spend nothing; at his own feet the cast
// starts (12/79 12584) and the database takes the book (13/63).
TEST_F(ItemUseProcess, AnActiveSkillBookFiresAtOnceAndItsRefusalsSpendNothing) {
    constexpr uint8_t kBookSlot = 19;
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    items.items.push_back({9, kBookSlot, 0x0123456789ABCDEFull, iu::kActiveSkillBook, {1, 0}});  // a 16-bit lot
    local_->Items().Put(charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const int32_t x = int32_t(Character(0).x), y = int32_t(Character(0).y);
    auto fire = [&](uint16_t target, int32_t px, int32_t py) {
        std::string b(11, '\0');
        b[0] = char(kBookSlot);
        b[1] = char(target), b[2] = char(target >> 8);
        for (int i = 0; i < 4; ++i) b[size_t(3 + i)] = char(uint32_t(px) >> (8 * i)), b[size_t(7 + i)] = char(uint32_t(py) >> (8 * i));
        EXPECT_TRUE(a.client->SendScrambled(Command(12, 78), b));
        std::optional<Frame> f = a.Until([](const Frame& g) { return g.command == Command(12, 79); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : uint16_t(0);
    };
    struct Case {
        uint16_t target;
        int32_t dx;
        uint16_t code;
    };
    const Case refused[] = {{0x7FF0, 0, 12591}, {0xFFFF, 600, 12594}};
    for (const Case& c : refused) EXPECT_EQ(fire(c.target, x + c.dx, y), c.code) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 63)), 0u);
    EXPECT_EQ(fire(0xFFFF, x, y), 12584) << a.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 63)) == 1u; }));
}

TEST(ItemUseRunWorld, TheTestClientUsesAPotion) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    const int base = zone_test::WorldPortBase();
    ASSERT_TRUE(zone_test::MakeServerWorld(base, &world));
    zone_e2e::RunWorld running(build, world);
    ASSERT_TRUE(running.Up());
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
    std::string printed;
    ASSERT_TRUE(running.LogIn(store.Characters().front().id, dir.path() / "client.txt", &printed,
                              "--send 12/21:0009"))
        << printed;
    EXPECT_NE(printed.find("-> 12/21"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<- 12/22"), std::string::npos) << printed;
}

} // namespace

}  // namespace item_use_process_test
