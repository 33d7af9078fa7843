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
