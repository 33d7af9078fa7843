/*
 * Maps a fixed set of event names to slots and keeps, per slot, the name of the script function
 * that answers the event. so_AIScriptEvent runs that function in the object's script instance,
 * while so_AIScriptFuncExec2 takes the function name directly. Both answer 0 without an instance.
 */
#include <cstring>

#include "lua/LuaService.h"
#include "world/OrvelObject.h"

namespace {
// The position in this table is the slot number ("NPCMenu" is slot 2), so reordering it would
// change which event a stored slot means.
constexpr const char* kAIScriptSlotNames[AIScriptBinding::kNames] = {
    "Entrance", "NPCClick", "NPCMenu", "MobDamaged", "ObjectDied", "NPCAction", "MobAttack"};
}

int AIScriptBinding::ab_SlotOf(const char* event) {
    if (event == nullptr) return -1;
    for (int i = 0; i < kNames; ++i)
        if (std::strcmp(kAIScriptSlotNames[i], event) == 0) return i;
    return -1;
}

bool AIScriptBinding::ab_SetName(int slot, const char* name) {
    if (slot < 0 || slot >= kNames || name == nullptr) return false;
    std::strncpy(names[slot], name, kNameSize - 1);
    names[slot][kNameSize - 1] = '\0';
    return true;
}

namespace OrvelObjectClass {

int32_t OrvelObject::so_AIScriptFuncExec2(const char* function, LuaScriptArgument::LuaArgumentDefault& argument) {
    if (aiBinding_.instance == nullptr) return 0;
    return lua::service().lss_FuncExec(aiBinding_.instance, function, argument);
}

int32_t OrvelObject::so_AIScriptEvent(int slot, LuaScriptArgument::LuaArgumentDefault& argument) {
    if (aiBinding_.instance == nullptr || slot < 0 || slot >= AIScriptBinding::kNames ||
        aiBinding_.names[slot][0] == 0)
        return 0;
    return lua::service().lss_FuncExec(aiBinding_.instance, aiBinding_.names[slot], argument);
}

} // namespace OrvelObjectClass
