/*
 * Drives a monster through a fight and its aftermath, with the state between rounds kept in the
 * MobBrain that BrainOf gives. While the battle lasts, low HP starts an area scan, and its
 * AxialListRescueRequest writes the caller as partner into monsters of the same group. In their
 * own rounds so_RescueRoutine reads that partner and turns its HP losses into aggro against its
 * attacker. After enough quiet ticks battleStep moves to recovery or to 0, and sm_DuringRecover
 * heals in portions until HP and SP are both full.
 */
#include "mob/MobBattle.h"

#include "combat/CombatService.h"
#include "combat/HitMeList.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "mob/MobBrain.h"
#include "mob/MobChat.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/ScriptInterrupts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/TargetInform.h"

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// A monster without a data or server row reads as 0, which sm_Scream4Rescue takes as no group, so
// no call goes out.
uint32_t ServerU32(const OrvelMob& m, size_t at) {
    const MobDataBox::MobEntry* e = m.sm_GetMobData();
    return e != nullptr && e->server != nullptr ? DataBoxField::U32(e->server->raw, at) : 0;
}
uint8_t ServerU8(const OrvelMob& m, size_t at) {
    const MobDataBox::MobEntry* e = m.sm_GetMobData();
    return e != nullptr && e->server != nullptr ? DataBoxField::U8(e->server->raw, at) : 0;
}

// Leaves rescueFlags alone: a line already said is not repeated for the next partner until that
// flag is cleared.
void DropPartner(MobBrain& brain) {
    brain.partnerHandle = 0xFFFF;
    brain.partnerSerial = 0;
    brain.partnerHP = kNoPartnerHP;
}

// Monsters live in mode 1 and fight engaged; mode 2 is the fight mode of
// the objects that have one.
bool Fighting(OrvelMob& m) {
    return m.so_GetMode() == 2 || (m.so_GetMode() == 1 && combat::ObjectOps::Of(m).so_HasTarget(m));
}

} // namespace

// The limit is about 40 percent, rounded down: a row maximum of 1000 gives 410000 >> 10 = 400, so
// 399 is low and 400 is not. Without a row the maximum is 0 and no HP counts as low.
bool sm_IsLowHP(OrvelMob& mob) {
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    const uint64_t max = e != nullptr && e->info != nullptr ? DataBoxField::U32(e->info->raw, MobInfoColumn::kMaxHP) : 0;
    return uint64_t(uint32_t(mob.so_GetHP())) < ((max * 410) >> 10);
}

uint16_t sm_ActionTargetHandle(OrvelObject& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr || brain->action == nullptr) return 0xFFFF;
    return brain->action->mab_TargetHandle(*brain);
}

void sm_DuringBattle(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr || mob.sm_GetActivationFlag() == 0) return;
    const uint32_t now = ServerTick::Now();
    // The unsigned difference stays right when the tick counter wraps. Exactly 100 ticks still
    // belong to the battle; 101 end it.
    if (now - brain->battleTick <= kBattleTicks) {
        if (!sm_IsLowHP(mob)) return;
        const uint16_t h = sm_ActionTargetHandle(mob);
        OrvelObject* attacker = h != 0xFFFF ? g_OrvelObjectManager.som_GetObject(h) : nullptr;
        if (attacker == nullptr) return;
        // The line comes once per battle, but the call below goes out on every pass at low HP, so
        // friends that were busy or too far away earlier can still join.
        if ((brain->rescueFlags & kRescueLineSaid) == 0) {
            MobChat::g_MobChatManager.mcm_HelpReqChat(mob);
            brain->rescueFlags |= kRescueLineSaid;
        }
        sm_Scream4Rescue(mob, attacker, ServerU32(mob, RescueColumn::kRescueRange),
                         ServerU8(mob, RescueColumn::kRescueCount), 1);
        return;
    }
    if (const auto* map = dynamic_cast<const FieldMap*>(mob.so_GetFieldMap())) {
        const uint32_t x = uint32_t(mob.so_GetLocationX()), y = uint32_t(mob.so_GetLocationY());
        if (map->fm_BlockInfoCall(x, y, &MapBlock::MapBlockInformation::mbi_IsAttackBlock) ||
            map->fm_BlockInfoCall(x, y, &MapBlock::MapBlockInformation::mbi_IsMoveBlock))
            mob.smo_LoginAfterLogout(mob.sm_SpawnPoint());
    }
    brain->rescueFlags &= uint8_t(~kRescueLineSaid);
    // Step 2 leads to recovery and 0 to none; sm_EnterBattle sets 1. The flag is read at this
    // moment, so a script has to set it before the battle ends.
    brain->battleStep = brain->recoversAfterBattle ? 2 : 0;
    // The next battle opens with the first step of the sequence, and the lists cleared below keep
    // old enemies from drawing the monster back in.
    if (MobSpawnState* st = MobSpawnState::Of(mob)) st->weapons.cursor = 0;
    HitMeList::EnemyListOf(mob).el_Clear();
    if (brain->selector != nullptr) brain->selector->mts_AggroClear();
}

void so_mob_SetCanRecovery(OrvelMob& mob, bool flag) {
    if (MobBrain* brain = BrainOf(mob)) brain->recoversAfterBattle = flag;
}

void sm_DuringRecover(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr || mob.sm_GetActivationFlag() == 0) return;
    const uint32_t now = ServerTick::Now();
    if (now - brain->lastHPHeal <= kRecoverTicks) return;
    if (mob.so_GetMode() == 3) {
        brain->battleStep = 0;
        return;
    }
    combat::ObjectOps& combat = combat::ObjectOps::Of(mob);
    // Tenths of large maxima stay exact in 64 bits.
    const uint64_t maxHP = mob.so_GetMaxHP(), maxSP = mob.so_GetMaxSP();
    // A negative amount, such as the -1 from sm_StartBrain, means a tenth of the maximum, rounded
    // down: 2505 gives 250. A set amount replaces the tenth for HP only; SP keeps its own.
    const uint64_t hp = brain->recoverAmount < 0 ? maxHP / 10 : uint64_t(brain->recoverAmount);
    combat.so_recoverhp(mob, uint32_t(hp > UINT32_MAX ? UINT32_MAX : hp));
    combat.so_recoversp(mob, uint32_t(maxSP / 10 > UINT32_MAX ? UINT32_MAX : maxSP / 10));
    brain->lastHPHeal = brain->lastSPHeal = now;
    // HP and SP are read again after the heal. One full value is not enough: the step stays and
    // the next portion follows after the wait.
    if (uint64_t(uint32_t(mob.so_GetHP())) >= maxHP && uint64_t(uint32_t(mob.so_GetSP())) >= maxSP) {
        brain->battleStep = 0;
        if (auto* map = dynamic_cast<FieldMap*>(mob.so_GetFieldMap())) {
            const uint16_t handle = mob.so_OwnHandle();
            map->fm_ScriptInterrupt(ScriptInterrupt::sim_HPFull, &handle);
        }
    }
    targets::so_ply_Send2WhoTargetMe(mob);
}

OrvelMob* sm_RescuePartner(MobBrain& brain) {
    if (brain.partnerHandle == 0xFFFF) return nullptr;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(brain.partnerHandle);
    // The serial has to match as well, since the handle alone could by now belong to another
    // object.
    return o != nullptr && o->so_GetSerial() == brain.partnerSerial ? CastToOrvelMob(o) : nullptr;
}

// A nonzero kind marks a call made at low HP, which later makes so_RescueRoutine choose the answer
// to a help request; zero removes an older mark. A null partner clears handle and serial.
void sm_SetRescuePartner(OrvelMob& mob, OrvelMob* partner, uint8_t kind) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    brain->partnerHandle = partner != nullptr ? partner->so_OwnHandle() : 0xFFFF;
    brain->partnerSerial = partner != nullptr ? partner->so_GetSerial() : 0;
    brain->rescueFlags = uint8_t(kind ? brain->rescueFlags | kRescueAtLowHP : brain->rescueFlags & ~kRescueAtLowHP);
}

void so_RescueRoutine(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr || brain->partnerHandle == 0xFFFF) return;
    OrvelMob* partner = sm_RescuePartner(*brain);
    if (partner == nullptr || !Fighting(*partner)) return DropPartner(*brain);
    const uint16_t h = sm_ActionTargetHandle(*partner);
    if (h == 0xFFFF) return DropPartner(*brain);
    OrvelObject* attacker = g_OrvelObjectManager.som_GetObject(h);
    if (attacker == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::so_RescueRoutine : Null target", h);
        return DropPartner(*brain);
    }
    const uint32_t hp = uint32_t(partner->so_GetHP());
    // Only a fall below the remembered HP brings help. Starting from 60000, a partner at 500 draws
    // aggro and 500 is stored; the next round at 500 adds nothing, at 450 it adds again.
    if (hp >= brain->partnerHP) return;
    ObjectOps::Of(mob).so_mob_AppendAggro(mob, attacker, 1);
    brain->partnerHP = hp;
    if ((brain->rescueFlags & kRescueLineSaid) == 0) {
        if (brain->rescueFlags & kRescueAtLowHP)
            MobChat::g_MobChatManager.mcm_HelpAckChat(mob);
        else
            MobChat::g_MobChatManager.mcm_DetectBattleChat(mob);
        brain->rescueFlags |= kRescueLineSaid;
    }
}

void sm_Scream4Rescue(OrvelMob& mob, OrvelObject* attacker, int64_t range, int32_t count, uint8_t kind) {
    const uint32_t group = ServerU32(mob, RescueColumn::kGroup);
    if (group == 0 || range <= 0) return;
    if (attacker == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::sm_Scream4Rescue : Target not found", 0);
        return;
    }
    if (mob.so_GetFieldMap() == nullptr) return;
    // One request serves the whole scan, so its count limits the helpers over all monsters met. It
    // lives on the stack and ends with this call.
    AxialListRescueRequest request(attacker, group, count, kind);
    mob.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), mob.so_GetLocation(),
                             uint32_t(range > UINT32_MAX ? UINT32_MAX : range), nullptr, &request, true, kNoObject);
}

AxialListRescueRequest::AxialListRescueRequest(OrvelObject* attacker, uint32_t group, int32_t count, uint8_t kind)
    : attackerHandle_(attacker != nullptr ? attacker->so_OwnHandle() : 0xFFFF),
      attacker_(attacker),
      group_(group),
      remaining_(count),
      kind_(kind) {}

bool AxialListRescueRequest::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    if (remaining_ < 1) return false;
    auto* rescuer = CastToOrvelMob(met);
    auto* asking = CastToOrvelMob(scanner);
    if (rescuer == nullptr || asking == nullptr || ServerU32(*rescuer, RescueColumn::kGroup) != group_) return true;
    const uint16_t busyWith = sm_ActionTargetHandle(*rescuer);
    // A monster busy with another target is passed over without using up the count; a free one, or
    // one already on this attacker, is taken. With a count of 2, two such monsters get the partner
    // and the next meeting answers false.
    if (busyWith != 0xFFFF && busyWith != attackerHandle_) return true;
    sm_SetRescuePartner(*rescuer, asking, kind_);
    --remaining_;
    return true;
}

} // namespace mob
