/*
 * Passes calls made through lua::service() on to the script itself, to g_LuaFuncTriggers or to the
 * two AI script containers, and keeps no state of its own. InstallLuaService must run first; until
 * then the same calls reach the neutral base methods.
 */
#include "lua/LuaServiceImpl.h"

#include "lua/AIScriptContainer.h"
#include "lua/LuaFuncTrigger.h"
#include "lua/LuaScriptScenario.h"

int32_t LuaServiceImpl::lss_FuncExec(LuaScriptScenario* script, const char* function, LuaScriptArgument::LuaArgumentDefault& argument) {
    // A null script answers 0 like a failed call, but nothing is reported and the argument's
    // result is not touched.
    return script != nullptr ? script->lss_FuncExec(function, argument) : 0;
}

void LuaServiceImpl::lss_Routine(LuaScriptScenario* script, const char* function, LuaScriptArgument::LuaArgumentDefault& argument) {
    if (script != nullptr) script->lss_Routine(function, argument);
}

void LuaServiceImpl::tc_PullChatTriggers(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length) {
    LuaFuncTrigger::g_LuaFuncTriggers.ta_PullChat(player, text, length);
}

void LuaServiceImpl::tj_PullJumpTriggers(OrvelObjectClass::OrvelObject& player) {
    LuaFuncTrigger::g_LuaFuncTriggers.ta_PullJump(player);
}

void LuaServiceImpl::tui_PullItemUseTriggers(OrvelObjectClass::OrvelObject& player, uint16_t itemId) {
    LuaFuncTrigger::g_LuaFuncTriggers.ta_PullItemUse(player, itemId);
}

LuaScriptScenario* LuaServiceImpl::aismc_Find(uint16_t mobId) { return g_AIScriptMobContainer.aismc_Find(mobId); }

LuaScriptScenario* LuaServiceImpl::aispc_Find(uint32_t index) { return g_AIScriptPetContainer.aispc_Find(index); }

const char* LuaServiceImpl::aispc_Name(uint32_t index) { return g_AIScriptPetContainer.aispc_Name(index); }

void InstallLuaService() {
    // The static outlives this function, so the installed pointer stays valid after it returns; a
    // second call installs the same object again.
    static LuaServiceImpl service;
    lua::Install(&service);
}
