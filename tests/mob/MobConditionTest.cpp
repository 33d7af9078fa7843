// Monster conditions and their state steps, the dead counters of a map, and
// the species answers of the monster table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MonsterTableFixture.h"
#include "foundation/BinaryTableWriter.h"
#include "mob/MobConditionChecker.h"
#include "mob/MobDeadCount.h"
#include "mob/MobKindOps.h"
#include "mob/MobServiceImpl.h"
#include "mob/MobState.h"
#include "support/LogFiles.h"
#include "world/FieldMap.h"
#include "world/OrvelMob.h"

using namespace mob_test;
using OrvelObjectClass::OrvelMob;

namespace {

// Starts from a zeroed row and writes each column through the table's own offsets. The value
// column is 12345 in every row, so no two rows differ by it: only monster, state, type and percent
// separate the cases.
MobConditionServer ConditionRow(const char* mob, uint8_t state, uint32_t type, uint32_t percent) {
    MobConditionServer row{};
    worldgen::SetName(row, MobConditionColumn::kMobIndex, MobConditionColumn::kMobIndexWidth, mob);
    worldgen::SetU8(row, MobConditionColumn::kState, state);
    worldgen::SetU32(row, MobConditionColumn::kType, type);
    worldgen::SetU32(row, MobConditionColumn::kValue, 12345);
    worldgen::SetU32(row, MobConditionColumn::kPercent, percent);
    return row;
}

// The ops table and the condition checker are process-wide, so each test installs the monster ops
// on entry, then removes them and empties the checker on exit. Without that, lists built by one
// test would still be found by the next.
class Conditions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(table.ok);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &MobKindOps::Instance());
    }
    void TearDown() override {
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, nullptr);
        g_MobConditionChecker.mcc_Clear();
    }
    void Build(const std::vector<MobConditionServer>& rows) {
        std::vector<const MobConditionServer*> pointers;
        // The loop takes each row by reference because its address is kept: a copy would be gone
        // before the build reads it.
        for (const MobConditionServer& row : rows) pointers.push_back(&row);
        g_MobConditionChecker.mcc_Build(pointers);
    }
    // A monster of the id with its conditions bound, as the placing binds them.
    void Make(OrvelMob& mob, uint16_t id, int32_t maxHP) {
        mob.sm_SetMobData(id);
        mob.sm_SetMaxHPOverride(maxHP);
        mob.so_SetFeatureState(ObjectFeature::Mob, MobState::Make(mob));
        // The list is looked up once, here, so Build has to run before Make. An id without rows
        // binds null, which the stage test answers with -1.
        MobState::Of(mob)->stateList = g_MobConditionChecker.mcc_Find(id);
    }

    MonsterTable table;
};

// The stage is the index of the next entry to test. With a maximum of 100, the entry at stage 0 is
// met at 69 HP but not at 70: the comparison is strict.
TEST_F(Conditions, StepsThroughTheStatesByHP) {
    Build({ConditionRow("Slime", 1, 0, 70), ConditionRow("Slime", 2, 0, 30), ConditionRow("Wolf", 0, 0, 100)});
    OrvelMob slime;
    Make(slime, kSlime, 100);
    struct Case {
        uint8_t stage;
        int32_t hp;
        int test;  // -1 no entry, 0 not met, 1 met
    } cases[] = {
        {0, 69, 1}, {0, 70, 0}, {0, 100, 0}, {1, 29, 1}, {1, 30, 0}, {1, 69, 0},
        {2, 0, -1},  // past the list: stays, reading nothing beyond it
        {200, 0, -1},
    };
    for (const Case& c : cases) {
        // The stage goes into the monster's record as well as into the call, so both agree in
        // every case, including the ones past the list.
        slime.sm_RegenRecord().brief.stage = c.stage;
        slime.so_SetHP(c.hp);
        EXPECT_EQ(mob::ObjectOps::Of(slime).sm_StageTest(slime, c.stage), c.test)
            << int(c.stage) << " " << c.hp;
    }

    // The routine's step: 0 -> 1 below 70 %, 1 -> 2 below 30 %, then it stays.
    slime.sm_RegenRecord().brief.stage = 0;
    slime.so_SetHP(50);
    slime.sm_CheckStageAdvance();
    EXPECT_EQ(slime.so_mob_GetStage(), 1);
    // A second step at 50 HP tests the entry for 30 %, which is not met, so repeating the step
    // changes nothing.
    slime.sm_CheckStageAdvance();
    EXPECT_EQ(slime.so_mob_GetStage(), 1);
    slime.so_SetHP(10);
    slime.sm_CheckStageAdvance();
    // The step before moved 1 to 2. This one finds no entry at index 2, and a missing entry must
    // leave the stage as it is.
    slime.sm_CheckStageAdvance();
    EXPECT_EQ(slime.so_mob_GetStage(), 2);

    // State 0 is never met: no index is below it.
    OrvelMob wolf;
    Make(wolf, kWolf, 100);
    // 1 HP is far below 100 % of 100, so the HP half of the condition holds and the 0 can only
    // come from the state. It is 0 and not -1 because the entry exists.
    wolf.so_SetHP(1);
    EXPECT_EQ(mob::ObjectOps::Of(wolf).sm_StageTest(wolf, 0), 0);

    // Without a list, or without the state: no entry.
    OrvelMob bat;
    Make(bat, kBat, 100);
    EXPECT_EQ(mob::ObjectOps::Of(bat).sm_StageTest(bat, 0), -1);
    // This monster never went through Make, so it has no feature state at all; the test has to
    // notice that before it looks for a list.
    OrvelMob bare;
    EXPECT_EQ(MobKindOps::Instance().sm_StageTest(bare, 0), -1);
}

TEST_F(Conditions, LargeBossesCompareWithoutWrapping) {
    // 70 % of 2,000,000,000 wraps in 32 bits (to 25,610,465): half HP would
    // not count as below it.
    MobHPcondition below70(1, 0, 70);
    OrvelMob boss;
    // Nothing was built, so no list is bound; the condition is called directly. The true threshold
    // is 1,400,000,000: exactly that HP is not below it, one less is.
    Make(boss, kSlime, 2000000000);
    boss.so_SetHP(1000000000);
    EXPECT_TRUE(below70.mc_Check(&boss));
    boss.so_SetHP(1400000000);
    EXPECT_FALSE(below70.mc_Check(&boss));
    boss.so_SetHP(1399999999);
    EXPECT_TRUE(below70.mc_Check(&boss));
    EXPECT_FALSE(below70.mc_Check(nullptr));
    OrvelMob unknown;  // mob id 0xFFFF
    unknown.sm_SetMaxHPOverride(100);
    EXPECT_FALSE(below70.mc_Check(&unknown));
}

TEST_F(Conditions, ListsAreStoredByRunsAndBadRowsEndTheReading) {
    // Slime's rows are split by Wolf's: it keeps its first run.
    Build({ConditionRow("Slime", 1, 0, 70), ConditionRow("Slime", 2, 0, 30), ConditionRow("Wolf", 1, 0, 50),
           ConditionRow("Slime", 3, 0, 10)});
    ASSERT_NE(g_MobConditionChecker.mcc_Find(kSlime), nullptr);
    // Rows of one monster form a list only while they are adjacent. The later Slime row with state
    // 3 neither extends nor replaces the stored run, so the size stays 2.
    EXPECT_EQ(g_MobConditionChecker.mcc_Find(kSlime)->size(), 2u);
    ASSERT_NE(g_MobConditionChecker.mcc_Find(kWolf), nullptr);
    EXPECT_EQ(g_MobConditionChecker.mcc_Find(kWolf)->size(), 1u);
    EXPECT_EQ(g_MobConditionChecker.mcc_Find(kBat), nullptr);
    EXPECT_EQ(g_MobConditionChecker.mcc_Find(0xFFFF), nullptr);

    struct Case {
        const char* what;
        std::vector<MobConditionServer> rows;
        const char* line;
        // Wolf's run is stored only when the reading moves on to Bat. In the first case Bat's row
        // is accepted and the third row fails, so Wolf is kept and Bat dropped. In the second
        // Bat's own row fails while Wolf is still being collected, so Wolf goes too.
        bool wolfKept;
    } cases[] = {
        // What was stored stays; the run being collected is dropped.
        {"an unknown monster",
         {ConditionRow("Wolf", 1, 0, 50), ConditionRow("Bat", 1, 0, 50), ConditionRow("Nobody", 1, 0, 50)},
         "MobConditionChecker::MCC_DataRead : Invalid Monster ID",
         true},
        {"a condition type other than HP",
         {ConditionRow("Wolf", 1, 0, 50), ConditionRow("Bat", 1, 1, 50)},
         "MobConditionChecker::MCC_DataRead : Memory Alloc Fail",
         false},
    };
    for (const Case& c : cases) {
        // Each build starts from nothing: Wolf, stored by the first case, must be absent after the
        // second.
        Build(c.rows);
        EXPECT_EQ(g_MobConditionChecker.mcc_Find(kWolf) != nullptr, c.wolfKept) << c.what;
        EXPECT_EQ(g_MobConditionChecker.mcc_Find(kBat), nullptr) << c.what;
        EXPECT_NE(zone_test::AllLogText().find(c.line), std::string::npos) << c.what;
    }
}

TEST_F(Conditions, TheTableFileIsReadOrTheCheckerStaysEmpty) {
    // The missing file has to be tried first, since the writer below creates it under the same
    // data root.
    EXPECT_FALSE(g_MobConditionChecker.MCC_DataRead());
    EXPECT_EQ(g_MobConditionChecker.mcc_Count(), 0u);
    EXPECT_NE(zone_test::AllLogText().find("Fail to read MobConditionServer.orv"), std::string::npos);

    BinaryTableWriter writer = BinaryTableWriter::For<MobConditionServer>();
    for (const MobConditionServer& row :
         {ConditionRow("Slime", 1, 0, 70), ConditionRow("Slime", 2, 0, 30), ConditionRow("Wolf", 1, 0, 50)})
        writer.btw_AddRow(row);
    ASSERT_TRUE(writer.btw_Write(std::string(DataRoot()) + MobConditionServer::kFile));
    ASSERT_TRUE(g_MobConditionChecker.MCC_DataRead());
    ASSERT_NE(g_MobConditionChecker.mcc_Find(kSlime), nullptr);
    const MobConditionList& slime = *g_MobConditionChecker.mcc_Find(kSlime);
    ASSERT_EQ(slime.size(), 2u);
    // The list holds conditions by their base type. The cast is valid because these rows have type
    // 0, which makes HP conditions.
    EXPECT_EQ(static_cast<const MobHPcondition&>(*slime[1]).mhc_State(), 2);
    EXPECT_EQ(static_cast<const MobHPcondition&>(*slime[1]).mhc_Percent(), 30u);
    EXPECT_EQ(g_MobConditionChecker.mcc_Find(kWolf)->size(), 1u);
}

// The counters live in the map, one per monster id, and the counting object only works on that
// array. Init has to size it before anything is counted.
TEST(MobDeadCount, CountsPerIdWrapsAndRefusesIdsPastTheTable) {
    MonsterTable table;
    ASSERT_TRUE(table.ok);
    FieldMap map("Rou");
    MobDeadCount counts(map);
    counts.mdc_Init();
    EXPECT_EQ(map.fm_DeadCountArray().size(), 24u);

    counts.mdc_Count(kWolf);
    counts.mdc_Count(kWolf);
    counts.mdc_Count(kGnat);  // the largest id
    EXPECT_EQ(counts.mdc_DeadCountGet(kWolf), 2);
    EXPECT_EQ(counts.mdc_DeadCountGet(kGnat), 1);
    EXPECT_EQ(counts.mdc_DeadCountGet(kSlime), 0);

    // The service the death of a monster calls counts on its map.
    MobServiceImpl service;
    // The service is given only the map, yet the count shows through the object above, from 2 to
    // 3, because both reach the same array.
    service.mdc_Count(map, kWolf);
    EXPECT_EQ(counts.mdc_DeadCountGet(kWolf), 3);

    // 16 bits: the 65,536th death reads 0 again.
    for (int i = 0; i < 65535; ++i) counts.mdc_Count(kSlime);
    EXPECT_EQ(counts.mdc_DeadCountGet(kSlime), 65535);
    counts.mdc_Count(kSlime);
    EXPECT_EQ(counts.mdc_DeadCountGet(kSlime), 0);

    // Checked before the bad ids are counted, because the whole log is searched: neither the valid
    // ids nor the wrap to 0 may have written this line.
    EXPECT_EQ(zone_test::AllLogText().find("Invalid MobID"), std::string::npos);
    counts.mdc_Count(24);
    counts.mdc_Count(0xFFFF);
    EXPECT_EQ(counts.mdc_DeadCountGet(24), 0);
    EXPECT_NE(zone_test::AllLogText().find("MobDeadCount::mdc_Counter : Invalid MobID"), std::string::npos);

    // Clearing sets the counters to 0 but keeps the array at its 24 entries, so counting can go on
    // without another init.
    counts.mdc_Clear();
    EXPECT_EQ(counts.mdc_DeadCountGet(kWolf), 0);
    EXPECT_EQ(counts.mdc_DeadCountGet(kGnat), 0);
    EXPECT_EQ(map.fm_DeadCountArray().size(), 24u);
}

TEST(MobSpecies, SameSpeciesIndexAndQuestSpecies) {
    MonsterTable table;
    ASSERT_TRUE(table.ok);
    struct Index {
        uint16_t a, b;
        // The answer is the lowest column in which both monsters agree, or -1. Equal ids get no
        // shortcut: Moth against itself is still -1, because its names are "-".
        int32_t k;
    } indexes[] = {
        {kAnt, kBee, 2},        // only column 2 agrees
        {kBee, kAnt, 2},
        {kMoth, kGnat, -1},     // "-" never matches
        {kMoth, kMoth, -1},
        {kAnt, kAnt, 0},
        {kWolf, kBat, 0},       // "Beast" first
        {kGnat, kAnt, -1},
        {kAnt, 0xFFFF, -1},
        {0xFFFF, kAnt, -1},
        {kAnt, 24, -1},         // past the table
        {kAnt, 4, -1},          // a gap without rows
    };
    for (const Index& c : indexes)
        EXPECT_EQ(g_MobDataBox.mdb_SameSpeciesIndex(c.a, c.b), c.k) << c.a << " " << c.b;

    // Quest species: callers read the low byte.
    struct Same {
        uint16_t a, b;
        uint32_t k;
        // The low byte is the verdict: 0xFF01 reads as 1 and 0xFF00 as 0. An invalid id is
        // therefore nonzero as a whole, and a caller testing the full value would take it for a
        // match. Unlike the index above, equal ids match here even for Moth.
        uint32_t answer;
    } sames[] = {
        {kAnt, kAnt, 3, 0xFF01},   // the same monster, whatever the column
        {kMoth, kMoth, 0, 0xFF01},
        {kAnt, kBee, 1, 1},        // "Red"
        {kAnt, kBee, 0, 0},
        {kMoth, kGnat, 0, 0},      // "-"
        {kAnt, kBee, 4, 0},        // column past 3
        {0xFFFF, kAnt, 1, 0xFF00},
        {kAnt, 0xFFFF, 1, 0xFF00},
    };
    for (const Same& c : sames) {
        uint32_t answer = g_MobDataBox.mdb_IsSameSpecies(c.a, c.b, c.k);
        EXPECT_EQ(answer, c.answer) << c.a << " " << c.b << " " << c.k;
        EXPECT_EQ(answer & 0xFF, c.answer & 0xFF);
    }
    EXPECT_EQ(g_MobDataBox.mdb_GetType(kAnt), 0u);
    EXPECT_EQ(g_MobDataBox.mdb_GetType(8), 17u);
    EXPECT_EQ(g_MobDataBox.mdb_GetType(24), 33u);
    // The count is the largest id plus one, gaps such as id 4 included, not the number of
    // monsters. It is also the size of a map's dead counter array.
    EXPECT_EQ(g_MobDataBox.mdb_GetIDCount(), 24u);
}

} // namespace
