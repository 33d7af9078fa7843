#include "world/MoveSight.h"

#include "world/BriefInfoExchange.h"

void MoveSight_NewObjBriefInfoChange(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& next) {
    OrvelObjectClass::smo_NewObjBriefInfoChange(&object, next);
}

void MoveSight_OldObjectDelete(OrvelObjectClass::OrvelMobileObject& object, const LocationRecord& previous) {
    OrvelObjectClass::smo_OldObjectDelete(&object, previous);
}
