// Scene operations and the kingdom-quest chest reward over the real
// zoneserver: a player entering "Parade" gets the film's potion
// ("itemcreate"), its chest reward ("invidualreward": 22/21 to the
// database, money and fame applied on 22/22) and its head costume
// ("costumecreate": worn in slot 27 once the database agreed), sees the
// walker's pebble ("itemdrop", free for anybody) and watches the walker take
// its three points, each leg (8/24) begun where the last one ended. A
// refusing database moves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/ChestRows.h"
#include "tools/worldgen/KQSceneWorld.h"

namespace kq_scene_process_test {

namespace {

using namespace zone_e2e;
namespace scene = worldgen::kqscene;

// 4/51's 64-bit money.
uint64_t Money(const std::string& body) { return uint64_t(U32(body, 0)) | uint64_t(U32(body, 4)) << 32; }

class KQSceneProcess : public ZoneProcess {
protected:
    static size_t InBox(const peers::CharacterItems& items, uint8_t box, uint16_t id = 0xFFFF) {
        size_t n = 0;
        for (const peers::StoredItem& i : items.items) n += i.box == box && (id == 0xFFFF || i.itemID == id);
        return n;
    }
    // Polls the store until done holds or the time is up.
    bool StoreUntil(const std::function<bool(const peers::CharacterItems&)>& done, int ms = 20000) {
        return peers::ServerPeer::WaitFor([&] { return done(Stored()); }, ms);
    }
};

TEST_F(KQSceneProcess, TheParadeGivesAPotionPaysTheChestRewardAndWalksThreeLegs) {
    ASSERT_NO_FATAL_FAILURE(Place(0, scene::kMap, 1000, 1000));
    ASSERT_NO_FATAL_FAILURE(StartWithItems());
    const peers::CharacterItems before = Stored();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // Three walks of one object, each from where the last one led.
    std::vector<Frame> legs;
    std::optional<Frame> last = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(8, 24) && f.body.size() == 22 && U16(f.body, 0) != a.handle) legs.push_back(f);
            return legs.size() == 3;
        },
        60000);
    ASSERT_TRUE(last.has_value()) << a.Printed();
    for (size_t i = 0; i < legs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& b = legs[i].body;
        EXPECT_EQ(U16(b, 0), U16(legs[0].body, 0));
        EXPECT_EQ(int32_t(U32(b, 10)), scene::kPoints[i][0]);
        EXPECT_EQ(int32_t(U32(b, 14)), scene::kPoints[i][1]);
        EXPECT_GT(U16(b, 18), 0);
        EXPECT_EQ(U16(b, 20) & 1, 0);
        const int32_t fromX = i == 0 ? scene::kStartX : scene::kPoints[i - 1][0];
        const int32_t fromY = i == 0 ? scene::kStartY : scene::kPoints[i - 1][1];
        EXPECT_EQ(int32_t(U32(b, 2)), fromX);
        EXPECT_EQ(int32_t(U32(b, 6)), fromY);
    }

    // The chest in the reward storage with its sword, the money and fame
    // added, the potion in a new cell; one reward request.
    EXPECT_TRUE(StoreUntil([&](const peers::CharacterItems& now) {
        return InBox(now, 2, worldgen::chestsample::kChest) == 1 && now.money == before.money + scene::kMoney &&
               now.fame == before.fame + scene::kFame &&
               InBox(now, 9, worldgen::chestsample::kPotion) == InBox(before, 9, worldgen::chestsample::kPotion) + 1;
    })) << Stored().Text();
    EXPECT_EQ(InBox(Stored(), 10), InBox(before, 10) + 1);
    EXPECT_EQ(DatabaseGot(Command(22, 21)), 1u);
    EXPECT_TRUE(StoreUntil([&](const peers::CharacterItems& now) {
        for (const peers::StoredItem& i : now.items)
            if (i.box == 8 && i.slot == scene::kCostumeSlot) return i.itemID == scene::kCostumeID;
        return false;
    })) << Stored().Text();
    // The pebble lies beside the walker, and this player may take it.
    auto pebble = [](const Frame& f) {
        return f.command == Command(7, 10) && f.body.size() >= 15 && U16(f.body, 2) == scene::kDroppedID;
    };
    std::optional<Frame> dropped;
    for (const Frame& f : a.got)
        if (!dropped && pebble(f)) dropped = f;
    if (!dropped) dropped = a.Until(pebble, 20000);
    ASSERT_TRUE(dropped.has_value()) << a.Printed();
    EXPECT_NE(uint8_t(dropped->body[14]) & 0x08, 0);
    // The client is told the money once the database agreed.
    const uint64_t paid = before.money + scene::kMoney;
    auto told = [&](const Frame& f) { return f.command == Command(4, 51) && f.body.size() >= 8 && Money(f.body) == paid; };
    bool seen = false;
    for (const Frame& f : a.got) seen = seen || told(f);
    EXPECT_TRUE(seen || a.Until(told, 20000).has_value()) << a.Printed();
}

TEST_F(KQSceneProcess, ARefusedRewardMovesNothing) {
    ASSERT_NO_FATAL_FAILURE(Place(0, scene::kMap, 1000, 1000));
    ASSERT_NO_FATAL_FAILURE(StartWithItems());
    const peers::CharacterItems before = Stored();
    local_->ItemPlay().RefuseWith(1799);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(22, 21)) == 1; }, 30000));
    // The walker still walks: the film went on past the refusal.
    ASSERT_TRUE(a.Until([&](const Frame& f) { return f.command == Command(8, 24) && U16(f.body, 0) != a.handle; },
                        30000)
                    .has_value())
        << a.Printed();
    const peers::CharacterItems after = Stored();
    EXPECT_EQ(after.Text(), before.Text());
    for (const Frame& f : a.got)
        EXPECT_FALSE(f.command == Command(4, 51) && f.body.size() >= 8 && Money(f.body) != before.money) << a.Printed();
}

} // namespace

}  // namespace kq_scene_process_test
