#include "mob/MobBrain.h"

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobSpawn.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace MobTacticElement {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

SharedActions& Shared() {
    static SharedActions actions;
    return actions;
}

MobActionBase* MobActionBase::mab_Think(mob::MobBrain&) { return &Shared().targetting; }
MobActionBase* MobActionBase::mab_Reset(mob::MobBrain&) { return &Shared().targetting; }

namespace {

// MobWeapon columns of the attack timing and the object it acts on.
constexpr size_t kBaseSpeed = 69, kCool = 73, kSwing = 75, kHit = 77, kTargetKind = 105;
// The reach of a normal swing beyond the two bodies.
constexpr uint32_t kSwingReach = 200;

bool Standing(const OrvelObject& o) { return o.so_GetMode() != 3 && o.so_GetMode() != 0 && !o.so_IsDead(); }

// The object the weapon acts on, by its row's target kind.
OrvelObject* ActOn(OrvelMob& owner, OrvelObject& target, const uint8_t* row) {
    const uint32_t kind = DataBoxField::U32(row, kTargetKind);
    switch (kind) {
    case 0: return owner.so_IsSameSide(&target) ? nullptr : &target;
    case 1: return &owner;
    case 2:
    case 4: return nullptr;  // race and NPC targets come with the tactic actions
    default: g_Assert.ac_AssertFail("MobAction::ma_think : MobTarget Wrong", int(kind)); return nullptr;
    }
}

// Ticks of the swing, its hit and the cool time from the weapon row; a
// row without times takes the combat swing time.
void Timing(OrvelMob& owner, const uint8_t* row, uint32_t* swing, uint32_t* hit, uint32_t* cool) {
    const int64_t T = DataBoxField::U16(row, kSwing), H = DataBoxField::U16(row, kHit);
    int64_t B0 = DataBoxField::U16(row, kBaseSpeed), C = DataBoxField::U16(row, kCool);
    if (B0 == 0) B0 = 1;
    int64_t q = T * 128 / B0;
    if (q == 0) q = 1;
    const int64_t f = 1000;
    auto clamp = [](int64_t v) { return uint32_t(v < 0 ? 0 : v); };
    *swing = clamp((T * 10 / 1000) * 128 / q * f / 1000);
    *hit = clamp((H * 10 / 1000) * 128 / q * f / 1000);
    *cool = clamp((C * 10 / 1000) * f / 1000);
    if (*swing == 0) {
        const int32_t ms = combat::ObjectOps::Of(owner).smo_SwingTime(owner);
        *swing = ms > 0 ? uint32_t(ms) / 100 : 10;
        if (*swing == 0) *swing = 1;
        if (*hit > *swing) *hit = *swing;
    }
}

MobActionBase* Attack(mob::MobBrain& brain, OrvelMob& owner, OrvelObject& on) {
    MobActionBase* again = &Shared().targetting;
    const uint32_t now = ServerTick::Now();
    if (int32_t(now - brain.nextAttack) < 0 || !Standing(on)) return again;
    const uint64_t d = owner.so_DistanceSquare(&on);
    mob::MobSpawnState* st = mob::MobSpawnState::Of(owner);
    const int32_t chosen = st ? st->weapons.weapon : -1;
    uint64_t reach = chosen > 0 ? owner.sm_AttackReach(&on) : uint64_t(owner.sm_BodyRadius()) + kSwingReach;
    if (auto* mob = CastToOrvelMob(&on)) reach += chosen > 0 ? 0 : mob->sm_BodyRadius();
    if (&on != &owner && d > reach * reach) return again;  // chasing comes with the tactic actions
    const int32_t i = mob::so_mob_SelectWeapon(owner, &on, true);
    const MobDataBox::MobEntry* e = owner.sm_GetMobData();
    if (i < 0 || e == nullptr || uint32_t(i) >= e->weaponCount || e->weapons[i].weapon == nullptr) return again;
    uint32_t swing = 0, hit = 0, cool = 0;
    Timing(owner, e->weapons[i].weapon->raw, &swing, &hit, &cool);
    brain.nextAttack = now + cool + swing;
    mob::sm_UseWeapon(owner, &on);
    if (i == 0) return brain.group.swingDamage.masd_SetDelay(now + hit, again, &on);
    return again;
}

} // namespace

MobActionBase* MobActionTargetting::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr || brain.selector == nullptr) return &brain.group.wander;
    combat::ObjectOps& combat = combat::ObjectOps::Of(*owner);
    brain.selector->mt_SelectTarget(owner);
    OrvelObject* target = brain.selector->mts_CurrentTarget();
    if (target == nullptr || !owner->so_IsSameDimension(target)) {
        combat.sm_SetTarget(*owner, nullptr);
        const mob::MobSpawnState* st = mob::MobSpawnState::Of(*owner);
        if (st != nullptr && (st->roamFlags & 1) != 0) return &Shared().roaming;
        return &brain.group.wander;
    }
    combat.sm_SetTarget(*owner, target);
    const int32_t i = mob::so_mob_SelectWeapon(*owner, target, false);
    if (i < 0) return this;
    const MobDataBox::MobEntry* e = owner->sm_GetMobData();
    if (e == nullptr || uint32_t(i) >= e->weaponCount || e->weapons[i].weapon == nullptr) {
        g_Assert.ac_AssertFail("MobTacticElement::MobActionTargetting::mab_Think : Null Weapon", 0);
        return this;
    }
    OrvelObject* on = ActOn(*owner, *target, e->weapons[i].weapon->raw);
    if (on == nullptr) return this;
    combat.so_SetHasTarget(*owner, true);
    return Attack(brain, *owner, *on);
}

void MobActionWander::maw_MetronomeReset() {
    const uint32_t now = ServerTick::Now();
    timers_[0].period = (g_RandomTable.rt_TableRandom(10) + 55) * 10;
    timers_[1].period = timers_[2].period = 10;
    for (Timer& t : timers_) t.next = now + t.period;
}

MobActionBase* MobActionWander::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner != nullptr) combat::ObjectOps::Of(*owner).so_SetHasTarget(*owner, false);
    if (owner == nullptr || owner->sm_GetMobData() == nullptr) return &Shared().targetting;
    const uint32_t now = ServerTick::Now();
    if (int32_t(now - timers_[0].next) >= 0) {
        maw_MetronomeReset();
        return &Shared().toRegion;
    }
    if (int32_t(now - timers_[1].next) >= 0) {
        timers_[1].next = now + timers_[1].period;
        return &Shared().targetting;
    }
    return this;
}

MobActionBase* MobActionSwingDamage::masd_SetDelay(uint32_t dueTick, MobActionBase* next, OrvelObject* target) {
    due_ = dueTick;
    next_ = next;
    target_ = target;
    handle_ = target ? target->so_OwnHandle() : 0xFFFF;
    serial_ = target ? target->so_GetSerial() : 0;
    return this;
}

bool MobActionSwingDamage::mab_IsBusy(const mob::MobBrain&) const {
    return int32_t(ServerTick::Now() - due_) < 0;
}

MobActionBase* MobActionSwingDamage::mab_Think(mob::MobBrain& brain) {
    if (int32_t(ServerTick::Now() - due_) < 0) return this;
    OrvelObject* target = g_OrvelObjectManager.som_GetObject(handle_);
    if (brain.owner != nullptr && target != nullptr && target == target_ && target->so_GetSerial() == serial_)
        combat::ObjectOps::Of(*brain.owner).smo_SwingDamage(*brain.owner, target, MobDataBox::kNoAbState, 0, 0, 0);
    target_ = nullptr;
    return next_ != nullptr ? next_ : &Shared().targetting;
}

} // namespace MobTacticElement

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

MobBrain* BrainOf(OrvelObject& object) {
    MobSpawnState* st = MobSpawnState::Of(object);
    return st != nullptr ? st->brain.get() : nullptr;
}

void sm_BindSelector(OrvelMob& mob, int kind) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    brain->owner = &mob;
    MobTargetSelector* s = brain->selectors.mtss_Of(kind);
    s->mt_InitRegen(&mob);
    brain->selectors.aggro.mam_Clear();
    brain->selector = s->mts_Initialize(&mob, &brain->selectors.aggro);
}

void sm_StartBrain(OrvelMob& mob, bool noBrain, bool roams) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    brain->owner = &mob;
    brain->nextAttack = 0;
    if (noBrain) {
        brain->action = &MobTacticElement::Shared().noBrain;
    } else if (roams) {
        brain->action = &MobTacticElement::Shared().roaming;
    } else {
        brain->group.wander.maw_MetronomeReset();
        brain->action = &brain->group.wander;
    }
}

void sm_ThinkReset(OrvelObject& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr || brain->action == nullptr || brain->action->mab_IsBusy(*brain)) return;
    brain->action = brain->action->mab_Reset(*brain);
}

void sm_Return2Region(OrvelObject& mob) {
    if (MobBrain* brain = BrainOf(mob)) brain->action = &MobTacticElement::Shared().toRegion;
}

} // namespace mob
