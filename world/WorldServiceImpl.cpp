#include "world/WorldServiceImpl.h"

#include "server/ServerClock.h"
#include "world/MapClusterManager.h"

#include "world/DirectDistanceTable.h"
#include "world/OrvelObjectManager.h"

void WorldServiceImpl::som_Initialize() { g_OrvelObjectManager.som_Initialize(); }
void WorldServiceImpl::ddt_Initialize() { g_DirectDistanceTable.ddt_Initialize(); }
void WorldServiceImpl::som_ClearReleaseFailures() { g_OrvelObjectManager.som_ClearFailedReleases(); }
void WorldServiceImpl::som_CheckHandleTables() { g_OrvelObjectManager.som_CheckHandleTable(); }
void WorldServiceImpl::som_RoutineAll() { g_OrvelObjectManager.som_RunRoutines(); }
uint32_t WorldServiceImpl::som_PlayersInUse() {
    OrvelObjectEachList* players = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    return players != nullptr ? players->l_Count() : 0;
}

void InstallWorldService() {
    static WorldServiceImpl service;
    WorldService::Install(&service);
}

WorldService::ClusterSchedule& WorldServiceImpl::mcm_Schedule() {
    static ClusterSchedule schedule{MapClusterManager::ClusterManager::kRoutineTicks,
                                    MapClusterManager::ClusterManager::kRoutineTicks};
    return schedule;
}

void WorldServiceImpl::mcm_RoutineAll() { MapClusterManager::g_ClusterManager.cm_RoutineAll(g_ServerClock.tick); }
