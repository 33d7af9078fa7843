#pragma once
// The Lua subsystem's answers to what the world asks of it, as far as they
// are built: a map's field-script events run the scenario's functions.
#include "lua/LuaService.h"

class LuaServiceImpl : public lua::Service {
public:
    int32_t lss_FuncExec(LuaScriptScenario* script, const char* function, const void* argument) override;
};

// Installs the service in place of the neutral one.
void InstallLuaService();
