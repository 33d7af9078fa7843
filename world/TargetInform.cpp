#include "world/TargetInform.h"

#include "foundation/CallTrace.h"
#include "world/AreaScanStep.h"
#include "world/OrvelObject.h"

namespace targets {

namespace {
// Only players and monsters keep a target (so_GetTargetInfo); the scan reads
// no other kind's entries.
constexpr uint32_t kTargetKeepers =
    AreaScan::KindBit(ObjectKind::Player) | AreaScan::KindBit(ObjectKind::NPC) | AreaScan::KindBit(ObjectKind::Mob) |
    AreaScan::KindBit(ObjectKind::Bandit) | AreaScan::KindBit(ObjectKind::Servant) | AreaScan::KindBit(ObjectKind::Pet);
} // namespace

void so_ply_Send2WhoTargetMe(OrvelObjectClass::OrvelObject& changed) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_ply_Send2WhoTargetMe");
    if (changed.so_GetFieldMap() == nullptr) return;
    AreaScan::RangeOfKinds(changed, *changed.so_GetLocation(), 0, kTargetKeepers,
                           &OrvelObjectClass::OrvelObject::so_ply_Send2WhoTargetMe, false);
}

} // namespace targets
