/*
 * Applies the computed results of a blast to their targets and gathers one packed record per
 * target for a single packet. A result enters sds_TemplateStore, where aggro comes first, then
 * damage passes the player's observers and the abstate filter before HP changes, or a heal is
 * measured by the HP gained. Flags, final value and remaining HP then go into the sender's record
 * list. sds_Finish broadcasts that list but does not empty it, so sds_Initialize has to run before
 * the next blast.
 */
#include "combat/skill/SkillDamage.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/NormalAttack.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillBlast.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/MobileClass.h"
#include "player/CharClass.h"
#include "player/PlayerPoints.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace skillblast {

SkillResultBuffer g_SkillResultBuffer;
SkillDamageSender g_SkillDamageSender;

namespace {

bool DamageIsPlayer(const Object& o) { return o.so_ObjectType() == ObjectKind::Player; }

void SufferingAttack(Object& t) {
    if (DamageIsPlayer(t)) CharacterSkillStore::OfPlayer(t).skills.csl_SufferingAttack_CoolTimeMinus();
}

// Advances the ring index, writes the heal there as kind 1 and sets the next slot's kind to 0, so
// the newest entry is followed by an empty one. The mask does the wrapping, which needs a ring
// length that is a power of two.
void WriteRecentHeal(Object& t, Object& caster, int32_t value, int32_t hateRate) {
    auto* m = CastToMobileObject(&t);
    if (m == nullptr) return;
    OrvelObjectClass::RecentHit* ring = m->smo_RecentHits();
    uint32_t& at = m->smo_RecentHitIndex();
    at = (at + 1) & OrvelObjectClass::OrvelMobileObject::kRecentHitMask;
    ring[at] = {1, &caster, value, hateRate};
    ring[(at + 1) & OrvelObjectClass::OrvelMobileObject::kRecentHitMask].kind = 0;
}

} // namespace

uint32_t MaxHPOf(Object& o) {
    if (auto* p = CastToPlayer(&o)) return points::MaxHP(*p);
    return o.so_GetMaxHP();
}

// The gain is read back as the difference in HP, because the heal calls may grant less than
// amount. The 64-bit subtraction cannot overflow, and a drop in HP answers 0.
uint32_t HealObject(Object& o, uint32_t amount) {
    if (amount == 0 || CastToMobileObject(&o) == nullptr) return 0;
    const int64_t before = o.so_GetHP();
    if (auto* p = CastToPlayer(&o))
        points::so_Heal(*p, amount);
    else
        o.so_Heal(amount);
    const int64_t gained = int64_t(o.so_GetHP()) - before;
    return gained > 0 ? uint32_t(gained) : 0;
}

// The damage is handed over through the pending slot: it is stored, the observers are told with
// event 5 and may lower it, and the rest is read back. With 300 pending, 120 left gives 120, -50
// gives 0 and 400 gives 300, so an observer can neither raise the damage nor turn it into a heal.
// The slot returns to 0 afterwards.
int32_t sp_AbsorbDamage(Object& target, int32_t damage) {
    auto* m = CastToMobileObject(&target);
    if (!DamageIsPlayer(target) || m == nullptr) return damage;
    auto& p = static_cast<OrvelObjectClass::OrvelPlayer&>(target);
    m->smo_SetStateBit7(false);
    int32_t& pending = normal_attack::sp_PendingDamage(p);
    if (damage < 1) {
        pending = 0;
        return damage;
    }
    pending = damage;
    normal_attack::sp_NotifyObservers(p, 5, 0, 0);
    const int32_t left = std::clamp(pending, 0, damage);
    pending = 0;
    return left;
}

// Overwrites whatever results the buffer held. The damage flag is set together with the missed
// flag while the value stays 0, so sds_TemplateStore takes its damage branch and still reports the
// attack to the target.
void smo_ClearSkillResultBuffer_Miss(Object& target) {
    g_SkillResultBuffer.count = 1;
    SkillResult& r = g_SkillResultBuffer.records[0];
    r = SkillResult{};
    r.target = &target;
    r.hpAfter = uint32_t(std::max(target.so_GetHP(), 0));
    r.damage = 1;
    r.missed = 1;
}

void smo_SkillResultPacket(Object& caster) {
    if (CastToMobileObject(&caster) == nullptr) return;
    smo_GetCharClass(caster).cc_AfterSkillResult(caster);
}

void SkillDamageSender::sds_TemplateStore(Object& caster, SkillResult& r, int32_t aggro, int32_t hateRate,
                                          uint32_t casterHeal, uint32_t killHeal) {
    if (r.target == nullptr) return;
    Object& t = *r.target;
    SkillDamageRecord rec;
    rec.handle = t.so_OwnHandle();
    rec.flags = uint8_t((r.damage ? SkillDamageRecord::kDamage : 0) | (r.critical ? SkillDamageRecord::kCritical : 0) |
                        (r.missed ? SkillDamageRecord::kMissed : 0) | (r.shielded ? SkillDamageRecord::kShielded : 0) |
                        (r.heal ? SkillDamageRecord::kHeal : 0) | (r.stateSet ? SkillDamageRecord::kStateSet : 0) |
                        (r.resisted ? SkillDamageRecord::kResisted : 0) |
                        (r.costumeWeapon ? SkillDamageRecord::kCostumeWeapon : 0));
    // This is only the forecast from the blast's calculation. The damage branch can withdraw it
    // but never turns a survivor into a kill.
    bool killed = r.hpAfter == 0;
    rec.flags2 = uint8_t((r.immune ? SkillDamageRecord::kImmune : 0) |
                         (r.costumeShield ? SkillDamageRecord::kCostumeShield : 0));

    mob::ObjectOps::Of(t).so_mob_AppendAggro(t, &caster, aggro);
    combat::ObjectOps& ops = combat::ObjectOps::Of(t);
    if (r.damage) {
        int32_t value = sp_AbsorbDamage(t, std::max(r.value, 0));
        // The filter works on what the observers left over, and its answer is floored at 0 before
        // it is written back to the result.
        value = abstate::ObjectOps::Of(t).smo_AbstateDamageFilter(t, value, false);
        value = std::max(value, 0);
        r.value = value;
        // With 500 HP and a computed hit of 600 the forecast is a kill, but if the observers and
        // the filter leave 400, the target survives and takes the damaged path.
        if (t.so_GetHP() > value) killed = false;
        if (killed) {
            ops.so_KilledBy(t, &caster, value, hateRate, 1);
            HealObject(caster, killHeal);
            HealObject(caster, casterHeal);
            SufferingAttack(t);
        } else {
            ops.so_DamagedBy(t, &caster, value, hateRate, 1);
            HealObject(caster, casterHeal);
            SufferingAttack(t);
            t.so_ClearDeadFlag();
        }
        if (auto* p = CastToPlayer(&caster)) normal_attack::sp_NotifyObservers(*p, 8, t.so_OwnHandle(), 0);
    } else if (r.heal) {
        // The amount asked for goes to the recent-heal ring, the amount gained to the packet. A
        // target 50 HP below its maximum that is healed for 200 sends at most 50 but records 200.
        const int32_t asked = r.value;
        r.value = int32_t(HealObject(t, uint32_t(std::max(r.value, 0))));
        WriteRecentHeal(t, caster, asked, hateRate);
    }
    if (killed) rec.flags2 |= SkillDamageRecord::kKilled;
    rec.value = uint32_t(r.value);
    rec.hp = uint32_t(std::max(t.so_GetHP(), 0));
    auto* m = CastToMobileObject(&t);
    rec.sequence = m != nullptr ? m->smo_NextPointSequence() : 255;
    // The sequence number is drawn even when state bit 7 keeps the record out of the packet; the
    // HP change has already happened by then.
    if (m == nullptr || !m->smo_StateBit7()) records.push_back(rec);
}

void SkillDamageSender::sds_Finish(const BlastEntry& e, Object* caster) {
    // The packet carries the record count in one byte, so records past the 255th are not sent.
    const size_t n = std::min<size_t>(records.size(), 255);
    PacketBuilder<> out;
    PacketBuild b(out, 9, 82);
    b.u16(e.serial).u16(caster != nullptr ? caster->so_OwnHandle() : 0xFFFF).u8(uint8_t(n));
    // Fits the packet buffer: 255 records are 3570 bytes.
    for (size_t i = 0; i < n; ++i) b.bytes(&records[i], sizeof(SkillDamageRecord));
    if (caster == nullptr) return;
    if (caster->so_GetFieldMap() != nullptr && b.pb_Finish())
        ObjectBroadcast_InView(*caster, out, b.pb_Length(), true);
    if (DamageIsPlayer(*caster)) {
        CharaterSkillList& list = CharacterSkillStore::OfPlayer(*caster).skills;
        if (list.csl_IgnoreCoolTime() && list.csl_FindSkill(e.skillId) != nullptr) {
            list.csl_FindSkill(e.skillId)->coolEnd = ServerTick::Now();
            sp_SetSkillCoolTime(*caster, e.skillId, 0, 0, 0, 0);
        }
    }
}

} // namespace skillblast
