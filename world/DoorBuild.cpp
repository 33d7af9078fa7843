// Building a door: its record filled, placed on its map, shown to the map.
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "world/BriefInfoExchange.h"
#include "world/OrvelDoor.h"

namespace OrvelObjectClass {

int OrvelDoor::so_door_Build(FieldMapBase* map, int32_t x, int32_t y, int32_t angle, uint16_t handle, uint16_t mobID,
                             uint16_t value, uint32_t dimension1, uint32_t dimension2) {
    namespace D = BriefRecord::Door;
    if (g_MobDataBox[mobID] == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDoor::so_door_Build : Not in MobDataBox", mobID);
        return 3;
    }
    // The door keeps its map (its login map) and its point.
    so_SetFieldMap(map);
    record_.location = {x, y};
    uint8_t* r = record_.bytes();
    BriefRecord::Put16(r, D::kHandle, handle);
    BriefRecord::Put16(r, D::kMobID, mobID);
    record_.facing = BriefRecord::DirectionFromDegrees(angle);
    record_.state = 0;
    std::memset(record_.name, 0, sizeof record_.name);
    BriefRecord::Put16(r, D::kValue, value);
    int marked = so_MapMarking(0);
    if (marked != 0)
        return marked;
    so_SetDimension(dimension1, dimension2);
    so_door_BuildComplete(this);
    if (so_GetMode() != 3)
        smo_MoveManager().mm_Stop();
    return 0;
}

} // namespace OrvelObjectClass
