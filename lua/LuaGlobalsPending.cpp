// The globals whose families are not built yet: each gives up (no result,
// the script sees nil) until its family fills it in its own file.
#include <lua5.2/lua.hpp>

#include "lua/LuaGlobals.h"

#define ZONE_LUA_GIVE_UP(function)      \
    int function(lua_State* L) {        \
        (void)L;                        \
        return 0;                       \
    }

namespace lua {

// combat, abnormal states and AI control
ZONE_LUA_GIVE_UP(cSkillDamageCalculate)
ZONE_LUA_GIVE_UP(cSetDeadDelayTime)
ZONE_LUA_GIVE_UP(cSetMobAttr)
ZONE_LUA_GIVE_UP(cSetTeamBattle)

// rewards, items, quests, titles, parties and tutorial
ZONE_LUA_GIVE_UP(cReward)
ZONE_LUA_GIVE_UP(cEndOfKingdomQuest)
ZONE_LUA_GIVE_UP(cQuestMobKill)
ZONE_LUA_GIVE_UP(cQuestMobKill_AllInMap)
ZONE_LUA_GIVE_UP(cQuestResult)
ZONE_LUA_GIVE_UP(cKQRewardIndex)
ZONE_LUA_GIVE_UP(cGetKQLimitSecond)
ZONE_LUA_GIVE_UP(cGetKQTeamType)
ZONE_LUA_GIVE_UP(cIsKQJoiner)

} // namespace lua
