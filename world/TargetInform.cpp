#include "world/TargetInform.h"

#include "foundation/CallTrace.h"
#include "world/OrvelObject.h"

namespace targets {

void so_ply_Send2WhoTargetMe(OrvelObjectClass::OrvelObject& changed) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_ply_Send2WhoTargetMe");
    if (changed.so_GetFieldMap() == nullptr) return;
    changed.so_AllOfRange_Class0(g_ScanSerial.sc_Next(), changed.so_GetLocation(), 0, nullptr,
                                 &OrvelObjectClass::OrvelObject::so_ply_Send2WhoTargetMe, false, kNoObject);
}

} // namespace targets
