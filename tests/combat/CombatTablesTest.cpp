// The combat tables: angle folding and interpolation, the soul table's
// default entry, the level-gap lookups at and past their ranges and the
// multi-hit entries, with the load faults that stop the server.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatTableRows.h"
#include "combat/DamageByAngle.h"
#include "combat/DamageBySoul.h"
#include "combat/LevelGapTables.h"
#include "combat/MultiHitData.h"
#include "foundation/AssertClass.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A zone folder beside "9Data", as the server runs.
class ZoneFolder {
public:
    // The folders are made relative to the current directory, and the process then steps into
    // "zone", so a test has to construct this before it writes "../9Data" files or creates
    // DataRoot().
    ZoneFolder() {
        fs::create_directories("9Data/Orvel/World/W");
        fs::create_directories("zone");
        fs::current_path("zone");
    }

private:
    zone_test::ScopedTempDir dir_;
};

// Builds a tab-separated table with every column typed word and named C0, C1 and so on; a row {0,
// 1000, 0} becomes "#record" followed by 0, 1000 and 0. Each row must hold as many values as there
// are columns to fit the header.
std::string TextTable(const char* name, int columns, const std::vector<std::vector<int>>& rows) {
    std::string t = std::string("#table\t") + name + "\n#columntype";
    for (int i = 0; i < columns; ++i) t += "\tword";
    t += "\n#columnname";
    for (int i = 0; i < columns; ++i) t += "\tC" + std::to_string(i);
    t += "\n";
    for (const auto& r : rows) {
        t += "#record";
        for (int v : r) t += "\t" + std::to_string(v);
        t += "\n";
    }
    return t + "#end\n";
}

// A unit is two degrees, so unit 90 is 180 degrees. The full circle is 180 units, and a difference
// past 90 is mirrored: 100 reads unit 80, and 269 reads 269 - 180 = 89.
TEST(DamageByAngle, OnlyZeroAndOneEightyStepTowardTheFarRate) {
    ZoneFolder zone;
    zone_test::WriteFile("../9Data/Orvel/World/W/DamageByAngle.txt",
                         TextTable("Chr", 3, {{0, 1000, 0}, {180, 2000, 180}}));
    DamageByAngle::DamageTable table;
    table.dt_Load("W", "Chr");
    // Each step covers 1/(remaining + 1) of what is left, truncated.
    int32_t expect = 1000;
    // At u = 1 this is 1000 + 1000 / 90 = 1011. At u = 89 the divisor is still 2, so the steps
    // stop short of 2000, which comes from the row for 180 degrees.
    for (int u = 1; u < 90; ++u) {
        expect = expect + (2000 - expect) / (90 - u + 1);
        ASSERT_EQ(table[u], expect) << u;
    }
    EXPECT_EQ(table[1], 1011);
    EXPECT_LE(table[89], 2000);

    struct Case {
        int64_t delta;
        int unit;
    } const cases[] = {
        {0, 0},      // from the front
        {90, 90},    // from behind: 180 degrees
        {179, 1},    // 358 degrees
        {100, 80},
        {-30, 30},
        {-179, 1},
        {180, 0},    // 360 degrees
        {269, 89},   // wider differences fold too
    };
    for (const Case& c : cases) EXPECT_EQ(table[c.delta], table[c.unit]) << c.delta;
    EXPECT_EQ(table[0], 1000);
    EXPECT_EQ(table[90], 2000);
}

TEST(DamageBySoul, KeysPastTheTableReadTheZeroEntry) {
    ZoneFolder zone;
    zone_test::WriteFile("../9Data/Orvel/World/DamageBySoul.txt",
                         TextTable("DamageBySoul", 9,
                                   {{0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
                                    {2, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700},
                                    {2, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600}}));
    DamageBySoul::SoulDamageContainer souls;
    souls.sdc_Load("W");  // the world's own file is missing: the shared one
    // The count takes in both rows of key 2.
    EXPECT_EQ(souls.sdc_Count(), 3u);
    // Column 0 is the key and the other eight are the rates of 0 to 7 souls. For 3 souls the later
    // row of key 2 has 1200 where the earlier one has 1300.
    EXPECT_EQ(souls.sdc_Rate(2, 3), 1200);  // the later row of a key wins
    // A missing key gets 0, even though the table has a row of key 0 with the rate 1000.
    EXPECT_EQ(souls.sdc_Rate(1, 3), 0);     // a key no row has
    EXPECT_EQ(souls.sdc_Rate(3, 3), 0);     // past the largest key
    EXPECT_EQ(souls.sdc_Rate(-1, 0), 0);
    EXPECT_EQ(souls.sdc_Rate(2, 8), 0);     // eight rates: 0..7 souls
}

template <class Row>
void CombatWriteRows(const char* file, const std::vector<Row>& rows) {
    // The columns are derived from Row, and the file goes under DataRoot(), where the loaders look
    // for it, so that folder must exist first.
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    ASSERT_TRUE(w.btw_Write((std::string(DataRoot()) + file).c_str()));
}

DamageLvGapPVP PvpRow(uint8_t level, uint16_t rate) {
    DamageLvGapPVP row{};
    row.attackerLevel = level;
    // Each rate carries its index, so the value found shows which column was read: 503 is row 500
    // at target level 3.
    for (int l = 0; l < DamageLvGapPVP::kLevels; ++l) row.rate[l] = uint16_t(rate + l);
    return row;
}

// PVE and EVP both take the monster's level minus the player's and use the first row whose gap is
// not below it: 40 - 50 is -10 and finds 1200. A difference past the last row answers 1000, not
// that row's 800, and so does a PVP lookup without a row or column.
TEST(LevelGap, LookupsStayInsideTheirTables) {
    ZoneFolder zone;
    fs::create_directories(DataRoot());
    CombatWriteRows<DamageLvGapPVE>("DamageLvGapPVE.orv", {{-10, 1200}, {4, 1000}, {20, 800}});
    CombatWriteRows<DamageLvGapEVP>("DamageLvGapEVP.orv", {{-10, 700}, {4, 1000}});
    CombatWriteRows<DamageLvGapPVP>("DamageLvGapPVP.orv", {PvpRow(10, 500), PvpRow(200, 600), PvpRow(255, 700)});
    LoadTable_DamageLvGapPVE("DamageLvGapPVE.orv");
    LoadTable_DamageLvGapEVP("DamageLvGapEVP.orv");
    LoadTable_DamageLvGapPVP("DamageLvGapPVP.orv");

    namespace LG = LevelGap;
    struct Case {
        const char* what;
        // Levels go in as 64 bits, so INT32_MIN - 150 does not overflow. Level 266 must not be cut
        // to a byte either, as that would make it 10 and answer 500 instead of 1000.
        int32_t (*lookup)(int64_t, int64_t);
        int64_t attacker, target;
        int32_t rate;
    } const cases[] = {
        {"PVE: the first row whose gap covers the difference", LG::LevelGap_Player_to_Monster, 50, 40, 1200},
        {"PVE: gap 4", LG::LevelGap_Player_to_Monster, 50, 54, 1000},
        {"PVE: past every row", LG::LevelGap_Player_to_Monster, 1, 100, 1000},
        {"PVE: a monster level at the top of its 32-bit column", LG::LevelGap_Player_to_Monster, 1, INT32_MAX, 1000},
        {"PVE: and at the bottom", LG::LevelGap_Player_to_Monster, 150, INT32_MIN, 1200},
        {"EVP: the monster's level minus the player's", LG::LevelGap_Monster_to_Player, 10, 30, 700},
        {"EVP: a huge monster level", LG::LevelGap_Monster_to_Player, INT32_MAX, 1, 1000},
        {"PVP: the row of the attacker at the target's level", LG::LevelGap_Player_to_Player, 10, 3, 503},
        {"PVP: target level 149, the last rate", LG::LevelGap_Player_to_Player, 10, 149, 649},
        {"PVP: target level 150", LG::LevelGap_Player_to_Player, 10, 150, 1000},
        {"PVP: an attacker with no row", LG::LevelGap_Player_to_Player, 11, 3, 1000},
        {"PVP: a row above level 150 loads and answers", LG::LevelGap_Player_to_Player, 200, 0, 600},
        {"PVP: key 255 is refused", LG::LevelGap_Player_to_Player, 255, 0, 1000},
        {"PVP: a level past one byte", LG::LevelGap_Player_to_Player, 266, 0, 1000},
        {"PVP: a negative target level", LG::LevelGap_Player_to_Player, 10, -1, 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.attacker, c.target), c.rate) << c.what;
}

// The "fast" style runs the statement straight after forking, so the child finds the directory and
// file set up here. It exits over the second row of key 10, and the parent then reads the reason
// from the log files, since it shares no memory with the child.
TEST(LevelGapDeathTest, TheKeyedTableRefusesAKeyTwice) {
    ZoneFolder zone;
    fs::create_directories(DataRoot());
    GTEST_FLAG_SET(death_test_style, "fast");
    CombatWriteRows<DamageLvGapPVP>("DamageLvGapPVP.orv", {PvpRow(10, 500), PvpRow(10, 600)});
    EXPECT_EXIT(LoadTable_DamageLvGapPVP("DamageLvGapPVP.orv"), ::testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_NE(zone_test::AllLogText().find("Fail to read  : DamageLvGapPVP.orv"), std::string::npos);
}

// The state dictionary as the multi-hit load sees it.
class Dictionary : public abstate::Service {
public:
    // Knows a single name, at index 7; -1 is the answer that makes the load stop.
    int32_t asd_FindIndex(const char* name) override { return strcmp(name, "StaSlow") == 0 ? 7 : -1; }
};

// With the defaults the hit carries no state. A named state also needs a strength other than 0, or
// the load stops.
MultiHitType Hit(uint16_t id, uint16_t delay, uint16_t rate, const char* state = "", uint8_t strength = 0,
                 uint16_t value = 0) {
    MultiHitType row{};
    row.ID = id;
    row.delay = delay;
    strncpy(row.abstateName, state, sizeof row.abstateName);
    row.strength = strength;
    row.stateValue = value;
    row.damageRate = rate;
    row.hitFlag = 1;
    return row;
}

class MultiHit : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(DataRoot());
        // mht_Load turns state names into indexes through the installed service, so it is
        // installed before any load and taken out before the member it points to is destroyed.
        abstate::Install(&dictionary);
    }
    void TearDown() override { abstate::Install(nullptr); }
    ZoneFolder zone;
    Dictionary dictionary;
};

TEST_F(MultiHit, EntriesHoldTheHitsOfNonZeroDelay) {
    CombatWriteRows<MultiHitType>("MultiHitType.orv",
                            {Hit(1, 300, 400), Hit(1, 600, 600, "StaSlow", 2, 5), Hit(3, 0, 500), Hit(3, 0, 500),
                             Hit(4, 100, 500), Hit(4, 0, 900), Hit(4, 200, 500)});
    MultiHitData::MultiHitTable table;
    table.mht_Load();
    // The table spans the IDs from 0 to the largest, 4, so seven rows give a count of 5.
    EXPECT_EQ(table.mht_Count(), 5u);

    const MultiHitData::Entry* e = table[1];
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count, 2);
    EXPECT_EQ(e->hit[0].abstate, MultiHitData::kNoAbstate);
    EXPECT_EQ(e->hit[1].abstate, 7u);
    EXPECT_EQ(e->hit[1].strength, 2);
    EXPECT_EQ(e->hit[1].damageRate, 600);

    // Delays all 0: found, with no hits.
    ASSERT_NE(table[3], nullptr);
    EXPECT_EQ(table[3]->count, 0);
    // A delay-0 row leaves its slot to the next row of the ID.
    ASSERT_NE(table[4], nullptr);
    ASSERT_EQ(table[4]->count, 2);
    EXPECT_EQ(table[4]->hit[1].delay, 200);

    EXPECT_EQ(table[0], nullptr);  // no row has ID 0
    EXPECT_EQ(table[2], nullptr);
    EXPECT_EQ(table[5], nullptr);  // past the table
    EXPECT_EQ(table[0xFFFF], nullptr);
}

// Ten is the most hits an entry holds. The eleventh row has delay 0 and is passed over before it
// can count against that limit.
TEST_F(MultiHit, TenHitsLoadAndDelayZeroRowsAfterThemAreSkipped) {
    std::vector<MultiHitType> rows;
    for (uint16_t i = 1; i <= 10; ++i) rows.push_back(Hit(6, uint16_t(100 * i), 100));
    rows.push_back(Hit(6, 0, 100));
    CombatWriteRows<MultiHitType>("MultiHitType.orv", rows);
    MultiHitData::MultiHitTable table;
    table.mht_Load();
    ASSERT_NE(table[6], nullptr);
    EXPECT_EQ(table[6]->count, 10);
    EXPECT_EQ(table[6]->hit[9].delay, 1000);
}

using MultiHitDeathTest = MultiHit;

// Each load runs in a child process that exits, so its line is read back from the log files. Text
// of earlier cases may still be there, but the three expected lines differ, so one case cannot
// pass on another's line.
TEST_F(MultiHitDeathTest, LoadFaultsStopTheServerWithTheirLine) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<MultiHitType> eleven;
    for (uint16_t i = 1; i <= 11; ++i) eleven.push_back(Hit(6, uint16_t(100 * i), 100));
    struct Case {
        const char* what;
        std::vector<MultiHitType> rows;
        const char* line;
    } const cases[] = {
        {"an eleventh hit", eleven, "MultiHitData::MultiHitTable::mht_Load : Too many hits"},
        {"an unknown state", {Hit(1, 100, 100, "StaNone", 1, 1)}, "MultiHitData::MultiHitTable::mht_Load : Abstate not found"},
        {"a state of strength 0", {Hit(1, 100, 100, "StaSlow", 0, 1)}, "MultiHitData::MultiHitTable::mht_Load : Strength Zero"},
    };
    for (const Case& c : cases) {
        CombatWriteRows<MultiHitType>("MultiHitType.orv", c.rows);
        MultiHitData::MultiHitTable table;
        EXPECT_EXIT(table.mht_Load(), ::testing::ExitedWithCode(kFatalExitStatus), "") << c.what;
        EXPECT_NE(zone_test::AllLogText().find(c.line), std::string::npos) << c.what;
    }
}

} // namespace
