// The Lua states of the scenario books on the shelf. A reload is built in a
// state of its own and swapped in only once its file ran, so a broken file
// leaves the running scenario as it was, and the object that maps, objects
// and films refer to never changes.
#include <utility>

#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"

void LuaScript::ls_Swap(LuaScript& other) noexcept {
    std::swap(state_, other.state_);
    std::swap(budget_, other.budget_);
    std::swap(lastError_, other.lastError_);
}

LuaScriptScenario* LuaServiceImpl::lss_NewScenario() { return new LuaScriptScenario(); }

bool LuaServiceImpl::lss_LoadScenario(LuaScriptScenario* script, const char* path) {
    if (script == nullptr || path == nullptr) return false;
    LuaScriptScenario fresh;
    if (!fresh.ls_Load(path)) return false;
    script->ls_Swap(fresh);
    return true;
}

lua::Service::ScenarioDeleter LuaServiceImpl::lss_ScenarioDeleter() {
    return [](LuaScriptScenario* script) { delete script; };
}
