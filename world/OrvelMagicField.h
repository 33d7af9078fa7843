#pragma once
// An area effect laid on the ground by a skill; it ticks on its own clock.
// Its location lives in its brief record (7/12). The world keeps its time
// and frees it at its end; what a pulse does lives with combat
// (MagicFieldPulse, installed by the combat subsystem).
#include "foundation/ServiceSlot.h"
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

struct SkillDataIndex;

namespace OrvelObjectClass {

using MagicFieldBriefPacket = BriefPacketBuffer<BriefRecord::MagicField::kSize, BriefRecord::MagicField::kX>;

struct MagicFieldRecord {
    MagicFieldRecord() : location(*packet.bpb_MakeLocation<LocationRecord>()) {}
    uint8_t* bytes() { return packet.bpb_Record(); }

    MagicFieldBriefPacket packet{7, 12};
    LocationRecord& location;
};

class OrvelMagicField : public OrvelObject {
public:
    enum Kind : uint8_t { kNone = 0, kDamage = 1, kHeal = 2 };
    // What a spread gives the field; the rest of its state is its clock.
    struct Setup {
        Kind kind = kNone;
        ObjectHandle owner = kNoObject;
        uint32_t ownerRegNo = 0xFFFFFFFFu;
        const SkillDataIndex* skill = nullptr;
        uint16_t empower = 0;
        LocationRecord casterAt{};
        uint8_t casterFacing = 0;
        uint32_t endTick = 0;
        uint32_t nextPulse = 0;
        uint32_t interval = 0; // ticks
        uint32_t turnStart = 0;
        bool pulses = false;   // the skill has a pulse interval
        uint16_t skillId = 0;
        uint16_t radius = 0;
    };

    OrvelMagicField() { SetLocationRecord(&record_.location); }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMagicField; }
    uint8_t so_ObjectType() const override { return ObjectKind::MagicField; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::MagicField, index); }
    // Next tick = now + the first-tick delay.
    void so_mgcfld_FirstTickDelay() override;
    // The record is not copied into batches: a field is shown when placed.
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    // Ends (unmark, free with code 15) at its end tick; otherwise pulses once
    // per interval, late pulses catching up one per round.
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    MagicFieldRecord& smf_Record() { return record_; }
    uint32_t smf_NextTick() const { return nextTick_; }
    void smf_SetFirstTickDelay(uint32_t ticks) { firstTickDelay_ = ticks; }

    // A freshly allocated field: nothing owned, its end already past, so a
    // field whose set-up stops half way is freed by its first routine.
    void smf_Clear(uint32_t now);
    // Takes the set-up and fills the brief record (handles, skill, centre, radius).
    void smf_Set(const Setup& s);
    const Setup& smf_Setup() const { return setup_; }
    void smf_DropOwner() { setup_.owner = kNoObject; }
    bool smf_HasOwner() const { return setup_.owner != kNoObject; }
    uint32_t smf_EndTick() const { return setup_.endTick; }
    uint32_t smf_NextPulse() const { return setup_.nextPulse; }

private:
    MagicFieldRecord record_;
    Setup setup_;
    uint32_t nextTick_ = 0;
    uint32_t firstTickDelay_ = 0;
};

} // namespace OrvelObjectClass

// What a field's pulse does (damage or healing over its area); combat
// installs it, the neutral one does nothing.
class MagicFieldPulse {
public:
    virtual ~MagicFieldPulse() = default;
    virtual void mfp_Pulse(OrvelObjectClass::OrvelMagicField& field) { (void)field; }

    static MagicFieldPulse& Get() { return ServiceSlot<MagicFieldPulse>::Get(); }
    static void Install(MagicFieldPulse* s) { ServiceSlot<MagicFieldPulse>::Install(s); }
};
