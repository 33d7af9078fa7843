#include "world/AxialListPacketBroadcast.h"

#include "foundation/AssertClass.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/ObjectCasts.h"

AxialListPacketBroadcast::AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length)
    : packet_(packet), length_(length) {
    if (!packet_.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail("AxialListPacketBroadcast::AxialListPacketBroadcast : Too long packet", length);
        length_ = 0;
    }
}

// Least form: a player standing on its map, on the sender's layer (or either
// on -1), gets the packet through its map sink. Sub-layers, disconnected
// players and own-broadcasts-only come with the area-scan rules.
bool AxialListPacketBroadcast::ali_Work(OrvelObjectClass::OrvelObject* sender, OrvelObjectClass::OrvelObject* object,
                                        uint32_t distance) {
    (void)distance;
    if (length_ == 0)
        return false;
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(object);
    if (player == nullptr || player->so_GetMode() == 0)
        return true;
    int32_t a = sender->so_GetFieldState()->layer, b = player->so_GetFieldState()->layer;
    if (a != b && a != -1 && b != -1)
        return true;
    player->so_GetPacketSink()->pcb_Append(player, packet_);
    return true;
}
