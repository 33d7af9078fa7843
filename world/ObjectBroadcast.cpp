#include "world/ObjectBroadcast.h"

#include "server/ProtocolPacket.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMap.h"
#include "world/PacketBuild.h"

bool ObjectBroadcast_InView(OrvelObjectClass::OrvelObject& from, ProtocolPacket& packet, int32_t length,
                            bool includeSelf) {
    AxialListPacketBroadcast broadcast(packet, length);
    if (broadcast.alpb_Length() == 0)
        return false;
    // Only players receive it, one packet each whatever the order: the scan
    // passes over the other kinds and does not sort what it meets.
    AreaScan::PlayersInViewAnyOrder(from, &broadcast, includeSelf);
    return true;
}

namespace OrvelObjectClass {

void OrvelObject::so_LogoutPacketBroadcast() {
    const FieldMap* map = dynamic_cast<const FieldMap*>(so_GetFieldMap());
    if (map == nullptr || map->fm_GetFieldRow() == nullptr)
        return;
    PacketBuilder<> packet;
    PacketBuild(packet, 6, 5).u16(so_OwnHandle());
    AxialListPacketBroadcast broadcast(packet, 4);
    // Only players receive it, one packet each: the grid's players alone
    // are read, not every object of the map.
    if (!AreaScan::PlayersInMapAnyOrder(*this, &broadcast, false))
        AreaScan::PlayersInMapAnyOrder(*this, &broadcast, false);
}

} // namespace OrvelObjectClass
