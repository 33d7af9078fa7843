#include "combat/SkillDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

SkillDataBox g_SkillDataBox;

void SkillDataBox::sdb_Load() {
    FUNCTION_TRACE("SkillDataBox::sdb_Load");
    startup::ReadTableOrStop(activeSkill_, "ActiveSkill.orv");
    startup::ReadTableOrStop(serverInfo_, "ActiveSkillInfoServer.orv");
    startup::ReadTableOrStop(group_, "ActiveSkillGroup.orv");
    startup::ReadTableOrStop(toggle_, "ToggleSkill.orv");
    startup::ReadTableOrStop(area_, "AreaSkill.orv");
}
