// The skill extras reach the monster and abstate subsystems through hooks
// set here, at the top of the program, where every subsystem is known.
#include "abstate/AbstatePacketHandlers.h"
#include "abstate/StateResetHooks.h"
#include "combat/skill/EquipStrip.h"
#include "combat/skill/Polymorph.h"
#include "combat/skill/ServantSummon.h"
#include "combat/skill/SkillBlast.h"
#include "mob/MobExplosion.h"
#include "social/WeddingRing.h"
#include "world/ObjectCasts.h"

namespace skill_extras {

namespace {

MobExplosionElement::ExplosionRecord ExplosionOf(const SkillRecord& r) {
    MobExplosionElement::ExplosionRecord e;
    e.kind = r.trigger;
    // A negative range becomes 0 before the unsigned cast; -1 would otherwise turn into
    // 4294967295. The interval below is treated in the same way.
    e.range = uint32_t(r.explosionRange > 0 ? r.explosionRange : 0);
    // Caps the count at 32767, the most an int16_t holds: 40000 is stored as 32767, where a plain
    // cast would give -25536.
    e.explosions = int16_t(r.explosions > 0x7FFF ? 0x7FFF : r.explosions);
    e.intervalMs = uint32_t(r.explosionIntervalMs > 0 ? r.explosionIntervalMs : 0);
    e.skill = r.explosionSkill;
    e.place = r.explosionPlace;
    e.dead = r.dead != 0;
    return e;
}

} // namespace

// Fills global function pointers, so it has to run before a skill calls through them;
// ZoneStart_Install does this during start-up.
void InstallSkillExtrasHooks() {
    g_ExtrasHooks.giveExplosion = [](Object& servant, const SkillRecord& r) {
        MobExplosionElement::so_serv_SetExplosionRecord(servant, ExplosionOf(r));
    };
    g_ExtrasHooks.stateAttribute = &state_reset::so_smo_AbnormalStateAttribute;
    g_ExtrasHooks.polymorph = &polymorph::smo_ply_Polymorph;
    g_ExtrasHooks.stripSlot = &equip_strip::StripSlot;
    skillblast::g_RequestPartnerSummon = &WeddingRing::RequestPartnerSummon;
    // An object that is not a player has nothing erased and gets its own code back unchanged.
    polymorph::g_EraseState = [](Object& player, uint16_t index, uint16_t code) -> uint16_t {
        OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
        return p != nullptr ? AbstateClientPackets::EraseAbstate(*p, index, code) : code;
    };
}

} // namespace skill_extras
