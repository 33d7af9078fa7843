// How a later subsystem gives kinds their bodies and objects their state
// without touching world: the abnormal-state subsystem as the example.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "abstate/AbstateService.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using namespace OrvelObjectClass;

namespace {

// What the subsystem would keep in each mobile object.
struct AbstateState : ObjectFeatureState {
    abstate::AbstateBits bits;
};

// Its behaviour for the mobile kinds: reads and writes that state.
struct MobileAbstateOps : abstate::ObjectOps {
    const abstate::AbstateBits& so_GetAbstateBits(const OrvelObject& self) override {
        // A kind with no registered state maker has no state to find, so the lookup gives null and
        // the base class answers with its neutral set. Because the result is a reference, both
        // branches return bits that outlive the call.
        if (auto* s = self.so_FeatureState<AbstateState>(ObjectFeature::Abstate))
            return s->bits;
        return ObjectOps::so_GetAbstateBits(self);
    }
    void so_SetAbstateBit(OrvelObject& self, uint16_t index) override {
        // Without a state the write is dropped silently. The index is passed on unchecked, so
        // refusing one past the end is left to ab_Set.
        if (auto* s = self.so_FeatureState<AbstateState>(ObjectFeature::Abstate))
            s->bits.ab_Set(index);
    }
};

// Makes a new state on every call and hands its ownership to the caller, so two objects never
// share bits. The object parameter is unused but part of the maker's signature.
std::unique_ptr<ObjectFeatureState> MakeAbstateState(OrvelObject&) { return std::make_unique<AbstateState>(); }

TEST(ObjectFeatures, NeutralAnswersWithoutTheSubsystem) {
    OrvelMob mob;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(mob);
    // Comparing addresses shows that a kind with nothing installed gets the one shared neutral
    // object. This holds only while no other test leaves its behaviour installed for mobs.
    EXPECT_EQ(&ops, &ObjectOpsTable<abstate::ObjectOps>::Neutral());
    ops.so_SetAbstateBit(mob, 5);
    EXPECT_FALSE(ops.so_GetAbstateBits(mob).ab_Test(5)); // the shared set never changes
    EXPECT_EQ(mob.so_FeatureState<AbstateState>(ObjectFeature::Abstate), nullptr);
}

TEST(ObjectFeatures, ASubsystemInstallsBodiesPerKindAndStatePerObject) {
    zone_test::ScopedTempDir dir;
    OrvelObjectManager manager;
    // Registered before the pools exist...
    manager.som_SetFeatureStateMaker(ObjectFeature::Abstate, ObjectKind::Mob, &MakeAbstateState);
    manager.som_Initialize();
    // ...or registered afterwards; each slot's state is made on first use.
    manager.som_SetFeatureStateMaker(ObjectFeature::Abstate, ObjectKind::Player, &MakeAbstateState);
    // The tables keep a pointer to this local object, so they must be emptied before the test
    // returns.
    MobileAbstateOps mobile;
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mob, &mobile);
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &mobile);

    ObjectHandle h;
    OrvelObject* mob = manager.som_AllocObject(&h, ObjectKind::Mob);
    // This second mob is never written to. It shares its behaviour object with the first, so a bit
    // showing up here would mean that the state belongs to the kind and not to the object.
    OrvelObject* other = manager.som_AllocObject(&h, ObjectKind::Mob);
    OrvelObject* player = manager.som_AllocObject(&h, ObjectKind::Player);
    OrvelObject* item = manager.som_AllocObject(&h, ObjectKind::DropItem);
    abstate::ObjectOps::Of(*mob).so_SetAbstateBit(*mob, 291);
    abstate::ObjectOps::Of(*player).so_SetAbstateBit(*player, 499);
    abstate::ObjectOps::Of(*item).so_SetAbstateBit(*item, 291); // neutral: ignored
    abstate::ObjectOps::Of(*mob).so_SetAbstateBit(*mob, 792);   // past the set: ignored

    EXPECT_TRUE(abstate::ObjectOps::Of(*mob).so_GetAbstateBits(*mob).ab_Test(291));
    // Bit 291 lies in byte 36, since 36 * 8 = 288, and is bit 3 of that byte, so the byte holds 1
    // << 3 = 8.
    EXPECT_EQ(abstate::ObjectOps::Of(*mob).so_GetAbstateBits(*mob).bytes[291 / 8], 1 << (291 % 8));
    EXPECT_FALSE(abstate::ObjectOps::Of(*other).so_GetAbstateBits(*other).ab_Test(291));
    EXPECT_TRUE(abstate::ObjectOps::Of(*player).so_GetAbstateBits(*player).ab_Test(499));
    EXPECT_FALSE(abstate::ObjectOps::Of(*item).so_GetAbstateBits(*item).ab_Test(291));
    EXPECT_EQ(item->so_FeatureState<AbstateState>(ObjectFeature::Abstate), nullptr);

    // Removes the pointers to the local behaviour object for all kinds. Left in place, they would
    // dangle and later tests would no longer see neutral answers.
    ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
}

// Another subsystem's state read back as one's own stops a checked build.
struct OtherState : ObjectFeatureState {
    int value = 0;
};

TEST(ObjectFeaturesDeathTest, AStateReadAsAnotherTypeStopsACheckedBuild) {
#if ZONE_CHECKED
    zone_test::ScopedTempDir dir;
    // The "fast" style forks the child at the death statement, so it inherits the mob and the
    // temporary directory made above. The "threadsafe" style would run the test again in the
    // child, with a ScopedTempDir of its own, and the parent could miss the log.
    GTEST_FLAG_SET(death_test_style, "fast");
    OrvelMob mob;
    mob.so_SetFeatureState(ObjectFeature::Abstate, std::make_unique<AbstateState>());
    EXPECT_NE(mob.so_FeatureState<AbstateState>(ObjectFeature::Abstate), nullptr);
    // The base type is accepted too: the check refuses unrelated types, not every type other than
    // the exact one.
    EXPECT_NE(mob.so_FeatureState<ObjectFeatureState>(ObjectFeature::Abstate), nullptr);
    EXPECT_EXIT(mob.so_FeatureState<OtherState>(ObjectFeature::Abstate), ::testing::ExitedWithCode(kFatalExitStatus),
                "");
    // The child process wrote this line before it exited, so the parent can only see it through
    // the log file.
    EXPECT_EQ(world_test::Count(world_test::ReadLogs("Assert"), "OrvelObject::so_FeatureState : State of another type[2]"),
              1u);
#else
    GTEST_SKIP() << "release builds trust the state's type";
#endif
}

} // namespace

#include "world/OrvelObjectManager.h"
#include "world/WorldServiceImpl.h"

namespace {

TEST(WorldService, TheFrameReachesThePoolsThroughTheInstalledService) {
    zone_test::ScopedTempDir dir;
    world_test::FixedTick tick;
    InstallWorldService();
    WorldService& world = WorldService::Get();
    // Called through the interface, but the pools it makes ready are those of the global manager,
    // as the next check shows. It has to come before the first allocation.
    world.som_Initialize();
    EXPECT_TRUE(g_OrvelObjectManager.som_IsInitialized());
    ObjectHandle h;
    ASSERT_NE(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Door), nullptr);
    world.som_RoutineAll();
    world.som_CheckHandleTables();
    EXPECT_TRUE(g_OrvelObjectManager.som_FreeObject(h, 0, 1));
    EXPECT_FALSE(g_OrvelObjectManager.som_FreeObject(h, 0, 1));
    world.som_ClearReleaseFailures();

    // A monster freed mid-walk leaves no walk in its pooled slot.
    ObjectHandle m;
    auto* mob = static_cast<OrvelObjectClass::OrvelMob*>(g_OrvelObjectManager.som_AllocObject(&m, ObjectKind::Mob));
    ASSERT_NE(mob, nullptr);
    // This is a copy, so moving the target 500 units along x leaves the mob's own location as it
    // was.
    LocationRecord to = *mob->so_GetLocation();
    to.x += 500;
    mob->so_MoveStartFacing(&to, 100, 1, false);
    ASSERT_NE(mob->so_GetMoveState(), 0);
    EXPECT_TRUE(g_OrvelObjectManager.som_FreeObject(m, 0, 1));
    // The pointer is still usable after the release because freeing returns the slot to its pool
    // without destroying the object.
    EXPECT_EQ(mob->so_GetMoveState(), 0);
    // The installed service is global, so it is taken out again for the tests that follow.
    WorldService::Install(nullptr);
}

} // namespace
