#pragma once
// A visible effect object that blasts after a delay.
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

struct EffectRecord {
    ObjectHandle handle = kNoObject;
    LocationRecord location;
    uint8_t facing = 0;
};

class OrvelEffectObject : public OrvelObject {
public:
    OrvelEffectObject() { SetLocationRecord(&record_.location); }

    uint8_t so_ObjectType() const override { return ObjectKind::Effect; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Effect, index); }
    LocationRecord* so_LoginLocation() override { return &record_.location; }

    void so_RetrateFromMap() override { remainTime_ = 0; }
    EffectRecord& seo_Record() { return record_; }
    uint32_t seo_RemainTime() const { return remainTime_; }
    void seo_SetRemainTime(uint32_t t) { remainTime_ = t; }

private:
    EffectRecord record_;
    uint32_t remainTime_ = 0;
};

} // namespace OrvelObjectClass
