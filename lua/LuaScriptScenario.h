#pragma once
// The Lua host: one sandboxed Lua state per loaded script file, calls of its
// global functions by name with a typed argument, and the report of a failed
// call. Main thread only.
//
// The sandbox: the base, string, table, math, bit32 and coroutine libraries
// and `require` of Lua source files along package.path; no io, os, debug,
// dofile, loadfile, C modules or precompiled chunks. Each call has an
// instruction budget and each state a memory ceiling, so a runaway script is
// a failed call and the main loop goes on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lua/LuaService.h"

struct lua_State;
using LuaScriptArgument::LuaArgumentDefault;

namespace lua {

struct SandboxLimits {
    size_t memoryBytes = size_t(64) << 20;
    uint64_t instructions = 50'000'000;
};
// The limits new states and calls take (tests lower them).
SandboxLimits& Limits();

// The number a double names as an integer, defined for every double: NaN is
// 0, values beyond 64 bits saturate, others are truncated toward zero.
int64_t ToInteger64(double value);
// Truncated toward zero, then its low 32 bits.
inline int32_t ToInteger32(double value) { return int32_t(uint32_t(uint64_t(ToInteger64(value)))); }

// Pushes the argument's values; answers how many.
int la_Push(lua_State* L, const LuaArgumentDefault& argument);
// After a successful call: the result (-1 unless a number or numeric text
// is on top when one result is expected), then that one value popped.
void la_ReadResult(lua_State* L, LuaArgumentDefault& argument);

// The zone-wide last check text (cExecCheck), at most 255 characters.
const std::string& LastCheckText();
void SetLastCheckText(const char* text, size_t length);

} // namespace lua

class LuaScript {
public:
    LuaScript() = default;
    virtual ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // Binds the system's functions into the state.
    virtual bool ls_RegistFunction() { return false; }

    // A new state with the sandboxed libraries and the functions, then the
    // file run once. On false the new state stays until the next load.
    bool ls_Load(const char* path);
    // The same from a text (tests, tools); chunkName names it in errors.
    bool ls_LoadText(const std::string& text, const char* chunkName);
    // True when the named global ran without a Lua error; the stack is left
    // as it was either way.
    bool ls_FunctionCall(const char* function, LuaArgumentDefault& argument);

    lua_State* ls_State() const { return state_; }
    // The last load or call error ("" none).
    const std::string& ls_LastError() const { return lastError_; }
    // Exchanges the two scripts' states (a reload built aside).
    void ls_Swap(LuaScript& other) noexcept;

private:
    bool ls_NewState();
    void ls_Close();
    bool ls_RunLoaded(int status);

    lua_State* state_ = nullptr;
    void* budget_ = nullptr;
    std::string lastError_;
};

class LuaScriptScenario : public LuaScript {
public:
    // The 245 globals; always true.
    bool ls_RegistFunction() override;
    // 1 when the call ran; 0 after the failure report.
    int32_t lss_FuncExec(const char* function, LuaArgumentDefault& argument);
    // The same call and report, made every routine.
    void lss_Routine(const char* function, LuaArgumentDefault& argument);
};

// The one operator who receives script failure and debug lines.
class LuaObserver {
public:
    void lo_SetObserver(OrvelObjectClass::OrvelObject* player);
    // Sends "text[detail]" (or the text alone) cut to 255 characters to the
    // observer while he is the same living character; else forgets him.
    bool lo_Message(const char* text, const char* detail);
    OrvelObjectClass::OrvelObject* lo_Observer() const { return player_; }

private:
    OrvelObjectClass::OrvelObject* player_ = nullptr;
    uint32_t registNumber_ = 0xFFFFFFFFu;
    uint16_t handle_ = 0xFFFF;
    uint32_t serial_ = 0;
};

extern LuaObserver g_LuaObserver;
