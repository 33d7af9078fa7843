#include "world/OrvelBandit.h"

#include "server/ProtocolPacket.h"
#include "world/ObjectBroadcast.h"
#include "world/PacketBuild.h"

namespace OrvelObjectClass {

void OrvelBandit::so_bandit_ChangeType(uint8_t type) {
    brief_.recordType = type;
    ProtocolPacket& packet = ProtocolPacket::pp_Shared();
    PacketBuild(packet, 27, 11).u16(so_OwnHandle()).u8(type);
    ObjectBroadcast_InView(*this, packet, 5, false);
}

void OrvelBandit::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    sm_AppendBriefPacket(player);
    so_SendMyMovePacket(player);
}

} // namespace OrvelObjectClass
