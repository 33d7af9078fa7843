#pragma once
// neutral-owner: abstate
// What world calls in the abnormal-state subsystem. Header-only: neutral
// answers until the subsystem installs its behaviour for the mobile kinds
// (ObjectOpsTable) and keeps each object's states in its feature slot.
#include <cstdint>
#include <cstring>

#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

namespace Parameter {
class Container;
}

namespace AbnormalStateContainer {
class AbstateElementInObject;
struct AbstateSetArgs;
}

namespace abstate {

constexpr uint16_t kAbstateCount = 792; // index 792 = none

// The set of active abnormal states: bit (index mod 8) of byte (index / 8).
struct AbstateBits {
    static constexpr int kBytes = (kAbstateCount + 7) / 8; // 99
    uint8_t bytes[kBytes] = {};

    bool ab_Test(uint16_t index) const { return index < kAbstateCount && (bytes[index / 8] >> (index % 8)) & 1; }
    void ab_Set(uint16_t index) {
        if (index < kAbstateCount)
            bytes[index / 8] |= uint8_t(1u << (index % 8));
    }
    void ab_Reset(uint16_t index) {
        if (index < kAbstateCount)
            bytes[index / 8] &= uint8_t(~(1u << (index % 8)));
    }
};

// One instance of the object's list as world reads it.
struct AbstateFound {
    AbnormalStateContainer::AbstateElementInObject* element = nullptr;
    uint16_t index = kAbstateCount;
    uint32_t endTick = 0; // server-clock tick
    uint8_t strength = 0;
    uint32_t startTick = 0;
    int32_t restCount = 0;
};

// What a dispel skill asks of the target's states: the kinds it reaches (bit
// k = state kind k; kinds of 64 or more are never reached) and the skill's
// special arguments that shape it.
struct DispelArgs {
    uint64_t kindMask = 0;
    bool endFirst = false;     // special argument 9: the first match ends, nothing more
    bool endAll = false;       // 8: every match ends
    bool draw = false;         // 26: one match, drawn evenly, ends
    bool flagEnd = false;      // 48: a match ends with end flag bit 1
    bool steal = false;        // 15: the caster takes one state
    int32_t stealRate = 0;     // per mille
};

// Argument key of the reflection state's strength slot.
constexpr uint16_t kReflectionArgumentKey = 61;

class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // The state that holds a polymorph back to none, for a fresh login.
    virtual void so_ResetPolymorph(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Login completion: the look of a held state of argument 59 (the state
    // that holds the look) is told to the player.
    virtual void so_LoginPolymorph(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_MakeAbstateBriefInfo: the object's states in use, in the order of
    // its list, as 12-byte 7/25 entries (at most 29); answers the count.
    virtual uint8_t so_MakeAbstateBriefInfo(const OrvelObjectClass::OrvelObject& self, uint8_t* entries) {
        (void)self, (void)entries;
        return 0;
    }
    // AbstateListInObject::asl_SendAfterLogin: the object's own states sent
    // again to its own client.
    virtual void asl_SendAfterLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // The object's active set; objects without states answer the shared
    // empty set, never null.
    virtual const AbstateBits& so_GetAbstateBits(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        static const AbstateBits empty;
        return empty;
    }
    // Sets the bit of the index in the object's own set; objects without a
    // set of their own ignore it (the shared empty set never changes).
    virtual void so_SetAbstateBit(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }
    virtual void so_ResetAbstateBit(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }

    // AbstateListInObject::asl_Find: the object's instance of the state.
    virtual bool asl_Find(const OrvelObjectClass::OrvelObject& self, uint16_t index, AbstateFound* out) {
        (void)self, (void)index, (void)out;
        return false;
    }
    // The first instance whose strength slot has an argument with the key
    // (HasAbStateArgument).
    virtual bool asl_FindWithArgument(const OrvelObjectClass::OrvelObject& self, uint16_t key, AbstateFound* out) {
        (void)self, (void)key, (void)out;
        return false;
    }
    // asl_AbstateReset: the state ends on the object at its next routine.
    virtual void asl_AbstateReset(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }
    // aeo_SetItemActionEffect of an instance: an item-action modifier of a kind.
    virtual void aeo_SetItemActionEffect(OrvelObjectClass::OrvelObject& self,
                                         AbnormalStateContainer::AbstateElementInObject* element, int kind,
                                         int32_t value) {
        (void)self, (void)element, (void)kind, (void)value;
    }

    // Sets the state (with its sub-state of that strength) on the object
    // from the start tick clock for the sub-state's own keep time; false when
    // the state, its sub-state or the object refuses it.
    virtual bool so_AbnormalState_Set(OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t strength,
                                      uint32_t clock, OrvelObjectClass::OrvelObject* caster) {
        (void)self, (void)index, (void)strength, (void)clock, (void)caster;
        return false;
    }
    // The full set: map refusal, the list's set, the cast abort (a player:
    // its HP and the mover it rides too).
    virtual bool so_AbnormalState_Set(OrvelObjectClass::OrvelObject& self,
                                      const AbnormalStateContainer::AbstateSetArgs& args) {
        (void)self, (void)args;
        return false;
    }
    // Set from now by index; with inform the bit is set, the holder told
    // (9/41 with restMsShown) and the set broadcast.
    virtual bool so_AbnormalState_SetByIndex(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                             int index, uint32_t strength, bool inform, uint32_t keepMs,
                                             uint32_t restMsShown, int32_t sourceKind) {
        (void)self, (void)caster, (void)index, (void)strength, (void)inform, (void)keepMs, (void)restMsShown,
            (void)sourceKind;
        return false;
    }
    // Set from now for the sub-state's own keep time (SetDefault).
    virtual bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                             int index, uint32_t strength, bool inform) {
        (void)self, (void)caster, (void)index, (void)strength, (void)inform;
        return false;
    }
    virtual void so_AbnormalState_Reset(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }
    // Held, with at least a whole second left (or past its end, not yet removed).
    virtual bool so_IsAbstateActive(const OrvelObjectClass::OrvelObject& self, uint16_t index) {
        return (void)self, (void)index, false;
    }
    // 9/41 (set) or 9/42 with a rest time; players only.
    virtual void so_AbnormalState_Inform(OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t restMs,
                                         bool set) {
        (void)self, (void)index, (void)restMs, (void)set;
    }
    // 9/39 and 7/24 with a rest time and strength.
    virtual void so_AbnormalState_BroadcastSet(OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t restMs,
                                               uint32_t strength) {
        (void)self, (void)index, (void)restMs, (void)strength;
    }
    // Tells the object's own client, and the players around it, of a state just set.
    virtual void so_AbnormalState_Inform(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }
    virtual void so_AbnormalState_BroadcastSet(OrvelObjectClass::OrvelObject& self, uint16_t index) {
        (void)self, (void)index;
    }
    // 9/40 to the players around the object: the state ended.
    virtual void so_AbnormalState_BroadcastReset(OrvelObjectClass::OrvelObject& self, uint16_t index) {
        (void)self, (void)index;
    }

    // --- the routine and moves ---
    // asl_Routine: the object's states tick (they may set the fear flag).
    virtual void asl_Routine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Holds a state or aura (the routine has states to tick).
    virtual bool asl_HoldsAny(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // aeo_Walk of every state of the object: a walk or run request began.
    virtual void aeo_Walk(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // aeo_Attack of every state of the object: its holder attacks; the
    // states marked to end on attacking end now.
    virtual void aeo_Attack(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // aeo_Attacked: its holder was hit; the states marked to end on being
    // attacked end at their next pass.
    virtual void aeo_Attacked(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // aeo_Run: a run began (aeo_Walk is the walk's); so_ply_AbstateMatchEquip:
    // the equipment changed and the states bound to it are checked.
    virtual void aeo_Run(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void so_ply_AbstateMatchEquip(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The time value of a state's row (ms, 0 without one); false when the
    // dictionary has no such state.
    virtual bool asd_StateTime(uint16_t index, uint32_t* ms) { return (void)index, (void)ms, false; }

    // --- what the world manager's records set ---
    // The remaining milliseconds of a state; false when the object has none.
    virtual bool so_AbstateRemain(const OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t* ms) {
        return (void)self, (void)index, (void)ms, false;
    }
    // Sets a state for a number of milliseconds, or at a strength for its
    // row's own time; false when refused.
    virtual bool so_SetAbstateForMs(OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t ms) {
        return (void)self, (void)index, (void)ms, false;
    }
    virtual bool so_SetAbstateByIndex(OrvelObjectClass::OrvelObject& self, uint16_t index, int strength) {
        return (void)self, (void)index, (void)strength, false;
    }
    // A timed world event's state: the AbState ID at strength 1, the object
    // its own caster, from now for keepMs (0: the strength-1 sub-state's own
    // time). Once set its bit is set and, while the strength the set used has
    // a sub-state, the holder is told (9/41) and the set shown around with
    // that time. False when the ID has no state with a strength-1 sub-state
    // or the set is refused.
    virtual bool so_AbnormalState_SetForEvent(OrvelObjectClass::OrvelObject& self, uint16_t abstateID,
                                              uint32_t keepMs) {
        return (void)self, (void)abstateID, (void)keepMs, false;
    }

    // --- what the parameter recalculation and experience ask ---
    // aeo_ParameterEnchant of every live state: its parameter keys applied to
    // the container (sources 11 and 12 and the state values).
    virtual void aeo_ParameterEnchant(OrvelObjectClass::OrvelObject& self, Parameter::Container& c) {
        (void)self, (void)c;
    }
    // The experience-rate answers (per mille added to 1000) of the object's
    // active states in list order, at most room of them; answers the count.
    virtual int asl_ExpRateAnswers(const OrvelObjectClass::OrvelObject& self, int32_t* out, int room) {
        return (void)self, (void)out, (void)room, 0;
    }
    // --- the held states' actors (abstate/SubStateActorHooks.cpp) ---
    // Each walks the object's states that have not ended, in list order.
    // The last step of a hit's damage on self from the attacker (or none):
    // self's intercept (ranged hits), absorb and defence hooks, the
    // attacker's attack hook, self's range minus, the attacker's range minus.
    virtual uint32_t smo_AbstateHitHooks(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                         uint32_t damage, bool ranged) {
        return (void)self, (void)attacker, (void)ranged, damage;
    }
    // The object's attack power through its own states' attack hooks.
    virtual uint32_t smo_AbstateAttackHooks(OrvelObjectClass::OrvelObject& self, uint32_t attack) {
        return (void)self, attack;
    }
    // After each swing (hit or miss) and each damaging skill hit self deals.
    virtual void smo_AbstateAfterAttack(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A player's death: every state's killed hook.
    virtual void smo_AbstateKilled(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Cast start: a positive cast time takes every state's delay (ms), then
    // each state in turn may cut it while it is at least 1.
    virtual uint32_t smo_AbstateCastTime(OrvelObjectClass::OrvelObject& self, uint32_t castTime) {
        return (void)self, castTime;
    }
    // The largest blast option of the states; 2 means silenced.
    virtual int32_t smo_SkillBlastOption(OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // Whether a state takes the cool time over; with end, every state that
    // does ends now.
    virtual bool smo_AbstateIgnoreCoolTime(OrvelObjectClass::OrvelObject& self, bool end) {
        return (void)self, (void)end, false;
    }
    // A skill's SP cost through every state's SP-use hook.
    virtual uint32_t smo_AbstateUseSP(OrvelObjectClass::OrvelObject& self, uint32_t cost) { return (void)self, cost; }
    // False while a state keeps the object from being targeted.
    virtual bool smo_AbstateCanBeTarget(const OrvelObjectClass::OrvelObject& self) { return (void)self, true; }

    // A damage-over-time tick on self through its states' absorb hooks.
    virtual uint32_t smo_AbstateAbsorbHooks(OrvelObjectClass::OrvelObject& self, uint32_t damage) {
        return (void)self, damage;
    }

    // --- state effects on the holder (abstate/AbstateEffects.h) ---
    // smo_AbstateDamageFilter: every hit and every damage-over-time tick on
    // the object passes here (damage-down rates, shields, minimum HP); the
    // damage left, never more than the object can lose.
    virtual int32_t smo_AbstateDamageFilter(OrvelObjectClass::OrvelObject& self, int32_t damage, bool overTime) {
        (void)self, (void)overTime;
        return damage;
    }
    // so_mobile_DamageOverTime: one damage-over-time tick from the attacker
    // (or none); 9/60 around the holder when shown; the damage dealt in out.
    virtual void so_mobile_DamageOverTime(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                          int32_t damage, uint16_t index, bool shown, int32_t* out) {
        (void)self, (void)attacker, (void)damage, (void)index, (void)shown;
        if (out) *out = 0;
    }
    virtual void so_mobile_HPHealOverTime(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                          int32_t amount, uint16_t index) {
        (void)self, (void)caster, (void)amount, (void)index;
    }
    virtual void so_mobile_SPHealOverTime(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                          int32_t amount) {
        (void)self, (void)caster, (void)amount;
    }
    // so_AbnormalState_Resist: true when the object resists the state (which
    // is then not set); objects without states never resist.
    virtual bool so_AbnormalState_Resist(OrvelObjectClass::OrvelObject& self, uint16_t index) {
        return (void)self, (void)index, false;
    }
    // smo_CureCurse: held states of the sub-state type whose cure level is at
    // most the level end now.
    virtual void smo_CureCurse(OrvelObjectClass::OrvelObject& self, uint16_t subType, uint32_t level) {
        (void)self, (void)subType, (void)level;
    }
    // so_smo_AbStateKeepTimeAdd: held states of the sub-state type last ms
    // longer, and the holder is told their new rest time.
    virtual void so_smo_AbStateKeepTimeAdd(OrvelObjectClass::OrvelObject& self, uint16_t subType, uint32_t ms) {
        (void)self, (void)subType, (void)ms;
    }
    // so_smo_CanEnchant: whether the state at the strength could be set now.
    virtual bool so_smo_CanEnchant(OrvelObjectClass::OrvelObject& self, uint16_t index, uint32_t strength) {
        return (void)self, (void)index, (void)strength, false;
    }

    // --- dispel, cure and states kept over death (skills and death call them) ---
    // The dispel's walk over self's states for the caster: true when a state
    // ended or was taken.
    virtual bool asl_Dispel(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& caster,
                            const DispelArgs& args) {
        return (void)self, (void)caster, (void)args, false;
    }
    // The first state of kind 3 or 4 whose cure level is at most the level
    // ends (end flag bit 0); false when none.
    virtual bool asl_SkillCure(OrvelObjectClass::OrvelObject& self, uint32_t level) {
        return (void)self, (void)level, false;
    }
    // A held copy set again: the index at the strength from its start tick
    // with its charges, the object its own caster; on success the bit is
    // set, the holder told and the set shown around.
    virtual bool asl_SetHeldCopy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                 uint16_t index, uint32_t strength, uint32_t startTick, int32_t restCount,
                                 int32_t sourceKind) {
        return (void)self, (void)caster, (void)index, (void)strength, (void)startTick, (void)restCount,
               (void)sourceKind, false;
    }

    // --- the character's saved states (the world manager's record at login) ---
    // AbstateListInObject: the kept list erased, and the record's body
    // ({32-bit character number, 16-bit count, count 36-byte save entries},
    // its length checked) stored.
    virtual void asl_EraseAll(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void asl_Store(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    // so_SaveAbstate: the held states as 36-byte save entries from out (room
    // for kSaveEntriesMax), those whose save type keeps them for the mode (1
    // the database, 0 a zone change); answers the count.
    static constexpr int kSaveEntrySize = 36;
    static constexpr int kSaveEntriesMax = 222;
    virtual int so_SaveAbstate(OrvelObjectClass::OrvelObject& self, uint8_t* out, int mode) {
        return (void)self, (void)out, (void)mode, 0;
    }

    // --- states kept over death for the revival (abstate/AbstateShelter.h) ---
    // At death, before the states end: the item shelter filled when the
    // revive item is carried, the death shelter always.
    virtual void as_ShelterAtDeath(OrvelObjectClass::OrvelObject& self, bool carriesReviveItem) {
        (void)self, (void)carriesReviveItem;
    }
    // The sheltered copies set again (so_AbstateRecover), then the buffer freed.
    virtual void as_RecoverItemShelter(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void as_RecoverDeathShelter(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The item shelter's buffer given up; both buffers given up (leaving).
    virtual void as_ReleaseItemShelter(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void as_ReleaseShelters(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Every sheltered copy of the index dropped from both buffers.
    virtual void as_DropSheltered(OrvelObjectClass::OrvelObject& self, uint16_t index) { (void)self, (void)index; }
};

// What the skill pre-check reads of a skill's index record.
struct SkillAbstateCheck {
    uint32_t targetCount = 0;
    uint32_t engagement = 0;
    uint16_t index[4] = {kAbstateCount, kAbstateCount, kAbstateCount, kAbstateCount};
    uint32_t stateArg1[4] = {};
};

// The dictionary's answers that are not about one object.
class Service {
public:
    virtual ~Service() = default;
    // The index of the state with that index name; -1 for a name the
    // dictionary does not know (every name, before it is built).
    virtual int32_t asd_FindIndex(const char* name) { return (void)name, -1; }
    // Whether a state of that AbState ID exists (none before the dictionary is built).
    virtual bool asd_IDExists(uint16_t id) { return (void)id, false; }
    // The index of the state of that AbState ID; -1 when there is none.
    virtual int32_t asd_IndexOfID(uint16_t id) { return (void)id, -1; }
    // The main state of the state at that index: its index, kNoMainState
    // for a state without one ("-"), kUnknownMainState for a name the
    // dictionary does not know or an index that is no state.
    static constexpr int32_t kNoMainState = -1, kUnknownMainState = -2;
    virtual int32_t asd_MainStateIndex(int32_t index) { return (void)index, kNoMainState; }
    // sp_AbstateCheck: whether any of the skill's states can be set on the
    // target (skills of more than one target, or not of engagement 2, always).
    virtual bool sp_AbstateCheck(const SkillAbstateCheck& skill, OrvelObjectClass::OrvelObject& target) {
        return (void)skill, (void)target, true;
    }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

} // namespace abstate
