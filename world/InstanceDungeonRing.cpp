// The ring packets of instance dungeons: emptying a holder's dungeon in
// every zone (4/177) and the search for the copy of a dungeon that another
// zone hosts (41/4).
#include <cstring>

#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "server/ZoneRingPort.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/WorldPacketHandlers.h"

using MapClusterManager::ClusterPort;
using MapClusterManager::g_ClusterManager;

namespace {

constexpr int kEmptyLength = 13;
constexpr int kFindLength = 72;

void EtcNotice(ZoneRingPort::Player& player, const char* key) {
    if (const char* text = ClusterPort::Get().ss_GetEtc(key)) ZoneRingPort::Get().so_ply_Notice(player, text);
}

} // namespace

namespace InstanceDungeonRing {

void EmptyRequest(int32_t regnum, int32_t kind) {
    g_ClusterManager.cm_DeleteDungeon(kind, regnum);
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(4, 177);
    ZoneRing::zr_WriteHead(p, ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, uint32_t(regnum)));
    memcpy(p + 9, &kind, 4);
    ZoneRing::zr_Send(kEmptyLength);
}

void PrepareCopy(const uint8_t* row, FieldMap& copy) {
    ClusterPort& port = ClusterPort::Get();
    port.fm_ClearObject(copy, MapClusterManager::ObjectMask::kPrepare);
    char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1];
    memcpy(film, row + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
    film[sizeof film - 1] = 0;
    port.fm_StopFilmCloseDoors(copy, film);
    port.fm_PlayFilm(copy, film);
}

} // namespace InstanceDungeonRing

void WorldZoneListenPackets::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG";
    if (!PacketHasLength(name, n, kEmptyLength)) return;
    if (ZoneRing::zr_Where(name, uint8_t(packet[2])) != ZoneRing::kInRing) return;
    int32_t regnum = PacketField<int32_t>(packet, 5);
    int32_t kind = PacketField<int32_t>(packet, 9);
    char copy[kEmptyLength];
    memcpy(copy, packet, sizeof copy);
    g_ClusterManager.cm_DeleteDungeon(kind, regnum);
    ZoneRing::zr_PassOn(copy, kEmptyLength);
}

void WorldZoneListenPackets::zls_NC_INSTANCE_DUNGEON_FIND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_INSTANCE_DUNGEON_FIND_RNG";
    if (!PacketHasLength(name, n, kFindLength)) return;
    ZoneRing::Where where = ZoneRing::zr_Where(name, uint8_t(packet[2]));
    Name5 key;
    memcpy(key.fn_Bytes, packet + 17, 20);
    if (where == ZoneRing::kInRing) {
        char copy[kFindLength];
        memcpy(copy, packet, sizeof copy);
        uint16_t answer = PacketField<uint16_t>(copy, 70);
        const uint8_t* row = g_FieldContainer.fc_FindInstanceDungeonByKey(key, 1);
        if (answer != 0 && row != nullptr && row[InstanceDungeonRow::kZone] == g_ZoneIPContainer.zipc_OwnMachine()) {
            Name3 found;
            answer = uint16_t(g_ClusterManager.cm_FindDungeonForRing(&found, row, PacketField<int32_t>(copy, 13),
                                                                      PacketField<int32_t>(copy, 9),
                                                                      g_ServerClock.tick));
            memcpy(copy + 70, &answer, 2);
            if (answer == 0) {
                memset(copy + 37, 0, 33);
                memcpy(copy + 37, found.fn_Bytes, 12);
            }
        }
        ZoneRing::zr_PassOn(copy, kFindLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    ZoneRingPort& port = ZoneRingPort::Get();
    ZoneRingPort::Player* player = port.som_FindPlayer(PacketField<uint32_t>(packet, 5));
    if (player == nullptr) return;
    switch (PacketField<uint16_t>(packet, 70)) {
    case 0: {
        Name3 map;
        memcpy(map.fn_Bytes, packet + 37, 12);
        ClusterPort::Get().so_LinkToDungeon(player, key, map);
        break;
    }
    case 1: EtcNotice(*player, "CannotAddAnymore"); break;
    case 2: EtcNotice(*player, "RecallDisableField"); break;
    case 3: EtcNotice(*player, "InstanceDungeonMaxPlayer"); break;
    default: break;
    }
}
