#include "world/MoveManager.h"

#include <algorithm>
#include <climits>

#include "foundation/AssertClass.h"
#include "platform/Clock.h"
#include "world/DirectDistanceTable.h"
#include "world/MoveSight.h"
#include "world/OrvelMobileObject.h"
#include "player/PlayerService.h"
#include "world/ObjectCasts.h"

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
    if (auto* mobile = CastToMobileObject(owner_)) mobile->smo_WakeRoutine();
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
    // A new speed takes effect from where the object stands now: the line
    // is measured from here, so the timing restarts here as well (else the
    // next step would place the object by the old start and the new length).
    start_ = here;
    startTime_ = lastStepTime_ = previousStepTime_ = platform::NowMs();
    elapsed_ = 0;
    int64_t dx = int64_t(destination_.x) - here.x, dy = int64_t(destination_.y) - here.y;
    xGrows_ = dx >= 0;
    yGrows_ = dy >= 0;
    dx_ = uint32_t(dx < 0 ? -dx : dx);
    dy_ = uint32_t(dy < 0 ? -dy : dy);
    speed_ = speed;
    uint32_t distance = g_DirectDistanceTable.ddt_IsReady()
                            ? g_DirectDistanceTable.ddt_Distance(int32_t(std::min<uint32_t>(dx_, INT32_MAX)),
                                                                 int32_t(std::min<uint32_t>(dy_, INT32_MAX)))
                            : 0;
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

void MoveManager::mm_FinishReset() {
    startTime_ = total_ = lastStepTime_ = previousStepTime_ = elapsed_ = 0;
    speed_ = 0;
    if (owner_) {
        destination_ = *owner_->so_GetLocation();
        hasDestination_ = true;
    }
}

LocationRecord MoveManager::PointAt(uint32_t elapsed) const {
    if (elapsed >= total_) return destination_;
    int64_t ox = int64_t(uint64_t(elapsed) * dx_ / total_);
    int64_t oy = int64_t(uint64_t(elapsed) * dy_ / total_);
    return {int32_t(int64_t(start_.x) + (xGrows_ ? ox : -ox)), int32_t(int64_t(start_.y) + (yGrows_ ? oy : -oy))};
}

uint32_t MoveManager::mm_NextChangeMs() const {
    uint64_t due = total_;
    // The first elapsed time whose offset on an axis of length d passes the
    // present one (the offset is floor(elapsed * d / total)).
    auto firstChange = [this, &due](uint32_t d) {
        if (d == 0 || total_ == 0) return;
        const unsigned __int128 at = (unsigned __int128)elapsed_ * d / total_;
        const unsigned __int128 next = ((at + 1) * total_ + d - 1) / d;
        if (next < due) due = uint64_t(next);
    };
    firstChange(dx_);
    firstChange(dy_);
    return startTime_ + uint32_t(due);
}

void MoveManager::mm_CatchUp(uint32_t lastMs) {
    if (total_ == 0 || int32_t(lastMs - lastStepTime_) <= 0 || int32_t(lastMs - startTime_) < 0) return;
    previousStepTime_ = lastStepTime_;
    lastStepTime_ = lastMs;
    elapsed_ = std::min(lastMs - startTime_, total_);
}

void MoveManager::StopForBlock() {
    auto* mobile = static_cast<OrvelObjectClass::OrvelMobileObject*>(owner_);
    // A lock or a block ends even a forced move: left running, it would be
    // stepped into the same block again next routine.
    mode_ = 0;
    mm_Stop();
    mobile->so_mobile_StopHere();
    mobile->smo_ply_ReinforceStopHere();
}

void MoveManager::mm_Step(bool force) {
    if (owner_ == nullptr) return;
    if (total_ == 0) {
        mode_ = 0;
        return;
    }
    auto* mobile = static_cast<OrvelObjectClass::OrvelMobileObject*>(owner_);

    // Movement locks: a forced move yields only to the lock of every move.
    uint8_t locks = player::ObjectOps::Of(*owner_).pc_MoveLockBits(*owner_);
    bool stopped = mode_ == kForced ? (locks & 2) != 0
                                    : (locks & 3) != 0 || player::ObjectOps::Of(*owner_).sp_IsBusy(*owner_);
    if (stopped) {
        StopForBlock();
        return;
    }

    const uint32_t now = platform::NowMs();
    uint32_t d = now - startTime_;
    if (!force && total_ >= kSubStepMs && d < kSubStepMs && lastStepTime_ - now < kSubStepMs) return;

    const LocationRecord previous = *owner_->so_GetLocation();
    previousStepTime_ = lastStepTime_;
    lastStepTime_ = now;
    d = std::min(d, total_);
    auto advance = [&] { elapsed_ = (d >= elapsed_ && d - elapsed_ >= kSubStepMs) ? elapsed_ + kSubStepMs : d; };
    advance();

    for (;;) {
        // Each sub-step is placed by its own time, so that a late routine still
        // walks (and checks) every 100 ms of the line up to the destination.
        const LocationRecord next = PointAt(elapsed_);
        if (mobile->smo_IsFear() &&
            (owner_->so_GetFieldMap() == nullptr || MoveBlocks_IsBlocked(owner_->so_GetFieldMap(), next.x, next.y))) {
            StopForBlock();
            return;
        }
        if (!mobile->smo_BlockCheck(next.x, next.y)) {
            if (total_ != 0 && mode_ == kForced) {
                mode_ = 0;
                mm_Stop();
            }
            return;
        }
        MoveSight_Step(*mobile, next, previous);
        if (elapsed_ == d) {
            if (d == total_) mm_FinishReset();
            return;
        }
        advance();
        if (elapsed_ > d) return;
    }
}
