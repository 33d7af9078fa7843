#pragma once
// The straight-line mover of a mobile object: where it goes, how fast and
// since when. Starting, re-timing and stopping a move live here; stepping
// the object along the line comes with server-driven movement.
#include <cstdint>

#include "world/OrvelObject.h"

class MoveManager {
public:
    // Mode 3 is a forced move (reinforce, throw) that ordinary stops leave.
    static constexpr int32_t kForced = 3;

    explicit MoveManager(OrvelObjectClass::OrvelObject* owner = nullptr) : owner_(owner) {}
    void mm_SetOwner(OrvelObjectClass::OrvelObject* owner) { owner_ = owner; }

    // Starts a move from the owner's position; speed <= 0 or the current
    // position as destination start nothing.
    void mm_MoveStart(const LocationRecord* destination, int32_t speed, int32_t mode);
    // Distance and time of the move at a new speed (speed <= 0 is refused).
    void mm_RecalcSpeed(int32_t speed);
    // Nothing while a forced move runs; otherwise idle at the current point.
    void mm_Stop();

    int32_t mm_GetMode() const { return mode_; }
    void mm_SetMode(int32_t mode) { mode_ = mode; }
    // Null when no destination is set.
    const LocationRecord* mm_GetDestination() const { return hasDestination_ ? &destination_ : nullptr; }
    // The position of the last step taken.
    const LocationRecord& mm_GetLastPosition() const { return lastPosition_; }
    void mm_SetLastPosition(const LocationRecord& p) { lastPosition_ = p; }
    // A move is under way with time left.
    bool mm_HasStep() const { return total_ != 0; }
    int32_t mm_GetSpeed() const { return speed_; }
    uint32_t mm_GetTotal() const { return total_; }

    // Back to idle with no step data and no destination (so_StopMoving).
    void mm_ClearSteps();

private:
    OrvelObjectClass::OrvelObject* owner_;
    int32_t mode_ = 0;
    int32_t speed_ = 0;
    LocationRecord start_;
    LocationRecord destination_;
    bool hasDestination_ = false;
    LocationRecord lastPosition_;
    uint32_t startTime_ = 0;
    uint32_t total_ = 0;
    uint32_t lastStepTime_ = 0;
    uint32_t previousStepTime_ = 0;
    uint32_t elapsed_ = 0;
    uint32_t dx_ = 0;
    uint32_t dy_ = 0;
    uint8_t xGrows_ = 0;
    uint8_t yGrows_ = 0;
};
