// The pet tables: their load checks and every lookup, with the random draws
// given as fixed numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "mob/PupDataBox.h"
#include "support/LogFiles.h"
#include "support/TableRows.h"
#include "support/TempDir.h"

namespace {

using table_test::Bytes;
using table_test::Put;

// Rows are built by byte offset, and the text fields take 32 bytes: the pet name fills 4 to 35,
// the item name 36 to 67, and the value follows at 68. An offset here has to move together with
// the row's layout, or the loader reads another field than the test meant.
PupMain PupDataMain(uint32_t id, const char* pet, const char* item, uint16_t value) {
    return Bytes<PupMain>().U32(0, id).Text(4, pet).Text(36, item).U16(68, value).row;
}
PupServer Server(const char* pet, uint8_t minMind, uint8_t maxMind, uint8_t minStress, uint8_t maxStress) {
    return Bytes<PupServer>().Text(0, pet).U8(32, minMind).U8(33, maxMind).U8(34, minStress).U8(35, maxStress).row;
}
PupMind Mind(uint32_t type, uint8_t lo, uint8_t hi) { return Bytes<PupMind>().U32(0, type).U8(4, lo).U8(5, hi).row; }
PupPriority Priority(uint32_t type, uint8_t num) { return Bytes<PupPriority>().U32(0, type).U8(4, num).row; }
PupCase Case(uint32_t caseType, uint32_t mindType, uint8_t stress) {
    return Bytes<PupCase>().U32(0, caseType).U32(4, mindType).U8(8, stress).row;
}
// The arguments do not follow the row's order: value comes before sm here but lies behind it, at
// 76. A "-" in a text column stands for no entry, which is why sm and sound default to it.
PupCaseDesc Desc(uint32_t priority, uint32_t caseType, const char* pet, uint32_t ai, uint32_t value,
                 const char* sm = "-", const char* sound = "-") {
    return Bytes<PupCaseDesc>().U32(0, priority).U32(4, caseType).Text(8, pet).U32(40, ai).Text(44, sm).U32(76, value)
        .Text(80, sound).row;
}
// The rows are packed, so the 32-bit value starts at the odd offset 13, right behind the one-byte
// sign. The value is in thousandths and carries no sign itself: minus 1 with value 2000 reads back
// as -2000.
PupFactorCondition Factor(uint32_t mindType, uint32_t condition, uint32_t type, uint8_t minus, uint32_t value) {
    return Bytes<PupFactorCondition>().U32(0, mindType).U32(4, condition).U32(8, type).U8(12, minus).U32(13, value).row;
}

// A set of rows that loads. Tests take a fresh copy and change single rows, so a failure comes
// from the changed row. Several gaps and overlaps are deliberate parts of the lookups' expected
// answers and must survive edits.
struct Tables {
    std::vector<PupMain> main{PupDataMain(7, "Kitten", "KittenBox", 300), PupDataMain(8, "Puppy", "PuppyBox", 301)};
    // Puppy has no row here, which is what lets a lookup show the range given for a pet without
    // one.
    std::vector<PupServer> server{Server("Kitten", 10, 90, 0, 20)};
    // The third row overlaps the first two: 45 lies in rows 0 and 2, 55 in rows 1 and 2. The order
    // of the rows therefore decides the answer.
    std::vector<PupMind> mind{Mind(0, 0, 49), Mind(1, 50, 100), Mind(2, 40, 60)};
    std::vector<PupPriority> priority{Priority(4, 1), Priority(3, 2)};
    // Mind 0 has cases at stress 0, 1 and 2 only, and mind 1 just at stress 20. Rolls that reach
    // stress 3 under mind 0 depend on that gap.
    std::vector<PupCase> cases{Case(1, 0, 0), Case(2, 0, 1), Case(3, 0, 2), Case(5, 1, 20)};
    std::vector<PupCaseDesc> desc{Desc(4, 1, "Kitten", 3, 11), Desc(4, 1, "-", 5, 12), Desc(3, 40, "-", 9, 13)};
    // The first two rows share mind 0 and condition 3 but differ in type, sign and value, so the
    // test can tell which one was kept.
    std::vector<PupFactorCondition> factor{Factor(0, 3, 1, 0, 500), Factor(0, 3, 0, 1, 2000), Factor(1, 16, 1, 0, 100000)};
};

class PupData : public ::testing::Test {
protected:
    PupData() {
        std::filesystem::create_directories(dir.path() / "9Data" / "Orvel");
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        // The folder has to exist before this call, since current_path throws on a missing one.
        // The setting holds for the whole process, not just for this fixture.
        std::filesystem::current_path(dir.path() / "ZoneServer");
        // These limits decide which rows load: a MaxMind of 101 or a stress of 21 is one too many.
        // They also bound the factors, at 100 * 1000 for mind and 20 * 1000 for stress.
        limits.minMind = 0, limits.maxMind = 100, limits.minStress = 0, limits.maxStress = 20;
    }
    // Puts the seven tables before loading, so a test may call it again with changed rows on the
    // same box.
    bool Load(const Tables& t) {
        Put(t.main), Put(t.server), Put(t.mind), Put(t.priority), Put(t.cases), Put(t.desc), Put(t.factor);
        return box.pupdb_LoadWith(limits);
    }
    // Searches for a part of the log text, so the beginning of a line is enough. It does not tell
    // which load wrote the line; a test with several loads needs a different line for each.
    bool Logged(const std::string& line) { return zone_test::AllLogText().find(line) != std::string::npos; }

    zone_test::ScopedTempDir dir;
    pup::Limits limits;
    PupDataBox box;
};

TEST_F(PupData, LookupsAnswerTheirRowsOrTheirNoneValues) {
    ASSERT_TRUE(Load(Tables()));
    EXPECT_EQ(box.pupdb_GetPetID("Puppy"), 8);
    EXPECT_EQ(box.pupdb_GetPetID("Pupp"), -1);  // whole names only
    EXPECT_STREQ(box.pupdb_GetPetName(7), "Kitten");
    EXPECT_EQ(box.pupdb_GetPetName(9), nullptr);
    EXPECT_STREQ(box.pupdb_GetPetByItem("PuppyBox"), "Puppy");
    EXPECT_EQ(box.pupdb_GetPetByItem(nullptr), nullptr);
    // What item creation asks: the pet id an item's index name brings.
    EXPECT_EQ(box.pupdb_GetPetIDOfItem("PuppyBox"), 8);
    EXPECT_EQ(box.pupdb_GetPetIDOfItem("NoBox"), -1);
    EXPECT_EQ(box.pupdb_GetPetIDOfItem(nullptr), -1);
    EXPECT_EQ(box.pupdb_GetPetValue("Kitten"), 300);
    EXPECT_EQ(box.pupdb_GetPetValue("Nobody"), -1);
    EXPECT_EQ(box.pupdb_GetMindRange("Kitten"), (std::pair<uint8_t, uint8_t>{10, 90}));
    // Puppy is a known pet without a server row, so the answer is the pair 0, 0 and not a failure.
    EXPECT_EQ(box.pupdb_GetStressRange("Puppy"), (std::pair<uint8_t, uint8_t>{0, 0}));
    // The first row holding the mind answers, though a later one holds it too.
    EXPECT_EQ(box.pupdb_GetMindType(45), 0u);
    EXPECT_EQ(box.pupdb_GetMindType(55), 1u);
    // 101 is above the highest row, and 4 is the answer for no mind type. The load refuses 4 as a
    // type in PupMind, so the two cannot be confused.
    EXPECT_EQ(box.pupdb_GetMindType(101), 4u);
}

TEST_F(PupData, TheLastMatchingFactorRowWinsAndMinusNegates) {
    ASSERT_TRUE(Load(Tables()));
    const pup::Factor f = box.pupdb_GetFactor(0, 3);
    EXPECT_EQ(f.type, 0u);  // the later stress row overwrote the mind row
    EXPECT_EQ(f.thousandths, -2000);
    EXPECT_DOUBLE_EQ(f.Points(), -2.0);
    // Mind 2 has no factor row. Type 2 marks that, as 0 is stress and 1 is mind, and the amount
    // stays 0.
    EXPECT_EQ(box.pupdb_GetFactor(2, 3).type, 2u);
    EXPECT_EQ(box.pupdb_GetFactor(2, 3).thousandths, 0);
}

TEST_F(PupData, AStressAtTheLowerBoundTakesSeventyFiveChancesInAHundred) {
    ASSERT_TRUE(Load(Tables()));
    int count[6] = {};
    // Each roll from 0 to 99 is used once, so the counts are the exact weights and not a sample.
    for (uint32_t roll = 0; roll < 100; ++roll) {
        const uint32_t c = box.pupdb_GetPetActionCaseRoll(10, 0, roll);
        // Must stop the test before the count: the answer for no case is 41, far outside the six
        // counters.
        ASSERT_LT(c, 6u);
        ++count[c];
    }
    // At stress 0 the five levels are -2 to 2. The three lowest weights, 5 + 20 + 50, fall
    // together on level 0 and make 75.
    EXPECT_EQ(count[1], 75);  // levels -2, -1 and 0 clamp to 0
    EXPECT_EQ(count[2], 20);
    EXPECT_EQ(count[3], 5);
    // In the middle the weights are 5, 20, 50, 20, 5; level 3 has no case.
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(10, 1, 4), 1u);
    // At stress 1 the levels run from -1 to 3. Roll 4 ends the first band, where -1 clamps to 0;
    // roll 5 opens the band of level 0. Both give case 1. Rolls 25, 75 and 95 open the bands of
    // levels 1, 2 and 3.
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(10, 1, 5), 1u);
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(10, 1, 25), 2u);
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(10, 1, 75), 3u);
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(10, 1, 95), 41u);
    // The upper bound clamps too; a mind in no row has no case.
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(60, 20, 999), 5u);
    EXPECT_EQ(box.pupdb_GetPetActionCaseRoll(250, 0, 0), 41u);
}

TEST_F(PupData, ADashRowServesEveryPetBesideThePetsOwnRow) {
    ASSERT_TRUE(Load(Tables()));
    // Two rows fit priority 4, case 1 and Kitten: its own with value 11 and the "-" row with 12.
    // Rolls 0 and 1 pick them in table order.
    const pup::CaseDescRow* a = box.pupdb_GetPetActionBundleRoll(4, 1, "Kitten", 0);
    const pup::CaseDescRow* b = box.pupdb_GetPetActionBundleRoll(4, 1, "Kitten", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->scriptValue, 11u);
    EXPECT_EQ(b->scriptValue, 12u);
    // Another pet, and no name at all, find the "-" row only.
    EXPECT_EQ(box.pupdb_GetPetActionBundleRoll(4, 1, "Puppy", 0)->scriptValue, 12u);
    // Only one row fits, yet roll 1 still finds it: a roll beyond the number of matches wraps
    // round instead of missing.
    EXPECT_EQ(box.pupdb_GetPetActionBundleRoll(4, 1, nullptr, 1)->scriptValue, 12u);
    // ALL_PUP_CASE rows answer any case of their mode.
    EXPECT_EQ(box.pupdb_GetPetActionBundleRoll(3, 17, "Puppy", 5)->scriptValue, 13u);
    EXPECT_EQ(box.pupdb_GetPetActionBundleRoll(0, 1, "Kitten", 0), nullptr);
}

TEST_F(PupData, AFactorAtItsBoundLoadsAndOneMoreFails) {
    Tables t;
    // Type 1 is measured against the mind limit and type 0 against the stress limit, so each row
    // sits exactly on its own bound.
    t.factor = {Factor(0, 1, 1, 0, 100 * 1000), Factor(0, 1, 0, 0, 20 * 1000)};
    EXPECT_TRUE(Load(t));
    t.factor = {Factor(0, 1, 0, 0, 20 * 1000 + 1)};
    EXPECT_FALSE(Load(t));
    EXPECT_TRUE(Logged("Invalid Value in PupFactorCondition.orv, Index"));
    // The first load had filled this box with two pets, so a count of 0 shows that the failed load
    // dropped the earlier data too.
    EXPECT_EQ(box.pupdb_PetCount(), 0u);  // a failed load keeps nothing
}

TEST_F(PupData, TheFirstBadRecordStopsTheLoadWithItsLine) {
    struct Spoil {
        const char* line;
        // A plain function pointer is enough because the lambdas capture nothing; they change only
        // the tables handed to them.
        void (*spoil)(Tables&);
    } cases[] = {
        {"Invalid ID in PupMain.orv, Index/PupID", [](Tables& t) { t.main[1] = PupDataMain(0, "Puppy", "PuppyBox", 1); }},
        {"Invalid ItemIDX in PupMain.orv, Index", [](Tables& t) { t.main[0] = PupDataMain(7, "Kitten", "Bo", 1); }},
        {"Invalid MaxMind in PupServer.orv, Index/MaxMind", [](Tables& t) { t.server[0] = Server("Kitten", 0, 101, 0, 1); }},
        {"Invalid PupMindType in PupMind.orv, Index", [](Tables& t) { t.mind.push_back(Mind(4, 0, 1)); }},
        {"Invalid PriorityNum in PupPriority.orv, Index", [](Tables& t) { t.priority[0] = Priority(4, 3); }},
        {"Invalid StressNum in PupCase.orv, Index/StressNum", [](Tables& t) { t.cases.push_back(Case(1, 0, 21)); }},
        {"Invalid PupCaseType in PupCase.orv, Index", [](Tables& t) { t.cases.push_back(Case(41, 0, 1)); }},
        {"Invalid PupCaseType(PPT_Idle & ALL_PUP_CASE) in PupCaseDesc.orv, Index",
         [](Tables& t) { t.desc.push_back(Desc(4, 40, "-", 1, 0)); }},
        {"Invalid PupCaseType(not PPT_Idle & not ALL_PUP_CASE) in PupCaseDesc.orv, Index",
         [](Tables& t) { t.desc.push_back(Desc(2, 3, "-", 9, 0)); }},
        {"Invalid PupAIType(PPT_Idle & PAI_SCRIPT) in PupCaseDesc.orv, Index",
         [](Tables& t) { t.desc.push_back(Desc(4, 2, "-", 9, 0)); }},
        {"Invalid PupAIType(not PPT_Idle & not PAI_SCRIPT) in PupCaseDesc.orv, Index",
         [](Tables& t) { t.desc.push_back(Desc(1, 40, "-", 3, 0)); }},
        {"Invalid SoundFile in PupCaseDesc.orv, Index", [](Tables& t) { t.desc.push_back(Desc(4, 2, "-", 1, 0, "-", "ab")); }},
        {"Invalid IsMinus in PupFactorCondition.orv, Index", [](Tables& t) { t.factor.push_back(Factor(0, 1, 1, 2, 0)); }},
        {"Data is Empty in PupCase.orv", [](Tables& t) { t.cases.clear(); }},
    };
    for (const Spoil& c : cases) {
        // Built anew for each case, so one spoiled row cannot reach the next case and stop its
        // load with the wrong line.
        Tables t;
        c.spoil(t);
        EXPECT_FALSE(Load(t)) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
}

// The folders exist but no table was put there, so the load stops at the pet table and names it.
TEST_F(PupData, AMissingTableIsNamed) {
    EXPECT_FALSE(box.pupdb_LoadWith(limits));
    EXPECT_TRUE(Logged("Fail to read PupMain.orv"));
}

} // namespace
