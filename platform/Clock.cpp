/*
 * Keeps the process's replaceable clock, initially backed by the system, and derives calendar time
 * from whichever one is installed.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    uint32_t MonotonicMs() override {
        using namespace std::chrono;
        // The cast keeps the low 32 bits, so the value returns to 0 after 4294967295, about 49.7
        // days.
        return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    time_t WallSeconds() override { return ::time(nullptr); }
    uint32_t WallMillis() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        return uint32_t(ms % 1000);
    }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

} // namespace

Clock& clock() { return *g_clock; }
// Only the pointer is kept, so an installed clock must outlive its use.
void SetClock(Clock* c) { g_clock = c ? c : &g_systemClock; }

struct tm LocalTime() {
    time_t t = clock().WallSeconds();
    struct tm out {};
    localtime_r(&t, &out);
    return out;
}

struct tm UtcTime() {
    time_t t = clock().WallSeconds();
    struct tm out {};
    gmtime_r(&t, &out);
    return out;
}

} // namespace platform
