#pragma once
// What the event scripts and Lua breed through the hatchery:
// a stored kingdom-quest or instant group bred once on a map (the event
// script's regeneration statement, Lua's cGroupRegenInstance), and monsters
// of one kind at a point (the event script's summon).
#include <cstdint>
#include <string>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace ScriptBreed {

// Every "MobRegen" row of the group in the stored document, bred once on the
// map (point: the group's area centred there instead). Answers the rows bred;
// an unknown document or group breeds nothing.
int esr_Regen(const char* mapName, const char* tableName, const char* groupName, const char* owner,
              const int32_t* x = nullptr, const int32_t* y = nullptr);
// The Lua forms, owner "Def".
int cGroupRegenInstance(const char* mapName, const char* tableName, const char* groupName);
int cGroupRegenInstance_XY(const char* mapName, const char* tableName, const char* groupName, int32_t x, int32_t y);
// The event script's summon: count monsters of the index name at the point,
// each placed once. False when not every breeder was made.
bool esr_Summon(const char* mapName, const char* mobName, int32_t x, int32_t y, int32_t count);

} // namespace ScriptBreed
