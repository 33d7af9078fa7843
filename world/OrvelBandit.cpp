/*
 * Tells players about a bandit: a type change goes to those in view, while brief info goes to one
 * player, followed by the move packet.
 */
#include "world/OrvelBandit.h"

#include "server/ProtocolPacket.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectPackets.h"

namespace OrvelObjectClass {

void OrvelBandit::so_bandit_ChangeType(uint8_t type) {
    // Stored before the broadcast, so later brief copies carry the same type.
    brief_.recordType = type;
    PacketBuilder<64> packet;
    ObjectByteShown* shown = packet.pp_Layout<ObjectByteShown>({DEPT_SCENARIO, 11});
    shown->handle = so_OwnHandle();
    shown->value = type;
    ObjectBroadcast_InView(*this, packet, sizeof *shown, false);
}

void OrvelBandit::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    sm_AppendBriefPacket(player);
    so_SendMyMovePacket(player);
}

} // namespace OrvelObjectClass
