/*
 * Keeps the abnormal states one object holds and decides whether a new one may join them.
 * asl_AbstateSet looks for the state, or takes a node once AbstateGroupRule has let it past a
 * state of the same type and grade; aeo_Set then works out strength, end and ticks, and after that
 * the actor and element apply it. Cancelled and replaced states are not unlinked on the spot:
 * their endTick becomes now and they wait for the asl_Routine walk. Type, grade and entry sit in
 * the actor table's row for the index, not in the instance, so aeo_Set must fill that row before
 * FindSameGroup can match. asl_Store rebuilds the list from saved entries.
 */
#include "abstate/AbstateListInObject.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateList.h"
#include "abstate/AbstatePackets.h"
#include "abstate/SubAbnormalStateActor.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/PlayerService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace AbnormalStateContainer {

using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::AbStateStrengthSlot;
using AbnormalStateDictionary::GetAbStateArgument;
using AbnormalStateDictionary::HasAbStateArgument;

namespace {

// States of this type skip the group rule in both asl_AbstateSet and asl_CanEnchant, so they never
// replace or block another state.
constexpr uint32_t kEmptyType = 38;
constexpr uint32_t kResetActionType = 28;
constexpr uint32_t kTickKey = 26;
constexpr uint32_t kBashStopKey = 25;
constexpr uint32_t kCasterPowerKeys[] = {96, 98};
// In ticks of 100 ms, so 5 seconds; it overrides the period given by the aura's own arguments.
constexpr uint32_t kAuraPeriod = 50;
constexpr uint16_t kSetItemKeepKind = 4;
constexpr uint16_t kRefusedErrorCode = 4052;
// Gives 2 × 1024 + 66 = 2114.
constexpr uint16_t kErrorCommand = (2 << 10) | 66;

// A slot that a sub-state row serves (the empty row serves none).
bool HasRow(const AbStateStrengthSlot& slot) {
    return slot.subAbState != nullptr && slot.subAbState != &AbnormalStateDictionary::SubAbState::sas_Empty();
}

bool MainIsNone(const AbnormalStateInfo& row) { return row.MainStateInx[0] == '-'; }

void RefusedToCaster(const AbnormalStateInfo& row, OrvelObject* caster) {
    // The caster gets the error only for a row whose main state begins with '-'; for other rows
    // the refusal is silent.
    if (caster != nullptr && MainIsNone(row))
        player::ObjectOps::Of(*caster).so_SendErrorCode(*caster, kErrorCommand, kRefusedErrorCode);
}

AbnormalStateElement* ElementOf(uint32_t index) { return TheAbnormalStateList().asl_GetElement(int(index)); }

} // namespace

// Above a minute the division comes first and drops the part second: 59,990 ms gives 599 ticks,
// but 61,900 ms gives 610, not 619.
uint64_t AbstateMsToTicks(uint64_t ms) { return ms > 60000 ? ms / 1000 * 10 : ms * 10 / 1000; }

uint32_t AbstateEndTick(uint32_t start, uint64_t ticks) {
    return uint32_t(std::min<uint64_t>(uint64_t(start) + ticks, 0xFFFFFFFFu));
}

// One value shared by every holder, not one per object: the next aeo_Set that gets as far as its
// strength overwrites it, so read it straight after the set it belongs to.
uint8_t& LastSetStrength() {
    static uint8_t strength = 0;
    return strength;
}

// Compares the arguments in order and lets the first difference decide. With equal keys, held
// values {10, 3} against added {10, 4} give Replace and against {10, 2} give Refuse; a differing
// key gives Coexist, but only if no earlier value has already decided.
GroupAnswer AbstateGroupRule(const AbStateStrengthSlot& held, const AbStateStrengthSlot& added) {
    bool positive = false;
    for (int i = 0; i < kSubAbStateArguments; ++i) {
        if (held.argument[i].key != added.argument[i].key) return GroupAnswer::Coexist;
        if (held.argument[i].value < added.argument[i].value) return GroupAnswer::Replace;
        if (held.argument[i].value > added.argument[i].value) return GroupAnswer::Refuse;
        positive = positive || held.argument[i].value > 0;
    }
    // All arguments are equal here: the new state takes over if at least one value is above zero,
    // otherwise the held one stays.
    return positive ? GroupAnswer::Replace : GroupAnswer::Refuse;
}

// --- the instance ---

OrvelObject* AbstateElementInObject::aeo_GetCaster() const {
    if (casterHandle == kNoObject) return nullptr;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(casterHandle);
    return o != nullptr && int32_t(o->so_GetRegistNumber()) == casterRegNo ? o : nullptr;
}

bool AbstateElementInObject::aeo_IsMine(const OrvelObject* caster, uint32_t index) const {
    // The null check matters: aeo_GetCaster gives null for a caster that is gone, and without the
    // check a null caster would match such a state.
    return caster != nullptr && index == abstateIndex && aeo_GetCaster() == caster;
}

uint32_t AbstateElementInObject::aeo_GetRestTime(uint32_t now) const {
    if (endTick <= now) return 0;
    // Adding 9 before dividing rounds up: 1 tick left gives 1000 ms, 10 give 1000 and 11 give
    // 2000. The sum is 64-bit because a saturated endTick would overflow 32 bits here.
    return uint32_t(std::min<uint64_t>((uint64_t(endTick - now) + 9) / 10 * 1000, 0xFFFFFFFFu));
}

// Serves both a fresh instance and one already held, whose old strength drives the stacking. Until
// abstateIndex is written, a false return leaves the held strength, caster and end as they were;
// only endFlags has been cleared.
bool AbstateElementInObject::aeo_Set(const AbstateSetArgs& a, OrvelObject* holder) {
    endFlags = 0;
    const AbnormalStateDictionary::AbStateEntry* entry = a.entry;
    if (entry == nullptr || entry->row == nullptr || a.strength >= uint32_t(AbnormalStateDictionary::kStrengthSlots))
        return false;
    const AbnormalStateInfo& row = *entry->row;

    uint32_t s = a.strength;
    uint64_t keepMs = a.keepMs;
    if (row.StackLimit != 0) {
        const uint32_t limit = std::min<uint32_t>(row.StackLimit, AbnormalStateDictionary::kStrengthSlots - 1);
        // Each repeat climbs one step up to the limit: with 3 held, a set at 1 and a limit of 5
        // gives 4; with 5 held it stays at 5. A fresh instance has strength 0, so it starts at the
        // strength asked for.
        s = std::min(std::max<uint32_t>(s, uint32_t(strength) + 1), limit);
        if (!HasRow(entry->slot[s])) return false;
        if (keepMs != 0) {
            // A given keep time was meant for the strength asked for, so it moves by the
            // difference between the two rows: 8,000 ms with rows of 10,000 and 12,000 becomes
            // 10,000.
            const int64_t shift = int64_t(entry->slot[s].subAbState->KeepTime) -
                                  int64_t(entry->slot[a.strength].subAbState->KeepTime);
            // Clamped at 0, because a negative result would turn into a huge unsigned time. A
            // result of 0 then selects the sub-state's own time below.
            keepMs = uint64_t(std::max<int64_t>(int64_t(keepMs) + shift, 0));
        }
    }
    // Written before the strength check, so it also holds the strength of a set that is refused
    // next.
    LastSetStrength() = uint8_t(s);
    // Equal strength passes and restarts the state; only a weaker one is refused.
    if (s < strength) {
        RefusedToCaster(row, a.caster);
        return false;
    }
    const AbStateStrengthSlot& slot = entry->slot[s];
    const uint32_t index = row.AbStateIndex;
    AbstateActorRow* binding = TheAbstateActorTable().aat_Row(index);
    AbnormalStateElement* element = ElementOf(index);
    if (binding == nullptr) return false;
    abstateIndex = index;
    binding->entry = entry;
    // Runs before the fields below are overwritten, so a held instance still has its old strength,
    // caster and end at this point.
    if (element != nullptr) element->ase_PreAttachObject(a.caster, holder, int(s));

    casterHandle = a.caster != nullptr ? a.caster->so_OwnHandle() : kNoObject;
    casterRegNo = a.caster != nullptr ? int32_t(a.caster->so_GetRegistNumber()) : -1;
    strength = uint8_t(s);
    startTick = a.start;

    // 64 bits all the way: a keep of -1 is the longest keep, and the end
    // saturates rather than wrapping past the largest tick.
    if (keepMs == 0) keepMs = uint64_t(slot.subAbState->KeepTime) + a.extraMs + 999;
    // A row of 10,000 ms gets 999 added and becomes 109 ticks; a rate of 1500 per mille makes that
    // 163. The rate is the one the instance had before this set, as the slots are cleared further
    // down; a fresh instance has 1000.
    const uint64_t ticks = AbstateMsToTicks(keepMs) * setItem.sie_Rate(kSetItemKeepKind) / 1000;
    endTick = AbstateEndTick(a.start, ticks);

    specialRecord = nullptr; // the special-skill table's records come with that table
    binding->subType = uint16_t(std::min<uint32_t>(slot.subAbState->Type, 0xFFFF));
    binding->grade = slot.subAbState->Grade;
    binding->actor = TheActorCluster().ac_GetActor(slot.subAbState->Type);

    const bool aura = element != nullptr && element->ase_IsAura();
    // The five party states are looked up once and kept through later sets; subState[0] tells
    // whether that was done. If one is missing, subState[0] is emptied again so that the next set
    // repeats the lookup instead of using a half-filled array.
    if (aura && subState[0].entry == nullptr) {
        for (int i = 0; i < kSubStates; ++i) {
            const AbnormalStateDictionary::AbStateEntry* sub = AbState::as_FromName(row.PartyState[i]);
            if (sub == nullptr || sub->row == nullptr) {
                subState[0] = SubState{};
                return false;
            }
            subState[i] = {sub->row->AbStateIndex, sub};
        }
    }

    const uint32_t now = ServerTick::Now();
    const uint32_t period = uint32_t(std::min<uint64_t>(
        AbstateMsToTicks(uint32_t(GetAbStateArgument(slot, kTickKey))), 0xFFFFFFFFu));
    if (element != nullptr) element->ase_SetMain(entry);
    if (aura) {
        tickPeriod = kAuraPeriod;
        nextTick = now - period;
    } else {
        tickPeriod = period;
        // The first periodic tick is due at once, not after one full period.
        nextTick = now;
    }

    // A copy re-created from a save or a held state keeps its charges.
    if (a.keepRestCount)
        restCount = a.restCount;
    else
        restCount = element != nullptr ? element->ase_InitialRestCount(entry, int(s), holder) : 0;
    // The caster's set-item rates come with the set items.
    setItem.sie_Clear();

    // Skipped without a caster, as for the non-aura states asl_Store restores; it copies their
    // saved caster value in after the set.
    if (a.caster != nullptr && holder != nullptr) {
        for (const auto& arg : slot.argument) {
            if (arg.key == kBashStopKey) {
                combat::ObjectOps::Of(*holder).smo_BashStop(*holder, false);
                AbstatePackets::BroadcastHandle(*holder, AbstatePackets::kBashStopped);
            } else if (arg.key == kCasterPowerKeys[0] || arg.key == kCasterPowerKeys[1]) {
                // The attack power comes with the rules of engagement's values.
                casterValue = player::ObjectOps::Of(*a.caster).so_GetLevel(*a.caster);
            }
        }
    }
    // Without a point in the arguments, a state set again keeps the point it had.
    if (a.hasPoint) {
        pointX = a.x;
        pointY = a.y;
    }
    return true;
}

// --- the list ---

AbstateListInObject::AbstateListInObject() { list_.l_BindElements(instances_); }

// The walk stops at the first match, where the callback returns false. node is written only on a
// match, so callers set it to kListHandleNone beforehand.
AbstateElementInObject* AbstateListInObject::FindNode(uint32_t index, ListHandle* node) {
    // Most objects hold nothing: the count sits beside the list head, the
    // node array is another cache line.
    if (list_.l_Count() == 0) return nullptr;
    AbstateElementInObject* found = nullptr;
    list_.l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle h) {
        if (e->abstateIndex != index) return true;
        found = e;
        if (node != nullptr) *node = h;
        return false;
    });
    return found;
}

AbstateElementInObject* AbstateListInObject::asl_Find(uint32_t index) {
    // An empty instance carries kAbstateCount as its index, so searching for that value could
    // return an empty one as if it were held.
    if (index >= abstate::kAbstateCount) return nullptr;
    return FindNode(index, nullptr);
}

const AbstateElementInObject* AbstateListInObject::asl_Find(uint32_t index) const {
    return const_cast<AbstateListInObject*>(this)->asl_Find(index);
}

AbstateElementInObject* AbstateListInObject::FindSameGroup(const AbStateStrengthSlot& slot) {
    AbstateElementInObject* found = nullptr;
    list_.l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        const AbstateActorRow* row = TheAbstateActorTable().aat_Row(e->abstateIndex);
        // Type and grade come from the table row, as the instance does not store them. The
        // strength bound is needed because callers use it to index the entry's slots.
        if (row != nullptr && row->entry != nullptr && row->subType == slot.subAbState->Type &&
            row->grade == slot.subAbState->Grade && e->strength < AbnormalStateDictionary::kStrengthSlots) {
            found = e;
            return false;
        }
        return true;
    });
    return found;
}

bool AbstateListInObject::asl_AbstateSet(const AbstateSetArgs& a, OrvelObject* holder) {
    const char* name = "AbnormalStateContainer::AbstateListInObject::asl_AbstateSet";
    FUNCTION_TRACE(name);
    if (a.entry == nullptr || a.entry->row == nullptr) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::AbstateListInObject::asl_AbstateSet : Null struct", 0);
        return false;
    }
    // Checked before strength indexes the slots below. 0 is the strength of an instance that has
    // not been set.
    if (a.strength < 1 || a.strength > 39) return false;
    // A sleeping holder's routine must tick the state from the next round,
    // and the routine ticks the list only while its mark is up.
    if (auto* mobile = CastToMobileObject(holder)) {
        mobile->smo_WakeRoutine();
        mobile->smo_RaiseAbstateMark();
    }
    const AbStateStrengthSlot& slot = a.entry->slot[a.strength];
    const uint32_t index = a.entry->row->AbStateIndex;
    if (index >= abstate::kAbstateCount) return false;
    if (slot.subAbState->Type == kResetActionType && holder != nullptr)
        player::ObjectOps::Of(*holder).sp_SetCurrentAction(*holder, 0, 0);

    ListHandle node = kListHandleNone;
    AbstateElementInObject* instance = FindNode(index, &node);
    // A state set again keeps its item action; one new or detached takes it.
    const bool takesItemAction = instance == nullptr || instance->detached;
    if (instance != nullptr) {
        // The actor's ReSet must come before aeo_Set, while the instance still has the values of
        // the earlier set.
        TheAbstateActorTable().aat_Actor(index)->sasa_ReSet(instance, holder);
        if (!instance->aeo_Set(a, holder)) return false;
    } else {
        if (slot.subAbState->Type != kEmptyType) {
            if (AbstateElementInObject* same = FindSameGroup(slot)) {
                const AbstateActorRow* row = TheAbstateActorTable().aat_Row(same->abstateIndex);
                switch (AbstateGroupRule(row->entry->slot[same->strength], slot)) {
                case GroupAnswer::Coexist: break;
                // The replaced state is not removed here: it ends on the next pass and keeps its
                // node until then, so the new state still needs a free one.
                case GroupAnswer::Replace: same->endTick = ServerTick::Now(); break;
                // Nothing has been allocated yet, so a refusal can return without cleaning up.
                case GroupAnswer::Refuse: RefusedToCaster(*a.entry->row, a.caster); return false;
                }
            }
        }
        instance = list_.AllocNode(&node);
        if (instance == nullptr) {
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbstateListInObject::asl_AbstateSet : Alloc Error",
                                   int(index), int(list_.l_Count()));
            return false;
        }
        // The element may have served another state. aeo_Set reads its strength for stacking,
        // subState[0] for the aura lookup and the set-item rate for the end tick, so leftovers
        // would leak into the new state.
        instance->aeo_Reset();
        if (!instance->aeo_Set(a, holder)) {
            // aeo_Set can fail after it has written the index and strength, so the element is
            // emptied before its node goes back.
            instance->aeo_Reset();
            list_.l_Free(node);
            return false;
        }
    }
    // Reached only once the instance is complete, since the element's attach is handed the
    // instance and may read its final strength, end and charges.
    if (holder != nullptr) holder->smo_SetParameterChanged();
    TheAbstateActorTable().aat_Actor(index)->sasa_AfterEnchant(holder);
    if (AbnormalStateElement* element = ElementOf(index)) element->ase_AttachObject(instance, holder);
    if (takesItemAction && holder != nullptr)
        itemfeature::ObjectOps::Of(*holder).sp_ItemActionAbstate(*holder, uint16_t(index), true);
    return true;
}

// Cancels a held state but leaves its node in the list, so asl_Find still returns it until a
// routine pass removes it. False means that the state was not held or has no dictionary entry.
bool AbstateListInObject::asl_AbstateReset(OrvelObject* holder, int index) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr) {
        if (index >= 0 && index < abstate::kAbstateCount)
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStateList::asl_AbstateReset : NULL stateid", index);
        return false;
    }
    if (entry->row == nullptr) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStateList::asl_AbstateReset : NULL statestr", index);
        return false;
    }
    AbstateElementInObject* instance = FindNode(uint32_t(index), nullptr);
    if (instance == nullptr) return false;
    if (AbnormalStateElement* element = ElementOf(uint32_t(index))) element->ase_DetachObject(instance, holder);
    instance->endTick = ServerTick::Now();
    if (holder != nullptr) holder->smo_SetParameterChanged();
    return true;
}

namespace {
struct RoutineWalk : ListIteratorDefault<AbstateElementInObject> {
    OrvelObject* holder;
    AbstateNodeList* list;
    RoutineWalk(OrvelObject* h, AbstateNodeList* l) : holder(h), list(l) {}
    bool lid_Call(AbstateElementInObject* e, ListHandle node) override {
        AbnormalStateElement* element = ElementOf(e->abstateIndex);
        if (element == nullptr) return true;
        bool ended = false;
        // The element gets the list and node along with the instance, and its answer is passed on
        // as the walk's own. ended is not read here.
        return element->ase_Routine(holder, list, node, e, &ended);
    }
};
} // namespace

bool AbstateListInObject::asl_Routine(OrvelObject* holder) {
    if (list_.l_Count() == 0) return true;
    RoutineWalk walk(holder, &list_);
    return list_.l_Iterate(walk);
}

bool AbstateListInObject::asl_IsAbstateAtStrength(uint32_t index, uint32_t s) const {
    if (index >= abstate::kAbstateCount || s < 1 || s > 39) return false;
    const AbstateElementInObject* e = asl_Find(index);
    return e != nullptr && e->strength == s;
}

// Answers what a set would meet without changing anything. A held state is judged by strength
// alone: with 3 held, 3 passes and 2 does not. The group rule is asked only for a state not yet
// held.
bool AbstateListInObject::asl_CanEnchant(int index, uint32_t s) {
    if (index >= 0 && index < abstate::kAbstateCount) {
        if (const AbstateElementInObject* e = asl_Find(uint32_t(index))) return s >= e->strength;
    }
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr || entry->row == nullptr || s >= uint32_t(AbnormalStateDictionary::kStrengthSlots))
        return false;
    const AbStateStrengthSlot& slot = entry->slot[s];
    if (slot.subAbState->Type == kEmptyType) return true;
    AbstateElementInObject* same = FindSameGroup(slot);
    if (same == nullptr) return true;
    const AbstateActorRow* row = TheAbstateActorTable().aat_Row(same->abstateIndex);
    return AbstateGroupRule(row->entry->slot[same->strength], slot) != GroupAnswer::Refuse;
}

// Drops everything without running detach effects, actors or packets and without marking
// parameters as changed. Position 0 is taken each time because freeing it brings the next node to
// the front.
void AbstateListInObject::asl_Clear() {
    bits_ = abstate::AbstateBits{};
    for (;;) {
        ListHandle h = kListHandleNone;
        AbstateElementInObject* e = list_.GetAt(0, &h);
        if (e == nullptr) break;
        e->aeo_Reset();
        list_.l_Free(h);
    }
}

// Saved entry: ID, strength, elapsed ms, rest ms, rest count (16 bits), 0,
// caster value, attack power, four {kind, rate}.
void AbstateListInObject::asl_Store(OrvelObject* player, const uint8_t* entries, int count) {
    FUNCTION_TRACE("AbnormalStateContainer::AbstateListInObject::asl_Store");
    // Comes before the null check, so a call without entries still leaves the list empty.
    asl_Clear();
    if (player == nullptr || entries == nullptr) return;
    // Offsets: ID 0, strength 2, elapsed 3, rest 7, rest count 11, caster value 15, attack power
    // 16, and from 20 four pairs of 4 bytes, 36 in all. entries must hold count × 36 bytes.
    constexpr int kEntry = 36;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = entries + size_t(i) * kEntry;
        uint16_t id, restCount16;
        uint32_t elapsedMs, restMs, power;
        // The fields lie at odd offsets such as 3, 7 and 11, so they are copied out rather than
        // read through a cast pointer.
        std::memcpy(&id, e, 2);
        std::memcpy(&elapsedMs, e + 3, 4);
        std::memcpy(&restMs, e + 7, 4);
        std::memcpy(&restCount16, e + 11, 2);
        std::memcpy(&power, e + 16, 4);
        const uint8_t savedStrength = e[2];
        const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromID(id);
        if (entry == nullptr || entry->row == nullptr) {
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStateList::asl_Store : No dic", int(id));
            continue;
        }
        const uint32_t index = entry->row->AbStateIndex;
        AbnormalStateElement* element = ElementOf(index);
        if (element == nullptr)
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStateList::asl_Store : invalid abstate", int(index));
        const bool aura = element != nullptr && element->ase_IsAura();

        AbstateSetArgs a;
        // An aura is restored with the player as its own caster; other states come back without
        // one.
        a.caster = aura ? player : nullptr;
        a.index = uint16_t(index);
        a.strength = savedStrength;
        a.entry = entry;
        // Goes through int16_t to keep the sign: a saved 0xFFFF comes back as -1, not 65535.
        a.restCount = int16_t(restCount16);
        a.keepRestCount = true;
        const uint32_t now = ServerTick::Now();
        // A saved rest time runs from now. Without one, the start is moved back by the elapsed
        // time and the row's own keep applies: at tick 1000 with 20,000 ms elapsed, the start is
        // 800, and a 30,000 ms row ends at 1109. The start stops at 0 rather than wrapping.
        if (restMs != 0) {
            a.start = now;
            a.keepMs = restMs;
        } else {
            const uint64_t back = AbstateMsToTicks(elapsedMs);
            a.start = back >= now ? 0 : uint32_t(now - back);
        }
        abstate::ObjectOps::Of(*player).so_AbnormalState_Set(*player, a);

        // The result of the set is not used; whether the state is now in the list decides if the
        // rest is copied.
        AbstateElementInObject* held = asl_Find(index);
        if (held == nullptr) {
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbstateListInObject::asl_Store : Null abstate", int(id));
            continue;
        }
        // Must follow the set, because aeo_Set clears these slots. The saved rates therefore have
        // no part in the end tick just worked out.
        for (int k = 0; k < SetItemAbstateEffect::kSlots; ++k) {
            std::memcpy(&held->setItem.slot[k].kind, e + 20 + 4 * k, 2);
            std::memcpy(&held->setItem.slot[k].rate, e + 22 + 4 * k, 2);
        }
        held->casterValue = e[15];
        held->attackPower = power;
        if (!aura) bits_.ab_Set(uint16_t(index));
    }
}

void AbstateListInObject::asl_SendAfterLogin(OrvelObject* player) {
    if (player == nullptr) return;
    const uint32_t now = ServerTick::Now();
    list_.l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        AbnormalStateElement* element = ElementOf(e->abstateIndex);
        // Auras are left out of both messages.
        if (element == nullptr || element->ase_IsAura()) return true;
        const uint32_t rest = e->aeo_GetRestTime(now);
        AbstatePackets::so_AbnormalState_Inform(*player, uint16_t(e->abstateIndex), rest, false);
        AbstatePackets::so_AbnormalState_BroadcastSet(*player, uint16_t(e->abstateIndex), rest, e->strength);
        return true;
    });
}

namespace {
// The row kind of each held state whose binding has a row; -1 ends nothing.
template <class Fn>
bool AnyKind(AbstateNodeList& list, Fn test) {
    // Stays false when nothing is held or no held state has a complete row.
    bool any = false;
    list.l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e->abstateIndex >= abstate::kAbstateCount) {
            AbState::as_FromIndex(int(e->abstateIndex));
            return true;
        }
        const AbstateActorRow* row = TheAbstateActorTable().aat_Row(e->abstateIndex);
        if (row == nullptr || row->entry == nullptr || row->entry->row == nullptr) return true;
        if (test(row->entry->row->StateKind)) {
            any = true;
            return false;
        }
        return true;
    });
    return any;
}
} // namespace

bool AbstateListInObject::asl_IsHereGood() const {
    return AnyKind(const_cast<AbstateNodeList&>(list_), [](uint32_t kind) { return kind == 1; });
}

bool AbstateListInObject::asl_IsHereBad() const {
    // Not the opposite of asl_IsHereGood: a holder with both kinds gets true from both, and one
    // with no states gets false from both. Any kind other than 1 counts as bad.
    return AnyKind(const_cast<AbstateNodeList&>(list_), [](uint32_t kind) { return kind != 1; });
}

// With a null out it only counts, so a caller can learn the size first. Otherwise out needs room
// for as many entries as are held, at most kCapacity.
uint8_t AbstateListInObject::asl_MakeBriefInfo(uint8_t* out, uint32_t now) const {
    uint8_t n = 0;
    const_cast<AbstateNodeList&>(list_).l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e->aeo_IsEmpty() || n >= kCapacity) return true;
        ZoneAbstateBriefEntry entry{e->abstateIndex, e->aeo_GetRestTime(now), e->strength};
        if (out != nullptr) std::memcpy(out + size_t(n) * sizeof entry, &entry, sizeof entry);
        ++n;
        return true;
    });
    return n;
}

AbstateListInObject* AbstateListOf(const OrvelObject& object) {
    return object.so_FeatureState<AbstateListInObject>(ObjectFeature::Abstate);
}

} // namespace AbnormalStateContainer
