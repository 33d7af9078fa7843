#pragma once
// The globals every Lua state of the zone gets, and the readers that carry
// the conventions they share: a number argument is the Lua number conversion
// truncated toward zero (a handle its low 16 bits); a presence test refuses
// only nil (an absent argument passes and reads as 0 or no text); a missing
// object, map or argument gives up with no result, so the script sees nil.
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/Names.h"
#include "lua/LuaGlobalsList.h"

struct lua_State;
class FieldMap;
class ProtocolPacket;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace lua {

#define ZONE_LUA_DECLARE_GLOBAL(name, function, family) int function(lua_State* L);
ZONE_LUA_GLOBALS(ZONE_LUA_DECLARE_GLOBAL)
#undef ZONE_LUA_DECLARE_GLOBAL

struct LuaGlobalEntry {
    const char* name;
    int (*function)(lua_State*);
};
// The 245 entries in registration order.
std::span<const LuaGlobalEntry> lg_Globals();
// Sets every entry as a global of the state, in order.
void lg_RegisterGlobals(lua_State* L);

// --- the shared readers ---
// The argument is not nil (none passes).
bool lg_Given(lua_State* L, int arg);
// The argument is of type number (a numeric text is not).
bool lg_IsNumber(lua_State* L, int arg);
// The Lua number conversion truncated to 32 bits; 0 when it gives none.
int32_t lg_Int(lua_State* L, int arg);
uint16_t lg_Handle(lua_State* L, int arg);
// A text or a number in its text form; null for any other value.
const char* lg_Text(lua_State* L, int arg, size_t* length = nullptr);
// The object of a given handle argument; null for nil, 0xFFFF or a free slot.
OrvelObjectClass::OrvelObject* lg_Object(lua_State* L, int arg);
// The same, refusing a corpse (mode 3).
OrvelObjectClass::OrvelObject* lg_LiveObject(lua_State* L, int arg);
// The map of a name argument (at most 12 characters).
FieldMap* lg_Map(lua_State* L, int arg);
// A fixed 32-byte name from a text argument, copied by the Lua length and
// cut to fit (zero-padded; empty for a value that is no text).
Name8 lg_Name8(lua_State* L, int arg);
// The nearest integer of a number argument (0 for none), held in 32 bits.
int32_t lg_Nearest(lua_State* L, int arg);
// The map's centre object, through which whole-map scans run; null without.
OrvelObjectClass::OrvelObject* lg_Centre(FieldMap* map);
// A mobile object's death mark is set or its hit points are 0; a missing
// object counts as dead, one that is not mobile as alive.
bool so_IsAlreadyDead(OrvelObjectClass::OrvelObject* o);
// Room for n more values; else "<name> Lua Stack Lack - " n in the failure
// log and false.
bool lg_StackRoom(lua_State* L, int n, const char* name);
int lg_PushNumber(lua_State* L, double value);
int lg_Push1(lua_State* L);

// The send routine of the message bindings: target 0xFFFF every player in
// view of the object, else the one living, linked player of that handle.
bool cLuaBroadcast(OrvelObjectClass::OrvelObject* object, uint16_t target, ProtocolPacket* packet, int32_t length);

// The resistance record's byte a name sets; -1 for a name that is none.
int ResistOffset(const char* name);

} // namespace lua
