#pragma once
// The call trace: the names of the functions the game thread is in, and the
// last 64 packet commands received. Read without a lock by the watchdog and
// the crash handler, so what they print is a best-effort picture.
#include <cstdint>

class FunctionProfiler;

struct OrvelStackStruct {
    static constexpr uint32_t kCommandMask = 63;
    static constexpr uint32_t kMaxDepth = 128;

    uint32_t commandIndex = 0;
    uint32_t commandMask = kCommandMask;
    uint16_t commands[kCommandMask + 1] = {};
    const char* names[kMaxDepth] = {};
    uint32_t values[kMaxDepth] = {};
    uint32_t depth = 0;
    // Pushes beyond kMaxDepth: counted, never stored, so every pop still
    // matches its push.
    uint32_t overflow = 0;

    void sss_PushProtocol(uint16_t command);
    // Writes "<prefix>YYYYMMDDHH.txt"; answers false when the file cannot be made.
    bool sss_WriteFile(const char* prefix);

    void Push(const char* name, uint32_t value);
    void Pop(const char* name);
};

extern OrvelStackStruct g_StackStruct;

// Scope object of one traced function.
class FunctionTraceGuard {
public:
    explicit FunctionTraceGuard(const char* name, uint32_t value = 0xFFFFFFFFu) : name_(name) {
        g_StackStruct.Push(name, value);
    }
    ~FunctionTraceGuard() { g_StackStruct.Pop(name_); }
    FunctionTraceGuard(const FunctionTraceGuard&) = delete;
    FunctionTraceGuard& operator=(const FunctionTraceGuard&) = delete;

private:
    const char* name_;
};

#define ZONE_TRACE_CONCAT2(a, b) a##b
#define ZONE_TRACE_CONCAT(a, b) ZONE_TRACE_CONCAT2(a, b)
// Records the enclosing function on the call trace under its qualified name.
#define FUNCTION_TRACE(name) FunctionTraceGuard ZONE_TRACE_CONCAT(traceGuard_, __LINE__)(name)
