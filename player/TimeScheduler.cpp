/*
 * Holds one timed action and runs it from the poll once the server tick reaches its fire tick.
 * Scheduling stores the action and voids the idle answer, so the next poll looks at the scheduler
 * again; a poll that finds nothing pending records the change count and later polls return early.
 */
#include "player/TimeScheduler.h"

#include <algorithm>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

int NoAction(OrvelObjectClass::OrvelPlayer&) { return 0; }

// Far delays stop at the end of the clock rather than wrapping to the past.
uint32_t SchedulerTickAfter(uint64_t ticks) { return uint32_t(std::min<uint64_t>(ServerTick::Now() + ticks, UINT32_MAX)); }

} // namespace

void TimeScheduler::Changed() {
    if (owner_ != nullptr) {
        owner_->sp_SetSchedulerIdleAt(0);
        owner_->sp_Wake();
        return;
    }
    // Wraps from 4294967295 to 1, because 0 is what a bound scheduler writes as his idle mark to
    // say "not idle".
    s_changes = s_changes + 1 != 0 ? s_changes + 1 : 1;
    g_OrvelObjectManager.som_WakeAllPlayers();
}

void TimeScheduler::ts_Bind(OrvelObjectClass::OrvelPlayer* owner) {
    owner_ = owner;
    Changed();
}

void TimeScheduler::ts_Init() {
    fireTick_ = 0;
    action_ = &NoAction;
    kind_ = None;
    pending_ = false;
}

void TimeScheduler::ts_Set(Action action, int32_t waiting, int32_t kind, uint32_t delayMs) {
    // Ten ticks make a second and fractions are dropped: 250 ms gives 2 ticks. The product is
    // taken in 64 bits so that long delays do not overflow.
    Schedule(action, waiting, kind, SchedulerTickAfter(uint64_t(delayMs) * 10 / 1000));
}

void TimeScheduler::ts_SetTicks(Action action, int32_t waiting, int32_t kind, uint32_t delayTicks) {
    Schedule(action, waiting, kind, SchedulerTickAfter(delayTicks));
}

TimeScheduler& TimeScheduler::operator=(const TimeScheduler& other) {
    fireTick_ = other.fireTick_;
    action_ = other.action_;
    waiting_ = other.waiting_;
    kind_ = other.kind_;
    pending_ = other.pending_;
    Changed();
    return *this;
}

void TimeScheduler::Schedule(Action action, int32_t waiting, int32_t kind, uint32_t fireTick) {
    Changed();
    if (pending_ && kind_ == Logout) {
        g_Assert.ac_AssertFail("OrvelPlayer::TimeScheduler::ts_Set - ", kind);
        // A swing or cast must not pull a logout or kick-out forward (nor
        // push it back); a logout step may move it.
        if (kind == Logout) fireTick_ = fireTick;
        return;
    }
    fireTick_ = fireTick;
    action_ = action != nullptr ? action : &NoAction;
    waiting_ = waiting;
    kind_ = kind;
    pending_ = true;
}

void TimeScheduler::ts_Cancel() { ts_Init(); }

int TimeScheduler::ts_Poll(OrvelObjectClass::OrvelPlayer& player) {
    if (player.sp_SchedulerIdleAt() == s_changes) return 0;
    if (pending_) return ts_TimerCheck(player);
    player.sp_SetSchedulerIdleAt(s_changes);
    return 0;
}

int TimeScheduler::ts_TimerCheck(OrvelObjectClass::OrvelPlayer& player) {
    if (ServerTick::Now() < fireTick_) return waiting_;
    const Action due = action_;
    // Cleared before the action runs, so an action that schedules its successor keeps it. The
    // pointer is saved first because ts_Init resets it.
    ts_Init();
    return due(player);
}
