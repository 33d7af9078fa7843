// The combat values read from the objects' parameter containers: the cases
// where the formulas do something a plain reading would miss, and the
// "BalanceLog" lines of one value read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CombatValuesFixture.h"
#include "combat/CombatValues.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "support/TempDir.h"

namespace {

using namespace Parameter;
using namespace CombatValues;
using combat_test::Body;
using combat_test::FighterTest;

class CombatValues : public FighterTest {};

// A weapon class of 500 with the sword in slot 12; the same parameters
// without a weapon give a tenth of it. Monsters always count as armed.
TEST_F(CombatValues, NoWeaponGivesATenthOfTheWeaponClass) {
    databox_test::TestWorld world;
    ASSERT_TRUE(world.Write());
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
    const uint16_t sword = g_ItemDataBox.idb_IndexFromName("TrainingSword");
    const uint16_t token = g_ItemDataBox.idb_IndexFromName("GuildHouseToken");
    for (Body* b : {&playerBody, &mobBody}) {
        At(*b, STR, Base) = 99;        // strtotal 99 ...
        At(*b, WCmin, Base) = 401;     // ... + purechar 401 = 500
        At(*b, WCmax, Base) = 901;     // ... + 901 = 1000
    }
    struct Case {
        const char* what;
        uint16_t slot12, slot10;
        double min, max;
    } const cases[] = {
        {"sword in the right hand", sword, 0xFFFF, 500, 1000},
        {"sword in slot 10, slot 12 empty", 0xFFFF, sword, 500, 1000},
        {"nothing equipped", 0xFFFF, 0xFFFF, 50, 100},
        {"a non-weapon in slot 12 hides slot 10", token, sword, 50, 100},
    };
    for (const Case& k : cases) {
        playerBody.slot12 = k.slot12, playerBody.slot10 = k.slot10;
        EXPECT_DOUBLE_EQ(roe_MinWC(&player), k.min) << k.what;
        EXPECT_DOUBLE_EQ(roe_MaxWC(&player), k.max) << k.what;
    }
    EXPECT_DOUBLE_EQ(roe_MinWC(&mob), 500);
}

// The AC factors of sources 12 and 4 scale base and equipment AC twice
// (inside the sum and again with CON), CON once.
TEST_F(CombatValues, AnACFactorOf1100RaisesBaseAndEquipmentACBy21Percent) {
    At(mobBody, AC, Base) = 600;
    At(mobBody, AC, EquipAdd) = 400;
    At(mobBody, CON, Base) = 100;
    EXPECT_DOUBLE_EQ(roe_AC(&mob), 1100);
    At(mobBody, AC, AbstateMul) = 1100;
    // (1000 × 1.1 + 100) × 1.1 = 1000 × 1.21 + 100 × 1.1.
    EXPECT_DOUBLE_EQ(roe_AC(&mob), 1320);
    At(mobBody, AC, AbstateMul) = 1000;
    At(mobBody, AC, EquipRateMul) = 1100;
    EXPECT_DOUBLE_EQ(roe_AC(&mob), 1320);
    // The MR factor of source 4 likewise, around MEN added once.
    At(mobBody, MR, Base) = 1000;
    At(mobBody, MEN, Base) = 100;
    At(mobBody, MR, EquipRateMul) = 1100;
    EXPECT_DOUBLE_EQ(roe_MR(&mob), 1320);
}

TEST_F(CombatValues, SumsKeepTheirMinimums) {
    struct Case {
        const char* what;
        int32_t dex, tb, th;
        double expectTB, expectTH;
    } const cases[] = {
        {"all zero: DEX and the sum held at 1", 0, 0, 0, 1, 1},
        {"a TB condition below zero", 10, -50, -50, 1, 1},
        {"ordinary", 30, 20, 12, 50, 42},
    };
    for (const Case& k : cases) {
        At(mobBody, DEX, Base) = k.dex;
        At(mobBody, TB, Base) = k.tb;
        At(mobBody, TH, Base) = k.th;
        EXPECT_DOUBLE_EQ(roe_TB(&mob), k.expectTB) << k.what;
        EXPECT_DOUBLE_EQ(roe_TH(&mob), k.expectTH) << k.what;
    }
    // TB is an integer, TH is not.
    At(mobBody, DEX, Base) = 15;
    At(mobBody, DEX, PassiveMul) = 1100;  // 16.5
    At(mobBody, TB, Base) = 0;
    At(mobBody, TH, Base) = 0;
    EXPECT_DOUBLE_EQ(roe_TB(&mob), 16);
    EXPECT_DOUBLE_EQ(roe_TH(&mob), 16.5);
    // Nothing known of an object without a container: the neutral values,
    // no critical rate from the factor templates.
    EXPECT_DOUBLE_EQ(roe_AC(nullptr), 1);
    EXPECT_DOUBLE_EQ(roe_CriticalRate(nullptr, nullptr), 1);
}

// The AC condition parameter in flat form, so that entry 0 is not 0:
// 40, 80, 120, 160 for every 300 per mille of HP lost.
TEST_F(CombatValues, DefendPowerAddsTheConditionEntryOfTheLostHP) {
    At(mobBody, AC, Base) = 999;  // + CON 1 = 1000
    ConditionParam(mobBody, CondAC);
    struct Case {
        const char* what;
        bool attacker;
        int32_t hp;
        uint32_t maxHP;
        double dp;
    } const cases[] = {
        {"full HP reads entry 0", true, 1000, 1000, 1040},
        {"half HP lost", true, 500, 1000, 1080},
        {"all HP lost", true, 0, 1000, 1160},
        {"no attacker: no condition", false, 500, 1000, 1000},
        {"no maximum HP: no condition", true, 0, 0, 1000},
    };
    for (const Case& k : cases) {
        mobBody.hp = k.hp, mobBody.maxHP = k.maxHP;
        EXPECT_DOUBLE_EQ(roe_DefendPower(Family::Physical, k.attacker ? &player : nullptr, &mob), k.dp) << k.what;
    }
}

// With lo above hi the spread draws from a negative range and adds 0.
TEST_F(CombatValues, LoAboveHiGivesLo) {
    At(mobBody, STR, Base) = 99;
    At(mobBody, WCmin, Base) = 1;
    At(mobBody, WCmax, Base) = 1;  // lo = hi = 100
    mobBody.hp = mobBody.maxHP = 1000;
    ConditionParam(mobBody, CondWCmin);  // +40 at full HP to lo only
    for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(roe_AttackPowerNormal(Family::Physical, &mob, &player), 140);
}

// c[535], the passive magic factor, scales the magical normal power only.
TEST_F(CombatValues, MagicalSkillPowerIgnoresThePassiveMagicFactor) {
    At(mobBody, INT, Base) = 99;  // MA = INT 99 + 1 = 100, lo = hi
    At(mobBody, MAmin, Base) = 1;
    At(mobBody, MAmax, Base) = 1;
    At(mobBody, MASumValue, PassiveMul) = 2000;
    EXPECT_DOUBLE_EQ(roe_MinMA(&mob), 100);
    EXPECT_DOUBLE_EQ(roe_AttackPowerNormal(Family::Magical, &mob, &player), 200);
    EXPECT_DOUBLE_EQ(roe_AttackPowerSkill(Family::Magical, &mob, &player, SkillHit{}), 100);
}

TEST_F(CombatValues, SkillPowerAddsTheSkillColumnsAndTheEmpowermentLevel) {
    At(mobBody, STR, Base) = 99;  // WC lo = hi = 100
    At(mobBody, WCmin, Base) = 1;
    At(mobBody, WCmax, Base) = 1;
    uint8_t row[671] = {};
    auto put = [&](size_t at, uint32_t v) { memcpy(row + at, &v, 4); };
    put(219, 5);     // MinWC +5
    put(223, 500);   // MinWCRate +50%
    put(227, 5);     // MaxWC
    put(231, 500);   // MaxWCRate
    for (int l = 0; l < 5; ++l) put(447 + 4 * l, 10u * (l + 1));
    struct Case {
        uint16_t word;
        double power;
    } const cases[] = {{0x0000, 155}, {0x1230, 155}, {0x0003, 185}, {0x0005, 205}, {0x000F, 155}};
    for (const Case& k : cases) {
        SkillHit hit{row, 7, false, k.word};
        EXPECT_DOUBLE_EQ(roe_AttackPowerSkill(Family::Physical, &mob, &player, hit), k.power) << k.word;
    }
}

TEST_F(CombatValues, CriticalRateReadsItsSourcesAndKeepsOnePerMille) {
    At(mobBody, CriticalRate, WeaponTitleMul) = 30;
    At(mobBody, CriticalRate, EquipMul) = 20;
    At(mobBody, CriticalRate, AbstateMul) = 10;
    At(playerBody, CriticalResist, AbstateMul) = 15;
    At(playerBody, CriticalResist, EquipMul) = 5;
    EXPECT_DOUBLE_EQ(roe_CriticalRate(&mob, &player), 40);
    At(playerBody, CriticalResist, EquipMul) = 500;
    EXPECT_DOUBLE_EQ(roe_CriticalRate(&mob, &player), 1);
}

class BalanceLogTest : public FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        platform::SetClock(&clock);
        TextLog::SetAllEnabled(true);
        Logs::BalanceLog.SetEnabled(true);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        FighterTest::TearDown();
    }
    // The lines of the hour's file.
    std::vector<std::string> Lines() {
        struct tm t = platform::LocalTime();
        char name[64];
        snprintf(name, sizeof name, "BalanceLog%04d%02d%02d%02d.txt", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour);
        std::istringstream in(zone_test::ReadFile(name));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    zone_test::ScopedTempDir dir;
    platform::ManualClock clock{1767268800 + 3723};  // 12:02:03 on the day
};

TEST_F(BalanceLogTest, OneValueReadWritesItsLabelledLines) {
    At(mobBody, CON, Base) = 99;
    At(mobBody, AC, Base) = 1000;
    At(mobBody, AC, AbstateMul) = 1100;
    At(mobBody, STR, Base) = 49;
    At(mobBody, WCmin, Base) = 7;
    At(mobBody, WCmin, EquipAdd) = 300;
    At(mobBody, WCmax, UpgradeAdd) = 11;
    At(mobBody, WCmax, AbstateAdd) = 13;
    At(mobBody, WCmin, WeaponTitleMul) = 1500;
    At(mobBody, WCSumValue, PassiveAdd) = 17;
    At(mobBody, WCSumValue, PassiveMul) = 1200;
    roe_AC(&mob);
    roe_MinWC(&mob);
    At(mobBody, CriticalRate, EquipMul) = 25;
    roe_CriticalRate(&mob, &player);

    struct tm t = platform::LocalTime();
    char stamp[16];
    snprintf(stamp, sizeof stamp, "%02d:%02d:%02d : ", t.tm_hour, t.tm_min, t.tm_sec);
    const std::vector<std::string> expected = {
        "    RulesOfEngagement::roe_AC",
        "        TotalCon    = 99",
        "        TotalAC     = 1100",
        "        abrate      = 1100",
        "        rtn         = 1318",  // (1100 + 99) × 1.1 = 1318.9
        "    RulesOfEngagement::roe_MinWC",
        "        strtotal    = 49",
        "        upgrade     = 11",
        "        abstate     = 13",
        "        purechar    = 7",
        "        item        = 300",
        "        wpt         = 1500",
        "        abrate      = 1000",
        "        masteryplus = 17",
        "        masteryrate = 1200",
        "        itemattack  = 540",  // 1500 × 300 / 1000 × 1200 / 1000
        "        rst         = 637",  // 11 + 49 + 13 + 7 + 540 + 17
        "    After FreeStatBonus = 25 + 0 = 25",
    };
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], stamp + expected[i]) << i;

    // Switched off, a read writes nothing.
    Logs::BalanceLog.SetEnabled(false);
    roe_AC(&mob);
    Logs::BalanceLog.SetEnabled(true);
    EXPECT_EQ(Lines().size(), expected.size());
}

} // namespace
