#include "world/OrvelDoor.h"

#include <cstring>

#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/PacketBuild.h"

namespace OrvelObjectClass {

bool OrvelDoor::so_door_DoorAction(const char* name, uint8_t action) {
    record_.state = action;
    std::memset(record_.name, 0, sizeof record_.name);
    if (name)
        std::memcpy(record_.name, name, strnlen(name, sizeof record_.name));
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    if (map && map->fm_GetBlockInfo())
        map->fm_GetBlockInfo()->mbi_DoorAction(Name8(record_.name), action);
    ProtocolPacket& packet = ProtocolPacket::pp_Shared();
    PacketBuild(packet, 27, 9).u16(so_OwnHandle()).u8(action);
    ObjectBroadcast_InView(*this, packet, 5, false);
    return true;
}

} // namespace OrvelObjectClass
