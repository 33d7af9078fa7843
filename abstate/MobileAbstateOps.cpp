/*
 * Sets, ends and answers questions about an object's abnormal states, joining the list in its
 * feature slot, the bits in its brief record and the packets to clients. The setters build an
 * AbstateSetArgs and go through the virtual so_AbnormalState_Set, so a player's extra checks
 * apply, and end in MobileSet. The bits are kept twice, in the list and in the brief record, and
 * must change together. To show a new state, a setter sets the bit, informs the holder and then
 * broadcasts.
 */
#include "abstate/MobileAbstateOps.h"

#include <cstring>
#include <memory>

#include "abstate/AbnormalStateList.h"
#include "abstate/AbstatePackets.h"
#include "abstate/SubAbnormalStateActor.h"
#include "combat/CombatObjectOps.h"
#include "combat/CombatService.h"
#include "combat/skill/Polymorph.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "player/PlayerObserver.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/BriefRecords.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

namespace AbnormalStateContainer {

using AbnormalStateDictionary::AbState;

namespace {

constexpr int kSaveEntry = 36;
constexpr int kStoreHead = 6; // character number, count
// Sub-state types that break off the receiver's casts when another object sets them; MobileSet
// compares them with the Type at the asked strength.
constexpr uint32_t kAbortTypes[] = {21, 96, 28, 32, 67};

// A set starting at the given tick; the callers add what else they need.
AbstateSetArgs SetArgs(OrvelObject* caster, uint16_t index, uint32_t strength,
                       const AbnormalStateDictionary::AbStateEntry* entry, uint32_t start) {
    AbstateSetArgs a;
    a.caster = caster;
    a.index = index;
    a.strength = strength;
    a.entry = entry;
    a.start = start;
    return a;
}

// The bits clients see in the object's brief record, where it has one.
abstate::AbstateBits* ShownBits(OrvelObject& self) {
    // Stays null for an object of none of the three kinds, and a monster with a name override ends
    // in null too; the callers test for it before writing.
    uint8_t* at = nullptr;
    if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self)) {
        at = p->sp_BriefRecord() + BriefRecord::Char::kAbstateBits;
    } else if (OrvelObjectClass::OrvelMob* m = CastToOrvelMob(&self)) {
        // A name in place of the bits is left alone.
        if (m->sm_RegenRecord().brief.nameOverride == 0) return &m->sm_RegenRecord().brief.abstateBits;
    } else if (auto* mover = dynamic_cast<OrvelObjectClass::OrvelMover*>(&self)) {
        at = mover->smv_BriefRecord() + BriefRecord::Mover::kAbstateBits;
    }
    return reinterpret_cast<abstate::AbstateBits*>(at);
}

// Copies the element's figures as they are now but hands out the element itself by pointer, which
// is good only while the list keeps it. A null out is allowed when just the yes or no matters.
void Found(const AbstateElementInObject& e, abstate::AbstateFound* out) {
    if (out == nullptr) return;
    out->element = const_cast<AbstateElementInObject*>(&e);
    out->index = uint16_t(e.abstateIndex);
    out->endTick = e.endTick;
    out->strength = e.strength;
    out->startTick = e.startTick;
    out->restCount = e.restCount;
}

// The held list, or none while the holder's mark says it is empty: the
// questions a monster's round asks every round then read nothing more.
const AbstateListInObject* HeldListOf(const OrvelObject& self) {
    // The cast is there only because CastToMobileObject takes a plain pointer. An object that is
    // no mobile has no mark and goes straight to its list.
    const auto* mobile = CastToMobileObject(const_cast<OrvelObject*>(&self));
    if (mobile != nullptr && !mobile->smo_MayHoldAbstate()) return nullptr;
    return AbstateListOf(self);
}

} // namespace

// For paths that are about to write. Questions and resets use AbstateListOf, which may answer
// null, so asking about an object doesn't make a list for it.
AbstateListInObject& MobileAbstateOps::List(OrvelObject& self) {
    return self.so_FeatureStateOrMake<AbstateListInObject>(ObjectFeature::Abstate);
}

uint8_t MobileAbstateOps::so_MakeAbstateBriefInfo(const OrvelObject& self, uint8_t* entries) {
    const AbstateListInObject* list = AbstateListOf(self);
    return list != nullptr ? list->asl_MakeBriefInfo(entries, ServerTick::Now()) : 0;
}

void MobileAbstateOps::asl_SendAfterLogin(OrvelObject& self) {
    if (AbstateListInObject* list = AbstateListOf(self)) list->asl_SendAfterLogin(&self);
}

const abstate::AbstateBits& MobileAbstateOps::so_GetAbstateBits(const OrvelObject& self) {
    const AbstateListInObject* list = AbstateListOf(self);
    return list != nullptr ? list->asl_Bits() : ObjectOps::so_GetAbstateBits(self);
}

// Wakes the holder's routine, then sets the bit in the list, made if need be, and in the
// client-visible record. It sends nothing; the setters follow with the inform and the broadcast.
void MobileAbstateOps::so_SetAbstateBit(OrvelObject& self, uint16_t index) {
    if (auto* mobile = CastToMobileObject(&self)) mobile->smo_WakeRoutine();
    List(self).asl_Bits().ab_Set(index);
    if (abstate::AbstateBits* shown = ShownBits(self)) shown->ab_Set(index);
}

void MobileAbstateOps::so_ResetAbstateBit(OrvelObject& self, uint16_t index) {
    if (AbstateListInObject* list = AbstateListOf(self)) list->asl_Bits().ab_Reset(index);
    if (abstate::AbstateBits* shown = ShownBits(self)) shown->ab_Reset(index);
}

bool MobileAbstateOps::asl_Find(const OrvelObject& self, uint16_t index, abstate::AbstateFound* out) {
    const AbstateListInObject* list = AbstateListOf(self);
    const AbstateElementInObject* e = list != nullptr ? list->asl_Find(index) : nullptr;
    if (e == nullptr) return false;
    Found(*e, out);
    return true;
}

void MobileAbstateOps::so_ResetPolymorph(OrvelObject& self) { polymorph::sp_ForgetPolymorphState(self); }

// Puts a polymorph back at login when a held state is its source. HeldBy gives kSkillHeld, which
// is left alone here, or the index of the state to find; the value of that state's argument 59
// goes to sp_LoginPolymorph. A missing element, slot or argument ends it quietly.
void MobileAbstateOps::so_LoginPolymorph(OrvelObject& self) {
    constexpr uint32_t kPolymorphKey = 59;
    const uint16_t held = polymorph::HeldBy(self);
    AbstateListInObject* list = AbstateListOf(self);
    if (held == polymorph::kSkillHeld || list == nullptr) return;
    const AbstateElementInObject* e = list->asl_Find(held);
    const auto* slot = e != nullptr ? TheAbstateActorTable().aat_Slot(*e) : nullptr;
    if (slot == nullptr || !AbnormalStateDictionary::HasAbStateArgument(*slot, kPolymorphKey)) return;
    polymorph::sp_LoginPolymorph(self, uint16_t(AbnormalStateDictionary::GetAbStateArgument(*slot, kPolymorphKey)));
}

bool MobileAbstateOps::asl_FindWithArgument(const OrvelObject& self, uint16_t key, abstate::AbstateFound* out) {
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr) return false;
    const AbstateElementInObject* found = nullptr;
    // Returning true goes on to the next element and false ends the walk, so the first match in
    // list order wins when several states carry the key.
    list->asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        const auto* slot = TheAbstateActorTable().aat_Slot(*e);
        if (slot == nullptr || !AbnormalStateDictionary::HasAbStateArgument(*slot, key)) return true;
        found = e;
        return false;
    });
    if (found == nullptr) return false;
    Found(*found, out);
    return true;
}

void MobileAbstateOps::asl_AbstateReset(OrvelObject& self, uint16_t index) {
    if (AbstateListInObject* list = AbstateListOf(self)) list->asl_AbstateReset(&self, index);
}

// A negative kind is ignored. A negative value is raised to 0 before the unsigned cast, since -5
// would otherwise become 4294967291. If the element refuses the pair, that is reported and nothing
// is undone.
void MobileAbstateOps::aeo_SetItemActionEffect(OrvelObject& self, AbstateElementInObject* element, int kind,
                                               int32_t value) {
    (void)self;
    if (element == nullptr || kind < 0) return;
    if (!element->setItem.siae_SetItemEffectAndValue(uint32_t(kind), uint32_t(std::max(value, 0))))
        g_Assert.ac_AssertFail("SetItemData::SetItemAbstateEffect::siae_SetItemEffectAndValue : Too many effect", 4);
}

// The map may refuse the state, then the list must accept it, and only then are casts broken off,
// so a refused state doesn't cost the receiver a cast.
bool MobileAbstateOps::MobileSet(OrvelObject& self, const AbstateSetArgs& a) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(self.so_GetFieldMap());
    if (a.entry != nullptr && a.entry->row != nullptr &&
        FieldContainer::fm_IsRefuseAbstate(map, uint16_t(a.entry->row->AbStateIndex)))
        return false;
    if (!List(self).asl_AbstateSet(a, &self)) return false;
    // Only strengths 1 to 39 are looked up, and a state put on oneself leaves one's casts alone.
    // With a Type 96 sub-state at strength 5 from another object, the loop passes 21, matches 96,
    // cancels once and stops.
    if (a.strength >= 1 && a.strength <= 39 && a.caster != nullptr && a.caster != &self) {
        const uint32_t type = a.entry->slot[a.strength].subAbState->Type;
        for (uint32_t t : kAbortTypes) {
            if (t != type) continue;
            combat::ObjectOps::Of(self).sp_castabort(self);
            combat::ObjectOps::Of(self).sbec_SkillCancel(self);
            player::ObjectOps::Of(self).sp_CancelCasts(self);
            break;
        }
    }
    return true;
}

// MobileSet is kept apart so that the player's override can run the common steps by a plain,
// non-virtual call.
bool MobileAbstateOps::so_AbnormalState_Set(OrvelObject& self, const AbstateSetArgs& args) {
    return MobileSet(self, args);
}

bool MobileAbstateOps::so_AbnormalState_Set(OrvelObject& self, uint16_t index, uint32_t strength, uint32_t clock,
                                            OrvelObject* caster) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr) return false;
    return so_AbnormalState_Set(self, SetArgs(caster, index, strength, entry, clock));
}

bool MobileAbstateOps::so_AbnormalState_SetByIndex(OrvelObject& self, OrvelObject* caster, int index,
                                                   uint32_t strength, bool inform, uint32_t keepMs,
                                                   uint32_t restMsShown, int32_t sourceKind) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr) return false;
    // Asked before the set, because after a successful one the state would count as active anyway.
    // From source kind 12, a state that is already running is renewed without a new inform or
    // broadcast.
    if (sourceKind == 12 && so_IsAbstateActive(self, uint16_t(index))) inform = false;
    AbstateSetArgs a = SetArgs(caster, uint16_t(index), strength, entry, ServerTick::Now());
    a.keepMs = keepMs;
    a.sourceKind = sourceKind;
    if (!so_AbnormalState_Set(self, a)) return false;
    if (inform) {
        so_SetAbstateBit(self, uint16_t(index));
        so_AbnormalState_Inform(self, uint16_t(index), restMsShown, true);
        so_AbnormalState_BroadcastSet(self, uint16_t(index), restMsShown, strength);
    }
    return true;
}

bool MobileAbstateOps::so_AbnormalState_SetDefault(OrvelObject& self, OrvelObject* caster, int index,
                                                   uint32_t strength, bool inform) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    // The bounds test comes first because strength indexes the slots. A slot without a sub-state
    // points at the shared empty one, hence the compare by address.
    if (entry == nullptr || strength >= uint32_t(AbnormalStateDictionary::kStrengthSlots) ||
        entry->slot[strength].subAbState == &AbnormalStateDictionary::SubAbState::sas_Empty())
        return false;
    // A refused set answers false only when the caller asked for informs; a silent call answers
    // true even then, so its answer doesn't prove the state is held.
    if (!so_AbnormalState_Set(self, SetArgs(caster, uint16_t(index), strength, entry, ServerTick::Now())))
        return !inform;
    if (inform) {
        // Clients are shown the strength the last set reported, not the one asked for, so this is
        // read before another set can run. If 3 was asked and 4 reported, they get slot 4's
        // KeepTime and strength 4.
        const uint8_t last = LastSetStrength();
        const uint32_t shown = entry->slot[last < AbnormalStateDictionary::kStrengthSlots ? last : 0]
                                   .subAbState->KeepTime;
        so_SetAbstateBit(self, uint16_t(index));
        so_AbnormalState_Inform(self, uint16_t(index), shown, true);
        so_AbnormalState_BroadcastSet(self, uint16_t(index), shown, last);
    }
    return true;
}

void MobileAbstateOps::so_AbnormalState_Reset(OrvelObject& self, uint16_t index) { asl_AbstateReset(self, index); }

bool MobileAbstateOps::so_IsAbstateActive(const OrvelObject& self, uint16_t index) {
    const AbstateListInObject* list = HeldListOf(self);
    const AbstateElementInObject* e = list != nullptr ? list->asl_Find(index) : nullptr;
    // The ticks left, divided by 10, must not be zero: 9 ticks left gives 0 and counts as over,
    // while 10 gives 1 and counts as active. The element itself may still be in the list in both
    // cases.
    return e != nullptr && uint32_t(e->endTick - ServerTick::Now()) / 10 != 0;
}

void MobileAbstateOps::so_AbnormalState_Inform(OrvelObject& self, uint16_t index, uint32_t restMs, bool set) {
    AbstatePackets::so_AbnormalState_Inform(self, index, restMs, set);
}

void MobileAbstateOps::so_AbnormalState_Inform(OrvelObject& self, uint16_t index) {
    const AbstateListInObject* list = AbstateListOf(self);
    const AbstateElementInObject* e = list != nullptr ? list->asl_Find(index) : nullptr;
    if (e != nullptr) so_AbnormalState_Inform(self, index, e->aeo_GetRestTime(ServerTick::Now()), true);
}

void MobileAbstateOps::so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t index, uint32_t restMs,
                                                     uint32_t strength) {
    AbstatePackets::so_AbnormalState_BroadcastSet(self, index, restMs, strength);
}

void MobileAbstateOps::so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t index) {
    const AbstateListInObject* list = AbstateListOf(self);
    const AbstateElementInObject* e = list != nullptr ? list->asl_Find(index) : nullptr;
    if (e != nullptr)
        AbstatePackets::so_AbnormalState_BroadcastSet(self, index, e->aeo_GetRestTime(ServerTick::Now()), e->strength);
}

void MobileAbstateOps::so_AbnormalState_BroadcastReset(OrvelObject& self, uint16_t index) {
    AbstatePackets::so_AbnormalState_BroadcastReset(self, index);
}

// Not while off the map or dead: states neither tick nor end then.
void MobileAbstateOps::asl_Routine(OrvelObject& self) {
    const uint8_t mode = self.so_GetMode();
    if (mode == 0 || mode == 3) return;
    AbstateListInObject* list = AbstateListOf(self);
    // States can end in this pass, so the count below is read after it. Once the mark is lowered,
    // HeldListOf answers null without looking at the list.
    if (list != nullptr) list->asl_Routine(&self);
    // Only a set fills the list again, and it raises the mark.
    if (list == nullptr || list->asl_Count() == 0)
        if (auto* mobile = CastToMobileObject(&self)) mobile->smo_LowerAbstateMark();
}

bool MobileAbstateOps::asl_HoldsAny(const OrvelObject& self) {
    const AbstateListInObject* list = HeldListOf(self);
    return list != nullptr && list->asl_Count() != 0;
}

bool MobileAbstateOps::asd_StateTime(uint16_t index, uint32_t* ms) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr || entry->row == nullptr) return false;
    if (ms != nullptr) *ms = entry->slot[1].subAbState->KeepTime;
    return true;
}

bool MobileAbstateOps::so_AbstateRemain(const OrvelObject& self, uint16_t index, uint32_t* ms) {
    const AbstateListInObject* list = AbstateListOf(self);
    const AbstateElementInObject* e = list != nullptr ? list->asl_Find(index) : nullptr;
    if (e == nullptr) return false;
    if (ms != nullptr) *ms = e->aeo_GetRestTime(ServerTick::Now());
    return true;
}

bool MobileAbstateOps::so_SetAbstateForMs(OrvelObject& self, uint16_t index, uint32_t ms) {
    return so_AbnormalState_SetByIndex(self, &self, index, 1, true, ms, ms, 0);
}

bool MobileAbstateOps::so_SetAbstateByIndex(OrvelObject& self, uint16_t index, int strength) {
    return strength > 0 && so_AbnormalState_SetDefault(self, &self, index, uint32_t(strength), true);
}

void MobileAbstateOps::asl_EraseAll(OrvelObject& self) {
    if (AbstateListInObject* list = AbstateListOf(self)) list->asl_Clear();
    if (abstate::AbstateBits* shown = ShownBits(self)) *shown = abstate::AbstateBits{};
}

void MobileAbstateOps::asl_Store(OrvelObject& self, const uint8_t* body, int n) {
    if (body == nullptr || n < kStoreHead) return;
    // Low byte first: bytes 2 and 1 give 2 + 256 = 258. The character number before it isn't read
    // here.
    const int count = body[4] | body[5] << 8;
    // The length is checked before a list is made, so a bad body changes nothing. A count of 3
    // needs 3 * 36 = 108 bytes after the 6-byte head, so n must be at least 114; longer bodies
    // pass.
    if (count >= abstate::kAbstateCount || int64_t(count) * kSaveEntry > n - kStoreHead) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::AbstateListInObject::asl_Store : Bad count", count, n);
        return;
    }
    AbstateListInObject& list = List(self);
    list.asl_Store(&self, body + kStoreHead, count);
    // Copies the list's bits as a whole, so shown bits that the list lacks are dropped.
    if (abstate::AbstateBits* shown = ShownBits(self)) *shown = list.asl_Bits();
}

bool PlayerAbstateOps::so_AbnormalState_Set(OrvelObject& self, const AbstateSetArgs& args) {
    // The HP the player's state holds (what the player's HP operation answers).
    auto* p = CastToPlayer(&self);
    const PlayerState* state = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // Turns away a holder without player state or with 0 HP before any observer is notified.
    if (state == nullptr || state->HP() == 0) return false;
    if (args.entry == nullptr)
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_AbnormalState_Set : Invalid AbState", 0);
    // Observers are told before the set is tried, so a notice doesn't mean that the state was
    // taken.
    if (args.entry != nullptr) PlayerObserver::Notify(self, PlayerObserver::kAbstate, args.index, 0);
    if (!MobileSet(self, args)) return false;
    // The mover goes through its own kind's operations with the same arguments, and its answer is
    // ignored: a mover that refuses doesn't undo the player's set. A set the player refuses
    // doesn't get this far.
    if (p->sp_GetMover() != nullptr) {
        OrvelObject& mover = *p->sp_GetMover();
        AbstateSetArgs onMover = args;
        abstate::ObjectOps::Of(mover).so_AbnormalState_Set(mover, onMover);
    }
    return true;
}

void PlayerAbstateOps::so_AbnormalState_Reset(OrvelObject& self, uint16_t index) {
    asl_AbstateReset(self, index);
    if (auto* p = CastToPlayer(&self); p != nullptr && p->sp_GetMover() != nullptr) {
        OrvelObject& mover = *p->sp_GetMover();
        abstate::ObjectOps::Of(mover).so_AbnormalState_Reset(mover, index);
    }
}

void InstallMobileAbstateOps() {
    // The table is given the addresses of these two objects, so they are static and outlive the
    // call. Players get their own; the other mobile kinds share one.
    static MobileAbstateOps mobile;
    static PlayerAbstateOps player;
    for (uint8_t kind : combat::kMobileKinds)
        ObjectOpsTable<abstate::ObjectOps>::Install(kind, kind == ObjectKind::Player ? &player : &mobile);
}

} // namespace AbnormalStateContainer
