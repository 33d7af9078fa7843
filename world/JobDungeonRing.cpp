// Job dungeons: the search for a free copy here or round the ring (17/31),
// the player's entry into a copy and the report of a first class change.
#include "world/JobDungeonRing.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "server/ZoneRingPort.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/MapInfoFields.h"
#include "world/OrvelPlayer.h"
#include "world/WorldPacketHandlers.h"

using MapClusterManager::ClusterPort;
using MapClusterManager::g_ClusterManager;
using namespace JobDungeonRing;

ZoneRingPacketFindJobDungeon g_ZoneRingPacketFindJobDungeon;

namespace {

// A 33-byte name field as a terminated text.
struct NameText {
    explicit NameText(const NETCOMMAND* field) { memcpy(text, field, kNameWidth); }
    char text[kNameWidth + 1] = {};
};

Name3 ClusterOf(const NETCOMMAND* packet) { return Name3(NameText(packet + kMap).text); }

bool ModeAllows(const OrvelObjectClass::OrvelPlayer& player) {
    uint8_t mode = player.so_GetMode();
    return mode < 32 && ((kModeMask >> mode) & 1) != 0;
}

void RefuseMode(OrvelObjectClass::OrvelPlayer& player) {
    player::ObjectOps::Of(player).so_SendErrorCode(player, uint16_t(kErrorCommand), kModeRefused);
}

} // namespace

namespace JobDungeonRing {

void RequestFind(OrvelObjectClass::OrvelPlayer& player, Request& request) {
    if (!ModeAllows(player)) {
        RefuseMode(player);
        request.state = kRefused;
        return;
    }
    char record[kFindLength] = {};
    memcpy(record + kMap, request.map, kNameWidth);
    memcpy(record + kFilm, request.film, kNameWidth);
    memcpy(record + kValue, &request.value, 4);
    memcpy(record + kWord, &request.word, 2);
    record[kByte] = char(request.byte);
    g_ZoneRingPacketFindJobDungeon.zrpb_Request(&player, record, kFindLength);
}

} // namespace JobDungeonRing

// ---- 17/31 ----

void ZoneRingPacketFindJobDungeon::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketFindJobDungeon::zrpb_Request");
    if (player == nullptr || n < kFindLength) return;
    if (!ModeAllows(*player)) {
        RefuseMode(*player);
        return;
    }
    ZoneRingPort& ring = ZoneRingPort::Get();
    if (!ring.sp_MapSummonCheck(*player)) return;
    if (FieldMap* copy = player->so_ply_FindJobDungeon(ClusterOf(record))) {
        player->so_ply_2JobDungeon(copy, NameText(record + kFilm).text);
        return;
    }
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_Data();
    memcpy(p, record, kFindLength);
    out.pp_SetProtocol(17, 31);
    ZoneRing::zr_WriteHead(p, ZoneRing::zr_OwnHead(ring.so_GetHandle(*player), ring.sp_GetCharNo(*player)));
    memcpy(p + kCode, &kFindCode, 2);
    memset(p + kBlank, 0, kNameWidth);
    ZoneRing::zr_Send(kFindLength);
}

void ZoneRingPacketFindJobDungeon::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (n < kFindLength) return;
    if (FieldMap* copy = g_ClusterManager.cm_FindEmpty(ClusterOf(record)))
        zrpb_Success(*copy, NameText(record + kFilm).text);
}

void ZoneRingPacketFindJobDungeon::zrpb_Success(FieldMap& copy, const char* film) {
    ClusterPort& port = ClusterPort::Get();
    port.fm_ClearObject(copy, MapClusterManager::ObjectMask::kTakeCopy);
    port.fm_PlayFilm(copy, film);
}

void WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_QUEST_JOBDUNGEON_FIND_RNG";
    if (!PacketHasLength(name, n, kFindLength)) return;
    ZoneRing::Where where = ZoneRing::zr_Where(name, uint8_t(packet[2]));
    char copy[kFindLength];
    memcpy(copy, packet, sizeof copy);
    if (where == ZoneRing::kInRing) {
        if (FieldMap* free = g_ClusterManager.cm_FindEmpty(ClusterOf(copy))) {
            g_ZoneRingPacketFindJobDungeon.zrpb_Success(*free, NameText(copy + kFilm).text);
            return;
        }
        ZoneRing::zr_PassOn(copy, kFindLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    // No zone had a free copy: the kind has nothing to tell the player.
    if (ZoneRingPort::Player* player = ZoneListenSession::zls_GetOriginPlayer(copy))
        g_ZoneRingPacketFindJobDungeon.zrpb_Faulure(player, copy, kFindLength);
}

// ---- the player's job-change operations ----

namespace OrvelObjectClass {

FieldMap* OrvelPlayer::so_ply_FindJobDungeon(const Name3& cluster) { return g_ClusterManager.cm_FindEmpty(cluster); }

bool OrvelPlayer::so_ply_2JobDungeon(FieldMap* copy, const char* film) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon");
    const uint8_t* row = copy != nullptr ? copy->fm_GetFieldRow() : nullptr;
    if (row == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null option", 0);
        return false;
    }
    Name3 base;
    memcpy(base.fn_Bytes, row + FieldListRow::kName, 12);
    int32_t id = g_MapDataBox.mdb_IDFromName(base);
    const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (info == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null info", 0);
        return false;
    }
    ClusterPort::Get().fm_ClearObject(*copy, MapClusterManager::ObjectMask::kTakeCopy);
    LocationRecord point{int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info))};
    Name3 target = copy->fm_Name;
    so_ply_BriefLink(&target, &point);
    copy->fm_SetReviveFlags(uint8_t(copy->fm_GetReviveFlags() & ~0x03));
    if (film != nullptr) copy->fm_PlayFilm(film, this);
    return true;
}

uint8_t OrvelPlayer::so_ply_FirstJobChange() {
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    uint8_t now = ops.sp_GetClass(*this);
    if (now == ops.sp_GetPreviousClass(*this)) return now;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(4, 86);
    uint16_t handle = uint16_t(so_OwnHandle());
    uint32_t charNo = ops.sp_GetCharNo(*this);
    memcpy(p + 2, &handle, 2);
    memcpy(p + 4, &charNo, 4);
    p[8] = char(now);
    p[9] = char(ops.so_GetLevel(*this));
    if (!out.pp_SetPacketLen(10)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_FirstJobChange : Packet Too Long", 10);
        return now;
    }
    ClusterPort::Get().SendToWorldManager(out);
    return now;
}

} // namespace OrvelObjectClass
