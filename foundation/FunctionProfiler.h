#pragma once
// The function profiler: counts calls and time of every traced function over a
// number of main-loop rounds asked for by an operator, then writes
// "FunctionPerformance.txt". Idle, entry and exit cost one comparison.
#include <cstdint>
#include <functional>
#include <map>

class FunctionProfiler {
public:
    struct Entry {
        const char* name = nullptr;
        uint64_t execCount = 0;
        int64_t start = 0;   // counter at the last entry
        uint64_t total = 0;  // counter ticks spent inside
    };
    // A performance counter and its ticks per second.
    using Counter = int64_t (*)();

    FunctionProfiler();

    // Measures the next n rounds (zeroing what earlier measurements left).
    void fp_Start(int n);
    // First step of every round: a requested measurement begins.
    void fp_Arm();
    void fp_Enter(const char* name) {
        if (active_ > 0) Enter(name);
    }
    void fp_Leave(const char* name) {
        if (active_ >= 1) Leave(name);
    }
    // Last step of every round: writes the report in the round after the
    // measured ones.
    void fp_Tick();

    bool WriteReport(const char* path) const;

    int16_t active() const { return active_; }
    int16_t requested() const { return requested_; }
    const Entry* Find(const char* name) const;
    // Tests install a counter they move by hand.
    void SetCounter(Counter counter, int64_t frequency);

private:
    void Enter(const char* name);
    void Leave(const char* name);

    // Keyed by the address of the name, not its characters.
    std::map<const char*, Entry, std::less<const char*>> entries_;
    int16_t active_ = -1;
    int16_t requested_ = -1;
    Counter counter_;
    int64_t frequency_;
};

extern FunctionProfiler g_FunctionProfiler;
