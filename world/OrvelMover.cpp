#include "world/OrvelMover.h"

#include <new>

namespace OrvelObjectClass {

static_assert((OrvelMover::kRecordOffset + OrvelMover::kLocationOffset) % alignof(LocationRecord) == 0);
static_assert((OrvelMover::kRecordOffset + OrvelMover::kValueOffset) % alignof(int32_t) == 0);

OrvelMover::OrvelMover() {
    uint8_t* record = packet_ + kRecordOffset;
    SetLocationRecord(new (record + kLocationOffset) LocationRecord{});
    SetFacingByte(record + kFacingOffset);
    recordValue_ = new (record + kValueOffset) int32_t(0);
    (void)setupPosition_;
}

} // namespace OrvelObjectClass

#include "mob/MobService.h"

namespace OrvelObjectClass {

void OrvelMover::so_SetHP(int32_t hp) { mob::ObjectOps::Of(*this).smv_SetHP(*this, hp); }

void OrvelMover::smv_SetCoolTime(int32_t a, int32_t b, int32_t c, int32_t d) {
    mob::ObjectOps::Of(*this).msl_SetCoolTime(*this, a, b, c, d);
}

bool OrvelMover::so_IsSameSide(OrvelObject* other) {
    OrvelObject* owner = mob::ObjectOps::Of(*this).smv_GetOwner(*this);
    return owner != nullptr && owner->so_IsSameSide(other);
}

} // namespace OrvelObjectClass
