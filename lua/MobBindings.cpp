#include "lua/MobBindings.h"

// The distribution keeps the headers in a folder of their own.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <cstring>

#include "combat/SkillNames.h"
#include "mob/MobScriptHooks.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace lua {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

struct Resist {
    const char* name;
    int offset;
};
constexpr Resist kResists[] = {{"ResDot", 32},       {"ResStun", 34},    {"ResMoveSpeed", 36}, {"ResFear", 38},
                               {"ResBinding", 40},   {"ResReverse", 42}, {"ResMesmerize", 44}, {"ResSeverBone", 46},
                               {"ResKnockBack", 48}, {"ResTBMinus", 50}};

// A handle is the low 16 bits of the number truncated toward zero.
OrvelObject* ObjectAt(lua_State* L, int arg) {
    if (lua_isnoneornil(L, arg)) return nullptr;
    const uint16_t handle = uint16_t(int64_t(lua_tonumber(L, arg)));
    return g_OrvelObjectManager.som_GetObject(handle);
}

const char* Text(lua_State* L, int arg) { return lua_type(L, arg) == LUA_TSTRING ? lua_tostring(L, arg) : nullptr; }

int Push1(lua_State* L) {
    lua_pushnumber(L, 1);
    return 1;
}

// The active skill of the name in the skill name index; -1 for none.
int32_t SkillOf(const char* name) {
    const int32_t v = name != nullptr ? SkillDataBoxNames::FindField(name, SIZE_MAX) : -1;
    return v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive ? int32_t(SkillDataBoxNames::IDOf(v))
                                                                                 : -1;
}

int cAIScriptFunc(lua_State* L) {
    OrvelMob* mob = CastToOrvelMob(ObjectAt(L, 1));
    const char* event = Text(L, 2);
    const char* function = Text(L, 3);
    if (mob == nullptr || event == nullptr || function == nullptr) return 0;
    const int32_t offset = mob::cAIScriptFunc(event);
    if (offset < 0 || !mob::so_LuaFunctionSet(*mob, offset, function)) return 0;
    return Push1(L);
}

int cSetNPCResist(lua_State* L) {
    OrvelObject* o = ObjectAt(L, 1);
    if (o == nullptr || !lua_istable(L, 2)) return 0;
    OrvelMob* mob = CastToOrvelMob(o);
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // lua_tostring would turn a number key into text and upset the walk.
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 2);
            return 0;
        }
        const int64_t value = int64_t(lua_tonumber(L, -1));
        if (value < 0) {
            lua_pop(L, 2);
            return 0;
        }
        const int offset = ResistOffset(lua_tostring(L, -2));
        if (offset >= 0 && mob != nullptr) mob::so_mob_SetMobResist(*mob, offset, uint16_t(value));
        lua_pop(L, 1);
    }
    return Push1(L);
}

int cSetNPCParam(lua_State* L) {
    OrvelObject* o = ObjectAt(L, 1);
    const char* name = Text(L, 2);
    if (o == nullptr || name == nullptr) return 0;
    const int64_t value = int64_t(lua_tonumber(L, 3));
    OrvelMob* mob = CastToOrvelMob(o);
    if (value < 0 || value > INT32_MAX || mob == nullptr) return 0;
    return mob::so_mob_ParamSetAtScript(*mob, name, int32_t(value)) ? Push1(L) : 0;
}

int cTargetHandle(lua_State* L) {
    OrvelObject* o = ObjectAt(L, 1);
    OrvelMob* mob = CastToOrvelMob(o);
    if (mob == nullptr || mob->so_GetMode() == 3) return 0;
    const uint16_t h = mob::so_mob_CurrentTarget(*mob);
    OrvelObject* target = h != 0xFFFF ? g_OrvelObjectManager.som_GetObject(h) : nullptr;
    if (target == nullptr || target->so_GetFieldMap() != mob->so_GetFieldMap() ||
        !IsSameLayer(target->so_GetFieldState()->layer, mob->so_GetFieldState()->layer) ||
        mob->so_DistanceSquare(target) >= 999999999u)
        return 0;
    lua_pushnumber(L, h);
    return 1;
}

int cSetNPCIsItemDrop(lua_State* L) {
    OrvelObject* o = ObjectAt(L, 1);
    if (o == nullptr) return 0;
    const int64_t flag = int64_t(lua_tonumber(L, 2));
    if (flag != 0 && flag != 1) return 0;
    if (OrvelMob* mob = CastToOrvelMob(o)) mob::so_mob_IsItemDropSetAtScript(*mob, uint8_t(flag));
    return Push1(L);
}

int cNPCSkillUse(lua_State* L) {
    OrvelMob* mob = CastToOrvelMob(ObjectAt(L, 1));
    OrvelObject* target = ObjectAt(L, 2);
    const char* name = Text(L, 3);
    if (mob == nullptr || target == nullptr || name == nullptr) return 0;
    const int32_t skill = SkillOf(name);
    if (skill < 0 || !mob::so_mob_SkillRegistAtScript(*mob, target, skill)) return 0;
    return Push1(L);
}

int cSkillBlast(lua_State* L) {
    if (lua_isnoneornil(L, 1) || lua_isnoneornil(L, 2)) return 0;
    OrvelObject* o = ObjectAt(L, 1);
    OrvelObject* target = ObjectAt(L, 2);
    const char* name = Text(L, 3);
    if (o == nullptr || target == nullptr || name == nullptr) return 0;
    const int64_t range = int64_t(lua_tonumber(L, 4));
    const uint64_t r = range < 0 ? uint64_t(-(range + 1)) + 1 : uint64_t(range);
    const uint64_t limit = r == 0 ? 1000000u : r > UINT32_MAX ? UINT64_MAX : r * r;
    if (uint64_t(o->so_DistanceSquare(target)) > limit) return 0;
    OrvelMob* mob = CastToOrvelMob(o);
    const int32_t skill = SkillOf(name);
    if (mob == nullptr || skill < 0 || !mob::so_mob_SkillBlastAtScript(*mob, target, skill)) return 0;
    return Push1(L);
}

} // namespace

int ResistOffset(const char* name) {
    if (name == nullptr) return -1;
    for (const Resist& r : kResists)
        if (std::strcmp(r.name, name) == 0) return r.offset;
    return -1;
}

void RegisterMobBindings(lua_State* L) {
    lua_register(L, "cAIScriptFunc", cAIScriptFunc);
    lua_register(L, "cSetNPCResist", cSetNPCResist);
    lua_register(L, "cSetNPCParam", cSetNPCParam);
    lua_register(L, "cTargetHandle", cTargetHandle);
    lua_register(L, "cSetNPCIsItemDrop", cSetNPCIsItemDrop);
    lua_register(L, "cNPCSkillUse", cNPCSkillUse);
    lua_register(L, "cSkillBlast", cSkillBlast);
}

} // namespace lua
