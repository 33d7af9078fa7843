/*
 * Fills a skill's values from the skill table for the lower layers, passes the skill blast round
 * on to its container, and installs itself together with the magic field pulse.
 */
#include "combat/CombatServiceImpl.h"

#include <algorithm>

#include "combat/MagicField.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/SkillBlast.h"

namespace {

// Clamps rather than dropping high bits: 70000 gives 65535, not 4464, and a negative value gives
// 0.
uint16_t Word(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF)); }

} // namespace

bool CombatServiceImpl::sdb_SkillValues(uint16_t skill, SkillValues* out) {
    const SkillDataIndex* s = g_SkillDataBox.sdb_FindSkill(skill);
    if (s == nullptr || out == nullptr) return false;
    out->coolTimeMs = Word(s->sdi_CoolTime());
    out->value = SkillDataIndex::sdi_Read<uint16_t>(s->ServerInfo, SkillDataIndex::kSwingDelay);
    out->reach = Word(s->ReachRange);
    out->spCost = s->sdi_SP();
    return true;
}

void CombatServiceImpl::sbec_Routine() { skillblast::g_SkillBlastContainer.sbec_Routine(); }

void InstallCombatService() {
    static CombatServiceImpl service;
    CombatService::Install(&service);
    magicfield::InstallMagicFieldPulse();
}
