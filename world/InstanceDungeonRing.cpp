// The ring packets of instance dungeons: emptying a holder's dungeon in
// every zone (4/177) and the search for the copy of a dungeon that another
// zone may host (41/4).
#include "world/InstanceDungeonRing.h"

#include <cstring>

#include "player/PlayerService.h"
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
#include "world/OrvelPlayer.h"
#include "world/WorldPacketHandlers.h"
#include "world/ZoneFields.h"

using MapClusterManager::ClusterPort;
using MapClusterManager::g_ClusterManager;
using namespace InstanceDungeonRing;

ZoneRingPacketEmtpyInstanceDungeon g_ZoneRingPacketEmtpyInstanceDungeon;
ZoneRingPacketFindInstanceDungeon g_ZoneRingPacketFindInstanceDungeon;

namespace {

void EtcNotice(ZoneRingPort::Player& player, const char* key) {
    if (const char* text = ClusterPort::Get().ss_GetEtc(key)) ZoneRingPort::Get().so_ply_Notice(player, text);
}

Name5 KeyOf(const NETCOMMAND* record) {
    Name5 key;
    memcpy(key.fn_Bytes, record + kFindKey, sizeof key.fn_Bytes);
    return key;
}

Name3 MapOf(const NETCOMMAND* record) {
    Name3 map;
    memcpy(map.fn_Bytes, record + kFindMap, sizeof map.fn_Bytes);
    return map;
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

} // namespace InstanceDungeonRing

// ---- 4/177 ----

void ZoneRingPacketEmtpyInstanceDungeon::zrpb_Request(Player*, const NETCOMMAND* record, int n) {
    if (n < kEmptyLength) return;
    EmptyRequest(PacketField<int32_t>(record, 5), PacketField<int32_t>(record, 9));
}

void ZoneRingPacketEmtpyInstanceDungeon::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (n < kEmptyLength) return;
    g_ClusterManager.cm_DeleteDungeon(PacketField<int32_t>(record, 9), PacketField<int32_t>(record, 5));
}

// ---- 41/4 ----

void ZoneRingPacketFindInstanceDungeon::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    if (n < kFindLength) return;
    Name5 key = KeyOf(record);
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByKey(key, 1);
    if (row == nullptr) return;
    if (row[InstanceDungeonRow::kZone] != g_ZoneIPContainer.zipc_OwnMachine()) {
        ProtocolPacket& out = ProtocolPacket::pp_Shared();
        char* p = out.pp_Data();
        memcpy(p, record, kFindLength);
        out.pp_SetProtocol(41, 4);
        ZoneRing::zr_WriteHead(p, ZoneRing::zr_OwnHead(PacketField<uint16_t>(record, 3),
                                                       PacketField<uint32_t>(record, 5)));
        ZoneRing::zr_Send(kFindLength);
        return;
    }
    if (player == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    int32_t kind;
    if (ops.so_GetRaidNo(*player) != 0xFFFF)
        kind = int32_t(kKindRaid);
    else if (ops.so_GetPartyNo(*player) != 0xFFFF)
        kind = int32_t(kKindParty);
    else {
        EtcNotice(*player, "CannotAddAnymore");
        return;
    }
    Name3 found;
    int answer = g_ClusterManager.cm_FindDungeonForRing(&found, row, PacketField<int32_t>(record, kFindRegnum), kind,
                                                        g_ServerClock.tick);
    if (answer != 0) {
        EtcNotice(*player, "CannotAddAnymore");
        return;
    }
    ClusterPort::Get().so_LinkToDungeon(player, key, found);
}

void ZoneRingPacketFindInstanceDungeon::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    if (player == nullptr || n < kFindLength) return;
    ClusterPort::Get().so_LinkToDungeon(player, KeyOf(record), MapOf(record));
}

void ZoneRingPacketFindInstanceDungeon::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (player == nullptr || n < kFindLength) return;
    switch (PacketField<uint16_t>(record, kFindAnswer)) {
    case 1: EtcNotice(*player, "CannotAddAnymore"); break;
    case 2: EtcNotice(*player, "RecallDisableField"); break;
    case 3: EtcNotice(*player, "InstanceDungeonMaxPlayer"); break;
    default: break;
    }
}

void ZoneRingPacketFindInstanceDungeon::zrpb_Success(const uint8_t* row, FieldMap& copy) {
    ClusterPort& port = ClusterPort::Get();
    port.fm_ClearObject(copy, MapClusterManager::ObjectMask::kPrepare);
    char film[MapClusterManager::DungeonRowColumn::kFilmWidth + 1];
    memcpy(film, row + MapClusterManager::DungeonRowColumn::kFilm, sizeof film - 1);
    film[sizeof film - 1] = 0;
    port.fm_StopFilmCloseDoors(copy, film);
    port.fm_PlayFilm(copy, film);
}

// ---- the listen session's handlers ----

void WorldZoneListenPackets::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG";
    if (!PacketHasLength(name, n, kEmptyLength)) return;
    if (ZoneRing::zr_Where(name, uint8_t(packet[2])) != ZoneRing::kInRing) return;
    char copy[kEmptyLength];
    memcpy(copy, packet, sizeof copy);
    g_ZoneRingPacketEmtpyInstanceDungeon.zrpb_Success(nullptr, copy, kEmptyLength);
    ZoneRing::zr_PassOn(copy, kEmptyLength);
}

void WorldZoneListenPackets::zls_NC_INSTANCE_DUNGEON_FIND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_INSTANCE_DUNGEON_FIND_RNG";
    if (!PacketHasLength(name, n, kFindLength)) return;
    ZoneRing::Where where = ZoneRing::zr_Where(name, uint8_t(packet[2]));
    char copy[kFindLength];
    memcpy(copy, packet, sizeof copy);
    if (where == ZoneRing::kInRing) {
        uint16_t answer = PacketField<uint16_t>(copy, kFindAnswer);
        const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByKey(KeyOf(copy), 1);
        if (answer != 0 && row != nullptr && row[InstanceDungeonRow::kZone] == g_ZoneIPContainer.zipc_OwnMachine()) {
            Name3 found;
            answer = uint16_t(g_ClusterManager.cm_FindDungeonForRing(&found, row, PacketField<int32_t>(copy, kFindRegnum),
                                                                      PacketField<int32_t>(copy, kFindKind),
                                                                      g_ServerClock.tick));
            memcpy(copy + kFindAnswer, &answer, 2);
            if (answer == 0) {
                memset(copy + kFindMap, 0, 33);
                memcpy(copy + kFindMap, found.fn_Bytes, 12);
            }
        }
        ZoneRing::zr_PassOn(copy, kFindLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    ZoneRingPort::Player* player = ZoneRingPort::Get().som_FindPlayer(PacketField<uint32_t>(copy, 5));
    if (player == nullptr) return;
    if (PacketField<uint16_t>(copy, kFindAnswer) == 0)
        g_ZoneRingPacketFindInstanceDungeon.zrpb_Success(player, copy, kFindLength);
    else
        g_ZoneRingPacketFindInstanceDungeon.zrpb_Faulure(player, copy, kFindLength);
}
