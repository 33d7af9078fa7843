#pragma once
// A visible effect object that blasts after a delay. Its position and
// facing live in its effect brief record (7/17).
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

using EffectBriefPacket = BriefPacketBuffer<BriefRecord::Effect::kSize, BriefRecord::Effect::kX>;

struct EffectRecord {
    EffectRecord()
        : location(*packet.bpb_MakeLocation<LocationRecord>()),
          facing(packet.bpb_Record()[BriefRecord::Effect::kDirection]) {
        BriefRecord::Put16(packet.bpb_Record(), BriefRecord::Effect::kValue, 1000);
    }
    uint8_t* bytes() { return packet.bpb_Record(); }

    EffectBriefPacket packet{7, 17};
    LocationRecord& location;
    uint8_t& facing;
};

class OrvelEffectObject : public OrvelObject {
public:
    OrvelEffectObject() {
        SetLocationRecord(&record_.location);
        SetFacingByte(&record_.facing);
    }

    uint8_t so_ObjectType() const override { return ObjectKind::Effect; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Effect, index); }
    LocationRecord* so_LoginLocation() override { return &record_.location; }
    void so_CopyBriefRecord(uint8_t* buffer) override {
        BriefRecord::Put16(record_.bytes(), BriefRecord::Effect::kHandle, so_GetHandle());
        std::memcpy(buffer, record_.bytes(), BriefRecord::Effect::kSize);
    }
    void so_SendMyBriefInfo(OrvelPlayer* player) override;

    // Leaves the map at its next routine.
    void so_RetrateFromMap() override { remainTime_ = 0; }
    EffectRecord& seo_Record() { return record_; }
    // Its owner (followed every period while farther than 10 units), end
    // tick and Lua script, set when the effect is placed.
    void seo_SetOwner(ObjectHandle owner, uint32_t followPeriod, uint32_t now) {
        owner_ = owner, followPeriod_ = followPeriod, nextFollow_ = now + followPeriod;
    }
    void seo_SetEndTick(uint32_t tick) { endTick_ = tick; }
    uint32_t seo_GetEndTick() const { return endTick_; }
    void seo_SetScript(LuaScriptScenario* script) { so_AIBinding().instance = script; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
    uint32_t seo_RemainTime() const { return remainTime_; }
    void seo_SetRemainTime(uint32_t t) { remainTime_ = t; }

private:
    EffectRecord record_;
    uint32_t remainTime_ = 0;
    ObjectHandle owner_ = kNoObject;
    uint32_t followPeriod_ = 0;
    uint32_t nextFollow_ = 0;
    uint32_t endTick_ = 0;
};

} // namespace OrvelObjectClass
