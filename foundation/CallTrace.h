#pragma once
// The call trace: the names of the functions the game thread is in, and the
// last 64 packet commands received. Read without a lock by the watchdog and
// the crash handler, so what they print is a best-effort picture.
#include <cstdint>

#include "foundation/FunctionProfiler.h"

struct OrvelStackStruct {
    static constexpr uint32_t kCommandMask = 63;
    static constexpr uint32_t kMaxDepth = 128;

    uint32_t commandIndex = 0;
    uint32_t commandMask = kCommandMask;
    uint16_t commands[kCommandMask + 1] = {};
    // Slots above the depth keep the names of earlier, deeper calls.
    const char* names[kMaxDepth] = {};
    uint32_t values[kMaxDepth] = {};
    uint32_t depth = 0;
    // Pushes beyond kMaxDepth: counted, never stored, so every pop still
    // matches its push.
    uint32_t overflow = 0;

    // Records a received command (department << 10 | command); the slot after
    // the newest is zeroed, so the ring reads oldest to newest from there.
    void sss_PushProtocol(uint16_t command) {
        commands[commandIndex & kCommandMask] = command;
        commandIndex = (commandIndex + 1) & kCommandMask;
        commands[commandIndex] = 0;
    }
    // Writes "<prefix>YYYYMMDDHH.txt", replacing a file of the same hour;
    // answers false when the file cannot be made. Allocates nothing, so the
    // crash handler can call it.
    bool sss_WriteFile(const char* prefix) const;

    void Push(const char* name, uint32_t value) {
        if (depth < kMaxDepth) {
            names[depth] = name;
            values[depth] = value;
            depth++;
        } else {
            overflow++;
        }
    }
    void Pop(const char*) {
        if (overflow)
            overflow--;
        else if (depth)
            depth--;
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
