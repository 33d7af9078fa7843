// A forgotten install stops the start with a line naming what is missing.
#include <gtest/gtest.h>

#include "combat/skill/SkillExtras.h"
#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/InstallCheck.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"

namespace {

// Probes for the rows below: the check calls one to learn whether its install is in place.
bool Yes() { return true; }
bool No() { return false; }

TEST(InstallCheck, NamesEveryMissingInstallInOrder) {
    // Only rows whose probe says no are named, as area and name joined by commas in row order. A
    // row with a null probe counts as missing, so an expectation without a check cannot pass
    // unnoticed.
    const InstallExpectation rows[] = {
        {"world", "WorldService", &Yes}, {"mob", "MobService", &No}, {"lua", "lua::Service", &No}, {"x", "none", nullptr}};
    // The span covers just the first row, which is installed, so the answer is empty.
    EXPECT_EQ(InstallCheck_Missing(std::span(rows, 1)), "");
    EXPECT_EQ(InstallCheck_Missing(rows), "mob MobService, lua lua::Service, x none");
    EXPECT_EQ(InstallCheck_Missing({}), "");
}

TEST(InstallCheckDeathTest, TheStartInstallsEverythingItExpects) {
    zone_test::ScopedTempDir dir;
    // In the fast style the child is forked at the statement and runs on from there.
    GTEST_FLAG_SET(death_test_style, "fast");
    // In a child: the installs change the process's global services.
    EXPECT_EXIT(
        {
            ZoneStart_Install();
            std::_Exit(InstallCheck_Missing(ZoneStart_Expectations()).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InstallCheckDeathTest, AForgottenInstallStopsTheStartNamingIt) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child exits with 0 only if the check lets the start go on, so the expected fatal status
    // proves that it stopped inside InstallCheck_Verify.
    EXPECT_EXIT(
        {
            ZoneStart_Install();
            lua::Install(nullptr);
            g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Mob, ObjectKind::Player, nullptr);
            InstallCheck_Verify(ZoneStart_Expectations(), "ZoneStart_Install");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kFatalExitStatus), "");
    // The child's memory is gone, so its message is read back from the log files. The mob entry
    // comes before lua although lua was removed first: the order is that of the expectations.
    EXPECT_NE(zone_test::AllLogText().find(
                  "ZoneStart_Install : not installed: mob state maker for players, lua lua::Service"),
              std::string::npos)
        << zone_test::AllLogText();
}

// In the started server a summon hands its servant the record's dead flag,
// and the servant kind answers from it whether a dispel kills it.
TEST(InstallCheckDeathTest, TheStartedServersServantIsDispellableByItsSummonsDeadFlag) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            ZoneStart_Install();
            if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
            auto answer = [](bool dead) {
                skill_extras::SkillRecord record;
                record.dead = dead ? 1 : 0;
                ObjectHandle h = kNoObject;
                OrvelObjectClass::OrvelObject* s = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Servant);
                // The -1 is neither of the two expected answers, so a missing servant or hook
                // makes the child exit with 1 instead of passing as "not dispellable".
                if (s == nullptr || skill_extras::g_ExtrasHooks.giveExplosion == nullptr) return -1;
                skill_extras::g_ExtrasHooks.giveExplosion(*s, record);
                // The question goes through the ops installed for the servant's kind, so both the
                // summon hook and those ops have to be in place.
                return mob::ObjectOps::Of(*s).serv_IsDispellable(*s) ? 1 : 0;
            };
            std::_Exit(answer(true) == 1 && answer(false) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
