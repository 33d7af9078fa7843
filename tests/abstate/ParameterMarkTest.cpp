// A state's parameter keys reach a player's totals through the
// parameters-changed mark: the set and the end of the state leave it, and the
// next routine rebuilds, reports once (4/53) and clears it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AbstateTestSupport.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/ServerTick.h"
#include "player/CharClassManager.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "world/BehaviourTestSupport.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace behaviour_test;
using OrvelObjectClass::OrvelPlayer;
namespace PP = PlayerParameter;

constexpr uint8_t kFighter = 1;
constexpr uint16_t kMightID = 1;

class ParameterMark : public ::testing::Test {
protected:
    void SetUp() override {
        // The map data must be there before anything else is set up; on failure the message shows
        // the log.
        ASSERT_TRUE(zone.loaded) << zone.z.tree.AssertLog();
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallPlayerService();
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &stateOps);
        // The parameter calculation needs a row for the player's class and level. The class
        // manager is shared by the whole program, so TearDown puts an empty row back.
        CharClassLevelRow row{};
        row.level = 1, row.str = 6, row.con = 20, row.baseMaxHP = 300, row.baseMaxSP = 100;
        g_CharClassManager.ccm_Object(kFighter).cc_SetRow(1, row);

        tables.emplace();
        tables->subs = {abstate_test::Sub("Might", 999, 10, 1000, {{119, 2}})}; // +2 to the five stats
        tables->states = {abstate_test::State(kMightID, "Might", 600, "Might")};
        tables->Load();

        player = zone.Take<OrvelPlayer>(ObjectKind::Player);
        ASSERT_NE(player, nullptr);
        LoggedIn(*player);
        *player->so_GetLocation() = {500, 500};
        zone.First()->fm_Marking(player, 25, 0, 1);
        PlayerState& s = *PlayerState::Of(*player);
        // The class sits above the two lowest bits of the shape, so class 1 is stored as 4. It has
        // to agree with the class whose row was filled above.
        s.shape = kFighter << 2;
        s.base.level = 1;
        s.SetHP(100);
        PP::so_allparametercalculate(*player);
        // The totals are built and told once here, so that no mark is left over. The first test
        // counts on this when it expects its opening routine to report nothing.
        PP::smo_NotifyParameterChange(*player, true);
    }
    void TearDown() override {
        // The objects go first, while the ops and services they work through are still installed.
        zone.FreeAll();
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        g_CharClassManager.ccm_Object(kFighter).cc_SetRow(1, CharClassLevelRow{});
        tables.reset();
        ServerTick::SetSource(nullptr);
    }

    // Reads the stored total without calculating it, so a test can see whether a rebuild has
    // happened yet.
    int32_t STR() { return PP::Of(*player)->container.c_Total()[Parameter::STR]; }
    // The 4/53 reports one routine sends.
    std::vector<std::string> Routine() {
        // Cleared before the routine so that packets from setup or from setting a state aren't
        // counted, and again after it so that nothing is carried into the next call.
        player->sp_OutputBatch().pcb_Clear();
        player->so_Routine(nullptr, 0);
        std::vector<std::string> reports;
        for (const std::string& f : Frames(player->sp_OutputBatch()))
            if (Word(f) == Command(4, 53)) reports.push_back(f);
        player->sp_OutputBatch().pcb_Clear();
        return reports;
    }
    // The value a report carries under code 0 (STR); -1 without it.
    static int32_t ReportedSTR(const std::string& f) {
        // Byte 2 holds the number of entries and each entry takes five bytes, a code and then a
        // 32-bit value. Entry 1 thus has its code at byte 8 and its value at bytes 9 to 12. The
        // count is read as unsigned so that one above 127 doesn't turn negative.
        for (int i = 0; i < uint8_t(f[2]); ++i)
            if (f[3 + 5 * i] == 0) {
                int32_t v;
                // Copied bytewise because the value follows a single code byte and need not be
                // aligned.
                memcpy(&v, f.data() + 4 + 5 * i, 4);
                return v;
            }
        return -1;
    }

    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    MapZone zone;
    std::optional<abstate_test::StateTables> tables;
    AbnormalStateContainer::PlayerAbstateOps stateOps;
    // Taken from the zone, which frees it in TearDown; the fixture doesn't own it.
    OrvelPlayer* player = nullptr;
};

TEST_F(ParameterMark, AStatesKeysReachTheTotalsAtTheRoutineAfterItsSetAndAfterItsEnd) {
    const int32_t plain = STR();
    EXPECT_TRUE(Routine().empty()) << "no mark, no report";

    AbnormalStateContainer::AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(kMightID);
    a.strength = 1;
    a.start = s_now;
    ASSERT_TRUE(abstate::ObjectOps::Of(*player).so_AbnormalState_Set(*player, a));
    // Setting the state leaves the mark but doesn't touch the totals, so several changes before
    // one routine can share a rebuild.
    EXPECT_EQ(STR(), plain) << "nothing before the routine";
    const std::vector<std::string> raised = Routine();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(STR(), plain + 2);
    EXPECT_EQ(ReportedSTR(raised[0]), plain + 2);
    EXPECT_TRUE(Routine().empty()) << "the routine cleared the mark";

    // The keep time is 1000 ms, or 10 ticks. The routine must end the state before it looks at the
    // mark, since the lower total is expected from this same call and not from the next.
    s_now += 100000; // long past its keep time: the routine's pass ends it
    const std::vector<std::string> back = Routine();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(STR(), plain);
    EXPECT_EQ(ReportedSTR(back[0]), plain);
}

// A player asking to lose a state gets the same rebuild at its next routine.
TEST_F(ParameterMark, AResetStateLeavesTheMarkToo) {
    const int32_t plain = STR();
    AbnormalStateContainer::AbstateSetArgs a;
    a.entry = AbnormalStateDictionary::AbState::as_FromID(kMightID);
    a.strength = 1;
    a.start = s_now;
    ASSERT_TRUE(abstate::ObjectOps::Of(*player).so_AbnormalState_Set(*player, a));
    // This routine also clears the mark left by the set, so the mark seen further down can come
    // only from the reset.
    ASSERT_EQ(Routine().size(), 1u);
    ASSERT_EQ(STR(), plain + 2);

    // The reset takes the state's index, 600, not its table ID, 1.
    abstate::ObjectOps::Of(*player).asl_AbstateReset(*player, 600);
    EXPECT_TRUE(player->smo_IsParameterChanged());
    ASSERT_EQ(Routine().size(), 1u);
    EXPECT_EQ(STR(), plain);
}

} // namespace
