#include "player/CharClassManager.h"

#include <string>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

CharClassManager g_CharClassManager;

const char* const CharClassManager::kParamFiles[kClasses] = {
    "ParamFighterServer",    "ParamCleverFighterServer", "ParamWarriorServer",    "ParamGladiatorServer",
    "ParamKnightServer",     "ParamClericServer",        "ParamHighClericServer", "ParamPaladinServer",
    "ParamHolyKnightServer", "ParamGuardianServer",      "ParamArcherServer",     "ParamHawkArcherServer",
    "ParamScoutServer",      "ParamSharpShooterServer",  "ParamRangerServer",     "ParamMageServer",
    "ParamWizMageServer",    "ParamEnchanterServer",     "ParamWarrockServer",    "ParamWizardServer",
    "ParamJokerServer",      "ParamChaserServer",        "ParamCruelServer",      "ParamCloserServer",
    "ParamAssassinServer",   "ParamSentinelServer",      "ParamSaviorServer",
};

void CharClassManager::ccm_Load(const char* worldName) {
    FUNCTION_TRACE("CharClassManager::ccm_Load");
    for (int c = 0; c < kClasses; ++c) {
        const char* name = kParamFiles[c];
        auto doc = std::make_unique<OrvelScript>();
        if (!startup::ReadWorldText(*doc, worldName, (std::string(name) + ".txt").c_str())) {
            g_Assert.ac_AssertFail("CharClass::cc_Load : Error in read", name);
            g_Assert.ac_AssertExit(name);
        }
        for (int level = 1; level <= kLevels; ++level) {
            if (!doc->ss_FindRecordInt("Param", "Level", level, 0))
                startup::Stop("CharClass::cc_Load : Error in level", level, name);
        }
        docs_[c] = std::move(doc);
    }
}
