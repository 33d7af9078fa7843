#include "world/OrvelMobileObject.h"

#include <cstring>

#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

OrvelMobileObject::OrvelMobileObject() = default;
OrvelMobileObject::~OrvelMobileObject() = default;

void OrvelMobileObject::so_SendMyMovePacket(OrvelObject* receiver) {
    if (receiver == nullptr || lastMove_.command == 0)
        return;
    ProtocolPacket& p = ProtocolPacket::pp_Shared();
    char* d = p.pp_SetProtocol(8, lastMove_.command);
    std::memcpy(d + 2, lastMove_.body, sizeof lastMove_.body);
    std::memcpy(d + 2 + sizeof lastMove_.body, &lastMove_.trailer, 2);
    // The start point follows the body's first 16-bit field.
    int32_t x = so_GetLocationX(), y = so_GetLocationY();
    std::memcpy(d + 4, &x, 4);
    std::memcpy(d + 8, &y, 4);
    p.pp_SetPacketLen(24);
    OrvelPlayer* player = receiver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(receiver) : nullptr;
    receiver->so_GetPacketSink()->pcb_Append(player, p);
}

} // namespace OrvelObjectClass
