#pragma once
// The quest and event-script subsystem's answers to what the world asks of
// it: scenarios come from the shelf, and every map's scenario player plays
// them in its film slots.
#include "script/ScenarioHost.h"
#include "script/ScriptService.h"

class ScriptServiceImpl : public script::Service {
public:
    // Stops the server when the scenario has no file.
    bool sbs_ReadNAssert(const char* scenario) override;
    std::unique_ptr<Movie::CinemaComplex> ss_NewCinemaComplex() override;
    // Kingdom quests (script/KingdomQuestService.cpp).
    int kqc_StartFlag(int32_t handle) override;
    bool kq_MobKillValue(int32_t handle, int32_t* value) override;
    void kqcl_SendMobKill(int32_t handle, OrvelObjectClass::OrvelObject& killer, int32_t value, int count) override;
    void kqcl_Clear(uint32_t questKey) override;
    bool kqe_ReviveNumber(int32_t handle, int32_t* allowance, bool* stay) override;
    bool kqe_TeamRevivePoint(int32_t handle, int team, int32_t* x, int32_t* y) override;
    void sp_EscapeFromEmptyKQ(OrvelObjectClass::OrvelPlayer& player) override;
    void kqcl_LoginMobKill(OrvelObjectClass::OrvelObject& player, int32_t handle) override;
    void sim_WinGuild(FieldMapBase* map, uint32_t guild) override;
};

// Installs the script service in place of the neutral one.
void InstallScriptService();
