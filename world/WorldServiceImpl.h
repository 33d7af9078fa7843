#pragma once
// The world's own answers to what the server frame asks of it. The process
// installs them at start (before the start thread runs).
#include "world/WorldService.h"

class WorldServiceImpl : public WorldService {
public:
    void som_Initialize() override;
    void ddt_Initialize() override;
    void som_ClearReleaseFailures() override;
    void som_CheckHandleTables() override;
    void som_RoutineAll() override;
    uint32_t som_PlayersInUse() override;
    // The map clusters: every 150 ticks.
    ClusterSchedule& mcm_Schedule() override;
    void mcm_RoutineAll() override;
};

// Installs the world's service in place of the neutral one.
void InstallWorldService();
