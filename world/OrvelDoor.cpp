/*
 * Carries out a door action in order: the door's own record, the map's door blocks, then a
 * broadcast to players in view.
 */
#include "world/OrvelDoor.h"

#include <cstring>

#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectPackets.h"

namespace OrvelObjectClass {

bool OrvelDoor::so_door_DoorAction(const char* name, uint8_t action) {
    record_.state = action;
    std::memset(record_.name, 0, sizeof record_.name);
    // A longer name is cut at the field's width, leaving no terminating zero; a null name leaves
    // the field zeroed.
    if (name)
        std::memcpy(record_.name, name, strnlen(name, sizeof record_.name));
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    // Without a FieldMap or its block info, just this step is skipped.
    if (map && map->fm_GetBlockInfo())
        map->fm_GetBlockInfo()->mbi_DoorAction(Name8(record_.name), action);
    PacketBuilder<64> packet;
    ObjectByteShown* shown = packet.pp_Layout<ObjectByteShown>({DEPT_SCENARIO, 9});
    shown->handle = so_OwnHandle();
    shown->value = action;
    ObjectBroadcast_InView(*this, packet, sizeof *shown, false);
    return true;
}

} // namespace OrvelObjectClass
