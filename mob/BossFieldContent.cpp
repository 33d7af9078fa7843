#include "mob/BossFieldContent.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace BossFieldContent {

ServentBuffBossTable g_ServentBuffBossTable;
ListOfMobStateCheckAtDead g_ListOfMobStateCheckAtDead;
MobAutomaticActionList g_MobAutomaticActionList;

void ServentBuffBossTable::sbbt_Load() {
    FUNCTION_TRACE("BossFieldContent::ServentBuffBossTable::sbbt_Load");
    startup::ReadTableOrStop(rows_, "StateMob.orv");
}

void ListOfMobStateCheckAtDead::lomscad_Load() {
    FUNCTION_TRACE("BossFieldContent::ListOfMobStateCheckAtDead::lomscad_Load");
    startup::ReadTableOrStop(rows_, "MobAbStateDropSetting.orv");
}

void MobAutomaticActionList::maal_Load() {
    FUNCTION_TRACE("BossFieldContent::MobAutomaticActionList::maal_Load");
    startup::ReadTableOrStop(rows_, "MobAutoAction.orv");
}

} // namespace BossFieldContent
