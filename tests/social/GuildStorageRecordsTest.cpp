// This zone's academy storage records kept from the change messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "social/GuildStorageRecords.h"
#include "support/TempDir.h"

namespace {

TEST(GuildStorageRecords, AcademyChangesAreCountedAndShortOnesRefused) {
    zone_test::ScopedTempDir dir;
    GuildStorageRecords r;
    std::vector<uint8_t> academy(178, 0);
    academy[9] = 9;
    EXPECT_FALSE(r.gars_Apply(academy.data(), 177));
    EXPECT_TRUE(r.gars_Apply(academy.data(), 178));
    EXPECT_EQ(r.gsr_Find(9)->academyChanges, 1u);
}

} // namespace
