/*
 * Moves a character to the prison map and releases him on the world manager's commands. Both
 * handlers look up the object by handle and compare its registration number before acting, since a
 * handle alone does not prove who holds it. so_Prison_Go and so_Prison_End then set up a map link
 * to a start point or a given point, start it with so_LinkTo and keep the minutes in the base
 * record. The go request is answered with a result, the end command is not.
 */
#include "player/Prison.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "player/PlayerState.h"
#include "player/Revive.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace Prison {

namespace {

constexpr uint8_t kModeOffMap = 0;
constexpr uint8_t kModeDead = 3;
constexpr int kRequestBody = 372;

#pragma pack(push, 1)
// 31/19: only the handle, the character and the minutes are the zone's.
struct PrisonGoReq {
    uint16_t command;
    uint8_t unused[284];
    uint16_t handle;
    uint32_t charNo;
    uint16_t minutes;
    // The fields between command and rest take 284 + 2 + 4 + 2 = 292 bytes, which leaves 372 - 292
    // = 80 here.
    uint8_t rest[kRequestBody - 292];
};
struct PrisonGoAck {
    uint16_t command;
    uint8_t request[kRequestBody];
    uint16_t result;
};
struct PrisonEndCmd {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(PrisonGoReq, 2 + kRequestBody);
// 2 bytes of command, 372 of echoed request and 2 of result make 376.
ZONE_PACKET_LAYOUT(PrisonGoAck, 376);
ZONE_PACKET_LAYOUT(PrisonEndCmd, 8);

constexpr ProtocolCommand kPrisonGoAck{DEPT_ZONE, 20};

// The map's start point; false for a map the table does not know.
bool StartPoint(const Name3& map, LocationRecord* point) {
    const int32_t id = g_MapDataBox.mdb_IDFromName(map);
    // A negative id means the name was not found; it must be caught before the cast, which would
    // turn it into a huge index.
    const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (info == nullptr) return false;
    *point = {int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info))};
    return true;
}

MapLinkRecord LinkTo(const Name3& map, LocationRecord point) {
    MapLinkRecord link{};
    link.mlr_SetClientMap(map);
    link.mlr_SetMap(map);
    link.mlr_SetPoint(point.x, point.y);
    return link;
}

// Present: not gone and in play.
OrvelObjectClass::OrvelObject* InPlay(uint16_t handle) {
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr || o->so_IsGone() || o->so_GetMode() == kModeOffMap) return nullptr;
    return o;
}

} // namespace

bool so_Prison_Go(Player& player, uint16_t minutes) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_Prison_Go");
    if (player.so_GetMode() == kModeOffMap || player.so_GetFieldMap() == nullptr) return false;
    const Name3 prison(kPrisonMap);
    LocationRecord point;
    if (!StartPoint(prison, &point)) return false;
    const MapLinkRecord link = LinkTo(prison, point);
    bool started;
    // The mode is read before the revive, so it still tells which link arguments apply. The revive
    // comes before so_LinkTo and is not undone if the link fails.
    if (player.so_GetMode() == kModeDead) {
        // A revive like any other: offers and the death bookkeeping go.
        Revive::sp_ClearDeathBookkeeping(player);
        Revive::sp_ReviveInPlace(player);
        started = player.so_LinkTo(link, 4, 79);
    } else {
        started = player.so_LinkTo(link, 6, 9);
    }
    // The minutes are stored only for a move that started, so a failed one leaves the earlier
    // value alone. A missing state does not change the returned result.
    if (started)
        if (PlayerState* s = PlayerState::Of(player)) s->base.prisonMinutes = minutes;
    return started;
}

void so_Prison_End(Player& player, const Name3* map, const LocationRecord* point) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_Prison_End");
    PlayerState* s = PlayerState::Of(player);
    if (s != nullptr) s->base.prisonMinutes = 0;
    // The scheduler holds a single pending action, such as a cast end or a logout, and whichever
    // is waiting is dropped before the link.
    if (s != nullptr && player.so_GetFieldMap() != nullptr) s->scheduler.ts_Cancel();
    const Name3 target = map != nullptr ? *map : Name3(kTownMap);
    LocationRecord at;
    // A given point is used as it stands, without a table lookup. Only a missing one needs the
    // map's start point, and an unknown map then ends the call before any link.
    if (point != nullptr)
        at = *point;
    else if (!StartPoint(target, &at))
        return;
    player.so_LinkTo(LinkTo(target, at), 6, 9);
}

void wms_NC_ZONE_PRISON_GO_REQ(WorldManagerSession&, const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_ZONE_PRISON_GO_REQ";
    FUNCTION_TRACE(name);
    const PrisonGoReq* in = PacketLayout<PrisonGoReq>(name, packet, n);
    if (in == nullptr) return;
    OrvelObjectClass::OrvelObject* o = InPlay(in->handle);
    // An object not in play gets no answer at all, while a different registration number is
    // answered with kOtherCharacter.
    if (o == nullptr) return;
    uint16_t result = kOtherCharacter;
    if (o->so_GetRegistNumber() == in->charNo) {
        auto* player = o->so_ObjectType() == ObjectKind::Player ? static_cast<Player*>(o) : nullptr;
        // Other kinds answer as the base operation does: moved, doing nothing.
        const bool moved = player != nullptr ? so_Prison_Go(*player, in->minutes) : true;
        result = moved ? kMoved : kMoveFailed;
    }
    PacketBuilder<512> out;
    PrisonGoAck* ack = out.pp_Layout<PrisonGoAck>(kPrisonGoAck);
    if (ack == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_ZONE_PRISON_GO_REQ : Packet Too Long", 0);
        return;
    }
    // The 372 bytes after the command word go back as they came, so the world manager finds its
    // own request beside the result.
    std::memcpy(ack->request, packet + 2, sizeof ack->request);
    ack->result = result;
    WorldManagerLinks().sls_SendPacket(out);
}

void wms_NC_ZONE_PRISON_END_CMD(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_ZONE_PRISON_END_CMD";
    FUNCTION_TRACE(name);
    const PrisonEndCmd* in = PacketLayout<PrisonEndCmd>(name, packet, n);
    if (in == nullptr) return;
    OrvelObjectClass::OrvelObject* o = InPlay(in->handle);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_GetRegistNumber() != in->charNo) return;
    // The command names no place, so the two nulls choose kTownMap and its start point.
    so_Prison_End(static_cast<Player&>(*o), nullptr, nullptr);
}

} // namespace Prison
