#include "combat/MiscDataTable.h"

#include "combat/AbstateResetTable.h"
#include "combat/skill/SkillExtras.h"
#include "foundation/AssertClass.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MiscDataTable g_MiscDataTable;

void MiscDataTable::mdt_Load() {
    FUNCTION_TRACE("MiscDataTable::mdt_Load");
    if (!doc_.ss_ReadFile("../9Data/Orvel/World/MiscDataTable.txt"))
        startup::Stop("Error in read MiscDataTable.txt", doc_.ss_ErrorLine(), "MiscDataTable::mdt_Load");
    abstate_reset::Load(doc_);
    if (const char* stop = skill_extras::g_SkillExtras.Load(doc_)) g_Assert.ac_AssertExit(stop);
}
