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
};

// Installs the script service in place of the neutral one.
void InstallScriptService();
