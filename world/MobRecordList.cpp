/*
 * Finds an object's monster entry by its mob ID and scans that entry's weapons in order until one
 * uses the given skill index.
 */
#include "world/MobRecordList.h"

#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

bool smo_IsListedInMobRecord(const OrvelObject& object, uint16_t key) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_IsListedInMobRecord");
    const uint16_t id = object.so_GetMobID();
    // kNoMob is ruled out before it can serve as an index into g_MobDataBox.
    const MobDataBox::MobEntry* entry = id == MobDataBox::kNoMob ? nullptr : g_MobDataBox[id];
    if (entry == nullptr || entry->weapons == nullptr || entry->weaponCount == 0) return false;
    for (uint32_t i = 0; i < entry->weaponCount; ++i)
        if (entry->weapons[i].skillIndex == key) return true;
    return false;
}

} // namespace OrvelObjectClass
