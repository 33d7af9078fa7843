/*
 * Adds up calls and counter ticks per name while a measurement runs, then writes them as a
 * tab-separated report. fp_Start only stores a request; fp_Arm turns it into the active round
 * count and fp_Tick counts that down, so a round calls fp_Arm first and fp_Tick last. Enter and
 * Leave meet in one entry only when both get the same name pointer.
 */
#include "foundation/FunctionProfiler.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

FunctionProfiler g_FunctionProfiler;

namespace {
using SteadyClock = std::chrono::steady_clock;

int64_t SteadyCounter() { return int64_t(SteadyClock::now().time_since_epoch().count()); }

constexpr int64_t SteadyFrequency() {
    return int64_t(SteadyClock::period::den / SteadyClock::period::num);
}
} // namespace

FunctionProfiler::FunctionProfiler() : counter_(SteadyCounter), frequency_(SteadyFrequency()) {
    if (frequency_ == 0) frequency_ = 1;
}

void FunctionProfiler::SetCounter(Counter counter, int64_t frequency) {
    counter_ = counter ? counter : SteadyCounter;
    // The frequency given is ignored when counter is null; 0 becomes 1 because WriteReport divides
    // by it.
    frequency_ = counter ? frequency : SteadyFrequency();
    if (frequency_ == 0) frequency_ = 1;
}

void FunctionProfiler::fp_Start(int n) {
    for (auto& [key, e] : entries_) {
        e.execCount = 0;
        e.start = 0;
        e.total = 0;
    }
    // Clamped to 16 bits: 40000 becomes 32767 and -5 becomes -1; 0 is stored, but fp_Arm ignores
    // it.
    requested_ = int16_t(n > INT16_MAX ? INT16_MAX : n < -1 ? -1 : n);
}

void FunctionProfiler::fp_Arm() {
    if (requested_ > 0) {
        active_ = requested_;
        requested_ = -1;
    }
}

void FunctionProfiler::Enter(const char* name) {
    Entry& e = entries_[name];
    e.name = name;
    e.execCount++;
    e.start = counter_();
}

void FunctionProfiler::Leave(const char* name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return;
    it->second.total += uint64_t(counter_() - it->second.start);
}

void FunctionProfiler::fp_Tick() {
    if (active_ < 0) return;
    // After a request for 2 rounds the ticks see 2, 1 and 0: the third writes the report and
    // leaves active_ at -1, idle.
    if (active_ == 0) WriteReport("FunctionPerformance.txt");
    active_--;
}

bool FunctionProfiler::WriteReport(const char* path) const {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    fputs("Function\tExec Number\tTotal Second\tSecond/exec\n", f);
    for (const auto& [key, e] : entries_) {
        double seconds = double(e.total) / double(frequency_);
        double perExec = e.execCount ? seconds / double(e.execCount) : 0.0;
        fprintf(f, "%s\t%" PRIu64 "\t%f\t%f\n", e.name, e.execCount, seconds, perExec);
    }
    fclose(f);
    return true;
}

const FunctionProfiler::Entry* FunctionProfiler::Find(const char* name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}
