#include "world/WorldServiceImpl.h"

#include "server/ServerClock.h"
#include "world/MapClusterManager.h"

#include "world/DirectDistanceTable.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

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

WorldService::Player* WorldServiceImpl::som_GetPlayer(uint16_t handle) {
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
}
WorldService::Player* WorldServiceImpl::som_FindPlayer(uint32_t charNo) { return g_OrvelObjectManager.som_FindPlayer(charNo); }
WorldService::Player* WorldServiceImpl::som_FindPlayerByName(const Name5& name) {
    return g_OrvelObjectManager.som_FindPlayer(name);
}
void WorldServiceImpl::som_ForEachPlayer(PlayerVisitor visit, void* context) {
    OrvelObjectEachList* list = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    if (list == nullptr || visit == nullptr) return;
    ListTraveler<OrvelObjectClass::OrvelObject> t(list);
    while (t.lt_Next()) {
        Player* p = CastToPlayer(t.lt_Get());
        if (p != nullptr && !visit(*p, context)) return;
    }
}
uint16_t WorldServiceImpl::so_GetHandle(const Player& player) { return uint16_t(player.so_OwnHandle()); }
ClientSession* WorldServiceImpl::so_ply_GetClientSession(Player& player) { return player.so_ply_GetClientSession(); }
void WorldServiceImpl::so_Disconnect(Player& player, int code) { player.so_Disconnect(code, 0, 0); }

void WorldServiceImpl::so_ply_Notice(OrvelObjectClass::OrvelObject& target, const char* text) {
    target.so_ply_Notice(text);
}
