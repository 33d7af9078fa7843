// This zone's guild storage records kept from the change messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "social/GuildStorageRecords.h"
#include "support/TempDir.h"

namespace {

std::vector<uint8_t> Change(uint32_t guild, uint8_t slot, uint8_t grew, uint16_t id, uint64_t lot) {
    std::vector<uint8_t> m(46, 0);
    std::memcpy(&m[9], &guild, 4);
    m[14] = slot;
    m[15] = grew;
    std::memcpy(&m[36], &id, 2);
    std::memcpy(&m[38], &lot, 8);
    return m;
}

TEST(GuildStorageRecords, GrowthSetsTheLotAndRemovalsTakeFromIt) {
    zone_test::ScopedTempDir dir;
    GuildStorageRecords r;
    ASSERT_TRUE(r.gsr_Apply(Change(9, 3, 1, 41, 5).data(), 46));
    ASSERT_TRUE(r.gsr_Apply(Change(9, 3, 0, 41, 2).data(), 46));
    EXPECT_EQ(r.gsr_Find(9)->slots[3].lot, 3u);
    ASSERT_TRUE(r.gsr_Apply(Change(9, 3, 0, 41, 7).data(), 46));
    EXPECT_EQ(r.gsr_Find(9)->slots[3].itemId, 0xFFFF);
    EXPECT_EQ(r.gsr_Find(9)->slots[3].lot, 0u);
    // A short message, a slot outside the storage, no guild: refused.
    EXPECT_FALSE(r.gsr_Apply(Change(9, 3, 1, 41, 5).data(), 45));
    EXPECT_FALSE(r.gsr_Apply(Change(9, 36, 1, 41, 5).data(), 46));
    EXPECT_FALSE(r.gsr_Apply(Change(0, 1, 1, 41, 5).data(), 46));
    EXPECT_EQ(r.gsr_Find(8), nullptr);
    std::vector<uint8_t> academy(178, 0);
    academy[9] = 9;
    EXPECT_FALSE(r.gars_Apply(academy.data(), 177));
    EXPECT_TRUE(r.gars_Apply(academy.data(), 178));
    EXPECT_EQ(r.gsr_Find(9)->academyChanges, 1u);
}

} // namespace
