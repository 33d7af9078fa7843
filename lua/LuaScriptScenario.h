#pragma once
// A loaded Lua scenario (a map's field script, a monster's or an effect's AI
// script). Least form until the Lua states are built: no function runs and
// every call answers 0. Lower subsystems call it through lua::Service.
#include <cstdint>

class LuaScriptScenario {
public:
    virtual ~LuaScriptScenario() = default;
    // Calls the named function with the argument and answers its non-zero
    // result; 0 on failure (after logging the function name and the error).
    virtual int32_t lss_FuncExec(const char* function, const void* argument) {
        (void)function, (void)argument;
        return 0;
    }
};
