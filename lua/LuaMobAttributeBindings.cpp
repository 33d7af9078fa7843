// The monster settings only scripts make: the attribute bits, the dead delay
// and the attack parameters of a skill, and the damage one hit of a skill
// would do (computed, never applied).
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <cstring>

#include "combat/DamageArgument.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "combat/SkillNames.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxRows.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaMobState.h"
#include "mob/MobBattle.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

// The slot can still hold what was set for an earlier object, so the stored serial is compared
// with the object's own and a mismatch resets every field. Callers therefore get either null or a
// state that belongs to this very object, and need no test for stale values.
LuaMobState* LuaMobState::Of(OrvelObject& o) {
    if (CastToOrvelMob(&o) == nullptr) return nullptr;
    LuaMobState& s = o.so_FeatureStateOrMake<LuaMobState>(ObjectFeature::Lua);
    if (s.serial != o.so_GetSerial()) {
        // The default state carries serial 0, so the serial must be written after the reset;
        // otherwise the next call would find a mismatch again and wipe what scripts had set in
        // between.
        s = LuaMobState();
        s.serial = o.so_GetSerial();
    }
    return &s;
}

// Takes the first slot that has both the skill and a weapon row; later slots with the same skill
// are not looked at. When it returns false, the parameters stored earlier stay as they were.
bool so_mob_SkillParameterSet(OrvelObject& o, uint16_t skill) {
    OrvelObjectClass::OrvelMob* m = CastToOrvelMob(&o);
    LuaMobState* s = LuaMobState::Of(o);
    const MobDataBox::MobEntry* data = m != nullptr ? m->sm_GetMobData() : nullptr;
    if (s == nullptr || data == nullptr || data->weapons == nullptr) return false;
    for (uint32_t i = 0; i < data->weaponCount; ++i) {
        const MobDataBox::WeaponSlot& w = data->weapons[i];
        if (w.skillIndex != skill || w.weapon == nullptr) continue;
        // The offsets are odd, so the bytes are copied out rather than read through a cast
        // pointer, which would be a misaligned access.
        auto u32 = [&](int at) {
            uint32_t v;
            std::memcpy(&v, w.weapon->raw + at, 4);
            return int32_t(v);
        };
        // Widened from unsigned 16 bits, so 0xFFFF becomes 65535 and not -1.
        auto u16 = [&](int at) {
            uint16_t v;
            std::memcpy(&v, w.weapon->raw + at, 2);
            return int32_t(v);
        };
        // In the row each maximum stands before its minimum (83 before 87, 93 before 97), while
        // the struct wants the minimum first.
        s->skillParameters = {u32(87), u32(83), u16(91), u32(97), u32(93), u16(101)};
        return true;
    }
    return false;
}

bool so_mob_SkillParameterSetAtScript(OrvelObject& o, const LuaMobState::SkillParameters& values) {
    LuaMobState* s = LuaMobState::Of(o);
    if (s == nullptr) return false;
    s->skillParameters = values;
    return true;
}

namespace {

// The six parameter names a script's table may give.
bool LuaMobParameterOf(const char* key, LuaMobState::SkillParameters& p, int32_t value) {
    // The two arrays run in parallel: the index of the matching name picks the field. A new
    // parameter needs an entry at the same place in both and a higher loop limit.
    int32_t* const fields[] = {&p.minWC, &p.maxWC, &p.th, &p.minMA, &p.maxMA, &p.mh};
    static const char* const kNames[] = {"MinWC", "MaxWC", "TH", "MinMA", "MaxMA", "MH"};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(key, kNames[i]) == 0) {
            *fields[i] = value;
            return true;
        }
    return false;
}

} // namespace

int cSetMobAttr(lua_State* L) {
    FUNCTION_TRACE("cSetMobAttr");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Mob || name == nullptr) return 0;
    uint8_t bit = 0;
    if (std::strcmp(name, "MobAggro") == 0)
        bit = LuaMobState::kMobAggro;
    else if (std::strcmp(name, "CanRecovery") == 0)
        bit = LuaMobState::kCanRecovery;
    else
        return 0;
    LuaMobState* s = LuaMobState::Of(*o);
    if (s == nullptr) return 0;
    // A missing third argument counts as false in Lua, so it switches the attribute off.
    const bool on = lua_toboolean(L, 3) != 0;
    // Only the named bit changes: with both set (3), switching MobAggro off gives 3 & ~1 = 2.
    s->attributes = uint8_t(on ? s->attributes | bit : s->attributes & ~bit);
    // Recovery is also handed to the battle code, whereas aggro is only kept here. The cast cannot
    // be null, since LuaMobState::Of has already made the same one.
    if (bit == LuaMobState::kCanRecovery) mob::so_mob_SetCanRecovery(*CastToOrvelMob(o), on);
    return lg_Push1(L);
}

int cSetDeadDelayTime(lua_State* L) {
    FUNCTION_TRACE("cSetDeadDelayTime");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    LuaMobState* s = o != nullptr ? LuaMobState::Of(*o) : nullptr;
    if (s == nullptr) return 0;
    s->deadDelay = lg_Int(L, 2);
    return lg_Push1(L);
}

int cSkillDamageCalculate(lua_State* L) {
    FUNCTION_TRACE("cSkillDamageCalculate");
    if (!lg_Given(L, 1) || !lg_Given(L, 3)) return 0;
    OrvelObject* attacker = lg_Object(L, 1);
    OrvelObject* target = lg_Object(L, 3);
    const char* name = lg_Text(L, 2);
    if (attacker == nullptr || target == nullptr || name == nullptr) return 0;
    const int32_t v = SkillDataBoxNames::FindField(name, SIZE_MAX);
    // A negative field means the name was not found, and must be ruled out before the kind and the
    // ID are taken from it.
    if (v < 0 || SkillDataBoxNames::KindOf(v) != SkillDataBoxNames::kActive) return 0;
    const uint16_t id = uint16_t(SkillDataBoxNames::IDOf(v));
    const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(id);
    if (skill == nullptr || skill->Engagement == nullptr) return 0;
    // Without a table the attacker's own weapon supplies the six values, so a skill that none of
    // its weapons has gives no result.
    if (!lua_istable(L, 4)) {
        if (!so_mob_SkillParameterSet(*attacker, id)) return 0;
    } else {
        // All six start at 0, so a name the table leaves out counts as 0 and does not fall back to
        // the weapon's value.
        LuaMobState::SkillParameters p;
        const int top = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, 4) != 0) {
            // Only text keys name parameters; a key is never converted in place.
            if (lua_type(L, -2) == LUA_TSTRING) LuaMobParameterOf(lua_tostring(L, -2), p, lg_Int(L, -1));
            // Drops the value but leaves the key, which lua_next needs to find the following
            // entry.
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        if (!so_mob_SkillParameterSetAtScript(*attacker, p)) return 0;
    }
    // The six parameters are not part of this argument; they were written to the attacker's Lua
    // state above, and they stay there after the call.
    DamageArgument hit(attacker, target, skill, nullptr, attacker->so_GetLocation());
    return lg_PushNumber(L, skill->Engagement->roe_CalcDamage(hit));
}

} // namespace lua
