#pragma once
// Data-driven NPC and monster reactions: the conditions and actions of
// "World/NPCAction.txt" and the trigger files of "MobSetting/Action/". Until
// they are built, loading reads the files and checks that every trigger
// names a condition and actions that exist.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/OrvelScript.h"

// Read the tables "NPCCondition" and "NPCAction" of the file; a missing file
// leaves the managers empty. False only for a file that exists but cannot be read.
bool NPCAction_LoadConditions(const char* path);
bool NPCAction_LoadActions(const char* path);

namespace NPCAction {

uint32_t ConditionCount();
uint32_t ActionCount();

namespace Util {
// Every trigger file of "../9Data/Orvel/MobSetting/Action/"; no file at all,
// a file without triggers or a trigger with an unknown condition or action
// stops the server. Answers true.
bool loadTriggers();
// The monster index names that have triggers, in load order.
const std::vector<std::string>& triggerOwners();
} // namespace Util

} // namespace NPCAction
