/*
 * Builds the zone's answer to a link handshake and gives the link handlers their shared lookups
 * and reply steps. The lookups go through WorldService and answer null for a player that does not
 * qualify, so callers test one pointer. Replies pass through SetLength first, and a packet whose
 * length is refused is logged and not sent.
 */
#include "server/LinkHandshake.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerInfo.h"
#include "server/ZoneServer.h"
#include "world/WorldService.h"

namespace {

#pragma pack(push, 1)
// Packed to 9 bytes: without the packing, checkSum at offset 7 would move to 8 and the record
// would grow to 10.
struct ConnectionAnswer {
    uint16_t command;
    uint8_t unused;
    uint8_t peerKind;
    uint8_t ownKind;
    uint8_t world;
    uint8_t zone;
    uint16_t checkSum;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ConnectionAnswer, 9);

} // namespace

void SendConnectionAnswer(ZoneBaseSession& session, uint8_t peerKind, const char* handlerName) {
    PacketBuilder<16> out;
    ConnectionAnswer* a = out.pp_Layout<ConnectionAnswer>(proto::NC_MISC_S2SCONNECTION_REQ);
    if (a == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof(ConnectionAnswer)), handlerName);
        return;
    }
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    a->peerKind = peerKind;
    a->ownKind = uint8_t(ServerInfo::kZoneServer);
    a->world = uint8_t(own.world);
    a->zone = uint8_t(own.zone);
    // The sum is taken as int and stored in 16 bits, so it does not wrap at 255: kinds 250 and 6
    // give 256.
    a->checkSum = uint16_t(a->peerKind + a->ownKind);
    out.pp_SendPacket(&session);
}

namespace LinkHandlers {

Player* SameCharacter(uint16_t handle, uint32_t charNo) {
    WorldService& world = WorldService::Get();
    Player* p = world.som_GetPlayer(handle);
    // The object at the handle must be that character; a search by number
    // could find the same character's older object, left over from a cut.
    return p != nullptr && world.so_GetCharNo(*p) == charNo ? p : nullptr;
}

Player* PresentSameCharacter(uint16_t handle, uint32_t charNo) {
    Player* p = SameCharacter(handle, charNo);
    // The null test comes first because so_IsGone takes a reference.
    return p != nullptr && !WorldService::Get().so_IsGone(*p) ? p : nullptr;
}

Player* PresentByHandle(uint16_t handle) {
    WorldService& world = WorldService::Get();
    Player* p = world.som_GetPlayer(handle);
    return p != nullptr && !world.so_IsGone(*p) ? p : nullptr;
}

Player* PresentByCharNo(uint32_t charNo) {
    WorldService& world = WorldService::Get();
    // With no handle to compare, this may find an older object of the character, so the presence
    // test decides.
    Player* p = world.som_FindPlayer(charNo);
    return p != nullptr && !world.so_IsGone(*p) ? p : nullptr;
}

bool SetLength(ProtocolPacket& packet, int n, const char* builder) {
    if (packet.pp_SetPacketLen(n))
        return true;
    char text[256];
    snprintf(text, sizeof text, "%s : Packet Too Long", builder);
    g_Assert.ac_AssertFail(text, n);
    return false;
}

bool AppendReply(Player& player, ProtocolPacket& packet, int n, const char* builder) {
    if (!SetLength(packet, n, builder))
        return false;
    // Reached only with an accepted length, so a false answer means nothing was added to the
    // player's batch.
    WorldService::Get().so_SendProtocol(player, packet);
    return true;
}

bool AppendReply(Player& player, ProtocolPacket& packet, const char* builder) {
    // Sets the length the packet already has, which runs it through the same check and failure
    // line.
    return AppendReply(player, packet, packet.pp_Length(), builder);
}

} // namespace LinkHandlers
