// Which abnormal states reach a mover: the strength, the state's row and its
// sub-state must be there, and only states of kind 6 or 7 or sub-states of
// type 1, 3, 8 or 11 take; the mover kind's operations refuse the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "mob/MoverAbstate.h"
#include "mob/MoverSeats.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"

namespace {

using AbnormalStateDictionary::AbStateEntry;

// One state of the kind whose strengths 1-39 are served by a sub-state of the
// type; strength 5 has no sub-state at all.
struct State {
    AbnormalStateInfo row{};
    SubAbStateInfo sub{};
    AbStateEntry entry;
    State(uint32_t kind, uint32_t type) {
        row.StateKind = kind;
        row.AbStateIndex = 300;
        sub.Type = type;
        entry.row = &row;
        for (int s = 0; s < AbnormalStateDictionary::kStrengthSlots; ++s) entry.slot[s].subAbState = &sub;
        entry.slot[5].subAbState = nullptr;
    }
};

class MoverAbstate : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        std::filesystem::current_path(dir.path() / "ZoneServer");
    }
    bool Logged(const std::string& line) { return zone_test::AllLogText().find(line) != std::string::npos; }
    zone_test::ScopedTempDir dir;
};

TEST_F(MoverAbstate, OnlyAFewKindsOfStateReachAMover) {
    struct Case {
        const char* what;
        uint32_t kind, type, strength;
        bool takes;
    } cases[] = {
        {"kind 6", 6, 0, 1, true},
        {"kind 7", 7, 0, 39, true},
        {"sub-state type 1", 0, 1, 2, true},
        {"sub-state type 3", 1, 3, 2, true},
        {"sub-state type 8", 1, 8, 2, true},
        {"sub-state type 11", 9, 11, 2, true},
        {"a good state of another type", 1, 2, 2, false},
        {"kind 8, type 12", 8, 12, 2, false},
    };
    for (const Case& c : cases) {
        const State s(c.kind, c.type);
        EXPECT_EQ(mover::IsMoverSetAbstate(&s.entry, c.strength), c.takes) << c.what;
    }
}

TEST_F(MoverAbstate, AMissingPartIsLoggedAndRefused) {
    const State s(6, 1);
    struct Case {
        const AbStateEntry* entry;
        uint32_t strength;
        const char* line;
    } cases[] = {
        {&s.entry, 0, "so_smv_IsMoverSetAbstate : Invalid strength num"},
        {&s.entry, 40, "so_smv_IsMoverSetAbstate : Invalid strength num"},
        {nullptr, 2, "so_smv_IsMoverSetAbstate : Abstate null"},
        {&s.entry, 5, "so_smv_IsMoverSetAbstate : Subabstate null"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(mover::IsMoverSetAbstate(c.entry, c.strength)) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    AbStateEntry rowless;
    EXPECT_FALSE(mover::IsMoverSetAbstate(&rowless, 2));
}

// The mover kind's set refuses before anything is held; the test goes first
// whatever road the state comes by.
TEST_F(MoverAbstate, TheMoverKindRefusesAStateThatDoesNotReachIt) {
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    AbnormalStateContainer::InstallMobileAbstateOps();
    mover::InstallMoverOps();
    ObjectHandle h = kNoObject;
    auto* m = static_cast<OrvelObjectClass::OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
    ASSERT_NE(m, nullptr);
    const State refused(1, 2);
    AbnormalStateContainer::AbstateSetArgs args;
    args.index = 300;
    args.strength = 2;
    args.entry = &refused.entry;
    args.start = ServerTick::Now();
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*m);
    EXPECT_FALSE(ops.so_AbnormalState_Set(*m, args));
    EXPECT_FALSE(ops.so_IsAbstateActive(*m, 300));
    args.strength = 0;
    EXPECT_FALSE(ops.so_AbnormalState_Set(*m, args));
    mover::SeatsOf(*m)->Reset();
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
}

} // namespace
