/*
 * Carries out what scripts ask of a monster: it stores and reads hook function names, starts
 * skills, and overrides parameters, resistances, side and detect type. Hook names go to the
 * object's AI binding, addressed by byte offset, while the other settings land in the brain's
 * script record, the spawn state or the monster itself. Functions that need a brain or spawn state
 * look it up first and do nothing, or answer a failure value, when there is none. The two skill
 * calls also refuse a monster whose move locks forbid attacking.
 */
#include "mob/MobScriptHooks.h"

#include <cstring>

#include "combat/CombatService.h"
#include "foundation/MobDataBox.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobBrain.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "player/PlayerService.h"
#include "world/OrvelMob.h"

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// The hook names sit 28 bytes apart from offset 4 of the script record.
int MobHookIndexOfOffset(int32_t offset) {
    // Only the exact start of a name counts: offset 60 gives (60 - 4) / 28 = 2, while 61 leaves a
    // remainder and gives -1.
    if (offset < 4 || (offset - 4) % AIScriptBinding::kNameSize != 0) return -1;
    const int32_t i = (offset - 4) / AIScriptBinding::kNameSize;
    return i < AIScriptBinding::kNames ? int(i) : -1;
}

bool MayNotAttack(OrvelMob& mob) { return (player::ObjectOps::Of(mob).pc_MoveLockBits(mob) & 4) != 0; }

} // namespace

// The inverse of MobHookIndexOfOffset: slot 2 becomes 4 + 2 * 28 = 60.
int32_t cAIScriptFunc(const char* hook) {
    const int i = AIScriptBinding::ab_SlotOf(hook);
    return i < 0 ? -1 : 4 + i * int32_t(AIScriptBinding::kNameSize);
}

bool so_LuaFunctionSet(OrvelMob& mob, int32_t offset, const char* name) {
    const int i = MobHookIndexOfOffset(offset);
    if (mob.so_GetAIBinding().instance == nullptr || i < 0 || name == nullptr) return false;
    return mob.so_AIBinding().ab_SetName(i, name);
}

const char* sm_HookFunction(OrvelMob& mob, int32_t offset) {
    const int i = MobHookIndexOfOffset(offset);
    return i >= 0 ? mob.so_GetAIBinding().names[i] : "";
}

uint16_t so_mob_CurrentTarget(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    return brain != nullptr ? brain->selectedTarget : 0xFFFF;
}

int32_t so_mob_SetWeaponAsScript(OrvelMob& mob, int32_t weapon) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return -1;
    // Only the low byte is kept, so -1 turns into 255 and must still pass the weaponCount test
    // before the row is indexed.
    const uint8_t i = uint8_t(weapon);
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    const bool ready = e != nullptr && i < e->weaponCount && e->weapons[i].skillIndex != MobDataBox::kNoSkill &&
                       SPCovers(mob, int16_t(e->weapons[i].skillIndex));
    // A weapon that is missing, has no skill or costs too much SP clears the earlier choice as
    // well.
    st->weapons.weapon = ready ? i : -1;
    return st->weapons.weapon;
}

bool so_mob_SkillRegistAtScript(OrvelMob& mob, OrvelObject* target, int32_t skill) {
    MobBrain* brain = BrainOf(mob);
    combat::ObjectOps& combat = combat::ObjectOps::Of(mob);
    if (brain == nullptr || MayNotAttack(mob) || combat.smo_CastingSkill(mob) != 0xFFFF) return false;
    // From here on a false answer still has effects: the old cast, the earlier script skill and
    // the previous target are already replaced when no weapon carries the skill.
    combat.smo_DropCast(mob);
    MobTacticElement::MobActionAttack& attack = brain->group.attack;
    attack.maa_SkillFromScriptClear();
    attack.mant_SetTarget(*brain, target);
    const int32_t w = sm_WeaponOfSkill(mob, skill);
    if (w < 0) return false;
    return attack.mab_SkillRegistAtScript(*brain, target, skill, w);
}

bool so_mob_SkillBlastAtScript(OrvelMob& mob, OrvelObject* target, int32_t skill) {
    MobBrain* brain = BrainOf(mob);
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (brain == nullptr || st == nullptr || MayNotAttack(mob) || target == nullptr) return false;
    const int32_t w = sm_WeaponOfSkill(mob, skill);
    if (w < 0) return false;
    // Stored before sm_UseWeapon, which receives only the monster and the target, not the weapon.
    st->weapons.weapon = w;
    sm_UseWeapon(mob, target);
    const int32_t ms = combat::ObjectOps::Of(mob).smo_SwingTime(mob);
    // Milliseconds become steps of 100: a swing of 1500 gives 15, and a swing time of zero or less
    // falls back to 10.
    const uint32_t delay = ms > 0 ? uint32_t(ms) / 100 : 10;
    brain->action = brain->group.waitSkillEnd.mawse_SetNextAction(delay, &MobTacticElement::Shared().targetting, target);
    return true;
}

bool so_mob_ParamSetAtScript(OrvelMob& mob, const char* name, int32_t value) {
    MobBrain* brain = BrainOf(mob);
    if (name == nullptr || brain == nullptr) return false;
    MobScriptRecord& r = brain->script;
    if (std::strcmp(name, "HP") == 0) {
        mob.so_SetHP(value);
    } else if (std::strcmp(name, "MaxHP") == 0) {
        // 0 returns the monster to its table HP.
        mob.sm_SetMaxHPOverride(value > 0 ? value : 0);
        // Lowering the maximum pulls the current HP down with it.
        if (uint32_t(mob.so_GetHP()) > mob.so_GetMaxHP()) mob.so_SetHP(int32_t(mob.so_GetMaxHP()));
    } else if (std::strcmp(name, "MobEXP") == 0) {
        r.experience = value;
    } else if (std::strcmp(name, "AC") == 0) {
        r.ac = value;
    } else if (std::strcmp(name, "MR") == 0) {
        r.mr = value;
    } else if (std::strcmp(name, "WalkSpeed") == 0) {
        // Both speeds are set in one call, so the other override is read back and passed
        // unchanged.
        mob.sm_SetSpeedOverrides(value, mob.sm_GetRunSpeedOverride());
    } else if (std::strcmp(name, "RunSpeed") == 0) {
        mob.sm_SetSpeedOverrides(mob.sm_GetWalkSpeedOverride(), value);
    } else if (std::strcmp(name, "HPRegen") == 0) {
        // What each recovery step after a battle heals.
        r.hpRegen = value;
        brain->recoverAmount = value;
    } else {
        return false;
    }
    return true;
}

bool so_mob_SetMobResist(OrvelMob& mob, int32_t offset, uint16_t value) {
    MobBrain* brain = BrainOf(mob);
    // The sign is tested before the cast to size_t. With 52 bytes the last valid offset is 50,
    // since 50 + 2 = 52.
    if (brain == nullptr || offset < 0 || (offset & 1) != 0 ||
        size_t(offset) + sizeof value > MobScriptRecord::kResistSize)
        return false;
    std::memcpy(brain->script.resist + offset, &value, sizeof value);
    return true;
}

void so_mob_SetEnemyDetectNumber(OrvelMob& mob, int32_t kind) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return;
    st->enemyDetect = kind >= 0 && kind <= 5 ? kind : 6;
    // The selector is chosen by the detect type, so the new kind must be stored first.
    ObjectOps::Of(mob).sm_SetBrain(mob);
}

void so_mob_SetEnemyDetect(OrvelMob& mob, const char* name) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return;
    if (name == nullptr) {
        st->enemyDetect = 6;
        return;
    }
    // The position is the kind number, so "ED_NOBRAIN" gives 2. Order and exact spelling both
    // matter to scripts; an unmatched name leaves 6.
    static const char* const kNames[] = {"ED_BOUT",          "ED_AGGRESSIVE",    "ED_NOBRAIN",
                                         "ED_AGGRESSIVE2",   "ED_AGGREESIVEALL", "ED_ENEMYALLDETECT"};
    int32_t kind = 6;
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(name, kNames[i]) == 0) kind = i;
    st->enemyDetect = kind;
    ObjectOps::Of(mob).sm_SetBrain(mob);
}

void so_mob_SetIsPlayerSide(OrvelMob& mob, int32_t side) { mob.sm_SetSideTypeOverride(side); }

// The drop switch and the drop-table monster are the spawn state's, which the
// placing resets and the death reads.
void so_mob_IsItemDropSetAtScript(OrvelMob& mob, uint8_t flag) {
    if (MobSpawnState* st = MobSpawnState::Of(mob)) st->itemDrop = flag;
}

void so_mob_SetSubstituteMob(OrvelMob& mob, uint16_t id) { ObjectOps::Of(mob).so_mob_SetItemDropMobID(mob, id); }

} // namespace mob
