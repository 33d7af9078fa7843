// The globals with which scripts tune a monster: its AI scenario from a
// scenario book, its detection range, its skill rates and a servant's
// damage flag. They keep what they set in the scenario state the Quill
// statements of the same names use, so both script kinds steer alike.
#include <lua5.2/lua.hpp>

#include <cstdint>

#include "foundation/CallTrace.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "script/QuillSceneState.h"
#include "script/ScenarioBookShelf.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelServant.h"

namespace lua {

using OrvelObjectClass::OrvelObject;

namespace {
// Arguments 1 to 8 make the rate list (position 0 the monster's handle).
constexpr int kLuaTuningRateArgs = 8;
} // namespace

int cSetAIScript(lua_State* L) {
    FUNCTION_TRACE("cSetAIScript");
    const char* name = lg_Text(L, 1);
    if (name == nullptr) return 0;
    const auto* book = g_ScenarioBookShelf.sbs_GetScenarioBook(name);
    if (book == nullptr || !lg_Given(L, 2)) return 0;
    OrvelObject* o = lg_Object(L, 2);
    if (o == nullptr) return 0;
    // A book without a Lua scenario (a Quill book) clears the binding.
    AIScriptBinding& binding = o->so_AIBinding();
    binding = AIScriptBinding{};
    binding.instance = book->sb_LuaScenario();
    if (binding.instance != nullptr) binding.ab_SetName(AIScriptBinding::Entrance, "Entrance");
    return lg_Push1(L);
}

int cMobDetectRange(lua_State* L) {
    FUNCTION_TRACE("cMobDetectRange");
    if (!lg_Given(L, 1) || !lg_IsNumber(L, 2)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o != nullptr && CastToOrvelMob(o) != nullptr) so_scene_DetectRange(*o, lg_Int(L, 2));
    return 0;
}

int cMobWeaponRate(lua_State* L) {
    FUNCTION_TRACE("cMobWeaponRate");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || CastToOrvelMob(o) == nullptr) return 0;
    uint16_t rates[kLuaTuningRateArgs] = {};
    int count = 0;
    for (int arg = 1; arg <= kLuaTuningRateArgs; ++arg) {
        if (!lg_IsNumber(L, arg)) break;
        const uint16_t v = uint16_t(lg_Int(L, arg));
        if (v == 0) break;
        rates[count++] = v;
    }
    sm_scene_SetWeaponRate(*o, rates, count);
    return 0;
}

int cSetServantFlag(lua_State* L) {
    FUNCTION_TRACE("cSetServantFlag");
    if (!lg_Given(L, 1)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || name == nullptr) return 0;
    if (OrvelObjectClass::OrvelServant* s = CastToServant(o)) s->so_serv_SetFlagByName(name, int32_t(uint8_t(lg_Int(L, 3))));
    return 0;
}

} // namespace lua
