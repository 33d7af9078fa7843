#include "itemfeature/UsedItemEffect.h"

#include "combat/SkillNames.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace UseEffect {

UsedItemEffect g_UsedItemEffect;

void UsedItemEffect::uie_Load() {
    FUNCTION_TRACE("UseEffect::UsedItemEffect::uie_Load");
    startup::ReadTableOrStop(rows_, "ItemUseEffect.orv");
}

uint16_t UsedItemEffect::uie_UseSkillID(const char* name) const {
    int32_t id = SkillDataBoxNames::SkillNameTrie().bt_Find(name);
    return id < 0 || id > 0xFFFF ? kNoSkill : uint16_t(id);
}

} // namespace UseEffect
