#pragma once
// The process's one source of time. Game code never reads a system clock
// directly, so tests can fix and advance time.
#include <atomic>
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

// A clock that only moves when told; for tests. Network workers read it
// while the test thread moves it: the fields are relaxed atomics.
class ManualClock : public Clock {
public:
    explicit ManualClock(time_t wall = 1767225600 /* 2026-01-01 00:00:00 UTC */, uint32_t mono = 1000)
        : wall_(wall), mono_(mono) {}
    uint32_t MonotonicMs() override { return mono_.load(kRelaxed); }
    time_t WallSeconds() override { return wall_.load(kRelaxed); }
    uint32_t WallMillis() override { return millis_.load(kRelaxed); }
    void AdvanceMs(uint32_t ms) {
        mono_.fetch_add(ms, kRelaxed);
        uint64_t total = uint64_t(millis_.load(kRelaxed)) + ms;
        wall_.fetch_add(time_t(total / 1000), kRelaxed);
        millis_.store(uint32_t(total % 1000), kRelaxed);
    }
    void SetWall(time_t wall) {
        wall_.store(wall, kRelaxed);
        millis_.store(0, kRelaxed);
    }
    void SetMonotonic(uint32_t ms) { mono_.store(ms, kRelaxed); }

private:
    static constexpr auto kRelaxed = std::memory_order_relaxed;
    std::atomic<time_t> wall_;
    std::atomic<uint32_t> mono_;
    std::atomic<uint32_t> millis_{0};
};

} // namespace platform
