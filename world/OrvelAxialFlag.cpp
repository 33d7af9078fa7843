/*
 * Gives a map sentinel its fixed point, index and map, and raises an assertion if one is asked to
 * broadcast a logout.
 */
#include "world/OrvelAxialFlag.h"

#include "foundation/AssertClass.h"

namespace OrvelObjectClass {

void OrvelAxialFlag::so_BroadcastLogout() {
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelAxialFlag::so_BroadcastLogout", 0);
}

void OrvelAxialFlag::saf_Setup(int32_t x, int32_t y, FieldMapBase* map, int32_t index) {
    location_.x = x;
    location_.y = y;
    facing_ = 0;
    index_ = index;
    so_SetFieldMap(map);
}

} // namespace OrvelObjectClass
