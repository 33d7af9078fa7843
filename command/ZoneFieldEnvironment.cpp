/*
 * Answers what the field loader asks while it reads the field list. Identity and addresses come
 * from the ZoneServer held by reference, which must outlive this object; addresses handed in go to
 * the global address container, and map cluster work goes to the global cluster manager.
 */
#include "command/ZoneFieldEnvironment.h"

#include <cstring>

#include "server/ServerClock.h"
#include "server/ServerInfo.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneServer.h"
#include "world/MapClusterManager.h"

const char* ZoneFieldEnvironment::fe_ServerGroupName() { return zs_.zs_GetServerGroupName(); }

int32_t ZoneFieldEnvironment::fe_ZoneNumber() { return zs_.zs_MyServerInfo().zone; }

// The search stays within this server's own world. A null out asks only whether the zone is
// listed, and out is left untouched when it is not.
bool ZoneFieldEnvironment::fe_FindZoneServer(int32_t zone, ZoneAddress* out) {
    // The zone's own entry as a zone server, the one the ring connects to.
    DefineFile::Entry e;
    if (!zs_.zs_ServerInfoList().df_FindRecord(&e, ServerInfo::kZoneServer, zs_.zs_MyServerInfo().world, zone,
                                               ServerInfo::kZoneServer))
        return false;
    if (out) {
        // Clearing first and copying one byte less than the field holds keeps ip ended by a zero.
        // An entry without an address gives an empty ip and still counts as found.
        std::memset(out->ip, 0, sizeof out->ip);
        if (e.address) std::strncpy(out->ip, e.address, sizeof out->ip - 1);
        out->port = uint16_t(e.port);
    }
    return true;
}

void ZoneFieldEnvironment::fe_StoreZoneAddress(int32_t zone, const ZoneAddress& address) {
    g_ZoneIPContainer.zipc_Store(uint32_t(zone), address.ip, address.port);
}

bool ZoneFieldEnvironment::fe_AddInstanceDungeonCluster(const Name3& map, uint8_t idNo) {
    return MapClusterManager::g_ClusterManager.AddInstanceDungeonCluster(map, idNo);
}

void ZoneFieldEnvironment::fe_AddTutorialMapCluster(const uint8_t* tutorialRow) {
    MapClusterManager::g_ClusterManager.cm_AddTutorialMapCluster(tutorialRow);
}

bool ZoneFieldEnvironment::fe_PlayAllFilm(const uint8_t* tutorialRow, const char* scenario) {
    // The tutorial row starts with its 12-byte map name.
    Name3 map;
    std::memcpy(map.fn_Bytes, tutorialRow, sizeof map.fn_Bytes);
    return MapClusterManager::g_ClusterManager.cm_PlayAllFilm(map, scenario);
}

void ZoneFieldEnvironment::fe_RegistMap(FieldMap* map) {
    MapClusterManager::g_ClusterManager.cm_RegistMap(map, g_ServerClock.tick);
}
