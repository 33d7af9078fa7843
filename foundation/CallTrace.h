#pragma once
// The call trace: the names of the functions the game thread is in, and the
// last 64 packet commands received. Read without a lock by the watchdog and
// the crash handler, so what they print is a best-effort picture. The game
// thread is the only writer; every shared field is a relaxed atomic, so the
// readers see torn pictures at worst, never a data race.
#include <atomic>
#include <cstdint>

#include "foundation/FunctionProfiler.h"

struct OrvelStackStruct {
    static constexpr uint32_t kCommandMask = 63;
    static constexpr uint32_t kMaxDepth = 128;

    static constexpr auto kRelaxed = std::memory_order_relaxed;

    std::atomic<uint32_t> commandIndex{0};
    uint32_t commandMask = kCommandMask;
    std::atomic<uint16_t> commands[kCommandMask + 1] = {};
    // Slots above the depth keep the names of earlier, deeper calls.
    std::atomic<const char*> names[kMaxDepth] = {};
    std::atomic<uint32_t> values[kMaxDepth] = {};
    std::atomic<uint32_t> depth{0};
    // Pushes beyond kMaxDepth: counted, never stored, so every pop still
    // matches its push. Game thread only.
    uint32_t overflow = 0;

    // Records a received command (department << 10 | command); the slot after
    // the newest is zeroed, so the ring reads oldest to newest from there.
    void sss_PushProtocol(uint16_t command) {
        uint32_t index = commandIndex.load(kRelaxed);
        commands[index & kCommandMask].store(command, kRelaxed);
        index = (index + 1) & kCommandMask;
        commandIndex.store(index, kRelaxed);
        commands[index].store(0, kRelaxed);
    }
    // Writes "<prefix>YYYYMMDDHH.txt", replacing a file of the same hour;
    // answers false when the file cannot be made. Allocates nothing, so the
    // crash handler can call it.
    bool sss_WriteFile(const char* prefix) const;

    void Push(const char* name, uint32_t value) {
        uint32_t d = depth.load(kRelaxed);
        if (d < kMaxDepth) {
            names[d].store(name, kRelaxed);
            values[d].store(value, kRelaxed);
            depth.store(d + 1, kRelaxed);
        } else {
            overflow++;
        }
    }
    void Pop(const char*) {
        uint32_t d = depth.load(kRelaxed);
        if (overflow)
            overflow--;
        else if (d)
            depth.store(d - 1, kRelaxed);
    }
};

extern OrvelStackStruct g_StackStruct;

// Scope object of one traced function: pushes on entry, pops on every exit
// (unwinding included), and feeds the profiler.
class FunctionTraceGuard {
public:
    explicit FunctionTraceGuard(const char* name, uint32_t value = 0xFFFFFFFFu) : name_(name) {
        g_FunctionProfiler.fp_Enter(name);
        g_StackStruct.Push(name, value);
    }
    ~FunctionTraceGuard() {
        g_StackStruct.Pop(name_);
        g_FunctionProfiler.fp_Leave(name_);
    }
    FunctionTraceGuard(const FunctionTraceGuard&) = delete;
    FunctionTraceGuard& operator=(const FunctionTraceGuard&) = delete;

private:
    const char* name_;
};

#define ZONE_TRACE_CONCAT2(a, b) a##b
#define ZONE_TRACE_CONCAT(a, b) ZONE_TRACE_CONCAT2(a, b)
// Records the enclosing function on the call trace under its qualified name.
#define FUNCTION_TRACE(name) FunctionTraceGuard ZONE_TRACE_CONCAT(traceGuard_, __LINE__)(name)
