/*
 * Builds the table of globals and installs it in a Lua state, and holds the readers through which
 * bindings take their arguments. ls_RegistFunction passes its state to lg_RegisterGlobals, which
 * walks the table. The object readers are layered: lg_LiveObject calls lg_Object, which calls
 * lg_Handle and then lg_Int, so a change to a lower one reaches all those above. cLuaBroadcast
 * sends a finished packet either to everyone in view or to one player. The bindings return their
 * number of Lua results, where 0 reads as nil in the script.
 */
#include "lua/LuaGlobals.h"

#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/Names.h"
#include "lua/LuaScriptScenario.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace lua {

namespace {

// The header expands the same list into declarations, so a name added there needs a definition
// somewhere, or the link fails.
#define ZONE_LUA_GLOBAL_ENTRY(name, function, family) {#name, &function},
constexpr LuaGlobalEntry kLuaGlobalTable[] = {ZONE_LUA_GLOBALS(ZONE_LUA_GLOBAL_ENTRY)};
#undef ZONE_LUA_GLOBAL_ENTRY
// Must be changed together with the list, so that an entry cannot be dropped or added unnoticed.
static_assert(std::size(kLuaGlobalTable) == 245);

// The longest leading decimal number of the text (optional white space, sign,
// digits with an optional point, an optional exponent); its length, 0 none.
size_t LuaDecimalPrefix(const char* s, size_t n, size_t* start) {
    // "  -12.5e3x" gives start 2 and length 7: the spaces are skipped, the sign is counted and the
    // x ends the number.
    size_t i = 0;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    *start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // A lone sign or point has no digits and is no number, while ".5" and "5." both pass.
    if (digits == 0) return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is read ahead with j, and i moves only when a digit follows. "5e+"
        // therefore has length 1 and the "e+" is left over.
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        size_t exponent = 0;
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++exponent;
        if (exponent > 0) i = j;
    }
    return i - *start;
}

} // namespace

std::span<const LuaGlobalEntry> lg_Globals() { return kLuaGlobalTable; }

void lg_RegisterGlobals(lua_State* L) {
    for (const LuaGlobalEntry& e : kLuaGlobalTable) {
        // lua_setglobal pops the closure, so the stack is level after each entry. If a name came
        // twice, the later entry would win.
        lua_pushcclosure(L, e.function, 0);
        lua_setglobal(L, e.name);
    }
}

// --- readers ---

bool lg_Given(lua_State* L, int arg) { return lua_type(L, arg) != LUA_TNIL; }

bool lg_IsNumber(lua_State* L, int arg) { return lua_type(L, arg) == LUA_TNUMBER; }

int32_t lg_Int(lua_State* L, int arg) {
    int isNumber = 0;
    // lua_tonumberx also converts numeric text, so "12" reads as 12. Use lg_IsNumber first where
    // text must be refused.
    const lua_Number n = lua_tonumberx(L, arg, &isNumber);
    return isNumber ? ToInteger32(n) : 0;
}

// -1 becomes 0xFFFF and 65537 becomes 1. A value that gives no number becomes handle 0, not
// 0xFFFF.
uint16_t lg_Handle(lua_State* L, int arg) { return uint16_t(uint32_t(lg_Int(L, arg))); }

const char* lg_Text(lua_State* L, int arg, size_t* length) {
    const int type = lua_type(L, arg);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
    // lua_tolstring turns a number into a string in its stack slot, so lg_IsNumber on that
    // argument answers false afterwards. The pointer belongs to Lua and holds while the value
    // stays on the stack.
    return lua_tolstring(L, arg, length);
}

OrvelObjectClass::OrvelObject* lg_Object(lua_State* L, int arg) {
    if (!lg_Given(L, arg)) return nullptr;
    const uint16_t handle = lg_Handle(L, arg);
    if (handle == 0xFFFF) return nullptr;
    // A script statement on an object may give its next round work.
    g_OrvelObjectManager.som_WakeSlot(handle);
    return g_OrvelObjectManager.som_GetObject(handle);
}

// Goes through lg_Object, so the slot is woken even when the object is a corpse and null comes
// back.
OrvelObjectClass::OrvelObject* lg_LiveObject(lua_State* L, int arg) {
    OrvelObjectClass::OrvelObject* o = lg_Object(L, arg);
    return o != nullptr && o->so_GetMode() != 3 ? o : nullptr;
}

FieldMap* lg_Map(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    return name != nullptr ? g_FieldContainer.fc_FindFieldMap(Name3(name)) : nullptr;
}

Name8 lg_Name8(lua_State* L, int arg) {
    Name8 name;
    size_t n = 0;
    // Unlike lg_Text, a number is not taken here and gives the empty name. A text of 32 bytes or
    // more fills the field and leaves no terminating zero.
    const char* text = lua_type(L, arg) == LUA_TSTRING ? lua_tolstring(L, arg, &n) : nullptr;
    if (text != nullptr) std::memcpy(name.fn_Bytes, text, std::min(n, sizeof name.fn_Bytes));
    return name;
}

int32_t lg_Nearest(lua_State* L, int arg) {
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, arg, &isNumber);
    // 2.7 gives 3 here but 2 through lg_Int. In the default rounding mode a half goes to the even
    // neighbour, so 2.5 gives 2.
    return isNumber ? ToInteger32(std::nearbyint(n)) : 0;
}

// Passes null through, so lg_Centre(lg_Map(L, 1)) needs one null test for both steps.
OrvelObjectClass::OrvelObject* lg_Centre(FieldMap* map) { return map != nullptr ? map->fm_GetCenterObject() : nullptr; }

bool lg_StackRoom(lua_State* L, int n, const char* name) {
    if (n >= 0 && lua_checkstack(L, n)) return true;
    g_Assert.ac_AssertFail((std::string(name) + " Lua Stack Lack - ").c_str(), n);
    return false;
}

int lg_PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    // The 1 is the result count, so a binding can end with "return lg_PushNumber(...)".
    return 1;
}

int lg_Push1(lua_State* L) { return lg_PushNumber(L, 1); }

bool cLuaBroadcast(OrvelObjectClass::OrvelObject* object, uint16_t target, ProtocolPacket* packet, int32_t length) {
    if (object == nullptr || packet == nullptr) return false;
    if (target == 0xFFFF) {
        // The length goes to the view broadcast alone. The single-player path below hands over
        // just the packet, so callers set its length with pp_SetPacketLen beforehand.
        ObjectBroadcast_InView(*object, *packet, length, true);
        return true;
    }
    OrvelObjectClass::OrvelObject* to = g_OrvelObjectManager.som_GetObject(target);
    // The kind test must stay ahead of the cast to OrvelPlayer below.
    if (to == nullptr || to->so_ObjectType() != ObjectKind::Player || to->so_GetMode() == 0 || to->so_IsDead())
        return false;
    PacketContainerBase* sink = to->so_GetPacketSink();
    if (sink == nullptr) return false;
    sink->pcb_Append(static_cast<OrvelObjectClass::OrvelPlayer*>(to), *packet);
    return true;
}

// --- the host's own globals ---

int tonumber(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return 0;
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    size_t start = 0;
    const size_t length = LuaDecimalPrefix(s, n, &start);
    // Text without a leading number gives 0 rather than nil; nil is kept for arguments that are
    // neither text nor number.
    if (length == 0) return lg_PushNumber(L, 0);
    // strtod sees the prefix alone. Given the whole text it would read "0x10" as 16, where the
    // prefix "0" gives 0.
    const std::string number(s + start, length);
    return lg_PushNumber(L, std::strtod(number.c_str(), nullptr));
}

int cExecCheck(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) return 0;
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    SetLastCheckText(s, n);
    return 0;
}

} // namespace lua

bool LuaScriptScenario::ls_RegistFunction() {
    lua::lg_RegisterGlobals(ls_State());
    return true;
}
