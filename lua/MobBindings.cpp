// The globals with which scripts steer monsters: the event functions of an
// object's AI script, its target, its skills, its parameters, resistances
// and item drop. Each gives up (no result) on a missing object or argument.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <cstring>

#include "combat/SkillNames.h"
#include "foundation/CallTrace.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "mob/MobScriptHooks.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace lua {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// Pairs a name that scripts use with a byte offset in the resistance record. The offsets lie two
// bytes apart, matching the 16-bit values cSetNPCResist writes.
struct MobBindingResist {
    const char* name;
    int offset;
};
constexpr MobBindingResist kMobBindingResists[] = {{"ResDot", 32},       {"ResStun", 34},    {"ResMoveSpeed", 36}, {"ResFear", 38},
                               {"ResBinding", 40},   {"ResReverse", 42}, {"ResMesmerize", 44}, {"ResSeverBone", 46},
                               {"ResKnockBack", 48}, {"ResTBMinus", 50}};

// These test presence against none too: an absent handle names no object.
OrvelObject* MobBindingObject(lua_State* L, int arg) { return lua_isnoneornil(L, arg) ? nullptr : lg_Object(L, arg); }

// Accepts real strings only. lua_tostring would also turn a number into text, and a number passed
// by mistake would then be looked up as a name.
const char* MobBindingText(lua_State* L, int arg) {
    return lua_type(L, arg) == LUA_TSTRING ? lua_tostring(L, arg) : nullptr;
}

// The active skill of the name in the skill name index; -1 for none.
int32_t MobBindingSkillOf(const char* name) {
    // The index also holds skills of other kinds, so a name that is found but is not active still
    // gives -1.
    const int32_t v = name != nullptr ? SkillDataBoxNames::FindField(name, SIZE_MAX) : -1;
    return v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive ? int32_t(SkillDataBoxNames::IDOf(v))
                                                                                 : -1;
}

} // namespace

int cAIScriptFunc(lua_State* L) {
    FUNCTION_TRACE("cAIScriptFunc");
    OrvelMob* mob = CastToOrvelMob(MobBindingObject(L, 1));
    const char* event = MobBindingText(L, 2);
    const char* function = MobBindingText(L, 3);
    if (mob == nullptr || event == nullptr || function == nullptr) return 0;
    // The event name is first turned into an offset; a negative one means an unknown event, and
    // the script function is then not set.
    const int32_t offset = mob::cAIScriptFunc(event);
    if (offset < 0 || !mob::so_LuaFunctionSet(*mob, offset, function)) return 0;
    return lg_Push1(L);
}

// Entries are applied while the table is walked, in no fixed order. A bad entry ends the call
// without a result, but those already visited stay set. Unknown names are skipped, and an object
// that is no monster gives a result with nothing changed.
int cSetNPCResist(lua_State* L) {
    FUNCTION_TRACE("cSetNPCResist");
    OrvelObject* o = MobBindingObject(L, 1);
    if (o == nullptr || !lua_istable(L, 2)) return 0;
    OrvelMob* mob = CastToOrvelMob(o);
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // lua_tostring would turn a number key into text and upset the walk.
        if (lua_type(L, -2) != LUA_TSTRING) {
            // Takes both the key and the value off the stack, since the walk ends here.
            lua_pop(L, 2);
            return 0;
        }
        const int64_t value = ToInteger64(lua_tonumber(L, -1));
        if (value < 0) {
            lua_pop(L, 2);
            return 0;
        }
        const int offset = ResistOffset(lua_tostring(L, -2));
        if (offset >= 0 && mob != nullptr) mob::so_mob_SetMobResist(*mob, offset, uint16_t(value));
        // Only the value is removed; the key must stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    return lg_Push1(L);
}

int cSetNPCParam(lua_State* L) {
    FUNCTION_TRACE("cSetNPCParam");
    OrvelObject* o = MobBindingObject(L, 1);
    const char* name = MobBindingText(L, 2);
    if (o == nullptr || name == nullptr) return 0;
    const int64_t value = ToInteger64(lua_tonumber(L, 3));
    OrvelMob* mob = CastToOrvelMob(o);
    // The range is checked in 64 bits before the value is narrowed to int32_t. A missing third
    // argument reads as 0 and is accepted.
    if (value < 0 || value > INT32_MAX || mob == nullptr) return 0;
    return mob::so_mob_ParamSetAtScript(*mob, name, int32_t(value)) ? lg_Push1(L) : 0;
}

int cTargetHandle(lua_State* L) {
    FUNCTION_TRACE("cTargetHandle");
    OrvelObject* o = MobBindingObject(L, 1);
    OrvelMob* mob = CastToOrvelMob(o);
    if (mob == nullptr || mob->so_GetMode() == 3) return 0;
    const uint16_t h = mob::so_mob_CurrentTarget(*mob);
    OrvelObject* target = h != 0xFFFF ? g_OrvelObjectManager.som_GetObject(h) : nullptr;
    // A target counts only on the same map and layer and at a squared distance below 999999999,
    // about 31622 units. Otherwise the script gets no result, just as when there is no target.
    if (target == nullptr || target->so_GetFieldMap() != mob->so_GetFieldMap() ||
        !IsSameLayer(target->so_GetFieldState()->layer, mob->so_GetFieldState()->layer) ||
        mob->so_DistanceSquare(target) >= 999999999u)
        return 0;
    lua_pushnumber(L, h);
    return 1;
}

int cSetNPCIsItemDrop(lua_State* L) {
    FUNCTION_TRACE("cSetNPCIsItemDrop");
    OrvelObject* o = MobBindingObject(L, 1);
    if (o == nullptr) return 0;
    // A missing flag reads as 0 and is therefore taken as a plain 0, not refused.
    const int64_t flag = ToInteger64(lua_tonumber(L, 2));
    if (flag != 0 && flag != 1) return 0;
    if (OrvelMob* mob = CastToOrvelMob(o)) mob::so_mob_IsItemDropSetAtScript(*mob, uint8_t(flag));
    return lg_Push1(L);
}

int cNPCSkillUse(lua_State* L) {
    FUNCTION_TRACE("cNPCSkillUse");
    OrvelMob* mob = CastToOrvelMob(MobBindingObject(L, 1));
    OrvelObject* target = MobBindingObject(L, 2);
    const char* name = MobBindingText(L, 3);
    if (mob == nullptr || target == nullptr || name == nullptr) return 0;
    const int32_t skill = MobBindingSkillOf(name);
    // No distance is tested here, unlike in cSkillBlast.
    if (skill < 0 || !mob::so_mob_SkillRegistAtScript(*mob, target, skill)) return 0;
    return lg_Push1(L);
}

int cSkillBlast(lua_State* L) {
    FUNCTION_TRACE("cSkillBlast");
    if (lua_isnoneornil(L, 1) || lua_isnoneornil(L, 2)) return 0;
    OrvelObject* o = MobBindingObject(L, 1);
    OrvelObject* target = MobBindingObject(L, 2);
    const char* name = MobBindingText(L, 3);
    if (o == nullptr || target == nullptr || name == nullptr) return 0;
    const int64_t range = ToInteger64(lua_tonumber(L, 4));
    // Takes the size of the range without its sign. Adding 1 before negating avoids overflow at
    // the lowest 64-bit value: -5 becomes 4, then 5.
    const uint64_t r = range < 0 ? uint64_t(-(range + 1)) + 1 : uint64_t(range);
    // The limit is a squared distance. A range of 300 gives 90000, 0 or a missing argument means
    // 1000 units, and a range whose square would not fit in 64 bits means no limit.
    const uint64_t limit = r == 0 ? 1000000u : r > UINT32_MAX ? UINT64_MAX : r * r;
    if (uint64_t(o->so_DistanceSquare(target)) > limit) return 0;
    OrvelMob* mob = CastToOrvelMob(o);
    const int32_t skill = MobBindingSkillOf(name);
    if (mob == nullptr || skill < 0 || !mob::so_mob_SkillBlastAtScript(*mob, target, skill)) return 0;
    return lg_Push1(L);
}

// Names must match exactly, including case: "ResFear" gives 38, "resfear" gives -1.
int ResistOffset(const char* name) {
    if (name == nullptr) return -1;
    for (const MobBindingResist& r : kMobBindingResists)
        if (std::strcmp(r.name, name) == 0) return r.offset;
    return -1;
}


} // namespace lua
