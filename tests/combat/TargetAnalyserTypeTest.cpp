// The nearest-player search compares the analyser's type: the line base
// class of the object's class; a monster has none (0).
#include <gtest/gtest.h>

#include "combat/CombatObjectOps.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "world/OrvelMob.h"

namespace {

using namespace record_test;

// Adds the player service to the record fixture. TearDown removes the state maker and the service
// before the base class goes, in the reverse order of SetUp.
class TargetAnalyserType : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        InstallPlayerService();
    }
    void TearDown() override {
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }
    combat::MobileObjectOps ops;
};

TEST_F(TargetAnalyserType, APlayerAnswersItsLineBaseAndAMonsterNone) {
    // Classes of one line share an answer: 1 and 3 both give 1, while 7 gives 6. Class 0 has no
    // line and gives 0.
    struct Case {
        uint8_t classId;
        int32_t base;
    } cases[] = {{1, 1}, {3, 1}, {7, 6}, {0, 0}};
    for (const Case& c : cases) {
        PlayerState& s = *PlayerState::Of(*alice);
        // The class id sits above the two lowest bits of shape, so class 3 is stored as 12.
        // Clearing charClass keeps a class record from the previous case out of the answer.
        s.shape = uint32_t(c.classId) << 2;
        s.parameters.charClass = nullptr;
        // No case expects -1, so a call that left the output untouched would fail the comparison.
        int32_t type = -1;
        EXPECT_TRUE(ops.sm_TargetAnalyserType(*alice, &type));
        EXPECT_EQ(type, c.base) << int(c.classId);
    }
    OrvelObjectClass::OrvelMob mob;
    int32_t type = -1;
    EXPECT_TRUE(ops.sm_TargetAnalyserType(mob, &type));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(ops.sm_TargetAnalyserType(mob, nullptr));
}

} // namespace
