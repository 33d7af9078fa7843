// The riding table's search and the hunger arithmetic of a horse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mob/HorseTable.h"

namespace {

using horse::RideRow;

// Every row built here has a hunger interval of 60000 ms, which NextHungerTick turns into 60000 *
// 10 / 1000 = 600 ticks, so a start at 1000 gives 1600.
RideRow HorseTableRow(uint16_t item, uint16_t maxHunger, uint16_t decrease, uint16_t feed) {
    RideRow r;
    r.itemId = item;
    r.maxHunger = maxHunger;
    r.hungerDecrease = decrease;
    r.feedAmount = feed;
    r.hungerInterval = 60000;
    return r;
}

TEST(HorseTable, AnEntryWithoutRowDataStopsTheCastSearch) {
    // The table returns the very pointers it was given, so the checks compare addresses and the
    // rows must outlive their use through t.
    const RideRow a = HorseTableRow(10, 100, 1, 1), later = HorseTableRow(12, 100, 1, 1);
    horse::RideTable t;
    t.Add(10, &a);
    t.Add(11, nullptr);
    t.Add(12, &later);
    EXPECT_EQ(t.CastRow(10), &a);
    // 12 lies behind the entry without data: never reached.
    EXPECT_EQ(t.CastRow(12), nullptr);
    // The entry without data gives the same null as an id behind it, so a caller of CastRow cannot
    // tell the two apart.
    EXPECT_EQ(t.CastRow(11), nullptr);
    // The plain search still finds every entry.
    ASSERT_NE(t.rpdb_Find(12), nullptr);
    EXPECT_EQ(t.rpdb_Find(12)->row, &later);
    EXPECT_EQ(t.rpdb_Find(99), nullptr);
    // The argument is a position, not an item id: three entries fill 0 to 2, so -1 and 3 miss on
    // either side.
    EXPECT_EQ(t.rpdb_GetRide(-1), nullptr);
    EXPECT_EQ(t.rpdb_GetRide(3), nullptr);
    ASSERT_NE(t.rpdb_GetRide(1), nullptr);
    // An entry can exist while its row is null, so callers have to test both pointers.
    EXPECT_EQ(t.rpdb_GetRide(1)->row, nullptr);
}

TEST(HorseTable, HungerStaysWithinZeroAndTheMaximum) {
    struct Case {
        uint16_t hunger, maxHunger, decrease;
        bool free;
        uint16_t after;
    } cases[] = {
        {50, 100, 5, false, 45},
        {3, 100, 5, false, 0},     // not below 0
        {0, 100, 5, false, 0},
        {50, 100, 0, false, 50},   // decrease 0: never hungry
        {50, 100, 5, true, 50},    // the hunger-free flag
        {150, 100, 5, false, 100}, // capped at the maximum
    };
    for (const Case& c : cases) {
        const RideRow r = HorseTableRow(1, c.maxHunger, c.decrease, 0);
        // The fields are 16 bits wide and unsigned, so 3 - 5 stored without a floor would wrap to
        // 65534 instead of ending at 0.
        EXPECT_EQ(horse::HungerAfterStep(c.hunger, r, c.free), c.after) << c.hunger << " " << c.decrease;
    }
    const RideRow r = HorseTableRow(1, 100, 5, 30);
    EXPECT_EQ(horse::HungerAfterFeed(50, r), 80);
    EXPECT_EQ(horse::HungerAfterFeed(90, r), 100);
    // 65520 + 30 is 65550, which cut to 16 bits would be 14; the result of 100 shows that the cap
    // sees the full sum.
    EXPECT_EQ(horse::HungerAfterFeed(0xFFF0, r), 100);
    // The interval in ms times 10 / 1000.
    EXPECT_EQ(horse::NextHungerTick(1000, r), 1600u);
}

TEST(HorseTable, RowsDecodeAtTheirOffsetsAndTheRideItemsFieldsAtTheirBytes) {
    std::vector<uint8_t> raw(horse::kRowBytes, 0);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&raw[at], &v, 2); };
    put16(0, 64);
    // Only the ten letters are copied; the zero fill of raw supplies the terminator that the
    // string comparison needs.
    std::memcpy(&raw[2], "BrownHorse", 10);
    std::memcpy(&raw[132], "-", 1);
    put16(164, 72);
    put16(166, 30);
    put16(168, 100);
    put16(170, 80);
    put16(172, 5000);
    put16(174, 2);
    put16(176, 150);
    put16(178, 160);
    put16(180, 2000);
    // The value is larger than 65535, so reading only 16 bits would give 4464 and fail the check.
    const uint32_t cool = 70000;
    std::memcpy(&raw[182], &cool, 4);
    put16(186, 7);
    const RideRow r = horse::DecodeRow(raw.data());
    EXPECT_EQ(r.itemId, 64);
    EXPECT_STREQ(r.itemName, "BrownHorse");
    EXPECT_EQ(r.foodItemId, horse::kNoItem);  // "-" names no food
    EXPECT_EQ(r.term, 72);
    EXPECT_EQ(r.feedAmount, 30);
    EXPECT_EQ(r.maxHunger, 100);
    EXPECT_EQ(r.initHunger, 80);
    EXPECT_EQ(r.hungerInterval, 5000);
    EXPECT_EQ(r.hungerDecrease, 2);
    EXPECT_EQ(r.speeds[0], 150);
    EXPECT_EQ(r.speeds[1], 160);
    EXPECT_EQ(r.castTime, 2000);
    EXPECT_EQ(r.coolTime, 70000u);
    EXPECT_EQ(r.look, 7);

    uint8_t a[101] = {};
    horse::attr::SetHunger(a, 77);
    horse::attr::SetActive(a, true);
    a[7] |= 0x01;  // the word's other bits stay
    EXPECT_EQ(horse::attr::Hunger(a), 77);
    EXPECT_TRUE(horse::attr::Active(a));
    EXPECT_EQ(a[7], 0x81);
    horse::attr::SetActive(a, false);
    EXPECT_FALSE(horse::attr::Active(a));
    EXPECT_EQ(a[7], 0x01);
    // Hunger and the active bit are already written at this point, so neither may spill into the
    // bytes that mark an expiry.
    EXPECT_FALSE(horse::attr::ExpirySet(a));
    a[2] = 1;
    EXPECT_TRUE(horse::attr::ExpirySet(a));
}

} // namespace
