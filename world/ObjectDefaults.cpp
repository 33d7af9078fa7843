/*
 * Keeps one process-wide record of defaults, filled by Init and partly renewed by
 * ResetEmptyWeaponCharges.
 */
#include "world/ObjectDefaults.h"

#include "world/WorldServiceImpl.h"

namespace object_defaults {

Defaults& Get() {
    static Defaults defaults;
    return defaults;
}

void Init() {
    Defaults& d = Get();
    // Assigning in place keeps addresses handed out earlier valid, and zeroes what is not set
    // below, such as abstateBits and name.
    d = Defaults{};
    for (CostumeWeaponRecord& w : d.emptyWeapons) w = {-1, -1, kUnlimitedCharges};
    d.actionByte = 255;
    d.actionValue = 0xFFFF;
    d.specialDataSkill = 0xFFFF;
    d.nameValue = -1;
    d.nameWord = 0;
    for (auto& pair : d.pairs) pair[0] = pair[1] = -1;
    d.mobByte = 60;
    for (uint16_t& rate : d.mobRates) rate = 1000;
}

void ResetEmptyWeaponCharges() {
    // Restores the charges alone; word0 and word1 stay as they are.
    for (CostumeWeaponRecord& w : Get().emptyWeapons) w.charges = kUnlimitedCharges;
}

} // namespace object_defaults

void WorldServiceImpl::InitObjectDefaults() { object_defaults::Init(); }
void WorldServiceImpl::ResetEmptyWeaponCharges() { object_defaults::ResetEmptyWeaponCharges(); }
