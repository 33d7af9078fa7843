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

// messages, dialogs, screen effects, camera, timers and map marks
ZONE_LUA_GIVE_UP(cCameraMove)
ZONE_LUA_GIVE_UP(cCastingBar)
ZONE_LUA_GIVE_UP(cAnimate)
ZONE_LUA_GIVE_UP(cAnimateForcedly)
ZONE_LUA_GIVE_UP(cViewSlotEquip)
ZONE_LUA_GIVE_UP(cViewSlotUnEquipAll)
ZONE_LUA_GIVE_UP(cEmoticon)
ZONE_LUA_GIVE_UP(cPlaySound)
ZONE_LUA_GIVE_UP(cShowKQTimerWithLife)
ZONE_LUA_GIVE_UP(cShowKQTimerWithLife_Obj)
ZONE_LUA_GIVE_UP(cMapFog)
ZONE_LUA_GIVE_UP(cTopView)
ZONE_LUA_GIVE_UP(cEffectTimer)
ZONE_LUA_GIVE_UP(cCameraMove_Obj)
ZONE_LUA_GIVE_UP(cDirectionalArrow)
ZONE_LUA_GIVE_UP(cDelDirectionalArrow)
ZONE_LUA_GIVE_UP(cObjectSound)
ZONE_LUA_GIVE_UP(cObjectEffect)
ZONE_LUA_GIVE_UP(cActByEventCode)
ZONE_LUA_GIVE_UP(cTimerStart)
ZONE_LUA_GIVE_UP(cTimerEnd)

// scores and rankings
ZONE_LUA_GIVE_UP(cSendRankingList)
ZONE_LUA_GIVE_UP(cScoreTopList)
ZONE_LUA_GIVE_UP(cScoreResultList)
ZONE_LUA_GIVE_UP(cScoreBoard)
ZONE_LUA_GIVE_UP(cScoreBoard_AllInMap)
ZONE_LUA_GIVE_UP(cWinter_Event_ScoreBoard_AllInMap)

} // namespace lua
