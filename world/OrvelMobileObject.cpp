#include "world/OrvelMobileObject.h"

namespace OrvelObjectClass {

OrvelMobileObject::OrvelMobileObject() = default;
OrvelMobileObject::~OrvelMobileObject() = default;

} // namespace OrvelObjectClass
