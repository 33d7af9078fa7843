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

struct Hook {
    const char* name;
    int32_t offset;
};
constexpr Hook kHooks[MobScriptRecord::kHooks] = {{"Entrance", 4},   {"NPCClick", 32},    {"NPCMenu", 60},
                                                  {"MobDamaged", 88}, {"ObjectDied", 116}, {"NPCAction", 144},
                                                  {"MobAttack", 172}};

int HookIndex(int32_t offset) {
    for (int i = 0; i < MobScriptRecord::kHooks; ++i)
        if (kHooks[i].offset == offset) return i;
    return -1;
}

bool MayNotAttack(OrvelMob& mob) { return (player::ObjectOps::Of(mob).pc_MoveLockBits(mob) & 4) != 0; }

} // namespace

int32_t cAIScriptFunc(const char* hook) {
    if (hook == nullptr) return -1;
    for (const Hook& h : kHooks)
        if (std::strcmp(h.name, hook) == 0) return h.offset;
    return -1;
}

bool so_LuaFunctionSet(OrvelMob& mob, int32_t offset, const char* name) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    MobBrain* brain = BrainOf(mob);
    const int i = HookIndex(offset);
    if (st == nullptr || brain == nullptr || st->aiScript == nullptr || i < 0 || name == nullptr) return false;
    char* to = brain->script.hooks[i];
    std::strncpy(to, name, MobScriptRecord::kNameSize - 1);
    to[MobScriptRecord::kNameSize - 1] = '\0';
    if (i == 0) {
        std::strncpy(st->aiFunction, name, sizeof st->aiFunction - 1);
        st->aiFunction[sizeof st->aiFunction - 1] = '\0';
    }
    return true;
}

const char* sm_HookFunction(OrvelMob& mob, int32_t offset) {
    MobBrain* brain = BrainOf(mob);
    const int i = HookIndex(offset);
    return brain != nullptr && i >= 0 ? brain->script.hooks[i] : "";
}

uint16_t so_mob_CurrentTarget(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    return brain != nullptr ? brain->selectedTarget : 0xFFFF;
}

int32_t so_mob_SetWeaponAsScript(OrvelMob& mob, int32_t weapon) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return -1;
    const uint8_t i = uint8_t(weapon);
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    const bool ready = e != nullptr && i < e->weaponCount && e->weapons[i].skillIndex != MobDataBox::kNoSkill &&
                       SPCovers(mob, int16_t(e->weapons[i].skillIndex));
    st->weapons.weapon = ready ? i : -1;
    return st->weapons.weapon;
}

bool so_mob_SkillRegistAtScript(OrvelMob& mob, OrvelObject* target, int32_t skill) {
    MobBrain* brain = BrainOf(mob);
    combat::ObjectOps& combat = combat::ObjectOps::Of(mob);
    if (brain == nullptr || MayNotAttack(mob) || combat.smo_CastingSkill(mob) != 0xFFFF) return false;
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
    st->weapons.weapon = w;
    sm_UseWeapon(mob, target);
    const int32_t ms = combat::ObjectOps::Of(mob).smo_SwingTime(mob);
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
        if (uint32_t(mob.so_GetHP()) > mob.so_GetMaxHP()) mob.so_SetHP(int32_t(mob.so_GetMaxHP()));
    } else if (std::strcmp(name, "MobEXP") == 0) {
        r.experience = value;
    } else if (std::strcmp(name, "AC") == 0) {
        r.ac = value;
    } else if (std::strcmp(name, "MR") == 0) {
        r.mr = value;
    } else if (std::strcmp(name, "WalkSpeed") == 0) {
        mob.sm_SetSpeedOverrides(value, mob.sm_GetRunSpeedOverride());
    } else if (std::strcmp(name, "RunSpeed") == 0) {
        mob.sm_SetSpeedOverrides(mob.sm_GetWalkSpeedOverride(), value);
    } else if (std::strcmp(name, "HPRegen") == 0) {
        r.hpRegen = value;
    } else {
        return false;
    }
    return true;
}

bool so_mob_SetMobResist(OrvelMob& mob, int32_t offset, uint16_t value) {
    MobBrain* brain = BrainOf(mob);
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
    ObjectOps::Of(mob).sm_SetBrain(mob);
}

void so_mob_SetEnemyDetect(OrvelMob& mob, const char* name) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return;
    if (name == nullptr) {
        st->enemyDetect = 6;
        return;
    }
    static const char* const kNames[] = {"ED_BOUT",          "ED_AGGRESSIVE",    "ED_NOBRAIN",
                                         "ED_AGGRESSIVE2",   "ED_AGGREESIVEALL", "ED_ENEMYALLDETECT"};
    int32_t kind = 6;
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(name, kNames[i]) == 0) kind = i;
    st->enemyDetect = kind;
    ObjectOps::Of(mob).sm_SetBrain(mob);
}

void so_mob_SetIsPlayerSide(OrvelMob& mob, int32_t side) { mob.sm_SetSideTypeOverride(side); }

void so_mob_IsItemDropSetAtScript(OrvelMob& mob, uint8_t flag) {
    if (MobBrain* brain = BrainOf(mob)) brain->script.itemDrop = flag;
}

void so_mob_SetSubstituteMob(OrvelMob& mob, uint16_t id) {
    if (MobBrain* brain = BrainOf(mob)) brain->script.substitute = id;
}

} // namespace mob
