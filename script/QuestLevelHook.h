#pragma once
// The player's quest state told of a new level (CQuest::CheckLevelUp).
// Until the zone quest engine walks the records and their quest data, no
// quest reaches its end level this way.
#include <cstdint>

#include "script/ScriptService.h"

class QuestLevelHookOps : public script::ObjectOps {
public:
    bool CheckLevelUp(OrvelObjectClass::OrvelObject& self, uint8_t level) override;
};

// Installs the quest operations of the player kind.
void QuestLevelHook_Install();
