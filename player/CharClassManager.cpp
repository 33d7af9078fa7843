/*
 * Builds the class objects once and resolves class ids to them through a table of plain pointers.
 * The objects exist as soon as the global is constructed, but classes 1 to 27 get their file
 * parameters only from ccm_Load, which must run before anything relies on those values.
 */
#include "player/CharClassManager.h"

#include "foundation/CallTrace.h"
#include "player/CharClassLines.h"

CharClassManager g_CharClassManager;

// Entry c belongs to class c + 1, so inserting or moving a name would give every class in between
// the wrong parameters.
const char* const CharClassManager::kParamFiles[kClasses] = {
    "ParamFighterServer",    "ParamCleverFighterServer", "ParamWarriorServer",    "ParamGladiatorServer",
    "ParamKnightServer",     "ParamClericServer",        "ParamHighClericServer", "ParamPaladinServer",
    "ParamHolyKnightServer", "ParamGuardianServer",      "ParamArcherServer",     "ParamHawkArcherServer",
    "ParamScoutServer",      "ParamSharpShooterServer",  "ParamRangerServer",     "ParamMageServer",
    "ParamWizMageServer",    "ParamEnchanterServer",     "ParamWarrockServer",    "ParamWizardServer",
    "ParamJokerServer",      "ParamChaserServer",        "ParamCruelServer",      "ParamCloserServer",
    "ParamAssassinServer",   "ParamSentinelServer",      "ParamSaviorServer",
};

// For slots 1 to 27 the index must equal the object's cc_GetClassID(), since both the table and
// the loader go by slot.
CharClassManager::CharClassManager() {
    objects_[0] = std::make_unique<CharClass>();
    objects_[1] = std::make_unique<CharClassFighter>();
    objects_[2] = std::make_unique<CharClassCleverFighter>();
    objects_[3] = std::make_unique<CharClassWarrior>();
    objects_[4] = std::make_unique<CharClassGladiator>();
    objects_[5] = std::make_unique<CharClassKnight>();
    objects_[6] = std::make_unique<CharClassCleric>();
    objects_[7] = std::make_unique<CharClassHighCleric>();
    objects_[8] = std::make_unique<CharClassPaladin>();
    objects_[9] = std::make_unique<CharClassHolyKnight>();
    objects_[10] = std::make_unique<CharClassGuardian>();
    objects_[11] = std::make_unique<CharClassArchar>();
    objects_[12] = std::make_unique<CharClassHawkArcher>();
    objects_[13] = std::make_unique<CharClassScout>();
    objects_[14] = std::make_unique<CharClassSharpShooter>();
    objects_[15] = std::make_unique<CharClassRanger>();
    objects_[16] = std::make_unique<CharClassMage>();
    objects_[17] = std::make_unique<CharClassWizMage>();
    objects_[18] = std::make_unique<CharClassEnchanter>();
    objects_[19] = std::make_unique<CharClassWarrock>();
    objects_[20] = std::make_unique<CharClassWizard>();
    objects_[21] = std::make_unique<CharClassJoker>();
    objects_[22] = std::make_unique<CharClassChaser>();
    objects_[23] = std::make_unique<CharClassCruel>();
    objects_[24] = std::make_unique<CharClassCloser>();
    objects_[25] = std::make_unique<CharClassAssassin>();
    objects_[26] = std::make_unique<CharClassSentinel>();
    objects_[27] = std::make_unique<CharClassSavior>();
    objects_[28] = std::make_unique<CharClassMob>();
    // Ids 29 to 63 point at the plain object: id 40 gives objects_[0]. The table owns nothing;
    // objects_ does.
    for (int id = 0; id < kIdTable; ++id) table_[id] = objects_[id < kObjects ? id : 0].get();
}

CharClassManager::~CharClassManager() = default;

void CharClassManager::ccm_Load(const char* worldName) {
    FUNCTION_TRACE("CharClassManager::ccm_Load");
    // c = 0 loads class 1 from ParamFighterServer, and c = 26 loads class 27 from
    // ParamSaviorServer.
    for (int c = 0; c < kClasses; ++c) objects_[c + 1]->cc_Load(worldName, kParamFiles[c]);
}

const CharClass& CharClassManager::ccm_GetClass(uint32_t id) const {
    // The id is unsigned, so a negative number passed in wraps far above 63 and gets the plain
    // class too.
    return id < uint32_t(kIdTable) ? *table_[id] : *objects_[0];
}
