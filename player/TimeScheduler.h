#pragma once
// The player's one pending timed action: the end of a cast bar, the first
// swing of a normal attack, the next swing, or the logout. A new action
// replaces the pending one; a pending logout (or kick-out, also kind 4)
// stays: another kind of action is refused and leaves it untouched, and
// only a further logout scheduling moves its fire tick.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

class TimeScheduler {
public:
    // What runs when the action is due; its answer is the poll's answer.
    using Action = int (*)(OrvelObjectClass::OrvelPlayer& player);

    enum Kind : int32_t { None = 0, Cast = 1, SwingStart = 2, Swing = 3, Logout = 4 };

    TimeScheduler() {
        ts_Init();
        Changed();
    }
    // A copy may be pending without a scheduling: it counts as a change. It
    // belongs to no player; an assignment keeps its own.
    TimeScheduler(const TimeScheduler& other)
        : fireTick_(other.fireTick_), action_(other.action_), waiting_(other.waiting_), kind_(other.kind_),
          pending_(other.pending_) {
        Changed();
    }
    TimeScheduler& operator=(const TimeScheduler& other);

    // From now on only this player polls the scheduler: its changes wake him
    // alone and leave the other players' idle answers standing.
    void ts_Bind(OrvelObjectClass::OrvelPlayer* owner);

    // Idle: nothing pending; the poll answers 0.
    void ts_Init();
    // Schedules an action due in delayMs milliseconds (0-99 ms: the current
    // tick, so the next poll runs it).
    void ts_Set(Action action, int32_t waiting, int32_t kind, uint32_t delayMs);
    // The same with the delay in ticks (the logout steps schedule this way).
    void ts_SetTicks(Action action, int32_t waiting, int32_t kind, uint32_t delayTicks);
    // The player's routine calls this once a round: 0 while idle, the
    // waiting result until the action is due, then the action's answer.
    int ts_Poll(OrvelObjectClass::OrvelPlayer& player);
    // Drops the pending action; the waiting result stays.
    void ts_Cancel();

    bool ts_IsSwing() const { return kind_ == SwingStart || kind_ == Swing; }
    bool ts_IsPending() const { return pending_; }
    // A logout or kick-out waits (a kick-out is scheduled only when none does).
    bool ts_LogoutPending() const { return pending_ && kind_ == Logout; }
    int32_t ts_Kind() const { return kind_; }
    Action ts_Action() const { return action_; }
    uint32_t ts_FireTick() const { return fireTick_; }
    int32_t ts_WaitingResult() const { return waiting_; }
    // Counts every change of a scheduler bound to no player (and every
    // scheduler made or copied), never 0: a player whose scheduler was idle
    // at a count, polled again at the same count with no change of his own
    // bound one between, is still idle, and the poll reads nothing of his
    // state.
    static uint32_t ts_ChangeCount() { return s_changes; }

private:
    int ts_TimerCheck(OrvelObjectClass::OrvelPlayer& player);
    void Schedule(Action action, int32_t waiting, int32_t kind, uint32_t fireTick);
    // A bound scheduler's change wakes its owner and clears his idle answer;
    // any other wakes every sleeping player (it may be polled by any).
    void Changed();

    static inline uint32_t s_changes = 1;

    uint32_t fireTick_ = 0;
    Action action_ = nullptr;
    int32_t waiting_ = 0;
    int32_t kind_ = None;
    bool pending_ = false;
    OrvelObjectClass::OrvelPlayer* owner_ = nullptr;
};
