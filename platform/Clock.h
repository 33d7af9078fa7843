#pragma once
// The process's one source of time. Game code never reads a system clock
// directly, so tests can fix and advance time.
#include <cstdint>
#include <ctime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start, never going back; wraps like a
    // 32-bit millisecond timer.
    virtual uint32_t MonotonicMs() = 0;
    // Seconds since the epoch, UTC.
    virtual time_t WallSeconds() = 0;
    // Milliseconds within the current wall second (0-999).
    virtual uint32_t WallMillis() = 0;
};

// The clock in use: the system's unless a test installed its own.
Clock& clock();
// Installs a clock (null restores the system clock). Not thread-safe: tests
// call it before starting anything that reads time.
void SetClock(Clock* c);

inline uint32_t NowMs() { return clock().MonotonicMs(); }
inline time_t NowSeconds() { return clock().WallSeconds(); }

// Calendar time of the clock's wall time, in local time or UTC.
struct tm LocalTime();
struct tm UtcTime();

// A clock that only moves when told; for tests.
class ManualClock : public Clock {
public:
    explicit ManualClock(time_t wall = 1767225600 /* 2026-01-01 00:00:00 UTC */, uint32_t mono = 1000)
        : wall_(wall), mono_(mono) {}
    uint32_t MonotonicMs() override { return mono_; }
    time_t WallSeconds() override { return wall_; }
    uint32_t WallMillis() override { return millis_; }
    void AdvanceMs(uint32_t ms) {
        mono_ += ms;
        uint64_t total = uint64_t(millis_) + ms;
        wall_ += time_t(total / 1000);
        millis_ = uint32_t(total % 1000);
    }
    void SetWall(time_t wall) { wall_ = wall; millis_ = 0; }
    void SetMonotonic(uint32_t ms) { mono_ = ms; }

private:
    time_t wall_;
    uint32_t mono_;
    uint32_t millis_ = 0;
};

} // namespace platform
