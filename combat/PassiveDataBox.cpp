#include "combat/PassiveDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

PassiveDataBox g_PassiveDataBox;

void PassiveDataBox::pdb_Load() {
    FUNCTION_TRACE("PassiveDataBox::pdb_Load");
    startup::ReadTableOrStop(passive_, "PassiveSkill.orv");
    startup::ReadTableOrStop(setAbstate_, "PSkillSetAbstate.orv");
}
