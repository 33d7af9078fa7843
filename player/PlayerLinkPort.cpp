/*
 * Answers what the server links ask about players by looking them up in the object manager and
 * reading the connection state kept beside each one. A lookup by handle, number or name gives a
 * player or null, and the other methods then work on the player they are handed. A session counts
 * only while it is a real one; otherwise the player is treated as having none. One instance
 * without fields of its own serves all links, and PlayerLinkPort_Install has to run before a link
 * can reach it.
 */
#include "player/PlayerLinkPort.h"

#include <cstring>

#include "foundation/Names.h"
#include "player/PlayerClientPort.h"
#include "player/PlayerObjectOps.h"
#include "server/ClientSession.h"
#include "foundation/MapDataBox.h"
#include "server/ProtocolPacket.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapInfoFields.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelPlayer;

namespace {
PlayerLinkPort g_port;
}

OrvelPlayer* PlayerLinkPort::som_GetPlayer(uint16_t handle) {
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
}

OrvelPlayer* PlayerLinkPort::som_FindPlayer(uint32_t charNo) { return g_OrvelObjectManager.som_FindPlayer(charNo); }

OrvelPlayer* PlayerLinkPort::som_FindPlayerByName(const char* name) {
    Name5 n;
    // Copies a whole Name5 whatever the text's length, so the caller has to pass a full name field
    // and not a shorter string.
    memcpy(&n, name, sizeof n);
    return g_OrvelObjectManager.som_FindPlayer(n);
}

void PlayerLinkPort::som_ForEachPlayer(PlayerVisitor visitor, void* context) {
    OrvelObjectEachList* list = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    if (list == nullptr) return;
    ListTraveler<OrvelObjectClass::OrvelObject> t(list);
    while (t.lt_Next()) {
        // An entry that is no player is passed over, while a visitor that answers false ends the
        // whole walk.
        OrvelPlayer* p = CastToPlayer(t.lt_Get());
        if (p != nullptr && !visitor(*p, context)) return;
    }
}

bool PlayerLinkPort::som_FreeObject(uint16_t handle, int32_t keep, int32_t code) {
    return g_OrvelObjectManager.som_FreeObject(handle, keep, code);
}

bool PlayerLinkPort::sp_IsGone(OrvelPlayer& player) {
    ClientSession* s = player.so_ply_GetClientSession();
    // Any one of the three is enough: the banned mark, no session, or a session that is not real.
    return PlayerClientPort::State(player).banned || s == nullptr || !s->cs_IsRealSession();
}

uint32_t PlayerLinkPort::sp_GetCharNo(OrvelPlayer& player) {
    return uint32_t(PlayerClientPort::State(player).characterNumber);
}

uint32_t PlayerLinkPort::sp_GetUserNo(OrvelPlayer& player) { return uint32_t(PlayerClientPort::State(player).userNumber); }

uint16_t PlayerLinkPort::so_GetHandle(OrvelPlayer& player) { return uint16_t(player.so_GetHandle()); }

const char* PlayerLinkPort::sp_GetCharName(OrvelPlayer& player) {
    return reinterpret_cast<const char*>(&player.so_GetName());
}

ClientSession* PlayerLinkPort::so_ply_GetClientSession(OrvelPlayer& player) {
    ClientSession* s = player.so_ply_GetClientSession();
    return s != nullptr && s->cs_IsRealSession() ? s : nullptr;
}

void PlayerLinkPort::so_Disconnect(OrvelPlayer& player, int code) { TheClientPlayerPort().cpp_Disconnect(player, code); }

// The banned mark and the closing session; the main loop's disconnect step
// takes the player off its map and frees it.
void PlayerLinkPort::so_banning(OrvelPlayer& player, int) {
    // The mark is set even when there is no session to close, so sp_IsGone answers true from here
    // on.
    PlayerClientPort::State(player).banned = true;
    if (ClientSession* s = so_ply_GetClientSession(player)) s->zbs_SetState(ZoneBaseSession::kClosing);
}

bool PlayerLinkPort::so_IsOnMap(OrvelPlayer& player) { return player.so_GetFieldMap() != nullptr; }

void PlayerLinkPort::pcb_Append(OrvelPlayer& player, const ProtocolPacket& packet) { player.so_SendProtocol(packet); }

void PlayerLinkPort::so_PacketBufferFlush(OrvelPlayer& player) { player.so_PacketBufferFlush(); }

void PlayerLinkPort::so_Unmark(OrvelPlayer& player, int mode, int broadcast, int reason) {
    player.so_Unmark(mode, broadcast != 0, reason);
}

// The map the client names, at the map table's start point of that map.
bool PlayerLinkPort::so_LinkToMapStart(OrvelPlayer& player, const char* clientMap) {
    // Two lookups by two names: the client's name finds the table row, and the row's own name
    // finds the map's id. A null name takes the same way out as an unknown one.
    const uint8_t* row = clientMap ? ZoneFields().fc_FindMapIDClient(clientMap) : nullptr;
    if (row == nullptr) return false;
    Name3 map;
    memcpy(map.fn_Bytes, row + FieldListRow::kName, 12);
    int32_t id = g_MapDataBox.mdb_IDFromName(map);
    // The sign is tested before the cast, since a negative id would become a huge index.
    const MapInfo* info = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (info == nullptr) return false;
    MapLinkRecord link{};
    link.mlr_SetClientMap(Name3(clientMap));
    link.mlr_SetMap(map);
    link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    return player.so_LinkTo(link, 6, 9);
}

void PlayerLinkPort::fc_MapRegist(ZoneBaseSession& session) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    // The list is written straight into the shared packet, so nothing else may build in that
    // packet before it is sent. An empty list sends nothing.
    size_t n = g_FieldContainer.fc_MapRegist(reinterpret_cast<uint8_t*>(out.pp_Data()), out.pp_Capacity() - 1);
    if (n == 0 || !out.pp_SetPacketLen(int32_t(n))) return;
    out.pp_SendPacket(&session);
}

void PlayerLinkPort_Install() {
    LinkPort_Install(&g_port);
    PlayerObjectOps_Install();
}
