// Gathering and production over the real zoneserver. On the arena two
// players stand by the sample herb: one without a sickle is refused (2828),
// the one holding it gathers (8/46 2817, 8/47 at the other client), and once
// the gathering time passed the herb falls (8/51, 8/52) and drops its stack
// of herbs. Then he learns the potion field (18/35, 18/1) and produces a
// potion: 8/56 at the other client, 13/87 to the database, 8/59 2817 and
// 8/60; the store holds the potion and the raws are taken. A database
// refusal of the production changes nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/GatherRows.h"

namespace gather_process_test {

namespace {

using namespace zone_e2e;
namespace gs = worldgen::gathersample;

constexpr uint16_t kSickleSlot = 40, kHerbSlot = 41, kWaterSlot = 42;  // free, inside the usable 48
constexpr uint16_t kHerbsHeld = 5;  // two productions' worth and one over

class GatherProcess : public ZoneProcess {
protected:
    // Both stand west of the herb; the first holds the sickle and the raws.
    void StartByTheHerb() {
        Place(0, gs::kMap, gs::kHerbX - 100, gs::kHerbY);
        Place(1, gs::kMap, gs::kHerbX - 160, gs::kHerbY);
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kSickleSlot, 0x7E000201, gs::kSickle, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kHerbSlot, 0x7E000202, gs::kHerb, {uint8_t(kHerbsHeld), 0}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kWaterSlot, 0x7E000203, gs::kWater, {1, 0}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<peers::StoredItem> ItemAt(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return i;
        return std::nullopt;
    }
    std::optional<peers::StoredItem> ItemOf(uint16_t id) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.itemID == id) return i;
        return std::nullopt;
    }
    static std::optional<Frame> Next(Player& p, uint16_t command, int ms = 15000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static uint16_t HerbHandle(Player& p) {
        uint16_t herb = 0xFFFF;
        p.Until([&](const Frame& f) { return (herb = MonsterShown(f, gs::kHerbMob)) != 0xFFFF; }, 15000);
        return herb;
    }
};

TEST_F(GatherProcess, TheSickleHolderGathersTheHerbAndItDropsItsHerbs) {
    StartByTheHerb();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const uint16_t herb = HerbHandle(a);
    ASSERT_NE(herb, 0xFFFF) << a.Printed();
    ASSERT_EQ(HerbHandle(b), herb) << b.Printed();

    // No sickle: refused with the object known.
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 45), U16Body(herb)));
    std::optional<Frame> refused = Next(b, Command(8, 46));
    ASSERT_TRUE(refused && refused->body.size() == 6) << b.Printed();
    EXPECT_EQ(U16(refused->body, 0), 0xFFFF);
    EXPECT_EQ(U16(refused->body, 4), 2828);

    ASSERT_TRUE(a.client->SendScrambled(Command(8, 45), U16Body(herb)));
    std::optional<Frame> started = Next(a, Command(8, 46));
    ASSERT_TRUE(started && started->body.size() == 6) << a.Printed();
    EXPECT_EQ(U16(started->body, 0), gs::kSickle);
    EXPECT_EQ(U16(started->body, 2), herb);
    EXPECT_EQ(U16(started->body, 4), 2817);
    std::optional<Frame> seen = Next(b, Command(8, 47));
    ASSERT_TRUE(seen && seen->body.size() == 6) << b.Printed();
    EXPECT_EQ(U16(seen->body, 0), a.handle);
    EXPECT_EQ(U16(seen->body, 4), gs::kSickle);
    // A second start while gathering.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 45), U16Body(herb)));

    // The scheduler completes it after the gathering time.
    std::optional<Frame> done = Next(a, Command(8, 51), 20000);
    ASSERT_TRUE(done && done->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), 2817);
    EXPECT_EQ(U16(done->body, 2), herb);
    bool busy = false;
    for (const Frame& f : a.got)
        busy = busy || (f.command == Command(8, 46) && f.body.size() == 2 && U16(f.body, 0) == 2821);
    EXPECT_TRUE(busy) << "the second start is refused through the error-code packet" << a.Printed();
    std::optional<Frame> around = Next(b, Command(8, 52));
    ASSERT_TRUE(around && around->body.size() == 4) << b.Printed();
    EXPECT_EQ(U16(around->body, 0), a.handle);
    EXPECT_EQ(U16(around->body, 2), herb);
    EXPECT_TRUE(a.Until([](const Frame& f) { return GroundItemOf(f, worldgen::drops::kHerb); }).has_value())
        << a.Printed();

    // Nothing is gathered any more.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 50)));
    std::optional<Frame> none = Next(a, Command(8, 51));
    ASSERT_TRUE(none && none->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(none->body, 0), 2822);
    EXPECT_EQ(U16(none->body, 2), 0xFFFF);
}

TEST_F(GatherProcess, APotionIsMadeOnceTheDatabaseTookTheRaws) {
    StartByTheHerb();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value()) << b.Printed();

    // Not a field skill, then the potion field.
    ASSERT_TRUE(a.client->SendScrambled(Command(18, 34), U16Body(1)));
    std::optional<Frame> wrong = Next(a, Command(18, 35));
    ASSERT_TRUE(wrong && wrong->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(wrong->body, 2), 2834);
    ASSERT_TRUE(a.client->SendScrambled(Command(18, 34), U16Body(gs::kPotionSkill)));
    std::optional<Frame> field = Next(a, Command(18, 35));
    ASSERT_TRUE(field && field->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(field->body, 0), gs::kPotionSkill);
    EXPECT_EQ(U16(field->body, 2), 2817);
    ASSERT_TRUE(Next(a, Command(18, 4)).has_value()) << "learned" << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(18, 1)), 1u);

    // A refused production keeps everything.
    local_->ItemPlay().RefuseWith(777);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 53), U16Body(gs::kPotionSkill)));
    std::optional<Frame> refused = Next(a, Command(8, 59));
    ASSERT_TRUE(refused && refused->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), gs::kPotion);
    EXPECT_EQ(U16(refused->body, 2), 777);
    local_->ItemPlay().RefuseWith(0);
    EXPECT_FALSE(ItemOf(gs::kPotion).has_value());
    ASSERT_TRUE(ItemAt(kWaterSlot).has_value());
    std::optional<peers::StoredItem> herbs = ItemAt(kHerbSlot);
    ASSERT_TRUE(herbs.has_value());
    EXPECT_EQ(herbs->attributes[0], kHerbsHeld);

    // The cells are free again: the production goes through.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 53), U16Body(gs::kPotionSkill)));
    std::optional<Frame> cast = Next(b, Command(8, 56));
    ASSERT_TRUE(cast && cast->body.size() == 4) << b.Printed();
    EXPECT_EQ(U16(cast->body, 0), a.handle);
    EXPECT_EQ(U16(cast->body, 2), gs::kPotion);
    std::optional<Frame> made = Next(a, Command(8, 59));
    ASSERT_TRUE(made && made->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(made->body, 0), gs::kPotion);
    EXPECT_EQ(U16(made->body, 2), 2817);
    std::optional<Frame> around = Next(b, Command(8, 60));
    ASSERT_TRUE(around && around->body.size() == 4) << b.Printed();
    EXPECT_EQ(U16(around->body, 2), gs::kPotion);
    ASSERT_EQ(DatabaseGot(Command(13, 87)), 2u);

    std::optional<peers::StoredItem> potion = ItemOf(gs::kPotion);
    ASSERT_TRUE(potion.has_value());
    EXPECT_EQ(potion->attributes[0], 1);
    EXPECT_FALSE(ItemAt(kWaterSlot).has_value()) << "the one water is used up";
    herbs = ItemAt(kHerbSlot);
    ASSERT_TRUE(herbs.has_value());
    EXPECT_EQ(herbs->attributes[0], kHerbsHeld - gs::kHerbsPerPotion);

    // No water left: refused before anything is sent.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 53), U16Body(gs::kPotionSkill)));
    std::optional<Frame> short_ = Next(a, Command(8, 59));
    ASSERT_TRUE(short_ && short_->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(short_->body, 2), 2827);
    EXPECT_EQ(DatabaseGot(Command(13, 87)), 2u);
}

} // namespace

}  // namespace gather_process_test
