#pragma once
// The straight-line mover of a mobile object: where it goes, how fast and
// since when. Each routine of a moving object steps it along the line from
// the millisecond clock, in sub-steps of at most 100 ms, each checked for
// blocks and shown to whoever comes into or leaves sight.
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
    // One step of the move (once per routine; forced by a client stop).
    void mm_Step(bool force);
    // The destination reached: idle timing, the mode kept.
    void mm_FinishReset();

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
    uint32_t mm_GetElapsed() const { return elapsed_; }
    uint32_t mm_GetStartTime() const { return startTime_; }
    uint32_t mm_GetLastStepTime() const { return lastStepTime_; }
    const LocationRecord& mm_GetStart() const { return start_; }
    static constexpr uint32_t kSubStepMs = 100;

    // Back to idle with no step data and no destination (so_StopMoving).
    void mm_ClearSteps();

    // The clock's millisecond at which a step would first do more than stand
    // on the point of the last one: a unit crossed on either axis, or the end.
    uint32_t mm_NextChangeMs() const;
    // The steps a routine left out up to the clock's lastMs stood on their
    // point: the timing takes them up as if they had run.
    void mm_CatchUp(uint32_t lastMs);

private:
    // The point elapsed ms into the move, computed wide (long moves on large
    // maps overflow 32 bits).
    LocationRecord PointAt(uint32_t elapsed) const;
    void StopForBlock();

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
