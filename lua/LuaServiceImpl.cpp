#include "lua/LuaServiceImpl.h"

#include "lua/LuaScriptScenario.h"

int32_t LuaServiceImpl::lss_FuncExec(LuaScriptScenario* script, const char* function, const void* argument) {
    return script ? script->lss_FuncExec(function, argument) : 0;
}

void InstallLuaService() {
    static LuaServiceImpl service;
    lua::Install(&service);
}
