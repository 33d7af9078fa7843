// The damage-by-angle table: given angles, and the gaps between them walked
// step by step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "combat/DamageByAngle.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(DamageByAngle, FillsTheGapsBetweenTheGivenAngles) {
    zone_test::ScopedTempDir dir;
    fs::create_directories("9Data/Orvel/World/W");
    fs::create_directories("zone");
    fs::current_path("zone");
    zone_test::WriteFile("../9Data/Orvel/World/W/DamageByAngle.txt",
                         "#table\tMob\n#columntype\tdwrd\tdwrd\tdwrd\n#columnname\tAngle\tRate\tCheck\n"
                         "#record\t0\t1000\t0\n#record\t6\t1300\t6\n#record\t180\t2000\t180\n#end\n");
    DamageByAngle::DamageTable table;
    table.dt_Load("W", "Mob");
    EXPECT_EQ(table[0], 1000);
    // Units 1 and 2 lie between 1000 (unit 0) and 1300 (unit 3).
    EXPECT_EQ(table[1], 1000 + (1300 - 1000) / 3);
    EXPECT_EQ(table[2], table[1] + (1300 - table[1]) / 2);
    EXPECT_EQ(table[3], 1300);
    EXPECT_EQ(table[90], 2000);
    for (uint32_t u = 4; u < 90; ++u) EXPECT_GE(table[u], table[u - 1]) << u;
}

} // namespace
