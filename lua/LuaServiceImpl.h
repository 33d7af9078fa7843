#pragma once
// The Lua subsystem's answers to what lower subsystems ask of it: script
// calls through the host, trigger pulls, and the AI scripts bound at regen.
#include "lua/LuaService.h"

class LuaServiceImpl : public lua::Service {
public:
    int32_t lss_FuncExec(LuaScriptScenario* script, const char* function, LuaScriptArgument::LuaArgumentDefault& argument) override;
    void lss_Routine(LuaScriptScenario* script, const char* function, LuaScriptArgument::LuaArgumentDefault& argument) override;
    void tc_PullChatTriggers(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length) override;
    void tj_PullJumpTriggers(OrvelObjectClass::OrvelObject& player) override;
    void tui_PullItemUseTriggers(OrvelObjectClass::OrvelObject& player, uint16_t itemId) override;
    LuaScriptScenario* aismc_Find(uint16_t mobId) override;
    LuaScriptScenario* aispc_Find(uint32_t index) override;
    const char* aispc_Name(uint32_t index) override;
    // The scenario books' states (LuaScenarioBook.cpp).
    LuaScriptScenario* lss_NewScenario() override;
    bool lss_LoadScenario(LuaScriptScenario* script, const char* path) override;
    ScenarioDeleter lss_ScenarioDeleter() override;
};

// Installs the service in place of the neutral one.
void InstallLuaService();
