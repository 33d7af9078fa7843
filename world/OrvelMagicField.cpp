#include "world/OrvelMagicField.h"

#include "foundation/ServerTick.h"

namespace OrvelObjectClass {

void OrvelMagicField::so_mgcfld_FirstTickDelay() { nextTick_ = ServerTick::Now() + firstTickDelay_; }

} // namespace OrvelObjectClass
