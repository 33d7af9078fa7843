// The item actions' routine in the player's periodic work runs from the tick
// its manager named; a cool time set later names an earlier tick, and the
// manager raises the player's mark for it.
#include <gtest/gtest.h>

#include "foundation/ServerTick.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemUse.h"
#include "support/RecordHandlerFixture.h"
#include "world/ObjectOpsTable.h"

namespace {

uint32_t g_routineNow = 5000;

class ItemActionRoutine : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ServerTick::SetSource([] { return g_routineNow; });
        item_use::Install();
        manager = item_action::ManagerOf(*alice);
        ASSERT_NE(manager, nullptr);
        manager->ClearCoolTimes();
    }
    void TearDown() override {
        if (manager != nullptr) manager->ClearCoolTimes();
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ServerTick::SetSource(nullptr);
        RecordFixture::TearDown();
    }
    void Run() { itemfeature::ObjectOps::Of(*alice).sp_ItemActionRoutine(*alice); }

    ItemActionObserveManager* manager = nullptr;
};

TEST_F(ItemActionRoutine, ACoolTimeSetAfterARoundWithNothingDueExpiresOnTime) {
    Run();
    EXPECT_FALSE(alice->sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkItemAction));
    manager->SetCoolTime(500, 7, 70);  // five ticks
    const uint32_t set = g_routineNow;
    for (; g_routineNow <= set + 5; ++g_routineNow) Run();
    EXPECT_EQ(manager->CoolTimes().size(), 1u);
    Run();  // the sixth tick after it was set
    EXPECT_TRUE(manager->CoolTimes().empty());
}

} // namespace
