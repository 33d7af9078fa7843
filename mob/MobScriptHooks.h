#pragma once
// What Lua scripts do to a monster: name the functions that react to its
// events, read its target, make it use a skill, and set its parameters,
// resistances, side and enemy-detect type.
#include <cstddef>
#include <cstdint>

namespace OrvelObjectClass {
class OrvelMob;
class OrvelObject;
}

namespace mob {

// The byte offsets of the hook names in a monster's script record; -1 for
// a name no hook has.
int32_t cAIScriptFunc(const char* hook);
// Stores the function name at the hook offset; false without an AI script
// or for an offset no hook has.
bool so_LuaFunctionSet(OrvelObjectClass::OrvelMob& mob, int32_t offset, const char* name);
// The function named at the hook offset ("" none).
const char* sm_HookFunction(OrvelObjectClass::OrvelMob& mob, int32_t offset);

uint16_t so_mob_CurrentTarget(OrvelObjectClass::OrvelMob& mob);
int32_t so_mob_SetWeaponAsScript(OrvelObjectClass::OrvelMob& mob, int32_t weapon);
bool so_mob_SkillRegistAtScript(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* target,
                                int32_t skill);
bool so_mob_SkillBlastAtScript(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* target,
                               int32_t skill);
bool so_mob_ParamSetAtScript(OrvelObjectClass::OrvelMob& mob, const char* name, int32_t value);
// Writes the 16-bit value into the monster's resistance record; false for
// an offset outside it or not on a field.
bool so_mob_SetMobResist(OrvelObjectClass::OrvelMob& mob, int32_t offset, uint16_t value);
void so_mob_SetEnemyDetectNumber(OrvelObjectClass::OrvelMob& mob, int32_t kind);
void so_mob_SetEnemyDetect(OrvelObjectClass::OrvelMob& mob, const char* name);
void so_mob_SetIsPlayerSide(OrvelObjectClass::OrvelMob& mob, int32_t side);
void so_mob_IsItemDropSetAtScript(OrvelObjectClass::OrvelMob& mob, uint8_t flag);
void so_mob_SetSubstituteMob(OrvelObjectClass::OrvelMob& mob, uint16_t id);

// The values scripts set on a monster that the tables otherwise give (the
// hook names live on the object's AIScriptBinding).
struct MobScriptRecord {
    static constexpr size_t kResistSize = 52;
    int32_t experience = -1;
    int32_t ac = -1, mr = -1, hpRegen = -1;
    uint8_t resist[kResistSize] = {};
};

} // namespace mob
