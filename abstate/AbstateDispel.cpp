// Dispel, cure and re-setting a held copy: the walks skill effects and death
// make over an object's states.
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbnormalStateElement.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"

namespace AbnormalStateContainer {

using AbnormalStateDictionary::AbState;

namespace {

// The state's kind (column 244); none for an index the dictionary lacks.
bool KindOf(const AbstateElementInObject& e, uint32_t* kind) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(int(e.abstateIndex));
    // On failure *kind stays untouched, so callers have to test the answer before reading it.
    if (entry == nullptr || entry->row == nullptr) return false;
    *kind = entry->row->StateKind;
    return true;
}

// The bound comes first because shifting a 64-bit value by 64 or more is undefined. Mask 0x18
// reaches kinds 3 and 4; a kind of 64 or above is never reached.
bool InMask(uint64_t mask, uint32_t kind) { return kind < 64 && (mask >> kind & 1u) != 0; }

// fn answers true to go on and false to end the walk. Empty elements are passed over without
// calling it.
template <class Fn>
void ForEachInOrder(AbstateListInObject& list, Fn fn) {
    list.asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e == nullptr || e->aeo_IsEmpty()) return true;
        return fn(*e);
    });
}

} // namespace

// One walk handles the states whose kind is in kindMask, as the flags in args direct, and the
// steal and the drawn pick follow it. A state is ended by setting endTick to now; nothing is
// unlinked here, so the pick pointer still holds after the walk. A holder without a state list
// answers false.
bool MobileAbstateOps::asl_Dispel(OrvelObject& self, OrvelObject& caster, const abstate::DispelArgs& args) {
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr) return false;
    const uint32_t now = ServerTick::Now();
    bool result = false;
    bool stop = false;
    AbstateElementInObject* pick = nullptr;
    int candidates = 0;
    ForEachInOrder(*list, [&](AbstateElementInObject& e) {
        uint32_t kind = 0;
        if (!KindOf(e, &kind) || !InMask(args.kindMask, kind)) return true;
        if (args.endFirst) {
            e.endTick = now;
            result = stop = true;
            return false;
        }
        if (args.endAll) {
            e.endTick = now;
            result = true;
            return true;
        }
        if (args.draw) {
            ++candidates;
            // Picks one match in a single pass without knowing their number: the first is taken,
            // and the nth replaces it when a draw over n gives 0. With even draws, each of three
            // matches ends up picked one time in three.
            if (candidates == 1 || g_RandomTable.rt_TableRandom(candidates) == 0) pick = &e;
        }
        if (args.flagEnd) {
            e.endFlags |= 0x02;
            e.endTick = now;
        }
        result = true;
        return true;
    });
    if (stop) return true;

    if (args.steal) {
        // The last state of a reached kind that is not an area buff.
        AbstateElementInObject* candidate = nullptr;
        // Walks backwards and stops at the first fit, which is the last one in list order.
        for (int i = int(list->asl_Count()) - 1; i >= 0 && candidate == nullptr; --i) {
            AbstateElementInObject* e = list->asl_At(i);
            uint32_t kind = 0;
            if (e == nullptr || e->aeo_IsEmpty() || !KindOf(*e, &kind) || !InMask(args.kindMask, kind)) continue;
            const AbnormalStateElement* element = TheAbnormalStateList().asl_GetElement(int(e->abstateIndex));
            // An index without a behaviour element counts as no aura and can be taken.
            if (element == nullptr || !element->ase_IsAura()) candidate = e;
        }
        if (candidate != nullptr && int32_t(g_RandomTable.rt_PerMille()) < args.stealRate) {
            candidate->endTick = now;
            // The values are copied out before the caster's list is changed, so the set does not
            // read through a pointer into the holder's list. Strength, start tick and rest count
            // go over unchanged.
            const AbstateElementInObject copy = *candidate;
            if (abstate::ObjectOps::Of(caster).asl_SetHeldCopy(caster, &caster, uint16_t(copy.abstateIndex),
                                                                copy.strength, copy.startTick, copy.restCount, 6))
                result = true;
        }
    }
    if (pick != nullptr) {
        pick->endFlags |= 0x02;
        pick->endTick = now;
    }
    return result;
}

// Ends the first state, in list order, of kind 3 or 4 whose CureLevel is not above level, and
// leaves later matches alone. It marks the end with flag 0x01, where asl_Dispel uses 0x02.
bool MobileAbstateOps::asl_SkillCure(OrvelObject& self, uint32_t level) {
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr) return false;
    bool cured = false;
    ForEachInOrder(*list, [&](AbstateElementInObject& e) {
        const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(int(e.abstateIndex));
        if (entry == nullptr || entry->row == nullptr) return true;
        const uint32_t kind = entry->row->StateKind;
        if ((kind != 3 && kind != 4) || entry->row->CureLevel > level) return true;
        e.endFlags |= 0x01;
        e.endTick = ServerTick::Now();
        cured = true;
        return false;
    });
    return cured;
}

// Sets a state again from stored values, keeping its original start tick and remaining count
// instead of beginning afresh. An index unknown to the dictionary, or a refused set, answers
// false.
bool MobileAbstateOps::asl_SetHeldCopy(OrvelObject& self, OrvelObject* caster, uint16_t index, uint32_t strength,
                                       uint32_t startTick, int32_t restCount, int32_t sourceKind) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(index);
    if (entry == nullptr) return false;
    AbstateSetArgs a;
    a.caster = caster;
    a.index = index;
    a.strength = strength;
    a.entry = entry;
    a.start = startTick;
    a.restCount = restCount;
    a.keepRestCount = true;
    a.sourceKind = sourceKind;
    if (!so_AbnormalState_Set(self, a)) return false;
    // The bit and both messages follow only a successful set, so a refusal leaves no bit and tells
    // no client.
    so_SetAbstateBit(self, index);
    so_AbnormalState_Inform(self, index);
    so_AbnormalState_BroadcastSet(self, index);
    return true;
}

} // namespace AbnormalStateContainer
