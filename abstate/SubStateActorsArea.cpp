// The actors that act on their holder's surroundings or over time: damage and
// healing over time, range damage, bombs, the end-of-state effects, dispel,
// party recharge and the time attack.
#include <algorithm>
#include <limits>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstatePackets.h"
#include "abstate/AbstateService.h"
#include "abstate/SubStateActors.h"
#include "combat/CombatService.h"
#include "combat/MagicField.h"
#include "combat/SkillDataBox.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "social/SocialService.h"
#include "world/AxialListVisitors.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace AbnormalStateContainer {

using namespace actor;

namespace {

// Index handed to DealOverTime by the end effects and the bomb; the periodic ticks pass the index
// of their own state instead.
constexpr uint16_t kActorNoIndexShown = 792;

abstate::ObjectOps& ActorOps(OrvelObject& o) { return abstate::ObjectOps::Of(o); }

// Negative amounts become 0 and amounts past the int32 maximum stop there: -5 gives 0, and
// 3,000,000,000 gives 2,147,483,647.
int32_t ClampToInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// The unsigned amount widens to 64 bits on its way into ClampToInt, so a value above the int32
// maximum is capped instead of turning negative. The attacker may be null, as it is for end-effect
// damage. When dealt is given, the call receives it to report the damage done.
void DealOverTime(OrvelObject& target, OrvelObject* attacker, uint32_t amount, uint16_t index, bool shown,
                  int32_t* dealt = nullptr) {
    ActorOps(target).so_mobile_DamageOverTime(target, attacker, ClampToInt(amount), index, shown, dealt);
}

// The world's range scans around an object: within range of it, the object
// itself visited too (the scan's own test may leave it out).
void ScanAround(OrvelObject& centre, AxialListNearScan& scan, int32_t range) {
    // A negative range must become 0 before the cast: -1 would otherwise turn into 4,294,967,295
    // and take in far too much.
    centre.so_ScanAroundMe(&scan, uint32_t(std::max(range, 0)));
}

// Objects the centre counts as friends: not its enemies.
class NearScanFriend : public AxialListNearScan {
public:
    explicit NearScanFriend(OrvelObject* centre) : centre_(centre) {}
    bool alns_ValidObject(OrvelObject* o) override {
        // With a null centre the filter accepts nothing, so the scan stays empty.
        return centre_ != nullptr && o != nullptr && !combat::ObjectOps::Of(*centre_).so_mobile_IsEnemy(*centre_, o);
    }

private:
    // Not owned. The scans here are locals that end with the function that made them, so the
    // centre only has to outlive that call.
    OrvelObject* centre_;
};

// Friends of the centre that the caster may hit as enemies.
class NearScanCenterFriendCasterEnemy : public AxialListNearScan {
public:
    NearScanCenterFriendCasterEnemy(OrvelObject* centre, OrvelObject* caster) : centre_(centre), caster_(caster) {}
    bool alns_ValidObject(OrvelObject* o) override {
        // Passed to both damage checks as the name of the place that asks.
        static const char* const kWhere = "AxialListNearScanCenterFriendCasterEnemy::alns_ValidObject";
        if (centre_ == nullptr || caster_ == nullptr || o == nullptr) return false;
        combat::ObjectOps& centre = combat::ObjectOps::Of(*centre_);
        combat::ObjectOps& caster = combat::ObjectOps::Of(*caster_);
        // An object passes when three tests agree: the centre cannot damage it, the caster can,
        // and the caster counts it as an enemy. The bomb uses this to reach those standing with
        // its holder without touching the caster's own side.
        return !centre.so_mobile_ICanDamageTo(*centre_, o, kWhere) && caster.so_mobile_ICanDamageTo(*caster_, o, kWhere) &&
               caster.so_mobile_IsEnemy(*caster_, o);
    }

private:
    OrvelObject* centre_;
    OrvelObject* caster_;
};

// The entry of the AbState ID an argument names; logged and null when none.
// The dictionary logs an ID past its largest; an unused ID is logged here the same way.
const AbnormalStateDictionary::AbStateEntry* EntryOfArgument(int32_t id, const char* overText) {
    const AbnormalStateDictionary::AbStateEntry* entry = nullptr;
    // The range is checked before narrowing to 16 bits; otherwise an ID such as 65,537 would wrap
    // to 1 and name a different state.
    if (id >= 0 && id <= 0xFFFF) {
        entry = AbnormalStateDictionary::AbState::as_FromID(uint16_t(id));
        // Callers read row->AbStateIndex without checks of their own, so an entry without a row,
        // or with an index outside the state table, is turned into null here.
        if (entry != nullptr && (entry->row == nullptr || entry->row->AbStateIndex >= abstate::kAbstateCount)) {
            g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromID : Invalid skill id", id);
            entry = nullptr;
        }
    } else {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromID : Invalid skill id", id);
    }
    // Adds the caller's own log line to the one about the ID. SetOnSelf passes null and goes
    // without it.
    if (entry == nullptr && overText != nullptr) g_Assert.ac_AssertFail(overText, id);
    return entry;
}

// The holder gets the state of an AbState ID, being its own caster.
void SetOnSelf(OrvelObject& holder, int32_t id) {
    // An ID that names no state is logged by the lookup and then skipped, so the remaining end
    // effects still run.
    const auto* entry = EntryOfArgument(id, nullptr);
    if (entry != nullptr) ActorOps(holder).so_AbnormalState_SetDefault(holder, &holder, int(entry->row->AbStateIndex), 1, true);
}

// Steps 1-3 of the end effects: a state on the holder, one on everyone
// around it, one on its friends around it.
void DetachSteps(AbstateElementInObject* instance, OrvelObject& holder) {
    // The three steps are independent, and each runs when its key is present: 52 for the holder,
    // 54 for everyone around, 53 for friends. The two area steps share argument 55 as their range;
    // without it they scan with range 0.
    if (Has(instance, 52)) SetOnSelf(holder, Arg(instance, 52));
    if (Has(instance, 54)) {
        AxialListNearScanEnemyorAll all(&holder, 1, 0);
        ScanAround(holder, all, Arg(instance, 55));
        sasa_SetAbstateToArea(instance, &holder, &all, 54);
    }
    if (Has(instance, 53)) {
        NearScanFriend friends(&holder);
        ScanAround(holder, friends, Arg(instance, 55));
        sasa_SetAbstateToArea(instance, &holder, &friends, 53);
    }
}

// Tests only that the object is a mobile object. AreaDamageTick checks for the dead separately.
bool MobileAndLive(OrvelObject& o) { return CastToMobileObject(&o) != nullptr; }

// The flat heal is argument 30 less argument 82. When the two are equal, which includes both being
// absent, argument 47 gives thousandths of the holder's maximum HP instead: 50 with 2,000 maximum
// HP heals 100. The set item rates 1 and 12 then scale the result in thousandths, so rates of
// 1,100 and 1,000 make it 110. Work is in 64 bits, each division drops its fraction, and a
// negative result heals 0.
int32_t HealAmount(AbstateElementInObject* instance, OrvelObject& holder) {
    int64_t amount = int64_t(Arg(instance, 30)) - Arg(instance, 82);
    if (Arg(instance, 30) == Arg(instance, 82)) amount = int64_t(Arg(instance, 47)) * holder.so_GetMaxHP() / 1000;
    amount = amount * instance->setItem.sie_Rate(1) / 1000 * instance->setItem.sie_Rate(12) / 1000;
    return ClampToInt(amount);
}

} // namespace

// --- setting states around ---

namespace actor {

namespace {

// Each state the instance's arguments under key name, by index, in argument order;
// false when the instance has no slot or an argument names no state.
template <class Fn>
bool ForEachStateOfKey(AbstateElementInObject* instance, uint32_t key, const char* noSlotLine, Fn fn) {
    // The arguments come from the slot of the instance's present strength, so the states given can
    // differ from one strength to the next.
    const auto* slot = TheAbstateActorTable().aat_Slot(*instance);
    if (slot == nullptr) {
        g_Assert.ac_AssertFail(noSlotLine, 0);
        return false;
    }
    for (const auto& argument : slot->argument) {
        if (argument.key != key) continue;
        const auto* entry = EntryOfArgument(
            argument.value, "AbnormalStateContainer::SubAbnormalStateActorAreaDamage::sasa_SetAbstateToArea Over Abstate value ");
        // Stops at the first argument that names no state. States handled before it have already
        // been given and stay, so a false result does not mean that nothing happened.
        if (entry == nullptr) return false;
        fn(uint16_t(entry->row->AbStateIndex));
    }
    // Also reached when no argument carries the key; true then means there was nothing to give.
    return true;
}

} // namespace

bool sasa_SetAbstateToArea(AbstateElementInObject* instance, OrvelObject* caster, AxialListNearScan* scan,
                           uint32_t key) {
    if (instance == nullptr || caster == nullptr || scan == nullptr) return false;
    return ForEachStateOfKey(
        instance, key,
        "AbnormalStateContainer::SubAbnormalStateActorAreaDamage::sasa_SetAbstateToArea NULL aeo_GetIndexArgument",
        [&](uint16_t index) {
            for (uint32_t i = 0; i < scan->alns_GetCount(); ++i) {
                OrvelObject* o = scan->alns_GetObject(i);
                // Active holders are passed over, so a repeated pass does not restart the state on
                // them. Unlike the limited form, this one makes no test for the dead.
                if (o == nullptr || ActorOps(*o).so_IsAbstateActive(*o, index)) continue;
                ActorOps(*o).so_AbnormalState_SetDefault(*o, caster, index, 1, true);
            }
        });
}

bool sasa_SetAbstateToArea(AbstateElementInObject* instance, OrvelObject* caster, AxialListNearScan* scan,
                           uint32_t key, uint32_t count, bool refresh) {
    if (instance == nullptr || caster == nullptr || scan == nullptr) return false;
    // Keys 96 and 98 are the tick damage of the normal rules, which is worked out from the attack
    // power and caster value stored in an instance. States handed on by such an instance need
    // those values copied to them.
    const bool keepsPower = Has(instance, 96) || Has(instance, 98);
    return ForEachStateOfKey(
        instance, key, "AbnormalStateContainer::SubAbnormalStateActor::sasa_SetAbstateToArea NULL aeo_GetIndexArgument",
        [&](uint16_t index) {
            // Starts again for each state, so the limit applies per state and not to the whole
            // call: two arguments with the key and a count of 5 can give ten states in all.
            uint32_t given = 0;
            for (uint32_t i = 0; i < scan->alns_GetCount() && (count == 0 || given < count); ++i) {
                OrvelObject* o = scan->alns_GetObject(i);
                if (o == nullptr || InDeadMode(*o) || o->so_IsDead()) continue;
                if (!refresh && ActorOps(*o).so_IsAbstateActive(*o, index)) continue;
                // A refused set does not use up the limit; the next object in the scan gets the
                // chance.
                if (!ActorOps(*o).so_AbnormalState_SetDefault(*o, caster, index, 1, true)) continue;
                ++given;
                abstate::AbstateFound found;
                // The set call reports only success, so the new element is looked up again by
                // index to receive the values. Ticks on the new holder then use the power stored
                // in the original instance.
                if (keepsPower && ActorOps(*o).asl_Find(*o, index, &found) && found.element != nullptr) {
                    found.element->casterValue = instance->casterValue;
                    found.element->attackPower = instance->attackPower;
                }
            }
        });
}

} // namespace actor

// --- damage over time ---

bool SubAbnormalStateActorPoison::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                               uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    // A protected holder ends the pass with false, before any damage and before the base routine.
    if (Untouchable(*holder)) return false;
    OrvelObject* caster = ValidCaster(instance, holder);
    // The caster may be null here and the tick is still dealt, just without an attacker. The
    // holder's own location serves as the origin of the hit. An amount of 0 skips the damage but
    // still goes on to the base routine.
    if (uint32_t amount = DotAmount(instance, *holder, holder->so_GetLocation())) DealOverTime(*holder, caster, amount, index, true);
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

bool SubAbnormalStateActorDisease::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                                uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    if (Untouchable(*holder)) return false;
    OrvelObject* caster = ValidCaster(instance, holder);
    // The amount is raised to at least 1 first and then held to one less than the holder's HP, so
    // the disease does not ask for a killing blow. With 100 HP and an amount of 150, 99 is dealt;
    // with 1 HP the cap gives 0 and no damage is dealt. Swapping the two steps would let the last
    // HP be taken.
    int64_t amount = std::max<int64_t>(int64_t(Arg(instance, 27)) + DotBonus(*holder, *instance), 1);
    amount = std::min<int64_t>(amount, int64_t(holder->so_GetHP()) - 1);
    if (amount > 0) DealOverTime(*holder, caster, uint32_t(amount), index, true);
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

// Targets are kept by handle and found again one by one: a tick that kills
// one may release others before their turn.
int actor::AreaDamageTick(AbstateElementInObject* instance, OrvelObject& caster, const AxialListNearScan& scan,
                   uint16_t index, AbstatePackets::AreaDamageRecord* records) {
    // Both the local handle array and the caller's records hold 30 entries, so the count must be
    // cut before either loop. Targets past the thirtieth in scan order get nothing this tick.
    uint32_t found = scan.alns_GetCount();
    if (found > uint32_t(kAreaDamageTargets)) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::SubAbnormalStateActorAreaDamage::sasa_Routine Max 30 Over :",
                               int(found));
        found = kAreaDamageTargets;
    }
    // All handles are taken before the first damage is dealt, because the scan's pointers may no
    // longer be good once a tick has killed something.
    ObjectHandle handles[kAreaDamageTargets];
    for (uint32_t i = 0; i < found; ++i) {
        handles[i] = scan.alns_GetObject(i)->so_OwnHandle();
        // Records start at zero because the second loop skips targets without writing to them; the
        // zeros are what the report then carries for these.
        records[i] = {};
    }
    for (uint32_t i = 0; i < found; ++i) {
        OrvelObject* o = g_OrvelObjectManager.som_GetObject(handles[i]);
        if (o == nullptr) continue; // released by an earlier tick: its record stays zero
        // Targets earlier in the list may already have taken their damage when this gives up.
        if (!MobileAndLive(*o)) return -1;
        if (Untouchable(*o) || InDeadMode(*o) || o->so_IsDead()) continue;
        // No origin is passed, so the area tick has no angle factor, unlike the single-target tick
        // of the poison.
        const uint32_t amount = DotAmount(instance, *o);
        if (amount == 0) continue;
        int32_t dealt = 0;
        // Dealt without being shown singly, since the caller broadcasts all the records together.
        // HP is read after this call so that the record holds what is left.
        DealOverTime(*o, &caster, amount, index, false, &dealt);
        records[i].handle = handles[i];
        records[i].hp = uint32_t(std::max(o->so_GetHP(), 0));
        records[i].damage = uint32_t(std::max(dealt, 0));
        records[i].sequence = CastToMobileObject(o)->smo_NextPointSequence();
    }
    // Counts the records, including those left at zero, and not the targets that were hit.
    return int(found);
}

bool SubAbnormalStateActorAreaDamage::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                                   uint16_t index) {
    FUNCTION_TRACE("AbnormalStateContainer::SubAbnormalStateActorAreaDamage::sasa_Routine");
    if (instance == nullptr || holder == nullptr) return false;
    const int32_t range = Arg(instance, 55);
    // Without a range the state works as a plain poison on its holder. With one, the effect is
    // centred on the caster and the holder takes no special part.
    if (range == 0) return SubAbnormalStateActorPoison::sasa_Routine(instance, holder, index);
    OrvelObject* caster = SameCaster(instance);
    // With the caster gone there is no centre to scan around, so this pass has no area effect and
    // goes straight to the base routine.
    if (caster == nullptr) return SubAbnormalStateActor::sasa_Routine(instance, holder, index);

    // Key 54 turns the pass into one that hands out states; the damage part below is not reached.
    if (Has(instance, 54)) {
        AxialListNearScanEnemyorAll enemies(caster, 0, 1);
        ScanAround(*caster, enemies, range);
        // Argument 97 chooses the form. Below 1, all found objects not yet holding the state get
        // it; from 1 up, at most that many living objects get it, and present holders are
        // refreshed.
        if (Arg(instance, 97) < 1)
            sasa_SetAbstateToArea(instance, caster, &enemies, 54);
        else
            sasa_SetAbstateToArea(instance, caster, &enemies, 54, uint32_t(Arg(instance, 97)), true);
        return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
    }
    const bool everyone = Has(instance, 64) || Has(instance, 66);
    // Key 64 widens the scan to everyone; key 66 does so too and also sets the last flag. The
    // flags are therefore 0 and 0 with neither key, 1 and 0 with 64 alone, and 1 and 1 with 66.
    AxialListNearScanEnemyorAll scan(caster, everyone ? 1 : 0, Has(instance, 66) ? 1 : 0);
    ScanAround(*caster, scan, range);
    AbstatePackets::AreaDamageRecord records[kAreaDamageTargets];
    const int kept = AreaDamageTick(instance, *caster, scan, index, records);
    // A negative count must not reach the broadcast; the pass fails without a report.
    if (kept < 0) return false;
    AbstatePackets::BroadcastAreaDamage(*caster, index, records, kept);
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

// --- healing over time ---

bool SubAbnormalStateActorHPHeal::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                               uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    // A null caster does not stop the heal; the holder is then healed with no healer named.
    OrvelObject* caster = ValidCaster(instance, holder);
    ActorOps(*holder).so_mobile_HPHealOverTime(*holder, caster, HealAmount(instance, *holder), index);
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

bool SubAbnormalStateActorSPHeal::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                               uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    OrvelObject* caster = ValidCaster(instance, holder);
    // SP takes argument 30 as it stands: neither argument 82 nor the set item rates apply, and a
    // negative value heals 0.
    ActorOps(*holder).so_mobile_SPHealOverTime(*holder, caster, std::max(Arg(instance, 30), 0));
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

bool SubAbnormalStateActorHPSPHeal::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                                 uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    OrvelObject* caster = ValidCaster(instance, holder);
    // One argument 30 feeds both heals, but only the HP part is reduced by argument 82 and scaled
    // by the rates. With 500, 100 and rates of 1,200 and 1,000, the holder gets 480 HP and 500 SP.
    // There is no fallback to a share of maximum HP as in HealAmount.
    int64_t hp = (int64_t(Arg(instance, 30)) - Arg(instance, 82)) * instance->setItem.sie_Rate(1) / 1000 *
                 instance->setItem.sie_Rate(12) / 1000;
    ActorOps(*holder).so_mobile_HPHealOverTime(*holder, caster, ClampToInt(hp), index);
    ActorOps(*holder).so_mobile_SPHealOverTime(*holder, caster, std::max(Arg(instance, 30), 0));
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

// --- the holder itself ---

void SubAbnormalStateMaxHP::sasa_AfterEnchant(OrvelObject* holder) {
    if (holder == nullptr || holder->so_GetMode() == 0) return;
    // A player's parameters are recalculated before the call to the surroundings, which would
    // otherwise run on the old ones. Other holders go straight to that call.
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(holder)) PlayerParameter::so_RecalcAbstateParam(*player);
    holder->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), holder->so_GetLocation(), 0, nullptr,
                                 &OrvelObject::so_ply_Send2WhoTargetMe, false, kNoObject);
}

bool SubAbnormalStateFear::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) {
    (void)instance, (void)index;
    // Sets the fear again on each pass, and the method returns true without running the base
    // routine.
    if (auto* mobile = CastToMobileObject(holder)) mobile->smo_SetFear(true);
    return true;
}

void SubAbnormalStateActorSelfRevive::sasa_Act_Killed(OrvelObject* holder, AbstateElementInObject* instance) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(holder);
    if (player == nullptr || instance == nullptr) return;
    // Nothing is revived here: the death only leaves a mark and the rate from argument 40 in the
    // player's state for later use.
    if (auto* state = player->so_FeatureState<PlayerState>(ObjectFeature::Player)) {
        state->selfRevive = 1;
        state->selfReviveRate = Arg(instance, 40);
    }
}

void SubAbnormalStateActorPartyRecharge::sasa_Act_Killed(OrvelObject* holder, AbstateElementInObject* instance) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(holder);
    if (player == nullptr || instance == nullptr) return;
    const uint16_t partyNo = player::ObjectOps::Of(*holder).so_GetPartyNo(*holder);
    // Having no party is normal and passes silently; a number past the party table is logged, and
    // must be caught before it is used to look up the party.
    if (partyNo == party::kNoParty) return;
    if (partyNo >= party::kPartyCount) {
        g_Assert.ac_AssertFail("SubAbnormalStateActorPartyRecharge::sasa_Act_Killed : Too large party handle",
                               int(partyNo));
        return;
    }
    SocialService& social = SocialService::Get();
    const int members = social.pm_GetParty(partyNo).memberCount;
    // A party of one has nobody else to recharge and counts as invalid here, as does a member
    // count above the maximum.
    if (members < 2 || members > party::kMaxMembers) {
        g_Assert.ac_AssertFail("SubAbnormalStateActorPartyRecharge::sasa_Act_Killed : Invalid party member number",
                               members);
        return;
    }
    // Argument 24 scaled by set item rate 9 in thousandths: 200 at a rate of 1,500 gives 300. The
    // product is formed in 64 bits and clamped to the range from 0 to the int32 maximum.
    const uint32_t amount =
        uint32_t(std::clamp<int64_t>(int64_t(Arg(instance, 24)) * instance->setItem.sie_Rate(9) / 1000, 0,
                                     std::numeric_limits<int32_t>::max()));
    for (int n = 0; n < members; ++n) {
        OrvelObjectClass::OrvelPlayer* member = CastToPlayer(social.pm_FindMember(partyNo, n));
        if (member == nullptr) continue;
        const uint8_t mode = member->so_GetMode();
        // Members in mode 0 or dead are left out, as are those 1,000 units or more from the fallen
        // holder; the distances are compared squared. A holder already in mode 3 is left out by
        // the same test.
        if (mode == 0 || mode == 3 || DistanceSquared(*member, *holder) >= 1'000'000) continue;
        points::so_ply_PartyRecharge(*member, amount);
    }
}

// Struck while at strength 1: the state starts again at strength 2, lasting
// its rest time shortened by strength 2's argument 51.
void SubAbnormalStateActerTimeAttack::sasa_Act_LastDamegeInterceptByDef(OrvelObject* holder,
                                                                        AbstateElementInObject* instance,
                                                                        uint32_t& damage) {
    (void)damage;
    // From strength 2 on nothing happens, so later hits cannot shorten the state a second time.
    if (holder == nullptr || instance == nullptr || instance->strength >= 2) return;
    const AbstateActorRow* row = TheAbstateActorTable().aat_Row(instance->abstateIndex);
    if (row == nullptr || row->entry == nullptr) return;
    const uint16_t index = uint16_t(instance->abstateIndex);
    const uint32_t now = ServerTick::Now();
    // The rest time must be read before aeo_Set below restarts the instance.
    const uint32_t oldRest = instance->aeo_GetRestTime(now);
    int64_t r = AbnormalStateDictionary::GetAbStateArgument(row->entry->slot[2], 51);
    // A missing or negative divisor counts as 1,000, which leaves the time nearly unchanged: only
    // the part below a full second is lost.
    if (r <= 0) r = 1000;
    AbstateSetArgs a;
    a.caster = instance->aeo_GetCaster();
    a.index = index;
    a.strength = 2;
    a.entry = row->entry;
    a.start = now;
    a.restCount = instance->restCount;
    a.keepRestCount = true;
    a.sourceKind = 9;
    // A keep of 0 would mean the sub-state's own time: what rounds to 0 keeps 1 ms.
    a.keepMs = uint32_t(std::clamp<int64_t>(int64_t(oldRest) / r * 1000, 1, 0xFFFFFFFEll));
    // If the instance refuses the new values, neither the bit nor the messages may follow, or
    // clients would be told of a change that did not happen.
    if (!instance->aeo_Set(a, holder)) return;
    abstate::ObjectOps& ops = ActorOps(*holder);
    ops.so_SetAbstateBit(*holder, index);
    ops.so_AbnormalState_BroadcastSet(*holder, index, oldRest, 2);
    ops.so_AbnormalState_Inform(*holder, index, oldRest, false);
}

// --- end effects ---

void SubAbnormalStateActorDetachProcess::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr || holder == nullptr) return;
    // Non-zero endFlags suppress the end effects, but the base detach below still runs.
    if (instance->endFlags == 0) {
        DetachSteps(instance, *holder);
        // Two shares in thousandths are added: argument 57 of maximum HP and argument 106 of the
        // HP left after the steps above. With 2,000 maximum HP, 800 left and arguments of 100 and
        // 250, that is 200 + 200 = 400.
        const int64_t damage = int64_t(holder->so_GetMaxHP()) * uint16_t(Arg(instance, 57)) / 1000 +
                               int64_t(std::max(holder->so_GetHP(), 0)) * std::max(Arg(instance, 106), 0) / 1000;
        // Dealt with no attacker, so the caster is not named as the source.
        if (damage > 0) DealOverTime(*holder, nullptr, uint32_t(std::min<int64_t>(damage, INT32_MAX)), kActorNoIndexShown, true);
    }
    SubAbnormalStateActor::sasa_DetachObject(instance, holder);
}

void SubAbnormalStateActorExpUpRate::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    // Only the three state steps run here: no end damage, and no call to the base detach.
    if (instance != nullptr && holder != nullptr && instance->endFlags == 0) DetachSteps(instance, *holder);
}

void SubAbnormalStateActorDropUpRate::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    // Follows the same path as the experience rate state: the steps run when endFlags is 0, and
    // the base detach is not called.
    if (instance != nullptr && holder != nullptr && instance->endFlags == 0) DetachSteps(instance, *holder);
}

// --- bomb ---

bool SubAbnormalStateActorBomb::sasa_ReSet(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr || holder == nullptr) return false;
    // A false result tells sasa_DetachObject that the bomb did not go off. Because the dead are
    // turned away here, finding the holder dead further down means that it died during this call.
    if (InDeadMode(*holder) || Untouchable(*holder)) return false;
    OrvelObject* caster = SameCaster(instance);
    // Physical and magical shares are added in 64 bits, so two large amounts cannot wrap around
    // before the cap. A share whose key is absent adds 0.
    const uint64_t damage = uint64_t(RulesTickDamage(instance, *holder, 96, holder->so_GetLocation())) +
                           RulesTickDamage(instance, *holder, 98, holder->so_GetLocation());
    DealOverTime(*holder, caster, uint32_t(std::min<uint64_t>(damage, INT32_MAX)), kActorNoIndexShown, true);
    // Looked up again because the damage just dealt may have changed or released the caster.
    caster = SameCaster(instance);
    // The bomb spreads states only when its damage killed the holder and the caster is still in
    // play. Otherwise it has still gone off, hence true.
    if (caster == nullptr || OutOfPlay(*caster) || !InDeadMode(*holder)) return true;
    // Argument 55 is halved before it serves as the scan range: 300 reaches 150.
    const int32_t range = Arg(instance, 55) / 2;
    const uint32_t count = uint32_t(std::max(Arg(instance, 97), 0));
    if (Has(instance, 54)) {
        AxialListNearScanEnemyorAll all(holder, 1, 0);
        ScanAround(*holder, all, range);
        // The sort must come before the states are given, since the limit takes objects from the
        // front of the list. A count of 0 means no limit.
        all.alns_Sort();
        sasa_SetAbstateToArea(instance, caster, &all, 54, count, false);
    }
    if (Has(instance, 53)) {
        // Key 53 picks targets from both points of view: friends of the holder that the caster may
        // hit.
        NearScanCenterFriendCasterEnemy near(holder, caster);
        ScanAround(*holder, near, range);
        near.alns_Sort();
        sasa_SetAbstateToArea(instance, caster, &near, 53, count, false);
    }
    return true;
}

void SubAbnormalStateActorBomb::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    // With endFlags set the bomb neither goes off nor reaches the base detach.
    if (instance == nullptr || holder == nullptr || instance->endFlags != 0) return;
    if (InDeadMode(*holder) || Untouchable(*holder)) return;
    // Ending sets the bomb off through the same method as setting it again; the base detach
    // follows only when it did go off.
    if (sasa_ReSet(instance, holder)) SubAbnormalStateActor::sasa_DetachObject(instance, holder);
}

// --- dispel ---

void SubAbnormalStateActorDispel::sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    SubAbnormalStateActor::sasa_AttachObject(instance, holder);
    if (instance == nullptr || holder == nullptr) return;
    AbstateListInObject* list = AbstateListOf(*holder);
    if (list == nullptr) return;
    // Each argument opens one class of states to removal: 31 for kind 4, 32 for kind 3, 33 for
    // kind 5, and 116 for resist type 2 of whatever kind. Their values are not read, only their
    // presence.
    const bool kind4 = Has(instance, 31), kind3 = Has(instance, 32), kind5 = Has(instance, 33),
               resist2 = Has(instance, 116);
    if (!kind4 && !kind3 && !kind5 && !resist2) return;
    // Indexes are collected first and reset afterwards, because a reset changes the list that the
    // loop is walking through.
    uint16_t doomed[AbstateListInObject::kCapacity];
    int n = 0;
    for (int i = 0; i < list->asl_Count(); ++i) {
        AbstateElementInObject* e = list->asl_At(i);
        // The dispel must skip its own instance, or it could remove itself while it is being
        // attached.
        if (e == nullptr || e == instance || e->aeo_IsEmpty()) continue;
        const auto* entry = AbnormalStateDictionary::AbState::as_FromIndex(int(e->abstateIndex));
        if (entry == nullptr || entry->row == nullptr) continue;
        const uint32_t kind = entry->row->StateKind;
        if ((kind4 && kind == 4) || (kind3 && kind == 3) || (kind5 && kind == 5) ||
            (resist2 && entry->row->ResistType == 2))
            doomed[n++] = uint16_t(e->abstateIndex);
    }
    abstate::ObjectOps& ops = ActorOps(*holder);
    for (int i = 0; i < n; ++i) {
        // Each removal takes all three calls: the list entry, the holder's state bit and the
        // message to those around. Leaving one out would let them disagree.
        ops.asl_AbstateReset(*holder, doomed[i]);
        ops.so_ResetAbstateBit(*holder, doomed[i]);
        ops.so_AbnormalState_BroadcastReset(*holder, doomed[i]);
    }
}

// --- captivate and the magic field ---

// The cast ends and the captivated mode comes with the monsters' modes.
void SubAbnormalStateCaptivate::sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    SubAbnormalStateActor::sasa_AttachObject(instance, holder);
    // Holders that are not mobile objects get the base attach alone, as they have no cast to drop.
    if (holder != nullptr && CastToMobileObject(holder) != nullptr) {
        combat::ObjectOps::Of(*holder).smo_DropCast(*holder);
        MobService::Get().smo_SetCaptivated(*holder, true);
    }
}

void SubAbnormalStateCaptivate::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    SubAbnormalStateActor::sasa_DetachObject(instance, holder);
    // Clears the mode for any holder given, without the mobile test made on attaching.
    if (holder != nullptr) MobService::Get().smo_SetCaptivated(*holder, false);
}

// Each pass lays a field of the skill (argument 105) for the caster at the
// holder's place: a damage field for a skill that spreads one, else a
// healing field; a skill of neither kind, a caster gone or no free field
// fails the pass.
bool SubAbnormalStateActorMagicField::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder,
                                                   uint16_t index) {
    if (instance == nullptr || holder == nullptr) return false;
    // Without argument 105 no field is laid and the pass consists of the base routine.
    if (Has(instance, 105)) {
        const int32_t id = Arg(instance, 105);
        // The ID is checked before it is narrowed to 16 bits, so an out-of-range value finds no
        // skill instead of a wrong one.
        const SkillDataIndex* skill = id >= 0 && id <= 0xFFFF ? g_SkillDataBox.sdb_FindSkill(uint16_t(id)) : nullptr;
        if (skill == nullptr) return false;
        OrvelObject* caster = SameCaster(instance);
        if (caster == nullptr) return false;
        // Damage takes precedence: a skill with both specials lays a damage field.
        const bool damage = skill->sdi_HasSpecial(magicfield::kDamageLife);
        if (!damage && !skill->sdi_HasSpecial(magicfield::kHealLife)) return false;
        ObjectHandle h = kNoObject;
        // The field is allocated only after the skill, caster and kind have passed, so those
        // failures take no object from the manager.
        auto* field = static_cast<OrvelObjectClass::OrvelMagicField*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MagicField));
        if (field == nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_MagicFieldSpread : Too many FieldObject", 0);
            return false;
        }
        // Copied, so the field is placed from a fixed position and not through a pointer into the
        // holder.
        const LocationRecord at = *holder->so_GetLocation();
        const bool placed = damage ? magicfield::so_mgcfld_MagicFieldSpread(*field, caster, skill, at, 0)
                                   : magicfield::so_mgcfld_MagicFieldSpread_Friend(*field, caster, skill, at, 0);
        if (!placed) return false;
    }
    return SubAbnormalStateActor::sasa_Routine(instance, holder, index);
}

} // namespace AbnormalStateContainer
