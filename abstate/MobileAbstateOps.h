/*
 * Declares the operations through which other code sets, ends, asks about, saves and restores the
 * states an object holds. One instance serves many objects, so the calls take the object as self.
 * The index, default and timed setters meet in the AbstateSetArgs overload; PlayerAbstateOps
 * overrides that one and the reset, so a player's rules also cover the inherited setters.
 * InstallMobileAbstateOps has to run before these operations can be found in the table by object
 * kind.
 */
#pragma once
// The abnormal-state operations of the mobile kinds (players, monsters, NPCs,
// doors, bandits, servants, movers, pets): each object's list lives in its
// abnormal-state slot, made when the object first holds a state.
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstateService.h"

namespace AbnormalStateContainer {

// Has no fields of its own: anything that belongs to a single object must stay in that object's
// slot or record, or objects would share it.
class MobileAbstateOps : public abstate::ObjectOps {
public:
    // The object's list, made on first use.
    static AbstateListInObject& List(OrvelObject& self);

    void so_ResetPolymorph(OrvelObject& self) override;
    void so_LoginPolymorph(OrvelObject& self) override;
    uint8_t so_MakeAbstateBriefInfo(const OrvelObject& self, uint8_t* entries) override;
    void asl_SendAfterLogin(OrvelObject& self) override;
    // With no list, the base operations' answer is given.
    const abstate::AbstateBits& so_GetAbstateBits(const OrvelObject& self) override;
    void so_SetAbstateBit(OrvelObject& self, uint16_t index) override;
    // Clears the bit in the list and in the brief record only; the element stays held and nothing
    // is sent. No list is made for it.
    void so_ResetAbstateBit(OrvelObject& self, uint16_t index) override;
    bool asl_Find(const OrvelObject& self, uint16_t index, abstate::AbstateFound* out) override;
    bool asl_FindWithArgument(const OrvelObject& self, uint16_t key, abstate::AbstateFound* out) override;
    void asl_AbstateReset(OrvelObject& self, uint16_t index) override;
    void aeo_SetItemActionEffect(OrvelObject& self, AbstateElementInObject* element, int kind, int32_t value) override;

    // clock is the start tick. The call itself neither sets the shown bit nor sends packets; that
    // is up to the caller.
    bool so_AbnormalState_Set(OrvelObject& self, uint16_t index, uint32_t strength, uint32_t clock,
                              OrvelObject* caster) override;
    // The other setters end in this overload, so a kind with rules of its own overrides this one.
    bool so_AbnormalState_Set(OrvelObject& self, const AbstateSetArgs& args) override;
    // keepMs goes to the set, while restMsShown is only what clients are told, so the two may
    // differ. Without inform, the bit and the packets are left to the caller.
    bool so_AbnormalState_SetByIndex(OrvelObject& self, OrvelObject* caster, int index, uint32_t strength, bool inform,
                                     uint32_t keepMs, uint32_t restMsShown, int32_t sourceKind) override;
    bool so_AbnormalState_SetDefault(OrvelObject& self, OrvelObject* caster, int index, uint32_t strength,
                                     bool inform) override;
    void so_AbnormalState_Reset(OrvelObject& self, uint16_t index) override;
    bool so_IsAbstateActive(const OrvelObject& self, uint16_t index) override;
    void so_AbnormalState_Inform(OrvelObject& self, uint16_t index, uint32_t restMs, bool set) override;
    // For a state already held: the rest time is worked out from the element at the time of the
    // call, and nothing is sent when the state isn't held.
    void so_AbnormalState_Inform(OrvelObject& self, uint16_t index) override;
    void so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t index, uint32_t restMs,
                                       uint32_t strength) override;
    void so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t index) override;
    void so_AbnormalState_BroadcastReset(OrvelObject& self, uint16_t index) override;

    void asl_Routine(OrvelObject& self) override;
    bool asl_HoldsAny(const OrvelObject& self) override;
    // Reads the dictionary, not an object, and gives the KeepTime of strength 1. With a null ms it
    // is a plain test that the index has a row.
    bool asd_StateTime(uint16_t index, uint32_t* ms) override;
    // True for a held element even with under 10 ticks left, when so_IsAbstateActive already
    // answers false.
    bool so_AbstateRemain(const OrvelObject& self, uint16_t index, uint32_t* ms) override;
    // Sets strength 1 with the holder as its own caster, so no cast is broken off; ms is both the
    // time kept and the time shown.
    bool so_SetAbstateForMs(OrvelObject& self, uint16_t index, uint32_t ms) override;
    // Zero and negative strengths answer false before the unsigned cast, which would turn -1 into
    // 4294967295. Informs are asked for, so a refused set answers false too.
    bool so_SetAbstateByIndex(OrvelObject& self, uint16_t index, int strength) override;
    // In abstate/EventAbstateSet.cpp.
    bool so_AbnormalState_SetForEvent(OrvelObject& self, uint16_t abstateID, uint32_t keepMs) override;

    // Clears the shown bits even where no list exists, and sends no reset packets itself.
    void asl_EraseAll(OrvelObject& self) override;
    // {32-bit character number, 16-bit count, count 36-byte entries}: fewer
    // than 792 entries that fit the length, else nothing is stored.
    void asl_Store(OrvelObject& self, const uint8_t* body, int n) override;
    // In abstate/AbstateSaver.cpp.
    int so_SaveAbstate(OrvelObject& self, uint8_t* out, int mode) override;
    // The shelters of states kept over death (AbstateShelter.cpp).
    void as_ShelterAtDeath(OrvelObject& self, bool carriesReviveItem) override;
    void as_RecoverItemShelter(OrvelObject& self) override;
    void as_RecoverDeathShelter(OrvelObject& self) override;
    void as_ReleaseItemShelter(OrvelObject& self) override;
    void as_ReleaseShelters(OrvelObject& self) override;
    void as_DropSheltered(OrvelObject& self, uint16_t index) override;

    // State effects (AbstateEffects.cpp).
    int32_t smo_AbstateDamageFilter(OrvelObject& self, int32_t damage, bool overTime) override;
    void so_mobile_DamageOverTime(OrvelObject& self, OrvelObject* attacker, int32_t damage, uint16_t index, bool shown,
                                  int32_t* out) override;
    void so_mobile_HPHealOverTime(OrvelObject& self, OrvelObject* caster, int32_t amount, uint16_t index) override;
    void so_mobile_SPHealOverTime(OrvelObject& self, OrvelObject* caster, int32_t amount) override;
    bool so_AbnormalState_Resist(OrvelObject& self, uint16_t index) override;
    void smo_CureCurse(OrvelObject& self, uint16_t subType, uint32_t level) override;
    void so_smo_AbStateKeepTimeAdd(OrvelObject& self, uint16_t subType, uint32_t ms) override;
    bool so_smo_CanEnchant(OrvelObject& self, uint16_t index, uint32_t strength) override;
    void aeo_ParameterEnchant(OrvelObject& self, Parameter::Container& c) override;

    // The held states' actors (SubStateActorHooks.cpp).
    int asl_ExpRateAnswers(const OrvelObject& self, int32_t* out, int room) override;
    uint32_t smo_AbstateHitHooks(OrvelObject& self, OrvelObject* attacker, uint32_t damage, bool ranged) override;
    uint32_t smo_AbstateAttackHooks(OrvelObject& self, uint32_t attack) override;
    void smo_AbstateAfterAttack(OrvelObject& self) override;
    void aeo_Attack(OrvelObject& self) override;
    void aeo_Attacked(OrvelObject& self) override;
    // StateResetHooks.cpp.
    void aeo_Walk(OrvelObject& self) override;
    void aeo_Run(OrvelObject& self) override;
    void so_ply_AbstateMatchEquip(OrvelObject& self) override;
    void smo_AbstateKilled(OrvelObject& self) override;
    // AbstateDispel.cpp.
    bool asl_Dispel(OrvelObject& self, OrvelObject& caster, const abstate::DispelArgs& args) override;
    bool asl_SkillCure(OrvelObject& self, uint32_t level) override;
    bool asl_SetHeldCopy(OrvelObject& self, OrvelObject* caster, uint16_t index, uint32_t strength,
                         uint32_t startTick, int32_t restCount, int32_t sourceKind) override;
    uint32_t smo_AbstateCastTime(OrvelObject& self, uint32_t castTime) override;
    int32_t smo_SkillBlastOption(OrvelObject& self) override;
    bool smo_AbstateIgnoreCoolTime(OrvelObject& self, bool end) override;
    uint32_t smo_AbstateUseSP(OrvelObject& self, uint32_t cost) override;
    bool smo_AbstateCanBeTarget(const OrvelObject& self) override;
    uint32_t smo_AbstateAbsorbHooks(OrvelObject& self, uint32_t damage) override;

protected:
    // The mobile set (map refusal, the list, the cast abort).
    bool MobileSet(OrvelObject& self, const AbstateSetArgs& args);
};

// A player: no state on 0 HP, then the mobile set, then the mover it rides.
class PlayerAbstateOps : public MobileAbstateOps {
public:
    using MobileAbstateOps::so_AbnormalState_Set;
    // Overriding one overload hides its namesakes in the base class; the using line above keeps
    // the index form callable on this class.
    bool so_AbnormalState_Set(OrvelObject& self, const AbstateSetArgs& args) override;
    // Mirrors the set: the state is ended on the player first and then on the ridden mover,
    // whether or not the player held it.
    void so_AbnormalState_Reset(OrvelObject& self, uint16_t index) override;
};

// Installs the operations for the mobile kinds.
void InstallMobileAbstateOps();

} // namespace AbnormalStateContainer
