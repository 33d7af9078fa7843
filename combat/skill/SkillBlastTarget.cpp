// The effect of a blast on one target: hit roll, damage or heal, states,
// cure and dispel, drain, and the target's record in the result buffer.
#include <algorithm>
#include <climits>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"
#include "combat/NormalAttack.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillExtras.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillDamage.h"
#include "combat/skill/SkillMove.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MobService.h"
#include "player/Parameter.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/TargetInform.h"

namespace skillblast {

namespace {

using I = SkillDataIndex;

// Target states that turn a landed hit into healing in step 15 of smo_SkillBlast: the first
// answers the physical skill rules, the second the magical ones.
constexpr uint16_t kHealsPhysical = 201, kHealsMagical = 202;
// The two states that special 42 puts on the caster himself, both with the same time.
constexpr uint16_t kSelfState1 = 392, kSelfState2 = 393;
// Group ids looked up by GroupOf. A skill in the first adds the caster's passive heal rate to its
// heal, and one in the second adds the passive keep-time rate to its states.
constexpr int kHealGroup = 98, kKeepGroup = 99;

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647, so a large product keeps its
// sign.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Negative values become 0. Without this a small negative time or HP would turn into a huge
// unsigned one.
uint32_t ClampU32(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

bool Holds(const Object& o, uint16_t index) { return abstate::ObjectOps::Of(o).so_IsAbstateActive(o, index); }

// The set-item rate of a kind in the current set-item effect block: no set
// item carries skill rates yet, so every kind is neutral.
int32_t RateKind(int kind) { return (void)kind, 1000; }

uint32_t Roll() { return g_RandomTable.rt_PerMille(); }

// The caster's item actions for a skill event of the kind: once per group row.
int64_t ItemActions(Object& caster, const SkillDataIndex* skill, int kind, Object* target, int64_t value) {
    // The value comes back unchanged when the caster has no observer, the skill has no group rows,
    // or the event run reports false. Otherwise the collected results scale it, so callers can
    // pass heals, times or hate through here without testing for items.
    itemfeature::ObjectOps& items = itemfeature::ObjectOps::Of(caster);
    ItemActionObserveManager* observer = items.so_GetItemActionObserver(caster);
    if (observer == nullptr || skill->GroupRows.empty()) return value;
    itemfeature::ItemActionResults results;
    // One run covers every group of the skill.
    if (!items.EventRunSkill(caster, observer, results, skill->sdi_ID(), kind, target)) return value;
    return itemfeature::ItemActionResult_ApplyRate(results, Clamp32(value));
}

// A blast applied to a target raises the caster's item actions: kind 0
// value 1, then 3 (physical rules) or 2, with the target first.
void TargetItemActions(Object& caster, const SkillDataIndex* skill, Object& target) {
    // Both runs below write into one results object, which is not read here: what counts is the
    // running of the events, not a returned rate.
    itemfeature::ObjectOps& items = itemfeature::ObjectOps::Of(caster);
    ItemActionObserveManager* observer = items.so_GetItemActionObserver(caster);
    if (observer == nullptr) return;
    itemfeature::ItemActionResults results;
    uint32_t words[4] = {0, 1, 10, 0};
    items.EventRunAll(caster, observer, words, &target, &caster, results);
    // Just the kind word changes between the two runs. An engagement of 0 in the server row picks
    // 3, other values pick 2.
    words[1] = I::sdi_Read<int32_t>(skill->ServerInfo, I::kEngagement) == 0 ? 3 : 2;
    items.EventRunAll(caster, observer, words, &target, &caster, results);
}

bool GroupOf(const SkillDataIndex* skill, int group) {
    for (const ActiveSkillGroup* g : skill->GroupRows)
        if (I::sdi_Read<int32_t>(g, I::kGroupId) == group) return true;
    return false;
}

const MobDataBox::MobEntry* MobData(Object& o) {
    const auto* mob = CastToOrvelMob(&o);
    return mob != nullptr ? mob->sm_GetMobData() : nullptr;
}
// The all-ones answer stands for "no mob row", so comparisons such as == 16 or == 5 fail for
// players and for mobs without data.
uint32_t MobTypeWord(Object& o) {
    const MobDataBox::MobEntry* data = MobData(o);
    return data != nullptr && data->info != nullptr ? DataBoxField::U32(data->info->raw, MobInfoColumn::kTypeWord)
                                                     : 0xFFFFFFFFu;
}

// Players, movers and doors, and every monster kind, take skill effects.
bool TakesSkillEffects(const Object& o) {
    // Kinds not listed, such as pets, fall to the default and take no blast at all.
    switch (o.so_ObjectType()) {
    case ObjectKind::Player:
    case ObjectKind::Mover:
    case ObjectKind::Door:
    case ObjectKind::Mob:
    case ObjectKind::NPC:
    case ObjectKind::Servant:
    case ObjectKind::Bandit:
        return true;
    default:
        return false;
    }
}

// Reflection of a hit's base damage back to the caster.
void Reflect(Object& caster, Object& target, int64_t base) {
    // Sends a share of the hit back to the caster, in thousandths: an AbsHitValue of 200 and a
    // base of 500 give 100. A negative base counts as 0.
    const Parameter::Container& tc = CombatValues::cv_Container(&target);
    if (tc.AbsHitValue == 0) return;
    const int32_t amount = Clamp32(int64_t(tc.AbsHitValue) * std::max<int64_t>(base, 0) / 1000);
    // A range of 0 or less reflects at any distance. With a range of 100, a caster 80 away is
    // spared (6400 is not above 10000) and one 120 away is hit (14400 is).
    const uint64_t range = uint64_t(std::max(tc.AbsEvadeRange, 0));
    auto* me = CastToMobileObject(&caster);
    if (me != nullptr && (range == 0 || uint64_t(caster.so_DistanceSquare(&target)) > range * range))
        me->smo_ReflectionDamage(amount, &target);
}

void SelfState(Object& caster, uint16_t index, int32_t ms) {
    // A negative time becomes 0 before the cast to unsigned. The same time is passed as the asked
    // and the shown one.
    const uint32_t keep = uint32_t(std::max(ms, 0));
    abstate::ObjectOps::Of(caster).so_AbnormalState_SetByIndex(caster, &caster, index, 1, true, keep, keep, 5);
}

void KeepTimeAdd(Object& caster, const SkillDataIndex* skill, Object& target, uint16_t subType, int32_t ms) {
    // The caster's item actions scale the extension first, with the same kind 2 that
    // so_SkillEnchant uses for keep times. The clamp stops a negative result from becoming a huge
    // extension.
    const int64_t add = ItemActions(caster, skill, 2, &target, ms);
    abstate::ObjectOps::Of(target).so_smo_AbStateKeepTimeAdd(target, subType, ClampU32(add));
}

// The revive offer of a revive skill (combat/skill/SkillMove.h).
void OfferRevival(Object& target) { so_ply_Revival(target); }

} // namespace

// Tries the skill's states on the target one by one and answers whether at least one took hold.
// Resistance is reported apart through resisted, so a call can return false and still tell the
// caller that a state was resisted.
bool so_SkillEnchant(Object& caster, Object* target, const SkillDataIndex* skill, uint16_t empower,
                     uint8_t* resisted) {
    if (target == nullptr || target->so_GetMode() == 3) return false;
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLENCHANT_REQ : Blast invalid spell",
                               int(caster.so_GetRegistNumber()));
        return false;
    }
    // Cleared after the first two refusals, so a caller has to set its own byte to 0 beforehand,
    // as smo_SkillBlast does.
    if (resisted != nullptr) *resisted = 0;
    abstate::ObjectOps& casterStates = abstate::ObjectOps::Of(caster);
    // A toggle that is off at this point puts nothing on the target: its states are taken off the
    // caster and the answer is false. A toggle that is on goes on like other skills.
    if (skill->sdi_IsToggle()) {
        if (skill->SkillInfo == nullptr) return false;
        if (!sp_IsToggleOn(caster, skill->sdi_ID())) {
            for (const auto& s : skill->AbStates) {
                // The range test has to come before the cast to 16 bits, since a larger index
                // could wrap to that of a real state.
                if (s.index >= abstate::kAbstateCount || !Holds(caster, uint16_t(s.index))) continue;
                casterStates.so_AbnormalState_Reset(caster, uint16_t(s.index));
                casterStates.so_ResetAbstateBit(caster, uint16_t(s.index));
                casterStates.so_AbnormalState_BroadcastReset(caster, uint16_t(s.index));
            }
            return false;
        }
    }
    if (Holds(*target, skillcast::kShield) || Holds(*target, skillcast::kBarred)) return false;
    if (skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BAT_SKILLENCHANT_REQ : Blast invalid spell activ",
                               int(caster.so_GetRegistNumber()));
        return false;
    }
    // Kind 5 needs leave to heal the target, even when it comes only to set states.
    if (skill->sdi_SkillKind() == 5 && !combat::ObjectOps::Of(caster).smo_ICanHealTo(caster, target)) return false;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
    bool any = false;
    // The states are independent: each valid slot draws its own roll, and a failed, unknown or
    // resisted one does not stop those after it.
    for (const auto& s : skill->AbStates) {
        if (s.index >= abstate::kAbstateCount) continue;
        // arg2 is the chance in thousandths: at 300 a roll of 299 goes on and a roll of 300 skips
        // the state.
        if (int64_t(Roll()) >= int64_t(s.arg2)) continue;
        const uint16_t index = uint16_t(s.index);
        uint32_t ownMs = 0;
        if (!states.asd_StateTime(index, &ownMs)) continue;  // no dictionary entry
        if (states.so_AbnormalState_Resist(*target, index)) {
            if (resisted != nullptr) *resisted |= 1;
            continue;
        }
        // The keep-time level sits in bits 8 to 11 of the empower word: 0x0230 gives level 2.
        // Level 0 adds nothing and is not looked up.
        const int level = (empower >> 8) & 0xF;
        const int64_t extra = level != 0 ? skill->sdi_Empow(I::kEmpowDelay, level) : 0;
        const int64_t keep = ItemActions(caster, skill, 2, target, ownMs);
        int64_t bonus = 0;
        if (GroupOf(skill, kKeepGroup)) {
            // The passive rate works on the time after item actions and empower. With keep 60000,
            // extra 5000 and a rate of 100 the bonus is 6500 and the total 71500 ms.
            const int64_t t = extra + keep;
            const int64_t passive = CombatValues::cv_Container(&caster).PassiveKeepTimeRate;
            // From one hour up the time is cut to whole seconds before multiplying: 7,200,500 ms
            // at a rate of 100 gives 720,000.
            bonus = t < 3600000 ? passive * t / 1000 : passive * (t / 1000);
        }
        const uint32_t total = ClampU32(keep + bonus + extra);
        // The shown time follows the same one-hour split. With the neutral rate it equals the
        // total below an hour, and above that it loses the part under a second.
        const uint32_t shown = ClampU32(total < 3600000 ? int64_t(RateKind(4)) * total / 1000
                                                        : int64_t(RateKind(4)) * (total / 1000));
        // The sub-state's own time when nothing lengthened it.
        const uint32_t asked = total == ownMs ? 0 : total;
        if (states.so_AbnormalState_SetByIndex(*target, &caster, index, uint32_t(std::max(s.arg1, 0)), true, asked,
                                               shown, 5))
            any = true;
    }
    return any;
}

void smo_Dispel(Object& caster, const SkillDataIndex* skill, uint16_t empower, Object& target) {
    (void)empower;
    // Kinds 8 and 9 are the ones that cure and dispel. Others leave here, so smo_SkillBlast can
    // call this without looking at the kind.
    const int32_t kind = skill->sdi_SkillKind();
    if (kind != 8 && kind != 9) return;
    combat::ObjectOps& ops = combat::ObjectOps::Of(caster);
    uint64_t mask = 0;
    // The mask chooses what so_Dispel may take off. Enemies and friends get different bits, and
    // for friends the kind decides between a fixed pair and a choice by specials.
    if (ops.so_mobile_IsEnemy(caster, &target)) {
        if (skill->sdi_HasSpecial(35)) {
            // Only a state 95 that this caster set.
            abstate::AbstateFound found;
            if (abstate::ObjectOps::Of(target).asl_Find(target, 95, &found)) mask = 0x100;
        } else {
            mask = skill->sdi_HasSpecial(27) ? 0x200 : 2;
        }
    } else if (kind == 8) {
        // These are the two bits that specials 23 (8) and 22 (0x10) give one by one in the branch
        // below.
        mask = 0x18;
    } else {
        // The bits add up: a skill with specials 20 and 21 gives 4 | 0x20 = 0x24. With none of the
        // five the mask is 0.
        mask = (skill->sdi_HasSpecial(20) ? 4 : 0) | (skill->sdi_HasSpecial(23) ? 8 : 0) |
               (skill->sdi_HasSpecial(22) ? 0x10 : 0) | (skill->sdi_HasSpecial(21) ? 0x20 : 0) |
               (skill->sdi_HasSpecial(48) ? 0x400 : 0);
    }
    ops.so_SkillCure(caster, &target, skill);
    ops.so_Dispel(caster, &target, skill, mask);
    // Cure and dispel have taken place by now. A full buffer only means there is no slot left to
    // mark.
    if (g_SkillResultBuffer.Full()) return;
    SkillResult& r = g_SkillResultBuffer.Current();
    // Marks the slot in use without advancing the count, which the caller does. Setting the target
    // also makes a single blast store its record, since that step tests for it.
    r.target = &target;
    r.stateSet = 1;
    r.resisted = 0;
}

void smo_SkillBlast(Object& caster, const SkillDataIndex* skill, Object& target, uint16_t empower, int32_t counter,
                    const BlastEntry* entry, int32_t chainLink, int32_t rate) {
    // Works on one target in fixed order: refusals, hit roll, heal or damage, side effects, then
    // states and the record. A counter of 0 or more skips the roll and serves as the base damage.
    // The entry gives the target's damage share and hit index; an index below 0 means a single
    // blast, 0 and up a hit of a multi-hit skill.
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_SkillBlast");
    SkillResultBuffer& buffer = g_SkillResultBuffer;
    Object& T = target;
    Object& C = caster;
    // 1. who takes the blast at all
    if (buffer.Full() || skill == nullptr || skill->SkillInfo == nullptr || !TakesSkillEffects(T)) return;
    if (Holds(T, skillcast::kShield) || Holds(T, skillcast::kBarred)) return;
    // Asked only for targets that have a mob id. The second argument tells who attacks: 2 for a
    // caster without a mob id, 1 for one with it.
    if (T.so_GetMobID() != 0xFFFF && !g_MobDataBox.mdb_CanIKill(T.so_GetMobID(), C.so_GetMobID() == 0xFFFF ? 2 : 1))
        return;
    // The target joins the sender's list before the later refusals, so the list can hold more
    // targets than the buffer has records.
    g_SkillDamageSender.targets.push_back({T.so_OwnHandle(), entry != nullptr ? entry->damageRate : 1000});
    // 3. sub-layer
    if (const FieldStateRecord* fs = T.so_GetFieldState(); fs != nullptr && fs->subLayer != 0)
        if (!skill->sdi_HasSpecial(27) || fs->subLayer != 1) return;
    // 4. a revive skill only offers revival
    if (skill->sdi_HasSpecial(12)) {
        OfferRevival(T);
        ++buffer.count;
        return;
    }
    // The dead are turned away only after the revive branch above, which has to reach them.
    if (T.so_GetMode() == 3 || T.so_IsDead()) return;
    normal_attack::so_MarkBattle(C);
    normal_attack::so_MarkBattle(T);
    // The HP before the blast, with negative values read as 0. The recorded HP in the steps below
    // comes from this one reading; special 72 reads it anew.
    const int64_t hp0 = std::max(T.so_GetHP(), 0);
    SkillResult& r = buffer.Current();
    r.ClearFlags();

    // A copy of the caster's position. The damage arguments take its address, so it must outlive
    // both of them.
    LocationRecord origin = *C.so_GetLocation();
    const int32_t element[3] = {entry != nullptr ? entry->hitIndex : -1, entry != nullptr ? entry->damageRate : 1000,
                                entry != nullptr ? entry->hitFlag : 0};
    DamageArgument D(&C, &T, skill, &empower, &origin);
    // A skill without engagement rules gets the always-hit rules, so the pointer can be used below
    // without a null test.
    const RulesOfEngagement* rules = skill->Engagement != nullptr ? skill->Engagement : &RulesOfEngagements::g_AlwaysHit;

    // 9. the hit roll
    if (counter < 0) {
        const uint32_t chance = uint32_t(int64_t(rules->roe_HitRate(D)) + (RateKind(13) - 1000));
        // One roll faces both rates, so the lower one decides. With a hit rate of 900 and an item
        // rate of 850, a roll of 870 passes the first test, fails the second and misses.
        const uint32_t roll = Roll();
        const bool hit = roll <= chance && double(roll) <= rules->roe_ItemNotEvadeRate(D);
        if (!hit) {
            // A miss gets a complete record of its own with the HP unchanged, sent with an aggro
            // of 0.
            r = SkillResult{};
            r.target = &T;
            r.hpAfter = uint32_t(hp0);
            r.missed = 1;
            r.shielded = D.Shielded;
            g_SkillDamageSender.sds_TemplateStore(C, r, 0, 1000, 0, 0);
            ++buffer.count;
            // The damage is worked out on a fresh argument, as D has been through the hit roll. It
            // serves reflection alone: the target loses nothing, yet the caster can still be
            // struck by a share of it.
            DamageArgument again(&C, &T, skill, &empower, &origin);
            Reflect(C, T, rules->roe_CalcDamage(again));
            return;
        }
    }
    // Without an entry the call is just the hit roll: a miss has stored its record above, and a
    // landed hit leaves none.
    if (entry == nullptr) return;
    // 11. a state removed on the first hit
    if (skill->sdi_HasSpecial(65) && entry->hitIndex <= 0) {
        // The special holds a state id, which must become an index first; a negative index means
        // the id is unknown. A hit index of 0 or below covers a single blast and the first of
        // several hits, so later hits do not repeat the removal.
        const int32_t index = abstate::service().asd_IndexOfID(uint16_t(skill->sdi_SpecialValue(65)));
        if (index >= 0 && Holds(T, uint16_t(index))) {
            abstate::ObjectOps& held = abstate::ObjectOps::Of(T);
            held.so_AbnormalState_Reset(T, uint16_t(index));
            held.so_ResetAbstateBit(T, uint16_t(index));
            held.so_AbnormalState_BroadcastReset(T, uint16_t(index));
        }
    }

    // 12. the record, aggro and hate
    r = SkillResult{};
    const bool player = C.so_ObjectType() == ObjectKind::Player;
    const int32_t aggro63 = I::sdi_Read<int32_t>(skill->ServerInfo, 63);
    const int32_t aggro67 = I::sdi_Read<int32_t>(skill->ServerInfo, 67);
    // A player's skill with either column set gets 1 more: columns 0 and 50 give 51. With both at
    // 0 the aggro stays 0.
    const int32_t aggro = Clamp32(int64_t(aggro67) + (player && (aggro63 != 0 || aggro67 != 0) ? 1 : 0));
    const int32_t hate =
        Clamp32(ItemActions(C, skill, 5, &T, int64_t(aggro63) + (RateKind(12) - 1000)));
    // Splits the two steps below: the heal needs this to be false, the damage needs it to be true.
    const bool enemy = combat::ObjectOps::Of(C).so_mobile_ICanDamageTo(C, &T, "smo_SkillBlast");
    int64_t casterHeal = 0, killHeal = 0, dealt = 0;

    // 13. heal
    if (skill->sdi_SpecialValue(1) > 0 && skill->sdi_HasSpecial(1) && !T.so_IsDead() && !enemy) {
        const int64_t h = ItemActions(C, skill, 11, &T, skill->sdi_SpecialValue(1));
        // The parts come in order: items, set rate, empower, passive. A heal of 1000 with 50 from
        // empower and a passive rate of 100 gives 1050 + 105 = 1155, so the passive also raises
        // the empower part.
        int64_t heal = std::max<int64_t>(h, 0) * RateKind(1) / 1000;
        const int level = empower & 0xF;
        if (level != 0) heal += skill->sdi_Empow(I::kEmpowPower, level);
        if (GroupOf(skill, kHealGroup)) heal += heal * CombatValues::cv_Container(&C).PassiveHealRate / 1000;
        heal = std::clamp<int64_t>(heal, 0, INT32_MAX);
        r.target = &T;
        r.heal = 1;
        r.value = int32_t(heal);
        r.hpAfter = ClampU32(hp0 + heal);
        // The monsters fighting the healed one turn on the healer.
        if (heal > 0) MobService::Get().rr_WriteAggroReport(T, C, int32_t(heal), 1000);
    } else {
        r.hpAfter = uint32_t(hp0);
    }

    // 14. the rules
    if (CastToOrvelMob(&T) != nullptr && MobTypeWord(T) == 16 && skill->sdi_TargetType() == 8)
        rules = &RulesOfEngagements::g_HealAttack;

    // 15. damage
    if (rules->roe_CanDamage(D) && enemy) {
        // Marked as damage up front; a share of 0 or a turned hit takes the mark back below. The
        // rates and the blast element must be in D before the argument load and the damage
        // calculation.
        r.damage = 1;
        D.BlastElement = element;
        D.AttackRate = rate;
        D.DamageRate = 1000;
        skill_extras::mdt_ArgumentLoad(D);
        const int64_t base = counter >= 0 ? counter : std::max(rules->roe_CalcDamage(D), 0);
        const int64_t d1 = base * RateKind(2) / 1000;
        const int32_t share = entry->damageRate;
        // The target's share is in thousandths. A base of 3 at a share of 200 would round to 0 and
        // is lifted to 1, while a share of 0 takes the damage mark away.
        int64_t d = d1 * share / 1000;
        if (d1 != 0 && d == 0) {
            if (share > 0)
                d = 1;
            else
                r.damage = 0;
        }
        if (skill->sdi_HasSpecial(57)) {
            const int64_t m = MaxHPOf(T);
            const int64_t s57 = skill->sdi_SpecialValue(57);
            // A value of 0 adds nothing: the bonus divides by it.
            if (m != 0 && s57 != 0) {
                // The missing part of the maximum HP in thousandths: 400 of 1000 HP left gives
                // 600. HP above the maximum counts as nothing missing.
                const int64_t lost = std::max<int64_t>(m - hp0, 0) * 1000 / m;
                const int64_t t = lost * s57 / 1000;
                d = d + t * d / s57;
            }
        }
        if (skill->sdi_HasSpecial(54)) {
            // Damage falls with the place in the chain. A value of 100 at link 3 takes 300
            // thousandths, so 500 becomes 350; with special 55 at 250 the cut stops there and
            // leaves 375. Link 0 loses nothing.
            int64_t f = int64_t(skill->sdi_SpecialValue(54)) * chainLink;
            if (skill->sdi_HasSpecial(55)) f = std::min<int64_t>(f, skill->sdi_SpecialValue(55));
            d = d - f * d / 1000;
        }
        // The caster has to land beside the target first. When the jump fails the blast ends here,
        // before a record is stored.
        if (skill->sdi_HasSpecial(58) && !smo_JumpTo(C, *T.so_GetLocation(), skill, &C)) return;
        if (skill->sdi_HasSpecial(7) && CastToOrvelMob(&T) != nullptr && MobTypeWord(T) == 5)
            d = d + int64_t(skill->sdi_SpecialValue(7)) * d / 1000;
        d = std::clamp<int64_t>(d, 0, INT32_MAX);
        Reflect(C, T, d);
        if (C.so_GetFieldMap() == nullptr || C.so_IsDead()) return;  // the reflection killed the caster
        // One chance in thousandths serves both heals, each with its own roll. Without special 17
        // it is 0, and the special 11 roll below cannot succeed either.
        const int64_t chance = int64_t(skill->sdi_HasSpecial(17) ? skill->sdi_SpecialValue(17) : 0) + (RateKind(13) - 1000);
        if (skill->sdi_HasSpecial(17) && int64_t(Roll()) < chance) {
            casterHeal = int64_t(std::max(skill->sdi_SpecialValue(10), 0)) * RateKind(9) / 1000;
            casterHeal = ItemActions(C, skill, 7, &T, casterHeal);
        }
        const int32_t fixed = normal_attack::SwingOf(C).fixedDamage;
        // A fixed swing damage replaces the whole result. It comes after the reflection, which
        // therefore worked from the calculated amount.
        if (fixed > 0) d = fixed;
        if (skill->sdi_HasSpecial(11) && int64_t(Roll()) < chance)
            killHeal = int64_t(std::max(skill->sdi_SpecialValue(11), 0)) * RateKind(9) / 1000;
        dealt = d;
        r.target = &T;
        r.critical = D.Critical;
        r.missed = D.Missed;
        r.immune = D.Immune;
        r.heal = 0;
        r.resisted = 0;
        // Compared before subtracting, since a hit larger than the HP would wrap in the unsigned
        // field.
        r.hpAfter = uint32_t(hp0 > d ? hp0 - d : 0);
        r.value = int32_t(d);
        if (!T.so_IsDead()) {
            // Rules are compared by address, so a blast switched to the heal-attack rules in step
            // 14 cannot be turned. A turned hit keeps its amount, which is added to the HP instead
            // of taken from it.
            const bool turned = !D.Missed && ((rules == &RulesOfEngagements::g_PhisycalSkill && Holds(T, kHealsPhysical)) ||
                                              (rules == &RulesOfEngagements::g_MagicalSkill && Holds(T, kHealsMagical)));
            if (turned) {
                r.damage = 0;
                r.heal = 1;
                r.hpAfter = ClampU32(hp0 + d);
            } else if (r.hpAfter == 0) {
                if (auto* m = CastToMobileObject(&T)) m->smo_SetDeadFlag(uint8_t(m->smo_GetDeadFlag() | 1));
            }
        } else {
            r.hpAfter = 0;
        }
    }

    // 16. side effects of a landed hit
    if (skill->sdi_HasSpecial(70) && !T.so_IsDead()) smo_JumpTo(T, *C.so_GetLocation(), skill, &C);
    if (skill->sdi_HasSpecial(16))
        combat::ObjectOps::Of(C).so_recoversp(C, uint32_t(std::max(skill->sdi_SpecialValue(16), 0)));
    if (skill->sdi_HasSpecial(6)) {
        // Players lose SP through the points service, other kinds through their own method. Those
        // who have the target selected are told afterwards, so they see the new value.
        const uint32_t lose = uint32_t(std::max(skill->sdi_SpecialValue(6), 0));
        if (auto* p = CastToPlayer(&T))
            points::LoseSP(*p, lose);
        else
            T.so_LoseSP(lose);
        targets::so_ply_Send2WhoTargetMe(T);
    }
    if (skill->sdi_HasSpecial(42)) {
        // Fills in the target, so a single blast whose states are skipped for immunity still gets
        // its record stored.
        r.target = &T;
        SelfState(C, kSelfState1, skill->sdi_SpecialValue(42));
        SelfState(C, kSelfState2, skill->sdi_SpecialValue(42));
    }
    if (skill->sdi_HasSpecial(41)) KeepTimeAdd(C, skill, T, 83, skill->sdi_SpecialValue(41));
    // Eight kinds of state are lengthened, and the item actions run anew for each of them.
    if (skill->sdi_HasSpecial(40))
        for (uint16_t t : {35, 50, 51, 52, 53, 54, 55, 57}) KeepTimeAdd(C, skill, T, t, skill->sdi_SpecialValue(40));
    if (skill->sdi_HasSpecial(44)) KeepTimeAdd(C, skill, T, 33, skill->sdi_SpecialValue(44));

    abstate::ObjectOps& states = abstate::ObjectOps::Of(T);
    if (entry->hitIndex >= 0) {
        // 17. a hit of a multi-hit skill
        if (!Holds(T, skillcast::kBarred) && !Holds(T, skillcast::kShield)) {
            for (const StateSlot& s : entry->states) {
                // These states come from the entry, not from the skill row. The index is tested
                // first, so an empty slot uses up no roll.
                if (s.index >= abstate::kAbstateCount || int64_t(Roll()) >= int64_t(s.value)) continue;
                const uint16_t index = uint16_t(s.index);
                uint32_t ownMs = 0;
                if (!states.asd_StateTime(index, &ownMs)) {
                    g_Assert.ac_AssertFail("BattleObjectGroup::BattleObject::bo_Routine : Invalid abstateidx", int(index));
                    continue;
                }
                if (states.so_AbnormalState_Resist(T, index)) {
                    r.resisted = 1;
                    continue;
                }
                const int level = (empower >> 8) & 0xF;
                const int64_t extra = level != 0 ? skill->sdi_Empow(I::kEmpowDelay, level) : 0;
                const int64_t keep = ItemActions(C, skill, 2, &T, ownMs);
                // Unlike so_SkillEnchant, a multi-hit adds just the item and empower times, with
                // no passive bonus.
                const uint32_t total = ClampU32(keep + extra);
                if (states.so_AbnormalState_SetByIndex(T, &C, index, uint32_t(std::max(s.strength, 0)), true,
                                                       total == ownMs ? 0 : total, total, 5))
                    r.stateSet = 1;
            }
        }
        smo_Dispel(C, skill, empower, T);
        if (!rules->roe_CanDamage(D)) mob::ObjectOps::Of(T).so_mob_AppendAggro(T, &C, aggro);
        // The item actions run on the first hit, so a skill of five hits raises them once per
        // target.
        if (entry->hitIndex == 0) TargetItemActions(C, skill, T);
        g_SkillDamageSender.sds_TemplateStore(C, r, aggro, hate, ClampU32(casterHeal), ClampU32(killHeal));
        ++buffer.count;
        return;
    }

    // 18. a single blast
    if (!D.Immune) {
        uint8_t resisted = 0;
        if (so_SkillEnchant(C, &T, skill, empower, &resisted)) r.stateSet = 1;
        // Set even when no state took hold, so a blast without damage or heal is still recorded.
        r.target = &T;
        r.resisted = resisted;
    }
    smo_Dispel(C, skill, empower, T);
    smo_Dispel(C, skill, empower, T);
    TargetItemActions(C, skill, T);
    if (skill->sdi_HasSpecial(72)) {
        const int64_t m = MaxHPOf(T);
        const int64_t hp = std::max(T.so_GetHP(), 0);
        // The value is in thousandths of the maximum HP, except 999, which means the maximum less
        // 1. With 300 HP left a result of 500 is cut to 299 and 1 HP stays; a target at 1 HP still
        // takes 1.
        int64_t d = skill->sdi_SpecialValue(72) == 999 ? m - 1 : m * skill->sdi_SpecialValue(72) / 1000;
        if (hp <= d) d = hp - 1;
        if (d <= 0) d = 1;
        r.value = Clamp32(d);
        r.hpAfter = ClampU32(hp - d);
        casterHeal = casterHeal + d;
        // Builds on the damage kept from step 15: 400 dealt at a value of 250 gives 100, and the
        // amount taken here is added.
        killHeal = (skill->sdi_HasSpecial(11) ? int64_t(skill->sdi_SpecialValue(11)) * dealt / 1000 : 0) + d;
    }
    // A blast that named no target stores nothing and leaves the count alone, so its slot is free
    // for the next one.
    if (r.target != nullptr) {
        g_SkillDamageSender.sds_TemplateStore(C, r, aggro, hate, ClampU32(casterHeal), ClampU32(killHeal));
        ++buffer.count;
    }
}

} // namespace skillblast
