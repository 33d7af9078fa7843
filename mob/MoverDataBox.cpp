#include "mob/MoverDataBox.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MoverDataBox g_MoverDataBox;

void MoverDataBox::mvdb_Load() {
    FUNCTION_TRACE("MoverDataBox::mvdb_Load");
    startup::ReadTableOrStop(main_, "MoverMain.orv");
    startup::ReadTableOrStop(ability_, "MoverAbility.orv");
    startup::ReadTableOrStop(hg_, "MoverHG.orv");
    startup::ReadTableOrStop(item_, "MoverItem.orv");
    startup::ReadTableOrStop(useSkill_, "MoverUseSkill.orv");
}
