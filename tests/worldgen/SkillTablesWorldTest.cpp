// The sample skills load cleanly from the server's folder and join into the
// records the skill road needs: steps, an area entry, a toggle, a cast time,
// a heal and a buff.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterPassiveList.h"
#include "combat/skill/SkillExtras.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/OrvelScript.h"
#include "support/TempDir.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/WorldGen.h"
#include "world/BmpDataBox.h"

namespace {

using namespace worldgen::skills;

// Joins the contents of the files in the current directory whose names begin with "Assert"; rfind
// with position 0 can match only at the start, so it is a prefix test. The directory order is
// unspecified, so the result is good for a comparison with the empty string but not for one with a
// fixed text.
std::string SkillTablesWorldAssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

TEST(GeneratedSkills, LoadJoinedWithTheirStepsAreasTogglesAndStates) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    options.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::GenerateWorld(options));
    // This has to come before the loads: the "../9Data" path below and the "." that the log helper
    // scans are both resolved from the server's folder.
    std::filesystem::current_path(worldgen::ServerFolder(options));
    AbnormalStateDictionary::SubAbState::sas_Load();
    AbnormalStateDictionary::AbState::as_Load();
    InstallAbstateService();
    g_BmpDataBox.bdb_ReadData();
    // The TryLoad calls return null on success.
    ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
    PassiveDataBox passives;
    ASSERT_EQ(passives.pdb_TryLoad(), nullptr);
    abstate::Install(nullptr);
    // Checked only after the tables above are loaded, so that a complaint from any of those loads
    // shows up here.
    EXPECT_EQ(SkillTablesWorldAssertLog(), "");
    EXPECT_EQ(passives.pdb_PowerOfLove(), kPowerOfLove);
    const PassiveDataBox::SetAbstateEntry* love = passives.pdb_FirstSetAbstate(kPowerOfLove);
    ASSERT_NE(love, nullptr) << "the passive's set-abstate entry";
    EXPECT_EQ(passive_row::Condition(love->row), 2);
    char state[33];
    EXPECT_STREQ(passive_row::AbstateName(love->row, state), worldgen::abstates::kBuff.name);

    const SkillDataIndex* strike = g_SkillDataBox.sdb_FindSkill(kStrike);
    ASSERT_NE(strike, nullptr);
    // Compares pointers, not contents: the next step must be the very record the box returns for
    // the second skill, so a copy with equal fields would fail.
    EXPECT_EQ(strike->NextStep, g_SkillDataBox.sdb_FindSkill(kStrike2));
    EXPECT_EQ(strike->GroupRows.size(), 1u);
    const SkillDataIndex* circle = g_SkillDataBox.sdb_FindSkill(kFireCircle);
    // The size is asserted first because the next line indexes the entry.
    ASSERT_EQ(circle->AreaEntries.size(), 1u);
    EXPECT_GT(circle->AreaEntries[0].radius, 0);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(kFireBolt)->sdi_CastTime(), 2000u);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(kHeal)->sdi_SkillKind(), 5);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(kHeal)->SpecialArgs[1].value, 150);
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(kPowerUp)->AbStates[0].index, worldgen::abstates::kBuff.index);
    EXPECT_TRUE(g_SkillDataBox.sdb_FindSkill(kGuardAura)->sdi_IsToggle());

    // The skill extras: the strike's expand row reaches both of its steps.
    ASSERT_TRUE(g_MobResistTable.Load());  // the monsters name their resistances
    // The resistance table is already in place at this point, and the monsters must be in place
    // before the extras are loaded below. The result is kept so that the failure text can be
    // printed with the assertion.
    const char* mobFailure = g_MobDataBox.mdb_TryLoad();  // the summon rows name monsters
    ASSERT_EQ(mobFailure, nullptr) << mobFailure;
    OrvelScript extras;
    ASSERT_TRUE(extras.ss_ReadFile("../9Data/Orvel/World/MiscDataTable.txt"));
    const char* fatal = skill_extras::g_SkillExtras.Load(extras);
    ASSERT_EQ(fatal, nullptr) << fatal;
    // Looks the row up once by each step's id; both lookups must give the same condition and
    // damage rate.
    for (uint16_t step : {kStrike, kStrike2}) {
        const skill_extras::ExpandEntry* e = skill_extras::g_SkillExtras.FindExpand(step);
        ASSERT_NE(e, nullptr) << step;
        EXPECT_EQ(e->condition, 2) << "slowed";
        EXPECT_EQ(e->damageRate, 1500);
    }
    // The extras live in a global that outlasts this test, so they are emptied for whatever runs
    // next in the same process.
    skill_extras::g_SkillExtras.Clear();
}

} // namespace
