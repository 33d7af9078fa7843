#include "world/MoveManager.h"

#include "foundation/AssertClass.h"
#include "platform/Clock.h"
#include "world/DirectDistanceTable.h"

void MoveManager::mm_MoveStart(const LocationRecord* destination, int32_t speed, int32_t mode) {
    if (speed <= 0 || owner_ == nullptr)
        return;
    if (destination == nullptr) {
        g_Assert.ac_AssertFail("MoveManager::mm_MoveStart : Where am I to go?", 0);
        return;
    }
    const LocationRecord& here = *owner_->so_GetLocation();
    if (destination->x == here.x && destination->y == here.y)
        return;
    mode_ = mode;
    start_ = here;
    startTime_ = lastStepTime_ = previousStepTime_ = platform::NowMs();
    elapsed_ = 0;
    destination_ = *destination;
    hasDestination_ = true;
    mm_RecalcSpeed(speed);
}

void MoveManager::mm_RecalcSpeed(int32_t speed) {
    if (speed <= 0) {
        g_Assert.ac_AssertFail("MoveManager::mm_RecalcSpeed : speed zero", 0);
        return;
    }
    if (owner_ == nullptr)
        return;
    const LocationRecord& here = *owner_->so_GetLocation();
    int64_t dx = int64_t(destination_.x) - here.x, dy = int64_t(destination_.y) - here.y;
    xGrows_ = dx >= 0;
    yGrows_ = dy >= 0;
    dx_ = uint32_t(dx < 0 ? -dx : dx);
    dy_ = uint32_t(dy < 0 ? -dy : dy);
    speed_ = speed;
    uint32_t distance = g_DirectDistanceTable.ddt_IsReady() ? g_DirectDistanceTable.ddt_Distance(int32_t(dx_), int32_t(dy_)) : 0;
    total_ = uint32_t(uint64_t(distance) * 1000 / uint32_t(speed));
    if (total_ == 0)
        total_ = 1;
}

void MoveManager::mm_Stop() {
    if (mode_ == kForced)
        return;
    mode_ = 0;
    startTime_ = total_ = lastStepTime_ = previousStepTime_ = elapsed_ = 0;
    speed_ = 0;
    if (owner_) {
        destination_ = *owner_->so_GetLocation();
        hasDestination_ = true;
    }
}

void MoveManager::mm_ClearSteps() {
    mode_ = 0;
    startTime_ = total_ = lastStepTime_ = previousStepTime_ = elapsed_ = 0;
    dx_ = dy_ = 0;
    xGrows_ = yGrows_ = 0;
    hasDestination_ = false;
}
