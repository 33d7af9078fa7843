/*
 * Works out what held states do to their holder: how likely a new state is resisted, what the
 * state arguments add to a player's parameter container, and how heals and damage over time are
 * applied and shown. Most of the work is a walk over the held states in list order, with each
 * state's strength slot or actor supplying its share. The container is filled by the parameter
 * functions and read back by the resistance, evasion and damage-bonus code, so it has to be up to
 * date before those run. Holders without a container simply get no such bonuses. The member
 * functions at the end forward to the free functions, which hold the logic.
 */
#include "abstate/AbstateEffects.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstatePackets.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubAbnormalStateActor.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/Parameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

namespace MobResistColumn {

using namespace MobResistField;

// A type without a column gives kColumns, which Read answers with 0, so such a state meets no
// resistance from the table.
Column ForResistType(uint32_t resistType) {
    switch (resistType) {
    case 1: return ResStun;
    case 2: return ResMoveSpeed;
    case 3: return ResFear;
    case 4: return ResDot;
    case 7: return ResReverse;
    case 8: return ResBinding;
    case 9: return ResMesmerize;
    case 10: return ResSeverBone;
    case 11: return ResKnockBack;
    case 12: return ResTBMinus;
    default: return kColumns;
    }
}

// The value is copied bytewise because a column's offset in the raw row need not be aligned for a
// 16-bit read. A null row and the kColumns marker both read as 0.
uint16_t Read(const uint8_t* row, Column c) {
    if (row == nullptr || c < 0 || c >= kColumns) return 0;
    uint16_t v;
    std::memcpy(&v, row + ColumnOffset(c), sizeof v);
    return v;
}

} // namespace MobResistColumn

namespace AbnormalStateContainer {

using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::AbStateStrengthSlot;
using OrvelObjectClass::OrvelPlayer;
namespace P = Parameter;

namespace {

// While this state is active on a player, so_mobile_DamageOverTime does nothing to that player.
constexpr uint16_t kDotImmuneIndex = 326;
constexpr uint16_t kNoIndexShown = 0xFFFF;

// The set-item skill-effect rate in force for a kind: neutral until set
// items give their blocks.
uint32_t SetItemRateInForce(int kind) { return (void)kind, 1000; }

// Saturates instead of wrapping: 32760 plus 20 gives 32767, not a negative number.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// HP shown less what is held back for delayed application.
int64_t HPOffset(OrvelObject& holder) {
    // Only players hold damage back; any other holder, and a player without a PlayerState, has an
    // offset of 0.
    if (OrvelPlayer* p = CastToPlayer(&holder))
        if (PlayerState* s = PlayerState::Of(*p)) return s->points.heldDamage;
    return 0;
}

uint16_t NextPointSequence(OrvelObject& holder) {
    OrvelObjectClass::OrvelMobileObject* m = CastToMobileObject(&holder);
    return m != nullptr ? m->smo_NextPointSequence() : 255;
}

// Keeps an index outside the table from being broadcast as if it were a state.
uint16_t ShownIndex(uint16_t index) { return index >= abstate::kAbstateCount ? kNoIndexShown : index; }

uint16_t Low16(uint64_t v) { return uint16_t(std::min<uint64_t>(v, 0xFFFF)); }

// Every held state of the holder with its actor, in list order, while fn answers true.
template <class Fn> void ForEachHeld(OrvelObject& holder, Fn fn) {
    // A holder without a state list is treated as holding nothing. The actor is dereferenced
    // directly, so the actor table has to answer for the index of every held state.
    AbstateListInObject* list = AbstateListOf(holder);
    if (list == nullptr) return;
    list->asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e == nullptr || e->aeo_IsEmpty()) return true;
        return fn(*e, *TheAbstateActorTable().aat_Actor(e->abstateIndex));
    });
}

// The fallback has all 32 bits set, so it can never equal the 16-bit sub type given to the cure
// and keep-time functions; a state without a slot matches neither.
uint32_t SubTypeOf(const AbstateElementInObject& e) {
    const AbStateStrengthSlot* slot = TheAbstateActorTable().aat_Slot(e);
    return slot != nullptr && slot->subAbState != nullptr ? slot->subAbState->Type : 0xFFFFFFFFu;
}

// --- parameter keys ---
void AddComponent(P::Container& c, int id, int64_t v) {
    // The id is one flat number for a cluster and a kind: the quotient by kKinds selects the
    // cluster and the remainder the kind. The sum is formed in 64 bits and then clamped.
    int32_t& at = c.cluster[id / P::kKinds][id % P::kKinds];
    at = P::Clamp32(int64_t(at) + v);
}

void Add16(int16_t& field, int64_t v) { field = Clamp16(int64_t(field) + v); }

// Applies one argument of a state to the container. Most keys add to one or more components, and
// many of the keys from 73 on subtract from a component that a lower key adds to: value 30 under
// key 5 raises 568 by 30, under key 73 it lowers 568 by 30. Other keys set block bits or overwrite
// a field, and unlisted keys change nothing.
void ApplyKey(P::Container& c, uint32_t key, int32_t value, uint32_t subType) {
    // Widened first, so that negating the lowest 32-bit value for the subtracting keys cannot
    // overflow.
    const int64_t v = value;
    auto add = [&](std::initializer_list<int> ids, int64_t by) {
        for (int id : ids) AddComponent(c, id, by);
    };
    switch (key) {
    case 1: add({612}, v); break;
    case 2: add({561}, v); break;
    case 3: add({566, 567}, v); break;
    case 4: add({617, 618}, v); break;
    case 5: add({568}, v); break;
    case 6: add({619}, v); break;
    case 7: add({563}, v); break;
    case 8: add({570}, v); break;
    case 9: add({621}, v); break;
    case 10: add({569}, v); break;
    case 11: add({620}, v); break;
    case 12: add({564}, v); break;
    case 13: add({571, 572}, v); break;
    case 14: add({565}, v); break;
    case 15: add({573}, v); break;
    case 16: add({624}, v); break;
    case 18: add({638}, v); break;
    case 19:
        // Block bits are only ever added, so several states can share one. Sub types 21 and 96 set
        // bit 0, as key 49 does for every sub type; the rest set bit 1.
        c.AbsActionBlock |= (subType == 21 || subType == 96) ? P::kActionBlockBit0 : P::kActionBlockBit1;
        break;
    case 20: add({631}, v); break;
    case 21: add({646}, v); break;
    case 22: add({647}, v); break;
    case 23: add({649}, v); break;
    case 25: c.AbsActionBlock |= P::kCastBlockBit; break;
    case 31: add({656}, v); break;
    case 32: add({657}, v); break;
    case 33: add({658}, v); break;
    case 34: add({644}, v); break;
    case 35: add({596}, v); break;
    case 36: add({598}, v); break;
    case 37: add({615}, v); break;
    case 39: add({612, 613, 614, 615, 616}, v); break;
    case 46: add({622, 623}, v); break;
    // Assigned, not added: when several held states carry this key, the last in list order wins.
    // The casts keep the low 16 bits, unlike the saturating Add16. Keys 58, 102 and 103 work the
    // same way.
    case 47: c.AbsHealRate = int16_t(uint16_t(value)); break;
    case 49: c.AbsActionBlock |= P::kActionBlockBit0; break;
    case 56: add({660}, v); break;
    case 58: c.AbsPolymorphMob = uint16_t(value); break;
    case 60: Add16(c.AbsEvadeRate, v); break;
    case 61: Add16(c.AbsHitValue, v); break;
    // Raises all the damage-over-time bonuses at once, where keys 69 and 70 raise only entries 3
    // and 1, which smo_DotDamageAppend reads for sub types 22 and 33.
    case 68:
        for (int16_t& d : c.AbsDotBonus) Add16(d, v);
        break;
    case 69: Add16(c.AbsDotBonus[3], v); break;
    case 70: Add16(c.AbsDotBonus[1], v); break;
    case 71:
        // The value counts only for sub type 85; with any other the key has no effect.
        if (subType == 85) Add16(c.AbsRangeEvasion, v);
        break;
    case 72: Add16(c.AbsSPUseRate, v); break;
    case 73: add({568}, -v); break;
    case 74: add({619}, -v); break;
    case 75:
        for (int16_t& d : c.AbsDotBonus) Add16(d, -v);
        break;
    case 76: Add16(c.AbsDotBonus[3], -v); break;
    case 77: Add16(c.AbsDotBonus[1], -v); break;
    case 78: add({646}, -v); break;
    case 80: add({644}, -v); break;
    case 81: add({563}, -v); break;
    case 83: add({571, 572}, -v); break;
    case 84: add({622, 623}, -v); break;
    case 85: add({647}, -v); break;
    case 86: add({573}, -v); break;
    case 87: add({624}, -v); break;
    case 88: add({631}, -v); break;
    case 89: add({561}, -v); break;
    case 90: add({570}, -v); break;
    case 91: add({621}, -v); break;
    case 92: add({569}, -v); break;
    case 93: add({620}, -v); break;
    case 94: add({566, 567}, -v); break;
    case 95: add({617, 618}, -v); break;
    case 99: add({616}, -v); break;
    case 102: c.AbsMagicalImmune = int16_t(uint16_t(value)); break;
    case 103: c.AbsPhysicalImmune = int16_t(uint16_t(value)); break;
    case 113: add({611}, v); break;
    case 116: add({659}, v); break;
    case 119: add({561, 562, 563, 564, 565}, v); break;
    case 120: c.AbsEvadeRange = P::Clamp32(int64_t(c.AbsEvadeRange) + v); break;
    default: break; // read by the actors and the set-time rules
    }
}

} // namespace

P::Container* EffectsContainerOf(OrvelObject& holder) {
    // Null for every holder but a player with parameters. Callers have to test for it and go on
    // without bonuses.
    OrvelPlayer* p = CastToPlayer(&holder);
    PlayerParameters* pp = p != nullptr ? PlayerParameter::Of(*p) : nullptr;
    return pp != nullptr ? &pp->container : nullptr;
}

// --- resistance ---

bool sp_ResistChance(OrvelObject& holder, uint16_t index, int64_t* chance) {
    *chance = 0;
    // The index is checked before the lookup, so one outside the table is treated like an unknown
    // state. The function answers false for a state that cannot be set, and otherwise true with
    // the chance in *chance.
    const AbnormalStateDictionary::AbStateEntry* entry =
        index < abstate::kAbstateCount ? AbState::as_FromIndex(index) : nullptr;
    const bool known = entry != nullptr && entry->row != nullptr;
    if (OrvelPlayer* player = CastToPlayer(&holder)) {
        if (!known) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_AbnormalState_Resist : Invalid AbState", 0);
            return false;
        }
        const P::Container* c = EffectsContainerOf(*player);
        // The dictionary's resistance value selects one of the kinds from 43 up, with everything
        // above 5 sharing the last: 2 gives kind 45, and 7 gives 48.
        const int kind = 43 + std::min<int>(entry->resistance, 5);
        // Equipment and held states contribute separately and are summed. Without a container the
        // chance stays 0.
        if (c != nullptr) *chance = int64_t(c->cluster[P::EquipMul][kind]) + c->cluster[P::AbstateMul][kind];
        return true;
    }
    if (holder.so_ObjectType() == ObjectKind::Mover) {
        if (entry == nullptr) {
            g_Assert.ac_AssertFail("OrvelMover::so_AbnormalState_Resist : Abstate data null", 0);
            return false;
        }
        if (entry->row == nullptr) {
            g_Assert.ac_AssertFail("OrvelMover::so_AbnormalState_Resist : AbnormalStateInfo data null", 0);
            return false;
        }
        // A null record needs no test of its own, since Read turns it into a chance of 0.
        const uint8_t* record = mob::ObjectOps::Of(holder).smv_ResistRecord(holder);
        *chance = MobResistColumn::Read(record, MobResistColumn::ForResistType(entry->row->ResistType));
        return true;
    }
    // A state the dictionary does not know is never set: resisted, for every kind.
    if (!known) return false;
    if (CastToOrvelMob(&holder) != nullptr) {
        const MobDataBox::MobEntry* mob = g_MobDataBox[holder.so_GetMobID()];
        // Having no resistance entry is not a failure: the answer is true with chance 0, so the
        // state is not resisted.
        if (mob == nullptr || mob->resistance == MobResistTable::kNone) return true;
        const MobResist* row = g_MobResistTable.mrt_FromIndex(mob->resistance);
        if (row == nullptr) return true;
        *chance = MobResistColumn::Read(row->raw, MobResistColumn::ForResistType(entry->row->ResistType));
        return true;
    }
    return true;
}

bool so_AbnormalState_Resist(OrvelObject& holder, uint16_t index, uint32_t roll) {
    int64_t chance = 0;
    // False from sp_ResistChance means the state cannot be set at all, which is reported as
    // resisted whatever the roll.
    if (!sp_ResistChance(holder, index, &chance)) return true;
    // With a chance of 250, a roll of 249 resists and 250 does not. A chance of 0 or less never
    // resists, because the roll is unsigned.
    return int64_t(roll) < chance;
}

// --- parameter keys ---

// The instance's modifier slots on the totals its argument keys add to
// (key 4: 617/618, 6: 619, 11: 620, 18: 638, 20: 631, 35: 596, 36: 598,
// the third of key 39: 614); set-item kinds first, then item-action kinds.
void siae_ParameterRefit(const SetItemAbstateEffect& e, P::Container& c) {
    // Multiplies by a rate in thousandths: a total of 200 at rate 1100 becomes 220, and rate 1000
    // changes nothing. It works on the total reached so far, so amounts from states earlier in the
    // list are scaled as well, and the order of the walk affects the result.
    auto scale = [&](int id, int64_t r) {
        int32_t& at = c.cluster[id / P::kKinds][id % P::kKinds];
        at = P::Clamp32(int64_t(at) * r / 1000);
    };
    for (const SetItemAbstateEffect::Slot& s : e.slot) {
        // The adding cases use the distance from the neutral 1000: a rate of 1200 adds 200 and a
        // rate of 900 takes 100 away.
        const int64_t r = s.rate, d = r - 1000;
        switch (SetItemAbstateEffect::siae_SetKindOf(s.kind)) {
        case 2: AddComponent(c, 617, d), AddComponent(c, 618, d); break;
        case 3: AddComponent(c, 619, d); break;
        case 8: AddComponent(c, 614, d); break;
        case 10: AddComponent(c, 631, d); break;
        case 11: AddComponent(c, 620, d); break;
        case 14: scale(596, r), scale(598, r); break;
        default: break;
        }
    }
    // A second pass over the same slots, for the item-action kinds. Its scaling of 596 and 598
    // compounds with the first pass: 1000 at 1100 twice gives 1210.
    for (const SetItemAbstateEffect::Slot& s : e.slot) {
        // Only the fifteen kinds from kItemActionKind up belong to this pass, and the switch below
        // works on the offset within them.
        if (s.kind < SetItemAbstateEffect::kItemActionKind || s.kind > SetItemAbstateEffect::kItemActionKind + 14)
            continue;
        const int64_t r = s.rate, d = r - 1000;
        switch (s.kind - SetItemAbstateEffect::kItemActionKind) {
        case 0:
        case 13: AddComponent(c, 617, d), AddComponent(c, 618, d); break;
        case 4: AddComponent(c, 619, d); break;
        case 6: AddComponent(c, 614, d); break;
        case 8: scale(596, r), scale(598, r); break;
        case 10:
        case 14: AddComponent(c, 638, d); break;
        default: break;
        }
    }
}

void aeo_ParameterEnchant(const AbstateElementInObject& instance, P::Container& c) {
    const AbStateStrengthSlot* slot = TheAbstateActorTable().aat_Slot(instance);
    // Without a strength slot there are no arguments, and the modifier slots are skipped too.
    if (slot == nullptr) return;
    const uint32_t subType = slot->subAbState != nullptr ? slot->subAbState->Type : 0;
    for (const AbnormalStateDictionary::AbStateArgument& a : slot->argument) ApplyKey(c, a.key, a.value, subType);
    // Has to follow the arguments, because the scaling cases must find this state's own amounts
    // already in the totals.
    siae_ParameterRefit(instance.setItem, c);
}

// Adds on top of what the container already holds. Running it again without first clearing the
// earlier contributions would count every state twice.
void ParameterEnchantAll(OrvelObject& holder, P::Container& c) {
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor&) {
        aeo_ParameterEnchant(e, c);
        return true;
    });
}

// --- over time ---

int32_t smo_DotDamageAppend(OrvelObject& holder, const AbstateElementInObject& instance) {
    const P::Container* c = EffectsContainerOf(holder);
    if (c == nullptr) return 0;
    // Only these five sub types have a bonus entry, and the entries do not follow the order of the
    // sub types. Any other state gets no extra damage.
    switch (SubTypeOf(instance)) {
    case 22: return c->AbsDotBonus[3];
    case 33: return c->AbsDotBonus[1];
    case 34: return c->AbsDotBonus[2];
    case 83: return c->AbsDotBonus[0];
    case 84: return c->AbsDotBonus[4];
    default: return 0;
    }
}

void so_mobile_HPHealOverTime(OrvelObject& holder, OrvelObject* caster, int32_t amount, uint16_t index) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_HPHealOverTime");
    (void)caster;
    // The product is formed in 64 bits and clamped from below, so a negative amount heals nothing
    // instead of wrapping to a huge unsigned heal.
    const int64_t heal = std::clamp<int64_t>(int64_t(amount) * SetItemRateInForce(6) / 1000, 0, INT32_MAX);
    if (OrvelPlayer* p = CastToPlayer(&holder))
        points::so_Heal(*p, uint32_t(heal));
    else
        holder.so_Heal(uint32_t(heal));
    // Read after the heal, less the damage a player still holds back, and never below 0. With 500
    // HP and 120 held back, 380 is shown.
    const int64_t after = std::max<int64_t>(int64_t(holder.so_GetHP()) - HPOffset(holder), 0);
    AbstatePackets::BroadcastPointOverTime(holder, uint32_t(after), 0, ShownIndex(index), 0, false);
}

void so_mobile_SPHealOverTime(OrvelObject& holder, OrvelObject* caster, int32_t amount) {
    (void)caster;
    // Scaled and clamped like the HP heal, but nothing is broadcast from here.
    const int64_t gain = std::clamp<int64_t>(int64_t(amount) * SetItemRateInForce(6) / 1000, 0, INT32_MAX);
    if (OrvelPlayer* p = CastToPlayer(&holder))
        points::GainSP(*p, uint32_t(gain));
    else
        holder.so_GainSP(uint32_t(gain));
}

// Runs one tick in a fixed order: immunity, evasion, the actors' interception, the damage filter,
// then damage or death. Any step that uses the tick up returns early, before the holder is
// touched.
void so_mobile_DamageOverTime(OrvelObject& holder, OrvelObject* attacker, int32_t damage, uint16_t index, bool shown,
                              int32_t* out) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_DamageOverTime");
    // Cleared first, so every early return reports 0 damage dealt.
    if (out != nullptr) *out = 0;
    if (CastToPlayer(&holder) != nullptr &&
        abstate::ObjectOps::Of(holder).so_IsAbstateActive(holder, kDotImmuneIndex))
        return;

    if (const P::Container* c = EffectsContainerOf(holder); c != nullptr && c->AbsEvadeRate != 0) {
        // Damage without an attacker can always be evaded. With one, a non-zero evade range is
        // required and the attacker must stand beyond it: range 300 needs a squared distance above
        // 90000.
        bool canEvade = attacker == nullptr;
        if (attacker != nullptr && c->AbsEvadeRange != 0) {
            const int64_t range = c->AbsEvadeRange;
            canEvade = range * range < int64_t(holder.so_DistanceSquare(attacker));
        }
        if (canEvade && uint16_t(g_RandomTable.wr.wr_Random(1000)) < uint16_t(c->AbsEvadeRate)) {
            // An evaded tick is still announced, with amount 0 and the current HP; the last
            // argument is true only in this call.
            AbstatePackets::BroadcastPointOverTime(holder, uint32_t(std::max(holder.so_GetHP(), 0)), 0,
                                                   ShownIndex(index), NextPointSequence(holder), true);
            return;
        }
    }

    if (damage <= 0) return;
    uint32_t d = uint32_t(damage);
    // Each actor gets the running amount and may change it, so later states see what earlier ones
    // left. The walk does not stop at 0; the test comes after it.
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor& actor) {
        actor.sasa_Act_LastDamegeInterceptByDef(&holder, &e, d);
        return true;
    });
    if (d == 0) return;
    // Capped before the cast, so a large unsigned amount cannot turn negative and be dropped by
    // the filter.
    const int32_t filtered = smo_AbstateDamageFilter(holder, int32_t(std::min<uint32_t>(d, INT32_MAX)), true);

    // What the holder can still lose: HP less the damage already held back.
    const int64_t room = std::max<int64_t>(int64_t(holder.so_GetHP()) - HPOffset(holder), 0);
    int64_t dealt;
    int64_t after;
    combat::ObjectOps& ops = combat::ObjectOps::Of(holder);
    // Damage equal to the room kills. With 500 HP and 100 held back the room is 400, so 399 leaves
    // 1 and 400 is a death.
    if (filtered < room) {
        ops.so_DamagedBy(holder, attacker, filtered, 1000, 0);
        dealt = filtered;
        after = room - filtered;
    } else {
        // The room is passed on, not the filtered amount, so damage beyond the holder's remaining
        // HP is not counted as dealt.
        ops.so_KilledBy(holder, attacker, int32_t(room), 1000, 1);
        dealt = room;
        after = 0;
    }
    // Taken even when the tick is not shown, and before the broadcast takes its own number, so the
    // two uses never share one.
    NextPointSequence(holder); // the damage log's
    if (out != nullptr) *out = int32_t(dealt);
    if (shown)
        AbstatePackets::BroadcastPointOverTime(holder, uint32_t(after), Low16(uint64_t(dealt)), ShownIndex(index),
                                               NextPointSequence(holder), false);
}

// --- filter, cures, keep time ---

int32_t smo_AbstateDamageFilter(OrvelObject& holder, int32_t damage, bool overTime) {
    // Reduces damage in three stages: the down rates, then the shields, then the minimum HP.
    // Shields thus absorb only what the rates left over.
    if (damage <= 0) return 0;
    uint32_t d = uint32_t(damage);
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor& actor) {
        if (overTime)
            actor.sasa_DotDamageDownRate(&e, d);
        else
            actor.sasa_DamageDownRate(&e, d);
        // Ends the walk once nothing is left. In the shield walk below, the same test keeps later
        // shields from being called on for damage already absorbed.
        return d > 0;
    });
    if (d > 0)
        ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor& actor) {
            actor.sasa_ShieldHP(&e, d);
            return d > 0;
        });
    if (d == 0) return 0;
    uint32_t minHP = 0;
    // Every held state is asked, with one running value passed through all the actors.
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor& actor) {
        actor.sasa_MinHP(&e, minHP);
        return true;
    });
    const int64_t hp = holder.so_GetHP();
    if (int64_t(minHP) >= hp) return 0;
    // Leaves the holder at least minHP: with 500 HP and a minimum of 100, damage of 450 becomes
    // 400. With no minimum the result is still capped at the current HP.
    return int32_t(std::min<int64_t>(std::min<int64_t>(d, INT32_MAX), hp - minHP));
}

// Ends every held state of the sub type whose CureLevel is within level, unlike asl_SkillCure,
// which stops after one and also sets an end flag.
void smo_CureCurse(OrvelObject& holder, uint16_t subType, uint32_t level) {
    const uint32_t now = ServerTick::Now();
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor&) {
        const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(int(e.abstateIndex));
        if (SubTypeOf(e) == subType && entry != nullptr && entry->row != nullptr && entry->row->CureLevel <= level)
            e.endTick = now;
        return true;
    });
}

void so_smo_AbStateKeepTimeAdd(OrvelObject& holder, uint16_t subType, uint32_t ms) {
    const uint32_t now = ServerTick::Now();
    ForEachHeld(holder, [&](AbstateElementInObject& e, SubAbnormalStateActor&) {
        if (SubTypeOf(e) != subType) return true;
        // Kept because the remaining time sent below is worked out from the end before the
        // extension.
        const uint32_t oldEnd = e.endTick;
        // Ticks are tenths of a second here: 2500 ms adds 25 ticks, and a remainder under 100 ms
        // is dropped.
        e.endTick = AbstateEndTick(oldEnd, uint64_t(ms) * 10 / 1000);
        const int64_t left = std::max<int64_t>(int64_t(oldEnd) - int64_t(now), 0);
        // Turns the old remainder back into milliseconds and adds the extension: 30 ticks left and
        // 2500 ms more give 5500. A state already past its end counts as 0 left, and the sum is
        // capped to fit 32 bits.
        const uint64_t rest = std::min<uint64_t>(uint64_t(ms) + uint64_t(left) * 1000 / 10, 0xFFFFFFFFu);
        abstate::ObjectOps::Of(holder).so_AbnormalState_Inform(holder, uint16_t(e.abstateIndex), uint32_t(rest),
                                                               false);
        return true;
    });
}

bool sp_AbstateCheck(const abstate::SkillAbstateCheck& skill, OrvelObject& target) {
    // Only a skill with at most one target and engagement 2 is checked; all others pass at once.
    if (skill.targetCount > 1 || skill.engagement != 2) return true;
    bool counted = false;
    for (int i = 0; i < 4; ++i) {
        // An index equal to kAbstateCount marks an unused slot.
        if (skill.index[i] == abstate::kAbstateCount) continue;
        counted = true;
        // One state the target can take is enough for the skill to pass.
        if (abstate::ObjectOps::Of(target).so_smo_CanEnchant(target, skill.index[i], skill.stateArg1[i])) return true;
    }
    // A skill that sets no states passes; one whose states are all refused does not.
    return !counted;
}

// --- the mobile kinds' operations ---

int32_t MobileAbstateOps::smo_AbstateDamageFilter(OrvelObject& self, int32_t damage, bool overTime) {
    // The namespace has to be spelled out here and in the forwards below: inside the member, the
    // bare name would find the member and not the free function.
    return AbnormalStateContainer::smo_AbstateDamageFilter(self, damage, overTime);
}

void MobileAbstateOps::so_mobile_DamageOverTime(OrvelObject& self, OrvelObject* attacker, int32_t damage,
                                                uint16_t index, bool shown, int32_t* out) {
    AbnormalStateContainer::so_mobile_DamageOverTime(self, attacker, damage, index, shown, out);
}

void MobileAbstateOps::so_mobile_HPHealOverTime(OrvelObject& self, OrvelObject* caster, int32_t amount,
                                                uint16_t index) {
    AbnormalStateContainer::so_mobile_HPHealOverTime(self, caster, amount, index);
}

void MobileAbstateOps::so_mobile_SPHealOverTime(OrvelObject& self, OrvelObject* caster, int32_t amount) {
    AbnormalStateContainer::so_mobile_SPHealOverTime(self, caster, amount);
}

bool MobileAbstateOps::so_AbnormalState_Resist(OrvelObject& self, uint16_t index) {
    // The roll is drawn here and passed in, so the free function gives the same answer for the
    // same roll and holder.
    return AbnormalStateContainer::so_AbnormalState_Resist(self, index, g_RandomTable.wr.wr_Random(1000));
}

void MobileAbstateOps::smo_CureCurse(OrvelObject& self, uint16_t subType, uint32_t level) {
    AbnormalStateContainer::smo_CureCurse(self, subType, level);
}

void MobileAbstateOps::so_smo_AbStateKeepTimeAdd(OrvelObject& self, uint16_t subType, uint32_t ms) {
    AbnormalStateContainer::so_smo_AbStateKeepTimeAdd(self, subType, ms);
}

bool MobileAbstateOps::so_smo_CanEnchant(OrvelObject& self, uint16_t index, uint32_t strength) {
    return List(self).asl_CanEnchant(index, strength);
}

// Applies all held states of the object, whereas the free function of the same name handles a
// single instance.
void MobileAbstateOps::aeo_ParameterEnchant(OrvelObject& self, P::Container& c) { ParameterEnchantAll(self, c); }

} // namespace AbnormalStateContainer

bool AbnormalStateDictionary::DictionaryService::sp_AbstateCheck(const abstate::SkillAbstateCheck& skill,
                                                                 OrvelObjectClass::OrvelObject& target) {
    return AbnormalStateContainer::sp_AbstateCheck(skill, target);
}
