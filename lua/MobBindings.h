#pragma once
// The Lua globals with which scripts steer monsters: the event functions of
// an object's AI script, its target, its skills, its parameters, resistances
// and item drop. Each gives up (no result) on a missing object or argument.
struct lua_State;

namespace lua {

// cAIScriptFunc, cSetNPCResist, cSetNPCParam, cTargetHandle,
// cSetNPCIsItemDrop, cNPCSkillUse and cSkillBlast as globals of the state.
void RegisterMobBindings(lua_State* state);

// The byte of the resistance record a name sets; -1 for a name that is none.
int ResistOffset(const char* name);

} // namespace lua
